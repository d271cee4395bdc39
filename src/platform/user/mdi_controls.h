// Internal entry points of the MDI, list box, combo box and scroll-bar
// part of USER, for the rest of the window manager (the default window
// procedure, class lookup) and for the dialog manager. The system uses
// user.h instead.
#pragma once

#include "user.h"

namespace platform::user {

// Registers "MDICLIENT", "listbox", "COMBOBOX", "scrollbar" and the combo
// box's drop-down list class once per run; later calls do nothing.
void RegisterListAndMdiClasses();

// The non-client scroll bars of a window with WS_VSCROLL/WS_HSCROLL:
// draws them (after the default non-client painting), and runs the mouse
// tracking of a press on one of them (hitTest HTVSCROLL or HTHSCROLL,
// `screen` the pointer), sending WM_VSCROLL/WM_HSCROLL to the window until
// the button goes up. Both return false when the window has no such bar.
bool PaintWindowScrollBars(HWND hwnd);
bool TrackWindowScrollBar(HWND hwnd, int hitTest, POINT screen);
// WM_NCLBUTTONDOWN with `hitTest` and the pointer in `lParam`: tracks a
// press on one of the window's scroll bars; false for any other place.
bool TrackScrollBarPress(HWND hwnd, WPARAM hitTest, LPARAM lParam);

}  // namespace platform::user
