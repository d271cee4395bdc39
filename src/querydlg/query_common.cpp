// The shared pieces of the query dialogs (see query_common.h).
#include "querydlg/query_common.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "querydlg/clause_dialogs.h"
#include "querydlg/date_dialogs.h"
#include "querydlg/infield_dialog.h"
#include "querydlg/sort_dialog.h"
#include "querydlg/vicinity_dialog.h"
#include "search/search_engine.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/record_cache.h"
#include "view/caret_context.h"
#include "view/docwindow.h"

// Holds the clause buffers and the steps the query dialogs share, from message handling and
// field-name checks to the start of a query. On the main path RunClauseDialogCommand opens a
// dialog, takes the clause the dialog left in its buffer, copies it into QueryText with
// PutQueryText and then calls RunQuery. The dialogs enter through QueryDialogMessage, which sorts
// messages into the steps each of them supplies. Field character, date settings and template chain
// come from the header of the open file. QueryText lies in the record cache's block, so enlarging
// it resets that cache.
char WordQueryClause[kWordClauseSize];
char NumericQueryClause[kClauseBufferSize];
char CountWordsQueryClause[kClauseBufferSize];
char ShowQueryClause[kClauseBufferSize];
char InFieldQueryClause[kClauseBufferSize];
char VicinityQueryClause[kClauseBufferSize];
char PromptQueryClause[kClauseBufferSize];
char SelectionSortClause[kClauseBufferSize];
DateDialogState gDateDialogState;
void (*RebuildDateClause)() = nullptr;
VicinityDialogState gVicinityDialogState;
std::array<SortKeyText, kSortKeyCount> SortKeyList;
int SortKeyCount = 0;

namespace {

constexpr std::size_t kTemplateChainHead = 69;

// In ClauseDialog order.
const ClauseDialogEntry kClauseDialogs[] = {
    {"Query2", WORDMSGPROC, WordQueryClause},
    {"INFIELD", INFIELDMSGPROC, InFieldQueryClause},
    {"DATE_SEARCH", DATE_SEARCHMSGPROC, gDateDialogState.clause},
    {"Numeric", NUMERICMSGPROC, NumericQueryClause},
    {"VICINITY", VICINITYMSGPROC, VicinityQueryClause},
    {"SORT", SORTMSGPROC, SelectionSortClause},
};
constexpr int kHistoryEntryLimit = 254;

}  // namespace

const ClauseDialogEntry& ClauseDialogOf(ClauseDialog which) { return kClauseDialogs[static_cast<int>(which)]; }

// Hands back the dialog's own result. An entry without a procedure gives 0, the same value as a
// cancelled dialog.
int RunClauseDialog(ClauseDialog which, HWND owner, LPARAM param) {
  const ClauseDialogEntry& entry = ClauseDialogOf(which);
  if (!entry.proc) return 0;
  return DialogBoxParam(ProgramInstanceHandle, entry.templateName, owner, entry.proc, param);
}

// --- The open file ---------------------------------------------------------------

char FileFieldChar() {
  BYTE c = HeaderByte(header_field::kFieldChar);
  // A zero byte in the header means that no field character is set, and '[' stands in for it.
  return c ? static_cast<char>(c) : '[';
}

bool FileHasWordIndex() { return (HeaderByte(header_field::kIndexFlags) & 1) != 0; }
int FileDateOrder() { return HeaderByte(header_field::kDateOrder); }
char FileDateCode() { return static_cast<char>(HeaderByte(header_field::kDateCode)); }
char FileDateSeparator() { return static_cast<char>(HeaderByte(header_field::kDateSeparator)); }
bool FileHasTemplate() { return HeaderDword(kTemplateChainHead) != 0; }

// --- The clause-dialog command -------------------------------------------------------

bool QueryDialogsAvailable() {
  // The order matters: CanLeaveDocument is asked only once a live document window is known to
  // exist.
  return CurrentDocWindow && IsWindow(CurrentDocWindow) && CanLeaveDocument();
}

