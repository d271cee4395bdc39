// Busy OLE servers (see ole_busy.h).
#include "view/ole_busy.h"

#include <cstdio>

#include "shell/frame.h"
#include "shell/startup.h"
#include "shell/message_helpers.h"
#include "view/docwindow.h"

// Turns the status of an OLE call into a reaction the user can see: a wait cursor, a modal retry
// box or a warning. CheckOleStatus is the way in and picks the reaction. The retry box publishes
// its handle in OleRetryBox, through which the client callback can close it once a server is
// released. The busy cursor is a nesting count that CheckOleStatus raises and WaitForOleRelease
// runs back down to zero.
HWND OleRetryBox;

namespace {

constexpr UINT kProductNameString = 8;
constexpr UINT kStaticObjectString = 31027;
constexpr UINT kInvalidLinkString = 22865;
constexpr UINT kServerNameString = 22866;
constexpr UINT kRetryBoxString = 22867;
constexpr UINT kBusyLineString = 31171;
constexpr UINT kFixLineString = 31172;
constexpr int kSwitchToButton = 531;
constexpr int kBusyLine = 532;
constexpr int kFixLine = 533;

// Lives on the stack of ShowRetryBox and reaches the dialog through lParam; that holds because
// DialogBoxParam returns after the box has closed.
struct RetryInfo {
  char serverName[64];
  WORD cancelAllowed;
};

int gBusyDepth = 0;
HCURSOR gWaitCursor;
HCURSOR gSavedCursor;
bool gCursorSaved = false;

bool IsLinkError(OLESTATUS status) {
  switch (status) {
    case 28: case 33: case 36: case 39: case 40: case 42: case 43: case 46:
      return true;
    default:
      return false;
  }
}

BOOL InvalidLinkProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

void SetLine(HWND dialog, int id, UINT format, LPCSTR name) {
  char pattern[96], text[160];
  LoadText(format, pattern, sizeof pattern);
  // The pattern is the program's own string; the name is cut to 20
  // characters by it.
  std::snprintf(text, sizeof text, pattern, name);
  SetDlgItemText(dialog, id, text);
}

}  // namespace

BOOL RETRYBOXPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* info = reinterpret_cast<const RetryInfo*>(lParam);
      OleRetryBox = dialog;
      SetLine(dialog, kBusyLine, kBusyLineString, info ? info->serverName : "");
      SetLine(dialog, kFixLine, kFixLineString, info ? info->serverName : "");
      EnableWindow(GetDlgItem(dialog, IDCANCEL), info && info->cancelAllowed ? TRUE : FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (wParam == kSwitchToButton) {
        // SC_TASKLIST opens the system's task list. The box stays open, since EndDialog is not
        // called here.
        DefWindowProc(dialog, WM_SYSCOMMAND, SC_TASKLIST, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void ShowRetryBox(RetryCancel cancel) {
  if (!FrameWindow) return;
  RetryInfo info{};
  LoadText(kServerNameString, info.serverName, sizeof info.serverName);
  info.cancelAllowed = cancel == RetryCancel::Allowed ? 1 : 0;
  char name[32];
  LoadText(kRetryBoxString, name, sizeof name);
  DialogBoxParam(ProgramInstanceHandle, name, FrameWindow, RETRYBOXPROC,
                 reinterpret_cast<LPARAM>(&info));
  // Cleared after the modal loop so that the OLE_RELEASE callback does not post IDCANCEL to a
  // destroyed window.
  OleRetryBox = HWND();
}

void ShowOleWarning(UINT stringId) {
  char caption[15], text[80];
  LoadText(kProductNameString, caption, sizeof caption);
  LoadText(stringId, text, sizeof text);
  MessageBox(CurrentDocWindow, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

OLESTATUS CheckOleStatus(OLESTATUS status) {
  switch (status) {
    case OLE_OK:
      return OLE_OK;
    // The call was accepted and still runs, so callers see success. They follow up with
    // WaitForOleRelease, which also takes this cursor off again.
    case OLE_WAIT_FOR_RELEASE:
      SetBusyCursor(BusyCursor::On);
      return OLE_OK;
    case OLE_BUSY:
      ShowRetryBox(RetryCancel::Allowed);
      return status;
    case OLE_ERROR_STATIC:
      ShowOleWarning(kStaticObjectString);
      return status;
    default:
      if (IsLinkError(status) && FrameWindow) {
        // The resources hold no such template: the box fails and shows
        // nothing, as intended.
        char name[32];
        LoadText(kInvalidLinkString, name, sizeof name);
        DialogBoxParam(ProgramInstanceHandle, name, FrameWindow, InvalidLinkProc, 0);
      }
      return status;
  }
}

void SetBusyCursor(BusyCursor state) {
  if (state == BusyCursor::On) {
    ++gBusyDepth;
    if (!gWaitCursor) gWaitCursor = LoadCursor(HINSTANCE(), IDC_WAIT);
    // A flag of its own is needed because SetCursor may return null as the previous cursor. On,
    // On, Off, Off counts 1, 2, 1, 0, and the last step restores it.
    if (!gCursorSaved) {
      gSavedCursor = SetCursor(gWaitCursor);
      gCursorSaved = true;
    }
    return;
  }
  if (gBusyDepth > 0) --gBusyDepth;
  if (gBusyDepth == 0 && gCursorSaved) {
    SetCursor(gSavedCursor);
    gCursorSaved = false;
  }
}

int BusyCursorDepth() { return gBusyDepth; }
