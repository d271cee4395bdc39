// Colours, display resolution and zoom (see colours_zoom.h).
#include "view/colours_zoom.h"

#include <cstdio>
#include <cstdlib>

#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "store/docfile.h"
#include "view/docwindow.h"
#include "view/font_cache.h"

// Translates stored colour numbers into RGB values and keeps the pixels-per-inch figures behind
// the point conversions. ZoomIn, ZoomOut and the dialog all set ZoomPercent, call ApplyZoom and
// invalidate the active document window. ApplyZoom rewrites LogPixelsX and LogPixelsY and flushes
// the font cache, while ScreenPixelsX and ScreenPixelsY keep the unzoomed resolution. The
// conversions read these globals at each call, so a result computed before a zoom no longer fits
// after it.
const std::array<ColourTableEntry, 16> ColourTable = {{
    {5301, RGB(0, 0, 0), 0},       {5302, RGB(128, 0, 0), 0},   {5303, RGB(0, 128, 0), 0},
    {5304, RGB(128, 128, 0), 0},   {5305, RGB(0, 0, 128), 0},   {5306, RGB(128, 0, 128), 0},
    {5307, RGB(0, 128, 128), 0},   {5308, RGB(128, 128, 128), 0}, {5309, RGB(192, 192, 192), 0},
    {5310, RGB(255, 0, 0), 0},     {5311, RGB(0, 255, 0), 0},   {5312, RGB(255, 255, 0), 0},
    {5313, RGB(0, 0, 255), 0},     {5314, RGB(255, 0, 255), 0}, {5315, RGB(0, 255, 255), 0},
    {5316, RGB(255, 255, 255), 0},
}};

SHORT ZoomPercent = 100;
int LogPixelsX = 96;
int LogPixelsY = 96;
int ScreenPixelsX = 96;
int ScreenPixelsY = 96;

namespace {

constexpr int kZoomDialogName = 258;
constexpr int kDefaultCustomZoom = 210;
constexpr int kZoomHelpContext = 2695;
constexpr int kZoomRadioFirst = 104, kZoomRadioCustom = 109, kZoomEdit = 110;
constexpr int kZoomHelpButton = 31500;

struct Preset {
  int id;
  int percent;
};
// These buttons and the custom one (109) have consecutive numbers, which CheckRadioButton needs to
// clear the whole group.
constexpr Preset kPresets[] = {{104, 200}, {105, 100}, {106, 75}, {107, 50}, {108, 25}};

void InvalidateActiveDocWindow() {
  // IsWindow guards against a handle whose window is gone. The background is not erased, so the
  // paint code has to cover the whole area.
  if (CurrentDocWindow && IsWindow(CurrentDocWindow)) InvalidateRect(CurrentDocWindow, nullptr, FALSE);
}

// The value of the leading decimal digits of at most 17 characters; 0
// when there are none. Digits beyond what an int holds stop the value.
int LeadingDecimalValue(const char* text) {
  long value = 0;
  for (int i = 0; i < 17 && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Stopping here keeps the value at 10000009 or less, which cannot overflow. "12ab" gives 12; a
    // leading blank or sign gives 0, which the dialog then raises to its minimum.
    if (value > 1000000) break;
  }
  return static_cast<int>(value);
}

}  // namespace

COLORREF ColourOfIndex(ColourIndex v) {
  // Number 3 selects entry 2, RGB(0, 128, 0). The subtraction is done in int, so 0 becomes -1 and
  // is caught by the clamp.
  int entry = static_cast<int>(v) - 1;
  if (entry < 0) entry = 0;
  if (entry > 15) entry = 15;
  return ColourTable[static_cast<std::size_t>(entry)].colour;
}

// The mask keeps the index inside the table whatever the upper four bits hold.
COLORREF ColourOfEntry(BYTE entry) { return ColourTable[entry & 0x0F].colour; }

BYTE HighlightColours() { return HeaderByte(12); }
COLORREF HighlightTextColour() { return ColourOfEntry(HighlightColours() & 0x0F); }
// A header byte of 0xF1 gives text in entry 1, RGB(128, 0, 0), on entry 15, white.
COLORREF HighlightBackColour() { return ColourOfEntry(HighlightColours() >> 4); }

COLORREF WindowBackgroundColour() {
  return ColourOfIndex(static_cast<ColourIndex>(gSettings.windowBackgroundColor));
}
COLORREF LinkColour() { return ColourOfIndex(static_cast<ColourIndex>(gSettings.linkColor)); }

void InitDisplayResolution(HDC dc) {
  // Both pairs start equal; a zoom already set is not applied here.
  ScreenPixelsX = LogPixelsX = GetDeviceCaps(dc, LOGPIXELSX);
  ScreenPixelsY = LogPixelsY = GetDeviceCaps(dc, LOGPIXELSY);
}

