// The held printer, its setup and the abort dialog (see printing.h).
#include "report/printing.h"

#include <cstdio>

#include "commdlg.h"
#include "report/report_commands.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "shell/startup.h"
#include "store/docfile.h"
#include "store/loader.h"
#include "store/open_file.h"
#include "view/docwindow.h"

// Holds one printer as a pair of global memory blocks and runs the dialogs around it. Blocks
// returned by the default-printer query or the setup dialog go through KeepPrinterHandles, which
// frees what they replace. Orientation passes both ways: DocPage.landscape is written into the
// held block before setup opens and read back after OK. During a job PrintAbortProc pumps messages
// so that the abort dialog can set PrintCancelled, which ends the pump and makes the procedure
// return FALSE.
HGLOBAL PrinterDevMode;
HGLOBAL PrinterDevNames;
BOOL PrintCancelled = FALSE;
DWORD PrintedPageCounter = 0;
HWND PrintAbortDialog;

namespace {

constexpr DWORD kAbortHelpContext = 31000;
constexpr int kAbortFileName = 102, kAbortPage = 103;

void HoldPrinter(HGLOBAL mode, HGLOBAL names) { KeepPrinterHandles(mode, names); }

}  // namespace

// A dialog may hand back the very block it was given, so an unchanged handle is kept; freeing it
// would leave the global naming released memory. Passing 0 frees the held block and leaves none.
void KeepPrinterHandles(HGLOBAL mode, HGLOBAL names) {
  if (mode != PrinterDevMode && PrinterDevMode) GlobalFree(PrinterDevMode);
  if (names != PrinterDevNames && PrinterDevNames) GlobalFree(PrinterDevNames);
  PrinterDevMode = mode;
  PrinterDevNames = names;
}

void PrepareHeldDevMode() {
  if (!PrinterDevMode) return;
  auto* mode = static_cast<DEVMODE*>(GlobalLock(PrinterDevMode));
  if (!mode) return;
  mode->dmOrientation = DocPage.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  mode->dmFields = DM_ORIENTATION;
  GlobalUnlock(PrinterDevMode);
}

void OnPrintSetupChanged() {}

int GetDefaultPrinter(HWND owner) {
  // PD_RETURNDEFAULT requires both handles to be zero on entry, which the zeroed structure
  // provides. If the call fails, the held blocks stay as they were.
  PRINTDLG pd{};
  pd.lStructSize = kPrintDlgWin16Size;
  pd.hwndOwner = owner;
  pd.Flags = PD_RETURNDEFAULT | PD_USEDEVMODECOPIES;
  if (PrintDlg(&pd)) {
    HoldPrinter(pd.hDevMode, pd.hDevNames);
  } else {
    ShowCommDlgError(CommDlgExtendedError());
  }
  OnPrintSetupChanged();
  return 0;
}

UINT CALLBACK PRINTSETUPHOOKPROC(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  CenterOverFrame(dialog, 5);
  return TRUE;
}

int RunPrintSetup(HWND owner) {
  if (!PrinterDevMode) return 0;
  // A trial lock: a block that cannot be locked ends the command before any dialog opens.
  if (!GlobalLock(PrinterDevMode)) return 0;
  GlobalUnlock(PrinterDevMode);
  PrepareHeldDevMode();
  PRINTDLG pd{};
  pd.lStructSize = kPrintDlgWin16Size;
  pd.hwndOwner = owner;
  pd.hDevMode = PrinterDevMode;
  pd.hDevNames = PrinterDevNames;
  pd.Flags = PD_PRINTSETUP | PD_ENABLESETUPHOOK | PD_USEDEVMODECOPIES;
  pd.hInstance = ProgramInstanceHandle;
  pd.lpfnSetupHook = PRINTSETUPHOOKPROC;
  if (PrintDlg(&pd)) {
    HoldPrinter(pd.hDevMode, pd.hDevNames);
    // Read after the handover, because the dialog may return a different block from the one it was
    // given.
    if (const auto* mode = static_cast<const DEVMODE*>(GlobalLock(PrinterDevMode))) {
      DocPage.landscape = mode->dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0;
      GlobalUnlock(PrinterDevMode);
    }
  } else {
    ShowCommDlgError(CommDlgExtendedError());
  }
  OnPrintSetupChanged();
  return 0;
}

void CmdPrintSetup(HWND owner) { RunPrintSetup(owner); }

BOOL CALLBACK PrintAbortProc(HDC, int) {
  MSG msg{};
  while (!PrintCancelled && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return PrintCancelled ? FALSE : TRUE;
}

BOOL CALLBACK ABORTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // Must come before the assignment below, which would otherwise record the handle again while the
  // window is being destroyed.
  if (message == WM_DESTROY || message == WM_NCDESTROY) {
    if (PrintAbortDialog == dialog) PrintAbortDialog = HWND();
    return FALSE;
  }
  PrintAbortDialog = dialog;
  switch (message) {
    case WM_INITDIALOG: {
      CenterOverFrame(dialog, 0);
      char title[kDocFilePathSize] = "";
      if (CurrentDocWindow) GetWindowText(CurrentDocWindow, title, sizeof title);
      char shortened[64] = "";
      ShortenPathForDisplay(title, shortened, sizeof shortened);
      char text[96];
      // The prefix takes 7 characters, the name at most 63, so with the terminator 71 of the 96
      // bytes are used.
      std::snprintf(text, sizeof text, "Drucke %s", shortened);
      SetDlgItemText(dialog, kAbortFileName, text);
      PrintedPageCounter = 1;
      std::snprintf(text, sizeof text, "Page %lu", static_cast<unsigned long>(PrintedPageCounter));
      SetDlgItemText(dialog, kAbortPage, text);
      SetFocus(GetDlgItem(dialog, IDOK));
      return TRUE;
    }
    case WM_CLOSE:
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDOK) return FALSE;
      // Sets the flag and leaves the window open; the pump in PrintAbortProc stops once this
      // message has been dispatched.
      PrintCancelled = TRUE;
      return TRUE;
    case UM_HELP:
      if (HelpFilePath[0]) WinHelp(dialog, HelpFilePath, HELP_CONTEXT, kAbortHelpContext);
      return TRUE;
    default:
      return FALSE;
  }
}
