// The message queue: filters, removal of one message, WM_QUIT, nested
// pumps, timers, TranslateMessage, waiting, hooks.
#include "platform/user/user_input.h"
#include "wm_test_support.h"

namespace wmtest {
namespace {

using QueueTest = WmTest;

TEST_F(QueueTest, PeekFiltersByWindowAndRangeAndRemovesOnlyTheChosenMessage) {
  HWND frame = Top("frame");
  HWND other = Top("other");
  session.PumpUntilIdle();
  // The message for the other window is first in the queue, so a peek that ignored its window
  // filter would return 2610 where 2620 is expected.
  PostMessage(other, WM_COMMAND, 2610, 0);
  PostMessage(frame, WM_KEYDOWN, VK_TAB, 0);
  PostMessage(frame, WM_COMMAND, 2620, 0);
  PostMessage(frame, WM_COMMAND, 2610, 0);

  MSG m;
  // PM_NOREMOVE leaves the message in place, so the next call must find the same one. Both skip
  // the key message ahead of it, which is outside the range.
  ASSERT_TRUE(PeekMessage(&m, frame, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2620);
  ASSERT_TRUE(PeekMessage(&m, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(m.wParam, 2620);
  EXPECT_FALSE(PeekMessage(&m, frame, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));

  std::vector<std::pair<HWND, WPARAM>> rest;
  // Taking WM_PAINT out with PeekMessage does not validate the window. The ValidateRect below is
  // what keeps this loop from getting the same paint forever.
  while (PeekMessage(&m, HWND(), 0, 0, PM_REMOVE))
    if (m.message != WM_PAINT)
      rest.emplace_back(m.hwnd, m.wParam);
    else
      ValidateRect(m.hwnd, nullptr);
  EXPECT_EQ(rest,
            (std::vector<std::pair<HWND, WPARAM>>{{other, 2610}, {frame, VK_TAB}, {frame, 2610}}));
}

TEST_F(QueueTest, QuitComesAfterPostedMessagesAndPeekCanReturnIt) {
  HWND w = Top();
  session.PumpUntilIdle();
  // Called before the post below, yet WM_QUIT is held back until the posted WM_USER has been
  // fetched.
  PostQuitMessage(3);
  PostMessage(w, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, HWND(), 0, 0));
  EXPECT_EQ(m.message, WM_USER);
  ASSERT_TRUE(PeekMessage(&m, HWND(), WM_QUIT, WM_QUIT, PM_NOREMOVE));
  // GetMessage returns 0 for WM_QUIT and uses it up, so the peek at the end finds none.
  EXPECT_FALSE(GetMessage(&m, HWND(), 0, 0));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3);
  EXPECT_FALSE(PeekMessage(&m, HWND(), WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(QueueTest, NestedPumpsKeepTheOrderOfPostedMessages) {
  HWND w = Top();
  session.PumpUntilIdle();
  std::vector<WPARAM> handled;
  Reactions().push_back([&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT&) {
    if (m != WM_USER) return false;
    handled.push_back(wp);
    // Only message 1 pumps. It adds 4 behind the waiting 2 and 3, and its inner loop handles all
    // three before the handler of 1 returns, which gives 1, 2, 3, 4.
    if (wp == 1) {
      PostMessage(h, WM_USER, 4, 0);
      MSG inner;
      while (PeekMessage(&inner, HWND(), WM_USER, WM_USER, PM_REMOVE)) DispatchMessage(&inner);
    }
    return true;
  });
  for (WPARAM i = 1; i <= 3; ++i) PostMessage(w, WM_USER, i, 0);
  session.PumpUntilIdle();
  EXPECT_EQ(handled, (std::vector<WPARAM>{1, 2, 3, 4}));
}

// Global because a plain timer procedure has no way to carry a reference to the test's locals.
std::vector<std::pair<UINT, DWORD>> gProcTicks;
void TimerProcedure(HWND, UINT, UINT id, DWORD time) {
  gProcTicks.emplace_back(id, time);
}

TEST_F(QueueTest, TimersFireInDueOrderOnTheTestClock) {
  HWND frame = Top();
  session.PumpUntilIdle();
  DWORD start = GetTickCount();
  SetTimer(frame, 3, 5000, nullptr);
  SetTimer(frame, 2, 80, nullptr);
  gProcTicks.clear();
  // Without a window the given id is not used and SetTimer returns a new one. This timer calls the
  // procedure at 2000 and 4000, hence two entries, and does not show up in the window's log.
  UINT procTimer = SetTimer(HWND(), 0, 2000, TimerProcedure);
  EXPECT_NE(procTimer, 0u);
  Log().clear();
  session.AdvanceTime(5000);
  std::vector<WPARAM> ids;
  for (const Seen& s : Log())
    if (s.message == WM_TIMER) ids.push_back(s.wParam);
  // In 5000 ms the 80 ms timer fires 62 times, the last at 4960, and timer 3 fires once at 5000.
  // That makes 63 with id 3 at the end.
  ASSERT_EQ(ids.size(), 63u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 2), 62);
  EXPECT_EQ(ids.back(), 3u);
  ASSERT_EQ(gProcTicks.size(), 2u);
  EXPECT_EQ(gProcTicks[0].second, start + 2000);
  EXPECT_EQ(GetTickCount(), start + 5000);

  EXPECT_TRUE(KillTimer(frame, 2));
  EXPECT_FALSE(KillTimer(frame, 4));
  Log().clear();
  // Timer 2 is dead and timer 3, though still set, is not due again within this second, so nothing
  // may arrive.
  session.AdvanceTime(1000);
  EXPECT_EQ(Count(frame, WM_TIMER), 0);
}

// The letter key alone gives 'a', with Shift 'B', and with Ctrl the control code 2, the place of B
// in the alphabet.
TEST_F(QueueTest, TranslateMessageMakesCharactersFromKeys) {
  HWND w = Top();
  session.PumpUntilIdle();
  Log().clear();
  session.Key('A');
  session.KeyCombo({VK_SHIFT}, 'B');
  session.KeyCombo({VK_CONTROL}, 'B');
  session.Type("\xE4");
  session.PumpUntilIdle();
  std::vector<WPARAM> chars;
  for (const Seen& s : Log())
    if (s.hwnd == w && s.message == WM_CHAR) chars.push_back(s.wParam);
  EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 'B', 2, 0xE4}));

  Log().clear();
  // Home and Right have no character, so of these three keys only Backspace adds a WM_CHAR, with
  // code 8. No key-up appears because only key-downs are posted.
  PostMessage(w, WM_KEYDOWN, VK_HOME, 0);
  PostMessage(w, WM_KEYDOWN, VK_RIGHT, 0);
  PostMessage(w, WM_KEYDOWN, VK_BACK, 0);
  session.PumpUntilIdle();
  EXPECT_EQ(Messages(w, {WM_KEYDOWN, WM_CHAR}),
            (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_KEYDOWN, WM_CHAR}));
  EXPECT_EQ(Log().back().wParam, 8);
}

TEST_F(QueueTest, KeyOrderIsDownCharUpAndAltGivesSystemKeys) {
  HWND w = Top();
  session.PumpUntilIdle();
  Log().clear();
  session.Key('X');
  session.KeyCombo({VK_MENU}, VK_SPACE);
  session.PumpUntilIdle();
  // For Alt+Space the order is Alt down, Space down, its WM_SYSCHAR, Space up, Alt up, so
  // WM_SYSKEYDOWN and WM_SYSKEYUP each appear twice.
  EXPECT_EQ(Messages(w, {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR}),
            (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYDOWN,
                               WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP}));
}