void ShowCommandTextBox(std::string_view text) {
  if (gSettings.requestDialog != 1) return;
  // The copy supplies the terminating zero, which a string_view need not have.
  std::string shown(text);
  MessageBox(FrameWindow, shown.c_str(), "Befehlstext", MB_OK);
}

int RunClauseDialogCommand(HWND owner, const ClauseCommand& command) {
  (void)owner;
  if (!QueryDialogsAvailable()) return 0;
  // The flag is cleared first, so that a 1 left by an earlier run cannot pass for a fresh OK.
  if (command.okFlag) *command.okFlag = 0;
  int result = DialogBoxParam(ProgramInstanceHandle, command.templateName, FrameWindow, command.proc,
                              command.param);
  // Some dialogs report OK through their flag, the others through result 1. With the flag, a
  // result of -1 still counts as a failure, because then the dialog was not created.
  bool confirmed = command.outcome == ClauseOutcome::OkFlag ? (result != -1 && command.okFlag && *command.okFlag == 1)
                                                            : result == 1;
  if (!confirmed) return 0;
  // With output redirected the confirmed clause stays in its buffer, but no query runs.
  if (OutputRedirection) return 0;
  std::string clause = command.clause ? std::string(command.clause) : std::string();
  ShowCommandTextBox(clause);
  if (!PutQueryText(clause)) return 0;
  RunQuery();
  InvalidateDocWindow(nullptr);
  return 1;
}

LPCSTR DateRangeTemplate(int dateOrder) {
  if (dateOrder == 1) return "CALENDAR_M";
  if (dateOrder == 3) return "CALENDAR_Y";
  return "CALENDAR";
}

LPCSTR SingleDateTemplate(int dateOrder) {
  if (dateOrder == 2) return "CAL_SRCH_M";
  if (dateOrder == 3) return "CAL_SRCH_Y";
  return "CAL_SRCH";
}

// --- QueryText ---------------------------------------------------------------------

bool PutQueryText(std::string_view text) {
  if (!QueryText) return false;
  // The terminating zero counts too: a text of 100 characters wants 101 bytes.
  const std::size_t wanted = text.size() + 1;
  if (wanted > QueryTextCapacity()) {
    // The area grows inside the record cache's block, as the search
    // engine's own preparation grows it.
    if (wanted >= RecordCache.block.size() / 2) return false;
    // The new capacity must be set before the reset, and the text copied after it, through
    // QueryText as it then stands. The query area has to stay under half the block: with a block
    // of 60000 bytes, 29998 characters pass and 29999 are refused.
    RecordCache.queryCapacity = std::max(wanted, kQueryTextDefaultCapacity);
    ResetRecordCache();
  }
  std::memcpy(QueryText, text.data(), text.size());
  QueryText[text.size()] = 0;
  return true;
}

// Replaces the contents of QueryText and leaves the counted text there. Both a text that does not
// fit and a query that fails give -1, while 0 is a real count.
long CountQueryHits(std::string_view text) {
  if (!PutQueryText(text)) return -1;
  DWORD count = StartQuery(TRUE);
  if (count == 0xFFFFFFFFu) return -1;
  return static_cast<long>(count);
}

// A negative count means no estimate: the label is greyed and the number blanked. Zero is shown as
// a number.
void ShowHitEstimate(HWND dialog, long count) {
  HWND label = GetDlgItem(dialog, kEstimateLabelId);
  if (count < 0) {
    EnableWindow(label, FALSE);
    SetDlgItemText(dialog, kEstimateNumberId, "");
    return;
  }
  EnableWindow(label, TRUE);
  char number[24];
  std::snprintf(number, sizeof number, "%ld", count);
  SetDlgItemText(dialog, kEstimateNumberId, number);
}

// --- Refusals and field names ----------------------------------------------------

void RefusalBeep() {
  if (gSettings.stopSound) MessageBeep(0);
}

void ShowRefusal(HWND dialog, LPCSTR text, int focusId) {
  RefusalBeep();
  MessageBox(dialog, text, "Noctil", MB_OK | MB_ICONINFORMATION);
  // Control id 0 leaves the focus where it is.
  if (focusId) SetFocus(GetDlgItem(dialog, focusId));
}

