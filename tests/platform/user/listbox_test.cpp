// The list box: item messages and searches, selection kinds, the user's
// keyboard and mouse selection with its notifications, the auto-scroll
// ticks a subclass sees, owner-drawn items, WM_SETREDRAW and LB_DIR.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/user/mdi_controls.h"
#include "wm_test_support.h"
#include "windows.h"

namespace {

using wmtest::Log;
using wmtest::Reactions;
using wmtest::Seen;

// Gives each test a recording parent window, so that the notifications and owner-draw requests of
// its lists can be read from the shared record or answered by a reaction.
class ListBoxTest : public wmtest::WmTest {
 protected:
  void SetUp() override {
    WmTest::SetUp();
    // The list box class must be registered before a test calls List, which creates windows of
    // that class.
    platform::user::RegisterListAndMdiClasses();
    parent = Top("Dialog");
  }
  // For a child window the menu argument carries the control id. Tests that need an exact number
  // of rows pass height 0 and resize the list once they know its item height.
  HWND List(DWORD style, int height = 100, int id = 121) {
    return CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | style, 10, 10, 120, height, parent,
                        HMENU(WORD(id)), HINSTANCE(), nullptr);
  }
  // Returns the index at which the item ended up, which in a sorted list is not simply the last
  // one.
  static LRESULT Add(HWND lb, const char* s) {
    return SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  static std::string TextOf(HWND lb, int i) {
    // The buffer starts zeroed, so a failed request gives an empty string. Item texts must fit
    // into 127 characters plus the terminator.
    char buf[128] = {};
    SendMessage(lb, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  // The notification codes the parent got from `lb`.
  std::vector<WORD> Notes(HWND lb) {
    std::vector<WORD> out;
    for (const Seen& s : Log())
      if (s.hwnd == parent && s.message == WM_COMMAND && HWND(LOWORD(s.lParam)) == lb) {
        // WM_COMMAND has the Win16 packing here: the id fills wParam, while lParam holds the
        // control in its low word and the notification code in its high word.
        EXPECT_EQ(s.wParam, GetDlgCtrlID(lb));
        out.push_back(HIWORD(s.lParam));
      }
    return out;
  }
  static int ItemHeight(HWND lb) {
    // Asks for item 0 even while the list is empty, since tests size the list from this before
    // they add anything.
    return static_cast<int>(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0));
  }
  HWND parent;
};

TEST_F(ListBoxTest, ItemsKeepInsertionOrderAndSearchesIgnoreCase) {
  HWND lb = List(LBS_NOTIFY | WS_VSCROLL | WS_BORDER);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(Add(lb, "WORT\tTref.=3"), 0);
  EXPECT_EQ(Add(lb, "apfel"), 1);
  // Inserting at 0 shifts the others down. With the next string added the order is Zebra, WORT,
  // apfel, Apfelbaum, at indexes 0 to 3, which the cases below rely on.
  EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("Zebra")), 0);
  EXPECT_EQ(Add(lb, "Apfelbaum"), 3);
  EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(TextOf(lb, 1), "WORT\tTref.=3");
  // The tab counts as one character: 4 + 1 + 7 = 12, without the terminator.
  EXPECT_EQ(SendMessage(lb, LB_GETTEXTLEN, 1, 0), 12);
  EXPECT_EQ(SendMessage(lb, LB_GETTEXT, 9, 0), LB_ERR);

  // A search begins after the start index and wraps round. For "apf" a start of 2 finds item 3,
  // and a start of 3 wraps to item 2. LB_FINDSTRING compares a prefix, so an empty key matches
  // item 0, while LB_FINDSTRINGEXACT needs the whole text.
  struct Case {
    UINT message;
    int start;
    const char* key;
    LRESULT expected;
  } cases[] = {
      {LB_FINDSTRING, -1, "APF", 2},
      {LB_FINDSTRING, 2, "apf", 3},
      {LB_FINDSTRING, 3, "apf", 2},
      {LB_FINDSTRING, -1, "wort", 1},
      {LB_FINDSTRING, -1, "birne", LB_ERR},
      {LB_FINDSTRINGEXACT, -1, "APFEL", 2},
      {LB_FINDSTRINGEXACT, -1, "apfelb", LB_ERR},
      {LB_FINDSTRING, -1, "", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        SendMessage(lb, c.message, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.key)),
        c.expected)
        << c.key << " from " << c.start;

  EXPECT_EQ(
      SendMessage(lb, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("zeb")),
      0);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(Notes(lb).empty()) << "changes made by messages are not notified";

