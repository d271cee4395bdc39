// Dragging the entries of the combined query's search list and the rows of
// the boolean list with the mouse, as the user does it: the press, the
// moves and the release reach the list box through the input queue while
// the dialog is open, and the tables behind the lists follow the lines.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/user_input.h"
#include "querydlg/boolean_dialog.h"
#include "querydlg/combined_query.h"
#include "querydlg/query_common.h"
#include "querydlg/search_list.h"
#include "querydlg2/indexed_file.h"
#include "shell/settings.h"
#include "shell/shell_program_support.h"
#include "support/input_steps.h"

namespace {

using platform::user::InjectKey;
using platform::user::InjectMouseButton;
using platform::user::InjectMouseMove;
using platform::user::MouseButton;

// Gives the two dialogs an open document to work on. With this file the expectations concern the
// order of the lists, not hits, so its words need not match the entries.
constexpr char kFile[] = R"(file windows
set caseOption 1
document
  text "Meier wohnt in Bonn"
document
  text "Schmidt wohnt in K\xF6ln"
)";

// How a drag ends.
enum class DragEnd { Release, Escape, CancelMode };

// One drag: the press in the upper quarter of entry `from`, then the
// pointer to each of `to` (client y of the list, computed from the item
// height), `waitTicks` ticks without a move, and the end.
struct DragPath {
  // Counted from the start of the list, whereas the rows made by Row count from the top visible
  // line. The two agree as long as the list is not scrolled.
  int from = 0;
  // Functions instead of numbers, because item height and client area are known only once the
  // dialog is open.
  std::vector<std::function<int(int itemHeight, const RECT& client)>> to;
  int waitTicks = 0;
  DragEnd end = DragEnd::Release;
};

// The upper quarter of entry (or gap) `row`, counted from the top line.
std::function<int(int, const RECT&)> Row(int row) {
  // In the upper quarter of a row the drop goes to the gap above it. With a height of 16, Row(2)
  // gives y = 36, the gap between entries 1 and 2.
  return [row](int h, const RECT&) { return row * h + h / 4; };
}
// A point below the list's window.
std::function<int(int, const RECT&)> BelowTheList() {
  // GetClientRect puts the top at 0, so bottom is the height and the point lies 30 pixels under
  // the list.
  return [](int, const RECT& client) { return client.bottom + 30; };
}


