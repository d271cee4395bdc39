// The boolean list QUERY (see boolean_dialog.h). Row i of BooleanTermList
// is line i of list box 311.
#include "querydlg/boolean_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "querydlg/clause_dialogs.h"
#include "querydlg/query_common.h"
#include "shell/frame.h"

// Edits go straight into these rows, so Cancel does not undo them. They stay packed from the
// front: whoever removes a row must shift the later ones up and clear the freed one, or the list
// would end early or show a row twice.
std::array<BooleanRow, kBooleanRows> BooleanTermList;
// Written in OnOk alone and just before the dialog ends, so after Cancel or a refused OK the
// clause of the last successful OK is still here.
char BooleanQueryClause[kBooleanClauseLimit];

namespace {

constexpr int kCombo = 301, kList = 311;
constexpr int kWordListButton = 891, kAddButton = 307, kReplaceButton = 309, kRemoveButton = 310;
constexpr int kRemoveAllButton = 313, kAndButton = 304, kOrButton = 305, kNotButton = 306;
constexpr int kFuzzyButton = 316, kUpButton = 314, kDownButton = 315, kHelpButton = 16000;
constexpr DWORD kHelpContext = 3050;
constexpr int kTermLimit = 30;
// The literal is split after \xFC because the "be" that follows would otherwise be read as further
// hex digits of the escape. In "k\xFCrzen" no split is needed, as r is not a hex digit.
constexpr char kTooLongText[] = "Die Abfrage \xFC" "berschreitet 180 Zeichen.\n Abfrage bitte k\xFCrzen";
constexpr char kTooManyText[] = "Die Liste darf 10 Eintr\xE4ge nicht \xFC" "berschreiten";
constexpr char kEmptyText[] = "Wort oder Ausdruck erforderlich";

// The list box's own procedure while QueryListDragProc stands in front.
WNDPROC gQueryListProc = nullptr;

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// The bound is tested before the row is read, so a full list with no empty row gives kBooleanRows
// instead of running off the array.
int RowCount() {
  int n = 0;
  while (n < kBooleanRows && !BooleanTermList[n].text.empty()) ++n;
  return n;
}

std::vector<BooleanRow> Rows() { return {BooleanTermList.begin(), BooleanTermList.begin() + RowCount()}; }

int Selection(HWND dialog) { return static_cast<int>(SendDlgItemMessage(dialog, kList, LB_GETCURSEL, 0, 0)); }

// A list box has no message that changes a line's text, so the line is deleted and inserted again
// at the same index. The delete loses the selection; setting it again also means that the written
// row ends up selected, whichever row was selected before.
void SetLine(HWND dialog, int row, bool hideStar) {
  std::string line = BooleanListLine(BooleanTermList[row], hideStar);
  SendDlgItemMessage(dialog, kList, LB_DELETESTRING, row, 0);
  SendDlgItemMessage(dialog, kList, LB_INSERTSTRING, row, reinterpret_cast<LPARAM>(line.c_str()));
  SendDlgItemMessage(dialog, kList, LB_SETCURSEL, row, 0);
}

void Notice(HWND dialog, const char* text, int focusId, bool beep) {
  if (beep) RefusalBeep();
  MessageBox(dialog, text, "Noctil", MB_OK | MB_ICONINFORMATION);
  if (focusId) SetFocus(GetDlgItem(dialog, focusId));
}

// Rows that would make the clause too long are left out here (skipTooLong), so the estimate covers
// what fits and shows no box. OnOk is the place that refuses an overlong clause.
void RefreshEstimate(HWND dialog) {
  if (!FileHasWordIndex()) return;
  ShowHitEstimate(dialog, CountQueryHits(BuildBooleanClause(Rows(), FileFieldChar(), true, nullptr)));
}

void EnableRowButtons(HWND dialog, bool on) {
  for (int id : {kAndButton, kOrButton, kNotButton, kReplaceButton, kRemoveButton, kRemoveAllButton, kUpButton,
                 kDownButton, kFuzzyButton})
    Enable(dialog, id, on);
}

// AND and OR join a row to the one before it, so the first row cannot have them. With three rows,
// row 0 gets Down only, row 1 gets all four buttons and row 2 loses Down; row -1 (no selection)
// turns all four off.
void PositionStates(HWND dialog, int row) {
  const int n = RowCount();
  Enable(dialog, kDownButton, row >= 0 && row < n - 1);
  const bool later = row > 0;
  Enable(dialog, kUpButton, later);
  Enable(dialog, kAndButton, later);
  Enable(dialog, kOrButton, later);
}

std::string TypedText(HWND dialog) { return DialogText(dialog, kCombo, kTermLimit); }

void InitBoolean(HWND dialog) {
  CenterQueryDialog(dialog);
  HideEstimateWithoutIndex(dialog, kWordListButton);
  SendDlgItemMessage(dialog, kCombo, CB_LIMITTEXT, kTermLimit, 0);
  // BooleanListLine puts a tab between prefix and text; this one stop lines the texts up in a
  // column whatever the length of the prefix.
  int tab = 40;
  SendDlgItemMessage(dialog, kList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
  // The earlier procedure must be kept: QueryListDragProc hands it on to ListDragMessage, and the
  // destroy step puts it back.
  gQueryListProc = SubclassListForDrag(GetDlgItem(dialog, kList), &QueryListDragProc);
  FillHistoryCombo(dialog, kCombo);
  EnableRowButtons(dialog, false);
  Enable(dialog, IDOK, false);
  const int n = RowCount();
  if (n > 0) {
    // Row 0 is about to be selected, so Up, AND and OR stay off as EnableRowButtons left them.
    for (int id : {kReplaceButton, kRemoveButton, kRemoveAllButton, kNotButton, kFuzzyButton}) Enable(dialog, id, true);
    std::string first = BooleanTermList[0].text;
    if (!first.empty() && first.back() == '*') first.pop_back();
    SetDlgItemText(dialog, kCombo, first.c_str());
    Enable(dialog, IDOK, true);
    for (int i = 0; i < n; ++i) {
      std::string line = BooleanListLine(BooleanTermList[i], true);
      SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    Enable(dialog, kDownButton, n > 1);
    SendDlgItemMessage(dialog, kList, LB_SETCURSEL, 0, 0);
    RefreshEstimate(dialog);
    return;
  }
  // With no rows but a search history, the first history entry is preselected. OK can be enabled
  // at once because OnOk takes the text of the combo box as a row when the list is empty.
  if (SendDlgItemMessage(dialog, kCombo, CB_GETCOUNT, 0, 0) > 0) {
    SendDlgItemMessage(dialog, kCombo, CB_SETCURSEL, 0, 0);
    Enable(dialog, IDOK, true);
  }
}

// Adding (replace false) or replacing the selected row's text; false when
// a box refused it.
bool AddOrReplace(HWND dialog, bool replace) {
  std::string text = TypedText(dialog);
  if (text.empty()) {
    Notice(dialog, kEmptyText, kCombo, true);
    return false;
  }
  if (BooleanRowsLength(Rows()) > kBooleanClauseLimit) {
    Notice(dialog, kTooLongText, kList, false);
    return false;
  }
  AddToSearchHistory(dialog, kCombo);
  const int n = RowCount();
  int row;
  if (!replace) {
    if (n >= kBooleanRows) {
      Notice(dialog, kTooManyText, 0, true);
      return false;
    }
    row = n;
    BooleanTermList[row].prefix.clear();
    BooleanTermList[row].text = text;
    std::string line = BooleanListLine(BooleanTermList[row], true);
    SendDlgItemMessage(dialog, kList, LB_INSERTSTRING, row, reinterpret_cast<LPARAM>(line.c_str()));
    SendDlgItemMessage(dialog, kList, LB_SETCURSEL, row, 0);
  } else {
    row = Selection(dialog);
    // Without a usable selection the first row is replaced. A replaced row keeps its prefix; a new
    // one starts without any.
    if (row < 0 || row >= n) row = 0;
    BooleanTermList[row].text = text;
    SetLine(dialog, row, true);
  }
  PositionStates(dialog, row);
  for (int id : {kNotButton, kReplaceButton, kRemoveButton, kRemoveAllButton, kFuzzyButton, IDOK}) Enable(dialog, id, true);
  SetDlgItemText(dialog, kCombo, "");
  Enable(dialog, kCombo, true);
  // After adding, the focus returns to the emptied combo box for the next term; after replacing,
  // it goes to the list.
  SetFocus(GetDlgItem(dialog, replace ? kList : kCombo));
  RefreshEstimate(dialog);
  return true;
}

void ChangePrefix(HWND dialog, int button) {
  const int row = Selection(dialog);
  if (row < 0 || row >= RowCount()) return;
  std::string& prefix = BooleanTermList[row].prefix;
  switch (button) {
    case kAndButton:
      if (row == 0) return;
      // Row 0 has already returned above, so the toggle can be told that this is not the first
      // entry.
      prefix = ToggleBooleanAnd(prefix, false);
      break;
    case kOrButton:
      if (row == 0) return;
      prefix = ToggleBooleanOr(prefix, false);
      break;
    case kNotButton:
      prefix = ToggleBooleanNot(prefix);
      break;
    default:
      prefix = ToggleBooleanFuzzy(prefix);
      break;
  }
  SetLine(dialog, row, true);
  RefreshEstimate(dialog);
}

void ShowRowText(HWND dialog, int row) {
  if (row < 0 || row >= RowCount()) return;
  const std::string& text = BooleanTermList[row].text;
  // Chosen in the history list when it stands there; the text either way.
  SendDlgItemMessage(dialog, kCombo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
  // CB_SELECTSTRING matches on the beginning of an entry, so "Haus" could pick "Hausboot" from the
  // history; setting the text afterwards puts the row's exact text back.
  SetDlgItemText(dialog, kCombo, text.c_str());
}

// Called when another row may have become the first: AND or OR would have nothing before it to
// join, while NOT and fuzzy stay. A rewritten line leaves row 0 selected through SetLine, so
// callers set their own selection afterwards.
void FixFirstRow(HWND dialog) {
  if (RowCount() == 0) return;
  std::string fixed = DropAndOrPrefix(BooleanTermList[0].prefix);
  if (fixed == BooleanTermList[0].prefix) return;
  BooleanTermList[0].prefix = fixed;
  SetLine(dialog, 0, false);
}

void RemoveRow(HWND dialog) {
  const int row = Selection(dialog);
  const int n = RowCount();
  if (row < 0 || row >= n) return;
  SendDlgItemMessage(dialog, kList, LB_DELETESTRING, row, 0);
  for (int i = row; i + 1 < n; ++i) BooleanTermList[i] = BooleanTermList[i + 1];
  // The last used row is now a copy of the one before it, or is the removed row itself; clearing
  // it makes RowCount end one row earlier.
  BooleanTermList[n - 1] = BooleanRow{};
  const int left = n - 1;
  if (left == 0) {
    EnableRowButtons(dialog, false);
    Enable(dialog, IDOK, false);
    SetDlgItemText(dialog, kCombo, "");
    SetFocus(GetDlgItem(dialog, kCombo));
    RefreshEstimate(dialog);
    return;
  }
  // The selection stays at the same index, where the next row has moved up, or goes to the new
  // last row. Removing row 2 of three leaves two rows and selects row 1.
  const int at = row < left ? row : left - 1;
  SendDlgItemMessage(dialog, kList, LB_SETCURSEL, at, 0);
  if (row == 0) FixFirstRow(dialog);
  SendDlgItemMessage(dialog, kList, LB_SETCURSEL, at, 0);
  ShowRowText(dialog, at);
  PositionStates(dialog, at);
  RefreshEstimate(dialog);
}

void RemoveAll(HWND dialog) {
  BooleanTermList.fill(BooleanRow{});
  SendDlgItemMessage(dialog, kList, LB_RESETCONTENT, 0, 0);
  EnableRowButtons(dialog, false);
  Enable(dialog, IDOK, false);
  SetFocus(GetDlgItem(dialog, kCombo));
  RefreshEstimate(dialog);
}

void MoveRow(HWND dialog, int by) {
  const int row = Selection(dialog);
  const int n = RowCount();
  const int to = row + by;
  if (row < 0 || row >= n || to < 0 || to >= n) return;
  std::swap(BooleanTermList[row], BooleanTermList[to]);
  // The swap brings a new row to the front whenever either index is 0, and that row may carry an
  // AND or OR.
  if (to == 0 || row == 0) BooleanTermList[0].prefix = DropAndOrPrefix(BooleanTermList[0].prefix);
  // The moved row is written last because SetLine selects what it writes; in this order the
  // selection follows the row, and a second press moves it on.
  SetLine(dialog, row, false);
  SetLine(dialog, to, false);
  PositionStates(dialog, to);
  // At either end PositionStates has just disabled the button that was pressed, so the focus moves
  // to the list instead of staying on a disabled button.
  if (to == 0 || to == n - 1) SetFocus(GetDlgItem(dialog, kList));
  RefreshEstimate(dialog);
}

// A dragged row: the list box has moved its line; the row moves in
// BooleanTermList the same way, a new first row loses its AND or OR, and
// the dialog hears of the new selection.
void QueryListDropped(HWND list, const ListDragResult& drop) {
  if (!drop.moved || drop.from >= RowCount() || drop.to >= RowCount()) return;
  HWND dialog = GetParent(list);
  auto rows = BooleanTermList.begin();
  // A rotation moves one row and keeps the order of the others. Of A B C D, dragging 0 to 2 gives
  // B C A D, and dragging 2 to 0 gives C A B D.
  if (drop.from < drop.to)
    std::rotate(rows + drop.from, rows + drop.from + 1, rows + drop.to + 1);
  else
    std::rotate(rows + drop.to, rows + drop.from, rows + drop.from + 1);
  FixFirstRow(dialog);
  SendDlgItemMessage(dialog, kList, LB_SETCURSEL, drop.to, 0);
  // LB_SETCURSEL sends no notification, so the dialog is told here. The notification code travels
  // in the high word of lParam beside the list's handle, and wParam carries the id alone.
  SendMessage(dialog, WM_COMMAND, kList, MAKELPARAM(list.Value(), LBN_SELCHANGE));
  RefreshEstimate(dialog);
}

void EmptyControls(HWND dialog) {
  SendDlgItemMessage(dialog, kList, LB_RESETCONTENT, 0, 0);
  SendDlgItemMessage(dialog, kCombo, CB_RESETCONTENT, 0, 0);
}

// With fewer than two rows the typed text counts without a press of Add: it becomes the first row,
// or replaces the one row when it differs. From two rows on, text left in the combo box is
// ignored. A refusal at any step leaves the dialog open.
void OnOk(HWND dialog) {
  const int n = RowCount();
  if (n < 2) {
    std::string typed = TypedText(dialog);
    if (typed.empty() && n == 0) {
      Notice(dialog, kEmptyText, kCombo, true);
      return;
    }
    if (n == 0 && !AddOrReplace(dialog, false)) return;
    // n is still the count from before the add above, so a row just added does not come through
    // here as a replacement.
    if (n == 1 && !typed.empty() && typed != BooleanTermList[0].text) {
      SendDlgItemMessage(dialog, kList, LB_SETCURSEL, 0, 0);
      if (!AddOrReplace(dialog, true)) return;
    }
  }
  bool tooLong = false;
  std::string clause = BuildBooleanClause(Rows(), FileFieldChar(), false, &tooLong);
  if (tooLong) {
    Notice(dialog, kTooLongText, kList, false);
    return;
  }
  std::memset(BooleanQueryClause, 0, sizeof BooleanQueryClause);
  std::strncpy(BooleanQueryClause, clause.c_str(), sizeof BooleanQueryClause - 1);
  EmptyControls(dialog);
  EndDialog(dialog, 1);
}

void OnWordList(HWND dialog) {
  // ChooseIndexWord is a pointer that may be unset. Any result but 1 leaves the combo box as it
  // was.
  if (!FileHasWordIndex() || !ChooseIndexWord) return;
  char word[kTermLimit + 1] = {};
  if (ChooseIndexWord(dialog, word, sizeof word) == 1) SetDlgItemText(dialog, kCombo, word);
}

void OnCancel(HWND dialog) {
  EmptyControls(dialog);
  EndDialog(dialog, 0);
}

void OnCommand(HWND dialog, WPARAM id, WORD notify) {
  switch (id) {
    case kAddButton:
    case kReplaceButton:
      if (notify == BN_CLICKED) AddOrReplace(dialog, id == kReplaceButton);
      return;
    case kAndButton:
    case kOrButton:
    case kNotButton:
    case kFuzzyButton:
      ChangePrefix(dialog, static_cast<int>(id));
      return;
    case kRemoveButton:
      RemoveRow(dialog);
      return;
    case kRemoveAllButton:
      RemoveAll(dialog);
      return;
    case kUpButton:
      MoveRow(dialog, -1);
      return;
    case kDownButton:
      MoveRow(dialog, 1);
      return;
    case kWordListButton:
      OnWordList(dialog);
      return;
    case kCombo:
      // At CBN_SELCHANGE the edit field does not hold the chosen entry yet, so OK is enabled
      // without reading the text.
      if (notify == CBN_SELCHANGE) Enable(dialog, IDOK, true);
      // Listed rows are enough for a query, so OK goes off only when the text is empty and the
      // list is empty too.
      if (notify == CBN_EDITCHANGE) Enable(dialog, IDOK, !TypedText(dialog).empty() || RowCount() > 0);
      return;
    case kList:
      if (notify == LBN_SELCHANGE) {
        ShowRowText(dialog, Selection(dialog));
        PositionStates(dialog, Selection(dialog));
      }
      if (notify == LBN_SETFOCUS) PositionStates(dialog, Selection(dialog));
      return;
    default:
      return;
  }
}

}  // namespace

// The destroy step gives list box 311 its own procedure back, undoing the subclassing of
// InitBoolean.
BOOL QUERYMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static constexpr QueryDialogSteps kSteps{
      .helpContext = kHelpContext,
      .helpButton = kHelpButton,
      .init = [](HWND d, LPARAM) { InitBoolean(d); },
      .ok = OnOk,
      .cancel = OnCancel,
      .command = OnCommand,
      .destroy = [](HWND d) { RestoreListProc(GetDlgItem(d, kList), gQueryListProc); }};
  return QueryDialogMessage(dialog, message, wParam, lParam, kSteps);
}

LRESULT QueryListDragProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  ListDragOptions options;
  options.drawMark = DrawQueryListDropMark;
  return ListDragMessage(list, message, wParam, lParam, gQueryListProc, options, QueryListDropped);
}

void DrawQueryListDropMark(HDC dc, int y, int width, DropMarkKind kind, int itemHeight) {
  DrawListDropMark(dc, y, width, kind, itemHeight);
}
