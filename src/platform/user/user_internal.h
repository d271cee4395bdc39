// The window manager's objects, for the parts of the layer that build on
// it (dialogs, controls, MDI, menus, GDI, the display backends). The system
// itself never includes this header; it uses user.h.
//
// Window objects live in a handle table and may be destroyed by any
// message sent while a caller holds a pointer: re-find a window by its
// handle after every SendMessage instead of keeping the pointer.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/rect_region.h"
#include "user.h"

namespace platform::display {
class Surface;
}

namespace platform::user {

struct WindowClass {
  std::string name;  // as registered; compared without regard to case
  ATOM atom = 0;
  WNDCLASS wc{};
  std::string menuName;  // copy of lpszMenuName when it is a string
  std::vector<BYTE> extra;
  bool system = false;  // one of the layer's predefined classes
};

struct Window {
  HWND self;
  WindowClass* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent;  // the desktop for top-level windows
  HWND owner;
  std::vector<HWND> children;  // z-order, topmost first
  HINSTANCE instance;
  HMENU menu;  // the menu bar of a top-level window; the id of a child
  std::string text;
  RECT rect{};      // window rectangle in the parent's client coordinates
  RECT client{};    // client rectangle in window coordinates
  RECT restored{};  // the normal rectangle while minimised or maximised
  std::vector<BYTE> extra;
  std::vector<std::pair<std::string, HANDLE>> props;

  RectRegion update;  // client coordinates
  bool erasePending = false;
  bool ncPaintPending = false;
  bool needSizeMove = true;  // WM_SIZE/WM_MOVE not yet sent
  bool inPaint = false;
  bool redraw = true;  // WM_SETREDRAW
  bool destroying = false;
  bool created = false;  // WM_CREATE has returned
  bool topmost = false;
  bool ncActive = false;                      // caption drawn active (WM_NCACTIVATE)
  // A menu popup: shown, painted and clicked without ever becoming the
  // active window, so that its owner keeps the activation (and the
  // keyboard) while a menu is open.
  bool neverActive = false;
  std::unique_ptr<display::Surface> surface;  // top-level windows only
};

// The window behind `hwnd`, or null (with one layer-log line naming
// `caller` when the handle is not 0).
Window* LookupWindow(HWND hwnd, const char* caller);
// The same without logging.
Window* PeekWindow(HWND hwnd);
Window* Desktop();
bool IsTopLevel(const Window& w);
HWND TopLevelOf(HWND hwnd);
// The window that is getting the focus while WM_KILLFOCUS goes to the one
// losing it (its children learn only from this where the focus goes); 0
// at other times.
HWND FocusComingTo();
// The top-level windows as EnumWindows lists them, taken before the
// caller sends them anything.
std::vector<HWND> TopLevelWindows();

// Puts `child` into its parent's z-order: at the bottom, or on top of the
// windows that are not topmost (a topmost one on top of all).
void Link(Window& parent, Window& child, bool atBottom);

// The rectangle of `w` in screen coordinates, and of its client area.
RECT ScreenRect(const Window& w);
RECT ScreenClientRect(const Window& w);

// Where a window draws: the top-level window's surface, the origin of the
// window's client area (or of the whole window) in surface coordinates,
// and the part of the surface the window may draw on (surface
// coordinates: inside its parents, without the siblings above it when it
// has WS_CLIPSIBLINGS, without its children when it has WS_CLIPCHILDREN).
struct DrawTarget {
  HWND topLevel;
  display::Surface* surface = nullptr;
  POINT origin{};
  RectRegion visible;
};
bool GetDrawTarget(HWND hwnd, bool wholeWindow, DrawTarget& out);
// Tells the display backend that pixels of `hwnd`'s top-level window
// changed inside `surfaceRect`.
void SurfaceChanged(HWND topLevel, const RECT& surfaceRect);

// Looks a class up the way CreateWindow does (the instance's classes,
// then global and system classes).
WindowClass* FindClass(LPCSTR name, HINSTANCE instance);
// Registers one of the layer's own classes (the dialog class, controls,
// MDICLIENT, message boxes); they are found whatever the instance.
ATOM RegisterSystemClass(const WNDCLASS& wc);
// The same for a standard control: no background brush, no extra bytes.
ATOM RegisterControlClass(LPCSTR name, WNDPROC proc, UINT style, LPCSTR cursor);

// Non-client hooks that the menu module installs the first time it makes a
// menu: the height of a window's menu bar, its painting, a click on it,
// the keyboard menu (Alt, F10, Alt+letter with the character in `key`),
// and destroying a window's menu with the window.
struct MenuHooks {
  int (*barHeight)(HWND hwnd, HMENU menu, int width) = nullptr;
  void (*paintBar)(HWND hwnd, HMENU menu, HDC windowDC, const RECT& bar) = nullptr;
  void (*barClick)(HWND hwnd, HMENU menu, POINT screen) = nullptr;
  void (*keyMenu)(HWND hwnd, HMENU menu, int key) = nullptr;
  void (*destroyMenu)(HMENU menu) = nullptr;
  HMENU (*loadClassMenu)(HINSTANCE instance, LPCSTR name) = nullptr;
};
void SetMenuHooks(const MenuHooks& hooks);
const MenuHooks& GetMenuHooks();

// The width and height of the frame (thick, dialog or thin border) that
// the window's style gives it on each side.
SIZE FrameBorder(const Window& w);
// The height its caption bar takes inside the frame; 0 without a caption.
int CaptionHeight(const Window& w);
// The default non-client layout of a window with `style`: the client
// rectangle inside the window rectangle `windowRect`.
RECT DefaultClientRect(const Window& w, const RECT& windowRect);
// Recomputes the client area with WM_NCCALCSIZE after a style or menu
// change (SetWindowPos with SWP_FRAMECHANGED does the same).
void RecalcNonClient(HWND hwnd);

// Activation helpers for the parts that manage their own windows.
void ActivateNextTopLevel(HWND leaving);
// Called when a window is being destroyed: drops focus, capture,
// activation, caret and timers that point at it.
void ForgetWindowInputState(HWND hwnd);
void ForgetWindowTimers(HWND hwnd);
void ForgetWindowMessages(HWND hwnd);
void ForgetCaret(HWND hwnd);
void ForgetPaintState(HWND hwnd);

// The caret is drawn by inversion; painting hides it around BeginPaint.
void CaretHideForPaint(HWND hwnd);
void CaretShowAfterPaint(HWND hwnd);
// Blinks the caret when its time has come; called by the queue.
void CaretTick(DWORD now);
// True when a window owns the caret (only then does CaretTick do anything).
bool CaretOwned();
DWORD CaretNextTick();

// The queue's clock (the test clock under platform::testing).
DWORD Now();

// The window that gets a WM_PAINT next, or 0 (filtered by `hwnd` when it
// is not 0).
HWND NextWindowToPaint(HWND filter);

// Sends WM_SETCURSOR etc. for the pointer at its current position.
void ResetLayerState();

}  // namespace platform::user
