// The main loop, the closing of the frame and shutdown (see winmain.h).
#include "shell/winmain.h"

#include "report/printing.h"
#include "search/result_navigator.h"
#include "shell/button_painter.h"
#include "shell/command_table.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/logfile.h"
#include "shell/querybar.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/startup_handover.h"
#include "store/doc_context.h"
#include "store/docfile.h"
#include "store/swapmem.h"
#include "view/docwindow.h"
#include "view/find_dialog.h"
#include "view/font_cache.h"
#include "view/ole_client.h"

#include "ctl3d.h"
#include "ddeml.h"

namespace {

constexpr WPARAM kCloseAllCommand = 18200;
// CloseFrame stays open on this close-all result only while CurrentDocWindow is still a live
// window.
constexpr LRESULT kCloseRefused = 15;

// Takes the handle by reference and nulls it, so a second call on the same variable does nothing.
template <typename Handle>
void FreeGlobal(Handle& block) {
  if (block) GlobalFree(block);
  block = Handle();
}

template <typename Handle>
void DeleteGdiObject(Handle& object) {
  if (object) DeleteObject(object);
  object = Handle();
}

void DestroyMenuHandle(HMENU& menu) {
  if (menu) DestroyMenu(menu);
  menu = HMENU();
}

void CloseChild(HWND window) {
  if (window) SendMessage(window, WM_CLOSE, 0, 0);
}

// The MDI client destroys a child it is told to; a child that is still
// there afterwards (no MDI client took it) is destroyed directly, so that
// each agreeing window goes exactly once.
void DestroyThroughParent(HWND parent, HWND window) {
  // The window may have destroyed itself while answering WM_CLOSE, and then there is nothing left
  // to do.
  if (!IsWindow(window)) return;
  SendMessage(parent, WM_MDIDESTROY, static_cast<WPARAM>(static_cast<WORD>(window)), 0);
  if (IsWindow(window)) DestroyWindow(window);
}

}  // namespace

void HandleLoopMessage(MSG& msg) {
  if (FindDialog && IsDialogMessage(FindDialog, &msg)) return;
  if (MdiClient && TranslateMDISysAccel(MdiClient, &msg)) return;
  // While the result navigator exists its table replaces the frame's, yet the translated commands
  // still go to FrameWindow. This runs before the navigator's IsDialogMessage, so an accelerator
  // key wins over dialog navigation.
  HACCEL table = ResultNavigator ? NavigatorAccelerators : FrameAccelerators;
  if (FrameWindow && table && TranslateAccelerator(FrameWindow, table, &msg)) return;
  if (ResultNavigator && IsDialogMessage(ResultNavigator, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessage(&msg);
}

int RunMessageLoop() {
  // The lambda is the whole loop, so each return to the recovery point enters it from the top:
  // RecoverFromThrow first, then a fresh MSG. The first entry passes through RecoverFromThrow as
  // well.
  return platform::RunAtRecoveryPoint(RecoveryPoint, [](int value) {
    RecoverFromThrow(value);
    MSG msg{};
    while (GetMessage(&msg, HWND(), 0, 0)) HandleLoopMessage(msg);
    return static_cast<int>(msg.wParam);
  });
}

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
  AutoScrollActive = 0;
  if (InitApplication(instance, previousInstance, commandLine, showCommand) == -1) return -1;
  int exitCode = RunMessageLoop();
  ShutdownApplication();
  DdeUninitialize(DdeInstance);
  DdeInstance = 0;
  return exitCode;
}

LRESULT CloseFrame(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  // SendMessage returns only after the close-all command is handled, so the bars below are still
  // there while documents can refuse.
  LRESULT closeAll = SendMessage(frame, WM_COMMAND, kCloseAllCommand, 0);
  if (closeAll == kCloseRefused && CurrentDocWindow && IsWindow(CurrentDocWindow)) return 0;

  CloseChild(QueryBarWindow);
  DeleteGdiObject(FrameWhiteBrush);
  CloseChild(ToolbarWindow);
  CloseChild(StatusLineWindow);
  WinHelp(frame, HelpFilePath, HELP_QUIT, 0);
  // Read while the frame still exists, because the default handling of WM_CLOSE destroys it.
  // WriteSettings stores the value later, in ShutdownApplication.
  FrameWasMaximized = IsZoomed(frame) ? 1 : 0;
  gSettings.mainWindowMaximized = FrameWasMaximized;
  // Destroying a window also destroys the menu attached to it. Detaching it leaves the menu
  // handles valid for ShutdownApplication, which destroys them itself.
  SetMenu(frame, HMENU());
  FrameWindow = HWND();
  return DefaultFrameResult(frame, message, wParam, lParam);
}

BOOL CloseChildEnumProc(HWND window, LPARAM) {
  // Owned windows, such as the icon titles of minimized MDI children, are passed over.
  if (GetWindow(window, GW_OWNER)) return 1;
  // The enumeration also reaches the controls inside document windows;
  // only the MDI client's own children are asked.
  HWND parent = GetParent(window);
  if (parent != MdiClient) return 1;
  if (IsIconic(window))
    SendMessage(parent, WM_MDIRESTORE, static_cast<WPARAM>(static_cast<WORD>(window)), 0);
  // A zero answer ends the enumeration, but windows already closed stay closed: if the second of
  // three refuses, the first is gone and the third is not asked.
  if (!SendMessage(window, WM_CLOSE, 0, 0)) return 0;
  DestroyThroughParent(parent, window);
  return 1;
}

void ShutdownApplication() {
  CloseFileEngine();
  RemoveMainHook();
  DestroyMenuHandle(DocumentMenu);
  DestroyMenuHandle(NoDocumentMenu);
  DestroyMenuHandle(ContextMenu);
  FreeButtonDrawing();
  FreeOleClient();
  FreeOleStream();
  DeleteGdiObject(TabsBitmap);
  DeleteGdiObject(QueryBarFont);
  FreeGlobal(PrinterDevMode);
  FreeGlobal(PrinterDevNames);
  WriteSettings();
  // The cached fonts go before their blocks are freed below, since FreeGlobal nulls the handles
  // this call needs.
  DeleteCachedFonts(ScreenFontCache);
  DeleteCachedFonts(PrinterFontCache);
  if (ReverseCursor) DestroyCursor(ReverseCursor);
  ReverseCursor = HCURSOR();
  FreeGlobal(FaceTable);
  FreeSpareContext();
  FreeGlobal(ScreenFontCache);
  FreeGlobal(PrinterFontCache);
  UnregisterFrameClasses();
  LogProgramEnd();
  ShutdownSwapMemory();
  Ctl3dUnregister(ProgramInstanceHandle);
  FreeDlls();
  StopListening();
}
