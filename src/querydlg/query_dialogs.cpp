// The query dialog launchers (see query_dialogs.h). Each clause dialog runs
// through the one clause-dialog command of query_common.h.
#include "querydlg/query_dialogs.h"

#include "querydlg/boolean_dialog.h"
#include "querydlg/clause_dialogs.h"
#include "querydlg/combined_query.h"
#include "querydlg/date_dialogs.h"
#include "querydlg/infield_dialog.h"
#include "querydlg/query_common.h"
#include "querydlg/search_list.h"
#include "querydlg/sort_dialog.h"
#include "querydlg/vicinity_dialog.h"
#include "querydlg/word_list_dialog.h"
#include "report/export_command.h"
#include "search/search_engine.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "view/docwindow.h"

namespace {

// The dialog procedure of a template that is not among the resources: the
// dialog is never created, so it never runs.
BOOL NoDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A clause dialog whose result says whether it was confirmed.
void RunClause(HWND owner, LPCSTR templateName, DLGPROC proc, const char* clause) {
  ClauseCommand command{templateName, proc};
  command.clause = clause;
  RunClauseDialogCommand(owner, command);
}

// A clause dialog that sets a flag of its own on OK.
void RunFlaggedClause(HWND owner, LPCSTR templateName, DLGPROC proc, WORD* okFlag, const char* clause,
                      LPARAM param = 0) {
  ClauseCommand command{templateName, proc, param};
  command.outcome = ClauseOutcome::OkFlag;
  command.okFlag = okFlag;
  command.clause = clause;
  RunClauseDialogCommand(owner, command);
}

}  // namespace

void CmdBooleanSearch(HWND owner) { RunClause(owner, "QUERY", QUERYMSGPROC, BooleanQueryClause); }

// Its template FIELD is not among the resources: the command ends as if
// cancelled.
void CmdFieldOutput(HWND owner) { RunClause(owner, "FIELD", NoDialogProc, nullptr); }

void CmdFieldSearch(HWND owner) { RunClause(owner, "INFIELD", INFIELDMSGPROC, InFieldQueryClause); }

void CmdNumericSearch(HWND owner) { RunClause(owner, "NUMERIC", NUMERICMSGPROC, NumericQueryClause); }

void CmdShowSearch(HWND owner) { RunFlaggedClause(owner, "SHOW", SHOWMSGPROC, &ShowOkFlag, ShowQueryClause); }

void CmdVicinitySearch(HWND owner) {
  RunFlaggedClause(owner, "VICINITY", VICINITYMSGPROC, &VicinityDialogOk, VicinityQueryClause);
}

// The range and single-date templates follow the file's date order.
void CmdDateSearchRange(HWND owner) {
  if (!QueryDialogsAvailable()) return;
  RunClause(owner, DateRangeTemplate(FileDateOrder()), CALENDARMSGPROC, gDateDialogState.clause);
}

void CmdDateCompare(HWND owner) { RunClause(owner, "CAL_TO", CAL_TOMSGPROC, gDateDialogState.clause); }

void CmdDateSearchSingle(HWND owner) {
  if (!QueryDialogsAvailable()) return;
  RunClause(owner, SingleDateTemplate(FileDateOrder()), CALSINGLEMSGPROC, gDateDialogState.clause);
}

void CmdCountWords(HWND owner) {
  RunFlaggedClause(owner, "COUNT_WORD", CountWordsDlgProc, &CountWordsOkFlag, CountWordsQueryClause);
}

void CmdSort(HWND owner) { RunFlaggedClause(owner, "SORT", SORTMSGPROC, &SortDialogOk, SelectionSortClause, 3300); }

void CmdCombinedQuery(HWND owner) {
  if (!QueryDialogsAvailable()) return;
  OutputSelection = 0;
  int result = DialogBox(ProgramInstanceHandle, "REPORT_SELECTION", owner, ReportSelectionDlgProc);
  if (result != 1) return;
  if (OutputRedirection) return;
  PutQueryText("");
  if (gSettings.requestDialog == 1) ShowCommandTextBox(SearchListCommandText(SearchList));
  if (!WriteSearchListRunForm()) return;
  RunQuery();
  InvalidateDocWindow(nullptr);
}
void CmdIndexWordList(HWND owner) { RunIndexWordListCommand(owner); }

