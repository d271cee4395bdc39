// Activation and focus order, click activation, capture.
#include "wm_test_support.h"

namespace wmtest {
namespace {

using FocusTest = WmTest;

TEST_F(FocusTest, ActivationMovesInTheWin16Order) {
  HWND a = Top("a");
  // b is created without WS_VISIBLE, so a stays the active window and SetActiveWindow(b) below has
  // a real window to deactivate.
  HWND b = Top("b", WS_OVERLAPPEDWINDOW);
  session.PumpUntilIdle();
  ASSERT_EQ(GetActiveWindow(), a);
  // Drops the messages from creating the windows, so the comparison sees the switch from a to b
  // alone.
  Log().clear();
  EXPECT_EQ(SetActiveWindow(b), a);
  // WM_ACTIVATEAPP is in the filter but not in the expected list: both windows belong to the same
  // program, so the switch must not produce it.
  auto pairs = Pairs({WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS, WM_ACTIVATEAPP});
  std::vector<std::pair<HWND, UINT>> expected{{a, WM_NCACTIVATE}, {a, WM_ACTIVATE},
                                              {b, WM_NCACTIVATE}, {b, WM_ACTIVATE},
                                              {a, WM_KILLFOCUS},  {b, WM_SETFOCUS}};
  EXPECT_EQ(pairs, expected);
  for (const Seen& s : Log()) {
    if (s.message == WM_ACTIVATE) {
      // The low word of lParam names the other window of the switch: a is told about b, and b
      // about a.
      EXPECT_EQ(LOWORD(s.lParam), (s.hwnd == a ? b : a).Value());
      EXPECT_EQ(s.wParam, s.hwnd == a ? WA_INACTIVE : WA_ACTIVE);
    }
  }
  // Activation also raises b, so it is now the first child of the desktop window.
  EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), b);
}

TEST_F(FocusTest, SetFocusSendsKillAndSetSynchronously) {
  HWND top = Top();
  HWND c1 = Child(top, 1);
  HWND c2 = Child(top, 2);
  session.PumpUntilIdle();
  SetFocus(c1);
  Log().clear();
  HWND focusDuringSet;
  // Samples the focus from inside the WM_SETFOCUS handler, which proves that GetFocus already
  // names c2 before SetFocus returns. Returning false leaves the message to its normal handling.
  Reactions().push_back([&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_SETFOCUS && h == c2) focusDuringSet = GetFocus();
    return false;
  });
  EXPECT_EQ(SetFocus(c2), c1);
  auto pairs = Pairs({WM_KILLFOCUS, WM_SETFOCUS});
  EXPECT_EQ(pairs, (std::vector<std::pair<HWND, UINT>>{{c1, WM_KILLFOCUS}, {c2, WM_SETFOCUS}}));
  // Each message names its counterpart in wParam: the loser learns who gets the focus, the winner
  // who had it.
  EXPECT_EQ(Log()[0].wParam, c2.Value());
  EXPECT_EQ(Log()[1].wParam, c1.Value());
  EXPECT_EQ(focusDuringSet, c2);
  EXPECT_EQ(GetFocus(), c2);
  // A null window is a valid argument: it removes the focus altogether and still returns the
  // previous holder.
  EXPECT_EQ(SetFocus(HWND()), c2);
  EXPECT_EQ(GetFocus(), HWND());
}

TEST_F(FocusTest, FocusInAnotherTopLevelWindowActivatesIt) {
  HWND a = Top("a");
  // b is visible at creation and so becomes active, which the assertion below makes sure of before
  // the focus goes to a child of a.
  HWND b = Top("b", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND inA = Child(a, 1);
  session.PumpUntilIdle();
  ASSERT_EQ(GetActiveWindow(), b);
  SetFocus(inA);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), inA);
}

