// The query dialog launchers (see query_dialogs.h). Each clause dialog runs
// through the one clause-dialog command of query_common.h; the commands
// whose dialogs are not built yet do nothing.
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

}  // namespace

void CmdBooleanSearch(HWND owner) {
  ClauseCommand command{"QUERY", QUERYMSGPROC};
  command.clause = BooleanQueryClause;
  RunClauseDialogCommand(owner, command);
}

// Its template FIELD is not among the resources: the command ends as if
// cancelled.
void CmdFieldOutput(HWND owner) {
  ClauseCommand command{"FIELD", NoDialogProc};
  RunClauseDialogCommand(owner, command);
}

void CmdFieldSearch(HWND owner) {
  ClauseCommand command{"INFIELD", INFIELDMSGPROC};
  command.clause = InFieldQueryClause;
  RunClauseDialogCommand(owner, command);
}

void CmdNumericSearch(HWND owner) {
  ClauseCommand command{"NUMERIC", NUMERICMSGPROC};
  command.clause = NumericQueryClause;
  RunClauseDialogCommand(owner, command);
}

void CmdShowSearch(HWND owner) {
  ClauseCommand command{"SHOW", SHOWMSGPROC};
  command.outcome = ClauseOutcome::OkFlag;
  command.okFlag = &ShowOkFlag;
  command.clause = ShowQueryClause;
  RunClauseDialogCommand(owner, command);
}

void CmdVicinitySearch(HWND owner) {
  ClauseCommand command{"VICINITY", VICINITYMSGPROC};
  command.outcome = ClauseOutcome::OkFlag;
  command.okFlag = &VicinityDialogOk;
  command.clause = VicinityQueryClause;
  RunClauseDialogCommand(owner, command);
}

// The range and single-date templates follow the file's date order.
void CmdDateSearchRange(HWND owner) {
  if (!QueryDialogsAvailable()) return;
  ClauseCommand command{DateRangeTemplate(FileDateOrder()), CALENDARMSGPROC};
  command.clause = gDateDialogState.clause;
  RunClauseDialogCommand(owner, command);
}

void CmdDateCompare(HWND owner) {
  ClauseCommand command{"CAL_TO", CAL_TOMSGPROC};
  command.clause = gDateDialogState.clause;
  RunClauseDialogCommand(owner, command);
}

void CmdDateSearchSingle(HWND owner) {
  if (!QueryDialogsAvailable()) return;
  ClauseCommand command{SingleDateTemplate(FileDateOrder()), CALSINGLEMSGPROC};
  command.clause = gDateDialogState.clause;
  RunClauseDialogCommand(owner, command);
}

void CmdCountWords(HWND owner) {
  ClauseCommand command{"COUNT_WORD", CountWordsDlgProc};
  command.outcome = ClauseOutcome::OkFlag;
  command.okFlag = &CountWordsOkFlag;
  command.clause = CountWordsQueryClause;
  RunClauseDialogCommand(owner, command);
}

void CmdSort(HWND owner) {
  ClauseCommand command{"SORT", SORTMSGPROC, 3300};
  command.outcome = ClauseOutcome::OkFlag;
  command.okFlag = &SortDialogOk;
  command.clause = SelectionSortClause;
  RunClauseDialogCommand(owner, command);
}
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