TEST_F(QueueTest, GetMessageWithNothingToWaitForThrowsInsteadOfHanging) {
  Top();
  session.PumpUntilIdle();
  MSG m;
  // With no message and no timer pending, nothing could ever end the wait, so an exception takes
  // its place.
  EXPECT_THROW(GetMessage(&m, HWND(), 0, 0), platform::user::QueueStarved);

  int calls = 0;
  // With a handler set, the same situation calls it in place of throwing. The quit it posts lets
  // GetMessage return after one call.
  platform::user::SetStarvationHandler([&] {
    ++calls;
    PostQuitMessage(9);
  });
  EXPECT_FALSE(GetMessage(&m, HWND(), 0, 0));
  EXPECT_EQ(m.wParam, 9);
  EXPECT_EQ(calls, 1);
  // The handler refers to a local of this test and must be gone before the test returns.
  platform::user::SetStarvationHandler(nullptr);
}

// The timer is the only thing to wait for, so the wait jumps the test clock ahead by exactly 100
// to its due time.
TEST_F(QueueTest, WaitMessageMovesTheTestClockToTheNextTimer) {
  HWND w = Top();
  session.PumpUntilIdle();
  DWORD start = GetTickCount();
  SetTimer(w, 100, 100, nullptr);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, HWND(), 0, 0));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 100);
  EXPECT_EQ(GetTickCount(), start + 100);
}