TEST_F(FocusTest, ClickOnAnInactiveWindowAsksMouseActivateFirst) {
  HWND a = Top("a");
  HWND b = CreateWindow("Rec", "b", WS_POPUP | WS_VISIBLE, 400, 300, 100, 100, HWND(), HMENU(),
                        HINSTANCE(), nullptr);
  // Creating b visible made it active, so a is activated again to leave b as the inactive target
  // of the click.
  SetActiveWindow(a);
  session.PumpUntilIdle();
  Log().clear();
  session.Click(b, 10, 10);
  session.PumpUntilIdle();
  EXPECT_EQ(Messages(b, {WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
            (std::vector<UINT>{WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_EQ(GetActiveWindow(), b);
  for (const Seen& s : Log()) {
    if (s.hwnd == b && s.message == WM_ACTIVATE) {
      EXPECT_EQ(s.wParam, WA_CLICKACTIVE);
    }
  }

  // A window that answers MA_NOACTIVATE gets the click without activation.
  Reactions().push_back([&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
    // r is written for every message but counts only when the reaction returns true, which is for
    // WM_MOUSEACTIVATE sent to a.
    r = MA_NOACTIVATE;
    return h == a && m == WM_MOUSEACTIVATE;
  });
  Log().clear();
  session.Click(a, 50, 50);
  session.PumpUntilIdle();
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(Count(a, WM_LBUTTONDOWN), 1);
}

TEST_F(FocusTest, CaptureGetsTheMouseOutsideWithSignedCoordinates) {
  HWND w = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 100, 100, 50, 50, HWND(), HMENU(),
                        HINSTANCE(), nullptr);
  session.PumpUntilIdle();
  EXPECT_EQ(SetCapture(w), HWND());
  Log().clear();
  // The window covers 100 to 149 on both axes, so client point (-20, -30) is screen point (80,
  // 70), outside it. Without the capture w would not get this move.
  session.MouseMove(w, -20, -30);
  session.PumpUntilIdle();
  ASSERT_EQ(Count(w, WM_MOUSEMOVE), 1);
  const Seen& move = Log().back();
  // The coordinates are 16-bit signed values: -20 travels as 65516, and without the cast to SHORT
  // the comparison would see that large positive number.
  EXPECT_EQ(static_cast<SHORT>(LOWORD(move.lParam)), -20);
  EXPECT_EQ(static_cast<SHORT>(HIWORD(move.lParam)), -30);
  EXPECT_EQ(Count(w, WM_SETCURSOR), 0);
  ReleaseCapture();
  // A second release, with no capture left, must do no harm.
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), HWND());
}

TEST_F(FocusTest, DestroyingTheActiveWindowActivatesItsOwner) {
  HWND frame = Top("frame");
  HWND other = Top("other");
  // popup is owned by frame, so when it goes the activation must return to frame although other is
  // a visible candidate too.
  HWND popup = Top("popup", WS_POPUP | WS_VISIBLE, frame);
  session.PumpUntilIdle();
  ASSERT_EQ(GetActiveWindow(), popup);
  DestroyWindow(popup);
  EXPECT_EQ(GetActiveWindow(), frame);
  EXPECT_EQ(GetFocus(), frame);
  DestroyWindow(frame);
  EXPECT_EQ(GetActiveWindow(), other);
}

TEST_F(FocusTest, DisablingTheFocusWindowTakesTheFocusAway) {
  HWND top = Top();
  HWND c = Child(top, 1);
  SetFocus(c);
  // No other window inherits the focus: GetFocus is null until someone sets it again.
  EnableWindow(c, FALSE);
  EXPECT_EQ(GetFocus(), HWND());
  EXPECT_FALSE(IsWindowEnabled(c));
  EXPECT_EQ(Count(c, WM_ENABLE), 1);
  // EnableWindow returns whether the window was disabled before the call, so enabling the disabled
  // child gives TRUE.
  EXPECT_TRUE(EnableWindow(c, TRUE));
  EXPECT_TRUE(IsWindowEnabled(c));
}

}  // namespace
}  // namespace wmtest