void PumpQueued() {
  MSG msg;
  // Returns when the queue is empty instead of waiting. The limit of 5000 ends the loop even if
  // handling messages keeps producing new ones.
  for (int i = 0; i < 5000 && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// Drags in list box `listId` of `dialog` and returns once the drag is over.
void Drag(HWND dialog, int listId, const DragPath& path) {
  HWND list = GetDlgItem(dialog, listId);
  ASSERT_TRUE(list);
  const int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  // A height of 0 would put all rows on the same point and make the drag meaningless.
  ASSERT_GT(h, 0);
  RECT client;
  GetClientRect(list, &client);
  // The injected mouse input takes screen coordinates, while the path is given in the list's own.
  auto screen = [list](int y) {
    POINT p{20, y};
    ClientToScreen(list, &p);
    return p;
  };
  const int top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
  // Subtracting the top index turns the entry number into a visible line: entry 5 with top 2 and
  // height 16 is pressed at y = 3 * 16 + 4 = 52.
  const POINT press = screen((path.from - top) * h + h / 4);
  // Steps left over from an earlier drag would otherwise run in this one.
  support::InputSteps().clear();
  for (const auto& y : path.to) {
    // Worked out before the drag starts, so a list that scrolls meanwhile does not shift the
    // points. The step keeps its own copy of p, which is gone by the time it runs.
    const POINT p = screen(y(h, client));
    support::InputSteps().push_back([p] { InjectMouseMove(p); });
  }
  // An empty step uses up one timer tick with the pointer at rest, which gives the list's scroll
  // timer time to work.
  for (int i = 0; i < path.waitTicks; ++i) support::InputSteps().push_back([] {});
  switch (path.end) {
    case DragEnd::Release:
      support::InputSteps().push_back([] {
        POINT p;
        // The position is read when the step runs, so the button comes up where the last move left
        // the pointer and the release adds no move of its own.
        GetCursorPos(&p);
        InjectMouseButton(MouseButton::Left, false, p);
      });
      break;
    case DragEnd::Escape:
      support::InputSteps().push_back([] {
        InjectKey(VK_ESCAPE, true);
        InjectKey(VK_ESCAPE, false);
      });
      // The button comes up after the drag has ended.
      support::InputSteps().push_back([] {
        POINT p;
        GetCursorPos(&p);
        InjectMouseButton(MouseButton::Left, false, p);
      });
      break;
    case DragEnd::CancelMode:
      support::InputSteps().push_back([list] { SendMessage(list, WM_CANCELMODE, 0, 0); });
      break;
  }
  // Must be running before the press: the drag may be handled inside the dispatch of the button
  // message, and then the timer is what brings the moves and the release.
  SetTimer(HWND(), 77, 30, support::TakeInputStep);
  InjectMouseMove(press);
  InjectMouseButton(MouseButton::Left, true, press);
  PumpQueued();
  // What is left of the steps (the release after an Esc) comes now.
  for (int i = 0; i < 20 && !support::InputSteps().empty(); ++i) {
    WaitMessage();
    PumpQueued();
  }
  // The last step is already off the list when the input it injected is still in the queue; this
  // handles that input before the checks.
  PumpQueued();
  EXPECT_FALSE(GetCapture()) << "the drag gives the mouse back";
  EXPECT_TRUE(platform::testing::CursorVisible()) << "the pointer comes back";
}

std::vector<std::string> Entries() {
  std::vector<std::string> out;
  for (int i = 0; i < kSearchListEntries && SearchList[i][0]; ++i) out.emplace_back(ClauseOf(SearchList[i]));
  return out;
}

std::vector<std::string> Rows() {
  std::vector<std::string> out;
  // Skips empty rows wherever they are, unlike Entries, which stops at the first. A gap between
  // rows would therefore not show in the result.
  for (const BooleanRow& row : BooleanTermList)
    if (!row.text.empty()) out.push_back(row.prefix + row.text);
  return out;
}

// Both lists live in global tables, so each test fills them through SetEntries or SetRows before
// it opens the dialog, and reads them back after the command has returned.
class ListDragsTest : public shelltest::ProgramSession {
 protected:
  void StartOnFile() {
    ASSERT_EQ(Start(MakeFile("orte.qel", kFile)), 1);
    ASSERT_TRUE(CurrentDocWindow);
    gSettings.requestDialog = 0;
    SearchList = SearchListTable{};
    BooleanTermList.fill(BooleanRow{});
    // The history outlives a dialog, so words from an earlier test are wiped together with the two
    // tables.
    for (auto& entry : SearchHistory) entry.fill(0);
    dialogs_.Clear();
    boxes_.Clear();
  }
  static void SetEntries(const std::vector<std::string>& entries) {
    SearchList = SearchListTable{};
    for (std::size_t i = 0; i < entries.size(); ++i) SetSearchClause(SearchList[i], entries[i]);
  }
  static void SetRows(const std::vector<std::pair<std::string, std::string>>& rows) {
    BooleanTermList.fill(BooleanRow{});
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // The prefix carries its own trailing blank, as in "{AND} ", because Rows joins prefix and
      // text with nothing between them.
      BooleanTermList[i].prefix = rows[i].first;
      BooleanTermList[i].text = rows[i].second;
    }
  }
};

TEST_F(ListDragsTest, SearchListEntriesMoveWhereTheyAreDropped) {
  StartOnFile();
  struct Case {
    const char* name;
    DragPath path;
    std::vector<std::string> entries;
    std::vector<std::string> lines;
    int selection;
    // The expected SearchListChanged: 1 after a real move, 0 when the entry ends where it began.
    BYTE changed;
  };
  const std::vector<std::string> start{"Meier", "{AND} Bonn", "{OR} K\xF6ln"};
  const std::vector<std::string> startLines{"Suche: \"Meier\"", "{AND} Suche: \"Bonn\"", "{OR} Suche: \"K\xF6ln\""};
  // A drop names a gap, and taking the entry out shifts the later gaps by one. Entry 0 dropped in
  // gap 2 ends at index 1 and in gap 3 at index 2, while entry 2 dropped in gap 0 ends at index 0.
  // For entry 1 the gaps 1 and 2 both mean its own place. Whatever lands on top loses its AND or
  // OR.
  const std::vector<Case> cases{
      {"the first entry down: the new first loses its AND",
       {0, {Row(2)}},
       {"Bonn", "Meier", "{OR} K\xF6ln"},
       {"Suche: \"Bonn\"", "Suche: \"Meier\"", "{OR} Suche: \"K\xF6ln\""},
       1,
       1},
      {"the last entry to the top loses its OR",
       {2, {Row(1), Row(0)}},
       {"K\xF6ln", "Meier", "{AND} Bonn"},
       {"Suche: \"K\xF6ln\"", "Suche: \"Meier\"", "{AND} Suche: \"Bonn\""},
       0,
       1},
      {"past the end: the gap after the last entry",
       {0, {Row(2), Row(3)}},
       {"Bonn", "{OR} K\xF6ln", "Meier"},
       {"Suche: \"Bonn\"", "{OR} Suche: \"K\xF6ln\"", "Suche: \"Meier\""},
       2,
       1},
      {"dropped on itself (the gap below it)", {1, {Row(3), Row(2)}}, start, startLines, 1, 0},
      {"dropped on itself (the gap above it)", {1, {Row(3), Row(1)}}, start, startLines, 1, 0},
      {"a move inside the band is no drag", {1, {[](int h, const RECT&) { return h + h / 2; }}}, start, startLines, 1, 0},
      {"Esc lets it go back", {0, {Row(2)}, 0, DragEnd::Escape}, start, startLines, 0, 0},
      {"a cancelled capture lets it go back", {0, {Row(2)}, 0, DragEnd::CancelMode}, start, startLines, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed for each case, since moved entries stay moved even when the dialog is cancelled.
    SetEntries(start);
    // Neither 0 nor 1, so the last check fails if the Read step did not run.
    BYTE changed = 9;
    dialogs_.On("REPORT_SELECTION")
        .Do([&](HWND dialog) { Drag(dialog, 451, c.path); })
        .Read([&](const support::DialogView& v) {
          EXPECT_EQ(v.Control(451)->items, c.lines);
          EXPECT_EQ(v.Control(451)->selection, c.selection);
          EXPECT_EQ(v.Control(448)->enabled, c.selection > 0) << "Nach oben";
          // Index 2 is the last of the three entries, from which nothing can move further down.
          EXPECT_EQ(v.Control(461)->enabled, c.selection < 2) << "Nach unten";
          changed = SearchListChanged;
        })
        .Press(IDCANCEL);
    Command(3325);
    EXPECT_EQ(dialogs_.Last("REPORT_SELECTION").result, 0) << "Esc ends only the drag, not the dialog";
    EXPECT_EQ(Entries(), c.entries);
    EXPECT_EQ(changed, c.changed);
  }
}

TEST_F(ListDragsTest, BelowTheSearchListTheTimerScrollsAndTheEntryGoesToTheBottom) {
  StartOnFile();
  std::vector<std::string> entries;
  // The words are all different and have no connectors, so the expected list is a plain
  // reordering.
  for (int i = 0; i < kSearchListEntries; ++i) entries.push_back("Wort" + std::to_string(i));
  SetEntries(entries);
  // With -1 the check after the command fails if the step did not get as far as reading the top
  // index.
  int top = -1, visible = 0;
  dialogs_.On("REPORT_SELECTION")
      .Do([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, 451);
        RECT client;
        GetClientRect(list, &client);
        // Whole rows only: the division drops a row that is cut off at the lower edge. There must
        // be fewer rows than entries, or nothing could scroll.
        visible = client.bottom / static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
        ASSERT_LT(visible, kSearchListEntries);
        // Five ticks of 30 ms and more below the list: at least one entry
        // scrolled by timer 100.
        Drag(dialog, 451, {0, {Row(2), BelowTheList()}, 5});
        top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
      })
      .Press(IDOK);
  Command(3325);
  ASSERT_GT(top, 0) << "the list scrolled while the pointer was below it";
  // The entry lands on the last visible line. With top 3 and 8 visible rows that is index 10, so
  // Wort1 to Wort10 come first, then Wort0, then Wort11.
  const int to = top + visible - 1;
  std::vector<std::string> expected(entries.begin() + 1, entries.end());
  expected.insert(expected.begin() + to, "Wort0");
  EXPECT_EQ(Entries(), expected);
}

TEST_F(ListDragsTest, BooleanRowsMoveAndTheDialogFollowsTheNewSelection) {
  StartOnFile();
  struct Case {
    const char* name;
    DragPath path;
    std::vector<std::string> rows;
    std::string shownText;
    // One value for two buttons: both moving up and the AND connector are unavailable on the first
    // row and available on the others.
    bool upEnabled;
  };
  const std::vector<std::pair<std::string, std::string>> start{
      {"", "Meier"}, {"{AND} ", "Bonn"}, {"{OR} {NOT} ", "K\xF6ln"}};
  // At the top a row loses {AND} or {OR} but keeps {NOT}, so "{OR} {NOT} " shrinks to "{NOT} ".
  // The dragged row stays selected, and its text without the prefix is what the combo box shows.
  const std::vector<Case> cases{
      {"the last row to the top keeps its NOT",
       {2, {Row(1), Row(0)}},
       {"{NOT} K\xF6ln", "Meier", "{AND} Bonn"},
       "K\xF6ln",
       false},
      {"the first row past the end",
       {0, {Row(2), Row(3)}},
       {"Bonn", "{OR} {NOT} K\xF6ln", "Meier"},
       "Meier",
       true},
      {"dropped on itself", {1, {Row(3), Row(2)}}, {"Meier", "{AND} Bonn", "{OR} {NOT} K\xF6ln"}, "Bonn", true},
      {"Esc", {2, {Row(0)}, 0, DragEnd::Escape}, {"Meier", "{AND} Bonn", "{OR} {NOT} K\xF6ln"}, "K\xF6ln", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRows(start);
    dialogs_.On("QUERY")
        .Do([&](HWND dialog) { Drag(dialog, 311, c.path); })
        .Read([&](const support::DialogView& v) {
          EXPECT_EQ(v.Text(301), c.shownText) << "the combo box shows the selected row";
          EXPECT_EQ(v.Control(314)->enabled, c.upEnabled) << "Nach oben";
          EXPECT_EQ(v.Control(304)->enabled, c.upEnabled) << "UND";
          // Empty rows must not appear as lines: the three filled rows are still three after the
          // drag.
          ASSERT_EQ(v.Control(311)->items.size(), 3u);
        })
        .Press(IDCANCEL);
    Command(3050);
    EXPECT_EQ(Rows(), c.rows);
  }
}

TEST_F(ListDragsTest, ADropRefreshesTheEstimateForTheNewOrder) {
  ASSERT_EQ(Start(querydlg2test::WriteIndexedFile(workDir_, {"Meier Vertrag", "Meier Schulz", "Schulz Bonn"})), 1);
  // Checked first because the estimates compared below are expected from a file with a word index.
  ASSERT_TRUE(FileHasWordIndex());
  gSettings.requestDialog = 0;
  dialogs_.Clear();
  // "Meier {OR} Bonn" holds all three documents; moved to the top, "Bonn"
  // loses its OR, and the two words together are in none.
  SetEntries({"Meier", "{OR} Bonn"});
  std::string before, after;
  dialogs_.On("REPORT_SELECTION")
      .Do([&](HWND dialog) {
        // Both numbers are read in the same open dialog, so the difference comes from the drag and
        // not from opening the dialog again.
        before = support::HeadlessSession::Text(GetDlgItem(dialog, kEstimateNumberId));
        Drag(dialog, 451, {1, {Row(0)}});
        after = support::HeadlessSession::Text(GetDlgItem(dialog, kEstimateNumberId));
      })
      .Press(IDCANCEL);
  Command(3325);
  EXPECT_EQ(before, "3");
  EXPECT_EQ(after, "0");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Bonn", "Meier"}));

  // The same two words in the boolean list, where the row moved to the top loses its {OR} as well
  // and the estimate again falls from 3 to 0.
  SetRows({{"", "Meier"}, {"{OR} ", "Bonn"}});
  dialogs_.On("QUERY")
      .Do([&](HWND dialog) {
        before = support::HeadlessSession::Text(GetDlgItem(dialog, kEstimateNumberId));
        Drag(dialog, 311, {1, {Row(0)}});
        after = support::HeadlessSession::Text(GetDlgItem(dialog, kEstimateNumberId));
      })
      .Press(IDCANCEL);
  Command(3050);
  EXPECT_EQ(before, "3");
  EXPECT_EQ(after, "0");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Bonn", "Meier"}));
}

}  // namespace
