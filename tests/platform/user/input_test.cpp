// Mouse and keyboard input: double clicks, key state, cursors, disabled
// windows, and the caret rules.
#include "kernel_resources.h"
#include "platform/user/user_input.h"
#include "wm_test_support.h"

namespace wmtest {
namespace {

using InputTest = WmTest;

// Reduces the record to the left-button messages that w received, in order of arrival, so that a
// press and a double click can be told apart in one comparison.
std::vector<UINT> Buttons(HWND w) {
  return Messages(w, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
}

TEST_F(InputTest, DoubleClickReplacesTheSecondDownOnlyWithDblClks) {
  // The two windows differ in their class: CS_DBLCLKS asks for WM_LBUTTONDBLCLK, while the other
  // class gets a second plain WM_LBUTTONDOWN for the same input.
  RegisterRecordingClass("Dbl", CS_DBLCLKS);
  HWND dbl = CreateWindow("Dbl", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, HWND(), HMENU(),
                          HINSTANCE(), nullptr);
  HWND plain = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, HWND(), HMENU(),
                            HINSTANCE(), nullptr);
  session.PumpUntilIdle();
  Log().clear();
  session.DoubleClick(dbl, 10, 10);
  session.DoubleClick(plain, 10, 10);
  session.PumpUntilIdle();
  EXPECT_EQ(Buttons(dbl),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
  EXPECT_EQ(Buttons(plain),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));

  // Too slow is two single clicks.
  Log().clear();
  session.Click(dbl, 10, 10);
  // Moves the test clock one millisecond past the limit, the smallest gap that must no longer
  // count as a double click.
  platform::testing::AdvanceClock(GetDoubleClickTime() + 1);
  session.Click(dbl, 10, 10);
  session.PumpUntilIdle();
  EXPECT_EQ(Buttons(dbl),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(InputTest, MouseMessagesCarryKeysAndClientPoints) {
  HWND w = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 50, 60, 100, 100, HWND(), HMENU(),
                        HINSTANCE(), nullptr);
  session.PumpUntilIdle();
  Log().clear();
  session.KeyDown(VK_SHIFT);
  // The point is given and reported in client coordinates: (7, 9) arrives as 7 and 9, not as the
  // screen point (57, 69) that the window's position at (50, 60) makes of it.
  session.MouseDown(w, 7, 9);
  session.PumpUntilIdle();
  // down points into the record, so it is read before the button and key releases below add
  // further entries.
  const Seen* down = nullptr;
  for (const Seen& s : Log())
    if (s.message == WM_LBUTTONDOWN) down = &s;
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->wParam, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(LOWORD(down->lParam), 7);
  EXPECT_EQ(HIWORD(down->lParam), 9);
  session.MouseUp(w, 7, 9);
  session.KeyUp(VK_SHIFT);
  session.PumpUntilIdle();
}

TEST_F(InputTest, KeyStateFollowsTheQueueWhileAsyncStateIsNow) {
  HWND w = Top();
  session.PumpUntilIdle();
  std::vector<bool> ctrlAtKey;
  // Notes whether Ctrl counts as held at the moment each Tab press is handled, which may differ
  // from the state when the keys were entered.
  Reactions().push_back([&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT&) {
    if (m == WM_KEYDOWN && wp == VK_TAB) ctrlAtKey.push_back(GetKeyState(VK_CONTROL) < 0);
    return false;
  });
  // All four inputs are queued before anything is pumped: Ctrl down, Tab, Ctrl up, Tab.
  session.KeyDown(VK_CONTROL);
  session.Key(VK_TAB);
  session.KeyUp(VK_CONTROL);
  session.Key(VK_TAB);
  // Ctrl is already up again, so the asynchronous state says so. The queue state has not seen the
  // press at all yet, because no message has been taken out.
  EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) < 0);
  EXPECT_FALSE(GetKeyState(VK_CONTROL) < 0);
  session.PumpUntilIdle();
  // Taking out the messages replays the state in order: the first Tab sees Ctrl down, the second
  // sees it up.
  EXPECT_EQ(ctrlAtKey, (std::vector<bool>{true, false}));

  session.Key(VK_CAPITAL);
  session.PumpUntilIdle();
  // The low bit is the toggle state, apart from the sign bit that means held: one press of Caps
  // Lock turns it on, the next one off.
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  session.Key(VK_CAPITAL);
  session.PumpUntilIdle();
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
  (void)w;
}

TEST_F(InputTest, SetCursorPosToTheSamePlaceStillResetsTheCursor) {
  HWND w = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, HWND(), HMENU(),
                        HINSTANCE(), nullptr);
  session.PumpUntilIdle();
  SetCursorPos(20, 20);
  session.PumpUntilIdle();
  // Clears the cursor behind the window's back, so that an arrow at the end can only come from the
  // WM_SETCURSOR that the repeated SetCursorPos causes.
  SetCursor(HCURSOR());
  Log().clear();
  POINT p;
  GetCursorPos(&p);
  SetCursorPos(p.x, p.y);
  session.PumpUntilIdle();
  // The cursor is settled before the move is delivered, hence this order, even though the position
  // is unchanged.
  EXPECT_EQ(Messages(w, {WM_SETCURSOR, WM_MOUSEMOVE}),
            (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE}));
  EXPECT_EQ(platform::testing::CursorName(platform::testing::CurrentCursor()), "IDC_ARROW");
}