std::string DialogText(HWND dialog, int controlId, int limit) {
  // One byte more than the limit holds the terminating zero; a negative limit counts as 0 and
  // gives an empty string.
  std::vector<char> buffer(static_cast<std::size_t>(std::max(limit, 0)) + 1, 0);
  GetDlgItemText(dialog, controlId, buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data());
}

std::size_t FieldNameBlankAt(std::string_view name) { return name.find(' '); }

bool RefuseBlankInFieldName(HWND dialog, int comboId) {
  std::string name = DialogText(dialog, comboId, 255);
  std::size_t blank = FieldNameBlankAt(name);
  if (blank == std::string::npos) return false;
  ShowRefusal(dialog, "Der Feldname darf keine Leerzeichen enthalten.", comboId);
  HWND combo = GetDlgItem(dialog, comboId);
  // Home, one Right for each character before the blank and one more, and
  // a Backspace: the blank goes again and the rest of the text stays.
  HWND target = GetWindow(combo, GW_CHILD);
  // A combo without a child edit window gets the keystrokes itself.
  if (!target) target = combo;
  PostMessage(target, WM_KEYDOWN, VK_HOME, 0);
  // In "AB C[" the blank is at 2, so three Rights put the caret behind it at 3 and the Backspace
  // removes just the blank. The keys are posted so that the message loop translates them.
  for (std::size_t i = 0; i <= blank; ++i) PostMessage(target, WM_KEYDOWN, VK_RIGHT, 0);
  PostMessage(target, WM_KEYDOWN, VK_BACK, 0);
  return true;
}

// The trimmed text is written back to the control and to *name even when the check then fails.
// With '[' as field character "PREIS[  " becomes "PREIS[" and passes, while "PREIS" is refused and
// gets the focus back.
bool CheckFieldNameOnOk(HWND dialog, int controlId, std::string* name) {
  std::string trimmed = TrimTrailingBlanks(DialogText(dialog, controlId, 119));
  SetDlgItemText(dialog, controlId, trimmed.c_str());
  if (name) *name = trimmed;
  if (trimmed.empty() || trimmed.back() != FileFieldChar()) {
    ShowRefusal(dialog, "Das Feld mu\xDF als Abschlu\xDF das Feldzeichen haben.", controlId);
    return false;
  }
  return true;
}

// --- Search history --------------------------------------------------------------

void FillHistoryCombo(HWND dialog, int comboId) {
  for (const auto& entry : SearchHistory) {
    if (entry[0]) SendDlgItemMessage(dialog, comboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.data()));
  }
}

void PushSearchHistory(std::string_view text) {
  // Copying from the end moves each entry before it is overwritten; the oldest drops out. A text
  // already in the history is entered again.
  for (int i = kSearchHistoryCount - 1; i > 0; --i) SearchHistory[i] = SearchHistory[i - 1];
  auto& first = SearchHistory[0];
  first.fill(0);
  // The entry was zeroed first, so a shorter text leaves nothing of the previous one behind it.
  std::size_t n = std::min<std::size_t>(text.size(), kHistoryEntryLimit);
  std::memcpy(first.data(), text.data(), n);
}

void AddToSearchHistory(HWND dialog, int controlId) {
  PushSearchHistory(DialogText(dialog, controlId, 255));
}

// Cuts an overlong clause to size - 1 characters, so a zero always ends it. The clause must not
// point into the buffer itself, which is cleared before the copy.
void StoreClause(char* buffer, std::size_t size, std::string_view clause) {
  if (!buffer || size == 0) return;
  std::memset(buffer, 0, size);
  std::memcpy(buffer, clause.data(), std::min(clause.size(), size - 1));
}

void EndClauseDialog(HWND dialog, int comboId, int result, bool remember) {
  // The text must be read before CB_RESETCONTENT, which empties the edit part of the combo as
  // well.
  if (remember) AddToSearchHistory(dialog, comboId);
  SendDlgItemMessage(dialog, comboId, CB_RESETCONTENT, 0, 0);
  EndDialog(dialog, result);
}

