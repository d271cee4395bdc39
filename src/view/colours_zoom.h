// The program's sixteen colours, the display resolution that every
// conversion of points and 1/16 inches to pixels of the renderer uses, and
// the zoom that scales that resolution: the zoom commands, their clamps and
// the "ZOOM" dialog.
#pragma once

#include <array>

#include "windows.h"

// A colour number 1..16 as documents and the settings store it; v selects
// ColourTable entry v - 1, clamped to 0..15.
using ColourIndex = BYTE;

struct ColourTableEntry {
  WORD commandId;  // 5301 + entry
  COLORREF colour;
  WORD brush;  // no brush is ever made: always 0
};

// The 16 standard VGA colours, black (5301) to white (5316).
extern const std::array<ColourTableEntry, 16> ColourTable;

// The colour of a ColourIndex: 0 and 1 give black, 16 and above white.
COLORREF ColourOfIndex(ColourIndex v);
// The colour of a 0-based table entry (the nibbles of the highlight byte).
COLORREF ColourOfEntry(BYTE entry);
// The current file's highlight colours (header byte 12): low nibble the
// text, high nibble the background of search hits, both 0-based entries.
BYTE HighlightColours();
COLORREF HighlightTextColour();
COLORREF HighlightBackColour();
// The window background and link colours of the settings.
COLORREF WindowBackgroundColour();
COLORREF LinkColour();

// The zoom in percent (100 at start, not saved) and the resolutions:
// LogPixelsX/Y are zoomed, ScreenPixelsX/Y the screen's own. All four are
// the screen's values (96) until InitDisplayResolution reads the screen.
extern SHORT ZoomPercent;
extern int LogPixelsX;
extern int LogPixelsY;
extern int ScreenPixelsX;
extern int ScreenPixelsY;

// Reads the four resolutions from a screen device context (start-up, when
// the query bar is made).
void InitDisplayResolution(HDC dc);
// Sets LogPixelsX/Y for `percent` from the frame's device context and
// flushes the current font cache.
void ApplyZoom(int percent);

// The bounds of the zoom commands: zoom in clamps to [20, 600], zoom out
// to [15, 200] (so zooming out from 600 gives 200 at once); the custom
// value of the dialog is kept within [15, 600].
constexpr int kZoomStep = 25;
constexpr int kZoomInMax = 600, kZoomInMin = 20;
constexpr int kZoomOutMin = 15, kZoomOutMax = 200;
constexpr int kZoomCustomMin = 15, kZoomCustomMax = 600;
int ZoomedIn(int percent);
int ZoomedOut(int percent);

// The commands 2696 (zoom in), 2697 (zoom out) and 2695 (the "ZOOM"
// dialog): each applies the new zoom and invalidates the active document
// window. RunZoomDialog returns the dialog's result (1 OK, 0 Cancel).
void ZoomIn();
void ZoomOut();
int RunZoomDialog(HWND owner);
BOOL ZOOMMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Point and pixel conversions with the current resolution. The device
// context is not used; it is kept because printing and the screen call
// them alike.
int PointsToFontHeight(HDC dc, int points);  // -MulDiv(points, LogPixelsY, 72)
int PointsToPixelsX(HDC dc, int points);     // -MulDiv(points, LogPixelsX, 72)
int PixelsToPoints(HDC dc, int a, int b);
int ScreenPixelsToPointsX(HDC dc, int a, int b);
int ScreenPixelsToPointsY(HDC dc, int a, int b);
