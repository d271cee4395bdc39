// Drawing of a message box: the icon (a coloured disc with its sign) and
// the text lines; the buttons are controls that draw themselves.
#include "gdi.h"
#include "menu_objects.h"
#include "msgbox_window.h"

namespace platform {
namespace {

// Paints the box from a layout computed beforehand, so that only the icon's sign is measured here.
// DrawMessageBox must fill the background first, since the fill covers the whole client area, and
// then puts the icon and the lines on top. Brushes live only for the call that creates them.
void Fill(HDC hdc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

// `r` is a copy, so shrinking it leaves the caller's rectangle alone. Each pass draws a one-pixel
// ring inside the last: 0..32, then 1..31.
void Frame(HDC hdc, RECT r, COLORREF color, int thickness) {
  HBRUSH brush = CreateSolidBrush(color);
  for (int i = 0; i < thickness; ++i) {
    FrameRect(hdc, &r, brush);
    InflateRect(&r, -1, -1);
  }
  DeleteObject(brush);
}

void DrawIcon(HDC hdc, const RECT& r, UINT icon) {
  // A question and any other icon value share the blue; only the sign tells them apart.
  COLORREF color = icon == MB_ICONSTOP          ? RGB(192, 0, 0)
                   : icon == MB_ICONEXCLAMATION ? RGB(255, 255, 0)
                                                : RGB(0, 0, 192);
  const char* sign = icon == MB_ICONSTOP          ? "STOP"
                     : icon == MB_ICONQUESTION    ? "?"
                     : icon == MB_ICONEXCLAMATION ? "!"
                                                  : "i";
  Fill(hdc, r, color);
  Frame(hdc, r, RGB(0, 0, 0), 1);
  // Black is readable on the yellow, white on the red and the blue.
  SetTextColor(hdc, icon == MB_ICONEXCLAMATION ? RGB(0, 0, 0) : RGB(255, 255, 255));
  int n = static_cast<int>(std::char_traits<char>::length(sign));
  // The extent packs the width in the low word and the height in the high word. A sign 20 wide in
  // a 32 wide icon starts 6 from its left edge.
  DWORD extent = GetTextExtent(hdc, sign, n);
  TextOut(hdc, r.left + (r.right - r.left - LOWORD(extent)) / 2,
          r.top + (r.bottom - r.top - HIWORD(extent)) / 2, sign, n);
}

}  // namespace

void DrawMessageBox(HDC hdc, const MessageBoxLayout& layout, UINT style) {
  // BeginPaint gives a null DC when the window is gone.
  if (!hdc) return;
  Fill(hdc, RECT{0, 0, layout.client.cx, layout.client.cy}, GetSysColor(COLOR_WINDOW));
  // Without this each text cell would paint its own background over the icon's colour.
  SetBkMode(hdc, TRANSPARENT);
  if (style & MB_ICONMASK) DrawIcon(hdc, layout.icon, style & MB_ICONMASK);
  // Set after the icon, because DrawIcon leaves its own text colour in the DC.
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  int y = layout.text.top;
  // The line height is recovered from the layout: three lines in a text 48 high give 16. The test
  // for no lines avoids a division by zero.
  int lineHeight = layout.lines.empty() ? 0
                                        : (layout.text.bottom - layout.text.top) /
                                              static_cast<int>(layout.lines.size());
  for (const std::string& line : layout.lines) {
    TextOut(hdc, layout.text.left, y, line.c_str(), static_cast<int>(line.size()));
    y += lineHeight;
  }
}

}  // namespace platform