void ApplyZoom(int percent) {
  HWND frame = FrameWindow;
  HDC dc = GetDC(frame);
  // The zoom is worked out from the device's resolution and not from the present LogPixels values,
  // so repeated zooms do not build on each other. At 96 pixels per inch, 75 percent gives 72.
  // Without a device context the saved screen values serve instead.
  int dpiX = dc ? GetDeviceCaps(dc, LOGPIXELSX) : ScreenPixelsX;
  int dpiY = dc ? GetDeviceCaps(dc, LOGPIXELSY) : ScreenPixelsY;
  if (dc) ReleaseDC(frame, dc);
  LogPixelsY = static_cast<int>(dpiY * percent * 0.01);
  LogPixelsX = static_cast<int>(dpiX * percent * 0.01);
  // The cached fonts were made for the old resolution, so they must go before the next paint.
  FlushCurrentFontCache();
}

int ZoomedIn(int percent) {
  // The step comes before the clamp: 100 becomes 125, and 590 becomes 600 rather than 615.
  percent += kZoomStep;
  if (percent > kZoomInMax) percent = kZoomInMax;
  if (percent < kZoomInMin) percent = kZoomInMin;
  return percent;
}

int ZoomedOut(int percent) {
  // 100 becomes 75, and 30 becomes 15 rather than 5.
  percent -= kZoomStep;
  if (percent < kZoomOutMin) percent = kZoomOutMin;
  if (percent > kZoomOutMax) percent = kZoomOutMax;
  return percent;
}

void ZoomIn() {
  ZoomPercent = static_cast<SHORT>(ZoomedIn(ZoomPercent));
  ApplyZoom(ZoomPercent);
  InvalidateActiveDocWindow();
}

void ZoomOut() {
  ZoomPercent = static_cast<SHORT>(ZoomedOut(ZoomPercent));
  ApplyZoom(ZoomPercent);
  InvalidateActiveDocWindow();
}

BOOL ZOOMMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      CenterOverFrameWindow(dialog);
      char text[32];
      LoadText(kDefaultCustomZoom, text, sizeof text);
      SetDlgItemText(dialog, kZoomEdit, text);
      // Custom is assumed until a preset equals the present zoom. At 125 percent no preset
      // matches, so the default text in the edit field is replaced by "125".
      int checked = kZoomRadioCustom;
      for (const Preset& p : kPresets)
        if (p.percent == ZoomPercent) checked = p.id;
      CheckRadioButton(dialog, kZoomRadioFirst, kZoomRadioCustom, checked);
      if (checked == kZoomRadioCustom) {
        std::snprintf(text, sizeof text, "%d", ZoomPercent);
        SetDlgItemText(dialog, kZoomEdit, text);
      }
      return TRUE;
    }
    case WM_COMMAND:
      switch (wParam) {
        case IDOK: {
          if (IsDlgButtonChecked(dialog, kZoomRadioCustom)) {
            char text[18] = {};
            GetDlgItemText(dialog, kZoomEdit, text, sizeof text);
            int value = LeadingDecimalValue(text);
            // Text without leading digits arrives as 0 and becomes 15; 900 becomes 600.
            if (value < kZoomCustomMin) value = kZoomCustomMin;
            if (value > kZoomCustomMax) value = kZoomCustomMax;
            ZoomPercent = static_cast<SHORT>(value);
          }
          // The radio buttons exclude one another, so this loop changes nothing when the custom
          // button is checked.
          for (const Preset& p : kPresets)
            if (IsDlgButtonChecked(dialog, p.id)) ZoomPercent = static_cast<SHORT>(p.percent);
          ApplyZoom(ZoomPercent);
          InvalidateActiveDocWindow();
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kZoomHelpButton:
          WinHelp(dialog, HelpFilePath, HELP_CONTEXT, kZoomHelpContext);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

int RunZoomDialog(HWND owner) {
  char name[32];
  LoadText(kZoomDialogName, name, sizeof name);
  DLGPROC proc = MakeProcInstance(&ZOOMMSGPROC, platform::ProgramInstance());
  // DialogBox returns only when the dialog has ended, so the procedure instance can be freed
  // straight after it.
  int result = DialogBox(platform::ProgramInstance(), name, owner, proc);
  FreeProcInstance(proc);
  return result;
}

namespace {

int PixelsToPointsWith(int a, int b, int pixelsPerInch) {
  if (pixelsPerInch <= 0) return 0;
  // The distance in points is rounded to the nearest whole number: at 96 pixels per inch, 10
  // pixels are 7.5 points and give 8, while 9 pixels are 6.75 and give 7. The small addition keeps
  // a half from falling just short through floating-point error.
  double p = (a + 0.0001 - b) * 72.0 / pixelsPerInch;
  int whole = static_cast<int>(p);
  if (static_cast<int>(p + 0.5) > whole) whole += 1;
  return whole;
}

}  // namespace

// A negative height asks the font mapper for a character height instead of a cell height. 12
// points give -16 at 96 pixels per inch and -32 at 200 percent zoom; 0 stays 0.
int PointsToFontHeight(HDC, int points) { return points ? -MulDiv(points, LogPixelsY, 72) : 0; }
int PointsToPixelsX(HDC, int points) { return points ? -MulDiv(points, LogPixelsX, 72) : 0; }
int PixelsToPoints(HDC, int a, int b) { return PixelsToPointsWith(a, b, LogPixelsY); }
int ScreenPixelsToPointsX(HDC, int a, int b) { return PixelsToPointsWith(a, b, ScreenPixelsX); }
int ScreenPixelsToPointsY(HDC, int a, int b) { return PixelsToPointsWith(a, b, ScreenPixelsY); }
