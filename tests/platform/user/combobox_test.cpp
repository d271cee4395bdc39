// The combo box: the list messages through the combo (order kept, prefix
// and exact searches without regard to case), the selection as the
// combo's text, emptying, and the notifications of the drop-down list's
// keyboard selection, focus and double click.
#include <gtest/gtest.h>

#include "platform/user/mdi_controls.h"
#include "wm_test_support.h"
#include "windows.h"

namespace {

using wmtest::Log;
using wmtest::Seen;

// The combos are children of one top-level window, so the notifications they send it can be read
// back from the message log.
class ComboBoxTest : public wmtest::WmTest {
 protected:
  void SetUp() override {
    WmTest::SetUp();
    platform::user::RegisterListAndMdiClasses();
    parent = Top("Dialog");
  }
  // For a child window the menu argument carries the control id. The height of 120 includes the
  // room for the dropped list.
  HWND Combo(DWORD kind, int id = 430) {
    return CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | kind, 10,
                        10, 150, 120, parent, HMENU(WORD(id)), HINSTANCE(), nullptr);
  }
  static LRESULT Add(HWND cb, const char* s) {
    return SendMessage(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  // Returns the notification codes one combo sent, in order. WM_COMMAND here packs the control
  // handle in the low word of lParam and the code in the high word, while wParam holds the id.
  std::vector<WORD> Notes(HWND cb) {
    std::vector<WORD> out;
    for (const Seen& s : Log())
      if (s.hwnd == parent && s.message == WM_COMMAND && HWND(LOWORD(s.lParam)) == cb)
        out.push_back(HIWORD(s.lParam));
    return out;
  }
  HWND parent;
};

TEST_F(ComboBoxTest, ListMessagesAndTheSelectionText) {
  for (DWORD kind : {CBS_DROPDOWNLIST, CBS_DROPDOWN, CBS_SIMPLE}) {
    HWND cb = Combo(kind);
    ASSERT_TRUE(cb);
    Add(cb, "<");
    Add(cb, "Gleich");
    // Split because e would be read as a further digit of the \xDF escape.
    Add(cb,
        "gleich oder gr\xF6\xDF"
        "er");
    // Inserting at 0 shifts the rest, so the order is now 0 "Erstes", 1 "<", 2 "Gleich" and 3 the
    // long entry. The indexes below depend on it.
    EXPECT_EQ(SendMessage(cb, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("Erstes")), 0);
    EXPECT_EQ(SendMessage(cb, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), CB_ERR);
    // A start of -1 searches from the first entry.
    EXPECT_EQ(
        SendMessage(cb, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("GLEICH")),
        2);
    // The search begins after the given index, so from 2 the next match is 3.
    EXPECT_EQ(SendMessage(cb, CB_FINDSTRING, 2, reinterpret_cast<LPARAM>("gleich")), 3);
    EXPECT_EQ(SendMessage(cb, CB_FINDSTRING, 3, reinterpret_cast<LPARAM>("gleich")), 2)
        << "the search wraps round";
    // The exact search ignores case too but passes over entry 3, which merely begins with the
    // word.
    EXPECT_EQ(SendMessage(cb, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>("gleich")),
              2);
    char buf[8] = {};
    EXPECT_EQ(SendMessage(cb, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buf)), 1);
    EXPECT_STREQ(buf, "<");

    EXPECT_EQ(SendMessage(cb, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(support::HeadlessSession::Text(cb), "Gleich");
    // A prefix is enough: "ers" finds "Erstes" at 0, selects it and puts it in the field.
    EXPECT_EQ(
        SendMessage(cb, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ers")),
        0);
    EXPECT_EQ(support::HeadlessSession::Text(cb), "Erstes");
    SendMessage(cb, CB_DELETESTRING, 0, 0);
    EXPECT_EQ(SendMessage(cb, CB_GETCOUNT, 0, 0), 3);
    SendMessage(cb, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(cb, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(support::HeadlessSession::Text(cb), "");
    // Changes made by messages are the program's own doing and send the parent no notification.
    EXPECT_TRUE(Notes(cb).empty());
    DestroyWindow(cb);
  }
}

TEST_F(ComboBoxTest, TextOfAnEditableCombo) {
  HWND cb = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
  SetWindowText(cb, "Suchwort");
  EXPECT_EQ(support::HeadlessSession::Text(cb), "Suchwort");
  EXPECT_EQ(GetWindowTextLength(cb), 8);
  EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  SendMessage(cb, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  SendMessage(cb, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  // Either answer is right: the point may hit the combo itself or a window inside it.
  HWND part = ChildWindowFromPoint(cb, POINT{5, 3});
  EXPECT_TRUE(part == cb || GetParent(part) == cb);
}

TEST_F(ComboBoxTest, DropDownListNotifiesKeyboardSelectionAndFocus) {
  HWND cb = Combo(CBS_DROPDOWNLIST, 317);
  HWND other = Child(parent, 9, 200, 10);
  for (const char* s : {"=", "<", ">"}) Add(cb, s);
  SetFocus(cb);
  // With nothing selected the first Down picks entry 0 and the second entry 1, each with its own
  // CBN_SELCHANGE.
  session.Key(VK_DOWN);
  session.Key(VK_DOWN);
  session.PumpUntilIdle();
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(support::HeadlessSession::Text(cb), "<");
  SetFocus(other);
  EXPECT_EQ(Notes(cb),
            (std::vector<WORD>{CBN_SETFOCUS, CBN_SELCHANGE, CBN_SELCHANGE, CBN_KILLFOCUS}));
  for (const Seen& s : Log()) {
    if (s.hwnd == parent && s.message == WM_COMMAND) {
      EXPECT_EQ(s.wParam, 317);
    }
  }
}

TEST_F(ComboBoxTest, DoubleClickInTheDroppedListIsCbnDblclk) {
  HWND cb = Combo(CBS_DROPDOWN);
  Add(cb, "Bericht 1");
  Add(cb, "Bericht 2");
  SendMessage(cb, CB_SHOWDROPDOWN, TRUE, 0);
  // FindWindow looks at top-level windows, so the dropped list must be one and not a child of the
  // combo.
  HWND list = FindWindow("NoctilComboList", nullptr);
  ASSERT_TRUE(list);
  ASSERT_TRUE(IsWindowVisible(list));
  // Drops what opening the list logged, so the first note below comes from the click.
  Log().clear();
  session.DoubleClick(list, 5, 3);
  session.PumpUntilIdle();
  auto notes = Notes(cb);
  ASSERT_FALSE(notes.empty());
  // The selection change has to come first, so that a parent acting on the double click reads the
  // new choice.
  EXPECT_EQ(notes.front(), CBN_SELCHANGE);
  EXPECT_NE(std::find(notes.begin(), notes.end(), CBN_DBLCLK), notes.end());
  EXPECT_EQ(support::HeadlessSession::Text(cb), "Bericht 1");
  EXPECT_FALSE(IsWindowVisible(list)) << "the list closes after the double click";
}

}  // namespace

// An editable combo frames its field: the edit inside leaves the frame's
// pixels to the combo, so the field shows a box like the list combo's.
TEST_F(ComboBoxTest, AnEditableComboFramesItsField) {
  for (DWORD kind : {CBS_DROPDOWN, CBS_DROPDOWNLIST}) {
    HWND cb = Combo(kind);
    ASSERT_TRUE(cb);
    UpdateWindow(cb);
    HWND edit = GetWindow(cb, GW_CHILD);
    if (kind == CBS_DROPDOWN) {
      ASSERT_TRUE(edit);
      RECT er{};
      GetWindowRect(edit, &er);
      RECT cr{};
      GetWindowRect(cb, &cr);
      // The one-pixel inset on the left and top is what keeps the edit from painting over the
      // frame tested below.
      EXPECT_EQ(er.left - cr.left, 1);
      EXPECT_EQ(er.top - cr.top, 1);
    }
    HDC dc = GetDC(cb);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    EXPECT_EQ(GetPixel(dc, 0, 5), frame) << "left edge, kind " << kind;
    EXPECT_EQ(GetPixel(dc, 20, 0), frame) << "top edge, kind " << kind;
    ReleaseDC(cb, dc);
    DestroyWindow(cb);
  }
}

TEST_F(ComboBoxTest, ADropDownListShowsItsSelectionInTheFontItWasGiven) {
  // The rightmost ink of the selection's text in the field.
  auto inkRight = [](HWND cb) {
    HDC dc = GetDC(cb);
    int right = -1;
    // Starting at 2 skips the frame. Columns run left to right, so the last hit is the rightmost
    // ink, and -1 means there was none.
    for (int x = 2; x < 100; ++x)
      for (int y = 2; y < 20; ++y) {
        COLORREF p = GetPixel(dc, x, y);
        // Dark enough to be text: black sums to 0 and white to 765, so pale edge pixels don't
        // count.
        if (GetRValue(p) + GetGValue(p) + GetBValue(p) < 300) right = x;
      }
    ReleaseDC(cb, dc);
    return right;
  };
  HFONT large = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HWND plain = Combo(CBS_DROPDOWNLIST, 431);
  HWND given = Combo(CBS_DROPDOWNLIST, 432);
  // Both combos are created at the same place; moving one down keeps it from covering the other's
  // pixels.
  SetWindowPos(given, HWND(), 10, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SendMessage(given, WM_SETFONT, static_cast<WPARAM>(static_cast<WORD>(large)), 0);
  for (HWND cb : {plain, given}) {
    Add(cb, "300 dpi");
    SendMessage(cb, CB_SETCURSEL, 0, 0);
    InvalidateRect(cb, nullptr, TRUE);
    UpdateWindow(cb);
  }
  HDC dc = GetDC(given);
  HGDIOBJ old = SelectObject(dc, large);
  SIZE extent{};
  GetTextExtentPoint(dc, "300 dpi", 7, &extent);
  SelectObject(dc, old);
  ReleaseDC(given, dc);
  const int largeRight = inkRight(given);
  // The ink must end past half the measured width and at most 3 pixels beyond it: for a width of
  // 70, from 36 to 73. Text cut short or drawn in the default font would fail here or in the
  // comparison with the plain combo.
  EXPECT_GT(largeRight, extent.cx / 2);
  EXPECT_LE(largeRight, 3 + extent.cx);
  EXPECT_GT(largeRight, inkRight(plain));
  DestroyWindow(plain);
  DestroyWindow(given);
  // The font is deleted last because the combo uses it until it is destroyed.
  DeleteObject(large);
}

TEST_F(ComboBoxTest, AnEditableComboTellsItsParentWhenTheFocusLeavesItsField) {
  // The focus goes from the combo's field straight to another control.
  HWND cb = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL, 385);
  HWND other = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL, 386);
  SetFocus(cb);
  EXPECT_TRUE(IsChild(cb, GetFocus())) << "the field has the focus";
  SetFocus(other);
  // One pair is expected: the focus passing from the combo to its own field must not add
  // notifications.
  EXPECT_EQ(Notes(cb), (std::vector<WORD>{CBN_SETFOCUS, CBN_KILLFOCUS}));
  EXPECT_EQ(Notes(other), (std::vector<WORD>{CBN_SETFOCUS}));
}
