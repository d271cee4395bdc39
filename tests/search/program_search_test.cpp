// A query run in the started program: the document window of the file on
// the command line shows the first match with its hits, the caret on the
// first hit, and the result navigator steps on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/doc_history.h"
#include "search/result_navigator.h"
#include "search/search_engine.h"
#include "shell/shell_program_support.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/navigation.h"
#include "store/record_cache.h"
#include "view/docwindow.h"

namespace {

class ProgramSearchTest : public shelltest::ProgramSession {};

constexpr char kFile[] = R"(file windows
set caseOption 1
document
  text "Erstes Dokument"
document
  text "Hier steht\nein Haus am Haus"
document
  text "Noch ein Haus"
)";

void RunTypedQuery(const char* text) {
  std::snprintf(QueryText, QueryTextCapacity(), "%s", text);
  QueryBarRun = 1;
  RunQuery();
  QueryBarRun = 0;
}

TEST_F(ProgramSearchTest, TheFirstMatchIsShownWithTheCaretOnItsFirstHit) {
  std::string path = MakeFile("haus.qel", kFile);
  ASSERT_EQ(Start(path), 1);
  ASSERT_TRUE(CurrentDocWindow);
  RunTypedQuery("haus or garten");
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultNavigator);
  EXPECT_EQ(LineText(0), "Hier steht");
  EXPECT_EQ(LineText(1), "ein Haus am Haus");
  ASSERT_EQ(HitList.count, 1);
  EXPECT_EQ(HitList.hits[0].line, 1);
  EXPECT_EQ(HitList.hits[0].column, 4);
  EXPECT_EQ(CaretLine, 1);
  EXPECT_EQ(CaretColumn, 4);
  EXPECT_EQ(std::string(StatusMessage), "1 Treffer in diesem Dokument");
  EXPECT_TRUE(IsWindowEnabled(FrameWindow));

  SendMessage(ResultNavigator, WM_COMMAND, 200, 0);
  session_.PumpUntilIdle();
  EXPECT_EQ(LineText(0), "Noch ein Haus");
  EXPECT_EQ(CaretColumn, 9);
  // Esc in the navigator cancels the search and keeps the document.
  SendMessage(ResultNavigator, WM_KEYDOWN, VK_ESCAPE, 0);
  session_.PumpUntilIdle();
  EXPECT_FALSE(ResultNavigator);
  EXPECT_EQ(LineText(0), "Noch ein Haus");
  EXPECT_EQ(boxes_.Count(), 0u);
}

}  // namespace

namespace {

constexpr char kFieldFile[] = R"(file windows
set caseOption 1
set recordSeparator 2
document
  text "NAME[Schmidt] ORT[Berlin]"
document
  text "ohne Namen"
document
  text "NAME[Meier ]"
)";

TEST_F(ProgramSearchTest, AFieldTermFillsAResultsWindowWithItsValues) {
  std::string path = MakeFile("felder.qel", kFieldFile);
  ASSERT_EQ(Start(path), 1);
  HWND source = CurrentDocWindow;
  ASSERT_TRUE(source);
  std::snprintf(QueryText, QueryTextCapacity(), "%s", "NAME[");
  RunQuery();
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  EXPECT_EQ(ResultsSourceWindow, source);
  EXPECT_EQ(CurrentDocWindow, ResultsWindow);
  EXPECT_EQ(shelltest::ProgramSession::Title(ResultsWindow).substr(0, 6), "Noctil");
  // Each value is followed by a blank.
  EXPECT_EQ(LineText(0), "Schmidt ");
  EXPECT_EQ(LineText(1), "");
  EXPECT_EQ(LineText(2), "");
  EXPECT_EQ(LineText(3), "Meier ");
  EXPECT_EQ(LastLine, 5);
  EXPECT_EQ(ResultsWindowFlag, 1);
  EXPECT_FALSE(ResultNavigator);
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ProgramSearchTest, EmptyOutputClosesTheResultsWindow) {
  std::string path = MakeFile("felder.qel", kFieldFile);
  ASSERT_EQ(Start(path), 1);
  HWND source = CurrentDocWindow;
  std::snprintf(QueryText, QueryTextCapacity(), "%s", "FEHLT[");
  RunQuery();
  session_.PumpUntilIdle();
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Keine Eintr\xE4ge gefunden");
  EXPECT_EQ(boxes_.Last().caption.substr(0, 6), "Noctil");
  EXPECT_EQ(DocWindows().size(), 1u);
  EXPECT_EQ(CurrentDocWindow, source);
}

}  // namespace

