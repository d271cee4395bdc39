// The splash dialog: a modeless dialog without owner that shows the
// product picture in the middle of the screen, in the topmost band, while
// start-up runs. Start-up shows it (ShowSplash) after the 3-D controls are
// registered and removes it (RemoveSplash) when it ends or fails; every
// message box of the shared helpers removes it first.
#pragma once

#include "wintypes.h"

// The splash dialog while it is shown, else none.
extern HWND SplashWindow;

// Creates the splash from the template "NX_INTRO" when `introDialog` (the
// settings template's [Noctil] "Intro Dialog", default 1) is 1, or else
// from "INTRO2"; modeless, no owner, shown normally, put in the topmost
// band and painted at once (start-up lets no message through until it
// ends). Its handle goes to SplashWindow (none when the dialog could not
// be made; start-up goes on without it).
void ShowSplash(HINSTANCE instance, WORD introDialog);

// Takes the splash out of the topmost band, destroys it, releases its
// dialog procedure instance and sets SplashWindow to none. Nothing when it
// is gone already.
void RemoveSplash();

// The splash's dialog procedure: WM_INITDIALOG centres the dialog on the
// desktop and, on a display of 8 or more bits per pixel, locks "qel_256"
// and makes its palette; WM_DRAWITEM draws the picture on control 101;
// WM_DESTROY lets both go.
BOOL NX_INTROMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
