// The report, printing and export commands (see report_commands.h): entry
// points that do nothing until the report and export work fills them.
#include "report/report_commands.h"

ReportRunStateRecord ReportRunState;

void CmdPrintSetup(HWND) {}
void CmdPrint(HWND) {}
void ExportToFile(HWND, LPCSTR) {}
void ExportSelectedDocuments(HWND) {}
void ExportReport(HWND) {}

BOOL REPORTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

void RunSelectedReport(HWND) {}
