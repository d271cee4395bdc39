// Scroll bars: the state and drawing of the non-client scroll bars that
// WS_VSCROLL and WS_HSCROLL give a window, the "scrollbar" control class,
// and the one mouse-tracking loop that serves both. A press on an arrow or
// on the page area sends its code at once and repeats it on a timer while
// the button is held over the same part; a press on the thumb sends
// SB_THUMBTRACK on every move and SB_THUMBPOSITION on release. Every
// press ends with SB_ENDSCROLL. The bar never moves its own position: the
// owner answers with SetScrollPos, as in Windows.
#include <algorithm>
#include <unordered_map>

#include "gdi.h"
#include "layer_log.h"
#include "platform/user/mdi_controls.h"
#include "platform/user/modal_loop.h"
#include "platform/user/user_internal.h"

namespace platform::user {

namespace {

// Ranges are held to -32768..32767, because positions travel in 16-bit message words.
constexpr int kRangeLimit = 32767;
// The id of the repeat timer on the tracked window. TrackerTakes leaves timers with other ids
// alone.
constexpr UINT kRepeatTimer = 0xFFF0;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 100;
// Marks a window whose scroll-bar state is in gWindowBars, so that a new
// window that happens to get the same handle value starts afresh.
constexpr const char* kScrollProp = "NoctilScrollBars";

// SetScrollPos and SetScrollRange keep min <= pos <= max, and the drawing and drag arithmetic
// count on min <= max.
struct ScrollState {
  int min = 0;
  int max = 100;
  int pos = 0;
  UINT disabled = ESB_ENABLE_BOTH;
};

struct WindowBars {
  ScrollState horz;
  ScrollState vert;
};

// Entries are keyed by handle value and count only while the window carries kScrollProp.
std::unordered_map<WORD, WindowBars> gWindowBars;
// A control's entry lives from WM_CREATE to WM_NCDESTROY, so it needs no such mark.
std::unordered_map<WORD, ScrollState> gControls;

// Finds the state of one bar. The result is null for a missing window, an unknown bar or a control
// without an entry; SB_BOTH is unknown here, so callers must split it. For a window's own bars,
// create decides whether a missing record is made. Pointers to records stay good when the map
// grows, but not once the entry is erased.
ScrollState* StateOf(HWND hwnd, int bar, bool create) {
  Window* w = PeekWindow(hwnd);
  if (!w) return nullptr;
  if (bar == SB_CTL) {
    auto it = gControls.find(hwnd.Value());
    return it == gControls.end() ? nullptr : &it->second;
  }
  if (bar != SB_VERT && bar != SB_HORZ) return nullptr;
  bool marked = static_cast<bool>(GetProp(hwnd, kScrollProp));
  auto it = gWindowBars.find(hwnd.Value());
  if (!marked || it == gWindowBars.end()) {
    if (!create) {
      // A stand-by with default values, shared by all callers and reset on each use. Read it at
      // once: what is written to it is lost.
      static ScrollState fresh;
      fresh = ScrollState{};
      return &fresh;
    }
    // The mark and a new record are made together, which overwrites what an earlier window with
    // this handle value left behind.
    SetProp(hwnd, kScrollProp, HANDLE(WORD(1)));
    gWindowBars[hwnd.Value()] = WindowBars{};
    it = gWindowBars.find(hwnd.Value());
  }
  return bar == SB_VERT ? &it->second.vert : &it->second.horz;
}

int Clamp(int v, int lo, int hi) {
  return std::max(lo, std::min(v, hi));
}

// The parts of a bar, in the bar's own coordinates.
enum class Part { None, ArrowUp, PageUp, Thumb, PageDown, ArrowDown };

struct Geometry {
  RECT bar{};
  bool vertical = true;
  RECT arrowUp{}, arrowDown{}, track{}, thumb{};
  bool hasThumb = false;
};

// Lays out a bar from its rectangle. Take a vertical bar 16 wide and 200 long with a 16-pixel
// thumb: the arrows take 16 each, the track is 168 and the thumb has 152 pixels of room. At
// position 50 of 0..100 it starts at 16 + 50 * 152 / 100 = 92.
Geometry Measure(const RECT& bar, bool vertical, const ScrollState& s, int thumbPos) {
  Geometry g;
  g.bar = bar;
  g.vertical = vertical;
  int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
  int thick = vertical ? bar.right - bar.left : bar.bottom - bar.top;
  // On a bar too short for two square arrows each gets half the length, so they do not overlap.
  int arrow = std::min(thick, length / 2);
  int thumb = vertical ? GetSystemMetrics(SM_CYVTHUMB) : GetSystemMetrics(SM_CXHTHUMB);
  int trackLen = length - 2 * arrow;
  auto span = [&](int from, int to) {
    return vertical ? RECT{bar.left, bar.top + from, bar.right, bar.top + to}
                    : RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
  };
  g.arrowUp = span(0, arrow);
  g.arrowDown = span(length - arrow, length);
  g.track = span(arrow, length - arrow);
  // The max > min test also guards the division below. Without a thumb the track does not respond
  // to presses, as PartAt returns None there.
  g.hasThumb = trackLen >= thumb && s.max > s.min && s.disabled != ESB_DISABLE_BOTH;
  if (g.hasThumb) {
    int room = trackLen - thumb;
    // The product is formed in 64 bits, since a range of up to 65535 times the room can exceed an
    // int.
    int at =
        arrow + static_cast<int>(static_cast<long long>(Clamp(thumbPos, s.min, s.max) - s.min) *
                                 room / (s.max - s.min));
    g.thumb = span(at, at + thumb);
  }
  return g;
}

Part PartAt(const Geometry& g, POINT p) {
  if (PtInRect(&g.arrowUp, p)) return Part::ArrowUp;
  if (PtInRect(&g.arrowDown, p)) return Part::ArrowDown;
  if (!PtInRect(&g.track, p) || !g.hasThumb) return Part::None;
  if (PtInRect(&g.thumb, p)) return Part::Thumb;
  // On the track but off the thumb, so the side of the thumb decides between the two page areas.
  int at = g.vertical ? p.y : p.x;
  int thumbStart = g.vertical ? g.thumb.top : g.thumb.left;
  return at < thumbStart ? Part::PageUp : Part::PageDown;
}

// The position a thumb dragged by `delta` pixels from `startPos` stands for.
int PosFromDrag(const Geometry& g, const ScrollState& s, int startPos, int delta) {
  int thumb = g.vertical ? g.thumb.bottom - g.thumb.top : g.thumb.right - g.thumb.left;
  int trackLen = g.vertical ? g.track.bottom - g.track.top : g.track.right - g.track.left;
  int room = trackLen - thumb;
  if (room <= 0) return startPos;
  // The reverse of the sum in Measure. With 152 pixels of room and a range of 0..100, a drag of 38
  // pixels adds 38 * 100 / 152 = 25, so 50 becomes 75. The clamp holds the position when the
  // pointer runs past either end.
  long long pos = startPos + static_cast<long long>(delta) * (s.max - s.min) / room;
  return Clamp(static_cast<int>(pos), s.min, s.max);
}

// Window coordinates of a window's non-client bar.
bool WindowBarRect(const Window& w, int bar, RECT& out) {
  if (w.style & WS_MINIMIZE) return false;
  if (bar == SB_VERT && (w.style & WS_VSCROLL)) {
    // The strip is one border narrower than the system metric. PaintWindowScrollBars sizes the
    // corner by the same sum, so the two must change together.
    int cx = GetSystemMetrics(SM_CXVSCROLL) - GetSystemMetrics(SM_CXBORDER);
    out = RECT{w.client.right, w.client.top, w.client.right + cx, w.client.bottom};
    return true;
  }
  if (bar == SB_HORZ && (w.style & WS_HSCROLL)) {
    int cy = GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYBORDER);
    out = RECT{w.client.left, w.client.bottom, w.client.right, w.client.bottom + cy};
    return true;
  }
  return false;
}

void DrawArrow(HDC dc, const RECT& box, bool vertical, bool towardsStart, bool enabled) {
  // A system colour stands in for a brush as its index plus one, as in Windows.
  FillRect(dc, &box, HBRUSH(WORD(COLOR_BTNFACE + 1)));
  FrameRect(dc, &box, HBRUSH(WORD(COLOR_WINDOWFRAME + 1)));
  HBRUSH ink(WORD((enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT) + 1));
  int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  // Four strips of 1, 3, 5 and 7 pixels build the triangle from the tip outwards. Towards the
  // start the tip lies at the centre minus 2 and the strips advance; otherwise it lies at the
  // centre plus 1 and they go back, so both cover the same four lines.
  for (int i = 0; i < 4; ++i) {
    RECT row;
    if (vertical) {
      int y = towardsStart ? cy - 2 + i : cy + 1 - i;
      row = RECT{cx - i, y, cx + i + 1, y + 1};
    } else {
      int x = towardsStart ? cx - 2 + i : cx + 1 - i;
      row = RECT{x, cy - i, x + 1, cy + i + 1};
    }
    FillRect(dc, &row, ink);
  }
}

// The thumb comes last because it lies on top of the track. An arrow is greyed when it is disabled
// or when the range is empty.
void DrawBar(HDC dc, const Geometry& g, const ScrollState& s) {
  FillRect(dc, &g.track, HBRUSH(WORD(COLOR_SCROLLBAR + 1)));
  FrameRect(dc, &g.bar, HBRUSH(WORD(COLOR_WINDOWFRAME + 1)));
  DrawArrow(dc, g.arrowUp, g.vertical, true, !(s.disabled & ESB_DISABLE_LTUP) && s.max > s.min);
  DrawArrow(dc, g.arrowDown, g.vertical, false, !(s.disabled & ESB_DISABLE_RTDN) && s.max > s.min);
  if (g.hasThumb) {
    FillRect(dc, &g.thumb, HBRUSH(WORD(COLOR_BTNFACE + 1)));
    FrameRect(dc, &g.thumb, HBRUSH(WORD(COLOR_WINDOWFRAME + 1)));
  }
}

void Redraw(HWND hwnd, int bar) {
  if (!IsWindowVisible(hwnd)) return;
  // A control is marked invalid and drawn at its next WM_PAINT, while a window's own bars are
  // painted at once.
  if (bar == SB_CTL)
    InvalidateRect(hwnd, nullptr, TRUE);
  else
    PaintWindowScrollBars(hwnd);
}

// Hides or shows a window's own bar by its style bit; the client area
// follows.
void SetBarStyle(HWND hwnd, int bar, bool show) {
  Window* w = PeekWindow(hwnd);
  if (!w) return;
  // Any bar other than SB_VERT or SB_HORZ means both.
  DWORD bits = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL | WS_HSCROLL;
  DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  if (style == w->style) return;
  w->style = style;
  // Changing the style bits moves nothing by itself; SWP_FRAMECHANGED has the client area worked
  // out anew. This can run window procedures, so callers must look the window up again afterwards.
  SetWindowPos(hwnd, HWND(), 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// One press on a bar, tracked until the button goes up.
struct Tracker {
  HWND hwnd;    // the window that shows the bar (the control itself)
  int bar;      // SB_VERT, SB_HORZ or SB_CTL
  HWND notify;  // receives WM_VSCROLL/WM_HSCROLL
  bool vertical;
  Part part = Part::None;
  POINT start{};
  // Where the thumb stood when it was pressed. Drags are measured from here.
  int startPos = 0;
  // The position last reported during a drag, which may differ from the stored one until the owner
  // sets it.
  int trackPos = 0;
  bool done = false;
};

// Measures the bar afresh for each message, since the owner may resize the window, change the
// range or hide the bar in answer to a notification. False means there is no bar left to track.
bool BarGeometry(const Tracker& t, Geometry& g) {
  Window* w = PeekWindow(t.hwnd);
  ScrollState* s = StateOf(t.hwnd, t.bar, false);
  if (!w || !s) return false;
  RECT r;
  if (t.bar == SB_CTL)
    r = w->client;
  else if (!WindowBarRect(*w, t.bar, r))
    return false;
  g = Measure(r, t.vertical, *s, t.part == Part::Thumb ? t.trackPos : s->pos);
  return true;
}

// The position goes in the low word and the control's handle in the high word, which is zero for a
// window's own bar.
void Notify(const Tracker& t, WPARAM code, int pos) {
  HWND ctl = t.bar == SB_CTL ? t.hwnd : HWND();
  SendMessage(t.notify, t.vertical ? WM_VSCROLL : WM_HSCROLL, code,
              MAKELPARAM(static_cast<WORD>(pos), ctl.Value()));
}

WPARAM CodeOf(Part p) {
  switch (p) {
    case Part::ArrowUp:
      return SB_LINEUP;
    case Part::ArrowDown:
      return SB_LINEDOWN;
    case Part::PageUp:
      return SB_PAGEUP;
    default:
      return SB_PAGEDOWN;
  }
}

// Window coordinates of `hwnd` for a point in its client coordinates.
POINT ClientToWindowPoint(HWND hwnd, POINT p) {
  if (Window* w = PeekWindow(hwnd)) {
    p.x += w->client.left;
    p.y += w->client.top;
  }
  return p;
}

// Handles the messages of the modal loop during a press. True means the press has used the message
// up, false leaves it to the loop.
bool TrackerTakes(Tracker& t, MSG& msg) {
  if (msg.hwnd != t.hwnd) return false;
  Geometry g;
  if (!BarGeometry(t, g)) {
    t.done = true;
    return false;
  }
  // With the mouse captured the pointer can be left of or above the window, so the words are read
  // as signed: 0xFFFB is -5.
  POINT p = ClientToWindowPoint(t.hwnd, POINT{static_cast<SHORT>(LOWORD(msg.lParam)),
                                              static_cast<SHORT>(HIWORD(msg.lParam))});
  switch (msg.message) {
    case WM_MOUSEMOVE:
      if (t.part == Part::Thumb) {
        int delta = t.vertical ? p.y - t.start.y : p.x - t.start.x;
        ScrollState* s = StateOf(t.hwnd, t.bar, false);
        // Uses the whole distance from the press and not the step since the last move, so rounding
        // errors do not add up.
        int pos = PosFromDrag(g, *s, t.startPos, delta);
        // Small moves that come to the same position send nothing.
        if (pos != t.trackPos) {
          t.trackPos = pos;
          Notify(t, SB_THUMBTRACK, pos);
          Redraw(t.hwnd, t.bar);
        }
      }
      return true;
    case WM_LBUTTONUP:
      // The timer goes first, so that no repeat follows the release.
      KillTimer(t.hwnd, kRepeatTimer);
      if (t.part == Part::Thumb) Notify(t, SB_THUMBPOSITION, t.trackPos);
      t.done = true;
      // The owner may have destroyed its window while answering SB_THUMBPOSITION.
      if (IsWindow(t.notify)) Notify(t, SB_ENDSCROLL, 0);
      return true;
    case WM_TIMER: {
      if (msg.wParam != kRepeatTimer) return false;
      if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
        KillTimer(t.hwnd, kRepeatTimer);
        t.done = true;
        return true;
      }
      // The lParam of a timer message holds no point, so the cursor is asked for its position.
      POINT screen;
      GetCursorPos(&screen);
      ScreenToClient(t.hwnd, &screen);
      // Off the pressed part the repeat pauses but the timer runs on, so it resumes when the
      // pointer returns. Paging also stops once the thumb has moved under the pointer.
      if (PartAt(g, ClientToWindowPoint(t.hwnd, screen)) == t.part) {
        ScrollState* s = StateOf(t.hwnd, t.bar, false);
        Notify(t, CodeOf(t.part), s ? s->pos : 0);
      }
      // Setting the same timer again turns the first 400 ms delay into the steady 100 ms pace.
      SetTimer(t.hwnd, kRepeatTimer, kRepeatMs, nullptr);
      return true;
    }
    // Further presses are swallowed so that they cannot start a second tracking inside this one.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      return true;
    default:
      return false;
  }
}

// Runs the press at `windowPoint` (window coordinates of t.hwnd).
bool Track(Tracker& t, POINT windowPoint) {
  Geometry g;
  if (!BarGeometry(t, g)) return false;
  ScrollState* s = StateOf(t.hwnd, t.bar, false);
  t.part = PartAt(g, windowPoint);
  // True here means the press was on the bar and is dealt with, though there is nothing to scroll.
  if (t.part == Part::None || s->max <= s->min) return true;
  if ((t.part == Part::ArrowUp && (s->disabled & ESB_DISABLE_LTUP)) ||
      (t.part == Part::ArrowDown && (s->disabled & ESB_DISABLE_RTDN)))
    return true;
  t.start = windowPoint;
  t.startPos = t.trackPos = s->pos;
  if (t.part != Part::Thumb) {
    // The first step is sent at once, before the capture and the loop; the timer covers the
    // repeats. The thumb sends nothing until it moves.
    Notify(t, CodeOf(t.part), s->pos);
    // The owner may destroy the window while answering.
    if (!IsWindow(t.hwnd)) return true;
    SetTimer(t.hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
  }
  // Capture brings in moves and the release even when the pointer has left the window.
  SetCapture(t.hwnd);
  ModalLoop loop;
  loop.owner = t.hwnd;
  loop.loopWindow = t.hwnd;
  loop.filterCode = MSGF_SCROLLBAR;
  loop.disableOwner = false;
  loop.sendEnterIdle = false;
  // Losing the capture to another window ends the press just as a release does.
  loop.done = [&t] { return t.done || !IsWindow(t.hwnd) || GetCapture() != t.hwnd; };
  loop.preTranslate = [&t](MSG& msg) { return TrackerTakes(t, msg); };
  HWND hwnd = t.hwnd;
  loop.onExit = [hwnd] {
    if (IsWindow(hwnd)) KillTimer(hwnd, kRepeatTimer);
    // The capture is let go only if this window still holds it, so one taken by another window is
    // left in place.
    if (GetCapture() == hwnd) ReleaseCapture();
  };
  RunModalLoop(loop);
  if (IsWindow(t.hwnd)) Redraw(t.hwnd, t.bar);
  return true;
}

// ---------------------------------------------------------------------------
// The "scrollbar" control

bool Vertical(HWND hwnd) {
  return (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0;
}

void ControlKey(HWND hwnd, WPARAM vk) {
  ScrollState* s = StateOf(hwnd, SB_CTL, false);
  if (!s) return;
  WPARAM code;
  switch (vk) {
    case VK_UP:
    case VK_LEFT:
      code = SB_LINEUP;
      break;
    case VK_DOWN:
    case VK_RIGHT:
      code = SB_LINEDOWN;
      break;
    case VK_PRIOR:
      code = SB_PAGEUP;
      break;
    case VK_NEXT:
      code = SB_PAGEDOWN;
      break;
    case VK_HOME:
      code = SB_TOP;
      break;
    case VK_END:
      code = SB_BOTTOM;
      break;
    default:
      return;
  }
  // This tracker is never run; it only tells Notify where to send. The position itself stays as it
  // is until the owner sets it.
  Tracker t{hwnd, SB_CTL, GetParent(hwnd), Vertical(hwnd)};
  Notify(t, code, s->pos);
  if (IsWindow(hwnd) && IsWindow(t.notify)) Notify(t, SB_ENDSCROLL, 0);
}

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      gControls[hwnd.Value()] = ScrollState{};
      return 0;
    case WM_NCDESTROY:
      // The handle value may be given to a later window, so the entry must go with this one.
      gControls.erase(hwnd.Value());
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      if (ScrollState* s = StateOf(hwnd, SB_CTL, false))
        DrawBar(dc, Measure(r, Vertical(hwnd), *s, s->pos), *s);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // The arrows and the track together cover the whole bar, so erasing first would only add
      // flicker.
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      Tracker t{hwnd, SB_CTL, GetParent(hwnd), Vertical(hwnd)};
      Track(t, ClientToWindowPoint(hwnd, POINT{static_cast<SHORT>(LOWORD(lParam)),
                                               static_cast<SHORT>(HIWORD(lParam))}));
      return 0;
    }
    case WM_KEYDOWN:
      ControlKey(hwnd, wParam);
      return 0;
    case WM_GETDLGCODE:
      return 0x0001;  // the arrow keys
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case SBM_SETPOS:
      return SetScrollPos(hwnd, SB_CTL, static_cast<SHORT>(wParam), static_cast<BOOL>(lParam));
    case SBM_GETPOS:
      return GetScrollPos(hwnd, SB_CTL);
    case SBM_SETRANGE:
      // The low word is the minimum and the high word the maximum. Both are read as signed, so
      // 0xFFF6 gives -10.
      SetScrollRange(hwnd, SB_CTL, static_cast<SHORT>(LOWORD(lParam)),
                     static_cast<SHORT>(HIWORD(lParam)), static_cast<BOOL>(wParam));
      return 0;
    case SBM_GETRANGE: {
      int lo = 0, hi = 0;
      GetScrollRange(hwnd, SB_CTL, &lo, &hi);
      return MAKELRESULT(static_cast<WORD>(lo), static_cast<WORD>(hi));
    }
    case SBM_ENABLE_ARROWS:
      return EnableScrollBar(hwnd, SB_CTL, wParam);
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterScrollBarClass() {
  RegisterControlClass("scrollbar", ScrollBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW);
}

// The result tells whether the window has bars of its own, not whether they were drawn: a hidden
// window still gives true.
bool PaintWindowScrollBars(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  if (!w || !(w->style & (WS_VSCROLL | WS_HSCROLL)) || (w->style & WS_MINIMIZE)) return false;
  if (!IsWindowVisible(hwnd)) return true;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return true;
  for (int bar : {SB_VERT, SB_HORZ}) {
    RECT r;
    if (!WindowBarRect(*w, bar, r)) continue;
    ScrollState* s = StateOf(hwnd, bar, false);
    DrawBar(dc, Measure(r, bar == SB_VERT, *s, s->pos), *s);
  }
  // With both bars shown, neither covers the square where they meet.
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
    RECT corner{w->client.right, w->client.bottom,
                w->client.right + GetSystemMetrics(SM_CXVSCROLL) - GetSystemMetrics(SM_CXBORDER),
                w->client.bottom + GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYBORDER)};
    FillRect(dc, &corner, HBRUSH(WORD(COLOR_BTNFACE + 1)));
  }
  ReleaseDC(hwnd, dc);
  return true;
}

bool TrackWindowScrollBar(HWND hwnd, int hitTest, POINT screen) {
  Window* w = PeekWindow(hwnd);
  int bar = hitTest == HTVSCROLL ? SB_VERT : hitTest == HTHSCROLL ? SB_HORZ : -1;
  RECT r;
  if (!w || bar < 0 || !WindowBarRect(*w, bar, r)) return false;
  // Makes a lasting record before tracking, so that the press does not work on the shared default
  // state.
  StateOf(hwnd, bar, true);
  RECT wr = ScreenRect(*w);
  Tracker t{hwnd, bar, hwnd, bar == SB_VERT};
  // Turns the screen point into window coordinates. A press at (130, 90) on a window placed at
  // (100, 50) becomes (30, 40).
  return Track(t, POINT{screen.x - wr.left, screen.y - wr.top});
}

bool TrackScrollBarPress(HWND hwnd, WPARAM hitTest, LPARAM lParam) {
  return (hitTest == HTVSCROLL || hitTest == HTHSCROLL) &&
         TrackWindowScrollBar(
             hwnd, hitTest,
             POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
}

}  // namespace platform::user

using namespace platform::user;

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  if (!LookupWindow(hwnd, "SetScrollPos")) return 0;
  ScrollState* s = StateOf(hwnd, bar, true);
  if (!s) return 0;
  int previous = s->pos;
  // A position outside the range is moved to its nearest end: 150 in 0..100 is stored as 100. The
  // old position is returned either way.
  s->pos = Clamp(pos, s->min, s->max);
  if (redraw && s->pos != previous) Redraw(hwnd, bar);
  return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
  if (!LookupWindow(hwnd, "GetScrollPos")) return 0;
  ScrollState* s = StateOf(hwnd, bar, false);
  return s ? s->pos : 0;
}

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  if (!LookupWindow(hwnd, "SetScrollRange")) return;
  ScrollState* s = StateOf(hwnd, bar, true);
  if (!s) return;
  minPos = Clamp(minPos, -kRangeLimit - 1, kRangeLimit);
  maxPos = Clamp(maxPos, -kRangeLimit - 1, kRangeLimit);
  if (maxPos < minPos) std::swap(minPos, maxPos);
  // Must be worked out before the new values are stored.
  const bool same = s->min == minPos && s->max == maxPos && s->pos == Clamp(s->pos, minPos, maxPos);
  s->min = minPos;
  s->max = maxPos;
  s->pos = Clamp(s->pos, minPos, maxPos);
  if (bar != SB_CTL) {
    // The range decides whether a window's own bar is shown: 0..0 hides it and gives its space to
    // the client area, 0..50 brings it back.
    SetBarStyle(hwnd, bar, maxPos > minPos);
    // The style change can run window code that destroys the window.
    if (!PeekWindow(hwnd)) return;
  }
  // A bar whose range and position stay as they were looks as it did.
  if (redraw && !same) Redraw(hwnd, bar);
}

void GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
  // Without a window or state both results are 0, and either pointer may be null.
  int lo = 0, hi = 0;
  if (LookupWindow(hwnd, "GetScrollRange"))
    if (ScrollState* s = StateOf(hwnd, bar, false)) {
      lo = s->min;
      hi = s->max;
    }
  if (minPos) *minPos = lo;
  if (maxPos) *maxPos = hi;
}

void ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!LookupWindow(hwnd, "ShowScrollBar")) return;
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOWNA : SW_HIDE);
    return;
  }
  if (bar != SB_VERT && bar != SB_HORZ && bar != SB_BOTH) return;
  if (bar == SB_BOTH) {
    // One record holds both bars, so making it for SB_VERT serves SB_HORZ as well.
    StateOf(hwnd, SB_VERT, true);
  } else {
    StateOf(hwnd, bar, true);
  }
  SetBarStyle(hwnd, bar, show != FALSE);
  if (show) PaintWindowScrollBars(hwnd);
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
  if (!LookupWindow(hwnd, "EnableScrollBar")) return FALSE;
  bool changed = false;
  for (int b : {SB_VERT, SB_HORZ, SB_CTL}) {
    // SB_BOTH stands for the window's two own bars and leaves out SB_CTL.
    if (!(b == bar || (bar == SB_BOTH && b != SB_CTL))) continue;
    ScrollState* s = StateOf(hwnd, b, true);
    if (!s) continue;
    UINT flags = arrows & ESB_DISABLE_BOTH;
    if (s->disabled != flags) {
      s->disabled = flags;
      changed = true;
      Redraw(hwnd, b);
    }
  }
  // TRUE means that at least one bar changed; setting the flags it already has gives FALSE.
  return changed ? TRUE : FALSE;
}
