// The GDI object table: stock objects, pens, brushes (solid, hatched,
// pattern), fonts' logical descriptions, regions and palettes; selecting,
// deleting and describing them; colour and raster-operation arithmetic and
// the mapping-mode transforms that every drawing call uses.
#include <algorithm>
#include <cstring>
#include <limits>

#include "handle_table.h"
#include "layer_log.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_objects.h"
#include "user.h"

namespace platform::gdi {

namespace {

// Brush values 1..32 are system colour indexes + 1 where a brush is
// expected, so the object table never hands them out.
constexpr WORD kReservedValues = 32;
// Sizes the sysBrush array and bounds the indexes that SysColorBrush and BrushColor accept, 0 to
// 20.
constexpr int kSysColorCount = 21;

// All the state of the object table. S() holds the single instance and fills it on first use, so
// the handles in stock and sysBrush are ready by the time a caller sees them.
struct ObjectState {
  HandleTable<Object> objects;
  HGDIOBJ stock[17];
  HBRUSH sysBrush[kSysColorCount];
  bool ready = false;
};

// Moves ownership of the object into the table and wraps the table's value as a handle. It takes
// the state as a parameter so that S() can call it while still filling the table.
HGDIOBJ Insert(ObjectState& s, std::unique_ptr<Object> o) {
  return HGDIOBJ(s.objects.Add(std::move(o)));
}

std::unique_ptr<Object> NewObject(Kind kind) {
  auto o = std::make_unique<Object>();
  o->kind = kind;
  return o;
}

HGDIOBJ StockFont(ObjectState& s, int height, int weight, BYTE pitch, const char* face) {
  auto o = NewObject(Kind::Font);
  o->stock = true;
  o->font.lfHeight = height;
  o->font.lfWeight = weight;
  o->font.lfPitchAndFamily = pitch;
  std::strncpy(o->font.lfFaceName, face, LF_FACESIZE - 1);
  return Insert(s, std::move(o));
}

ObjectState& S() {
  static ObjectState s;
  if (s.ready) return s;
  // Set before the filling starts. The helpers below are handed s directly and do not go back
  // through S().
  s.ready = true;
  // Uses up the low values with placeholder objects, so real objects get values above 32. This
  // must come before the first stock object is inserted. FindObject turns the low values away, so
  // the placeholders are not reachable through it.
  for (WORD i = 0; i < kReservedValues; ++i) s.objects.Add(std::make_unique<Object>());
  auto brush = [&](COLORREF c, bool null) {
    auto o = NewObject(Kind::Brush);
    o->color = c;
    o->brushStyle = null ? BS_NULL : BS_SOLID;
    o->stock = true;
    return Insert(s, std::move(o));
  };
  auto pen = [&](COLORREF c, int style) {
    auto o = NewObject(Kind::Pen);
    o->color = c;
    o->penStyle = style;
    o->stock = true;
    return Insert(s, std::move(o));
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
  // Index 9 has no stock object, so StockObject(9) yields an empty handle.
  s.stock[9] = HGDIOBJ();
  s.stock[SYSTEM_FONT] = StockFont(s, 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
  // Both indexes share one handle, so they name the same font object.
  s.stock[DEVICE_DEFAULT_FONT] = s.stock[SYSTEM_FONT];
  s.stock[ANSI_VAR_FONT] = StockFont(s, 12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "Helv");
  s.stock[ANSI_FIXED_FONT] = StockFont(s, 12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier");
  s.stock[OEM_FIXED_FONT] = StockFont(s, 12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal");
  s.stock[SYSTEM_FIXED_FONT] = StockFont(s, 16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys");
  auto palette = NewObject(Kind::Palette);
  palette->stock = true;
  // The sixteen colours of the default palette. Their order matters, because
  // GetNearestPaletteIndex returns a position in this list.
  static constexpr COLORREF kStatic[16] = {
      RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
      RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
      RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
      RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
  for (COLORREF c : kStatic)
    palette->palette.push_back(PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0});
  s.stock[DEFAULT_PALETTE] = Insert(s, std::move(palette));
  for (int i = 0; i < kSysColorCount; ++i) {
    auto o = NewObject(Kind::Brush);
    // Stores the index and not a colour. BrushColor, BrushPixel and GetObject call GetSysColor
    // each time they need the value, so these brushes need no update when a system colour changes.
    o->sysIndex = i;
    o->stock = true;
    s.sysBrush[i] = HBRUSH(Insert(s, std::move(o)));
  }
  return s;
}

}  // namespace

// Values up to 32 are refused before the table is searched, which keeps the placeholders, the null
// handle and the "colour index + 1" brush values from passing as objects. The table owns the
// result, so the pointer must not be kept once the object may be removed.
Object* FindObject(HGDIOBJ h) {
  if (h.Value() <= kReservedValues) return nullptr;
  return S().objects.Find(h.Value());
}

// The kind check matters because all kinds share one table: a pen's value passed where a brush is
// wanted gives null, not the pen.
Object* FindObjectOf(HGDIOBJ h, Kind kind) {
  Object* o = FindObject(h);
  return o && o->kind == kind ? o : nullptr;
}

HGDIOBJ AddObject(std::unique_ptr<Object> o) {
  return Insert(S(), std::move(o));
}

HGDIOBJ StockObject(int index) {
  // The highest index accepted is 16, the last slot of the 17-entry stock array.
  if (index < 0 || index > SYSTEM_FIXED_FONT) return HGDIOBJ();
  return S().stock[index];
}

HBRUSH SysColorBrush(int index) {
  if (index < 0 || index >= kSysColorCount) return HBRUSH();
  return S().sysBrush[index];
}

// Gives a brush's single colour, or false when there is none to paint with. A value of 6, for
// example, is no object but system colour 5. Values 22 to 32 match neither case and give false, as
// do unknown handles and null brushes. On false, color is left as it was.
bool BrushColor(HBRUSH brush, COLORREF& color) {
  WORD v = brush.Value();
  if (v >= 1 && v <= kSysColorCount) {
    color = GetSysColor(v - 1);
    return true;
  }
  Object* o = FindObjectOf(brush, Kind::Brush);
  if (!o || o->brushStyle == BS_NULL) return false;
  color = o->sysIndex >= 0 ? GetSysColor(o->sysIndex) : o->color;
  return true;
}

void ResetObjects() {
  ObjectState& s = S();
  // Handles are collected first and removed afterwards, so the table does not change while ForEach
  // is walking it.
  std::vector<WORD> gone;
  s.objects.ForEach([&](WORD v, Object& o) {
    // The placeholders are not marked as stock, so they need the value test to survive. Without it
    // their low values would be freed and could be given to real objects.
    if (v > kReservedValues && !o.stock) gone.push_back(v);
  });
  for (WORD v : gone) s.objects.Remove(v);
}

// ---------------------------------------------------------------------------
// Colours and raster operations

Pixel ToPixel(COLORREF c) {
  return (static_cast<Pixel>(GetRValue(c)) << 16) | (static_cast<Pixel>(GetGValue(c)) << 8) |
         GetBValue(c);
}

COLORREF ToColor(Pixel p) {
  return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

// The nearer of black and white, by the sum of the three components.
Pixel MonoOf(Pixel p) {
  int sum = static_cast<int>((p >> 16) & 0xFF) + static_cast<int>((p >> 8) & 0xFF) +
            static_cast<int>(p & 0xFF);
  // The sum runs from 0 to 765. A grey of 128 gives 384 and becomes white; a grey of 127 gives 381
  // and becomes black.
  return sum >= 384 ? kWhite : kBlack;
}

// Every colour meant for a canvas should go through here or MonoOf, so that a monochrome canvas
// receives just black or white.
Pixel CanvasColor(const Canvas& c, COLORREF color) {
  Pixel p = ToPixel(color);
  return c.mono ? MonoOf(p) : p;
}

namespace {
// Sets `n` pixels to `p`: a few directly, the rest by copying the part
// already set onto what follows in doubling steps, which the C library
// does with wide stores.
void FillPixels(Pixel* out, int n, Pixel p) {
  int k = std::min(n, 16);
  for (int i = 0; i < k; ++i) out[i] = p;
  while (k < n) {
    // The copy is never longer than the part already set, so source and target do not overlap, as
    // memcpy requires. For 50 pixels, 16 are set directly, then 16 and 18 are copied.
    const int m = std::min(k, n - k);
    std::memcpy(out + k, out, static_cast<std::size_t>(m) * sizeof(Pixel));
    k += m;
  }
}
}  // namespace

void FillCanvasRect(Canvas& c, RECT r, Pixel p) {
  // The rectangle arrives relative to the canvas origin. It is shifted first because the clip
  // region it is cut against is in the canvas's own pixel coordinates.
  OffsetRect(&r, c.origin.x, c.origin.y);
  RectRegion area(r);
  area.Intersect(c.clip);
  for (const RECT& part : area.Rects()) {
    const int w = part.right - part.left;
    if (w <= 0 || part.bottom <= part.top) continue;
    // The top row of each part is filled once and then serves as the source for the rows below it.
    const Pixel* first = &c.At(part.left, part.top);
    FillPixels(&c.At(part.left, part.top), w, p);
    for (int y = part.top + 1; y < part.bottom; ++y)
      std::memcpy(&c.At(part.left, y), first, static_cast<std::size_t>(w) * sizeof(Pixel));
    c.Touch(part);
  }
}

namespace {
// 8x8 hatch masks, one byte per row, bit 7 = leftmost pixel.
constexpr BYTE kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};
}  // namespace

// Works out the colour a brush gives at one pixel. It returns false where the brush paints
// nothing, and out is then untouched, so callers must check the result before using it.
bool BrushPixel(const Object& brush, const DcState& st, const Canvas& c, int x, int y, Pixel& out) {
  // Coordinates are taken from the brush origin and wrapped to 0..7. C++ remainders can be
  // negative, hence the second step: an offset of -3 gives -3, then 5, which keeps the pattern
  // continuous to the left of and above the origin.
  int px = ((x - st.brushOrg.x) % 8 + 8) % 8;
  int py = ((y - st.brushOrg.y) % 8 + 8) % 8;
  switch (brush.brushStyle) {
    case BS_NULL:
      return false;
    case BS_HATCHED: {
      // A hatch number outside the table falls back to the horizontal pattern, so the lookup stays
      // within kHatches.
      int h = brush.hatch >= 0 && brush.hatch < 6 ? brush.hatch : 0;
      bool on = (kHatches[h][py] >> (7 - px)) & 1;
      if (on) {
        out = CanvasColor(c, brush.color);
        return true;
      }
      // The gaps between hatch lines show the background colour only in opaque mode; in
      // transparent mode they are left unpainted.
      if (st.bkMode == TRANSPARENT) return false;
      out = CanvasColor(c, st.bk);
      return true;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN: {
      Pixel p = brush.pattern[static_cast<std::size_t>(py * 8 + px)];
      // A monochrome pattern takes the DC's colours on a colour device: 0
      // bits the text colour, 1 bits the background colour.
      if (brush.patternMono && !c.mono) p = p ? ToPixel(st.bk) : ToPixel(st.text);
      out = c.mono ? MonoOf(p) : p;
      return true;
    }
    default: {
      COLORREF color = brush.sysIndex >= 0 ? GetSysColor(brush.sysIndex) : brush.color;
      out = CanvasColor(c, color);
      return true;
    }
  }
}

// Each binary mode's code less one is a 4-bit truth table indexed by
// (pen bit << 1) | destination bit.
Pixel Rop2(int mode, Pixel pen, Pixel dest) {
  // An unknown mode is treated as a plain copy of the pen. R2_COPYPEN is 13, so its table is 12:
  // the last two terms are joined, which gives the pen whatever the destination holds.
  if (mode < 1 || mode > 16) mode = R2_COPYPEN;
  unsigned table = static_cast<unsigned>(mode - 1);
  Pixel result = 0;
  if (table & 1) result |= ~pen & ~dest;
  if (table & 2) result |= ~pen & dest;
  if (table & 4) result |= pen & ~dest;
  if (table & 8) result |= pen & dest;
  // The complements above set the unused top byte, so it is cleared to keep results comparable
  // with kBlack, kWhite and other pixels.
  return result & 0x00FFFFFFu;
}

// The third byte of a ternary code is an 8-bit truth table indexed by
// (pattern bit << 2) | (source bit << 1) | destination bit.
Pixel Rop3(DWORD rop, Pixel p, Pixel s, Pixel d) {
  unsigned table = (rop >> 16) & 0xFF;
  // These common codes give the same answer as the loop below without its eight steps. The first
  // two return the operand unmasked, so they count on its top byte being clear already.
  switch (table) {
    case 0xCC:
      return s;
    case 0xF0:
      return p;
    case 0x00:
      return kBlack;
    case 0xFF:
      return kWhite;
    case 0x55:
      return ~d & 0x00FFFFFFu;
    default:
      break;
  }
  Pixel result = 0;
  // Each set bit adds the pixels' bits where pattern, source and destination match that index.
  // SRCINVERT has table 0x66, bits 1, 2, 5 and 6: those where source and destination differ,
  // whatever the pattern, so the result is their exclusive or.
  for (unsigned i = 0; i < 8; ++i) {
    if (!((table >> i) & 1)) continue;
    Pixel term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    result |= term;
  }
  return result & 0x00FFFFFFu;
}

// ---------------------------------------------------------------------------
// Mapping modes

namespace {
long long Scale(long long v, long long num, long long den) {
  // A zero extent leaves the value unscaled instead of dividing by zero.
  if (den == 0) return v;
  long long n = v * num;
  // Rounds to nearest, halves away from zero.
  long long q = n / den, r = n % den;
  // The sign comes from n and den because q may already be zero. With den 2, n = 5 gives 2
  // remainder 1 and rounds to 3; n = -1 gives 0 remainder -1 and rounds to -1.
  if (2 * (r < 0 ? -r : r) >= (den < 0 ? -den : den)) q += ((n < 0) != (den < 0)) ? -1 : 1;
  return q;
}
// Limits values to half the int range, so the difference of two clamped coordinates, such as a
// width, still fits in an int.
int Clamp(long long v) {
  if (v > std::numeric_limits<int>::max() / 2) return std::numeric_limits<int>::max() / 2;
  if (v < std::numeric_limits<int>::min() / 2) return std::numeric_limits<int>::min() / 2;
  return static_cast<int>(v);
}
}  // namespace

// Subtracts the window origin, scales by viewport over window extent, then adds the viewport
// origin. With window origin 100, extents 1000 to 500 and viewport origin 10, x = 300 gives 200,
// then 100, then 110. MM_TEXT ignores the extents and only shifts.
POINT ToDevice(const DcState& st, int x, int y) {
  if (st.mapMode == MM_TEXT)
    return POINT{x - st.windowOrg.x + st.viewportOrg.x, y - st.windowOrg.y + st.viewportOrg.y};
  return POINT{
      Clamp(Scale(static_cast<long long>(x) - st.windowOrg.x, st.viewportExt.cx, st.windowExt.cx) +
            st.viewportOrg.x),
      Clamp(Scale(static_cast<long long>(y) - st.windowOrg.y, st.viewportExt.cy, st.windowExt.cy) +
            st.viewportOrg.y)};
}

// The inverse of ToDevice, with origins and extents exchanged. Rounding can make a round trip
// inexact: at two logical units per pixel, 301 with the origins above maps to 111, which maps back
// to 302.
POINT ToLogical(const DcState& st, int x, int y) {
  if (st.mapMode == MM_TEXT)
    return POINT{x - st.viewportOrg.x + st.windowOrg.x, y - st.viewportOrg.y + st.windowOrg.y};
  return POINT{Clamp(Scale(static_cast<long long>(x) - st.viewportOrg.x, st.windowExt.cx,
                           st.viewportExt.cx) +
                     st.windowOrg.x),
               Clamp(Scale(static_cast<long long>(y) - st.viewportOrg.y, st.windowExt.cy,
                           st.viewportExt.cy) +
                     st.windowOrg.y)};
}

RECT ToDeviceRect(const DcState& st, const RECT& r) {
  POINT a = ToDevice(st, r.left, r.top);
  POINT b = ToDevice(st, r.right, r.bottom);
  // The corners are sorted again because extents of opposite sign flip an axis, as in modes where
  // y grows upwards, and would otherwise leave top below bottom.
  RECT out{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return out;
}

// Lengths use only the extents, as origins do not affect a distance. The result is never negative,
// but a short length can round to zero: 1 at a quarter scale gives 0.
int DeviceLengthX(const DcState& st, int length) {
  if (st.mapMode == MM_TEXT) return length < 0 ? -length : length;
  long long v = Scale(length, st.viewportExt.cx, st.windowExt.cx);
  return Clamp(v < 0 ? -v : v);
}
int DeviceLengthY(const DcState& st, int length) {
  if (st.mapMode == MM_TEXT) return length < 0 ? -length : length;
  long long v = Scale(length, st.viewportExt.cy, st.windowExt.cy);
  return Clamp(v < 0 ? -v : v);
}
int LogicalLengthX(const DcState& st, int length) {
  if (st.mapMode == MM_TEXT) return length;
  long long v = Scale(length, st.windowExt.cx, st.viewportExt.cx);
  return Clamp(v < 0 ? -v : v);
}
int LogicalLengthY(const DcState& st, int length) {
  if (st.mapMode == MM_TEXT) return length;
  long long v = Scale(length, st.windowExt.cy, st.viewportExt.cy);
  return Clamp(v < 0 ? -v : v);
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

// Multiplies in 64 bits, so the product of two ints cannot overflow, then rounds to nearest with
// halves away from zero: -7 * 1 / 2 gives -4. A zero divisor and a result too large for int both
// give -1, which can also be a genuine answer.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long n = static_cast<long long>(a) * b;
  long long q = n / c, r = n % c;
  // The divisor is widened before it is negated, because the lowest int has no positive
  // counterpart in int.
  long long absR = r < 0 ? -r : r, absC = c < 0 ? -static_cast<long long>(c) : c;
  if (2 * absR >= absC) q += ((n < 0) != (c < 0)) ? -1 : 1;
  if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(q);
}

HGDIOBJ GetStockObject(int index) {
  return StockObject(index);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto o = NewObject(Kind::Brush);
  // The top byte of a COLORREF is dropped, leaving just the three colour components.
  o->color = color & 0x00FFFFFF;
  return HBRUSH(AddObject(std::move(o)));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // Out-of-range styles fail here with an empty handle, so the fallback in BrushPixel does not
  // come into play for brushes made by this call.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return HBRUSH();
  auto o = NewObject(Kind::Brush);
  o->brushStyle = BS_HATCHED;
  o->hatch = hatch;
  o->color = color & 0x00FFFFFF;
  return HBRUSH(AddObject(std::move(o)));
}

// Copies an 8x8 block of pixels into the brush, which keeps no link to the bitmap, so the bitmap
// may be changed or deleted afterwards.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  Object* b = FindObjectOf(bitmap, Kind::Bitmap);
  if (!b) {
    LayerLog("CreatePatternBrush: no bitmap %u", bitmap.Value());
    return HBRUSH();
  }
  auto o = NewObject(Kind::Brush);
  o->brushStyle = BS_PATTERN;
  o->patternMono = b->bitmap.Mono();
  const BitmapData& bm = b->bitmap;
  // Smaller bitmaps repeat to fill the block: with a width of 4, column 5 reads column 1. Of
  // larger ones only the top left 8x8 pixels are used.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      o->pattern[static_cast<std::size_t>(y * 8 + x)] =
          bm.pixels[static_cast<std::size_t>((y % bm.height) * bm.width + (x % bm.width))];
  return HBRUSH(AddObject(std::move(o)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return HBRUSH();
  switch (brush->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(brush->lbColor);
    case BS_NULL:
      // Hands out the shared stock brush instead of a new object. DeleteObject leaves stock
      // objects in place, so a caller may still delete it as usual.
      return HBRUSH(GetStockObject(NULL_BRUSH));
    case BS_HATCHED:
      return CreateHatchBrush(brush->lbHatch, brush->lbColor);
    case BS_PATTERN:
      // For pattern brushes lbHatch carries the bitmap's handle value instead of a hatch style.
      return CreatePatternBrush(HBITMAP(static_cast<WORD>(brush->lbHatch)));
    default:
      return HBRUSH();
  }
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) style = PS_SOLID;
  auto o = NewObject(Kind::Pen);
  o->penStyle = style;
  // Widths of zero or less become one pixel. The test below relies on this adjusted width, so a
  // dashed pen of width 0 stays dashed while one of width 3 turns solid.
  o->penWidth = width < 1 ? 1 : width;
  // Wide pens are always solid, as in Windows.
  if (o->penWidth > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) o->penStyle = PS_SOLID;
  o->color = color & 0x00FFFFFF;
  return HPEN(AddObject(std::move(o)));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return HPEN();
  // Only the x part of lopnWidth is the pen's width; y is ignored.
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR face) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so a long name
  // is cut short and still ends in a zero.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return HFONT();
  auto o = NewObject(Kind::Font);
  o->font = *font;
  // The caller's structure may hold a name that fills the whole array, so the last byte is forced
  // to zero.
  o->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return HFONT(AddObject(std::move(o)));
}

BOOL DeleteObject(HGDIOBJ object) {
  Object* o = FindObject(object);
  if (!o) {
    LayerLog("DeleteObject: no object %u", object.Value());
    return FALSE;
  }
  // Deleting a stock object reports success but removes nothing, since the handles in stock and
  // sysBrush must stay valid.
  if (o->stock) return TRUE;
  S().objects.Remove(object.Value());
  return TRUE;
}

// Copies a description of the object and returns the number of bytes. With a null out it returns
// the full size needed; with a smaller buffer it fills just what fits and returns that shorter
// count. Unknown handles, negative sizes and kinds without a description, such as regions, give 0.
int GetObject(HGDIOBJ object, int size, void* out) {
  Object* o = FindObject(object);
  if (!o || size < 0) return 0;
  auto copy = [&](const void* data, int n) {
    int k = out ? std::min(n, size) : n;
    if (out && k > 0) std::memcpy(out, data, static_cast<std::size_t>(k));
    return k;
  };
  switch (o->kind) {
    case Kind::Pen: {
      LOGPEN p{static_cast<UINT>(o->penStyle), POINT{o->penWidth, 0}, o->color};
      return copy(&p, sizeof p);
    }
    case Kind::Brush: {
      LOGBRUSH b{o->brushStyle, o->sysIndex >= 0 ? GetSysColor(o->sysIndex) : o->color, o->hatch};
      return copy(&b, sizeof b);
    }
    case Kind::Font:
      return copy(&o->font, sizeof o->font);
    case Kind::Bitmap: {
      const BitmapData& bm = o->bitmap;
      BITMAP b{};
      b.bmWidth = bm.width;
      b.bmHeight = bm.height;
      b.bmPlanes = static_cast<BYTE>(bm.planes);
      b.bmBitsPixel = static_cast<BYTE>(bm.bitsPixel);
      // Rows are rounded up to whole 16-bit words: 10 pixels at 1 bit take 2 bytes, 17 take 4.
      b.bmWidthBytes = ((bm.width * bm.bitsPixel + 15) / 16) * 2;
      return copy(&b, sizeof b);
    }
    case Kind::Palette: {
      // A palette is described by its entry count alone; the entries come from GetPaletteEntries.
      WORD n = static_cast<WORD>(o->palette.size());
      return copy(&n, sizeof n);
    }
    default:
      return 0;
  }
}

BOOL UnrealizeObject(HGDIOBJ object) {
  return FindObject(object) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Regions

namespace {
// Shared lookup for the region calls. The caller's name is used for the log, and a null handle
// fails without a log line. The pointer refers to the region inside the table, so writing through
// it changes the object itself.
RectRegion* Region(HRGN h, const char* caller) {
  Object* o = FindObjectOf(h, Kind::Region);
  if (!o) {
    if (h) LayerLog("%s: no region %u", caller, h.Value());
    return nullptr;
  }
  return &o->region;
}

// Classifies by the number of rectangles stored: none, one or several. This is the result code
// that the region calls return.
int Complexity(const RectRegion& r) {
  if (r.IsEmpty()) return NULLREGION;
  return r.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Accepts corners in either order: (10, 10, 0, 0) becomes (0, 0, 10, 10).
RECT Ordered(int l, int t, int r, int b) {
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}
}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto o = NewObject(Kind::Region);
  o->region = RectRegion(Ordered(left, top, right, bottom));
  return HRGN(AddObject(std::move(o)));
}

HRGN CreateRectRgnIndirect(LPCRECT rect) {
  if (!rect) return HRGN();
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

void SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  if (RectRegion* r = Region(region, "SetRectRgn"))
    *r = RectRegion(Ordered(left, top, right, bottom));
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  RectRegion* d = Region(dest, "CombineRgn");
  RectRegion* ra = Region(a, "CombineRgn");
  if (!d || !ra) return ERROR;
  // The result is built in a copy and stored at the end, so dest may be the same region as a or b,
  // and a failure leaves dest unchanged.
  RectRegion out = *ra;
  // A plain copy does not look at b, so callers may pass any value for it.
  if (mode != RGN_COPY) {
    RectRegion* rb = Region(b, "CombineRgn");
    if (!rb) return ERROR;
    switch (mode) {
      case RGN_AND:
        out.Intersect(*rb);
        break;
      case RGN_OR:
        out.Union(*rb);
        break;
      case RGN_DIFF:
        out.Subtract(*rb);
        break;
      case RGN_XOR: {
        // Exclusive or is the part of b outside a joined with the part of a outside b. Both
        // differences read the untouched inputs, not each other's results.
        RectRegion other = *rb;
        other.Subtract(*ra);
        out.Subtract(*rb);
        out.Union(other);
        break;
      }
      default:
        return ERROR;
    }
  }
  *d = out;
  return Complexity(*d);
}

int OffsetRgn(HRGN region, int dx, int dy) {
  RectRegion* r = Region(region, "OffsetRgn");
  if (!r) return ERROR;
  r->Offset(dx, dy);
  return Complexity(*r);
}

int GetRgnBox(HRGN region, LPRECT box) {
  RectRegion* r = Region(region, "GetRgnBox");
  if (!r || !box) return ERROR;
  *box = r->BoundingBox();
  return Complexity(*r);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  RectRegion* r = Region(region, "PtInRegion");
  return r && r->Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, LPCRECT rect) {
  RectRegion* r = Region(region, "RectInRegion");
  if (!r || !rect) return FALSE;
  // Tests real overlap with the region's area, not with its bounding box, so a rectangle lying in
  // a hole gives FALSE.
  RectRegion test(*rect);
  test.Intersect(*r);
  return test.IsEmpty() ? FALSE : TRUE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  RectRegion* ra = Region(a, "EqualRgn");
  RectRegion* rb = Region(b, "EqualRgn");
  if (!ra || !rb) return FALSE;
  // Two regions are equal when neither has area outside the other. Subtracting both ways compares
  // the covered area, so it does not matter how each is split into rectangles.
  RectRegion x = *ra, y = *rb;
  x.Subtract(*rb);
  y.Subtract(*ra);
  return x.IsEmpty() && y.IsEmpty() ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Palettes

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  // Between 1 and 1024 entries are accepted. The caller must supply as many entries behind the
  // header as palNumEntries says, because all of them are copied.
  if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > 1024) return HPALETTE();
  auto o = NewObject(Kind::Palette);
  o->palette.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return HPALETTE(AddObject(std::move(o)));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  Object* o = FindObjectOf(palette, Kind::Palette);
  if (!o) return 0;
  // Without a buffer the call reports the palette's total size and ignores start and count.
  if (!entries) return static_cast<UINT>(o->palette.size());
  UINT n = 0;
  // Stops at the end of the palette and returns the number copied: with 16 entries, start 14 and
  // count 5 give 2.
  for (; n < count && start + n < o->palette.size(); ++n) entries[n] = o->palette[start + n];
  return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  Object* o = FindObjectOf(palette, Kind::Palette);
  // The default palette is stock and shared, so changes to it are refused.
  if (!o || !entries || o->stock) return 0;
  UINT n = 0;
  for (; n < count && start + n < o->palette.size(); ++n) o->palette[start + n] = entries[n];
  return n;
}

// Finds the entry with the smallest sum of squared component differences. In the default palette,
// RGB(200, 0, 0) is 5184 from entry 1 and 3025 from entry 9, so it gives 9. An unknown or empty
// palette gives CLR_INVALID.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  Object* o = FindObjectOf(palette, Kind::Palette);
  if (!o || o->palette.empty()) return CLR_INVALID;
  UINT best = 0;
  long bestDistance = -1;
  for (UINT i = 0; i < o->palette.size(); ++i) {
    const PALETTEENTRY& e = o->palette[i];
    long dr = e.peRed - GetRValue(color), dg = e.peGreen - GetGValue(color),
         db = e.peBlue - GetBValue(color);
    long d = dr * dr + dg * dg + db * db;
    // A negative best distance means no entry has been seen yet. The strict comparison keeps the
    // lowest index when several entries are equally near.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}
