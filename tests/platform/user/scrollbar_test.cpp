// Scroll bars: the range and position rules of window scroll bars, hiding
// by an empty range, and the mouse tracking of the scroll-bar control with
// the Win16 WM_VSCROLL layout (code, MAKELONG(position, control)).
#include <gtest/gtest.h>

#include "platform/user/mdi_controls.h"
#include "wm_test_support.h"
#include "windows.h"

namespace {

using wmtest::Log;
using wmtest::Reactions;
using wmtest::Seen;

// Drives window scroll bars and the scroll-bar control through USER calls and checks both their
// state and what their owner is told. Each test starts with a recording top-level window as the
// owner and puts the bar under test inside it, so WM_VSCROLL messages land in the shared message
// log. Mouse input goes through the session, which has to be pumped until idle before Scrolls()
// reads that log back as code, position and control.
class ScrollBarTest : public wmtest::WmTest {
 protected:
  void SetUp() override {
    WmTest::SetUp();
    platform::user::RegisterListAndMdiClasses();
    parent = Top("Owner");
  }
  struct Scroll {
    WPARAM code;
    int pos;
    HWND ctl;
  };
  // Built anew from the log on each call, so clearing the log starts a new sequence. The position
  // is cast to SHORT so that a negative one keeps its sign.
  std::vector<Scroll> Scrolls() {
    std::vector<Scroll> out;
    for (const Seen& s : Log())
      if (s.hwnd == parent && s.message == WM_VSCROLL)
        out.push_back({s.wParam, static_cast<SHORT>(LOWORD(s.lParam)), HWND(HIWORD(s.lParam))});
    return out;
  }
  HWND parent;
};

TEST_F(ScrollBarTest, WindowBarRangeAndPositionRules) {
  HWND w = Child(parent, 5, 0, 0, 100, 100, WS_CHILD | WS_VISIBLE | WS_VSCROLL);
  int lo = -1, hi = -1;
  GetScrollRange(w, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  SetScrollRange(w, SB_VERT, 1, 12, FALSE);
  // The range 1 to 12 has already lifted the initial 0 to 1, which comes back as the old position;
  // the new 40 is cut to 12.
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 40, TRUE), 1) << "the old position, clamped by the range";
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 12);
  SetScrollPos(w, SB_VERT, -3, TRUE);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 1);

  RECT withBar;
  GetClientRect(w, &withBar);
  // Equal limits hide the bar: the style bit goes and the client area widens, so withBar has to be
  // measured before this call.
  SetScrollRange(w, SB_VERT, 0, 0, TRUE);
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  RECT without;
  GetClientRect(w, &without);
  EXPECT_GT(without.right, withBar.right);
  ShowScrollBar(w, SB_VERT, TRUE);
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(EnableScrollBar(w, SB_VERT, ESB_DISABLE_BOTH));
  // The result tells whether the state changed, so disabling a second time gives FALSE.
  EXPECT_FALSE(EnableScrollBar(w, SB_VERT, ESB_DISABLE_BOTH));
  EXPECT_TRUE(EnableScrollBar(w, SB_VERT, ESB_ENABLE_BOTH));

  // A new window with a reused slot starts afresh.
  DestroyWindow(w);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);
}

