// Lines, shapes, fills and pixel operations. On raster canvases every
// pixel goes through our own loops, so the binary raster operations
// (R2_NOTXORPEN, R2_XORPEN, ...) and PatBlt's ternary codes are exact: the
// shapes are first made into coverage masks (cairo, without antialiasing)
// and the one-pixel lines follow the usual integer line algorithm with the
// end point left out. On a printed page cairo draws the same shapes as
// vectors.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "layer_log.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_objects.h"
#include "user.h"

namespace platform::gdi {

namespace {

// Runs f(canvasX, canvasY, pixel) over the pixels of `rect` (device
// coordinates) that the canvas may change.
template <typename F>
void ForRect(Canvas& c, RECT rect, F&& f) {
  OffsetRect(&rect, c.origin.x, c.origin.y);
  RectRegion area(rect);
  area.Intersect(c.clip);
  for (const RECT& part : area.Rects()) {
    for (int y = part.top; y < part.bottom; ++y)
      for (int x = part.left; x < part.right; ++x) f(x, y, c.At(x, y));
    c.Touch(part);
  }
}

void SetCairoColor(cairo_t* cr, COLORREF color) {
  cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                       GetBValue(color) / 255.0);
}

// A brush object for `brush`, which may be a system colour index + 1.
const Object* ResolveBrush(HBRUSH brush, Object& scratch) {
  WORD v = brush.Value();
  if (v >= 1 && v <= 32) {
    COLORREF color;
    if (!BrushColor(brush, color)) return nullptr;
    scratch = Object{};
    scratch.kind = Kind::Brush;
    scratch.color = color;
    return &scratch;
  }
  return FindObjectOf(brush, Kind::Brush);
}

const Object* CurrentBrush(const DC& d) {
  const Object* b = FindObjectOf(d.st.brush, Kind::Brush);
  return b ? b : FindObjectOf(StockObject(WHITE_BRUSH), Kind::Brush);
}

const Object* CurrentPen(const DC& d) {
  const Object* p = FindObjectOf(d.st.pen, Kind::Pen);
  return p ? p : FindObjectOf(StockObject(BLACK_PEN), Kind::Pen);
}

COLORREF BrushVectorColor(const Object& brush, const DcState& st) {
  if (brush.brushStyle == BS_PATTERN || brush.brushStyle == BS_DIBPATTERN) {
    Pixel p = brush.pattern[0];
    if (brush.patternMono) return p ? st.bk : st.text;
    return ToColor(p);
  }
  return brush.sysIndex >= 0 ? GetSysColor(brush.sysIndex) : brush.color;
}

// Fills a device-coordinate region with a brush through a binary mode
// (R2_COPYPEN for the plain fills).
void FillRegion(const DC& d, Canvas& c, const RectRegion& region, const Object& brush, int rop2) {
  if (brush.brushStyle == BS_NULL) return;
  if (!c.Raster()) {
    SetCairoColor(c.vector, BrushVectorColor(brush, d.st));
    for (const RECT& r : region.Rects())
      cairo_rectangle(c.vector, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(c.vector);
    return;
  }
  if (brush.brushStyle == BS_SOLID && rop2 == R2_COPYPEN) {
    // A solid brush copied is the same pixel everywhere: fill whole rows.
    COLORREF color = brush.sysIndex >= 0 ? GetSysColor(brush.sysIndex) : brush.color;
    const Pixel p = CanvasColor(c, color);
    for (const RECT& r : region.Rects()) FillCanvasRect(c, r, p);
    return;
  }
  for (const RECT& r : region.Rects())
    ForRect(c, r, [&](int x, int y, Pixel& px) {
      Pixel b;
      if (BrushPixel(brush, d.st, c, x - c.origin.x, y - c.origin.y, b)) px = Rop2(rop2, b, px);
    });
}

// A coverage mask of a cairo path, in device coordinates within `box`.
struct Mask {
  RECT box{};
  std::vector<BYTE> bits;
  bool At(int x, int y) const {
    return bits[static_cast<std::size_t>((y - box.top) * (box.right - box.left) + (x - box.left))];
  }
};

template <typename PathFn>
bool MakeMask(const Canvas& c, RECT box, PathFn&& path, Mask& out) {
  RECT clipBox = c.clip.BoundingBox();
  OffsetRect(&clipBox, -c.origin.x, -c.origin.y);
  RECT b{std::max(box.left, clipBox.left), std::max(box.top, clipBox.top),
         std::min(box.right, clipBox.right), std::min(box.bottom, clipBox.bottom)};
  if (RectRegion::Empty(b)) return false;
  int w = b.right - b.left, h = b.bottom - b.top;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_translate(cr, -b.left, -b.top);
  path(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  out.box = b;
  out.bits.assign(static_cast<std::size_t>(w) * h, 0);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  if (data)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        out.bits[static_cast<std::size_t>(y * w + x)] =
            data[static_cast<std::size_t>(y) * stride + x] >= 128 ? 1 : 0;
  cairo_surface_destroy(s);
  return true;
}

template <typename F>
void ForMask(Canvas& c, const Mask& m, F&& f) {
  for (int y = m.box.top; y < m.box.bottom; ++y)
    for (int x = m.box.left; x < m.box.right; ++x) {
      if (!m.At(x, y)) continue;
      int cx = x + c.origin.x, cy = y + c.origin.y;
      if (!c.clip.Contains(cx, cy)) continue;
      f(x, y, c.At(cx, cy));
    }
  RECT touched = m.box;
  OffsetRect(&touched, c.origin.x, c.origin.y);
  c.Touch(touched);
}

template <typename PathFn>
void FillPathWithBrush(const DC& d, Canvas& c, RECT box, PathFn&& path, const Object& brush,
                       bool winding) {
  if (brush.brushStyle == BS_NULL) return;
  auto fill = [&](cairo_t* cr) {
    path(cr);
    cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  };
  if (!c.Raster()) {
    SetCairoColor(c.vector, BrushVectorColor(brush, d.st));
    fill(c.vector);
    return;
  }
  Mask m;
  if (!MakeMask(c, box, fill, m)) return;
  ForMask(c, m, [&](int x, int y, Pixel& px) {
    Pixel b;
    if (BrushPixel(brush, d.st, c, x, y, b)) px = Rop2(d.st.rop2, b, px);
  });
}

// Dash patterns of the one-pixel styled pens: on, off, on, off ...
const std::vector<int>& DashPattern(int style) {
  static const std::vector<int> kSolid;
  static const std::vector<int> kDash{18, 6};
  static const std::vector<int> kDot{1, 1};
  static const std::vector<int> kDashDot{9, 6, 3, 6};
  static const std::vector<int> kDashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH:
      return kDash;
    case PS_DOT:
      return kDot;
    case PS_DASHDOT:
      return kDashDot;
    case PS_DASHDOTDOT:
      return kDashDotDot;
    default:
      return kSolid;
  }
}

// One segment of a pen in device coordinates, the end point left out.
void PenSegment(const DC& d, Canvas& c, const Object& pen, POINT a, POINT b) {
  if (pen.penStyle == PS_NULL || (a.x == b.x && a.y == b.y)) return;
  int width = DeviceLengthX(d.st, pen.penWidth);
  if (pen.penWidth <= 1) width = 1;
  if (!c.Raster()) {
    SetCairoColor(c.vector, pen.color);
    cairo_set_line_width(c.vector, width);
    const std::vector<int>& dash = DashPattern(pen.penStyle);
    std::vector<double> dashes(dash.begin(), dash.end());
    cairo_set_dash(c.vector, dashes.data(), static_cast<int>(dashes.size()), 0);
    cairo_move_to(c.vector, a.x + 0.5, a.y + 0.5);
    cairo_line_to(c.vector, b.x + 0.5, b.y + 0.5);
    cairo_stroke(c.vector);
    cairo_set_dash(c.vector, nullptr, 0, 0);
    return;
  }
  Pixel color = CanvasColor(c, pen.color);
  int rop = d.st.rop2;
  if (width > 1) {
    if (a.x == b.x || a.y == b.y) {
      // Wide horizontal and vertical lines as exact runs, centred on the
      // line, without the end point.
      int lo = (width - 1) / 2;
      RECT r = a.x == b.x
                   ? RECT{a.x - lo, std::min(a.y, b.y), a.x - lo + width, std::max(a.y, b.y)}
                   : RECT{std::min(a.x, b.x), a.y - lo, std::max(a.x, b.x), a.y - lo + width};
      if (a.x == b.x && b.y < a.y) OffsetRect(&r, 0, 1);
      if (a.y == b.y && b.x < a.x) OffsetRect(&r, 1, 0);
      ForRect(c, r, [&](int, int, Pixel& px) { px = Rop2(rop, color, px); });
      return;
    }
    RECT box{std::min(a.x, b.x) - width, std::min(a.y, b.y) - width, std::max(a.x, b.x) + width + 1,
             std::max(a.y, b.y) + width + 1};
    Mask m;
    auto stroke = [&](cairo_t* cr) {
      cairo_set_line_width(cr, width);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
      cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
      cairo_stroke(cr);
    };
    if (MakeMask(c, box, stroke, m))
      ForMask(c, m, [&](int, int, Pixel& px) { px = Rop2(rop, color, px); });
    return;
  }
  const std::vector<int>& dash = DashPattern(pen.penStyle);
  bool opaqueGaps = d.st.bkMode == OPAQUE && !dash.empty();
  Pixel gap = CanvasColor(c, d.st.bk);
  std::size_t dashIndex = 0;
  int dashLeft = dash.empty() ? 0 : dash[0];
  int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
  int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  int x = a.x, y = a.y;
  RECT touched{std::min(a.x, b.x) + c.origin.x, std::min(a.y, b.y) + c.origin.y,
               std::max(a.x, b.x) + c.origin.x + 1, std::max(a.y, b.y) + c.origin.y + 1};
  while (x != b.x || y != b.y) {
    bool on = dash.empty() || dashIndex % 2 == 0;
    int cx = x + c.origin.x, cy = y + c.origin.y;
    if ((on || opaqueGaps) && c.clip.Contains(cx, cy)) {
      Pixel& px = c.At(cx, cy);
      px = Rop2(rop, on ? color : gap, px);
    }
    if (!dash.empty() && --dashLeft <= 0) {
      dashIndex = (dashIndex + 1) % dash.size();
      dashLeft = dash[dashIndex];
    }
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  c.Touch(touched);
}

struct Drawing {
  DC* dc = nullptr;
  Canvas canvas;
  bool open = false;
  Drawing(HDC h, const char* caller) {
    dc = FindDC(h, caller);
    if (dc) open = OpenCanvas(*dc, canvas);
  }
  ~Drawing() {
    if (open) CloseCanvas(canvas);
  }
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;
};

RECT Normalized(RECT r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

}  // namespace

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

int FillRect(HDC dc, LPCRECT rect, HBRUSH brush) {
  Drawing dr(dc, "FillRect");
  Object scratch;
  const Object* b = ResolveBrush(brush, scratch);
  if (!dr.dc || !rect || !b) return 0;
  if (!dr.open) return 1;
  FillRegion(*dr.dc, dr.canvas, RectRegion(ToDeviceRect(dr.dc->st, *rect)), *b, R2_COPYPEN);
  return 1;
}

int FrameRect(HDC dc, LPCRECT rect, HBRUSH brush) {
  Drawing dr(dc, "FrameRect");
  Object scratch;
  const Object* b = ResolveBrush(brush, scratch);
  if (!dr.dc || !rect || !b) return 0;
  if (!dr.open) return 1;
  RECT r = ToDeviceRect(dr.dc->st, *rect);
  if (RectRegion::Empty(r)) return 1;
  RectRegion frame(r);
  frame.Subtract(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
  FillRegion(*dr.dc, dr.canvas, frame, *b, R2_COPYPEN);
  return 1;
}

void InvertRect(HDC dc, LPCRECT rect) {
  Drawing dr(dc, "InvertRect");
  if (!dr.open || !rect || !dr.canvas.Raster()) return;
  ForRect(dr.canvas, ToDeviceRect(dr.dc->st, *rect),
          [](int, int, Pixel& px) { px = (~px) & 0x00FFFFFFu; });
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  Drawing dr(dc, "SetPixel");
  if (!dr.open) return CLR_INVALID;
  POINT p = ToDevice(dr.dc->st, x, y);
  if (!dr.canvas.Raster()) {
    SetCairoColor(dr.canvas.vector, color);
    cairo_rectangle(dr.canvas.vector, p.x, p.y, 1, 1);
    cairo_fill(dr.canvas.vector);
    return color & 0x00FFFFFF;
  }
  Pixel value = CanvasColor(dr.canvas, color);
  bool set = false;
  ForRect(dr.canvas, RECT{p.x, p.y, p.x + 1, p.y + 1}, [&](int, int, Pixel& px) {
    px = value;
    set = true;
  });
  return set ? ToColor(value) : CLR_INVALID;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  Drawing dr(dc, "GetPixel");
  if (!dr.open || !dr.canvas.Raster()) return CLR_INVALID;
  POINT p = ToDevice(dr.dc->st, x, y);
  int cx = p.x + dr.canvas.origin.x, cy = p.y + dr.canvas.origin.y;
  if (!dr.canvas.clip.Contains(cx, cy)) return CLR_INVALID;
  return ToColor(dr.canvas.At(cx, cy) & 0x00FFFFFFu);
}

DWORD MoveTo(HDC dc, int x, int y) {
  DC* d = FindDC(dc, "MoveTo");
  if (!d) return 0;
  POINT old = d->st.pos;
  d->st.pos = POINT{x, y};
  return MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y));
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old) {
  DC* d = FindDC(dc, "MoveToEx");
  if (!d) return FALSE;
  if (old) *old = d->st.pos;
  d->st.pos = POINT{x, y};
  return TRUE;
}

DWORD GetCurrentPosition(HDC dc) {
  DC* d = FindDC(dc, "GetCurrentPosition");
  if (!d) return 0;
  return MAKELONG(static_cast<WORD>(d->st.pos.x), static_cast<WORD>(d->st.pos.y));
}

BOOL LineTo(HDC dc, int x, int y) {
  Drawing dr(dc, "LineTo");
  if (!dr.dc) return FALSE;
  POINT from = dr.dc->st.pos;
  dr.dc->st.pos = POINT{x, y};
  if (!dr.open) return TRUE;
  PenSegment(*dr.dc, dr.canvas, *CurrentPen(*dr.dc), ToDevice(dr.dc->st, from.x, from.y),
             ToDevice(dr.dc->st, x, y));
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  Drawing dr(dc, "Polyline");
  if (!dr.dc || !points || count < 2) return FALSE;
  if (!dr.open) return TRUE;
  const Object& pen = *CurrentPen(*dr.dc);
  for (int i = 1; i < count; ++i)
    PenSegment(*dr.dc, dr.canvas, pen, ToDevice(dr.dc->st, points[i - 1].x, points[i - 1].y),
               ToDevice(dr.dc->st, points[i].x, points[i].y));
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  Drawing dr(dc, "Polygon");
  if (!dr.dc || !points || count < 2) return FALSE;
  if (!dr.open) return TRUE;
  std::vector<POINT> dev(static_cast<std::size_t>(count));
  RECT box{dev.empty() ? 0 : 0, 0, 0, 0};
  for (int i = 0; i < count; ++i) {
    dev[static_cast<std::size_t>(i)] = ToDevice(dr.dc->st, points[i].x, points[i].y);
    const POINT& p = dev[static_cast<std::size_t>(i)];
    if (i == 0) box = RECT{p.x, p.y, p.x + 1, p.y + 1};
    box = RECT{std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x + 1),
               std::max(box.bottom, p.y + 1)};
  }
  auto path = [&](cairo_t* cr) {
    cairo_move_to(cr, dev[0].x + 0.5, dev[0].y + 0.5);
    for (std::size_t i = 1; i < dev.size(); ++i) cairo_line_to(cr, dev[i].x + 0.5, dev[i].y + 0.5);
    cairo_close_path(cr);
  };
  FillPathWithBrush(*dr.dc, dr.canvas, box, path, *CurrentBrush(*dr.dc),
                    dr.dc->st.polyFill == WINDING);
  const Object& pen = *CurrentPen(*dr.dc);
  for (std::size_t i = 0; i < dev.size(); ++i)
    PenSegment(*dr.dc, dr.canvas, pen, dev[i], dev[(i + 1) % dev.size()]);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  Drawing dr(dc, "Rectangle");
  if (!dr.dc) return FALSE;
  if (!dr.open) return TRUE;
  RECT r = ToDeviceRect(dr.dc->st, RECT{left, top, right, bottom});
  if (RectRegion::Empty(r)) return TRUE;
  const Object& pen = *CurrentPen(*dr.dc);
  const Object& brush = *CurrentBrush(*dr.dc);
  if (!dr.canvas.Raster()) {
    if (brush.brushStyle != BS_NULL) {
      SetCairoColor(dr.canvas.vector, BrushVectorColor(brush, dr.dc->st));
      cairo_rectangle(dr.canvas.vector, r.left, r.top, r.right - r.left, r.bottom - r.top);
      cairo_fill(dr.canvas.vector);
    }
    if (pen.penStyle != PS_NULL) {
      double w = std::max(1, DeviceLengthX(dr.dc->st, pen.penWidth));
      SetCairoColor(dr.canvas.vector, pen.color);
      cairo_set_line_width(dr.canvas.vector, w);
      cairo_rectangle(dr.canvas.vector, r.left + w / 2, r.top + w / 2, r.right - r.left - w,
                      r.bottom - r.top - w);
      cairo_stroke(dr.canvas.vector);
    }
    return TRUE;
  }
  if (pen.penStyle == PS_NULL) {
    // Without a pen the filled area is one pixel smaller, as in Windows.
    FillRegion(*dr.dc, dr.canvas, RectRegion(RECT{r.left, r.top, r.right - 1, r.bottom - 1}), brush,
               dr.dc->st.rop2);
    return TRUE;
  }
  int w = pen.penWidth <= 1 ? 1 : std::max(1, DeviceLengthX(dr.dc->st, pen.penWidth));
  RECT inner{r.left + w, r.top + w, r.right - w, r.bottom - w};
  FillRegion(*dr.dc, dr.canvas, RectRegion(inner), brush, dr.dc->st.rop2);
  if (w == 1) {
    POINT corners[5] = {{r.left, r.top},
                        {r.right - 1, r.top},
                        {r.right - 1, r.bottom - 1},
                        {r.left, r.bottom - 1},
                        {r.left, r.top}};
    for (int i = 0; i < 4; ++i) PenSegment(*dr.dc, dr.canvas, pen, corners[i], corners[i + 1]);
    return TRUE;
  }
  RectRegion frame(r);
  frame.Subtract(inner);
  Object solid{};
  solid.kind = Kind::Brush;
  solid.color = pen.color;
  FillRegion(*dr.dc, dr.canvas, frame, solid, dr.dc->st.rop2);
  return TRUE;
}

namespace {
template <typename PathFn>
void Shape(HDC dc, const char* caller, RECT logical, PathFn&& path) {
  Drawing dr(dc, caller);
  if (!dr.open) return;
  RECT r = Normalized(ToDeviceRect(dr.dc->st, logical));
  if (RectRegion::Empty(r)) return;
  const Object& pen = *CurrentPen(*dr.dc);
  int w = pen.penStyle == PS_NULL ? 0 : std::max(1, DeviceLengthX(dr.dc->st, pen.penWidth));
  auto shapePath = [&](cairo_t* cr) { path(cr, r, w); };
  FillPathWithBrush(*dr.dc, dr.canvas, r, shapePath, *CurrentBrush(*dr.dc), true);
  if (w == 0) return;
  auto stroke = [&](cairo_t* cr) {
    path(cr, r, w);
    cairo_set_line_width(cr, w);
    cairo_stroke(cr);
  };
  if (!dr.canvas.Raster()) {
    SetCairoColor(dr.canvas.vector, pen.color);
    stroke(dr.canvas.vector);
    return;
  }
  Mask m;
  Pixel color = CanvasColor(dr.canvas, pen.color);
  int rop = dr.dc->st.rop2;
  if (MakeMask(dr.canvas, r, stroke, m))
    ForMask(dr.canvas, m, [&](int, int, Pixel& px) { px = Rop2(rop, color, px); });
}

void EllipsePath(cairo_t* cr, double l, double t, double r, double b) {
  double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}
}  // namespace

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  if (!FindDC(dc, "Ellipse")) return FALSE;
  Shape(dc, "Ellipse", RECT{left, top, right, bottom}, [](cairo_t* cr, const RECT& r, int w) {
    double half = w / 2.0;
    EllipsePath(cr, r.left + half, r.top + half, r.right - half, r.bottom - half);
  });
  return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  DC* d = FindDC(dc, "RoundRect");
  if (!d) return FALSE;
  double rx = DeviceLengthX(d->st, width) / 2.0, ry = DeviceLengthY(d->st, height) / 2.0;
  Shape(dc, "RoundRect", RECT{left, top, right, bottom}, [&](cairo_t* cr, const RECT& r, int w) {
    double half = w / 2.0;
    double l = r.left + half, t = r.top + half, rr = r.right - half, b = r.bottom - half;
    double ex = std::min(rx, (rr - l) / 2), ey = std::min(ry, (b - t) / 2);
    if (ex <= 0 || ey <= 0) {
      cairo_rectangle(cr, l, t, rr - l, b - t);
      return;
    }
    cairo_new_sub_path(cr);
    auto corner = [&](double cx, double cy, double a0) {
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, ex, ey);
      cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
      cairo_restore(cr);
    };
    corner(rr - ex, t + ey, -M_PI / 2);
    corner(rr - ex, b - ey, 0);
    corner(l + ex, b - ey, M_PI / 2);
    corner(l + ex, t + ey, M_PI);
    cairo_close_path(cr);
  });
  return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  Drawing dr(dc, "PatBlt");
  if (!dr.dc) return FALSE;
  if (!dr.open) return TRUE;
  RECT r = Normalized(ToDeviceRect(dr.dc->st, RECT{x, y, x + width, y + height}));
  const Object& brush = *CurrentBrush(*dr.dc);
  if (!dr.canvas.Raster()) {
    DWORD table = (rop >> 16) & 0xFF;
    if (table == 0xF0) FillRegion(*dr.dc, dr.canvas, RectRegion(r), brush, R2_COPYPEN);
    if (table == 0x00 || table == 0xFF) {
      SetCairoColor(dr.canvas.vector, table ? RGB(255, 255, 255) : RGB(0, 0, 0));
      cairo_rectangle(dr.canvas.vector, r.left, r.top, r.right - r.left, r.bottom - r.top);
      cairo_fill(dr.canvas.vector);
    }
    return TRUE;
  }
  ForRect(dr.canvas, r, [&](int cx, int cy, Pixel& px) {
    Pixel p = 0;
    if (!BrushPixel(brush, dr.dc->st, dr.canvas, cx - dr.canvas.origin.x, cy - dr.canvas.origin.y,
                    p))
      p = 0;
    px = Rop3(rop, p, 0, px);
  });
  return TRUE;
}

BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type) {
  Drawing dr(dc, "ExtFloodFill");
  if (!dr.open || !dr.canvas.Raster()) return FALSE;
  Canvas& c = dr.canvas;
  POINT p = ToDevice(dr.dc->st, x, y);
  int sx = p.x + c.origin.x, sy = p.y + c.origin.y;
  if (!c.clip.Contains(sx, sy)) return FALSE;
  Pixel target = CanvasColor(c, color);
  auto inside = [&](int px, int py) {
    Pixel v = c.At(px, py) & 0x00FFFFFFu;
    return type == FLOODFILLSURFACE ? v == target : v != target;
  };
  if (!inside(sx, sy)) return FALSE;
  RECT box = c.clip.BoundingBox();
  int w = box.right - box.left, h = box.bottom - box.top;
  std::vector<BYTE> seen(static_cast<std::size_t>(w) * h, 0);
  std::vector<POINT> todo{{sx, sy}};
  std::vector<POINT> area;
  auto mark = [&](int px, int py) -> BYTE& {
    return seen[static_cast<std::size_t>((py - box.top) * w + (px - box.left))];
  };
  while (!todo.empty()) {
    POINT q = todo.back();
    todo.pop_back();
    if (!c.clip.Contains(q.x, q.y) || mark(q.x, q.y) || !inside(q.x, q.y)) continue;
    int l = q.x, r = q.x;
    while (l - 1 >= box.left && c.clip.Contains(l - 1, q.y) && !mark(l - 1, q.y) &&
           inside(l - 1, q.y))
      --l;
    while (r + 1 < box.right && c.clip.Contains(r + 1, q.y) && !mark(r + 1, q.y) &&
           inside(r + 1, q.y))
      ++r;
    for (int i = l; i <= r; ++i) {
      mark(i, q.y) = 1;
      area.push_back(POINT{i, q.y});
      if (q.y > box.top) todo.push_back(POINT{i, q.y - 1});
      if (q.y + 1 < box.bottom) todo.push_back(POINT{i, q.y + 1});
    }
  }
  const Object& brush = *CurrentBrush(*dr.dc);
  for (const POINT& q : area) {
    Pixel b;
    if (BrushPixel(brush, dr.dc->st, c, q.x - c.origin.x, q.y - c.origin.y, b)) c.At(q.x, q.y) = b;
  }
  c.Touch(box);
  return TRUE;
}

