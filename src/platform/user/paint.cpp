// Painting: update regions (exact unions of rectangles, in client
// coordinates), InvalidateRect/ValidateRect/GetUpdateRect, UpdateWindow,
// BeginPaint/EndPaint with WM_NCPAINT and WM_ERASEBKGND, the order in which
// waiting windows get WM_PAINT, and ScrollWindow.
#include "gdi.h"
#include "layer_log.h"
#include "platform/display/surface.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/user/user_input.h"
#include "platform/user/user_internal.h"
#include "platform/user/user_private.h"

namespace platform::user {

// Collects what needs repainting per window and turns it into WM_PAINT. InvalidateInternal adds an
// area to a window and the children under it; NextWindowToPaint later picks a waiting window,
// while UpdateWindow sends the message at once. BeginPaint takes the collected region over and
// empties it, and EndPaint closes the DC it opened. Messages sent on the way can destroy a window,
// so its pointer is looked up again before further use. The rectangle functions at the end serve
// the program and this code alike.
void NoteArrival();

namespace {

RECT ClientBounds(const Window& w) {
  return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

bool PaintPending(const Window& w) {
  return (w.style & WS_VISIBLE) && (!w.update.IsEmpty() || w.ncPaintPending);
}

// Depth first: a parent comes before its children, siblings follow the order of the list, and a
// hidden window hides its whole subtree from the search.
HWND FindPending(const std::vector<HWND>& list) {
  for (HWND h : list) {
    Window* w = PeekWindow(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    if (PaintPending(*w)) return h;
    if (HWND c = FindPending(w->children)) return c;
  }
  return HWND();
}

void InvalidateInternal(Window& w, const RectRegion& area, bool erase) {
  // An invalidation is dropped, not kept for later, while redraw is off or the window or a parent
  // is hidden.
  if (!w.redraw || !IsWindowVisible(w.self)) return;
  RectRegion r = area;
  r.Intersect(ClientBounds(w));
  if (!r.IsEmpty()) {
    w.update.Union(r);
    if (erase) w.erasePending = true;
    NoteArrival();
  }
  // With this style the parent's painting leaves the children alone, so they need no repaint.
  if (w.style & WS_CLIPCHILDREN) return;
  for (HWND c : std::vector<HWND>(w.children)) {
    Window* cw = PeekWindow(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    RectRegion part = area;
    part.Intersect(cw->rect);
    if (part.IsEmpty()) continue;
    // From the parent's client coordinates to the child's window coordinates, in which cw->client
    // is given.
    part.Offset(-cw->rect.left, -cw->rect.top);
    RectRegion clientPart = part;
    clientPart.Intersect(cw->client);
    // A smaller client part means the area also touches the frame. For a child at 10,10 with a
    // client starting at 1,1, the area 0,0..50,50 becomes 0,0..40,40 (1600) and its client part
    // 1,1..40,40 (1521), so the frame is marked; the client then gets 0,0..39,39.
    if (clientPart.Area() != part.Area()) cw->ncPaintPending = true;
    clientPart.Offset(-cw->client.left, -cw->client.top);
    InvalidateInternal(*cw, clientPart, erase);
  }
}

}  // namespace

HWND NextWindowToPaint(HWND filter) {
  if (filter) {
    Window* w = PeekWindow(filter);
    // With a filter only that window counts; its children are not searched.
    return (w && PaintPending(*w) && IsWindowVisible(filter)) ? filter : HWND();
  }
  return FindPending(Desktop()->children);
}

void ForgetPaintState(HWND hwnd) {
  if (Window* w = PeekWindow(hwnd)) {
    w->update.Clear();
    w->ncPaintPending = false;
  }
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) {
  if (!hwnd) {
    // A null handle means every top-level window, frame included, and erases whatever `erase`
    // says.
    for (HWND h : std::vector<HWND>(Desktop()->children))
      if (Window* w = PeekWindow(h)) {
        w->ncPaintPending = true;
        InvalidateInternal(*w, RectRegion(ClientBounds(*w)), true);
      }
    return TRUE;
  }
  Window* w = LookupWindow(hwnd, "InvalidateRect");
  if (!w) return FALSE;
  InvalidateInternal(*w, RectRegion(rect ? *rect : ClientBounds(*w)), erase != 0);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, LPCRECT rect) {
  Window* w = LookupWindow(hwnd, "ValidateRect");
  if (!w) return FALSE;
  if (!rect) {
    w->update.Clear();
    w->erasePending = false;
  } else {
    w->update.Subtract(*rect);
    // The erase stays due as long as part of the region is left. A waiting frame is not touched
    // here.
    if (w->update.IsEmpty()) w->erasePending = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  Window* w = LookupWindow(hwnd, "GetUpdateRect");
  if (!w) {
    if (rect) *rect = RECT{0, 0, 0, 0};
    return FALSE;
  }
  if (rect) *rect = w->update.BoundingBox();
  bool any = !w->update.IsEmpty();
  if (any && erase && w->erasePending) {
    // Cleared before the message is sent, so the following BeginPaint does not erase again. The
    // update region itself stays.
    w->erasePending = false;
    RectRegion clip = w->update;
    HDC dc = gdi::OpenWindowDC(hwnd, false, &clip);
    SendMessage(hwnd, WM_ERASEBKGND, dc.Value(), 0);
    gdi::CloseWindowDC(dc);
  }
  return any;
}

void UpdateWindow(HWND hwnd) {
  Window* w = LookupWindow(hwnd, "UpdateWindow");
  if (!w) return;
  // Sent directly, without waiting for the queue to run empty.
  if (PaintPending(*w)) SendMessage(hwnd, WM_PAINT, 0, 0);
  if (!(w = PeekWindow(hwnd))) return;
  // Walks a copy, because the paint handlers may create or destroy children.
  for (HWND c : std::vector<HWND>(w->children))
    if (Window* cw = PeekWindow(c); cw && (cw->style & WS_VISIBLE)) UpdateWindow(c);
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  PAINTSTRUCT local{};
  if (!ps) ps = &local;
  *ps = PAINTSTRUCT{};
  Window* w = LookupWindow(hwnd, "BeginPaint");
  if (!w) return HDC();
  CaretHideForPaint(hwnd);
  // The frame comes first, so that anything its handler invalidates is still in the region taken
  // below.
  if (w->ncPaintPending) {
    w->ncPaintPending = false;
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    if (!(w = PeekWindow(hwnd))) return HDC();
  }
  RectRegion region = w->update;
  bool erase = w->erasePending;
  // Emptied before any drawing: what is invalidated during the paint waits for the next WM_PAINT.
  w->update.Clear();
  w->erasePending = false;
  w->inPaint = true;
  HDC dc = gdi::OpenWindowDC(hwnd, false, &region);
  ps->hdc = dc;
  ps->rcPaint = region.BoundingBox();
  ps->fErase = erase ? TRUE : FALSE;
  // A non-zero answer means the handler drew the background, so fErase becomes FALSE; TRUE leaves
  // the erasing to the caller.
  if (erase && !region.IsEmpty())
    ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, dc.Value(), 0) ? FALSE : TRUE;
  return dc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  // The DC is closed even if the window has been destroyed in the meantime.
  if (ps && ps->hdc) gdi::CloseWindowDC(ps->hdc);
  Window* w = PeekWindow(hwnd);
  if (!w) return;
  w->inPaint = false;
  CaretShowAfterPaint(hwnd);
}

void ScrollWindow(HWND hwnd, int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect) {
  Window* w = LookupWindow(hwnd, "ScrollWindow");
  if (!w) return;
  RECT area = scrollRect ? *scrollRect : ClientBounds(*w);
  RECT bounds = ClientBounds(*w);
  IntersectRect(&area, &area, &bounds);
  if (clipRect) IntersectRect(&area, &area, clipRect);
  if (IsRectEmpty(&area)) return;
  // The caret's pixels must not move with the picture. The ShowCaret at the end balances this, so
  // no return may come between them.
  HideCaret(hwnd);
  DrawTarget target;
  if (GetDrawTarget(hwnd, false, target) && target.surface) {
    RECT s = area;
    OffsetRect(&s, target.origin.x, target.origin.y);
    RectRegion full(s);
    RectRegion vis = full;
    vis.Intersect(target.visible);
    // Pixels are moved only if the whole area is visible; otherwise those of a covering window
    // would be dragged along, and the area is repainted instead.
    if (vis.Area() == full.Area()) {
      target.surface->Scroll(s.left, s.top, s.right, s.bottom, dx, dy);
      SurfaceChanged(target.topLevel, s);
      RectRegion exposed(area);
      RECT moved = area;
      OffsetRect(&moved, dx, dy);
      // The strip the moved pixels do not cover: for 0..100 and dx = -10 they land on -10..90,
      // which leaves 90..100.
      exposed.Subtract(moved);
      // The part of the update region inside the area moves with the pixels.
      RectRegion inside = w->update;
      inside.Intersect(area);
      w->update.Subtract(area);
      inside.Offset(dx, dy);
      inside.Intersect(area);
      w->update.Union(inside);
      // Must follow the subtraction of `area` above, which would take the strip out again.
      InvalidateInternal(*w, exposed, true);
    } else {
      InvalidateInternal(*w, RectRegion(area), true);
    }
  }
  // Scrolling the whole client area takes the children's positions along.
  if (!scrollRect)
    for (HWND c : w->children)
      if (Window* cw = PeekWindow(c)) OffsetRect(&cw->rect, dx, dy);
  POINT caret;
  platform::testing::CaretView cv = platform::testing::Caret();
  if (cv.owner == hwnd) {
    caret = cv.pos;
    // The caret follows only if it stood inside the scrolled area.
    if (PtInRect(&area, caret)) SetCaretPos(caret.x + dx, caret.y + dy);
  }
  ShowCaret(hwnd);
}

BOOL LockWindowUpdate(HWND) {
  return TRUE;
}

// ---------------------------------------------------------------------------
// Rectangles

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT r) {
  return SetRect(r, 0, 0, 0, 0);
}
BOOL CopyRect(LPRECT d, LPCRECT s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// Null and reversed rectangles count as empty too.
BOOL IsRectEmpty(LPCRECT r) {
  return !r || r->right <= r->left || r->bottom <= r->top;
}
BOOL PtInRect(LPCRECT r, POINT p) {
  // The right and bottom edges lie outside: 0..10 contains 9 but not 10.
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL IntersectRect(LPRECT d, LPCRECT a, LPCRECT b) {
  if (!d || !a || !b) return FALSE;
  // Built in a local first, so the target may be one of the sources, as in ScrollWindow.
  RECT i{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&i)) {
    *d = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *d = i;
  return TRUE;
}
BOOL UnionRect(LPRECT d, LPCRECT a, LPCRECT b) {
  if (!d || !a || !b) return FALSE;
  // An empty rectangle adds nothing; otherwise one at 0,0 would stretch the union to the origin.
  if (IsRectEmpty(a)) {
    *d = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
  } else if (IsRectEmpty(b)) {
    *d = *a;
  } else {
    *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(d);
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
// Negative values shrink: -1 turns 0..32 into 1..31.
BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
BOOL EqualRect(LPCRECT a, LPCRECT b) {
  // Null equals nothing, not even another null.
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}