// Setting the range a bar already has leaves it as it is drawn; a new
// range, or one that moves the position, draws it again.
TEST_F(ScrollBarTest, AnUnchangedRangeIsNotDrawnAgain) {
  HWND bar = CreateWindow("scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 16, 120,
                          parent, HMENU(7), HINSTANCE(), nullptr);
  ASSERT_TRUE(bar);
  SetScrollRange(bar, SB_CTL, 0, 50, TRUE);
  SetScrollPos(bar, SB_CTL, 20, TRUE);
  RECT update{};
  // Empties the update region left by creation and set-up, so that GetUpdateRect reports only what
  // the next call invalidates.
  ValidateRect(bar, nullptr);
  SetScrollRange(bar, SB_CTL, 0, 50, TRUE);
  EXPECT_FALSE(GetUpdateRect(bar, &update, FALSE)) << "the same range";
  SetScrollRange(bar, SB_CTL, 0, 60, TRUE);
  EXPECT_TRUE(GetUpdateRect(bar, &update, FALSE)) << "a longer range";
  ValidateRect(bar, nullptr);
  // The position 20 lies outside 0 to 10 and is pulled to 10, so the thumb moves as well.
  SetScrollRange(bar, SB_CTL, 0, 10, TRUE);
  EXPECT_TRUE(GetUpdateRect(bar, &update, FALSE)) << "the position moves into the range";
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
  ValidateRect(bar, nullptr);
  // The range does change here, from 10 to 30 at its upper end; only the FALSE keeps the bar from
  // being invalidated.
  SetScrollRange(bar, SB_CTL, 0, 30, FALSE);
  EXPECT_FALSE(GetUpdateRect(bar, &update, FALSE)) << "no redraw asked for";
}

TEST_F(ScrollBarTest, ControlArrowClickAndThumbDrag) {
  HWND bar = CreateWindow("scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 16, 120,
                          parent, HMENU(WORD(7)), HINSTANCE(), nullptr);
  ASSERT_TRUE(bar);
  SendMessage(bar, SBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
  SendMessage(bar, SBM_SETPOS, 50, TRUE);
  EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 50);
  EXPECT_EQ(SendMessage(bar, SBM_GETRANGE, 0, 0), MAKELRESULT(0, 100));

  // With 16-pixel arrows the lower one covers y 104 to 119 of the 120-pixel bar, so 115 hits it.
  session.Click(bar, 8, 115);
  session.PumpUntilIdle();
  auto s = Scrolls();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].code, SB_LINEDOWN);
  EXPECT_EQ(s[0].ctl, bar);
  EXPECT_EQ(s[1].code, SB_ENDSCROLL);
  EXPECT_EQ(GetCapture(), HWND());

  // The thumb of a 120-pixel bar at 50 sits in the middle.
  Log().clear();
  int thumb = GetSystemMetrics(SM_CYVTHUMB);
  int arrow = 16;
  // Half of the thumb's free travel plus half the thumb: a 16-pixel thumb would give 16 + 36 + 8 =
  // 60.
  int mid = arrow + (120 - 2 * arrow - thumb) / 2 + thumb / 2;
  session.MouseDown(bar, 8, mid);
  session.MouseMove(bar, 8, mid + 10);
  session.MouseMove(bar, 8, mid + 20);
  session.MouseUp(bar, 8, mid + 20);
  session.PumpUntilIdle();
  s = Scrolls();
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s[0].code, SB_THUMBTRACK);
  EXPECT_GT(s[0].pos, 50);
  // The release reports the same position as the message before it, and the end of scrolling comes
  // last. The size check above keeps these indexes from going below zero.
  EXPECT_EQ(s[s.size() - 2].code, SB_THUMBPOSITION);
  EXPECT_EQ(s[s.size() - 2].pos, s[s.size() - 3].pos);
  EXPECT_EQ(s.back().code, SB_ENDSCROLL);
  EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 50) << "the owner moves the bar, not the bar";
}

TEST_F(ScrollBarTest, HeldPageAreaRepeatsUntilRelease) {
  HWND bar = CreateWindow("scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 16, 120,
                          parent, HMENU(WORD(7)), HINSTANCE(), nullptr);
  int pages = 0;
  // Releases the button from inside the third page message, since the bar repeats for as long as
  // it is held. Returning false still passes the message on to DefWindowProc.
  Reactions().push_back([&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT&) {
    if (h == parent && m == WM_VSCROLL && w == SB_PAGEDOWN && ++pages == 3)
      session.MouseUp(bar, 8, 90);
    return false;
  });
  session.MouseDown(bar, 8, 90);
  session.PumpUntilIdle();
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(Scrolls().back().code, SB_ENDSCROLL);
}

}  // namespace
