// What every query dialog shares: the clause-dialog command that runs a
// dialog and then its clause, the program-wide clause buffers and
// remembered values of the dialogs (kept from start to exit, so that each
// dialog reopens from its last clause), the typing limits, the rules for
// field names typed into a dialog, the refusal box, the search history in
// the combo boxes, the field-name combo filled from the file's template
// document, the hit estimate, and the collapse of a dialog behind a marker
// control.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "querydlg/clause_model.h"
#include "windows.h"

// --- Clause buffers and remembered values ------------------------------------

// The word dialog's buffer is also written by the query bar.
constexpr int kWordClauseSize = 180;
constexpr int kClauseBufferSize = 256;
extern char WordQueryClause[kWordClauseSize];
extern char NumericQueryClause[kClauseBufferSize];
extern char CountWordsQueryClause[kClauseBufferSize];
extern char ShowQueryClause[kClauseBufferSize];
extern char InFieldQueryClause[kClauseBufferSize];
extern char VicinityQueryClause[kClauseBufferSize];
// The run-time prompt of a reloaded entry.
extern char PromptQueryClause[kClauseBufferSize];
// The sort clause of a selection, written by the sort dialog and by the
// reload of a "{SORT" entry.
extern char SelectionSortClause[kClauseBufferSize];

// The values the date dialogs share between openings. `values` is what a
// reload of a stored date clause left (`reloaded` set until a date dialog
// takes it); the date dialogs keep in it whatever else they need.
struct DateDialogState {
  char clause[kClauseBufferSize] = {};
  DateReloadValues values;
  bool reloaded = false;
};
extern DateDialogState gDateDialogState;
// Called after a reload has set gDateDialogState.values, to write the
// clause anew in the date dialogs' own form. Until the date dialogs set it
// the reloaded body is kept as the clause.
extern void (*RebuildDateClause)();

struct VicinityDialogState {
  VicinityReloadValues values;
  bool reloaded = false;
};
extern VicinityDialogState gVicinityDialogState;

// The sort dialog's key store (10 keys of a field name of up to 30
// characters and an option text of up to 11).
extern std::array<SortKeyText, kSortKeyCount> SortKeyList;
extern int SortKeyCount;

// --- The clause dialogs the combined query opens -------------------------------

// One clause dialog as a button of the combined query runs it: its
// template, its procedure and the clause buffer it leaves its clause in
// after OK. An entry without a procedure is a dialog not built yet: its
// button counts as cancelled. The word and numeric entries are filled in
// here; the files of the in-field, date, vicinity and sort dialogs fill in
// theirs in query_common.cpp.
struct ClauseDialogEntry {
  LPCSTR templateName;
  DLGPROC proc;
  const char* clause;
};
enum class ClauseDialog { Word, InField, Date, Numeric, Vicinity, Sort };
const ClauseDialogEntry& ClauseDialogOf(ClauseDialog which);
// Runs it modally over `owner` with `param`; its result, or 0 when it is
// not built.
int RunClauseDialog(ClauseDialog which, HWND owner, LPARAM param = 0);

// --- Typing limits (characters) ----------------------------------------------

constexpr int kDateFieldLimit = 39;
constexpr int kSecondDateFieldLimit = 30;
constexpr int kDayLimit = 2, kMonthLimit = 2, kYearLimit = 4;
constexpr int kDateCountLimit = 8;
constexpr int kNumericFieldLimit = 120;
constexpr int kNumericValueLimit = 70;
constexpr int kWordLimit = 170;
constexpr int kCountWordsLimit = 170;
constexpr int kInFieldFieldLimit = 70;
constexpr int kInFieldWordLimit = 100;
constexpr int kVicinityWordLimit = 80;
constexpr int kBooleanWordLimit = 30;

// --- The open file -------------------------------------------------------------

// The field character of the active file ("[" when the header holds 0).
char FileFieldChar();
// Header byte 212 bit 0: the file has a usable word index.
bool FileHasWordIndex();
int FileDateOrder();      // 1 day-month-year, 2 month-day-year, 3 year-month-day
char FileDateCode();      // header byte 37
char FileDateSeparator(); // header byte 35 (0: none)

// --- The clause-dialog command -----------------------------------------------

// How the command learns that the dialog was confirmed: its result (1 goes
// on), or a flag of the dialog's own that its procedure sets to 1 on OK.
enum class ClauseOutcome { Result, OkFlag };
struct ClauseCommand {
  LPCSTR templateName;
  DLGPROC proc;
  LPARAM param = 0;
  ClauseOutcome outcome = ClauseOutcome::Result;
  WORD* okFlag = nullptr;   // with ClauseOutcome::OkFlag; cleared before the run
  const char* clause = nullptr;  // the dialog's clause buffer, read after OK
};
// The one sequence of the query-dialog menu commands: nothing without a
// document window or when the shown document may not be left; the dialog,
// owned by the frame; nothing more after Cancel or while an output file is
// written; the "Befehlstext" box when "Request Dialog" is on; the clause
// becomes the whole QueryText, the query runs and the document window is
// repainted. Returns 1 when the query ran.
int RunClauseDialogCommand(HWND owner, const ClauseCommand& command);
// Whether the commands may start: a document window is open and its shown
// document may be left.
bool QueryDialogsAvailable();
// Shows `text` in the "Befehlstext" box when "Request Dialog" is on.
void ShowCommandTextBox(std::string_view text);

// The date templates by the file's date order.
LPCSTR DateRangeTemplate(int dateOrder);
LPCSTR SingleDateTemplate(int dateOrder);

