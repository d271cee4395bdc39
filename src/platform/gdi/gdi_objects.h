// The GDI family's own objects, shared by its source files only: the
// object table (pens, brushes, fonts, bitmaps, regions, palettes), device
// contexts with their state and saved states, and the canvas a drawing
// call works on (the pixels of a window surface or a bitmap, or the cairo
// context of a printed page).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gdi.h"
#include "platform/gdi/rect_region.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform::display {
class Surface;
}

namespace platform::gdi {

enum class Kind { Reserved, Pen, Brush, Font, Bitmap, Region, Palette };

// Pixels are 0x00RRGGBB, as on the window surfaces.
using Pixel = std::uint32_t;
constexpr Pixel kWhite = 0x00FFFFFFu;
constexpr Pixel kBlack = 0;

struct BitmapData {
  int width = 1;
  int height = 1;
  int planes = 1;
  int bitsPixel = 1;
  std::vector<Pixel> pixels;  // top-down, width per row
  bool Mono() const { return planes == 1 && bitsPixel == 1; }
};

struct Object {
  Kind kind = Kind::Reserved;
  bool stock = false;
  // Pens
  int penStyle = PS_SOLID;
  int penWidth = 1;
  // Pens and brushes
  COLORREF color = 0;
  // Brushes
  UINT brushStyle = BS_SOLID;
  int hatch = 0;
  int sysIndex = -1;  // a system colour brush
  std::array<Pixel, 64> pattern{};
  bool patternMono = false;
  // Fonts
  LOGFONT font{};
  // Bitmaps
  BitmapData bitmap;
  // Regions (device coordinates)
  RectRegion region;
  // Palettes
  std::vector<PALETTEENTRY> palette;
};

enum class DcKind { Window, Memory, Printer, Info };

struct DcState {
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  SIZE windowExt{1, 1};
  POINT viewportOrg{0, 0};
  SIZE viewportExt{1, 1};
  HPEN pen;
  HBRUSH brush;
  HFONT font;
  HBITMAP bitmap;
  HPALETTE palette;
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFill = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  UINT align = TA_TOP | TA_LEFT;
  POINT pos{0, 0};
  POINT brushOrg{0, 0};
  int charExtra = 0;
  bool hasClip = false;
  RectRegion clip;  // device coordinates
};

struct PrintJob;

struct DC {
  DcKind kind = DcKind::Window;
  HWND hwnd;
  bool whole = false;
  bool hasVisClip = false;
  RectRegion visClip;  // DC coordinates: what the window manager allows
  DcState st;
  std::vector<DcState> saved;
  // The one-pixel bitmap a memory DC starts with; it belongs to the DC and
  // goes with it.
  HBITMAP defaultBitmap;
  // Printers and information contexts
  std::string device;
  int logPixels = 96;
  SIZE pageSize{0, 0};  // pixels
  std::shared_ptr<PrintJob> job;
};

// What one drawing call draws on. Raster canvases point at 32-bit pixels;
// a printer canvas has a cairo context in device units instead.
struct Canvas {
  Pixel* base = nullptr;
  int stride = 0;  // pixels per row
  int width = 0;
  int height = 0;
  POINT origin{0, 0};  // device (0,0) in canvas pixels
  RectRegion clip;     // canvas pixels
  bool mono = false;
  HWND topLevel;
  display::Surface* surface = nullptr;
  cairo_t* vector = nullptr;
  RECT changed{0, 0, 0, 0};

  bool Raster() const { return base != nullptr; }
  Pixel& At(int x, int y) { return base[static_cast<std::size_t>(y) * stride + x]; }
  void Touch(const RECT& r);
};

// Object table
void ResetObjects();
Object* FindObject(HGDIOBJ h);
Object* FindObjectOf(HGDIOBJ h, Kind kind);
HGDIOBJ AddObject(std::unique_ptr<Object> o);
HGDIOBJ StockObject(int index);
DC* FindDC(HDC dc, const char* caller);

// Canvases: false when nothing can be drawn now (hidden window, IC,
// printer outside a page). CloseCanvas tells the display what changed.
bool OpenCanvas(DC& d, Canvas& c);
void CloseCanvas(Canvas& c);

// Colours and pixels
Pixel ToPixel(COLORREF c);
COLORREF ToColor(Pixel p);
Pixel MonoOf(Pixel p);
// The colour a pen or a solid brush puts on the canvas.
Pixel CanvasColor(const Canvas& c, COLORREF color);
// Sets every pixel of `r` (the DC's device coordinates) within the canvas's
// clip to `p`, a row at a time.
void FillCanvasRect(Canvas& c, RECT r, Pixel p);
// The pixel of `brush` at device point (x, y) for DC state `st`; false
// where the brush leaves the pixel alone (null brush, transparent hatch).
bool BrushPixel(const Object& brush, const DcState& st, const Canvas& c, int x, int y, Pixel& out);
Pixel Rop2(int mode, Pixel pen, Pixel dest);
Pixel Rop3(DWORD rop, Pixel pattern, Pixel source, Pixel dest);

// Coordinates
POINT ToDevice(const DcState& st, int x, int y);
POINT ToLogical(const DcState& st, int x, int y);
RECT ToDeviceRect(const DcState& st, const RECT& r);
// A length along x or y in device units (absolute).
int DeviceLengthX(const DcState& st, int length);
int DeviceLengthY(const DcState& st, int length);
int LogicalLengthX(const DcState& st, int length);
int LogicalLengthY(const DcState& st, int length);

// The screen's pixels per inch, fixed so that layout is the same everywhere.
constexpr int kScreenLogPixels = 96;

// Bitmaps
BitmapData NewBitmap(int width, int height, int planes, int bitsPixel);
// The memory DC's bitmap, or null.
BitmapData* SelectedBitmap(DC& d);

// Fonts (text.cpp)
void SetDefaultFont(DcState& st);
void ReleaseFonts();

// Printing (print.cpp)
bool PrinterCanvas(DC& d, Canvas& c);
// Text output on a printer DC, for the printer recording (print.cpp).
void RecordPrinterText(const DC& d, int left, int baseline, const BYTE* text, int count);
bool KnownPrinter(const std::string& name);
void ConfigurePrinterDc(DC& d, const DEVMODE* mode);

// Resets every DC's state after StartPage (as printer drivers do).
void ResetDcState(DC& d);

}  // namespace platform::gdi
