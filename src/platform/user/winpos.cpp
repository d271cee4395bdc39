// Window position, size, z-order and visibility: SetWindowPos with its
// WM_WINDOWPOSCHANGING/WM_NCCALCSIZE/WM_WINDOWPOSCHANGED sequence,
// ShowWindow (WM_SHOWWINDOW; WM_SIZE and WM_MOVE on the first show),
// minimising and maximising, coordinates, the default non-client layout,
// hit windows under a point and the draw targets of GDI.
#include <algorithm>

#include "layer_log.h"
#include "platform/display/display.h"
#include "platform/display/surface.h"
#include "platform/user/user_internal.h"
#include "platform/user/user_private.h"

namespace platform::user {

namespace {

// Filled in through SetMenuHooks. Until then barHeight tests as unset, and DefaultClientRect
// reserves no room for a menu bar.
MenuHooks gMenuHooks;

RECT Offset(RECT r, int dx, int dy) {
  OffsetRect(&r, dx, dy);
  return r;
}

int Width(const RECT& r) {
  return r.right - r.left;
}
int Height(const RECT& r) {
  return r.bottom - r.top;
}

// Invalidates what `hwnd` covered in its parent: the parent and every
// sibling below it there.
void ExposeInParent(Window& w, const RECT& area) {
  Window* parent = PeekWindow(w.parent);
  if (!parent || parent == Desktop() || RectRegion::Empty(area)) return;
  InvalidateRect(parent->self, &area, TRUE);
  bool below = false;
  for (HWND s : std::vector<HWND>(parent->children)) {
    if (s == w.self) {
      below = true;
      continue;
    }
    Window* sw = PeekWindow(s);
    if (!below || !sw || !(sw->style & WS_VISIBLE)) continue;
    RECT inter;
    if (!IntersectRect(&inter, &area, &sw->rect)) continue;
    // The overlap is in the parent's client coordinates, but InvalidateRect takes the sibling's
    // own. With the sibling at (50,50) and its client area 2 pixels in, an overlap starting at
    // (60,60) becomes (8,8).
    RECT local = Offset(inter, -sw->rect.left - sw->client.left, -sw->rect.top - sw->client.top);
    InvalidateRect(s, &local, TRUE);
    // The overlap may also cover the sibling's border or caption, which a client invalidation does
    // not reach.
    sw->ncPaintPending = true;
  }
}

void InvalidateWhole(Window& w) {
  w.ncPaintPending = true;
  InvalidateRect(w.self, nullptr, TRUE);
}

// Moves `w` to its new place among its siblings. The children list runs from front to back, so
// inserting right behind `after` puts `w` just below it. HWND_TOPMOST and HWND_NOTOPMOST also
// change the topmost flag, which must be set before Link places the window. An `after` that is not
// a sibling falls through to Link as well.
void Relink(Window& w, HWND after) {
  Window* parent = PeekWindow(w.parent);
  if (!parent) return;
  if (after == HWND_TOPMOST) w.topmost = true;
  if (after == HWND_NOTOPMOST) w.topmost = false;
  if (after != HWND_BOTTOM && after != HWND_TOP && after != HWND_TOPMOST &&
      after != HWND_NOTOPMOST) {
    auto& list = parent->children;
    list.erase(std::remove(list.begin(), list.end(), w.self), list.end());
    auto it = std::find(list.begin(), list.end(), after);
    if (it != list.end()) {
      list.insert(it + 1, w.self);
      return;
    }
  }
  Link(*parent, w, after == HWND_BOTTOM);
}

// Reports the client size and the client origin, the latter in the same coordinates as the
// window's rect. A window at (100,100) whose client area starts at (4,23) reports (104,123) in
// WM_MOVE.
void SendSizeMove(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  if (!w) return;
  // Cleared before any message goes out, so a handler that calls ShowWindow again does not start a
  // second round.
  w->needSizeMove = false;
  WPARAM kind = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                           : SIZE_RESTORED;
  RECT c = w->client;
  RECT origin = Offset(c, w->rect.left, w->rect.top);
  SendMessage(hwnd, WM_SIZE, kind,
              MAKELPARAM(static_cast<WORD>(Width(c)), static_cast<WORD>(Height(c))));
  if (!PeekWindow(hwnd)) return;
  SendMessage(hwnd, WM_MOVE, 0,
              MAKELPARAM(static_cast<WORD>(origin.left), static_cast<WORD>(origin.top)));
}

// Searches front to back and depth first: a window's children are asked before the window itself,
// and the first one that accepts the point wins. `out` and `hit` are written only when the result
// is true.
bool HitIn(const std::vector<HWND>& list, POINT screen, HWND& out, int& hit) {
  // WM_NCHITTEST handlers may create, destroy or reorder windows, so the loop walks a copy and
  // looks up each handle afresh.
  for (HWND h : std::vector<HWND>(list)) {
    Window* w = PeekWindow(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    RECT r = ScreenRect(*w);
    if (!PtInRect(&r, screen)) continue;
    bool child = (w->style & WS_CHILD) != 0;
    // A disabled child lets the point through to whatever lies behind it or to its parent. A
    // disabled top-level window ends the search with HTERROR, so windows behind it are not
    // reached.
    if (w->style & WS_DISABLED) {
      if (child) continue;
      out = h;
      hit = HTERROR;
      return true;
    }
    RECT c = ScreenClientRect(*w);
    if (PtInRect(&c, screen) && !(w->style & WS_MINIMIZE) && HitIn(w->children, screen, out, hit))
      return true;
    // Coordinates travel as 16-bit halves. A screen x of -5 is sent as 0xFFFB, so the receiver has
    // to sign-extend it.
    LRESULT ht = SendMessage(h, WM_NCHITTEST, 0,
                             MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
    if (!PeekWindow(h)) continue;
    // HTTRANSPARENT passes the point on to the next sibling below.
    if (ht == HTTRANSPARENT) continue;
    out = h;
    hit = static_cast<int>(ht);
    return true;
  }
  return false;
}

}  // namespace

void SetMenuHooks(const MenuHooks& hooks) {
  gMenuHooks = hooks;
}
const MenuHooks& GetMenuHooks() {
  return gMenuHooks;
}

// A window's rect is relative to its parent's client area, and its client rect is relative to its
// own top left corner. This function and ScreenClientRect call each other up the parent chain
// until the desktop or a window without a parent. A child at (10,10), in a parent at (100,100)
// whose client area starts at (4,23), comes out at (114,133).
RECT ScreenRect(const Window& w) {
  if (&w == Desktop()) return w.rect;
  Window* p = PeekWindow(w.parent);
  if (!p) return w.rect;
  RECT pc = ScreenClientRect(*p);
  return Offset(w.rect, pc.left, pc.top);
}

RECT ScreenClientRect(const Window& w) {
  RECT r = ScreenRect(w);
  return Offset(w.client, r.left, r.top);
}

MINMAXINFO DefaultMinMaxInfo(const Window& w) {
  MINMAXINFO m{};
  int fx = 0, fy = 0;
  if (w.style & WS_THICKFRAME) {
    fx = GetSystemMetrics(SM_CXFRAME);
    fy = GetSystemMetrics(SM_CYFRAME);
  } else if (w.style & WS_BORDER) {
    fx = GetSystemMetrics(SM_CXBORDER);
    fy = GetSystemMetrics(SM_CYBORDER);
  }
  RECT area = Desktop()->rect;
  if (w.style & WS_CHILD)
    if (Window* p = PeekWindow(w.parent)) area = RECT{0, 0, Width(p->client), Height(p->client)};
  // A maximised window is larger than the area by one frame on each side and starts at minus the
  // frame, which pushes the frame out of view. An area 1024 wide with a 4-pixel frame gives a
  // width of 1032 at x = -4.
  m.ptMaxSize = POINT{Width(area) + 2 * fx, Height(area) + 2 * fy};
  m.ptMaxPosition = POINT{-fx, -fy};
  m.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  m.ptMaxTrackSize = POINT{Width(Desktop()->rect) + 2 * fx, Height(Desktop()->rect) + 2 * fy};
  return m;
}

// The order of the tests decides when several styles are set: a sizing frame wins over a dialog
// frame, which wins over a thin border.
SIZE FrameBorder(const Window& w) {
  if (w.style & WS_THICKFRAME)
    return SIZE{GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)};
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so this matches only WS_DLGFRAME without
  // WS_BORDER. A captioned window without a dialog or sizing frame gets the thin border below.
  if ((w.style & WS_CAPTION) == WS_DLGFRAME || (w.exStyle & WS_EX_DLGMODALFRAME))
    return SIZE{GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME)};
  if (w.style & WS_BORDER)
    return SIZE{GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER)};
  return SIZE{0, 0};
}

