// Device contexts: window DCs over the windows' surfaces, memory DCs over
// bitmaps, printer DCs and information contexts; their state (selected
// objects, colours, modes, mapping, clipping), SaveDC/RestoreDC, the
// device capabilities, and the canvas that each drawing call opens.
//
// A window DC keeps its window's handle and finds the window's surface and
// visible region at each call, so a DC that outlives its window draws
// nothing instead of writing into freed memory.
#include <cairo.h>

#include <algorithm>

#include "handle_table.h"
#include "layer_log.h"
#include "platform/display/display.h"
#include "platform/display/surface.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/user/user_internal.h"

namespace platform::gdi {

namespace {

HandleTable<DC>& Dcs() {
  static HandleTable<DC> dcs;
  return dcs;
}

void DefaultState(DcState& st) {
  st = DcState{};
  st.pen = HPEN(StockObject(BLACK_PEN));
  st.brush = HBRUSH(StockObject(WHITE_BRUSH));
  st.palette = HPALETTE(StockObject(DEFAULT_PALETTE));
  SetDefaultFont(st);
}

HDC AddDC(std::unique_ptr<DC> d) {
  return HDC(Dcs().Add(std::move(d)));
}

// The one-pixel monochrome bitmap that a new memory DC holds.
HBITMAP NewDefaultBitmap() {
  auto o = std::make_unique<Object>();
  o->kind = Kind::Bitmap;
  o->bitmap = NewBitmap(1, 1, 1, 1);
  return HBITMAP(AddObject(std::move(o)));
}

}  // namespace

void Canvas::Touch(const RECT& r) {
  if (RectRegion::Empty(r)) return;
  if (RectRegion::Empty(changed)) {
    changed = r;
    return;
  }
  changed.left = std::min(changed.left, r.left);
  changed.top = std::min(changed.top, r.top);
  changed.right = std::max(changed.right, r.right);
  changed.bottom = std::max(changed.bottom, r.bottom);
}

DC* FindDC(HDC dc, const char* caller) {
  DC* d = Dcs().Find(dc.Value());
  if (!d && dc) LayerLog("%s: no DC %u", caller, dc.Value());
  return d;
}

BitmapData* SelectedBitmap(DC& d) {
  if (d.kind != DcKind::Memory) return nullptr;
  Object* o = FindObjectOf(d.st.bitmap, Kind::Bitmap);
  return o ? &o->bitmap : nullptr;
}

void ResetDcState(DC& d) {
  HBITMAP bitmap = d.st.bitmap;
  DefaultState(d.st);
  d.st.bitmap = bitmap;
}

bool OpenCanvas(DC& d, Canvas& c) {
  c = Canvas{};
  RectRegion deviceClip;
  switch (d.kind) {
    case DcKind::Window: {
      user::DrawTarget t;
      if (!user::GetDrawTarget(d.hwnd, d.whole, t) || !t.surface) return false;
      t.surface->Flush();
      c.surface = t.surface;
      c.topLevel = t.topLevel;
      c.base = t.surface->Row(0);
      c.stride = cairo_image_surface_get_stride(t.surface->Cairo()) / 4;
      c.width = t.surface->Width();
      c.height = t.surface->Height();
      c.origin = t.origin;
      c.clip = std::move(t.visible);
      if (d.hasVisClip) {
        RectRegion v = d.visClip;
        v.Offset(c.origin.x, c.origin.y);
        c.clip.Intersect(v);
      }
      break;
    }
    case DcKind::Memory: {
      BitmapData* bm = SelectedBitmap(d);
      if (!bm || bm->pixels.empty()) return false;
      c.base = bm->pixels.data();
      c.stride = bm->width;
      c.width = bm->width;
      c.height = bm->height;
      c.mono = bm->Mono();
      c.clip = RectRegion(RECT{0, 0, bm->width, bm->height});
      break;
    }
    case DcKind::Printer:
      if (!PrinterCanvas(d, c)) return false;
      break;
    case DcKind::Info:
      return false;
  }
  if (d.st.hasClip) {
    RectRegion dc = d.st.clip;
    dc.Offset(c.origin.x, c.origin.y);
    c.clip.Intersect(dc);
  }
  return !c.clip.IsEmpty();
}

void CloseCanvas(Canvas& c) {
  if (!c.surface) return;
  c.surface->MarkDirty();
  if (!RectRegion::Empty(c.changed)) user::SurfaceChanged(c.topLevel, c.changed);
}

HDC OpenWindowDC(HWND hwnd, bool wholeWindow, const RectRegion* clip) {
  if (!user::PeekWindow(hwnd)) return HDC();
  auto d = std::make_unique<DC>();
  d->kind = DcKind::Window;
  d->hwnd = hwnd;
  d->whole = wholeWindow;
  if (clip) {
    d->hasVisClip = true;
    d->visClip = *clip;
  }
  DefaultState(d->st);
  return AddDC(std::move(d));
}

void CloseWindowDC(HDC dc) {
  Dcs().Remove(dc.Value());
}

void ResetGdi() {
  std::vector<WORD> dcs;
  Dcs().ForEach([&](WORD v, DC&) { dcs.push_back(v); });
  for (WORD v : dcs) Dcs().Remove(v);
  ResetObjects();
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
  if (!hwnd) hwnd = GetDesktopWindow();
  if (!user::LookupWindow(hwnd, "GetWindowDC")) return HDC();
  return OpenWindowDC(hwnd, true, nullptr);
}

int ReleaseDC(HWND, HDC dc) {
  DC* d = FindDC(dc, "ReleaseDC");
  if (!d || d->kind != DcKind::Window) return 0;
  CloseWindowDC(dc);
  return 1;
}

HDC CreateCompatibleDC(HDC dc) {
  if (dc && !FindDC(dc, "CreateCompatibleDC")) return HDC();
  auto d = std::make_unique<DC>();
  d->kind = DcKind::Memory;
  DefaultState(d->st);
  d->st.bitmap = NewDefaultBitmap();
  d->defaultBitmap = d->st.bitmap;
  return AddDC(std::move(d));
}

namespace {
HDC OpenDeviceDC(LPCSTR driver, LPCSTR device, const DEVMODE* mode, bool info) {
  std::string drv = driver ? driver : "";
  std::string dev = device ? device : "";
  std::string upper = drv;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (upper == "DISPLAY") {
    auto d = std::make_unique<DC>();
    d->kind = info ? DcKind::Info : DcKind::Window;
    d->hwnd = GetDesktopWindow();
    DefaultState(d->st);
    return AddDC(std::move(d));
  }
  if (dev.empty()) dev = DefaultPrinterName();
  if (!KnownPrinter(dev)) {
    LayerLog("CreateDC: no printer \"%s\"", dev.c_str());
    return HDC();
  }
  auto d = std::make_unique<DC>();
  d->kind = info ? DcKind::Info : DcKind::Printer;
  d->device = dev;
  ConfigurePrinterDc(*d, mode);
  DefaultState(d->st);
  return AddDC(std::move(d));
}
}  // namespace

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODE* mode) {
  return OpenDeviceDC(driver, device, mode, false);
}

HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODE* mode) {
  return OpenDeviceDC(driver, device, mode, true);
}

BOOL DeleteDC(HDC dc) {
  DC* d = FindDC(dc, "DeleteDC");
  if (!d) return FALSE;
  if (d->job) AbortDoc(dc);
  HBITMAP own = d->defaultBitmap;
  Dcs().Remove(dc.Value());
  if (own) DeleteObject(own);
  return TRUE;
}

int SaveDC(HDC dc) {
  DC* d = FindDC(dc, "SaveDC");
  if (!d) return 0;
  d->saved.push_back(d->st);
  return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
  DC* d = FindDC(dc, "RestoreDC");
  if (!d) return FALSE;
  int n = static_cast<int>(d->saved.size());
  if (saved < 0) saved = n + 1 + saved;
  if (saved < 1 || saved > n) return FALSE;
  d->st = d->saved[static_cast<std::size_t>(saved - 1)];
  d->saved.resize(static_cast<std::size_t>(saved - 1));
  return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
  DC* d = FindDC(dc, "GetDeviceCaps");
  if (!d) return 0;
  bool printer = d->kind == DcKind::Printer || (d->kind == DcKind::Info && !d->device.empty());
  SIZE res = printer ? d->pageSize : display::CurrentBackend().ScreenSize();
  int dpi = printer ? d->logPixels : kScreenLogPixels;
  switch (index) {
    case DRIVERVERSION:
      return 0x030A;
    case TECHNOLOGY:
      return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZSIZE:
      return MulDiv(res.cx, 254, dpi * 10);
    case VERTSIZE:
      return MulDiv(res.cy, 254, dpi * 10);
    case HORZRES:
      return res.cx;
    case VERTRES:
      return res.cy;
    case BITSPIXEL:
      return 24;
    case PLANES:
      return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
      return -1;
    case NUMMARKERS:
    case NUMFONTS:
      return 0;
    case PDEVICESIZE:
      return 0;
    case CURVECAPS:
      return 0x00FF;
    case LINECAPS:
      return 0x00FE;
    case POLYGONALCAPS:
      return 0x00FF;
    case TEXTCAPS:
      return 0x7807;
    case CLIPCAPS:
      return 1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
             RC_STRETCHBLT | RC_FLOODFILL | RC_STRETCHDIB | (printer ? RC_BANDING : 0);
    case ASPECTX:
    case ASPECTY:
      return 36;
    case ASPECTXY:
      return 51;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return dpi;
    case SIZEPALETTE:
    case NUMRESERVED:
      return 0;
    case COLORRES:
      return 24;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Mapping

namespace {
DWORD Pack(POINT p) {
  return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}
DWORD Pack(SIZE s) {
  return MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy));
}

// The fixed scales of the metric modes: logical units per inch against the
// device's pixels per inch; y grows upwards.
void ApplyMetricMode(DC& d) {
  DcState& st = d.st;
  int dpi = d.kind == DcKind::Printer || d.kind == DcKind::Info ? d.logPixels : kScreenLogPixels;
  int unitsPerInch = 0;
  switch (st.mapMode) {
    case MM_LOMETRIC:
      unitsPerInch = 254;
      break;
    case MM_HIMETRIC:
      unitsPerInch = 2540;
      break;
    case MM_LOENGLISH:
      unitsPerInch = 100;
      break;
    case MM_HIENGLISH:
      unitsPerInch = 1000;
      break;
    case MM_TWIPS:
      unitsPerInch = 1440;
      break;
    default:
      return;
  }
  st.windowExt = SIZE{unitsPerInch, unitsPerInch};
  st.viewportExt = SIZE{dpi, -dpi};
}

bool ExtentsLocked(const DcState& st) {
  return st.mapMode != MM_ISOTROPIC && st.mapMode != MM_ANISOTROPIC;
}

void FixIsotropic(DcState& st) {
  if (st.mapMode != MM_ISOTROPIC || st.windowExt.cx == 0 || st.windowExt.cy == 0) return;
  long long sx = static_cast<long long>(std::abs(st.viewportExt.cx)) * std::abs(st.windowExt.cy);
  long long sy = static_cast<long long>(std::abs(st.viewportExt.cy)) * std::abs(st.windowExt.cx);
  if (sx > sy) {
    int v =
        MulDiv(std::abs(st.viewportExt.cy), std::abs(st.windowExt.cx), std::abs(st.windowExt.cy));
    st.viewportExt.cx = st.viewportExt.cx < 0 ? -v : v;
  } else if (sy > sx) {
    int v =
        MulDiv(std::abs(st.viewportExt.cx), std::abs(st.windowExt.cy), std::abs(st.windowExt.cx));
    st.viewportExt.cy = st.viewportExt.cy < 0 ? -v : v;
  }
}
}  // namespace

