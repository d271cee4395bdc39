// The reports of the sample file: listed in the run-report dialog,
// compiled, and run into a results window.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include "report/report_commands.h"
#include "report/report_dialogs.h"
#include "report_support.h"
#include "search/search_engine.h"
#include "store/linestore.h"
#include "view/docwindow.h"

namespace {

using reporttest::Column;

// An output line as the results window holds it: the text (a TAB where a
// column is reached), the tab stops (position in 1/16 inch and kind: 2
// left, 4 right) and whether the line begins a document's output record.
struct OutputLine {
  std::string text;
  std::vector<std::pair<int, int>> tabs;
  bool recordStart;
  bool operator==(const OutputLine&) const = default;
};

std::ostream& operator<<(std::ostream& os, const OutputLine& l) {
  os << "\"" << l.text << "\" tabs";
  for (const auto& [position, kind] : l.tabs) os << " " << position << ":" << kind;
  return os << (l.recordStart ? " starts a record" : "");
}

class ExampleReportsTest : public reporttest::ReportSession {
 protected:
  void SetUp() override {
    ReportSession::SetUp();
    ASSERT_EQ(Start(std::string(NOCTIL_BINARY_DIR) + "/examples/Beispiel.QEL"), 1);
  }
  // The lines of the results window the report run made.
  std::vector<OutputLine> Run(const char* report) {
    RunNamedReport(FrameWindow, report);
    session_.PumpUntilIdle();
    std::vector<OutputLine> lines;
    if (!ResultsWindow) return lines;
    for (int i = 0; i <= LastLine; ++i) {
      LineBuffer* line = LockLine(i);
      if (!line) break;
      OutputLine out{LineText(i), {}, (line->attributes.flags & kLineReportOutput) != 0};
      for (int t = 0; t < line->tabCount && t < kMaxTabStops; ++t)
        out.tabs.emplace_back(line->tabs[t].position, line->tabs[t].type);
      UnlockLineDiscard(i);
      lines.push_back(std::move(out));
    }
    return lines;
  }
};

using Lines = std::vector<OutputLine>;

TEST_F(ExampleReportsTest, TheRunDialogListsTheVisibleReports) {
  std::vector<std::string> items;
  dialogs_.On("RPT_RUN").Read([&](const support::DialogView& v) {
    items = v.Control(kReportNameCombo)->items;
  }).Press(IDCANCEL);
  DialogBox(ProgramInstanceHandle, "RPT_RUN", FrameWindow, REPORTMSGPROC);
  EXPECT_EQ(items, (std::vector<std::string>{"Adressliste", "Orte", "Adressen eines Ortes"}));
}

TEST_F(ExampleReportsTest, TheReportsCompile) {
  dialogs_.OnEvery("DISPLAYEDIT").SetText(101, "Hamburg").Press(IDOK);
  EXPECT_EQ(Compile("Adressliste"), "{COU} Name[ > 0|{SHOW Name[|OPT COL " +
                                        std::to_string(Column("Name[   ")) + " SHOW Ort[|");
  EXPECT_EQ(Compile("Orte"), "{COU} Ort[ > 0|{SORT Ort[ :D Name[}|{BRE 1 Ort[|OPT COL " +
                                 std::to_string(Column("Ort[G   ")) + " SHOW Name[|ROW 1 COL " +
                                 std::to_string(Column("^G ")) + " FOOT 1 \"Anzahl:\"|JUS " +
                                 std::to_string(Column("^G Anzahl: ^C")) + " TAL| DET");
  // The selection's prompt is answered when the report is compiled.
  EXPECT_EQ(Compile("Adressen eines Ortes"),
            "Hamburg {VIC Ort[}|{SHOW Name[|OPT COL " + std::to_string(Column("Name[   ")) +
                " SHOW Ort[|OPT COL " + std::to_string(Column("Name[   Ort[   ")) +
                " SHOW Telefon[|");
  EXPECT_EQ(Compile("~mSerienbrief"), "{SHOW Name[|");
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ExampleReportsTest, TheHiddenMailMergeReportRunsIntoAResultsWindow) {
  // The salutation is the report's page header: it heads the output once.
  EXPECT_EQ(Run("~mSerienbrief"), (Lines{{"Sehr geehrte Damen und Herren,", {}, false},
                                         {"M\xFCller, Anna ", {}, true},
                                         {"Weber, Klaus ", {}, true},
                                         {"Schulz, J\xFCrgen ", {}, true}}));
  EXPECT_EQ(std::string(CurrentReportName), "Serienbrief");
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ExampleReportsTest, TheListReportRunsOverTheAddresses) {
  // The page header line heads the output; each address's place follows
  // its name at the template's column. The selection (a name that is not
  // empty) writes nothing itself and passes over the other documents.
  const std::vector<std::pair<int, int>> place{{Column("Name[   "), 2}};
  EXPECT_EQ(Run("Adressliste"), (Lines{{"Adressen der Beispieldatei", {}, false},
                                       {"M\xFCller, Anna \t50667 K\xF6ln ", place, true},
                                       {"Weber, Klaus \t80331 M\xFCnchen ", place, true},
                                       {"Schulz, J\xFCrgen \t20095 Hamburg ", place, true}}));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ExampleReportsTest, EachOutputLineNamesTheDocumentItCameFrom) {
  // The addresses are the file's first three documents: a results line
  // jumps to its document and shows that document's number.
  Run("Adressliste");
  ASSERT_TRUE(ResultsWindow);
  std::vector<DWORD> numbers;
  for (int i = 1; i <= LastLine; ++i) {
    LineBuffer* line = LockLine(i);
    if (!line) break;
    numbers.push_back(line->sourceNumber);
    UnlockLineDiscard(i);
  }
  EXPECT_EQ(numbers, (std::vector<DWORD>{1, 2, 3}));
}

TEST_F(ExampleReportsTest, TheSummaryByPlaceCountsEachPlace) {
  // Sorted by place; each address's line gives its place (the group's
  // key) and name, the group's line its count right-aligned, and the last
  // line the count of all addresses. A group's line belongs to the record
  // of its last address.
  const std::vector<std::pair<int, int>> name{{Column("Ort[G   "), 2}};
  const std::pair<int, int> count{Column("^G Anzahl: ^C"), 4};
  const std::vector<std::pair<int, int>> footer{{Column("^G "), 2}, count};
  EXPECT_EQ(Run("Orte"), (Lines{{"20095 Hamburg \tSchulz, J\xFCrgen ", name, true},
                                {"\tAnzahl: \t1", footer, false},
                                {"50667 K\xF6ln \tM\xFCller, Anna ", name, true},
                                {"\tAnzahl: \t1", footer, false},
                                {"80331 M\xFCnchen \tWeber, Klaus ", name, true},
                                {"\tAnzahl: \t1", footer, false},
                                {"\t3", {count}, false}}));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ExampleReportsTest, TheReportForOnePlaceAsksForThePlace) {
  const std::vector<std::pair<int, int>> columns{{Column("Name[   "), 2},
                                                 {Column("Name[   Ort[   "), 2}};
  // The proposed answer: the one address in Köln, with its telephone.
  dialogs_.On("DISPLAYEDIT").Press(IDOK);
  EXPECT_EQ(Run("Adressen eines Ortes"),
            (Lines{{"M\xFCller, Anna \t50667 K\xF6ln \t0221 123456 ", columns, true}}));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ExampleReportsTest, TheReportForOnePlaceWritesWhatTheAddressHolds) {
  // The address in Hamburg has no telephone: its line ends at its place.
  const std::vector<std::pair<int, int>> place{{Column("Name[   "), 2}};
  dialogs_.On("DISPLAYEDIT").SetText(101, "Hamburg").Press(IDOK);
  EXPECT_EQ(Run("Adressen eines Ortes"),
            (Lines{{"Schulz, J\xFCrgen \t20095 Hamburg ", place, true}}));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ExampleReportsTest, TheReportCommandRunsTheChosenReport) {
  const HWND source = CurrentDocWindow;
  dialogs_.On("RPT_RUN").SetText(kReportNameCombo, "orte").Press(kReportOkButton);
  Command(7100);
  ASSERT_TRUE(ResultsWindow);
  EXPECT_EQ(ResultsSourceWindow, source);
  EXPECT_EQ(std::string(CurrentReportName), "Orte");
  EXPECT_GT(LastLine, 0);
  EXPECT_EQ(ReportOutputMode, 0);
}

}  // namespace
