// Least bodies of the status line's services (see statusline.h).
#include "shell/statusline.h"

#include "shell/frame_window.h"

char StatusMessage[kStatusMessageSize] = {};
DWORD CurrentDocNumber = 0;
BOOL DocNumberKnown = 0;
BOOL StatusDocNumbering = 0;

void SetStatusMessage(LPCSTR text) {
  lstrcpyn(StatusMessage, text ? text : "", kStatusMessageSize);
  if (StatusLineWindow) {
    SendMessage(StatusLineWindow, WM_PASTE, 0, reinterpret_cast<LPARAM>(StatusMessage));
  }
}

void ShowReadyMessage() {
  SetStatusMessage("Bereit");
}

LRESULT STATLINECHILDWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}
