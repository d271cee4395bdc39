// Input into the window manager from outside the program: the display
// backends and the test harness call these with screen coordinates and
// virtual keys, and the window manager turns them into the messages a
// user's actions give (hit testing, WM_SETCURSOR, WM_MOUSEACTIVATE, double
// clicks, key state). Also the test views of the layer's state.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "user.h"

namespace platform::user {

enum class MouseButton { Left, Right, Middle };

void InjectMouseMove(POINT screen);
void InjectMouseButton(MouseButton button, bool down, POINT screen);
// A key going down or up. `ansiChar` is the character the keyboard layout
// gives for it (0: the layer's own US table decides), for TranslateMessage.
void InjectKey(int virtualKey, bool down, BYTE ansiChar = 0);

// Thrown by WaitMessage when a loop keeps waiting although nothing can
// arrive (a headless session that has run dry), unless a handler is set.
struct QueueStarved : std::runtime_error {
  QueueStarved() : std::runtime_error("the message queue waits for input that cannot arrive") {}
};
// `handler` runs instead of the throw; an empty function restores it.
void SetStarvationHandler(std::function<void()> handler);

}  // namespace platform::user

namespace platform::testing {

// Puts USER back to its state at start: destroys every window, forgets the
// program's classes, empties the queue, kills timers and hooks, resets
// focus, capture, caret, cursor, key state and the test clock.
void ResetUserState();

struct CaretView {
  HWND owner;
  POINT pos;
  SIZE size;
  int hideCount;
  bool drawn;  // inverted on the surface right now
};
CaretView Caret();

HCURSOR CurrentCursor();
bool CursorVisible();  // a cursor is set and the show count is >= 0
// The name of a cursor: "IDC_ARROW", ... for the standard ones, the
// resource name for the program's own.
std::string CursorName(HCURSOR cursor);

// Number of messages waiting (posted and input), for harness loops.
int QueuedMessageCount();
// The time of the next timer, or false when there is none.
bool NextTimerDue(DWORD& due);

}  // namespace platform::testing
