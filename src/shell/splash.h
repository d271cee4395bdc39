// The splash dialog shown during start-up, as the message boxes and
// start-up remove it. The dialog itself comes with the splash; until then
// start-up shows none and the handle stays 0.
#pragma once

#include "wintypes.h"

// The splash dialog while it is shown, else none.
extern HWND SplashWindow;

// Takes the splash out of the topmost band, destroys it, releases its
// dialog procedure instance and sets SplashWindow to none. Nothing when it
// is gone already.
void RemoveSplash();
