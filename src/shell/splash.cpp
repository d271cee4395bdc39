// Removing the splash dialog (see splash.h).
#include "shell/splash.h"

#include "windows.h"

HWND SplashWindow;

void RemoveSplash() {
  if (!SplashWindow) return;
  if (IsWindow(SplashWindow)) {
    SetWindowPos(SplashWindow, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    DestroyWindow(SplashWindow);
  }
  SplashWindow = HWND();
}