  // Selects apfel at index 2. Deleting item 0 returns the 3 items left and moves apfel to index 1.
  // Deleting the selected item itself then leaves no selection.
  SendMessage(lb, LB_SETCURSEL, 2, 0);
  EXPECT_EQ(SendMessage(lb, LB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 1) << "the selection follows its item";
  SendMessage(lb, LB_DELETESTRING, 1, 0);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), LB_ERR);
  SendMessage(lb, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ListBoxTest, SortedListAndMultipleSelection) {
  HWND sorted = List(LBS_SORT);
  Add(sorted, "delta");
  Add(sorted, "Alpha");
  Add(sorted, "charlie");
  // Bravo arrives fourth but sorts between Alpha and charlie, so the returned index is 1.
  EXPECT_EQ(Add(sorted, "Bravo"), 1);
  EXPECT_EQ(TextOf(sorted, 0), "Alpha");
  EXPECT_EQ(TextOf(sorted, 3), "delta");

  HWND multi = List(LBS_MULTIPLESEL, 100, 1120);
  for (const char* s : {"a.qel", "b.qel", "c.qel", "d.qel"}) Add(multi, s);
  // A multiple-selection list has no single current selection to set, so the message is refused.
  // In the same way LB_GETSELCOUNT fails on the single-selection list at the end.
  EXPECT_EQ(SendMessage(multi, LB_SETCURSEL, 1, 0), LB_ERR);
  // An index of -1 applies the change to all items.
  SendMessage(multi, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 4);
  SendMessage(multi, LB_SETSEL, FALSE, 2);
  int items[8] = {};
  // With item 2 cleared the selected indexes are 0, 1 and 3, so the third entry holds 3. The 8 is
  // the capacity of the array.
  ASSERT_EQ(SendMessage(multi, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items)), 3);
  EXPECT_EQ(items[2], 3);
  EXPECT_EQ(SendMessage(multi, LB_GETSEL, 2, 0), 0);
  SendMessage(multi, LB_SETSEL, FALSE, -1);
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(sorted, LB_GETSELCOUNT, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, UserSelectionNotifiesOnlyWithNotifyStyle) {
  HWND noisy = List(LBS_NOTIFY, 100, 1);
  HWND quiet = List(0, 100, 2);
  for (HWND lb : {noisy, quiet})
    for (const char* s : {"eins", "zwei", "drei"}) Add(lb, s);
  SetFocus(noisy);
  // With nothing selected, the first Down picks item 0 and the second moves on to item 1, which
  // makes two selection changes.
  session.Key(VK_DOWN);
  session.Key(VK_DOWN);
  session.PumpUntilIdle();
  EXPECT_EQ(SendMessage(noisy, LB_GETCURSEL, 0, 0), 1);
  SetFocus(quiet);
  session.Key(VK_END);
  session.PumpUntilIdle();
  EXPECT_EQ(SendMessage(quiet, LB_GETCURSEL, 0, 0), 2);
  // The LBN_KILLFOCUS comes from moving the focus to the quiet list. That list still reports its
  // focus: without LBS_NOTIFY just the selection notices are missing.
  EXPECT_EQ(Notes(noisy),
            (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_KILLFOCUS}));
  EXPECT_EQ(Notes(quiet), (std::vector<WORD>{LBN_SETFOCUS}));

  Log().clear();
  int h = ItemHeight(noisy);
  // 2 * h + 1 lies one pixel inside the third row, which is item 2.
  session.Click(noisy, 5, 2 * h + 1);
  session.PumpUntilIdle();
  EXPECT_EQ(SendMessage(noisy, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(GetFocus(), noisy);
  // Separates the single click from the following double click in time, so that its press cannot
  // pair up with the first one there.
  session.AdvanceTime(1000);
  session.DoubleClick(noisy, 5, 1);
  session.PumpUntilIdle();
  // The single click changes the selection to item 2 and the first press of the double click to
  // item 0. The second press gives LBN_DBLCLK without another change.
  EXPECT_EQ(Notes(noisy),
            (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}));
  EXPECT_EQ(SendMessage(noisy, LB_GETCURSEL, 0, 0), 0);
}

TEST_F(ListBoxTest, TypedLetterSelectsTheNextItemWithIt) {
  HWND lb = List(LBS_NOTIFY);
  for (const char* s : {"Anna", "Berta", "bernd", "Carl"}) Add(lb, s);
  SetFocus(lb);
  // The search starts after the current item and ignores case: the first b selects Berta at 1, the
  // second goes on to bernd at 2.
  session.Type("bb");
  session.PumpUntilIdle();
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 2);
}

