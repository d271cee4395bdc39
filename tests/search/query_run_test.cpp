// The query run from QueryText to the shown document: the first match is
// loaded with its hits by the document loader, the navigator steps through
// further and earlier matches, Cancel ends the search, and a query without
// matches says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/result_navigator.h"
#include "search/search_test_support.h"
#include "store/linestore.h"
#include "store/loader.h"

namespace {

using search_test::SearchFixture;

class QueryRunTest : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    // Found documents load into the line store through the real loader.
    SearchWindow.freeLines = [] {
      FreeAllLines();
      LastLine = 0;
    };
    SearchWindow.loadDocument = LoadDocument;
    CurrentDocNumber = 0;
  }
  void TearDown() override {
    if (ResultNavigator && IsWindow(ResultNavigator)) DestroyWindow(ResultNavigator);
    ResultNavigator = HWND();
    SearchFixture::TearDown();
  }
  void Run(const std::string& query, BYTE queryBar = 0) {
    SetQuery(query);
    QueryBarRun = queryBar;
    RunQuery();
    QueryBarRun = 0;
  }
  void Command(WORD id) {
    ASSERT_TRUE(ResultNavigator);
    SendMessage(ResultNavigator, WM_COMMAND, id, 0);
  }
  std::string Line(int index) {
    LineBuffer* line = LockLine(index);
    if (!line) return "";
    std::string text(line->text);
    UnlockLineDiscard(index);
    return text;
  }
};

std::string DocumentsText(int count) {
  std::string d = "set caseOption 1\n";
  for (int i = 1; i <= count; ++i)
    d += "document\ntext \"Dokument " + std::to_string(i) + " Haus\"\n";
  return d;
}

TEST_F(QueryRunTest, TheFirstMatchIsShownWithItsHits) {
  OpenFile(
      "set caseOption 1\n"
      "document\ntext \"Der Hund bellt\"\n"
      "document\ntext \"Die Katze und die Katze\\nschlafen\"\n"
      "document\ntext \"Eine Katze\"\n");
  Run("katze or hund", 1);
  ASSERT_TRUE(ResultNavigator);
  EXPECT_EQ(CurrentDocNumber, 1u);
  EXPECT_EQ(Line(0), "Der Hund bellt");
  ASSERT_EQ(HitList.count, 1);
  EXPECT_EQ(HitList.hits[0].line, 0);
  EXPECT_EQ(HitList.hits[0].column, 4);
  EXPECT_EQ(HitList.hits[0].length, 4);
  EXPECT_EQ(std::string(StatusMessage), "1 Treffer in diesem Dokument");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(ResultNavigator, 200)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(ResultNavigator, 300)));

  // Next: the second document; {ALL} was not given, so one hit.
  Command(200);
  EXPECT_EQ(CurrentDocNumber, 2u);
  EXPECT_EQ(Line(0), "Die Katze und die Katze");
  ASSERT_EQ(HitList.count, 1);
  EXPECT_EQ(HitList.hits[0].column, 4);
  Command(200);
  EXPECT_EQ(CurrentDocNumber, 3u);
  // At the end the last match stays shown and the status line says so.
  Command(200);
  EXPECT_EQ(std::string(StatusMessage), "Suche beendet");
  EXPECT_EQ(CurrentDocNumber, 3u);
  // Back through the history.
  Command(300);
  EXPECT_EQ(CurrentDocNumber, 2u);
  EXPECT_EQ(Line(0), "Die Katze und die Katze");
  EXPECT_EQ(HitList.count, 1);
  Command(300);
  EXPECT_EQ(CurrentDocNumber, 1u);
  Command(300);  // no earlier document
  EXPECT_EQ(CurrentDocNumber, 1u);
  // Forward again replays the remembered documents.
  Command(200);
  EXPECT_EQ(CurrentDocNumber, 2u);
  Command(200);
  EXPECT_EQ(CurrentDocNumber, 3u);
  // Cancel closes the navigator and keeps the shown document.
  Command(2);
  EXPECT_FALSE(ResultNavigator);
  EXPECT_EQ(CurrentDocNumber, 3u);
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(QueryRunTest, ShowAllHitsAcrossLines) {
  OpenFile(
      "set caseOption 1\nset showAll 1\n"
      "document\ntext \"Die Katze und die Katze\\nschlafen, Katze\"\n");
  Run("katze");
  ASSERT_EQ(HitList.count, 3);
  EXPECT_EQ(HitList.hits[1].line, 0);
  EXPECT_EQ(HitList.hits[1].column, 18);
  EXPECT_EQ(HitList.hits[2].line, 1);
  EXPECT_EQ(HitList.hits[2].column, 10);
  EXPECT_EQ(std::string(StatusMessage), "3 Treffer in diesem Dokument");
}

