// The nested message loop shared by the layer's modal states (see
// modal_loop.h).
#include "platform/user/modal_loop.h"

#include "layer_log.h"
#include "platform/user/user_internal.h"

namespace platform::user {

namespace {

// Pumps messages in a nested loop until the caller's predicate, WM_QUIT or an exception ends it.
// RunModalLoop puts a ModalGuard on its stack before the first message, so the guard's destructor
// does the clean-up on each of these exits. Nested calls share the depth counter.
int gModalDepth = 0;

// Ends the modal state on every way out of the loop.
class ModalGuard {
 public:
  explicit ModalGuard(ModalLoop& loop) : loop_(loop) {
    ++gModalDepth;
    captureBefore_ = GetCapture();
    if (loop.owner && loop.disableOwner) {
      disabled_ = TopLevelOf(loop.owner);
      // Only a window this loop disables itself is remembered; a nested loop over the same owner
      // finds it disabled and leaves re-enabling to the outer one.
      if (disabled_ && disabled_ != GetDesktopWindow() && IsWindowEnabled(disabled_))
        EnableWindow(disabled_, FALSE);
      else
        disabled_ = HWND();
    }
  }
  ~ModalGuard() {
    --gModalDepth;
    // An exception leaving a destructor would terminate the program, so it stops here.
    try {
      HWND capture = GetCapture();
      // A capture held before the loop stays, so TrackMoveSize, which sets its own beforehand,
      // releases it in onExit.
      if (capture && capture != captureBefore_) ReleaseCapture();
      if (disabled_ && IsWindow(disabled_)) EnableWindow(disabled_, TRUE);
      if (loop_.onExit) loop_.onExit();
    } catch (...) {
      LayerLog("RunModalLoop: the clean-up of a modal loop threw; ignored");
    }
  }
  ModalGuard(const ModalGuard&) = delete;
  ModalGuard& operator=(const ModalGuard&) = delete;

 private:
  ModalLoop& loop_;
  HWND disabled_;
  HWND captureBefore_;
};

bool Done(const ModalLoop& loop) {
  return loop.done && loop.done();
}

}  // namespace

int ModalDepth() {
  return gModalDepth;
}

ModalEnd RunModalLoop(ModalLoop& loop) {
  ModalGuard guard(loop);
  bool idleSent = false;
  while (!Done(loop)) {
    MSG msg;
    if (!PeekMessage(&msg, HWND(), 0, 0, PM_NOREMOVE)) {
      if (loop.sendEnterIdle && !idleSent && loop.owner && IsWindow(loop.owner)) {
        idleSent = true;
        SendMessage(loop.owner, WM_ENTERIDLE, static_cast<WPARAM>(loop.filterCode),
                    static_cast<LPARAM>(loop.loopWindow.Value()));
        // The owner's handler may have ended the modal state or posted messages, so both are
        // checked again before WaitMessage blocks.
        continue;
      }
      WaitMessage();
      continue;
    }
    idleSent = false;
    if (!GetMessage(&msg, HWND(), 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return ModalEnd::Quit;
    }
    if (CallMsgFilter(&msg, loop.filterCode)) continue;
    if (loop.preTranslate && loop.preTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return ModalEnd::Done;
}

}  // namespace platform::user