// The three hooks share this log and mark their entries by an offset of 0, 100 or 200, so it shows
// both who ran and in which order.
std::vector<int> gHookCodes;
HHOOK gFirst;
LRESULT FirstHook(int code, WPARAM w, LPARAM l) {
  gHookCodes.push_back(code);
  return CallNextHookEx(gFirst, code, w, l);
}
// Ends the chain, as it does not call a next hook. A nonzero result, here only for F1 going down,
// tells CallMsgFilter's caller that the message was taken.
LRESULT SecondHook(int code, WPARAM, LPARAM l) {
  gHookCodes.push_back(100 + code);
  auto* msg = reinterpret_cast<MSG*>(l);
  return msg->message == WM_KEYDOWN && msg->wParam == VK_F1;
}
// SetWindowsHook returns the procedure that was installed before; DefHookProc needs it here to
// pass the call on.
HOOKPROC gOldStyleNext;
LRESULT OldStyleHook(int code, WPARAM w, LPARAM l) {
  gHookCodes.push_back(200 + code);
  return DefHookProc(code, w, l, &gOldStyleNext);
}

TEST_F(QueueTest, MessageFilterHooksChain) {
  // Installed first and therefore called last, since the newest hook runs first.
  HHOOK second = SetWindowsHookEx(WH_MSGFILTER, SecondHook, HINSTANCE(), HTASK());
  gFirst = SetWindowsHookEx(WH_MSGFILTER, FirstHook, HINSTANCE(), HTASK());
  gHookCodes.clear();
  MSG f1{HWND(), WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
  MSG other{HWND(), WM_KEYDOWN, VK_F2, 0, 0, {0, 0}};
  EXPECT_TRUE(CallMsgFilter(&f1, MSGF_DIALOGBOX));
  EXPECT_FALSE(CallMsgFilter(&other, MSGF_MENU));
  // Both hooks run for each message, as FirstHook hands on the result of SecondHook: true for F1,
  // false for F2.
  EXPECT_EQ(gHookCodes,
            (std::vector<int>{MSGF_DIALOGBOX, 100 + MSGF_DIALOGBOX, MSGF_MENU, 100 + MSGF_MENU}));

  EXPECT_TRUE(UnhookWindowsHookEx(gFirst));
  gOldStyleNext = SetWindowsHook(WH_MSGFILTER, OldStyleHook);
  EXPECT_EQ(gOldStyleNext, SecondHook);
  gHookCodes.clear();
  EXPECT_TRUE(CallMsgFilter(&f1, MSGF_DIALOGBOX));
  // The old-style hook has taken the place of FirstHook ahead of SecondHook, and F1 is still taken
  // through it.
  EXPECT_EQ(gHookCodes, (std::vector<int>{200, 100}));
  EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, OldStyleHook));
  EXPECT_TRUE(UnhookWindowsHookEx(second));
  EXPECT_FALSE(CallMsgFilter(&f1, MSGF_DIALOGBOX));
}

}  // namespace
}  // namespace wmtest
