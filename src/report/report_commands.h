// The report, printing and export commands as the frame's command
// dispatcher calls them: the print and print-setup dialogs, the export of
// documents to a file, the report export, and the report run with its
// dialog and state. Each comes with the report and export work; until
// then the entry points exist and do nothing, so that every command
// reaches its handler.
#pragma once

#include "windows.h"

// The state of one report run, prepared by the frame before the report
// dialog opens.
struct ReportRunStateRecord {
  int selectedReport = -1;     // -1: no report chosen yet
  DWORD returnPosition = 0;    // the shown document's start
  HWND sourceWindow;           // the document window the report reads
  WORD dialogOpen = 0;         // 1 while the report dialog is up
  WORD running = 0;            // 1 while the report runs
  WORD editingFlags[3] = {};   // the report-editing flags, cleared per run
  WORD printChosen = 0;        // 1 when the dialog chose printing
};
extern ReportRunStateRecord ReportRunState;

// The print setup and print dialogs, owned by `owner`.
void CmdPrintSetup(HWND owner);
void CmdPrint(HWND owner);
// Writes the documents of the export scope (header byte 14, QueryText) to
// a file the user names in a dialog captioned `title`.
void ExportToFile(HWND owner, LPCSTR title);
// Writes the documents selected in the results window to a file.
void ExportSelectedDocuments(HWND owner);
// Writes the report output to a file.
void ExportReport(HWND owner);
// The report dialog "Rpt_Run" (report/report_dialogs.h).
BOOL REPORTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Compiles the report at CurrentReportPos and runs it into a new results
// window (or the export that is open).
void RunSelectedReport(HWND owner);
// The report hyperlinks (the frame's link commands, view/hyperlinks.h,
// come here): a report link, in this file or in the other file once that
// is up, asks whether the document may be left, stops the network timers
// and posts kRunNamedReportCommand with a copy of the name (at most 31
// characters); that command runs the named report, or shows the
// missing-file message when the file has no report of that name.
constexpr WPARAM kReportLinkCommand = 29875;
constexpr WPARAM kReportInOtherFileCommand = 29876;
constexpr WPARAM kRunNamedReportCommand = 29877;
void ReportLinkCommand(HWND frame, LPCSTR reportName);
// True when `lParam` is the copy that ReportLinkCommand posted.
bool IsPostedReportName(LPARAM lParam);
void RunNamedReport(HWND frame, LPCSTR name);
