// Moving windows by the caption and sizing them by the frame: the window
// follows the pointer with the track limits of WM_GETMINMAXINFO, Esc puts
// it back, the keyboard form steps with the arrows, an MDI child stays in
// its client, WM_CANCELMODE ends the loop, maximised windows and thin
// frames refuse it, and a Throw out of the window procedure ends the loop
// cleanly.
#include <gtest/gtest.h>

#include "platform/user/mdi_controls.h"
#include "platform/user/modal_loop.h"
#include "wm_test_support.h"
#include "windows.h"

namespace wmtest {
namespace {

// Thrown by the window procedure's reaction and caught in the test, to show that the loop lets a
// foreign exception type pass unchanged.
struct Thrown {
  int value;
};

RECT WindowRect(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return r;
}

// A point of the caption away from its boxes, in screen coordinates.
POINT CaptionPoint(HWND hwnd) {
  // Halfway across keeps clear of the boxes at both ends, and 3 pixels below the sizing frame is
  // inside the caption. The rectangle is read afresh, so call this again after the window has
  // moved.
  RECT r = WindowRect(hwnd);
  return POINT{(r.left + r.right) / 2, r.top + GetSystemMetrics(SM_CYFRAME) + 3};
}

// The casts to WORD keep the low 16 bits, so a negative screen coordinate still packs correctly
// into the lParam.
int HitAt(HWND hwnd, POINT screen) {
  return static_cast<int>(SendMessage(
      hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y))));
}

// Gives -1 when the window did not get the message, so a comparison with real packed coordinates
// then fails.
LPARAM LastParam(HWND hwnd, UINT message) {
  LPARAM last = -1;
  for (const Seen& s : Log())
    if (s.hwnd == hwnd && s.message == message) last = s.lParam;
  return last;
}

// Input is only queued by the session calls; the window moves when the queue is pumped. A test
// therefore queues a whole gesture first and then lets the modal loop consume it.
class MoveSizeTest : public WmTest {
 protected:
  void SetUp() override {
    WmTest::SetUp();
    // The harness routes queued input to the window under the pointer when
    // it is queued, before the loop takes the capture; a window behind
    // everything keeps pointer moves off the empty desktop from being lost.
    CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                 GetSystemMetrics(SM_CYSCREEN), HWND(), HMENU(), HINSTANCE(), nullptr);
  }
  // Presses at `from`, moves through `path` (offsets from `from`) and
  // releases at the last point, all in screen coordinates.
  void Drag(POINT from, std::initializer_list<POINT> path) {
    // The desktop's client origin is the screen origin, so coordinates given relative to it are
    // screen coordinates.
    HWND desk = GetDesktopWindow();
    session.MouseDown(desk, from.x, from.y);
    POINT at = from;
    for (POINT d : path) {
      // Offsets count from the press and do not add up: {10, 5}, {30, 20}, {50, 40} ends at +50,
      // +40, not at +90, +65.
      at = POINT{from.x + d.x, from.y + d.y};
      session.MouseMove(desk, at.x, at.y);
    }
    session.MouseUp(desk, at.x, at.y);
  }
};

