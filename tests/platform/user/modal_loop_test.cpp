// The layer's modal loop: owner disabling, the message filter hook, idle
// messages, WM_QUIT, and an exception passing through.
#include "platform/user/modal_loop.h"

#include "wm_test_support.h"

namespace wmtest {
namespace {

using ModalLoopTest = WmTest;

// Holds (code, message) pairs in the order the hook saw them. It is a global because
// SetWindowsHookEx takes a plain function, which cannot capture a test's locals.
std::vector<std::pair<int, UINT>> gFiltered;
// For WH_MSGFILTER the lParam points to the MSG about to be dispatched. Returning 0 lets it go on;
// a nonzero value would swallow it, and the box would not get its WM_USER.
LRESULT RecordFilter(int code, WPARAM, LPARAM l) {
  gFiltered.emplace_back(code, reinterpret_cast<MSG*>(l)->message);
  return 0;
}

// Leaves done and onExit unset, so a test adds the end condition and any clean-up itself.
platform::user::ModalLoop Loop(HWND owner, HWND window, int code) {
  platform::user::ModalLoop loop;
  loop.owner = owner;
  loop.loopWindow = window;
  loop.filterCode = code;
  return loop;
}

struct Thrown {
  int value;
};

// The owner passed in is the child, yet the window that must be disabled is its top-level frame,
// while WM_ENTERIDLE goes to the child.
TEST_F(ModalLoopTest, DisablesOwnerFiltersEveryMessageAndSendsEnterIdle) {
  HWND frame = Top("frame");
  HWND child = Child(frame, 5);
  HWND box = Top("box", WS_POPUP | WS_VISIBLE, frame);
  session.PumpUntilIdle();
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, RecordFilter, HINSTANCE(), HTASK());
  gFiltered.clear();
  bool done = false;
  bool ownerDisabledInside = false;
  int idles = 0;
  Reactions().push_back([&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT&) {
    if (h == child && m == WM_ENTERIDLE) {
      EXPECT_EQ(wp, MSGF_DIALOGBOX);
      EXPECT_EQ(static_cast<WORD>(lp), box.Value());
      ownerDisabledInside = !IsWindowEnabled(frame);
      // The first idle posts WM_USER, which gives the loop one message to filter and dispatch; the
      // second idle ends it. Hence idles is 2 and gFiltered holds one entry.
      if (++idles == 1)
        PostMessage(box, WM_USER, 0, 0);
      else
        done = true;
    }
    return false;
  });
  platform::user::ModalLoop loop = Loop(child, box, MSGF_DIALOGBOX);
  loop.done = [&] { return done; };
  EXPECT_EQ(platform::user::RunModalLoop(loop), platform::user::ModalEnd::Done);
  EXPECT_TRUE(ownerDisabledInside);
  EXPECT_TRUE(IsWindowEnabled(frame));
  EXPECT_EQ(idles, 2);
  ASSERT_EQ(gFiltered.size(), 1u);
  EXPECT_EQ(gFiltered[0], std::make_pair(MSGF_DIALOGBOX, WM_USER));
  EXPECT_EQ(Count(box, WM_USER), 1);
  UnhookWindowsHookEx(hook);
}

TEST_F(ModalLoopTest, AThrowEndsTheModalStateAndGoesOn) {
  HWND frame = Top("frame");
  HWND box = Top("box", WS_POPUP | WS_VISIBLE, frame);
  session.PumpUntilIdle();
  Reactions().push_back([&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (h == box && m == WM_USER) throw Thrown{-1};
    return false;
  });
  PostMessage(box, WM_USER, 0, 0);
  bool cleaned = false;
  platform::user::ModalLoop loop = Loop(frame, box, MSGF_MENU);
  // Does not end the loop, so only the exception can.
  loop.done = [] { return false; };
  loop.onExit = [&] {
    cleaned = true;
    DestroyWindow(box);
  };
  SetCapture(box);
  try {
    platform::user::RunModalLoop(loop);
    FAIL() << "the throw did not come through";
  } catch (const Thrown& t) {
    EXPECT_EQ(t.value, -1);
  }
  EXPECT_TRUE(cleaned);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_TRUE(IsWindowEnabled(frame));
  EXPECT_EQ(platform::user::ModalDepth(), 0);
}

TEST_F(ModalLoopTest, QuitEndsTheLoopAndIsPostedAgain) {
  HWND frame = Top("frame");
  session.PumpUntilIdle();
  PostQuitMessage(4);
  platform::user::ModalLoop loop = Loop(frame, frame, MSGF_DIALOGBOX);
  loop.done = [] { return false; };
  // The loop takes WM_QUIT off the queue, so it has to post it again with exit code 4, or an outer
  // loop would not learn of the quit.
  EXPECT_EQ(platform::user::RunModalLoop(loop), platform::user::ModalEnd::Quit);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 4);
}

TEST_F(ModalLoopTest, BoxWithoutOwnerLeavesTheFrameEnabled) {
  HWND frame = Top("frame");
  session.PumpUntilIdle();
  PostMessage(frame, WM_USER, 0, 0);
  bool enabledInside = false;
  bool done = false;
  Reactions().push_back([&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (h == frame && m == WM_USER) {
      // Read while the loop runs, because a frame disabled by mistake could be enabled again by
      // the time RunModalLoop returns.
      enabledInside = IsWindowEnabled(frame);
      done = true;
    }
    return false;
  });
  platform::user::ModalLoop loop = Loop(HWND(), HWND(), MSGF_DIALOGBOX);
  loop.done = [&] { return done; };
  platform::user::RunModalLoop(loop);
  EXPECT_TRUE(enabledInside);
}

}  // namespace
}  // namespace wmtest
