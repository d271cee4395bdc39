// The reports of the sample file: listed in the run-report dialog,
// compiled, and run into a results window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "report/report_commands.h"
#include "report/report_dialogs.h"
#include "report_support.h"
#include "search/search_engine.h"
#include "view/docwindow.h"

namespace {

class ExampleReportsTest : public reporttest::ReportSession {
 protected:
  void SetUp() override {
    ReportSession::SetUp();
    ASSERT_EQ(Start(std::string(NOCTIL_BINARY_DIR) + "/examples/Beispiel.QEL"), 1);
  }
  std::vector<std::string> Output() {
    std::vector<std::string> lines;
    for (int i = 0; i <= LastLine; ++i) lines.push_back(LineText(i));
    return lines;
  }
};

TEST_F(ExampleReportsTest, TheRunDialogListsTheVisibleReports) {
  std::vector<std::string> items;
  dialogs_.On("RPT_RUN").Read([&](const support::DialogView& v) {
    items = v.Control(kReportNameCombo)->items;
  }).Press(IDCANCEL);
  DialogBox(ProgramInstanceHandle, "RPT_RUN", FrameWindow, REPORTMSGPROC);
  EXPECT_EQ(items, (std::vector<std::string>{"Adressliste", "Orte", "Adressen eines Ortes"}));
}

TEST_F(ExampleReportsTest, TheReportsCompile) {
  using reporttest::Column;
  dialogs_.OnEvery("DISPLAYEDIT").SetText(101, "Hamburg").Press(IDOK);
  EXPECT_EQ(Compile("Adressliste"),
            "Name[|{SHOW Name[|OPT COL " + std::to_string(Column("Name[   ")) + " SHOW Ort[|");
  EXPECT_EQ(Compile("Orte"), "Ort[|{SORT Ort[ :D Name[}|{BRE 1 Ort[|OPT COL " +
                                 std::to_string(Column("Ort[G   ")) + " SHOW Name[|ROW 1 COL " +
                                 std::to_string(Column("^G ")) + " FOOT 1 \"Anzahl:\"|JUS " +
                                 std::to_string(Column("^G Anzahl: ^C")) + " TAL| DET");
  // The selection's prompt is answered when the report is compiled.
  EXPECT_EQ(Compile("Adressen eines Ortes"),
            "Ort[ Hamburg|{SHOW Name[|OPT COL " + std::to_string(Column("Name[   ")) +
                " SHOW Ort[|OPT COL " + std::to_string(Column("Name[   Ort[   ")) +
                " SHOW Telefon[|");
  EXPECT_EQ(Compile("~mSerienbrief"), "{SHOW Name[|");
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ExampleReportsTest, TheHiddenMailMergeReportRunsIntoAResultsWindow) {
  RunNamedReport(FrameWindow, "~mSerienbrief");
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  // The salutation is the report's page header: it heads the output once.
  EXPECT_EQ(Output(), (std::vector<std::string>{"Sehr geehrte Damen und Herren,",
                                                "M\xFCller, Anna ", "Weber, Klaus ",
                                                "Schulz, J\xFCrgen "}));
  EXPECT_EQ(std::string(CurrentReportName), "Serienbrief");
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ExampleReportsTest, TheListReportRunsOverTheAddresses) {
  RunNamedReport(FrameWindow, "Adressliste");
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  const std::vector<std::string> lines = Output();
  // The page header line heads the output; each address's place follows
  // its name at the template's column, as plain values.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Adressen der Beispieldatei");
  const char* places[] = {"\t50667 K\xF6ln ", "\t80331 M\xFCnchen ", "\t20095 Hamburg "};
  const char* names[] = {"M\xFCller, Anna", "Weber, Klaus", "Schulz, J\xFCrgen"};
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const std::string& line = lines[static_cast<std::size_t>(i)];
    EXPECT_EQ(line.rfind(names[i - 1], 0), 0u) << line;
    ASSERT_GE(line.size(), std::strlen(places[i - 1]));
    EXPECT_EQ(line.substr(line.size() - std::strlen(places[i - 1])), places[i - 1]);
    EXPECT_EQ(line.find('['), std::string::npos) << line;
    LineBuffer* l = LockLine(i);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->tabCount, 1);
    EXPECT_TRUE(l->attributes.flags & kLineReportOutput);
    UnlockLineDiscard(i);
  }
  // The header line is no document's output.
  LineBuffer* header = LockLine(0);
  ASSERT_TRUE(header);
  EXPECT_FALSE(header->attributes.flags & kLineReportOutput);
  UnlockLineDiscard(0);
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