int CaptionHeight(const Window& w) {
  // Both bits must be set; WS_BORDER or WS_DLGFRAME alone gives no caption.
  if ((w.style & WS_CAPTION) != WS_CAPTION) return 0;
  return GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
}

// Returns the client area in the coordinates of `windowRect`, taking off the border, caption, menu
// bar and scroll bars in that order. The menu bar is measured after the border because its height
// depends on the width left, and before the scroll bars because it runs above them. A minimised
// window gets an empty client area at its top left corner.
RECT DefaultClientRect(const Window& w, const RECT& windowRect) {
  RECT c = windowRect;
  if (w.style & WS_MINIMIZE) return RECT{c.left, c.top, c.left, c.top};
  SIZE border = FrameBorder(w);
  InflateRect(&c, -border.cx, -border.cy);
  c.top += CaptionHeight(w);
  if (!(w.style & WS_CHILD) && w.menu && gMenuHooks.barHeight)
    c.top += gMenuHooks.barHeight(w.self, w.menu, Width(c));
  // The scroll bar shares one border line with the frame, so a 17-pixel bar and a 1-pixel border
  // take 16 pixels. The horizontal bar works the same way.
  if (w.style & WS_VSCROLL)
    c.right -= GetSystemMetrics(SM_CXVSCROLL) - GetSystemMetrics(SM_CXBORDER);
  if (w.style & WS_HSCROLL)
    c.bottom -= GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYBORDER);
  // A window smaller than its own decorations ends up with an empty client area, not an inverted
  // one.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

