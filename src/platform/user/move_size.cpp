// The move and size loop of DefWindowProc (see move_size.h): the window
// follows the pointer on every mouse move (full drag, no outline), each
// step a SetWindowPos with its WM_WINDOWPOSCHANGED, WM_MOVE and WM_SIZE.
// Sizing keeps the WM_GETMINMAXINFO track limits. The pointer is held
// inside the parent's client area, so a child (an MDI child) never leaves
// the client it lives in. The keyboard form (the system menu's
// "Verschieben" and "Größe ändern") steps with the arrow keys; when sizing,
// the first arrow picks the edge.
//
// The loop is the layer's modal loop with MSGF_MOVE or MSGF_SIZE: an
// exception thrown by the window procedure during a step ends it, the
// capture is released, and the window keeps the rectangle of the last
// completed step.
#include "platform/user/move_size.h"

#include <algorithm>

#include "platform/user/modal_loop.h"
#include "platform/user/user_internal.h"
#include "platform/user/user_private.h"

namespace platform::user {

namespace {

constexpr int kLeft = 1;
constexpr int kRight = 2;
constexpr int kTop = 4;
constexpr int kBottom = 8;
constexpr int kKeyStep = 8;

// The edges that move for each WMSZ_ code 1..8 of SC_SIZE.
constexpr int kEdgesOfSizeCode[9] = {
    0, kLeft, kRight, kTop, kTop | kLeft, kTop | kRight, kBottom, kBottom | kLeft, kBottom | kRight,
};

struct Tracking {
  HWND hwnd;
  bool sizing = false;
  bool keyboard = false;
  int edges = 0;  // sizing: the edges that follow the pointer
  RECT original{};
  RECT tracked{};
  POINT start{};
  POINT minTrack{};
  POINT maxTrack{};
  bool done = false;
};

// Where the pointer may go: the parent's client area for a child, the
// screen for a top-level window.
RECT PointerArea(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  if (w && (w->style & WS_CHILD))
    if (Window* p = PeekWindow(w->parent)) return ScreenClientRect(*p);
  return Desktop()->rect;
}

POINT Clamp(POINT p, const RECT& area) {
  if (area.right > area.left) p.x = std::clamp(p.x, area.left, area.right - 1);
  if (area.bottom > area.top) p.y = std::clamp(p.y, area.top, area.bottom - 1);
  return p;
}

// Moves the chosen edges of `base` by (dx, dy) within the track limits;
// the opposite edge stays put.
RECT SizeRect(const Tracking& t, RECT base, int dx, int dy) {
  if (t.edges & kLeft) base.left += dx;
  if (t.edges & kRight) base.right += dx;
  if (t.edges & kTop) base.top += dy;
  if (t.edges & kBottom) base.bottom += dy;
  int cx =
      std::clamp<int>(base.right - base.left, t.minTrack.x, std::max(t.minTrack.x, t.maxTrack.x));
  int cy =
      std::clamp<int>(base.bottom - base.top, t.minTrack.y, std::max(t.minTrack.y, t.maxTrack.y));
  if (t.edges & kLeft)
    base.left = base.right - cx;
  else
    base.right = base.left + cx;
  if (t.edges & kTop)
    base.top = base.bottom - cy;
  else
    base.bottom = base.top + cy;
  return base;
}

void Place(Tracking& t, const RECT& r) {
  if (EqualRect(&r, &t.tracked)) return;
  t.tracked = r;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (t.sizing ? 0 : SWP_NOSIZE);
  SetWindowPos(t.hwnd, HWND(), r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
}

void FollowPointer(Tracking& t, POINT screen) {
  POINT p = Clamp(screen, PointerArea(t.hwnd));
  int dx = p.x - t.start.x, dy = p.y - t.start.y;
  RECT r = t.original;
  if (t.sizing)
    r = SizeRect(t, r, dx, dy);
  else
    OffsetRect(&r, dx, dy);
  Place(t, r);
}

void KeyStep(Tracking& t, int vk) {
  int dx = vk == VK_LEFT ? -kKeyStep : vk == VK_RIGHT ? kKeyStep : 0;
  int dy = vk == VK_UP ? -kKeyStep : vk == VK_DOWN ? kKeyStep : 0;
  RECT r = t.tracked;
  if (!t.sizing) {
    OffsetRect(&r, dx, dy);
    Place(t, r);
    return;
  }
  if (dx && !(t.edges & (kLeft | kRight))) {
    t.edges |= dx < 0 ? kLeft : kRight;
    return;
  }
  if (dy && !(t.edges & (kTop | kBottom))) {
    t.edges |= dy < 0 ? kTop : kBottom;
    return;
  }
  Place(t, SizeRect(t, r, dx, dy));
}

// The loop's share of each message: true when it took the message.
bool Take(Tracking& t, const MSG& msg) {
  switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      if (!t.keyboard) FollowPointer(t, msg.pt);
      return true;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      if (!t.keyboard) FollowPointer(t, msg.pt);
      t.done = true;
      return true;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      if (t.keyboard) t.done = true;
      return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      switch (static_cast<int>(msg.wParam)) {
        case VK_ESCAPE:
          t.done = true;
          Place(t, t.original);
          break;
        case VK_RETURN:
          t.done = true;
          break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
          KeyStep(t, static_cast<int>(msg.wParam));
          break;
        default:
          break;
      }
      return true;
    default:
      return msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
  }
}

}  // namespace

void TrackMoveSize(HWND hwnd, WPARAM command, POINT screen) {
  Window* w = PeekWindow(hwnd);
  if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MAXIMIZE)) return;
  Tracking t{hwnd};
  t.sizing = (command & 0xFFF0) == SC_SIZE;
  int code = static_cast<int>(command & 0x000F);
  t.keyboard = code == 0;
  if (t.sizing) {
    if (!(w->style & WS_THICKFRAME) || (w->style & WS_MINIMIZE)) return;
    if (!t.keyboard && code >= 1 && code <= 8) t.edges = kEdgesOfSizeCode[code];
    if (!t.keyboard && !t.edges) return;
  }
  if (!t.keyboard && !(GetKeyState(VK_LBUTTON) & 0x8000)) return;
  t.original = t.tracked = w->rect;
  if (t.keyboard)
    GetCursorPos(&t.start);
  else
    t.start = screen;
  if (t.sizing) {
    MINMAXINFO mmi = DefaultMinMaxInfo(*w);
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (!IsWindow(hwnd)) return;
    t.minTrack = POINT{std::max(0, mmi.ptMinTrackSize.x), std::max(0, mmi.ptMinTrackSize.y)};
    t.maxTrack = mmi.ptMaxTrackSize;
  }

  SetCapture(hwnd);
  ModalLoop loop;
  loop.owner = hwnd;
  loop.loopWindow = hwnd;
  loop.filterCode = t.sizing ? MSGF_SIZE : MSGF_MOVE;
  loop.disableOwner = false;
  loop.sendEnterIdle = false;
  loop.done = [&t] { return t.done || !IsWindow(t.hwnd) || GetCapture() != t.hwnd; };
  loop.preTranslate = [&t](MSG& msg) { return Take(t, msg); };
  loop.onExit = [hwnd] {
    if (GetCapture() == hwnd) ReleaseCapture();
  };
  RunModalLoop(loop);
}

}  // namespace platform::user
