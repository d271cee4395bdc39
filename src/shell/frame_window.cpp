// The frame window's least procedure (see frame_window.h).
#include "shell/frame_window.h"

#include "search/result_navigator.h"
#include "shell/frame.h"
#include "shell/message_helpers.h"
#include "shell/startup.h"
#include "shell/winmain.h"

#include "ddeml.h"

HWND ToolbarWindow;
HWND StatusLineWindow;
char HelpFilePath[260];
DWORD DdeInstance = 0;
BOOL AutoScrollTimerActive = 0;

namespace {

constexpr WPARAM kCloseAllCommand = 18200;
constexpr WPARAM kCloseNavigatorCommand = 19999;
constexpr LRESULT kCloseRefused = 15;

constexpr UINT kDdeFailedString = 23340;
constexpr UINT kDdeCaptionString = 23193;

bool gHookInstalled = false;
HOOKPROC gNextHook = nullptr;

LRESULT OnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case kCloseAllCommand:
      return CloseAllDocWindows(hwnd);
    case kCloseNavigatorCommand:
      CloseRetrieveWindow();
      return DefaultFrameResult(hwnd, WM_COMMAND, wParam, lParam);
    default:
      return DefaultFrameResult(hwnd, WM_COMMAND, wParam, lParam);
  }
}

// The program runs without DDE when its instance cannot be made.
void OnCreate(HWND hwnd) {
  CreateFrameChildren(hwnd);
  PFNCALLBACK callback = MakeProcInstance(DDECALLBACK, platform::ProgramInstance());
  if (DdeInitialize(&DdeInstance, callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
    DdeInstance = 0;
    char text[256], caption[256];
    LoadText(kDdeFailedString, text, sizeof text);
    LoadText(kDdeCaptionString, caption, sizeof caption);
    MessageBox(HWND(), text, caption, MB_ICONEXCLAMATION | MB_OK);
  }
}

}  // namespace

HDDEDATA DDECALLBACK(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) {
  return 0;
}

LRESULT DefaultFrameResult(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefFrameProc(frame, MdiClient, message, wParam, lParam);
}

LRESULT FRAMEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(hwnd);
      return 0;
    case WM_COMMAND:
      return OnCommand(hwnd, wParam, lParam);
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
      return CloseFrame(hwnd, message, wParam, lParam);
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefaultFrameResult(hwnd, message, wParam, lParam);
  }
}

LRESULT MAINHOOKPROC(int code, WPARAM wParam, LPARAM lParam) {
  return DefHookProc(code, wParam, lParam, &gNextHook);
}

void InstallMainHook() {
  if (gHookInstalled) return;
  gNextHook = SetWindowsHook(WH_MSGFILTER, MAINHOOKPROC);
  gHookInstalled = true;
}

void RemoveMainHook() {
  if (!gHookInstalled) return;
  UnhookWindowsHook(WH_MSGFILTER, MAINHOOKPROC);
  gHookInstalled = false;
  gNextHook = nullptr;
}

LRESULT CloseAllDocWindows(HWND frame) {
  if (MdiClient && IsWindow(MdiClient)) {
    WNDENUMPROC proc = MakeProcInstance(CloseChildEnumProc, platform::ProgramInstance());
    if (!EnumChildWindows(MdiClient, proc, 0)) return kCloseRefused;
  }
  return DefaultFrameResult(frame, WM_COMMAND, kCloseAllCommand, 0);
}

void CloseRetrieveWindow() {
  if (!ResultNavigator) return;
  if (ResultNavigatorShadow && IsWindow(ResultNavigatorShadow))
    DestroyWindow(ResultNavigatorShadow);
  ResultNavigatorShadow = HWND();
  SearchStopFlag = 1;
  if (IsWindow(ResultNavigator)) DestroyWindow(ResultNavigator);
  ResultNavigator = HWND();
}
