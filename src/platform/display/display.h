// The display backend interface: where top-level windows are shown and
// where input comes from. The `headless` backend shows nothing and gets
// its input from tests (platform/user/user_input.h); an interactive
// backend shows each top-level window's surface in a window of the
// desktop and feeds its events through the same input calls.
#pragma once

#include <memory>
#include <string>

#include "wintypes.h"

namespace platform::display {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;

  // The screen the windows live on.
  virtual SIZE ScreenSize() const = 0;

  // A top-level window was shown or hidden, moved or resized, destroyed.
  virtual void TopLevelShown(HWND, bool /*shown*/) {}
  virtual void TopLevelMoved(HWND, const RECT& /*screenRect*/) {}
  virtual void TopLevelDestroyed(HWND) {}
  // A top-level window became the active window: keyboard input of the
  // desktop should go to it from now on.
  virtual void TopLevelActivated(HWND) {}
  // Pixels of a top-level window's surface changed inside `dirty`
  // (window coordinates) and may be presented.
  virtual void SurfaceChanged(HWND, const RECT& /*dirty*/) {}

  // The pointer's shape (0 = hidden) and position changed by the program.
  virtual void CursorChanged(HCURSOR, bool /*visible*/) {}
  virtual void CursorMoved(POINT) {}

  // Text the program put on the clipboard, as UTF-8.
  virtual void ClipboardText(const char* /*utf8*/) {}
  virtual void Beep() {}

  // True when input can arrive from outside the program (a desktop).
  virtual bool CanReceiveInput() const = 0;
  // Waits up to `timeoutMs` (-1: no limit) for outside input and hands
  // what arrived to the input calls. Returns true when something came.
  virtual bool WaitForInput(int timeoutMs) = 0;
};

// The current backend; headless until another one is installed.
Backend& CurrentBackend();
// Installs a backend (null: back to headless).
void SetBackend(std::unique_ptr<Backend> backend);
std::unique_ptr<Backend> CreateHeadlessBackend(SIZE screen = SIZE{1024, 768});

// Writes the surface of the top-level window of `hwnd` to a PNG file.
bool SaveWindowImage(HWND hwnd, const std::string& utf8Path);

}  // namespace platform::display