TEST_F(QueryRunTest, NothingFoundKeepsTheShownDocument) {
  OpenFile("document\ntext \"Der Hund\"\n");
  CurrentDocNumber = 7;
  Run("pferd");
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Keine Eintr\xE4ge gefunden");
  EXPECT_EQ(boxes_.Last().caption, "Noctil");
  EXPECT_EQ(CurrentDocNumber, 7u);
  EXPECT_FALSE(ResultNavigator);
  // A refused query opens nothing.
  boxes_.Clear();
  Run("{XYZ} hund");
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().caption, "Fehler");
  EXPECT_FALSE(ResultNavigator);
}

// A chain that cycles under a header whose end of data claims nearly 4 GB
// ends within the records the real file can hold, never hangs the search.
TEST_F(QueryRunTest, ACycleUnderAHugeEndOfDataEnds) {
  qel::QelFile file =
      qel::ParseDescription("document\ntext \"Der Hund\"\ndocument\ntext \"Die Katze\"\n");
  qel::Layout probe;
  qel::BuildQel(file, probe);
  DWORD back = probe.documentRecords[0][0];
  file.patches.push_back({probe.documentRecords[1][0],
                          {BYTE(back), BYTE(back >> 8), BYTE(back >> 16), BYTE(back >> 24)}});
  file.patches.push_back({header_field::kNextRecordPos, {0xF0, 0xFF, 0xFF, 0xFF}});
  qel::Layout layout;
  Write(file, layout);
  ASSERT_GT(OpenDocFile(), 0);
  bool threw = ThrowsToRecovery([&] { Run("pferd"); });
  ASSERT_GE(boxes_.Count(), 1u);
  if (threw) {
    EXPECT_TRUE(Contains(boxes_.Last().text, docfile_test::kDamagedText));
  }
}

TEST_F(QueryRunTest, TheHistoryRingHoldsTheLast41Matches) {
  OpenFile(DocumentsText(45));
  Run("haus");
  for (int i = 2; i <= 45; ++i) Command(200);
  EXPECT_EQ(CurrentDocNumber, 45u);
  for (int i = 0; i < 40; ++i) Command(300);
  EXPECT_EQ(CurrentDocNumber, 5u);
  Command(300);
  EXPECT_EQ(CurrentDocNumber, 5u);
}

TEST_F(QueryRunTest, HitStepsWrapToTheFirstHit) {
  OpenFile("set caseOption 1\nset showAll 1\ndocument\ntext \"a Haus b Haus c Haus\"\n");
  std::vector<std::pair<WORD, WORD>> carets;
  static std::vector<std::pair<WORD, WORD>>* sink = nullptr;
  sink = &carets;
  SearchWindow.updateCaret = [](WORD line, WORD column) { sink->push_back({line, column}); };
  Run("haus");
  ASSERT_EQ(HitList.count, 3);
  carets.clear();
  // All hits are on the shown page (the top line never changes): one step
  // runs through them and wraps to the first.
  Command(101);
  ASSERT_EQ(carets.size(), 3u);
  EXPECT_EQ(carets[0].second, 9);
  EXPECT_EQ(carets[1].second, 16);
  EXPECT_EQ(carets[2].second, 2);
  carets.clear();
  Command(102);
  EXPECT_EQ(carets.back().second, 2);
  sink = nullptr;
}

TEST_F(QueryRunTest, ProgressStepFollowsTheDocumentCount) {
  const int counts[] = {10, 1000, 2500, 3000};
  const int steps[] = {250, 100, 250, 250};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(counts[i]);
    SetHeaderDword(229, static_cast<DWORD>(counts[i]));
    DocumentSource = kSourceFileOrder;
    OpenRetrieveWindow();
    EXPECT_EQ(NavigatorProgressStep(), steps[i]);
    EndSearchProgress();
  }
}

}  // namespace