// --- QueryText -------------------------------------------------------------------

// Makes QueryText the whole of `text`, growing its area when the text needs
// more room; false (QueryText unchanged) when there is no area or the text
// cannot fit even then.
bool PutQueryText(std::string_view text);
// The word index's count for `text` (StartQuery in its counting mode), or
// -1 when it cannot tell. QueryText holds `text` afterwards.
long CountQueryHits(std::string_view text);
// Shows a count in the estimate controls: label 889 enabled and the number
// in 888, or (count < 0) the label disabled and 888 empty.
void ShowHitEstimate(HWND dialog, long count);
constexpr int kEstimateFrameId = 890, kEstimateLabelId = 889, kEstimateNumberId = 888;
// Without a usable word index the estimate's frame and label are hidden,
// and so is the word list button `wordListId` (0: the dialog has none).
void HideEstimateWithoutIndex(HWND dialog, int wordListId);

// --- Refusals and field names ------------------------------------------------

// The refusal box: information icon, OK, captioned "Noctil", with a beep
// first when "Stop Sound" is on; the focus then goes to `focusId` (0: none).
void ShowRefusal(HWND dialog, LPCSTR text, int focusId);
// MessageBeep(0) when "Stop Sound" is on.
void RefusalBeep();
// The typed-blank rule of a field-name combo: when its text holds a blank,
// the box "Der Feldname darf keine Leerzeichen enthalten." and keys posted
// that move to the blank and delete it. Returns true when it refused.
bool RefuseBlankInFieldName(HWND dialog, int comboId);
// The position of the first blank in a field name, or npos.
std::size_t FieldNameBlankAt(std::string_view name);
// OK's check of a field name: trailing blanks removed and the trimmed
// name put back; it must end with the field character, else the box
// "Das Feld muß als Abschluß das Feldzeichen haben." and focus on the
// control. `name` receives the trimmed name.
bool CheckFieldNameOnOk(HWND dialog, int controlId, std::string* name);
// A control's text, at most `limit` characters.
std::string DialogText(HWND dialog, int controlId, int limit = 255);

// --- Search history ----------------------------------------------------------

// Adds every non-empty history entry to the combo's list, newest first.
void FillHistoryCombo(HWND dialog, int comboId);
// Pushes the control's text as the newest entry (cut to 254 characters).
void AddToSearchHistory(HWND dialog, int controlId);
void PushSearchHistory(std::string_view text);

// --- The end of a clause dialog ---------------------------------------------------

// Copies `clause` into a clause buffer of `size` bytes, cut to the buffer,
// the rest of it zero-filled.
void StoreClause(char* buffer, std::size_t size, std::string_view clause);
// Ends a clause dialog with `result`: the text of combo box `comboId` goes
// into the search history first when `remember`, then the combo box is
// emptied.
void EndClauseDialog(HWND dialog, int comboId, int result, bool remember);

// --- Field-name combo ----------------------------------------------------------

// The field names of a template document's record text: each run of bytes
// above 32 holding the field character after its first byte gives the run
// up to and including that character, and the scan goes on after it.
// `ended` is set when the text ended at a byte 0 or 1.
std::vector<std::string> FieldNamesOfText(const BYTE* text, std::size_t length, char fieldChar);
// The field names of the file's template document (its first document
// only), in text order; empty without a template document. The current
// record position is restored.
std::vector<std::string> TemplateFieldNames();
// Adds TemplateFieldNames to the combo's list.
void FillFieldNameCombo(HWND dialog, int comboId);
// Whether the file has a template document (header u32 at 69 is not 0).
bool FileHasTemplate();

// --- Collapse and expand ---------------------------------------------------------

// Hides (collapse TRUE) or shows the part of a dialog at or beyond the
// marker control's right or bottom edge; the marker keeps the full size.
void SetDialogCollapsed(BOOL collapse, HWND dialog, HWND marker);
BOOL EnableBeyondMarkerProc(HWND child, LPARAM lParam);

// --- Help ------------------------------------------------------------------------

// WinHelp on the program's help file with a context.
void ShowDialogHelp(HWND dialog, DWORD context);
// The messages every query dialog answers alike: WM_CLOSE cancels through
// IDCANCEL and UM_HELP shows the dialog's help context. TRUE when `message`
// was one of them.
BOOL CloseOrHelpMessage(HWND dialog, UINT message, DWORD helpContext);
// The steps of a query dialog's procedure (see QueryDialogMessage).
struct QueryDialogSteps {
  DWORD helpContext = 0;
  int helpButton = 0;  // its press sends the dialog UM_HELP
  void (*init)(HWND dialog, LPARAM param) = nullptr;
  void (*ok)(HWND dialog) = nullptr;
  void (*cancel)(HWND dialog) = nullptr;
  void (*command)(HWND dialog, WPARAM id, WORD notify) = nullptr;  // the other commands
  void (*destroy)(HWND dialog) = nullptr;
};
// The body every query dialog procedure shares: WM_CLOSE and UM_HELP as
// CloseOrHelpMessage answers them; WM_INITDIALOG to `init`; WM_COMMAND of
// IDOK to `ok`, of IDCANCEL to `cancel`, of the help button to UM_HELP and
// of every other control (its id and notification code) to `command`;
// WM_DESTROY to `destroy`. TRUE for WM_INITDIALOG and WM_COMMAND, FALSE for
// every other message.
BOOL QueryDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const QueryDialogSteps& steps);
// Centres a dialog over the frame.
void CenterQueryDialog(HWND dialog);