// The word list subclasses its list and acts on WM_SYSTIMER while the
// button is held below the list.
WNDPROC gOriginal = nullptr;
// Counts the timer messages the subclassed list receives. It outlives a test, so the test sets it
// to zero before subclassing.
int gSysTimers = 0;
// Counts, then passes everything on to the original procedure. Keeping back WM_SYSTIMER would stop
// the scrolling that the test measures.
LRESULT CountingSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYSTIMER) ++gSysTimers;
  return CallWindowProc(gOriginal, hwnd, message, wParam, lParam);
}

TEST_F(ListBoxTest, HeldButtonBelowTheListScrollsWithSysTimerTicks) {
  HWND lb = List(LBS_NOTIFY | WS_VSCROLL, 0);
  int h = ItemHeight(lb);
  // Makes the list exactly five rows high, so 20 items overflow it and the row positions below
  // follow from h.
  MoveWindow(lb, 10, 10, 120, 5 * h, TRUE);
  for (int i = 0; i < 20; ++i) Add(lb, ("Zeile " + std::to_string(i)).c_str());
  gSysTimers = 0;
  gOriginal = reinterpret_cast<WNDPROC>(
      SetWindowLong(lb, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(CountingSubclass)));
  // 4 * h + 1 is in the fifth and last visible row, so the press selects item 4.
  session.MouseDown(lb, 5, 4 * h + 1);
  session.PumpUntilIdle();
  // 20 pixels below the list. The move alone leaves the selection on the last visible item, and
  // further steps come from the timer.
  session.MouseMove(lb, 5, 5 * h + 20);
  session.PumpUntilIdle();
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 4);
  session.AdvanceTime(350);
  EXPECT_GE(gSysTimers, 3);
  LRESULT sel = SendMessage(lb, LB_GETCURSEL, 0, 0);
  // Each tick moves the selection by one item, so after 3 ticks it would be 7. The exact number of
  // ticks is left open, which is why it is compared with the counter.
  EXPECT_EQ(sel, 4 + gSysTimers);
  EXPECT_GT(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 0);
  // The scroll bar position is the index of the top item, not a pixel offset.
  EXPECT_EQ(GetScrollPos(lb, SB_VERT), SendMessage(lb, LB_GETTOPINDEX, 0, 0));
  session.MouseUp(lb, 5, 5 * h + 20);
  session.PumpUntilIdle();
  int ticks = gSysTimers;
  session.AdvanceTime(500);
  EXPECT_EQ(gSysTimers, ticks) << "the ticks stop with the button";
  EXPECT_EQ(GetCapture(), HWND());
}

TEST_F(ListBoxTest, OwnerDrawnVariableItemsAskTheParent) {
  // This must be in place before items are added, because the parent is asked for the height of
  // each new item. Items 0, 1 and 2 become 10, 15 and 20 pixels high.
  Reactions().push_back([&](HWND h, UINT m, WPARAM, LPARAM l, LRESULT& r) {
    if (h != parent) return false;
    if (m == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      mis->itemHeight = 10 + 5 * mis->itemID;
      r = TRUE;
      return true;
    }
    return false;
  });
  HWND lb = List(LBS_OWNERDRAWVARIABLE, 100);
  // The list lacks LBS_HASSTRINGS, so the value in lParam is stored as the item's data and not
  // read as a pointer to text. Searching for 0x33 below compares these values too.
  for (DWORD data : {0x11u, 0x22u, 0x33u})
    SendMessage(lb, LB_ADDSTRING, 0, static_cast<LPARAM>(data));
  EXPECT_EQ(SendMessage(lb, LB_GETITEMHEIGHT, 2, 0), 20);
  RECT r;
  SendMessage(lb, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, 10 + 15);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 1, 0), 0x22);
  EXPECT_EQ(SendMessage(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), 0x33), 2);
  SendMessage(lb, LB_SETCURSEL, 1, 0);
  Log().clear();
  UpdateWindow(lb);
  // The three heights add up to 45 pixels, which fits into the list, so one update draws each item
  // once.
  EXPECT_EQ(wmtest::Count(parent, WM_DRAWITEM), 3);

  Log().clear();
  SendMessage(lb, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(wmtest::Count(parent, WM_DELETEITEM), 1);
}

