// What the window manager asks of GDI: device contexts over a window's
// surface, clipped to a region, and the brushes of the system colours.
#pragma once

#include "platform/gdi/rect_region.h"
#include "wintypes.h"

namespace platform::gdi {

// A DC for the client area (or, with `wholeWindow`, the whole window) of
// `hwnd`. `clip`, in the DC's coordinates, narrows what may be drawn (null:
// everything visible). Closed with CloseWindowDC or ReleaseDC.
HDC OpenWindowDC(HWND hwnd, bool wholeWindow, const RectRegion* clip);
void CloseWindowDC(HDC dc);

// The brush of system colour `index` (it follows SetSysColors).
HBRUSH SysColorBrush(int index);
// The colour a brush paints with; false for the null brush or no brush.
bool BrushColor(HBRUSH brush, COLORREF& color);

// Drops every object and DC (the layer's test reset).
void ResetGdi();

}  // namespace platform::gdi
