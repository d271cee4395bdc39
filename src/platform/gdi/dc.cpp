// Device contexts over window surfaces and the first GDI objects (solid
// brushes, pens, stock objects, a placeholder font). A window DC keeps its
// window's handle and finds the window's surface and visible region at
// each call, so a DC that outlives its window draws nothing instead of
// writing into freed memory. Fills and inversions are pixel loops over
// the visible rectangles; text and lines go through cairo.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "gdi.h"
#include "handle_table.h"
#include "kernel_paths.h"
#include "layer_log.h"
#include "platform/display/surface.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/user/user_internal.h"

namespace platform::gdi {

namespace {

enum class Kind { Placeholder, Brush, Pen, Font, Palette };

struct Object {
  Kind kind = Kind::Placeholder;
  COLORREF color = 0;
  bool null = false;
  int sysIndex = -1;  // system colour brush
  int penStyle = PS_SOLID;
  int penWidth = 1;
  bool stock = false;
};

struct DC {
  HWND hwnd;
  bool whole = false;
  bool hasClip = false;
  RectRegion clip;  // DC coordinates
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  HBRUSH brush;
  HPEN pen;
  HFONT font;
  POINT pos{0, 0};
};

// Brush values 1..COLOR_ENDCOLORS+1 are system colour indexes + 1 where
// a brush is expected, so the object table never hands them out.
constexpr WORD kReservedValues = 32;
constexpr int kSysColorCount = 21;

struct GdiState {
  HandleTable<Object> objects;
  HandleTable<DC> dcs;
  HGDIOBJ stock[17];
  HBRUSH sysBrush[kSysColorCount];
  bool ready = false;
};

HGDIOBJ AddObject(GdiState& s, const Object& o) {
  return HGDIOBJ(s.objects.Add(std::make_unique<Object>(o)));
}

GdiState& G() {
  static GdiState s;
  if (!s.ready) {
    s.ready = true;
    for (WORD i = 0; i < kReservedValues; ++i) s.objects.Add(std::make_unique<Object>());
    auto brush = [&](COLORREF c, bool null) {
      Object o;
      o.kind = Kind::Brush;
      o.color = c;
      o.null = null;
      o.stock = true;
      return AddObject(s, o);
    };
    auto pen = [&](COLORREF c, int style) {
      Object o;
      o.kind = Kind::Pen;
      o.color = c;
      o.penStyle = style;
      o.stock = true;
      return AddObject(s, o);
    };
    s.stock[WHITE_BRUSH] = brush(RGB(255, 255, 255), false);
    s.stock[LTGRAY_BRUSH] = brush(RGB(192, 192, 192), false);
    s.stock[GRAY_BRUSH] = brush(RGB(128, 128, 128), false);
    s.stock[DKGRAY_BRUSH] = brush(RGB(64, 64, 64), false);
    s.stock[BLACK_BRUSH] = brush(RGB(0, 0, 0), false);
    s.stock[NULL_BRUSH] = brush(0, true);
    s.stock[WHITE_PEN] = pen(RGB(255, 255, 255), PS_SOLID);
    s.stock[BLACK_PEN] = pen(RGB(0, 0, 0), PS_SOLID);
    s.stock[NULL_PEN] = pen(0, PS_NULL);
    Object font;
    font.kind = Kind::Font;
    font.stock = true;
    HGDIOBJ systemFont = AddObject(s, font);
    for (int i : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                  SYSTEM_FIXED_FONT})
      s.stock[i] = systemFont;
    Object palette;
    palette.kind = Kind::Palette;
    palette.stock = true;
    s.stock[DEFAULT_PALETTE] = AddObject(s, palette);
    for (int i = 0; i < kSysColorCount; ++i) {
      Object o;
      o.kind = Kind::Brush;
      o.sysIndex = i;
      o.stock = true;
      s.sysBrush[i] = HBRUSH(AddObject(s, o));
    }
  }
  return s;
}

DC* FindDC(HDC dc, const char* caller) {
  DC* d = G().dcs.Find(dc.Value());
  if (!d && dc) LayerLog("%s: no DC %u", caller, dc.Value());
  return d;
}

Object* FindObject(HGDIOBJ h) {
  if (h.Value() <= kReservedValues) return nullptr;
  return G().objects.Find(h.Value());
}

std::uint32_t Pixel(COLORREF c) {
  return (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

COLORREF FromPixel(std::uint32_t p) {
  return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

// The DC's target: surface and the region it may draw on (surface
// coordinates).
bool Target(const DC& d, user::DrawTarget& t) {
  if (!user::GetDrawTarget(d.hwnd, d.whole, t) || !t.surface) return false;
  if (d.hasClip) {
    RectRegion c = d.clip;
    c.Offset(t.origin.x, t.origin.y);
    t.visible.Intersect(c);
  }
  return !t.visible.IsEmpty();
}

template <typename F>
void ForPixels(user::DrawTarget& t, RECT r, F&& f) {
  OffsetRect(&r, t.origin.x, t.origin.y);
  RectRegion area(r);
  area.Intersect(t.visible);
  if (area.IsEmpty()) return;
  t.surface->Flush();
  for (const RECT& part : area.Rects())
    for (int y = part.top; y < part.bottom; ++y) {
      std::uint32_t* row = t.surface->Row(y);
      for (int x = part.left; x < part.right; ++x) f(row[x]);
    }
  t.surface->MarkDirty();
  user::SurfaceChanged(t.topLevel, area.BoundingBox());
}

cairo_t* CairoFor(user::DrawTarget& t) {
  cairo_t* cr = cairo_create(t.surface->Cairo());
  for (const RECT& r : t.visible.Rects())
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_clip(cr);
  cairo_translate(cr, t.origin.x, t.origin.y);
  return cr;
}

void SetSource(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

constexpr double kFontPixels = 13.0;

// The placeholder font goes through fontconfig, whose caches live until
// the end of the process; they are given back then so that leak checkers
// see a clean exit.
void ReleaseFontCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

void SetFont(cairo_t* cr) {
  static const bool registered = [] { return std::atexit(ReleaseFontCaches) == 0; }();
  (void)registered;
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kFontPixels);
}

std::string Utf8(LPCSTR text, int count) {
  if (!text || count <= 0) return std::string();
  return platform::AnsiToUtf8(std::string_view(text, static_cast<std::size_t>(count)));
}

}  // namespace

HDC OpenWindowDC(HWND hwnd, bool wholeWindow, const RectRegion* clip) {
  if (!user::PeekWindow(hwnd)) return HDC();
  GdiState& s = G();
  auto d = std::make_unique<DC>();
  d->hwnd = hwnd;
  d->whole = wholeWindow;
  if (clip) {
    d->hasClip = true;
    d->clip = *clip;
  }
  d->brush = HBRUSH(s.stock[WHITE_BRUSH]);
  d->pen = HPEN(s.stock[BLACK_PEN]);
  d->font = HFONT(s.stock[SYSTEM_FONT]);
  return HDC(s.dcs.Add(std::move(d)));
}

void CloseWindowDC(HDC dc) {
  G().dcs.Remove(dc.Value());
}

HBRUSH SysColorBrush(int index) {
  if (index < 0 || index >= kSysColorCount) return HBRUSH();
  return G().sysBrush[index];
}

bool BrushColor(HBRUSH brush, COLORREF& color) {
  WORD v = brush.Value();
  if (v >= 1 && v <= kSysColorCount) {
    color = GetSysColor(v - 1);
    return true;
  }
  Object* o = FindObject(brush);
  if (!o || o->kind != Kind::Brush || o->null) return false;
  color = o->sysIndex >= 0 ? GetSysColor(o->sysIndex) : o->color;
  return true;
}

void ResetGdi() {
  GdiState& s = G();
  std::vector<WORD> dcs;
  s.dcs.ForEach([&](WORD v, DC&) { dcs.push_back(v); });
  for (WORD v : dcs) s.dcs.Remove(v);
  std::vector<WORD> objects;
  s.objects.ForEach([&](WORD v, Object& o) {
    if (v > kReservedValues && !o.stock) objects.push_back(v);
  });
  for (WORD v : objects) s.objects.Remove(v);
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

HDC GetDC(HWND hwnd) {
  if (!hwnd) hwnd = GetDesktopWindow();
  if (!user::LookupWindow(hwnd, "GetDC")) return HDC();
  return OpenWindowDC(hwnd, false, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
  if (!user::LookupWindow(hwnd, "GetWindowDC")) return HDC();
  return OpenWindowDC(hwnd, true, nullptr);
}

int ReleaseDC(HWND, HDC dc) {
  if (!FindDC(dc, "ReleaseDC")) return 0;
  CloseWindowDC(dc);
  return 1;
}

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index > SYSTEM_FIXED_FONT || index == 9) return HGDIOBJ();
  return G().stock[index];
}

HBRUSH CreateSolidBrush(COLORREF color) {
  Object o;
  o.kind = Kind::Brush;
  o.color = color & 0x00FFFFFF;
  return HBRUSH(AddObject(G(), o));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  Object o;
  o.kind = Kind::Pen;
  o.penStyle = style;
  o.penWidth = width < 1 ? 1 : width;
  o.color = color & 0x00FFFFFF;
  return HPEN(AddObject(G(), o));
}

BOOL DeleteObject(HGDIOBJ object) {
  Object* o = FindObject(object);
  if (!o) {
    LayerLog("DeleteObject: no object %u", object.Value());
    return FALSE;
  }
  if (o->stock) return TRUE;
  G().objects.Remove(object.Value());
  return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DC* d = FindDC(dc, "SelectObject");
  Object* o = FindObject(object);
  if (!d || !o) return HGDIOBJ();
  HGDIOBJ old;
  switch (o->kind) {
    case Kind::Brush:
      old = d->brush;
      d->brush = HBRUSH(object);
      break;
    case Kind::Pen:
      old = d->pen;
      d->pen = HPEN(object);
      break;
    case Kind::Font:
      old = d->font;
      d->font = HFONT(object);
      break;
    default:
      return HGDIOBJ();
  }
  return old;
}

int FillRect(HDC dc, LPCRECT rect, HBRUSH brush) {
  DC* d = FindDC(dc, "FillRect");
  COLORREF color;
  if (!d || !rect || !BrushColor(brush, color)) return 0;
  user::DrawTarget t;
  if (!Target(*d, t)) return 1;
  std::uint32_t p = Pixel(color);
  ForPixels(t, *rect, [p](std::uint32_t& px) { px = p; });
  return 1;
}

int FrameRect(HDC dc, LPCRECT rect, HBRUSH brush) {
  if (!rect) return 0;
  RECT r = *rect;
  RECT edges[4] = {{r.left, r.top, r.right, r.top + 1},
                   {r.left, r.bottom - 1, r.right, r.bottom},
                   {r.left, r.top, r.left + 1, r.bottom},
                   {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECT& e : edges) FillRect(dc, &e, brush);
  return 1;
}

void InvertRect(HDC dc, LPCRECT rect) {
  DC* d = FindDC(dc, "InvertRect");
  if (!d || !rect) return;
  user::DrawTarget t;
  if (!Target(*d, t)) return;
  ForPixels(t, *rect, [](std::uint32_t& px) { px = (~px) & 0x00FFFFFFu; });
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  DC* d = FindDC(dc, "SetPixel");
  if (!d) return static_cast<COLORREF>(-1);
  user::DrawTarget t;
  if (!Target(*d, t)) return static_cast<COLORREF>(-1);
  std::uint32_t p = Pixel(color);
  ForPixels(t, RECT{x, y, x + 1, y + 1}, [p](std::uint32_t& px) { px = p; });
  return color & 0x00FFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  DC* d = FindDC(dc, "GetPixel");
  if (!d) return static_cast<COLORREF>(-1);
  user::DrawTarget t;
  if (!Target(*d, t)) return static_cast<COLORREF>(-1);
  int sx = x + t.origin.x, sy = y + t.origin.y;
  if (!t.visible.Contains(sx, sy)) return static_cast<COLORREF>(-1);
  return FromPixel(t.surface->Pixel(sx, sy));
}

DWORD MoveTo(HDC dc, int x, int y) {
  DC* d = FindDC(dc, "MoveTo");
  if (!d) return 0;
  POINT old = d->pos;
  d->pos = POINT{x, y};
  return MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y));
}

BOOL LineTo(HDC dc, int x, int y) {
  DC* d = FindDC(dc, "LineTo");
  if (!d) return FALSE;
  POINT from = d->pos;
  d->pos = POINT{x, y};
  Object* pen = FindObject(d->pen);
  if (!pen || pen->penStyle == PS_NULL) return TRUE;
  user::DrawTarget t;
  if (!Target(*d, t)) return TRUE;
  if (from.x == x || from.y == y) {
    // Horizontal and vertical lines, the common case, as exact pixel runs
    // that leave out the end point.
    int w = pen->penWidth;
    RECT r =
        from.x == x
            ? RECT{x - (w - 1) / 2, std::min(from.y, y), x - (w - 1) / 2 + w, std::max(from.y, y)}
            : RECT{std::min(from.x, x), y - (w - 1) / 2, std::max(from.x, x), y - (w - 1) / 2 + w};
    if (from.x == x && y < from.y) OffsetRect(&r, 0, 1);
    if (from.y == y && x < from.x) OffsetRect(&r, 1, 0);
    std::uint32_t p = Pixel(pen->color);
    ForPixels(t, r, [p](std::uint32_t& px) { px = p; });
    return TRUE;
  }
  cairo_t* cr = CairoFor(t);
  SetSource(cr, pen->color);
  cairo_set_line_width(cr, pen->penWidth);
  cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
  cairo_line_to(cr, x + 0.5, y + 0.5);
  cairo_stroke(cr);
  cairo_destroy(cr);
  t.surface->MarkDirty();
  user::SurfaceChanged(t.topLevel, t.visible.BoundingBox());
  return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  DC* d = FindDC(dc, "SetTextColor");
  if (!d) return 0;
  COLORREF old = d->text;
  d->text = color & 0x00FFFFFF;
  return old;
}
COLORREF GetTextColor(HDC dc) {
  DC* d = FindDC(dc, "GetTextColor");
  return d ? d->text : 0;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  DC* d = FindDC(dc, "SetBkColor");
  if (!d) return 0;
  COLORREF old = d->bk;
  d->bk = color & 0x00FFFFFF;
  return old;
}
COLORREF GetBkColor(HDC dc) {
  DC* d = FindDC(dc, "GetBkColor");
  return d ? d->bk : 0;
}
int SetBkMode(HDC dc, int mode) {
  DC* d = FindDC(dc, "SetBkMode");
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = d->bkMode;
  d->bkMode = mode;
  return old;
}
int GetBkMode(HDC dc) {
  DC* d = FindDC(dc, "GetBkMode");
  return d ? d->bkMode : 0;
}

namespace {
// The extent of the placeholder font: integer pixels as GDI reports them.
SIZE Extent(const std::string& utf8) {
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  SetFont(cr);
  cairo_text_extents_t te;
  cairo_text_extents(cr, utf8.c_str(), &te);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return SIZE{static_cast<int>(te.x_advance + 0.5), static_cast<int>(fe.height + 0.5)};
}
}  // namespace

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
  DC* d = FindDC(dc, "TextOut");
  if (!d) return FALSE;
  std::string utf8 = Utf8(text, count);
  if (utf8.empty()) return TRUE;
  user::DrawTarget t;
  if (!Target(*d, t)) return TRUE;
  SIZE ext = Extent(utf8);
  if (d->bkMode == OPAQUE) {
    std::uint32_t p = Pixel(d->bk);
    ForPixels(t, RECT{x, y, x + ext.cx, y + ext.cy}, [p](std::uint32_t& px) { px = p; });
  }
  t.surface->Flush();
  cairo_t* cr = CairoFor(t);
  SetFont(cr);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  SetSource(cr, d->text);
  cairo_move_to(cr, x, y + fe.ascent);
  cairo_show_text(cr, utf8.c_str());
  cairo_destroy(cr);
  t.surface->MarkDirty();
  RECT changed{x + t.origin.x, y + t.origin.y, x + t.origin.x + ext.cx, y + t.origin.y + ext.cy};
  user::SurfaceChanged(t.topLevel, changed);
  return TRUE;
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count) {
  if (!FindDC(dc, "GetTextExtent")) return 0;
  SIZE e = Extent(Utf8(text, count));
  if (count <= 0) e.cx = 0;
  return MAKELONG(static_cast<WORD>(e.cx), static_cast<WORD>(e.cy));
}