TEST_F(ListBoxTest, DrawItemCarriesSelectionStateAndRect) {
  std::vector<std::pair<UINT, UINT>> seen;  // item, state
  // Checks every draw request where it arrives, since the structure it points to need not outlive
  // the call. The item number and state are copied for the checks after painting.
  Reactions().push_back([&](HWND h, UINT m, WPARAM, LPARAM l, LRESULT& r) {
    if (h != parent || m != WM_DRAWITEM) return false;
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
    EXPECT_EQ(dis->CtlType, ODT_LISTBOX);
    EXPECT_EQ(dis->CtlID, 121u);
    EXPECT_EQ(dis->itemAction, ODA_DRAWENTIRE);
    // Rows are 16 pixels high, as the measuring reaction below answers, so item 1 starts at 16.
    EXPECT_EQ(dis->rcItem.top, static_cast<int>(dis->itemID) * 16);
    seen.emplace_back(dis->itemID, dis->itemState);
    r = TRUE;
    return true;
  });
  // Registered before the list is created, because a list with fixed item height asks for that
  // height during its creation.
  Reactions().push_back([&](HWND h, UINT m, WPARAM, LPARAM l, LRESULT& r) {
    if (h != parent || m != WM_MEASUREITEM) return false;
    reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 16;
    r = TRUE;
    return true;
  });
  HWND lb = List(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
  Add(lb, "eins");
  Add(lb, "zwei");
  // LBS_HASSTRINGS makes the list keep the texts although the parent does the drawing.
  EXPECT_EQ(TextOf(lb, 1), "zwei");
  // Selecting before the update lets a single paint show the final state, so two draw requests are
  // expected and not a further one for the change.
  SendMessage(lb, LB_SETCURSEL, 1, 0);
  UpdateWindow(lb);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].second & ODS_SELECTED, 0u);
  EXPECT_EQ(seen[1].second & ODS_SELECTED, ODS_SELECTED);
}

TEST_F(ListBoxTest, RedrawOffDefersTheScrollBar) {
  HWND lb = List(WS_VSCROLL, 0);
  MoveWindow(lb, 10, 10, 120, 3 * ItemHeight(lb), TRUE);
  EXPECT_FALSE(GetWindowLong(lb, GWL_STYLE) & WS_VSCROLL) << "nothing to scroll yet";
  SendMessage(lb, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < 10; ++i) Add(lb, "x");
  // Ten items overflow three rows, but while redrawing is off the style bit keeps its old value.
  // Turning redrawing on again brings it up to date.
  EXPECT_FALSE(GetWindowLong(lb, GWL_STYLE) & WS_VSCROLL);
  SendMessage(lb, WM_SETREDRAW, TRUE, 0);
  EXPECT_TRUE(GetWindowLong(lb, GWL_STYLE) & WS_VSCROLL);
  // Starting at -1 shows that GetScrollRange really fills in both values.
  int lo = -1, hi = -1;
  GetScrollRange(lb, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  // The range ends at the highest possible top index, 10 - 3 = 7, so that the last page stays
  // full.
  EXPECT_EQ(hi, 7) << "ten items, three shown";
  EXPECT_EQ(SendMessage(lb, LB_SETTOPINDEX, 9, 0), 0);
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), hi) << "the top index stops at the last page";
}

TEST_F(ListBoxTest, DirectoryListingMatchesDosPatterns) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(session.WindowsDirectory()) / "dirtest";
  fs::create_directories(dir / "Unter");
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // on disk before the listing.
  for (const char* name : {"b.qel", "A.QEL", "c.txt", "noext"}) std::ofstream(dir / name) << "x";
  HWND lb = List(0);
  std::string pattern = dir.string() + "/*.qel";
  // LB_DIR returns the index of the last name added, here 1 for two matches. The pattern ignores
  // case, so it finds A.QEL as well as b.qel.
  EXPECT_EQ(SendMessage(lb, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>(pattern.c_str())), 1);
  ASSERT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(TextOf(lb, 0), "A.QEL");
  EXPECT_EQ(TextOf(lb, 1), "b.qel");

  SendMessage(lb, LB_RESETCONTENT, 0, 0);
  pattern = dir.string() + "/*.*";
  // DDL_EXCLUSIVE leaves out the ordinary files, so the directories remain, shown in brackets,
  // with the parent directory among them.
  SendMessage(lb, LB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE, reinterpret_cast<LPARAM>(pattern.c_str()));
  ASSERT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(TextOf(lb, 0), "[..]");
  EXPECT_EQ(TextOf(lb, 1), "[Unter]");

  SendMessage(lb, LB_RESETCONTENT, 0, 0);
  // Without DDL_DIRECTORY the same pattern gives the four files and neither [..] nor [Unter].
  SendMessage(lb, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>(pattern.c_str()));
  EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 4) << "*.* also matches a name without a dot";
  std::string missing = dir.string() + "/nirgends/*.*";
  // A directory that does not exist is an error, not an empty listing.
  EXPECT_EQ(SendMessage(lb, LB_DIR, 0, reinterpret_cast<LPARAM>(missing.c_str())), LB_ERR);
}

}  // namespace