// --- Field-name combo -------------------------------------------------------------

std::vector<std::string> FieldNamesOfText(const BYTE* text, std::size_t length, char fieldChar) {
  // Collects the names that end with the field character, in text order and with duplicates. For
  // "Preis[Ort[ abc" and '[' the result is "Preis[" and "Ort[", and "abc" is passed over.
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < length) {
    BYTE c = text[i];
    // A byte 0 or 1 ends the text even before length is reached.
    if (c == 0 || c == 1) break;
    if (c <= 32) {
      // Byte 27 is skipped together with the byte after it, so that byte cannot begin a name.
      i += c == 27 ? 2 : 1;
      continue;
    }
    std::size_t start = i;
    std::size_t end = i;
    while (end < length && text[end] > 32) ++end;
    std::size_t field = end;
    // The search starts at the second character, so a field character in first place does not end
    // a name.
    for (std::size_t k = start + 1; k < end; ++k) {
      if (text[k] == static_cast<BYTE>(fieldChar)) {
        field = k;
        break;
      }
    }
    if (field < end) {
      // The name keeps its field character: in "Preis[" it is at 5, which gives a length of 6.
      // Scanning goes on right behind it, so the next name needs no blank before it.
      names.emplace_back(reinterpret_cast<const char*>(text + start), field - start + 1);
      i = field + 1;
    } else {
      i = end;
    }
  }
  return names;
}

std::vector<std::string> TemplateFieldNames() {
  std::vector<std::string> names;
  DWORD head = HeaderDword(kTemplateChainHead);
  if (!head || !QueryText) return names;
  // Walking the template chain moves the current record, so its position is kept here and put back
  // after the loop, whichever way the loop ends.
  const DWORD remembered = CurrentRecordPos();
  const char fieldChar = FileFieldChar();
  DWORD pos = head;
  const DWORD limit = ChainWalkLimit();
  // The step limit ends the walk even if the links of the chain run in a circle.
  for (DWORD step = 0; step <= limit; ++step) {
    if (pos <= kChainHeadPos || pos >= ChainEndOfData()) break;
    SetCurrentRecordPos(pos);
    // A record that cannot be fetched ends the walk, but the names gathered so far are still
    // returned.
    if (!FetchRecord()) break;
    std::vector<std::string> part =
        FieldNamesOfText(CurrentRecord + kRecordHeadSize, CurrentTextLength, fieldChar);
    names.insert(names.end(), part.begin(), part.end());
    if (CurrentRecordFlags() & kRecordLast) break;
    DWORD next = CurrentRecordNext();
    if (next == pos) break;
    pos = next;
  }
  SetCurrentRecordPos(remembered);
  // Setting the position alone does not bring the record back; it is fetched again for callers
  // that go on using it.
  if (remembered) FetchRecord();
  return names;
}