namespace {
// Stores a client rect, given in the coordinates of `w.rect`, relative to the window's corner.
// `w.rect` must already hold the new position: with the window at x = 100, a client left of 104 is
// stored as 4. A WM_NCCALCSIZE handler can return an inverted rect, hence the clamping.
void ApplyClient(Window& w, RECT clientInParent) {
  RECT c = Offset(clientInParent, -w.rect.left, -w.rect.top);
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  w.client = c;
}
}  // namespace

void RecalcNonClient(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  if (!w) return;
  RECT r = w->rect;
  // With FALSE the message carries a single RECT: the window rect goes in and the client rect
  // comes back in the same variable.
  SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
  if ((w = PeekWindow(hwnd))) ApplyClient(*w, r);
}

void BringToTopInternal(HWND hwnd) {
  if (Window* w = PeekWindow(hwnd)) Relink(*w, HWND_TOP);
}

// Goes through SetWindowPos so that the area behind is repainted and focus, capture and activation
// leave the window as for any other hide.
void HideForDestroy(HWND hwnd) {
  SetWindowPos(hwnd, HWND(), 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND HitWindow(POINT screen, int* hitTest) {
  HWND out;
  int hit = HTNOWHERE;
  if (!HitIn(Desktop()->children, screen, out, hit)) {
    out = GetDesktopWindow();
    hit = HTCLIENT;
  }
  if (hitTest) *hitTest = hit;
  return out;
}

// Describes where drawing for `hwnd` lands. Child windows have no target of their own here: they
// draw into the surface of their top-level window, so the origin and visible region are in that
// surface's coordinates. A hidden window still returns true, but with an empty region, so its
// drawing has no effect.
bool GetDrawTarget(HWND hwnd, bool wholeWindow, DrawTarget& out) {
  Window* w = PeekWindow(hwnd);
  if (!w || w == Desktop()) return false;
  HWND top = TopLevelOf(hwnd);
  Window* tw = PeekWindow(top);
  if (!tw || !tw->surface) return false;
  RECT topScreen = ScreenRect(*tw);
  auto toSurface = [&](RECT r) { return Offset(r, -topScreen.left, -topScreen.top); };
  RECT win = toSurface(ScreenRect(*w));
  RECT cli = toSurface(ScreenClientRect(*w));
  out.topLevel = top;
  out.surface = tw->surface.get();
  out.origin = wholeWindow ? POINT{win.left, win.top} : POINT{cli.left, cli.top};
  out.visible = RectRegion(wholeWindow ? win : cli);
  out.visible.Intersect(RECT{0, 0, tw->surface->Width(), tw->surface->Height()});
  if (!IsWindowVisible(hwnd)) {
    out.visible.Clear();
    return true;
  }
  if (w->style & WS_CLIPCHILDREN)
    for (HWND c : w->children)
      if (Window* cw = PeekWindow(c); cw && (cw->style & WS_VISIBLE))
        out.visible.Subtract(toSurface(ScreenRect(*cw)));
  // Each step up clips to the parent's client area and, where the current window has
  // WS_CLIPSIBLINGS, cuts out the visible siblings in front of it. The walk ends at the top-level
  // window, so other top-level windows do not clip the drawing.
  for (Window* cur = w; cur && cur != tw;) {
    Window* p = PeekWindow(cur->parent);
    if (!p) break;
    out.visible.Intersect(toSurface(ScreenClientRect(*p)));
    if (cur->style & WS_CLIPSIBLINGS)
      for (HWND s : p->children) {
        // The list runs front to back, so everything from here on lies behind and covers nothing.
        if (s == cur->self) break;
        if (Window* sw = PeekWindow(s); sw && (sw->style & WS_VISIBLE))
          out.visible.Subtract(toSurface(ScreenRect(*sw)));
      }
    cur = p;
  }
  return true;
}

void SurfaceChanged(HWND topLevel, const RECT& surfaceRect) {
  display::CurrentBackend().SurfaceChanged(topLevel, surfaceRect);
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = LookupWindow(hwnd, "SetWindowPos");
  if (!w || w == Desktop()) return FALSE;
  // Fills in the current values so that WM_WINDOWPOSCHANGING handlers see real coordinates even
  // when the caller passed zeros.
  if (flags & SWP_NOMOVE) {
    x = w->rect.left;
    y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    cx = Width(w->rect);
    cy = Height(w->rect);
  }
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
  SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // The handler may have destroyed the window or edited `wp`. From here on the position, size,
  // order and flags come from `wp`, and `w` is looked up again after messages that could
  // invalidate it.
  if (!(w = PeekWindow(hwnd))) return FALSE;
  flags = wp.flags;

  RECT oldRect = w->rect;
  RECT newRect{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
  // Compares real rectangles and not the flags, so a request for the present position counts as no
  // move.
  bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  bool sized = Width(newRect) != Width(oldRect) || Height(newRect) != Height(oldRect);
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  bool show = (flags & SWP_SHOWWINDOW) && !wasVisible;
  bool hide = (flags & SWP_HIDEWINDOW) && wasVisible;
  bool top = IsTopLevel(*w);

  if (!(flags & SWP_NOZORDER)) Relink(*w, wp.hwndInsertAfter);

  if (moved || sized || (flags & SWP_FRAMECHANGED)) {
    if (wasVisible && !(flags & SWP_NOREDRAW)) ExposeInParent(*w, oldRect);
    w->rect = newRect;
    // rgrc[0] goes in as the new window rect and comes back as the new client rect. The other two
    // carry the old window and old client rects, all in the parent's coordinates. `w->rect` is
    // already updated, as ApplyClient needs.
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = newRect;
    params.rgrc[1] = oldRect;
    params.rgrc[2] = Offset(w->client, oldRect.left, oldRect.top);
    params.lppos = &wp;
    SendMessage(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    if (!(w = PeekWindow(hwnd))) return FALSE;
    ApplyClient(*w, params.rgrc[0]);
    if (w->surface && sized) w->surface->Resize(Width(newRect), Height(newRect));
    if (top && moved) display::CurrentBackend().TopLevelMoved(hwnd, ScreenRect(*w));
    // A top-level window that only moved keeps its surface contents and needs no repaint. A moved
    // child lands on another part of the shared surface and must be drawn again.
    if (!(flags & SWP_NOREDRAW) && (sized || !top || (flags & SWP_FRAMECHANGED)))
      InvalidateWhole(*w);
  }

  // Children that carry WS_VISIBLE could not be seen while this window was hidden, so they are
  // marked for painting with it.
  if (show) {
    w->style |= WS_VISIBLE;
    InvalidateWhole(*w);
    for (HWND c : w->children)
      if (Window* cw = PeekWindow(c); cw && (cw->style & WS_VISIBLE)) InvalidateWhole(*cw);
    if (top) display::CurrentBackend().TopLevelShown(hwnd, true);
  } else if (hide) {
    w->style &= ~WS_VISIBLE;
    ExposeInParent(*w, w->rect);
    if (top) display::CurrentBackend().TopLevelShown(hwnd, false);
    // A hidden window must not keep input: a child hands focus to its parent, capture is released
    // if it lies in this window or below it, and an active top-level window passes activation on.
    // These calls can run handlers, so `w` is fetched again afterwards.
    HWND focus = GetFocus();
    if (!top && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(w->parent);
    if (GetCapture() == hwnd || IsChild(hwnd, GetCapture())) ReleaseCapture();
    if (top && GetActiveWindow() == hwnd) ActivateNextTopLevel(hwnd);
  }
  if (!(w = PeekWindow(hwnd))) return FALSE;

  if (!top && !(flags & SWP_NOACTIVATE) && !hide) {
    SendMessage(hwnd, WM_CHILDACTIVATE, 0, 0);
    if (!(w = PeekWindow(hwnd))) return FALSE;
  }
  // The style is read after the show step, so a window made visible by this very call can be
  // activated.
  if (top && !(flags & SWP_NOACTIVATE) && !hide && (w->style & WS_VISIBLE) &&
      !(w->style & WS_DISABLED))
    SetActiveWindow(hwnd);
  if (!(w = PeekWindow(hwnd))) return FALSE;

  // Tells WM_WINDOWPOSCHANGED what really changed. The coordinates are read back from the window
  // because handlers may have moved it again in the meantime.
  if (!moved) wp.flags |= SWP_NOMOVE;
  if (!sized) wp.flags |= SWP_NOSIZE;
  wp.x = w->rect.left;
  wp.y = w->rect.top;
  wp.cx = Width(w->rect);
  wp.cy = Height(w->rect);
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, HWND(), x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is left out, so a visible, enabled top-level window is also activated and a child
// receives WM_CHILDACTIVATE.
BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Returns whether the window was visible before the call, not whether the call succeeded. The
// command is turned into a target rect, style bits and flags, and one SetWindowPos call then
// applies them. The flags start out as "change nothing", and the branches below lift that for
// position and size when the window state changes.
BOOL ShowWindow(HWND hwnd, int command) {
  Window* w = LookupWindow(hwnd, "ShowWindow");
  if (!w || w == Desktop()) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
  bool child = (w->style & WS_CHILD) != 0;
  UINT flags = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
  RECT target = w->rect;

  if (command == SW_HIDE) {
    if (!wasVisible) return FALSE;
    SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
    SetWindowPos(hwnd, HWND(), 0, 0, 0, 0, flags | SWP_HIDEWINDOW | SWP_NOACTIVATE);
    return wasVisible;
  }

  bool activate = !child;
  switch (command) {
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
      activate = false;
      break;
    default:
      break;
  }
  bool maximize = command == SW_SHOWMAXIMIZED;
  bool minimize =
      command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE;
  bool restore = command == SW_SHOWNORMAL || command == SW_RESTORE || command == SW_SHOWNOACTIVATE;

  if (maximize && !(w->style & WS_MAXIMIZE)) {
    // The normal rect is saved only when leaving the normal state. For a window at (50,50) that is
    // maximised and then minimised, the second step skips the save, so `restored` still holds
    // (50,50).
    if (!(w->style & WS_MINIMIZE)) w->restored = w->rect;
    MINMAXINFO mmi = DefaultMinMaxInfo(*w);
    // Handlers may change the defaults; only the maximised position and size are used here.
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (!(w = PeekWindow(hwnd))) return FALSE;
    w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
    target = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                  mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
    flags = (flags & ~(SWP_NOMOVE | SWP_NOSIZE)) | SWP_FRAMECHANGED;
  } else if (minimize && !(w->style & WS_MINIMIZE)) {
    if (!(w->style & WS_MAXIMIZE)) w->restored = w->rect;
    w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    // Minimised windows go to the bottom left corner of the parent's client area or the desktop.
    // With a height of 768 and a 32-pixel icon the rect is (0,736)-(32,768).
    int areaBottom = child ? (PeekWindow(w->parent) ? Height(PeekWindow(w->parent)->client) : 0)
                           : Height(Desktop()->rect);
    target = RECT{0, areaBottom - cy, cx, areaBottom};
    // SWP_FRAMECHANGED forces a new client calculation even if the rect stays the same, since the
    // client area also depends on the style bits just changed.
    flags = (flags & ~(SWP_NOMOVE | SWP_NOSIZE)) | SWP_FRAMECHANGED;
  } else if (restore && (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    target = w->restored;
    flags = (flags & ~(SWP_NOMOVE | SWP_NOSIZE)) | SWP_FRAMECHANGED;
  }

  if (!wasVisible) {
    SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!(w = PeekWindow(hwnd))) return FALSE;
  }
  // Activating commands also raise the window. For the others SWP_NOZORDER stays set, and the
  // HWND_TOP below is ignored.
  if (activate) flags &= ~SWP_NOZORDER;
  if (!activate) flags |= SWP_NOACTIVATE;
  SetWindowPos(hwnd, HWND_TOP, target.left, target.top, Width(target), Height(target),
               flags | SWP_SHOWWINDOW);
  // Comes after SetWindowPos so that the messages report the final client area.
  if ((w = PeekWindow(hwnd)) && w->needSizeMove) SendSizeMove(hwnd);
  return wasVisible;
}

// Minimises the window and does not destroy it. The comma drops ShowWindow's result, which is the
// earlier visibility, so the return value is TRUE even for an unknown handle.
BOOL CloseWindow(HWND hwnd) {
  return ShowWindow(hwnd, SW_MINIMIZE), TRUE;
}
BOOL OpenIcon(HWND hwnd) {
  return ShowWindow(hwnd, SW_SHOWNORMAL), TRUE;
}

void GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return;
  Window* w = LookupWindow(hwnd, "GetWindowRect");
  *rect = w ? ScreenRect(*w) : RECT{0, 0, 0, 0};
}

// The result starts at (0,0), so right and bottom are the client width and height. An unknown
// handle gives an empty rect.
void GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return;
  Window* w = LookupWindow(hwnd, "GetClientRect");
  *rect = w ? RECT{0, 0, Width(w->client), Height(w->client)} : RECT{0, 0, 0, 0};
}

// Adds the screen position of the client area's corner; ScreenToClient subtracts it again. For an
// unknown handle the point is left as it was.
void ClientToScreen(HWND hwnd, LPPOINT point) {
  Window* w = LookupWindow(hwnd, "ClientToScreen");
  if (!w || !point) return;
  RECT c = ScreenClientRect(*w);
  point->x += c.left;
  point->y += c.top;
}

void ScreenToClient(HWND hwnd, LPPOINT point) {
  Window* w = LookupWindow(hwnd, "ScreenToClient");
  if (!w || !point) return;
  RECT c = ScreenClientRect(*w);
  point->x -= c.left;
  point->y -= c.top;
}

// Measures the decorations by laying out a trial window of 1000 by 1000, then grows `rect` by the
// insets found. With a 4-pixel frame and a caption of 19, the inner rect is (4,23)-(996,996), so
// (0,0)-(200,100) becomes (-4,-23)-(204,104).
void AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return;
  Window probe;
  // Scroll bars are not counted, and a minimised layout would give an empty client area and
  // useless insets.
  probe.style = style & ~(WS_MINIMIZE | WS_VSCROLL | WS_HSCROLL);
  probe.exStyle = exStyle;
  RECT outer{0, 0, 1000, 1000};
  RECT inner = DefaultClientRect(probe, outer);
  rect->left -= inner.left;
  rect->top -= inner.top;
  rect->right += outer.right - inner.right;
  rect->bottom += outer.bottom - inner.bottom;
  // Adds exactly one menu row, so a bar that wraps onto more rows needs more height than this
  // allows.
  if (menu) rect->top -= GetSystemMetrics(SM_CYMENU);
}

void AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  AdjustWindowRectEx(rect, style, menu, 0);
}

// Unlike HitWindow this sends no messages, so HTTRANSPARENT answers play no part. Disabled
// children are skipped, but a disabled top-level window can still be returned.
HWND WindowFromPoint(POINT point) {
  std::vector<HWND> tops = Desktop()->children;
  HWND found;
  for (HWND h : tops) {
    Window* w = PeekWindow(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    RECT r = ScreenRect(*w);
    if (!PtInRect(&r, point)) continue;
    found = h;
    break;
  }
  // `found` contains the point on each pass. The descent stops when the point is in its non-client
  // part or no eligible child is there.
  while (found) {
    Window* w = PeekWindow(found);
    RECT c = ScreenClientRect(*w);
    if (!PtInRect(&c, point)) break;
    HWND next;
    for (HWND ch : w->children) {
      Window* cw = PeekWindow(ch);
      if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED)) continue;
      RECT r = ScreenRect(*cw);
      if (PtInRect(&r, point)) {
        next = ch;
        break;
      }
    }
    if (!next) break;
    found = next;
  }
  return found ? found : GetDesktopWindow();
}

// `point` is in the parent's client coordinates, as are the children's rects, so no conversion is
// needed. Only direct children are tested, front to back, and hidden or disabled ones count too. A
// point outside the client area gives a null handle, and one that hits no child gives the parent.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  Window* w = LookupWindow(parent, "ChildWindowFromPoint");
  if (!w) return HWND();
  RECT client{0, 0, Width(w->client), Height(w->client)};
  if (!PtInRect(&client, point)) return HWND();
  for (HWND ch : w->children) {
    Window* cw = PeekWindow(ch);
    if (cw && PtInRect(&cw->rect, point)) return ch;
  }
  return parent;
}
