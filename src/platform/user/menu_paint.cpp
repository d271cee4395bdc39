// Drawing of menus: the bar and the popups in the system colours, greyed
// items in grey text, the highlighted item in the highlight colours, the
// mnemonic underlined, check marks and the arrow of a popup item.
#include "gdi.h"
#include "menu_objects.h"
#include "menu_paint.h"

namespace platform::menus {
namespace {

// Turns a menu's items into GDI calls and keeps no state between them: the caller passes the
// highlighted index each time. Both painters look up the menu, return without drawing if it or the
// DC is missing, fill the background, then walk the rectangles of the layout function. A rectangle
// and its item share one index, so the layout must keep the menu's order. DrawMenuText draws the
// stripped text first, then measures to place the underline.
constexpr int kBarTextInset = 7;
constexpr int kPopupTextInset = 16;

void FillWith(HDC hdc, const RECT& r, int colorIndex) {
  HBRUSH brush = CreateSolidBrush(GetSysColor(colorIndex));
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

void Line(HDC hdc, int x1, int y1, int x2, int y2, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(hdc, pen);
  MoveTo(hdc, x1, y1);
  LineTo(hdc, x2, y2);
  // The old pen goes back first, because GDI must not be asked to delete a pen that is still
  // selected.
  SelectObject(hdc, old);
  DeleteObject(pen);
}

// Draws `text` (with its '&' markers) at (x, y) and underlines the
// mnemonic.
void DrawMenuText(HDC hdc, const std::string& text, int x, int y, COLORREF color) {
  std::string shown = DisplayText(text);
  SetTextColor(hdc, color);
  TextOut(hdc, x, y, shown.c_str(), static_cast<int>(shown.size()));
  std::size_t amp = text.find('&');
  if (amp == std::string::npos || amp + 1 >= text.size() || text[amp + 1] == '&') return;
  // The underline starts after the drawn width of the text before the marker: for "E&xit", amp is
  // 1, so it starts at x plus the width of "E".
  std::string before = DisplayText(text.substr(0, amp));
  int left = x + LOWORD(GetTextExtent(hdc, before.c_str(), static_cast<int>(before.size())));
  DWORD extent = GetTextExtent(hdc, &text[amp + 1], 1);
  int bottom = y + HIWORD(extent) - 1;
  Line(hdc, left, bottom, left + LOWORD(extent), bottom, color);
}

COLORREF ItemColor(const Item& item, bool lit) {
  // Grey wins over lit, so a disabled item under the highlight keeps its grey text.
  if (item.flags & (MF_GRAYED | MF_DISABLED)) return GetSysColor(COLOR_GRAYTEXT);
  return GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
}

int TextTop(HDC hdc, const RECT& r) {
  int h = HIWORD(GetTextExtent(hdc, "X", 1));
  // A 20-pixel rectangle with 16-pixel text leaves 2 pixels above it.
  return r.top + (r.bottom - r.top - h) / 2;
}

}  // namespace

void PaintBar(HDC hdc, HMENU hmenu, const RECT& bar, int hilite) {
  const Menu* menu = Find(hmenu);
  if (!menu || !hdc) return;
  FillWith(hdc, bar, COLOR_MENU);
  SetBkMode(hdc, TRANSPARENT);
  BarLayout layout = LayOutBar(*menu, bar.right - bar.left);
  for (int i = 0; i < static_cast<int>(layout.items.size()); ++i) {
    RECT r = layout.items[i];
    OffsetRect(&r, bar.left, bar.top);
    bool lit = i == hilite;
    if (lit) FillWith(hdc, r, COLOR_HIGHLIGHT);
    DrawMenuText(hdc, menu->items[i].text, r.left + kBarTextInset, TextTop(hdc, r),
                 ItemColor(menu->items[i], lit));
  }
}

void PaintPopup(HDC hdc, HMENU hmenu, int hilite) {
  const Menu* menu = Find(hmenu);
  if (!menu || !hdc) return;
  PopupLayout layout = LayOutPopup(*menu);
  RECT all{0, 0, layout.size.cx, layout.size.cy};
  FillWith(hdc, all, COLOR_MENU);
  SetBkMode(hdc, TRANSPARENT);
  for (int i = 0; i < static_cast<int>(layout.items.size()); ++i) {
    const Item& item = menu->items[i];
    const RECT& r = layout.items[i];
    // A separator gets no highlight, even when hilite names it.
    if (item.flags & MF_SEPARATOR) {
      int mid = (r.top + r.bottom) / 2;
      Line(hdc, r.left, mid, r.right, mid, GetSysColor(COLOR_GRAYTEXT));
      continue;
    }
    bool lit = i == hilite;
    if (lit) FillWith(hdc, r, COLOR_HIGHLIGHT);
    COLORREF color = ItemColor(item, lit);
    int y = TextTop(hdc, r);
    std::size_t tab = item.text.find('\t');
    // Without a tab, tab is npos and substr yields the whole text.
    DrawMenuText(hdc, item.text.substr(0, tab), r.left + kPopupTextInset, y, color);
    if (tab != std::string::npos)
      DrawMenuText(hdc, item.text.substr(tab + 1), layout.tabColumn, y, color);
    int midY = (r.top + r.bottom) / 2;
    if (item.flags & MF_CHECKED) {
      Line(hdc, r.left + 4, midY, r.left + 7, midY + 3, color);
      Line(hdc, r.left + 7, midY + 3, r.left + 12, midY - 3, color);
    }
    // Four vertical strokes of 7, 5, 3 and 1 pixels (LineTo leaves out its end point) form a
    // triangle pointing right.
    if (item.flags & MF_POPUP)
      for (int k = 0; k < 4; ++k)
        Line(hdc, r.right - 10 + k, midY - 3 + k, r.right - 10 + k, midY + 4 - k, color);
  }
}

}  // namespace platform::menus