void FillFieldNameCombo(HWND dialog, int comboId) {
  for (const std::string& name : TemplateFieldNames())
    SendDlgItemMessage(dialog, comboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

// --- Collapse and expand --------------------------------------------------------------

BOOL EnableBeyondMarkerProc(HWND child, LPARAM lParam) {
  // EnumChildWindows passes a single value, so both edges and the direction are packed into it:
  // the right edge in the low word, the bottom in 15 bits of the high word, and the top bit for
  // enabling. Expanding with a bottom of 300 gives 300 + 32768 = 33068.
  const int right = LOWORD(lParam);
  const int bottomWord = HIWORD(lParam);
  const bool enable = (bottomWord & 0x8000) != 0;
  const int bottom = bottomWord & 0x7FFF;
  RECT r;
  GetWindowRect(child, &r);
  // Reaching either edge is enough, so the marker itself is switched along with the controls
  // beyond it.
  if (r.right >= right || r.bottom >= bottom) EnableWindow(child, enable ? TRUE : FALSE);
  return TRUE;
}

// Shrinks the dialog to the lower right corner of the marker, or restores it. The full size is
// kept as the marker's window text in between, so nothing else may change that text while the
// dialog is collapsed.
void SetDialogCollapsed(BOOL collapse, HWND dialog, HWND marker) {
  RECT dialogRect, markerRect;
  GetWindowRect(dialog, &dialogRect);
  GetWindowRect(marker, &markerRect);
  WORD high = static_cast<WORD>(markerRect.bottom & 0x7FFF);
  if (!collapse) high |= 0x8000;
  LPARAM param = MAKELPARAM(static_cast<WORD>(markerRect.right), high);
  EnumChildWindows(dialog, EnableBeyondMarkerProc, param);
  if (collapse) {
    char text[32];
    // Five digits each put the height at a fixed place: 480 by 320 becomes "00480 00320", and
    // expanding reads the second number from offset 6.
    std::snprintf(text, sizeof text, "%05u %05u", static_cast<unsigned>(dialogRect.right - dialogRect.left),
                  static_cast<unsigned>(dialogRect.bottom - dialogRect.top));
    SetWindowText(marker, text);
    SetWindowLong(marker, GWL_STYLE, GetWindowLong(marker, GWL_STYLE) & ~0x4L);
    SetWindowPos(dialog, HWND(), 0, 0, markerRect.right - dialogRect.left, markerRect.bottom - dialogRect.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    ShowWindow(marker, SW_HIDE);
  } else {
    char text[25] = {};
    GetWindowText(marker, text, sizeof text);
    int width = std::atoi(text);
    int height = std::strlen(text) > 6 ? std::atoi(text + 6) : 0;
    // If the marker holds no two positive numbers, as before a first collapse, the dialog keeps
    // its size.
    if (width > 0 && height > 0)
      SetWindowPos(dialog, HWND(), 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  }
}

// --- Help -------------------------------------------------------------------------------

void ShowDialogHelp(HWND dialog, DWORD context) {
  if (HelpFilePath[0]) WinHelp(dialog, HelpFilePath, HELP_CONTEXT, context);
}

BOOL CloseOrHelpMessage(HWND dialog, UINT message, DWORD helpContext) {
  if (message == WM_CLOSE) {
    // Closing goes through IDCANCEL, so the dialog's own cancel step still does its clearing up.
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }
  if (message == UM_HELP) {
    ShowDialogHelp(dialog, helpContext);
    return TRUE;
  }
  return FALSE;
}

// The estimate controls are hidden when the file has no word index. A wordListId of 0 stands for a
// dialog without a word list.
void HideEstimateWithoutIndex(HWND dialog, int wordListId) {
  if (FileHasWordIndex()) return;
  ShowWindow(GetDlgItem(dialog, kEstimateFrameId), SW_HIDE);
  ShowWindow(GetDlgItem(dialog, kEstimateLabelId), SW_HIDE);
  if (wordListId) ShowWindow(GetDlgItem(dialog, wordListId), SW_HIDE);
}

BOOL QueryDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const QueryDialogSteps& steps) {
  // Close and help are handled first, so they never reach the steps of a dialog.
  if (CloseOrHelpMessage(dialog, message, steps.helpContext)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      if (steps.init) steps.init(dialog, lParam);
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK) {
        if (steps.ok) steps.ok(dialog);
      } else if (wParam == IDCANCEL) {
        if (steps.cancel) steps.cancel(dialog);
      } else if (steps.helpButton && wParam == static_cast<WPARAM>(steps.helpButton)) {
        // The button takes the same way as UM_HELP, so the help context is used in one place only.
        SendMessage(dialog, UM_HELP, 0, 0);
      } else if (steps.command) {
        // The control id is the whole of wParam, and the notification code comes from the high
        // word of lParam. Steps that are not set are skipped, yet the command still counts as
        // handled.
        steps.command(dialog, wParam, HIWORD(lParam));
      }
      return TRUE;
    case WM_DESTROY:
      if (steps.destroy) steps.destroy(dialog);
      // FALSE lets the default handling of WM_DESTROY go on after the dialog's own step.
      return FALSE;
    default:
      return FALSE;
  }
}

void CenterQueryDialog(HWND dialog) { CenterOverFrame(dialog, 0); }
