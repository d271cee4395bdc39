// The dialogs of the stored reports: the run-report dialog "RPT_RUN",
// where the user picks a report of the open file and chooses whether to
// print it, and "REQUEST", which shows the compiled report code before the
// report runs when the setting "Request Dialog" is on.
#pragma once

#include "windows.h"

constexpr int kReportNameCombo = 430;
constexpr int kReportPrintCheck = 460;
constexpr int kReportOkButton = 446;
constexpr int kReportHelpButton = 23500;
constexpr int kRequestCodeEdit = 100;
constexpr DWORD kReportHelpContext = 7200;

// Set by the print command while it opens the dialog for its report
// range: the print check box is greyed.
extern BOOL ReportDialogForPrintRange;

// Ends with 1 after OK, 0 after Cancel or when the file has no report.
BOOL REPORTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Ends with 1 for OK and 0 for Cancel.
BOOL REQUESTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Shows the code in QueryText in the REQUEST dialog; its result.
int RunRequestDialog(HWND owner);