TEST_F(MoveSizeTest, CaptionDragMovesTheWindowByThePointersOffset) {
  HWND top = Top();
  session.PumpUntilIdle();
  RECT before = WindowRect(top);
  POINT grab = CaptionPoint(top);
  // Makes sure the press will land on the caption; otherwise a failed move would say nothing about
  // dragging.
  ASSERT_EQ(HitAt(top, grab), HTCAPTION);
  Log().clear();

  Drag(grab, {{10, 5}, {30, 20}, {50, 40}});
  session.PumpUntilIdle();

  RECT after = WindowRect(top);
  EXPECT_EQ(after.left, before.left + 50);
  EXPECT_EQ(after.top, before.top + 40);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  EXPECT_FALSE(GetCapture());
  EXPECT_EQ(GetActiveWindow(), top);

  bool sawCommand = false;
  // The low four bits of a WM_SYSCOMMAND wParam carry the hit code for a mouse drag, so the
  // command is SC_MOVE combined with HTCAPTION rather than plain SC_MOVE.
  for (const Seen& s : Log())
    if (s.hwnd == top && s.message == WM_SYSCOMMAND && s.wParam == (SC_MOVE | HTCAPTION))
      sawCommand = true;
  EXPECT_TRUE(sawCommand) << "the drag runs as WM_SYSCOMMAND, which a window may handle itself";
  EXPECT_GE(Count(top, WM_MOVE), 2) << "the window follows each pointer move";
  EXPECT_EQ(Count(top, WM_SIZE), 0);
  POINT client{0, 0};
  ClientToScreen(top, &client);
  // WM_MOVE reports the client area's origin in screen coordinates, not the window's corner, so
  // the expected value comes from ClientToScreen.
  EXPECT_EQ(LastParam(top, WM_MOVE),
            MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
}

// At the minimum the dragged edge stops and the opposite one stays put. Bottom-right by -250, -180
// would leave 50x20; the limit 200x150 makes the change -100, -50. Top-left by 250, 180 moves left
// by 100 and top by 50, with right and bottom unchanged. A side edge ignores the other axis, as
// the 7 in the left-edge case shows.
TEST_F(MoveSizeTest, FrameSizingMovesTheGrabbedEdgesWithinTheTrackLimits) {
  struct Case {
    const char* name;
    int hit;
    POINT delta;
    RECT change;  // added to left, top, right, bottom
  };
  // The window is 300x200, the minimum track size 200x150.
  const Case cases[] = {
      {"bottom-right grows", HTBOTTOMRIGHT, {40, 30}, {0, 0, 40, 30}},
      {"bottom-right below the minimum", HTBOTTOMRIGHT, {-250, -180}, {0, 0, -100, -50}},
      {"left edge", HTLEFT, {-20, 7}, {-20, 0, 0, 0}},
      {"top edge", HTTOP, {9, 25}, {0, 25, 0, 0}},
      {"top-left below the minimum", HTTOPLEFT, {250, 180}, {100, 50, 0, 0}},
      {"top-right", HTTOPRIGHT, {15, -10}, {0, -10, 15, 0}},
      {"bottom-left", HTBOTTOMLEFT, {-5, 12}, {-5, 0, 0, 12}},
  };
  // Answers WM_GETMINMAXINFO for any window of the test and stays in place for all the cases.
  // Returning true marks the message as handled, while false leaves other messages to their usual
  // handling.
  Reactions().push_back([](HWND, UINT m, WPARAM, LPARAM l, LRESULT& result) {
    if (m != WM_GETMINMAXINFO) return false;
    reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = POINT{200, 150};
    result = 0;
    return true;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new window at the same place, so the result of one drag does not shift the
    // start of the next.
    HWND top = CreateWindow("Rec", "Size", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                            HWND(), HMENU(), HINSTANCE(), nullptr);
    session.PumpUntilIdle();
    RECT r = WindowRect(top);
    int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
    // Picks a pixel just inside the wanted edge. Right and bottom are exclusive, so with right at
    // 400 the last column is 399 and the grab is at 398.
    POINT grab = c.hit == HTBOTTOMRIGHT ? POINT{r.right - 2, r.bottom - 2}
                 : c.hit == HTLEFT      ? POINT{r.left + 1, midY}
                 : c.hit == HTTOP       ? POINT{midX, r.top + 1}
                 : c.hit == HTTOPLEFT   ? POINT{r.left + 1, r.top + 1}
                 : c.hit == HTTOPRIGHT  ? POINT{r.right - 2, r.top + 1}
                                        : POINT{r.left + 1, r.bottom - 2};
    ASSERT_EQ(HitAt(top, grab), c.hit);
    Log().clear();

    // Goes by way of the halfway point, so the final size must follow from the starting rectangle
    // and the total offset, even if the first step already hit the limit: -250 / 2 leaves 175 of
    // 300, below 200.
    Drag(grab, {{c.delta.x / 2, c.delta.y / 2}, c.delta});
    session.PumpUntilIdle();

    RECT after = WindowRect(top);
    EXPECT_EQ(after.left, r.left + c.change.left);
    EXPECT_EQ(after.top, r.top + c.change.top);
    EXPECT_EQ(after.right, r.right + c.change.right);
    EXPECT_EQ(after.bottom, r.bottom + c.change.bottom);
    EXPECT_GE(Count(top, WM_GETMINMAXINFO), 1);
    RECT cr;
    GetClientRect(top, &cr);
    // WM_SIZE carries the client size, so it is compared with GetClientRect and not with the
    // window rectangle.
    EXPECT_EQ(LastParam(top, WM_SIZE),
              MAKELPARAM(static_cast<WORD>(cr.right), static_cast<WORD>(cr.bottom)));
    EXPECT_FALSE(GetCapture());
    DestroyWindow(top);
  }
}

TEST_F(MoveSizeTest, EscPutsTheWindowBack) {
  HWND top = Top("Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  session.PumpUntilIdle();
  RECT before = WindowRect(top);
  POINT grab = CaptionPoint(top);
  HWND desk = GetDesktopWindow();
  session.MouseDown(desk, grab.x, grab.y);
  session.MouseMove(desk, grab.x + 40, grab.y + 30);
  session.Key(VK_ESCAPE);
  // This move comes after Esc and must have no effect. If the loop were still running, it would
  // add a third WM_MOVE to the two expected below.
  session.MouseMove(desk, grab.x + 60, grab.y + 50);
  session.MouseUp(desk, grab.x + 60, grab.y + 50);
  Log().clear();
  session.PumpUntilIdle();

  RECT after = WindowRect(top);
  EXPECT_TRUE(EqualRect(&after, &before));
  EXPECT_EQ(Count(top, WM_MOVE), 2) << "moved once, then back";
  EXPECT_FALSE(GetCapture());
}

TEST_F(MoveSizeTest, KeyboardMoveAndSizeStepWithTheArrows) {
  HWND top = Top();
  session.PumpUntilIdle();
  RECT before = WindowRect(top);

  // Alt+Space opens the system menu, V picks "Verschieben". The menu
  // module joins the non-client handling once a menu exists.
  ASSERT_TRUE(GetSystemMenu(top, FALSE));
  // All keys are queued before the pump: the menu takes the first ones and starts the move, whose
  // loop then takes the arrows and Enter.
  session.KeyCombo({VK_MENU}, VK_SPACE);
  session.Key('V');
  session.Key(VK_RIGHT);
  session.Key(VK_RIGHT);
  session.Key(VK_DOWN);
  session.Key(VK_RETURN);
  session.PumpUntilIdle();
  RECT moved = WindowRect(top);
  // An arrow steps 8 pixels, so two to the right give 16 and one down gives 8.
  EXPECT_EQ(moved.left, before.left + 16);
  EXPECT_EQ(moved.top, before.top + 8);
  EXPECT_EQ(moved.right - moved.left, before.right - before.left);
  EXPECT_FALSE(GetCapture());

  // Sizing: the first arrow of each direction picks the edge.
  session.Key(VK_RIGHT);
  session.Key(VK_RIGHT);
  session.Key(VK_RIGHT);
  session.Key(VK_UP);
  session.Key(VK_UP);
  session.Key(VK_RETURN);
  // The call runs the sizing loop and returns only when it ends, so its keys, including the
  // closing Enter, must already be queued.
  SendMessage(top, WM_SYSCOMMAND, SC_SIZE, 0);
  RECT sized = WindowRect(top);
  EXPECT_EQ(sized.left, moved.left);
  // Three presses give 16 and not 24, because the first only picks the right edge. Likewise the
  // first Up picks the top edge and the second moves it by 8.
  EXPECT_EQ(sized.right, moved.right + 16);
  EXPECT_EQ(sized.top, moved.top - 8);
  EXPECT_EQ(sized.bottom, moved.bottom);

  session.Key(VK_LEFT);
  session.Key(VK_ESCAPE);
  // The queued Left moves the window one step, and Esc must undo it back to the sized rectangle.
  SendMessage(top, WM_SYSCOMMAND, SC_MOVE, 0);
  RECT back = WindowRect(top);
  EXPECT_TRUE(EqualRect(&back, &sized));
  EXPECT_FALSE(GetCapture());
}

TEST_F(MoveSizeTest, NoDragWithoutAPressedButton) {
  HWND top = Top();
  session.PumpUntilIdle();
  RECT before = WindowRect(top);
  POINT grab = CaptionPoint(top);
  // The message is sent directly, without a press in the input state. The loop must notice that no
  // button is down, or it would wait for a release that is not coming.
  SendMessage(top, WM_NCLBUTTONDOWN, HTCAPTION,
              MAKELPARAM(static_cast<WORD>(grab.x), static_cast<WORD>(grab.y)));
  RECT after = WindowRect(top);
  EXPECT_TRUE(EqualRect(&after, &before));
  EXPECT_FALSE(GetCapture());
  EXPECT_EQ(platform::user::ModalDepth(), 0);
}

TEST_F(MoveSizeTest, MaximisedWindowsStayAndThinFramesDoNotSize) {
  HWND top = Top();
  ShowWindow(top, SW_SHOWMAXIMIZED);
  session.PumpUntilIdle();
  RECT before = WindowRect(top);
  Drag(CaptionPoint(top), {{40, 30}});
  session.PumpUntilIdle();
  RECT after = WindowRect(top);
  EXPECT_TRUE(EqualRect(&after, &before));

  // WS_CAPTION without WS_THICKFRAME gives a frame that cannot be sized. No keys are queued for
  // the SC_SIZE below, so the request has to return without entering the loop.
  HWND thin = Top("Thin", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  session.PumpUntilIdle();
  before = WindowRect(thin);
  SendMessage(thin, WM_SYSCOMMAND, SC_SIZE, 0);
  after = WindowRect(thin);
  EXPECT_TRUE(EqualRect(&after, &before));
  EXPECT_FALSE(GetCapture());
  EXPECT_EQ(platform::user::ModalDepth(), 0);
}

TEST_F(MoveSizeTest, CancelModeEndsTheLoopWhereTheWindowIs) {
  HWND top = Top();
  session.PumpUntilIdle();
  RECT before = WindowRect(top);
  Reactions().push_back([&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) -> bool {
    // The capture check limits the cancel to moves made by the drag loop, so it arrives from
    // inside the loop's own step.
    if (h == top && m == WM_MOVE && GetCapture() == top) SendMessage(top, WM_CANCELMODE, 0, 0);
    return false;
  });
  POINT grab = CaptionPoint(top);
  HWND desk = GetDesktopWindow();
  session.MouseDown(desk, grab.x, grab.y);
  session.MouseMove(desk, grab.x + 25, grab.y + 15);
  // Pumped before the button is released, so that only WM_CANCELMODE can have ended the loop.
  // Unlike Esc, it keeps the offset already reached, here +25, +15.
  session.PumpUntilIdle();
  EXPECT_FALSE(GetCapture());
  EXPECT_EQ(platform::user::ModalDepth(), 0);
  RECT after = WindowRect(top);
  EXPECT_EQ(after.left, before.left + 25);
  EXPECT_EQ(after.top, before.top + 15);
  session.MouseUp(desk, grab.x + 25, grab.y + 15);
  session.PumpUntilIdle();
}

// An MDI child must pass its messages to DefMDIChildProc instead of DefWindowProc. This one
// records them too, but does not consult Reactions.
LRESULT MdiChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().push_back(Seen{hwnd, message, wParam, lParam});
  return DefMDIChildProc(hwnd, message, wParam, lParam);
}

TEST_F(MoveSizeTest, MdiChildMovesInsideItsClient) {
  // Has to run before the MDICLIENT window is created below.
  platform::user::RegisterListAndMdiClasses();
  WNDCLASS wc{};
  wc.lpfnWndProc = MdiChildProc;
  wc.hbrBackground = HBRUSH(WORD(COLOR_WINDOW + 1));
  wc.lpszClassName = "NX_MDI_MOVE";
  ASSERT_NE(RegisterClass(&wc), 0);
  HMENU windowPopup = CreatePopupMenu();
  HWND frame = CreateWindow("Rec", "Noctil", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                            HWND(), HMENU(), HINSTANCE(), nullptr);
  RECT rc;
  GetClientRect(frame, &rc);
  CLIENTCREATESTRUCT ccs{windowPopup, 18250};
  HWND client = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                             rc.right, rc.bottom, frame, HMENU(WORD(3244)), HINSTANCE(), &ccs);
  ASSERT_TRUE(client);
  MDICREATESTRUCT mcs{"NX_MDI_MOVE", "Doc", HINSTANCE(), 40, 30, 250, 180, 0, 0};
  HWND child = HWND(LOWORD(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs))));
  ASSERT_TRUE(child);
  session.PumpUntilIdle();

  // A child window's position is relative to its parent, so the checks use client coordinates,
  // converted from the screen rectangle.
  auto inClient = [&] {
    RECT r = WindowRect(child);
    POINT p{r.left, r.top};
    ScreenToClient(client, &p);
    return p;
  };
  POINT start = inClient();
  POINT grab = CaptionPoint(child);
  ASSERT_EQ(HitAt(child, grab), HTCAPTION);
  Drag(grab, {{30, 20}});
  session.PumpUntilIdle();
  POINT moved = inClient();
  EXPECT_EQ(moved.x, start.x + 30);
  EXPECT_EQ(moved.y, start.y + 20);
  EXPECT_FALSE(GetCapture());

  // Dragged up over the frame's caption: the pointer stops at the client's
  // top, so the grabbed point of the caption stays inside the client.
  grab = CaptionPoint(child);
  RECT childRect = WindowRect(child);
  // How far below the child's top edge the pointer holds it, which is SM_CYFRAME + 3 by
  // CaptionPoint.
  int grabOffset = grab.y - childRect.top;
  POINT frameCaption = CaptionPoint(frame);
  Drag(grab, {{0, frameCaption.y - grab.y}});
  session.PumpUntilIdle();
  POINT clamped = inClient();
  // The pointer stops at client row 0, so the child's top lies grabOffset above it. With a frame
  // height of 4 the offset is 7 and the child ends at y = -7.
  EXPECT_EQ(clamped.y + grabOffset, 0);
  EXPECT_EQ(clamped.x, moved.x);
  EXPECT_FALSE(GetCapture());
  DestroyWindow(frame);
}

