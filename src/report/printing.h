// The printer the program holds for all its printing: the device-mode and
// device-names blocks of the default printer (asked for when the frame is
// made and whenever the Windows settings change) or of the printer chosen
// in the printer setup; the setup command; the orientation kept in step
// with the current document; the abort dialog and abort procedure of a
// print job.
#pragma once

#include "windows.h"

// The device-mode and device-names blocks of the chosen printer; 0 when
// none is kept.
extern HGLOBAL PrinterDevMode;
extern HGLOBAL PrinterDevNames;
// Set by the abort dialog; cleared when a job starts.
extern BOOL PrintCancelled;
// The page the abort dialog shows.
extern DWORD PrintedPageCounter;
// The abort dialog while it exists.
extern HWND PrintAbortDialog;

// Runs the print dialog in its return-default mode and keeps the default
// printer's blocks; a failure shows the common-dialog error. Returns 0.
int GetDefaultPrinter(HWND owner);
// A dialog gave back printer blocks: they replace the held ones, which
// are freed.
void KeepPrinterHandles(HGLOBAL mode, HGLOBAL names);
// Command 1650: the printer setup dialog for the held printer; OK keeps
// the printer it returns and the window's landscape flag follows its
// orientation. Returns 0.
int RunPrintSetup(HWND owner);
// The held device mode gets the orientation of the current window's
// landscape flag (its document's page), with only that field marked.
void PrepareHeldDevMode();
// Nothing depends on the printer changing.
void OnPrintSetupChanged();

UINT CALLBACK PRINTSETUPHOOKPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The abort procedure of every job (SetAbortProc): lets waiting messages
// through while the job is not cancelled; FALSE once it is.
BOOL CALLBACK PrintAbortProc(HDC dc, int code);
// The dialog procedure of AB_PRINT, made modeless over the owner.
BOOL CALLBACK ABORTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
