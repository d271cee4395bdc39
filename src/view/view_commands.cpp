// The document view's commands (see view_commands.h): entry points that
// do nothing until their parts of the view are built.
#include "view/view_commands.h"

void GoToJumpHistoryEntry(HWND, int) {}

BOOL HISTORYMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

void FollowHyperlink(HWND) {}
void CmdHypertextSearchInFile(HWND) {}
void HandleLinkCommand(HWND, WPARAM, LPARAM) {}
