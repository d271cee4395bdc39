// The drag that reorders a list's entries, on a plain list box of its own
// with the rules of the search lists (a band one entry high around the
// press, the mark only from an entry's upper half): the drop place, the
// scrolling by timer 100 while the pointer is below the list, and a
// cancelled drag.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/mdi_controls.h"
#include "platform/user/user_input.h"
#include "querydlg/list_drag.h"
#include "support/headless_session.h"
#include "support/input_steps.h"
#include "windows.h"

namespace {

// These globals carry what a test and the two plain functions below share, since neither a window
// procedure nor a timer callback gets a fixture pointer. SetUp stores the list's former procedure
// in gListProc and puts DragProc in its place; a press then runs the whole drag inside DragProc,
// which leaves the outcome in gLast for the test to read.
WNDPROC gListProc = nullptr;
ListDragResult gLast;
// Ticks that ReleaseLater lets pass before it acts: with 2 it skips two ticks and acts on the
// third, with 0 or less it acts on the first.
int gInjectAfterTicks = -1;
bool gCancelInstead = false;
HWND gList{};

POINT ScreenOf(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}

LRESULT DragProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) {
    ListDragOptions options;  // the search lists' rules
    // The coordinates are signed, so the casts keep a position left of or above the client area
    // negative instead of turning it into a number near 65535.
    const POINT press{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    gLast = TrackListDrag(list, gListProc, press, options);
    return 0;
  }
  // The drag is cancelled first, then the message still goes on to the list's former procedure.
  if (message == WM_CANCELMODE) CancelListDrag(list);
  return CallWindowProc(gListProc, list, message, wParam, lParam);
}

// A timer of the test's own: after a number of ticks it lets the button go
// (or cancels the drag), while the drag's loop is running.
void ReleaseLater(HWND, UINT, UINT id, DWORD) {
  if (gInjectAfterTicks-- > 0) return;
  // Stops the timer before acting, so the release or the cancel happens once.
  KillTimer(HWND(), id);
  if (gCancelInstead) {
    // Sent, not posted: DragProc handles it before this callback returns, while the drag's loop is
    // still on the stack.
    SendMessage(gList, WM_CANCELMODE, 0, 0);
    return;
  }
  POINT p;
  // The button goes up where the pointer already is, so the release itself adds no movement.
  GetCursorPos(&p);
  platform::user::InjectMouseButton(platform::user::MouseButton::Left, false, p);
}

class ListDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::user::RegisterListAndMdiClasses();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = platform::ProgramInstance();
    wc.lpszClassName = "ListDragTestParent";
    ASSERT_TRUE(RegisterClass(&wc));
    parent_ = CreateWindow("ListDragTestParent", "Liste", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 20, 20,
                           240, 200, HWND(), HMENU(), platform::ProgramInstance(), nullptr);
    ASSERT_TRUE(parent_);
    list_ = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_NOTIFY, 10, 10, 180,
                         100, parent_, HMENU(WORD(451)), platform::ProgramInstance(), nullptr);
    ASSERT_TRUE(list_);
    gList = list_;
    for (int i = 0; i < 20; ++i) {
      const std::string text = "Eintrag " + std::to_string(i);
      SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // The list is filled before its procedure is replaced, and gListProc must be set before
    // DragProc gets a message to pass on.
    gListProc = reinterpret_cast<WNDPROC>(SetWindowLong(list_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&DragProc)));
    h_ = static_cast<int>(SendMessage(list_, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(h_, 0);
    // The globals outlive a fixture, so a result or a cancel setting of an earlier test would
    // otherwise show up in the next one.
    gLast = ListDragResult{};
    gInjectAfterTicks = -1;
    gCancelInstead = false;
    session_.PumpUntilIdle();
  }
  void TearDown() override { gList = HWND(); }

  std::string Line(int i) const {
    // LB_GETTEXT takes no buffer size; the longest entry, "Eintrag 19", has 10 characters and
    // fits.
    char text[64] = {};
    SendMessage(list_, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    return text;
  }
  int Top() const { return static_cast<int>(SendMessage(list_, LB_GETTOPINDEX, 0, 0)); }

  support::HeadlessSession session_;
  HWND parent_{};
  HWND list_{};
  int h_ = 0;
};

TEST_F(ListDragTest, TheUpperHalfOfAnEntryPutsTheMarkAboveIt) {
  const POINT upper = ScreenOf(list_, 20, 3 * h_ + h_ / 4);  // upper half of entry 3
  const POINT lower = ScreenOf(list_, 20, 4 * h_ - 1);       // its lower half leaves the mark
  // The moves and the release are fed by a timer because the drag runs a loop of its own once the
  // press is dispatched.
  support::InputSteps() = {[=] { platform::user::InjectMouseMove(upper); },
            [=] { platform::user::InjectMouseMove(lower); },
            [=] { platform::user::InjectMouseButton(platform::user::MouseButton::Left, false, lower); }};
  SetTimer(HWND(), 9, 30, support::TakeInputStep);
  session_.MouseMove(list_, 20, h_ / 2);
  session_.MouseDown(list_, 20, h_ / 2);
  session_.PumpUntilIdle();
  ASSERT_TRUE(gLast.moved);
  EXPECT_EQ(gLast.from, 0);
  // The mark stands above entry 3, but taking entry 0 out shifts the rest up by one, so the entry
  // lands at index 2.
  EXPECT_EQ(gLast.to, 2);
  EXPECT_EQ(Line(0), "Eintrag 1");
  EXPECT_EQ(Line(2), "Eintrag 0");
  EXPECT_EQ(SendMessage(list_, LB_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(GetCapture());
  EXPECT_TRUE(platform::testing::CursorVisible()) << "the pointer comes back";
}

TEST_F(ListDragTest, AMoveInsideTheBandIsNoDrag) {
  session_.MouseDown(list_, 20, 2 * h_ + h_ / 2);
  // From the middle of entry 2 to its last pixel row is less than half an entry, which stays
  // inside the band.
  session_.MouseMove(list_, 20, 2 * h_ + h_ - 1);
  session_.MouseUp(list_, 20, 2 * h_ + h_ - 1);
  session_.PumpUntilIdle();
  EXPECT_FALSE(gLast.moved);
  EXPECT_EQ(Line(2), "Eintrag 2");
  EXPECT_EQ(SendMessage(list_, LB_GETCURSEL, 0, 0), 2) << "the press selects the entry";
}

TEST_F(ListDragTest, BelowTheListTheTimerScrollsAndTheDropGoesToTheBottomEdge) {
  RECT client;
  GetClientRect(list_, &client);
  const int visible = (client.bottom - client.top) / h_;
  // With all 20 entries in view there would be nothing to scroll.
  ASSERT_LT(visible, 20);
  // The third tick of the 250 ms timer releases the button after about 750 ms, time for some seven
  // scroll steps of 100 ms; the test asks for more than 3.
  gInjectAfterTicks = 2;
  SetTimer(HWND(), 7, 250, ReleaseLater);
  session_.MouseMove(list_, 20, h_ / 2);
  session_.MouseDown(list_, 20, h_ / 2);
  // About one and a half entries from the press, so this move leaves the band and starts the drag
  // before the pointer goes below the list.
  session_.MouseMove(list_, 20, 2 * h_ + 1);
  session_.MouseMove(list_, 20, client.bottom + 20);
  session_.PumpUntilIdle();
  ASSERT_TRUE(gLast.moved);
  const int top = Top();
  EXPECT_GT(top, 3) << "one entry every 100 ms while the pointer is below";
  EXPECT_EQ(gLast.from, 0);
  // The entry ends up in the last full row on screen: with 6 rows and top entry 7 that is index
  // 12.
  EXPECT_EQ(gLast.to, top + visible - 1);
  EXPECT_EQ(Line(gLast.to), "Eintrag 0");
  EXPECT_FALSE(GetCapture());
}

TEST_F(ListDragTest, ACancelledDragMovesNothing) {
  gInjectAfterTicks = 0;
  gCancelInstead = true;
  SetTimer(HWND(), 8, 50, ReleaseLater);
  session_.MouseDown(list_, 20, h_ / 2);
  // This is the upper half of entry 5, where a release would have moved the entry. No release is
  // sent, so the cancel alone has to end the drag.
  session_.MouseMove(list_, 20, 5 * h_ + 1);
  session_.PumpUntilIdle();
  EXPECT_FALSE(gLast.moved);
  EXPECT_EQ(Line(0), "Eintrag 0");
  EXPECT_FALSE(GetCapture());
  EXPECT_TRUE(platform::testing::CursorVisible());
}

}  // namespace
