// The combined query REPORT_SELECTION: the search list of the active
// window edited clause by clause (added through the clause dialogs, tied
// with connectors, moved, removed), with the word index's estimate. The
// combined query command, the search over several files, the printing and
// the export of selected documents run it; after OK the caller finds the
// clauses, and at most one option entry after them, in SearchList.
#pragma once

#include "querydlg/list_drag.h"
#include "windows.h"

// OutputSelection (the selection is for an output) and ExportSelection
// (the export of selected documents is running) are the export's
// (report/export_command.h): the combined query command and the search
// over several files clear OutputSelection.
// Set by every change of the list while the dialog is open.
extern BYTE SearchListChanged;
// Set while a double-clicked entry is being edited.
extern BYTE EditingClause;
extern int ClauseDialogResult;

// 1 for OK, 0 for Cancel.
BOOL ReportSelectionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Puts ClauseDisplayText into the list after the selected entry and opens
// the matching place in SearchList.
void InsertClauseIntoList(HWND dialog);
// Disables the six clause buttons when the list holds 20 entries.
void LimitClauseButtons(HWND dialog);
// Shows the word index's estimate of the list's count form.
void UpdateSearchListHitCount(HWND dialog);
// The subclass procedure of list box 451: dragging an entry to another
// place moves it in SearchList as well.
LRESULT SearchListDragProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
// Draws (or, drawn again, erases) the drop mark of list box 451.
void DrawSearchListDropMark(HDC dc, int y, int width, DropMarkKind kind, int itemHeight);