namespace {

TEST_F(ProgramSearchTest, AShowQueryFillsAResultsWindow) {
  std::string path = MakeFile("haus.qel", kFile);
  ASSERT_EQ(Start(path), 1);
  std::snprintf(QueryText, QueryTextCapacity(), "%s", "{SHOW :1WB haus}");
  RunQuery();
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  EXPECT_EQ(CurrentDocWindow, ResultsWindow);
  EXPECT_EQ(LineText(0), "ein Haus ");
  EXPECT_EQ(LineText(1), "ein Haus ");
  EXPECT_EQ(LastLine, 1);
  EXPECT_EQ(boxes_.Count(), 0u);
}

}  // namespace

namespace {

TEST_F(ProgramSearchTest, TallyLiteralsAndFootInAResultsWindow) {
  std::string path = MakeFile("haus.qel", kFile);
  ASSERT_EQ(Start(path), 1);
  std::snprintf(QueryText, QueryTextCapacity(), "%s",
                "haus {\"gefunden \"} {TALLY} {FOOT 1 'Ende'}");
  RunQuery();
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  EXPECT_EQ(LineText(0), "gefunden ");
  EXPECT_EQ(LineText(1), "gefunden ");
  EXPECT_EQ(LineText(2), "2 Ende ");
  EXPECT_EQ(LastLine, 2);
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ProgramSearchTest, FootWithoutAQuotedTextIsACommandError) {
  std::string path = MakeFile("haus.qel", kFile);
  ASSERT_EQ(Start(path), 1);
  std::snprintf(QueryText, QueryTextCapacity(), "%s", "haus {FOOT 1 Ende}");
  RunQuery();
  session_.PumpUntilIdle();
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Befehls-Fehler bei: FOOT 1 Ende}");
}

}  // namespace

namespace {

constexpr char kGroupFile[] = R"(file windows
set caseOption 1
document
  text "ORT[Berlin] BETRAG[10]"
document
  text "ORT[Berlin] BETRAG[20.5]"
document
  text "ORT[Hamburg] BETRAG[5]"
)";

TEST_F(ProgramSearchTest, BreakTallyAndTotalPerGroup) {
  std::string path = MakeFile("gruppen.qel", kGroupFile);
  ASSERT_EQ(Start(path), 1);
  std::snprintf(QueryText, QueryTextCapacity(), "%s", "{BRE ORT[} {TALLY} {TOTAL BETRAG[}");
  RunQuery();
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  EXPECT_EQ(LastLine, 2);
  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i) lines.push_back(LineText(i));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Berlin 2 30.50 ", "Hamburg 1 5.00 ", "3 35.50 "}));
  EXPECT_EQ(boxes_.Count(), 0u);
}