BOOL FloodFill(HDC dc, int x, int y, COLORREF border) {
  return ExtFloodFill(dc, x, y, border, FLOODFILLBORDER);
}

namespace {
const RectRegion* RegionOf(HRGN region) {
  Object* o = FindObjectOf(region, Kind::Region);
  return o ? &o->region : nullptr;
}
}  // namespace

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  Drawing dr(dc, "FillRgn");
  Object scratch;
  const Object* b = ResolveBrush(brush, scratch);
  const RectRegion* r = RegionOf(region);
  if (!dr.dc || !b || !r) return FALSE;
  if (dr.open) FillRegion(*dr.dc, dr.canvas, *r, *b, R2_COPYPEN);
  return TRUE;
}

BOOL PaintRgn(HDC dc, HRGN region) {
  DC* d = FindDC(dc, "PaintRgn");
  return d ? FillRgn(dc, region, d->st.brush) : FALSE;
}

BOOL InvertRgn(HDC dc, HRGN region) {
  Drawing dr(dc, "InvertRgn");
  const RectRegion* r = RegionOf(region);
  if (!dr.dc || !r) return FALSE;
  if (!dr.open || !dr.canvas.Raster()) return TRUE;
  for (const RECT& part : r->Rects())
    ForRect(dr.canvas, part, [](int, int, Pixel& px) { px = (~px) & 0x00FFFFFFu; });
  return TRUE;
}

BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height) {
  Drawing dr(dc, "FrameRgn");
  Object scratch;
  const Object* b = ResolveBrush(brush, scratch);
  const RectRegion* r = RegionOf(region);
  if (!dr.dc || !b || !r) return FALSE;
  if (!dr.open) return TRUE;
  // The frame is the region less the region shrunk by width x height.
  RectRegion inner = *r;
  for (int dx = -width; dx <= width; dx += std::max(1, width))
    for (int dy = -height; dy <= height; dy += std::max(1, height)) {
      RectRegion moved = *r;
      moved.Offset(dx, dy);
      RectRegion outside(r->BoundingBox());
      outside.Union(moved.BoundingBox());
      outside.Subtract(moved);
      inner.Subtract(outside);
    }
  RectRegion frame = *r;
  frame.Subtract(inner);
  FillRegion(*dr.dc, dr.canvas, frame, *b, R2_COPYPEN);
  return TRUE;
}
