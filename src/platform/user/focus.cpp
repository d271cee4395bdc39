// Activation, focus and capture. Activating a top-level window sends, in
// order: WM_NCACTIVATE(FALSE) and WM_ACTIVATE(WA_INACTIVE) to the window
// losing activation, WM_ACTIVATEAPP to every top-level window when the
// program itself gains or loses activation, then WM_NCACTIVATE(TRUE) and
// WM_ACTIVATE to the new window, whose default handling gives it the
// focus. SetFocus sends WM_KILLFOCUS and WM_SETFOCUS synchronously.
#include "layer_log.h"
#include "platform/display/display.h"
#include "platform/user/user_internal.h"
#include "platform/user/user_private.h"

namespace platform::user {

void CaretFocusChanged();

namespace {

// The handles are kept as they were set and can outlive their windows, so the getters check them
// with PeekWindow and report a stale one as null.
struct FocusState {
  HWND active;
  HWND focus;
  HWND capture;
  // While WM_KILLFOCUS goes to the window losing the focus: the window
  // that gets it.
  HWND incoming;
  bool appActive = false;
};

FocusState& F() {
  static FocusState s;
  return s;
}

void SendActivateApp(BOOL active) {
  // Loops over a copy, since a handler may create or destroy windows meanwhile; PeekWindow then
  // skips those that are gone.
  std::vector<HWND> tops = Desktop()->children;
  for (HWND h : tops)
    if (PeekWindow(h)) SendMessage(h, WM_ACTIVATEAPP, static_cast<WPARAM>(active), 0);
}

bool CanActivate(HWND h, HWND leaving) {
  Window* w = PeekWindow(h);
  return w && h != leaving && !w->destroying && !w->neverActive && (w->style & WS_VISIBLE) &&
         !(w->style & WS_DISABLED) && !(w->style & WS_CHILD);
}

}  // namespace

// Each SendMessage here can run a handler that activates another window or destroys this one. The
// new handle is therefore stored before the first message, and s.active is compared with hwnd
// after the sends; a mismatch means a nested call has taken over and this one must stop.
void SetActiveInternal(HWND hwnd, bool byMouse) {
  FocusState& s = F();
  if (hwnd && !PeekWindow(hwnd)) return;
  if (hwnd && PeekWindow(hwnd)->neverActive) return;
  HWND old = s.active;
  if (old == hwnd) return;
  // A previous window that no longer exists gets no messages, and the new window sees a null
  // handle in its place.
  if (!PeekWindow(old)) old = HWND();

  s.active = hwnd;
  if (old) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, WA_INACTIVE,
                MAKELPARAM(hwnd.Value(), static_cast<WORD>(IsIconic(old) ? 1 : 0)));
    if (s.active != hwnd) return;
  }
  // With no window to activate, the program as a whole goes inactive: WM_ACTIVATEAPP goes out
  // first, then the focus is dropped.
  if (!hwnd) {
    if (s.appActive) {
      s.appActive = false;
      SendActivateApp(FALSE);
    }
    if (s.focus) SetFocus(HWND());
    return;
  }
  if (!s.appActive) {
    s.appActive = true;
    SendActivateApp(TRUE);
    if (s.active != hwnd || !PeekWindow(hwnd)) return;
  }
  BringToTopInternal(hwnd);
  display::CurrentBackend().TopLevelActivated(hwnd);
  SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
  if (!PeekWindow(hwnd) || s.active != hwnd) return;
  SendMessage(hwnd, WM_ACTIVATE, byMouse ? WA_CLICKACTIVE : WA_ACTIVE,
              MAKELPARAM(old.Value(), static_cast<WORD>(IsIconic(hwnd) ? 1 : 0)));
}

// The owner is preferred, then the first eligible window in the desktop's child order. If none
// qualifies, next stays null and SetActiveInternal deactivates the program.
void ActivateNextTopLevel(HWND leaving) {
  Window* w = PeekWindow(leaving);
  HWND next;
  if (w && CanActivate(w->owner, leaving)) next = w->owner;
  if (!next)
    for (HWND h : Desktop()->children)
      if (CanActivate(h, leaving)) {
        next = h;
        break;
      }
  SetActiveInternal(next, false);
}

void ResetFocus() {
  F() = FocusState{};
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

HWND SetActiveWindow(HWND hwnd) {
  HWND previous = GetActiveWindow();
  if (!hwnd) return previous;
  if (!LookupWindow(hwnd, "SetActiveWindow")) return HWND();
  HWND top = TopLevelOf(hwnd);
  if (top == GetDesktopWindow()) return previous;
  SetActiveInternal(top, false);
  return previous;
}

HWND GetActiveWindow() {
  FocusState& s = F();
  return PeekWindow(s.active) ? s.active : HWND();
}

// Only a direct owner counts: if the active window is not owned by hwnd itself, hwnd is returned.
HWND GetLastActivePopup(HWND hwnd) {
  HWND active = GetActiveWindow();
  if (active && GetWindow(active, GW_OWNER) == hwnd) return active;
  return hwnd;
}

HWND SetFocus(HWND hwnd) {
  FocusState& s = F();
  HWND old = PeekWindow(s.focus) ? s.focus : HWND();
  if (!hwnd) {
    // The focus is cleared before WM_KILLFOCUS here, so the handler sees no focus. When another
    // window gains it, the loser still holds it during the message.
    s.focus = HWND();
    CaretFocusChanged();
    if (old) SendMessage(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  if (!LookupWindow(hwnd, "SetFocus")) return HWND();
  if (hwnd == old) return old;
  HWND top = TopLevelOf(hwnd);
  if (top != GetActiveWindow() && top != GetDesktopWindow()) {
    SetActiveInternal(top, false);
    if (!PeekWindow(hwnd)) return old;
    if (s.focus == hwnd) return old;
  }
  // Read again because activation may have moved the focus, for example to the top-level window;
  // that window, not old, must then get WM_KILLFOCUS.
  HWND current = PeekWindow(s.focus) ? s.focus : HWND();
  if (current) {
    // Saved and restored so that a SetFocus made inside the WM_KILLFOCUS handler does not wipe the
    // outer call's value.
    const HWND previousIncoming = s.incoming;
    s.incoming = hwnd;
    SendMessage(current, WM_KILLFOCUS, hwnd.Value(), 0);
    s.incoming = previousIncoming;
    // A handler that gave the focus to some other window wins. One that merely cleared it does not
    // stop the change.
    if (s.focus != current && s.focus) return old;
    if (!PeekWindow(hwnd)) return old;
  }
  s.focus = hwnd;
  CaretFocusChanged();
  SendMessage(hwnd, WM_SETFOCUS, current.Value(), 0);
  return old;
}

HWND platform::user::FocusComingTo() {
  FocusState& s = F();
  return PeekWindow(s.incoming) ? s.incoming : HWND();
}

HWND GetFocus() {
  FocusState& s = F();
  return PeekWindow(s.focus) ? s.focus : HWND();
}

HWND SetCapture(HWND hwnd) {
  FocusState& s = F();
  HWND previous = GetCapture();
  // An unknown window leaves the capture as it is, while null releases it.
  if (hwnd && !LookupWindow(hwnd, "SetCapture")) return previous;
  s.capture = hwnd;
  return previous;
}

void ReleaseCapture() {
  F().capture = HWND();
}

HWND GetCapture() {
  FocusState& s = F();
  return PeekWindow(s.capture) ? s.capture : HWND();
}
