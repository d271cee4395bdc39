// The report, printing and export commands (see report_commands.h): entry
// points that do nothing until the report work fills them. The export
// entry points are in export_command.cpp, the printer setup in
// printing.cpp.
#include "report/report_commands.h"

ReportRunStateRecord ReportRunState;

void CmdPrint(HWND) {}

BOOL REPORTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

void RunSelectedReport(HWND) {}