TEST_F(MoveSizeTest, AThrowFromTheWindowProcedureEndsTheLoop) {
  HWND top = Top();
  session.PumpUntilIdle();
  RECT before = WindowRect(top);
  int moves = 0;
  Reactions().push_back([&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) -> bool {
    // Throws on the first WM_MOVE only, after the window has already taken the new position, as
    // the checks on left and top below rely on.
    if (h == top && m == WM_MOVE && ++moves == 1) throw Thrown{-1};
    return false;
  });
  POINT grab = CaptionPoint(top);
  // Only queues the drag, so it can stand outside the try block; the throw comes out of the pump.
  Drag(grab, {{20, 20}});
  try {
    session.PumpUntilIdle();
    FAIL() << "the throw did not come through";
  } catch (const Thrown& t) {
    EXPECT_EQ(t.value, -1);
  }
  Reactions().clear();
  EXPECT_FALSE(GetCapture());
  EXPECT_EQ(platform::user::ModalDepth(), 0);
  RECT after = WindowRect(top);
  EXPECT_EQ(after.left, before.left + 20) << "the step that threw is in place";
  EXPECT_EQ(after.top, before.top + 20);

  Log().clear();
  // A plain posted message shows that dispatching still works after the exception, before a second
  // drag is tried.
  PostMessage(top, WM_USER, 7, 0);
  session.PumpUntilIdle();
  EXPECT_EQ(Count(top, WM_USER), 1);

  // The next drag works as usual.
  before = WindowRect(top);
  // The grab point is taken again because the window stayed at +20, +20 after the throw.
  Drag(CaptionPoint(top), {{-15, 5}});
  session.PumpUntilIdle();
  after = WindowRect(top);
  EXPECT_EQ(after.left, before.left - 15);
  EXPECT_EQ(after.top, before.top + 5);
  EXPECT_FALSE(GetCapture());
}

}  // namespace
}  // namespace wmtest
