// The one nested message loop of the layer's modal states: dialog boxes,
// message boxes, menus and tracked popups, drag loops.
//
// RunModalLoop disables the owner's top-level window (when asked and when
// it was enabled), then takes messages until `done` says so: every message
// goes first to the WH_MSGFILTER hook with `filterCode` (MSGF_DIALOGBOX,
// MSGF_MENU, ...), then to `preTranslate` (IsDialogMessage, the menu's key
// handling), then TranslateMessage and DispatchMessage. Each time the queue
// runs empty the owner gets WM_ENTERIDLE(filterCode, loopWindow). A
// WM_QUIT ends the loop and is posted again for the loop outside.
//
// On the way out, normal or by an exception (a Throw of the recovery
// point, or any other), the loop releases a capture taken inside it,
// re-enables the owner, then calls `onExit` (destroy the windows it
// created). The exception then goes on.
#pragma once

#include <functional>

#include "user.h"

namespace platform::user {

struct ModalLoop {
  HWND owner;       // may be 0 (a box without owner)
  HWND loopWindow;  // the dialog or menu window: lParam of WM_ENTERIDLE
  int filterCode = MSGF_DIALOGBOX;
  bool disableOwner = true;
  bool sendEnterIdle = true;
  std::function<bool()> done;
  std::function<bool(MSG&)> preTranslate;  // true: the message was used
  std::function<void()> onExit;            // must not throw
};

enum class ModalEnd { Done, Quit };

ModalEnd RunModalLoop(ModalLoop& loop);

// How many modal loops are running now (0 outside any).
int ModalDepth();

}  // namespace platform::user