TEST_F(InputTest, SetCursorReturnsThePreviousAndNullHidesThePointer) {
  HCURSOR wait = LoadCursor(HINSTANCE(), IDC_WAIT);
  HCURSOR arrow = LoadCursor(HINSTANCE(), IDC_ARROW);
  // Loading a system cursor twice gives the same handle, so the comparisons of handles below are
  // meaningful.
  EXPECT_EQ(LoadCursor(HINSTANCE(), IDC_WAIT), wait);
  EXPECT_NE(wait, arrow);
  SetCursor(arrow);
  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_TRUE(platform::testing::CursorVisible());
  EXPECT_EQ(SetCursor(HCURSOR()), wait);
  EXPECT_FALSE(platform::testing::CursorVisible());
  SetCursor(arrow);
  // The display count starts at 0 and the pointer shows while it is not negative: hiding gives -1,
  // showing brings it back to 0. A null cursor hides the pointer independently of this count.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_FALSE(platform::testing::CursorVisible());
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_TRUE(platform::testing::CursorVisible());
  // An unknown name yields a null handle.
  EXPECT_EQ(LoadCursor(platform::ProgramInstance(), "NO_SUCH_CURSOR"), HCURSOR());
}

TEST_F(InputTest, DisabledWindowsTakeNoClicks) {
  HWND frame = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, HWND(), HMENU(),
                            HINSTANCE(), nullptr);
  HWND child = Child(frame, 1, 10, 10, 50, 50);
  EnableWindow(child, FALSE);
  session.PumpUntilIdle();
  Log().clear();
  // Point (5, 5) of the child is (15, 15) in the frame. With the child disabled the press goes
  // through to the frame instead of being lost.
  session.Click(child, 5, 5);
  session.PumpUntilIdle();
  EXPECT_EQ(Count(child, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(Count(frame, WM_LBUTTONDOWN), 1);

  EnableWindow(frame, FALSE);
  Log().clear();
  session.Click(frame, 100, 100);
  session.PumpUntilIdle();
  EXPECT_EQ(Count(frame, WM_LBUTTONDOWN), 0);
  // A disabled window gets no button messages, but it still receives WM_SETCURSOR for this input.
  EXPECT_EQ(Count(frame, WM_SETCURSOR), 3);
}

TEST_F(InputTest, CaretFollowsTheWin16Rules) {
  HWND w = Top();
  HWND other = Child(w, 1, 200, 100, 50, 50);
  session.PumpUntilIdle();
  SetFocus(w);
  // A new caret starts hidden with a hide count of 1, so it takes one ShowCaret to make it appear.
  CreateCaret(w, HBITMAP(), 2, 14);
  SetCaretPos(10, 10);
  auto caret = platform::testing::Caret();
  EXPECT_EQ(caret.owner, w);
  EXPECT_EQ(caret.hideCount, 1);
  EXPECT_FALSE(caret.drawn);
  // Taken while the caret is hidden, this is the background colour that each later hide must
  // restore exactly.
  COLORREF before = support::HeadlessSession::ClientPixel(w, 10, 10);

  ShowCaret(w);
  EXPECT_TRUE(platform::testing::Caret().drawn);
  // The caret is drawn by inverting the pixels, so white 0x00FFFFFF turns to black 0x00000000, and
  // inverting again brings the old colour back.
  EXPECT_EQ(support::HeadlessSession::ClientPixel(w, 10, 10), before ^ 0x00FFFFFF);
  // An extra show does not push the count below 0, so it cannot pay for a later hide.
  ShowCaret(w);
  EXPECT_EQ(platform::testing::Caret().hideCount, 0);
  // Hides add up: the count goes 0, 1, 2, the first show leaves it at 1 with the caret still
  // hidden, and the second reaches 0 and draws it.
  HideCaret(w);
  HideCaret(w);
  EXPECT_FALSE(platform::testing::Caret().drawn);
  EXPECT_EQ(support::HeadlessSession::ClientPixel(w, 10, 10), before);
  ShowCaret(w);
  EXPECT_FALSE(platform::testing::Caret().drawn);
  ShowCaret(w);
  EXPECT_TRUE(platform::testing::Caret().drawn);

  // One blink period takes the caret off and the next puts it back.
  session.AdvanceTime(GetCaretBlinkTime());
  EXPECT_FALSE(platform::testing::Caret().drawn);
  session.AdvanceTime(GetCaretBlinkTime());
  EXPECT_TRUE(platform::testing::Caret().drawn);

  // Losing the focus must also clean the caret off the screen, or its inverted pixels would stay
  // behind in w.
  SetFocus(other);
  EXPECT_FALSE(platform::testing::Caret().drawn);
  EXPECT_EQ(support::HeadlessSession::ClientPixel(w, 10, 10), before);
  DestroyCaret();
  EXPECT_EQ(platform::testing::Caret().owner, HWND());
}

}  // namespace
}  // namespace wmtest
