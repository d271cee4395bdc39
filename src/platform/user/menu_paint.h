// Drawing of menus: the menu bar in a window's non-client area and the
// items of an open popup. Shared by the menu files; not part of the
// layer's interface.
#pragma once

#include "user.h"

namespace platform::menus {

// Draws the bar `menu` into `bar` (window coordinates of the window DC
// `hdc`) with item `hilite` highlighted (-1: none).
void PaintBar(HDC hdc, HMENU menu, const RECT& bar, int hilite);
// Draws the items of popup `menu` into the client area of its window.
void PaintPopup(HDC hdc, HMENU menu, int hilite);

// The highlighted bar item of `hwnd` while its menu-bar loop runs, or -1.
int BarHilite(HWND hwnd);

}  // namespace platform::menus