int SetMapMode(HDC dc, int mode) {
  DC* d = FindDC(dc, "SetMapMode");
  if (!d || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = d->st.mapMode;
  d->st.mapMode = mode;
  if (mode == MM_TEXT) {
    d->st.windowExt = SIZE{1, 1};
    d->st.viewportExt = SIZE{1, 1};
  } else {
    ApplyMetricMode(*d);
  }
  return old;
}

int GetMapMode(HDC dc) {
  DC* d = FindDC(dc, "GetMapMode");
  return d ? d->st.mapMode : 0;
}

DWORD SetWindowOrg(HDC dc, int x, int y) {
  DC* d = FindDC(dc, "SetWindowOrg");
  if (!d) return 0;
  DWORD old = Pack(d->st.windowOrg);
  d->st.windowOrg = POINT{x, y};
  return old;
}
DWORD GetWindowOrg(HDC dc) {
  DC* d = FindDC(dc, "GetWindowOrg");
  return d ? Pack(d->st.windowOrg) : 0;
}
DWORD OffsetWindowOrg(HDC dc, int dx, int dy) {
  DC* d = FindDC(dc, "OffsetWindowOrg");
  if (!d) return 0;
  DWORD old = Pack(d->st.windowOrg);
  d->st.windowOrg.x += dx;
  d->st.windowOrg.y += dy;
  return old;
}
DWORD SetViewportOrg(HDC dc, int x, int y) {
  DC* d = FindDC(dc, "SetViewportOrg");
  if (!d) return 0;
  DWORD old = Pack(d->st.viewportOrg);
  d->st.viewportOrg = POINT{x, y};
  return old;
}
DWORD GetViewportOrg(HDC dc) {
  DC* d = FindDC(dc, "GetViewportOrg");
  return d ? Pack(d->st.viewportOrg) : 0;
}
DWORD OffsetViewportOrg(HDC dc, int dx, int dy) {
  DC* d = FindDC(dc, "OffsetViewportOrg");
  if (!d) return 0;
  DWORD old = Pack(d->st.viewportOrg);
  d->st.viewportOrg.x += dx;
  d->st.viewportOrg.y += dy;
  return old;
}
DWORD SetWindowExt(HDC dc, int x, int y) {
  DC* d = FindDC(dc, "SetWindowExt");
  if (!d) return 0;
  DWORD old = Pack(d->st.windowExt);
  if (ExtentsLocked(d->st) || x == 0 || y == 0) return old;
  d->st.windowExt = SIZE{x, y};
  FixIsotropic(d->st);
  return old;
}
DWORD GetWindowExt(HDC dc) {
  DC* d = FindDC(dc, "GetWindowExt");
  return d ? Pack(d->st.windowExt) : 0;
}
DWORD SetViewportExt(HDC dc, int x, int y) {
  DC* d = FindDC(dc, "SetViewportExt");
  if (!d) return 0;
  DWORD old = Pack(d->st.viewportExt);
  if (ExtentsLocked(d->st) || x == 0 || y == 0) return old;
  d->st.viewportExt = SIZE{x, y};
  FixIsotropic(d->st);
  return old;
}
DWORD GetViewportExt(HDC dc) {
  DC* d = FindDC(dc, "GetViewportExt");
  return d ? Pack(d->st.viewportExt) : 0;
}

BOOL LPtoDP(HDC dc, LPPOINT points, int count) {
  DC* d = FindDC(dc, "LPtoDP");
  if (!d || !points || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = ToDevice(d->st, points[i].x, points[i].y);
  return TRUE;
}

BOOL DPtoLP(HDC dc, LPPOINT points, int count) {
  DC* d = FindDC(dc, "DPtoLP");
  if (!d || !points || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = ToLogical(d->st, points[i].x, points[i].y);
  return TRUE;
}

DWORD SetBrushOrg(HDC dc, int x, int y) {
  DC* d = FindDC(dc, "SetBrushOrg");
  if (!d) return 0;
  DWORD old = Pack(d->st.brushOrg);
  d->st.brushOrg = POINT{x, y};
  return old;
}
DWORD GetBrushOrg(HDC dc) {
  DC* d = FindDC(dc, "GetBrushOrg");
  return d ? Pack(d->st.brushOrg) : 0;
}

// ---------------------------------------------------------------------------
// Selecting objects

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DC* d = FindDC(dc, "SelectObject");
  Object* o = FindObject(object);
  if (!d || !o) {
    if (d) LayerLog("SelectObject: no object %u", object.Value());
    return HGDIOBJ();
  }
  HGDIOBJ old;
  switch (o->kind) {
    case Kind::Brush:
      old = d->st.brush;
      d->st.brush = HBRUSH(object);
      break;
    case Kind::Pen:
      old = d->st.pen;
      d->st.pen = HPEN(object);
      break;
    case Kind::Font:
      old = d->st.font;
      d->st.font = HFONT(object);
      break;
    case Kind::Bitmap: {
      if (d->kind != DcKind::Memory) return HGDIOBJ();
      // A bitmap lives in one memory DC at a time.
      bool elsewhere = false;
      Dcs().ForEach([&](WORD v, DC& other) {
        if (v != dc.Value() && other.kind == DcKind::Memory && other.st.bitmap == HBITMAP(object))
          elsewhere = true;
      });
      if (elsewhere) {
        LayerLog("SelectObject: bitmap %u is selected into another DC", object.Value());
        return HGDIOBJ();
      }
      old = d->st.bitmap;
      d->st.bitmap = HBITMAP(object);
      break;
    }
    case Kind::Region:
      return HGDIOBJ(static_cast<WORD>(SelectClipRgn(dc, HRGN(object))));
    default:
      return HGDIOBJ();
  }
  return old;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  DC* d = FindDC(dc, "SelectPalette");
  if (!d || !FindObjectOf(palette, Kind::Palette)) return HPALETTE();
  HPALETTE old = d->st.palette;
  d->st.palette = palette;
  return old;
}

// On a true-colour device there is nothing to map.
UINT RealizePalette(HDC dc) {
  return FindDC(dc, "RealizePalette") ? 0 : static_cast<UINT>(-1);
}

// ---------------------------------------------------------------------------
// Attributes

COLORREF SetTextColor(HDC dc, COLORREF color) {
  DC* d = FindDC(dc, "SetTextColor");
  if (!d) return CLR_INVALID;
  COLORREF old = d->st.text;
  d->st.text = color & 0x00FFFFFF;
  return old;
}
COLORREF GetTextColor(HDC dc) {
  DC* d = FindDC(dc, "GetTextColor");
  return d ? d->st.text : 0;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  DC* d = FindDC(dc, "SetBkColor");
  if (!d) return CLR_INVALID;
  COLORREF old = d->st.bk;
  d->st.bk = color & 0x00FFFFFF;
  return old;
}
COLORREF GetBkColor(HDC dc) {
  DC* d = FindDC(dc, "GetBkColor");
  return d ? d->st.bk : 0;
}
int SetBkMode(HDC dc, int mode) {
  DC* d = FindDC(dc, "SetBkMode");
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = d->st.bkMode;
  d->st.bkMode = mode;
  return old;
}
int GetBkMode(HDC dc) {
  DC* d = FindDC(dc, "GetBkMode");
  return d ? d->st.bkMode : 0;
}
UINT SetTextAlign(HDC dc, UINT align) {
  DC* d = FindDC(dc, "SetTextAlign");
  if (!d) return 0;
  UINT old = d->st.align;
  d->st.align = align;
  return old;
}
UINT GetTextAlign(HDC dc) {
  DC* d = FindDC(dc, "GetTextAlign");
  return d ? d->st.align : 0;
}
int SetROP2(HDC dc, int mode) {
  DC* d = FindDC(dc, "SetROP2");
  if (!d || mode < R2_BLACK || mode > R2_WHITE) return 0;
  int old = d->st.rop2;
  d->st.rop2 = mode;
  return old;
}
int GetROP2(HDC dc) {
  DC* d = FindDC(dc, "GetROP2");
  return d ? d->st.rop2 : 0;
}
int SetPolyFillMode(HDC dc, int mode) {
  DC* d = FindDC(dc, "SetPolyFillMode");
  if (!d || (mode != ALTERNATE && mode != WINDING)) return 0;
  int old = d->st.polyFill;
  d->st.polyFill = mode;
  return old;
}
int GetPolyFillMode(HDC dc) {
  DC* d = FindDC(dc, "GetPolyFillMode");
  return d ? d->st.polyFill : 0;
}
int SetStretchBltMode(HDC dc, int mode) {
  DC* d = FindDC(dc, "SetStretchBltMode");
  if (!d || mode < BLACKONWHITE || mode > COLORONCOLOR) return 0;
  int old = d->st.stretchMode;
  d->st.stretchMode = mode;
  return old;
}
int GetStretchBltMode(HDC dc) {
  DC* d = FindDC(dc, "GetStretchBltMode");
  return d ? d->st.stretchMode : 0;
}
int SetTextCharacterExtra(HDC dc, int extra) {
  DC* d = FindDC(dc, "SetTextCharacterExtra");
  if (!d) return 0x80000000;
  int old = d->st.charExtra;
  d->st.charExtra = extra;
  return old;
}
int GetTextCharacterExtra(HDC dc) {
  DC* d = FindDC(dc, "GetTextCharacterExtra");
  return d ? d->st.charExtra : 0;
}

COLORREF GetNearestColor(HDC dc, COLORREF color) {
  DC* d = FindDC(dc, "GetNearestColor");
  if (!d) return CLR_INVALID;
  BitmapData* bm = SelectedBitmap(*d);
  if (bm && bm->Mono()) return ToColor(MonoOf(ToPixel(color)));
  return color & 0x00FFFFFF;
}

// ---------------------------------------------------------------------------
// Clipping

namespace {
// The area a DC can draw on at all, in device coordinates.
RectRegion DeviceArea(DC& d) {
  if (d.st.hasClip) return d.st.clip;
  switch (d.kind) {
    case DcKind::Memory: {
      BitmapData* bm = SelectedBitmap(d);
      return bm ? RectRegion(RECT{0, 0, bm->width, bm->height}) : RectRegion();
    }
    case DcKind::Printer:
    case DcKind::Info:
      return RectRegion(RECT{0, 0, d.pageSize.cx, d.pageSize.cy});
    case DcKind::Window: {
      user::DrawTarget t;
      if (!user::GetDrawTarget(d.hwnd, d.whole, t)) return RectRegion();
      RectRegion v = t.visible;
      v.Offset(-t.origin.x, -t.origin.y);
      if (d.hasVisClip) v.Intersect(d.visClip);
      return v;
    }
  }
  return RectRegion();
}

int Complexity(const RectRegion& r) {
  if (r.IsEmpty()) return NULLREGION;
  return r.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

int SelectClipRgn(HDC dc, HRGN region) {
  DC* d = FindDC(dc, "SelectClipRgn");
  if (!d) return ERROR;
  if (!region) {
    d->st.hasClip = false;
    d->st.clip.Clear();
    return Complexity(DeviceArea(*d));
  }
  Object* o = FindObjectOf(region, Kind::Region);
  if (!o) return ERROR;
  d->st.hasClip = true;
  d->st.clip = o->region;
  return Complexity(o->region);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  DC* d = FindDC(dc, "IntersectClipRect");
  if (!d) return ERROR;
  RectRegion area = DeviceArea(*d);
  area.Intersect(ToDeviceRect(d->st, RECT{left, top, right, bottom}));
  d->st.hasClip = true;
  d->st.clip = area;
  return Complexity(area);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  DC* d = FindDC(dc, "ExcludeClipRect");
  if (!d) return ERROR;
  RectRegion area = DeviceArea(*d);
  area.Subtract(ToDeviceRect(d->st, RECT{left, top, right, bottom}));
  d->st.hasClip = true;
  d->st.clip = area;
  return Complexity(area);
}

int OffsetClipRgn(HDC dc, int dx, int dy) {
  DC* d = FindDC(dc, "OffsetClipRgn");
  if (!d) return ERROR;
  if (!d->st.hasClip) return Complexity(DeviceArea(*d));
  d->st.clip.Offset(DeviceLengthX(d->st, dx) * (dx < 0 ? -1 : 1),
                    DeviceLengthY(d->st, dy) * (dy < 0 ? -1 : 1));
  return Complexity(d->st.clip);
}

int GetClipBox(HDC dc, LPRECT box) {
  DC* d = FindDC(dc, "GetClipBox");
  if (!d || !box) return ERROR;
  RectRegion area = DeviceArea(*d);
  RECT b = area.BoundingBox();
  POINT a = ToLogical(d->st, b.left, b.top);
  POINT c = ToLogical(d->st, b.right, b.bottom);
  *box = RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
  return Complexity(area);
}

BOOL PtVisible(HDC dc, int x, int y) {
  DC* d = FindDC(dc, "PtVisible");
  if (!d) return FALSE;
  POINT p = ToDevice(d->st, x, y);
  return DeviceArea(*d).Contains(p.x, p.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC dc, LPCRECT rect) {
  DC* d = FindDC(dc, "RectVisible");
  if (!d || !rect) return FALSE;
  RectRegion area = DeviceArea(*d);
  area.Intersect(ToDeviceRect(d->st, *rect));
  return area.IsEmpty() ? FALSE : TRUE;
}