// Each output line's source document and whether it begins an output
// record (the line flag that keeps a record on one printed page).
struct SourcedLine {
  std::string text;
  DWORD source;
  bool recordStart;
  bool operator==(const SourcedLine&) const = default;
};
std::ostream& operator<<(std::ostream& os, const SourcedLine& l) {
  return os << "\"" << l.text << "\" from " << l.source << (l.recordStart ? " starts" : "");
}
class GroupSourceTest : public ProgramSearchTest {
 protected:
  static std::vector<SourcedLine> SourcedLines() {
    std::vector<SourcedLine> lines;
    for (int i = 0; i <= LastLine && i < 100; ++i) {
      LineBuffer* line = LockLine(i);
      if (!line) break;
      lines.push_back(
          {LineText(i), line->sourcePos, (line->attributes.flags & kLineReportOutput) != 0});
      UnlockLineDiscard(i);
    }
    return lines;
  }
  // The first positions of the file's documents, walked in file order.
  static std::vector<DWORD> DocumentPositions() {
    std::vector<DWORD> positions;
    if (!GoToFirstDocument()) return positions;
    do positions.push_back(DocumentStartPos);
    while (positions.size() < 100 && GoToNextDocument());
    GoToFirstDocument();
    return positions;
  }
};

TEST_F(GroupSourceTest, GroupLinesTakeTheirSourceAndRecordFromTheGroup) {
  ASSERT_EQ(Start(MakeFile("gruppen.qel", kGroupFile)), 1);
  const std::vector<DWORD> docs = DocumentPositions();
  ASSERT_EQ(docs.size(), 3u);
  const HWND source = CurrentDocWindow;
  struct Case {
    const char* query;
    std::vector<SourcedLine> lines;
  };
  const Case cases[] = {
      // The group's key heads its first line. A group's end lines belong
      // to the record of its last document; they are written while the
      // next document is evaluated.
      {"{BRE ORT[} {SHOW BETRAG[} {FOOT 1 'Ende'} {DET}",
       {{"Berlin 10 ", docs[0], true},
        {"20.5 ", docs[1], true},
        {"Ende ", docs[2], false},
        {"Hamburg 5 ", docs[2], true},
        {"Ende ", docs[2], false}}},
      // The third document's value, written before its place broke the
      // group, is taken back and written again after the group's end line.
      {"{SHOW BETRAG[} {BRE ORT[} {FOOT 1 'Ende'} {DET}",
       {{"10 Berlin ", docs[0], true},
        {"20.5 ", docs[1], true},
        {"Ende ", docs[2], false},
        {"5 Hamburg ", docs[2], true},
        {"Ende ", docs[2], false}}},
      // Without details every group's line comes from the group's last
      // document and begins a record; the grand total belongs to the last.
      {"{BRE ORT[} {TALLY} {TOTAL BETRAG[}",
       {{"Berlin 2 30.50 ", docs[1], true},
        {"Hamburg 1 5.00 ", docs[2], true},
        {"3 35.50 ", docs[2], false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // Each query runs in the file's window: the last results are closed.
    if (ResultsWindow) SendMessage(ResultsWindow, WM_CLOSE, 0, 0);
    session_.PumpUntilIdle();
    ASSERT_EQ(CurrentDocWindow, source);
    std::snprintf(QueryText, QueryTextCapacity(), "%s", c.query);
    RunQuery();
    session_.PumpUntilIdle();
    EXPECT_EQ(SourcedLines(), c.lines);
  }
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ProgramSearchTest, ABreakOfAHigherLevelAfterTheFirstIsACommandError) {
  std::string path = MakeFile("gruppen.qel", kGroupFile);
  ASSERT_EQ(Start(path), 1);
  std::snprintf(QueryText, QueryTextCapacity(), "%s", "{BRE ORT[} {BRE 2 BETRAG[} {TALLY}");
  RunQuery();
  session_.PumpUntilIdle();
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Befehls-Fehler bei: BRE 2 BETRAG[} {TALLY}");
}

constexpr char kThreeLevelFile[] = R"(file windows
set caseOption 1
document
  text "LAND[DE] REGION[Nord] STADT[Hamburg] BETRAG[10] Notiz: Hafen"
document
  text "LAND[DE] REGION[Nord] STADT[Hamburg] BETRAG[5]"
document
  text "LAND[DE] REGION[Nord] STADT[Kiel] BETRAG[1] Notiz: Hafen"
document
  text "LAND[DE] REGION[Sued] STADT[Muenchen] BETRAG[2]"
document
  text "LAND[AT] REGION[Ost] STADT[Wien] BETRAG[4]"
)";

class GroupOutputProgramTest : public ProgramSearchTest {
 protected:
  static std::vector<std::string> ResultLines() {
    std::vector<std::string> lines;
    for (int i = 0; i <= LastLine && i < 100; ++i) lines.push_back(LineText(i));
    return lines;
  }
};

TEST_F(GroupOutputProgramTest, GroupsOfThreeLevels) {
  std::string path = MakeFile("laender.qel", kThreeLevelFile);
  ASSERT_EQ(Start(path), 1);
  std::snprintf(QueryText, QueryTextCapacity(), "%s",
                "{BRE 3 LAND[} {BRE 2 REGION[} {BRE STADT[} {TALLY} {TOTAL BETRAG[}");
  RunQuery();
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  // The keys of the levels not yet shown, then the count and the sum of
  // each group as it ends, inner levels first; the grand totals last.
  EXPECT_EQ(ResultLines(), (std::vector<std::string>{
                               "DE Nord Hamburg 2 15.00 ", "Kiel 1 1.00 ", "3 16.00 ",
                               "Sued Muenchen 1 2.00 ", "1 2.00 ", "4 18.00 ", "AT Ost Wien 1 4.00 ",
                               "1 4.00 ", "1 4.00 ", "5 22.00 "}));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(GroupOutputProgramTest, AReportStyleQueryWithShowTallyTotalAndBreak) {
  std::string path = MakeFile("laender.qel", kThreeLevelFile);
  ASSERT_EQ(Start(path), 1);
  std::snprintf(QueryText, QueryTextCapacity(), "%s",
                "{BRE REGION[} {SHOW :1WA notiz:} {TALLY} {TOTAL BETRAG[}");
  RunQuery();
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  // Only the documents with a note qualify; a group whose documents all
  // fail still ends with its zero count.
  EXPECT_EQ(ResultLines(), (std::vector<std::string>{"Notiz: Hafen ", "Notiz: Hafen ",
                                                      "Nord 2 11.00 ", "Sued 0 0.00 ",
                                                      "Ost 0 0.00 ", "2 11.00 "}));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(GroupOutputProgramTest, TheExampleFileGroupedByPlace) {
  const std::string sample = std::string(NOCTIL_BINARY_DIR) + "/examples/Beispiel.QEL";
  ASSERT_EQ(Start(sample), 1);
  std::snprintf(QueryText, QueryTextCapacity(), "%s",
                "{BRE Ort[} {SHOW Name[} {TALLY} {TOTAL :0 Ort[}");
  RunQuery();
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  // Each place's name and count and the sum of its postal codes, then the
  // grand totals; the deleted document and those without a place are not
  // counted.
  EXPECT_EQ(ResultLines(), (std::vector<std::string>{
                               "M\xFCller, Anna ", "50667 K\xF6ln 1 50667 ", "Weber, Klaus ",
                               "80331 M\xFCnchen 1 80331 ", "Schulz, J\xFCrgen ",
                               "20095 Hamburg 1 20095 ", "3 151093 "}));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(GroupOutputProgramTest, TheExampleFileShowsAContextAcrossRecords) {
  const std::string sample = std::string(NOCTIL_BINARY_DIR) + "/examples/Beispiel.QEL";
  ASSERT_EQ(Start(sample), 1);
  std::snprintf(QueryText, QueryTextCapacity(), "%s", "{SHOW :2WB zweiter}");
  RunQuery();
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  // The hit is in the document's second record; the two words before it
  // end the first.
  EXPECT_EQ(ResultLines(), (std::vector<std::string>{"Hamburg Bemerkung[ Zweiter "}));
  EXPECT_EQ(boxes_.Count(), 0u);
}

}  // namespace
