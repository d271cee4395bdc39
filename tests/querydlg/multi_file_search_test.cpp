// The search over several files in the running program: the list kept in
// Noctil.ini, the combined query run file after file, missing files skipped
// silently, a file another station holds reported and skipped, the windows
// the search opened closed again, the others kept, and "Suche beendet" at
// the end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "querydlg/query_common.h"
#include "querydlg/query_dialogs.h"
#include "querydlg/search_list.h"
#include "search/result_navigator.h"
#include "search/search_engine.h"
#include "shell/settings.h"
#include "shell/shell_program_support.h"
#include "store/docfile_test_support.h"

namespace {

constexpr char kWithMatch[] = R"(file windows
document
  text "Ein Haus am See"
)";
constexpr char kWithoutMatch[] = R"(file windows
document
  text "Nur ein Garten"
)";

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::function<void(HWND)> AddPaths(const std::vector<std::string>& paths) {
  return [paths](HWND dialog) {
    for (const std::string& p : paths)
      SendDlgItemMessage(dialog, 102, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
  };
}

std::string Stored(int n) {
  char key[32], value[260] = {};
  std::snprintf(key, sizeof key, "Search File %d", n);
  GetPrivateProfileString("Search File ", key, "", value, sizeof value, "Noctil.ini");
  return value;
}

class MultiFileSearchTest : public shelltest::ProgramSession {};

TEST_F(MultiFileSearchTest, RunsFileAfterFileSkippingMissingAndBusyFiles) {
  std::string open = MakeFile("offen.qel", kWithMatch);
  std::string other = MakeFile("andere.qel", kWithoutMatch);
  std::string busy = MakeFile("belegt.qel", kWithMatch);
  std::string missing = workDir_ + "/fehlt.qel";
  ASSERT_EQ(Start(open), 1);
  HWND openWindow = CurrentDocWindow;
  ASSERT_TRUE(openWindow);
  gSettings.requestDialog = 0;
  // Another station edits a record of the file.
  docfile_test::OtherStation station(busy, 250, 10);
  SearchList = SearchListTable{};
  SetSearchClause(SearchList[0], "Haus");
  dialogs_.Clear();
  boxes_.Clear();

  std::vector<std::string> listed = {Upper(other), Upper(missing), Upper(busy), Upper(open)};
  dialogs_.On("ALLFILES").Do(AddPaths(listed)).Press(IDOK);
  dialogs_.On("REPORT_SELECTION")
      .Read([](const support::DialogView& v) { EXPECT_FALSE(v.Control(454)->visible); })
      .Press(IDOK);
  Command(3326);

  // The first file had no match: its window, opened by the search, is gone;
  // the missing file was passed over, the busy one reported; the file that
  // was open already shows its match.
  EXPECT_EQ(DocWindows(), std::vector<HWND>{openWindow});
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().caption, "Datei");
  EXPECT_EQ(boxes_.Last().text.substr(0, Upper(busy).size()), Upper(busy));
  EXPECT_NE(boxes_.Last().text.find("Diese Datei wird bereits bearbeitet."), std::string::npos);
  EXPECT_EQ(MultiFileSearch, 1);
  EXPECT_EQ(CurrentDocWindow, openWindow);
  EXPECT_EQ(LineText(0), "Ein Haus am See");

  // The end of its matches: the search is over.
  boxes_.Clear();
  PostMessage(FrameWindow, WM_COMMAND, 32123, 0);
  session_.PumpUntilIdle();
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Suche beendet");
  EXPECT_EQ(MultiFileSearch, 0);
  EXPECT_EQ(DocWindows(), std::vector<HWND>{openWindow});

  // The list was stored, the key after the last one empty.
  EXPECT_EQ(Stored(1), Upper(other));
  EXPECT_EQ(Stored(4), Upper(open));
  EXPECT_EQ(Stored(5), "");
  dialogs_.On("ALLFILES")
      .Read([&](const support::DialogView& v) { EXPECT_EQ(v.Control(102)->items, listed); })
      .Press(IDCANCEL);
  Command(3326);
  EXPECT_EQ(dialogs_.Last("ALLFILES").result, 0);
}

TEST_F(MultiFileSearchTest, AnEmptyListOrACancelledQueryStartsNothing) {
  std::string open = MakeFile("offen.qel", kWithMatch);
  ASSERT_EQ(Start(open), 1);
  dialogs_.Clear();
  dialogs_.On("ALLFILES").Press(IDOK);
  Command(3326);
  EXPECT_EQ(dialogs_.Last("ALLFILES").result, 0);
  EXPECT_EQ(dialogs_.Opened().size(), 1u);

  dialogs_.On("ALLFILES").Do(AddPaths({Upper(open)})).Press(IDOK);
  dialogs_.On("REPORT_SELECTION").Press(IDCANCEL);
  Command(3326);
  EXPECT_EQ(MultiFileSearch, 0);
  EXPECT_EQ(DocWindows().size(), 1u);
}

TEST_F(MultiFileSearchTest, ClosingTheNavigatorEndsTheSearchAndFreesItsList) {
  std::string open = MakeFile("offen.qel", kWithMatch);
  std::string second = MakeFile("zweite.qel", kWithMatch);
  ASSERT_EQ(Start(open), 1);
  HWND openWindow = CurrentDocWindow;
  gSettings.requestDialog = 0;
  SearchList = SearchListTable{};
  SetSearchClause(SearchList[0], "Haus");
  dialogs_.Clear();
  boxes_.Clear();
  dialogs_.On("ALLFILES").Do(AddPaths({Upper(open), Upper(second)})).Press(IDOK);
  dialogs_.On("REPORT_SELECTION").Press(IDOK);
  Command(3326);
  ASSERT_EQ(MultiFileSearch, 1);
  ASSERT_TRUE(ResultNavigator);
  // The user closes the navigator in the first file.
  SendMessage(ResultNavigator, WM_KEYDOWN, VK_ESCAPE, 0);
  session_.PumpUntilIdle();
  EXPECT_FALSE(ResultNavigator);
  EXPECT_EQ(MultiFileSearch, 0);
  // Nothing of the search is left: a stray next-file step finds no file.
  MultiFileSearch = 1;
  PostMessage(FrameWindow, WM_COMMAND, 32123, 0);
  session_.PumpUntilIdle();
  EXPECT_EQ(MultiFileSearch, 0);
  EXPECT_EQ(DocWindows(), std::vector<HWND>{openWindow}) << "the second file is not opened";
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Suche beendet");
}

}  // namespace
