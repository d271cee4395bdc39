// The combined query REPORT_SELECTION (see combined_query.h). The list box
// 451 and SearchList stay in step: line i shows entry i. The list changes
// in place, so OK and Cancel differ only in the option entry OK writes.
#include "querydlg/combined_query.h"

#include <cstring>
#include <string>

#include "querydlg/clause_model.h"
#include "querydlg/query_common.h"
#include "querydlg/search_list.h"
#include "report/export_command.h"
#include "search/search_engine.h"
#include "shell/frame.h"
#include "shell/startup.h"

// Lets the user build a query from clauses held in the global SearchList. QueryDialogMessage
// drives the steps in ReportSelectionDlgProc, and OnCommand hands each button or list event to a
// function that reads the selection, changes SearchList and then updates the matching list line.
// Clause dialogs are reached through globals: SearchListIndex names the current entry,
// ConnectorBuffer holds the text put before the new clause, and ClauseDisplayText carries the line
// to show. After a change, the estimate is refreshed when the file has a word index.
BYTE SearchListChanged = 0;
BYTE EditingClause = 0;
// Last result of RunClauseDialog; only a value above 0 counts as accepted, anything else leaves
// the list as it was.
int ClauseDialogResult = 0;

namespace {

constexpr int kWordButton = 432, kFieldButton = 434, kDateButton = 436, kNumericButton = 438;
constexpr int kVicinityButton = 440, kPromptButton = 442;
constexpr int kList = 451;
constexpr int kAndButton = 431, kOrButton = 433, kNotButton = 439;
constexpr int kUpButton = 448, kDownButton = 461, kRemoveButton = 447, kRemoveAllButton = 453;
constexpr int kHelpButton = 25500;
constexpr int kEditCommand = 457;
constexpr DWORD kHelpContext = 3325;
// The buttons that add an entry. They are switched off together when the list is full and on again
// when a removal makes room.
constexpr int kClauseButtons[] = {kWordButton, kFieldButton, kDateButton, kNumericButton, kVicinityButton,
                                  kPromptButton};

// The list box's own procedure while SearchListDragProc stands in front.
WNDPROC gSearchListProc = nullptr;

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// Asked anew at each use, so a count kept in a variable is stale after an insertion or removal.
int Count() { return SearchListCount(SearchList); }

// LB_GETCURSEL gives -1 when no line is selected, so callers test for a negative value before they
// index SearchList with it.
int Selection(HWND dialog) { return static_cast<int>(SendDlgItemMessage(dialog, kList, LB_GETCURSEL, 0, 0)); }

// The formatter leaves its result in the global ClauseDisplayText, so each call overwrites what
// was there. The returned string is a copy and survives later calls.
std::string DisplayOf(int index) {
  FormatClauseForList(HWND(), SearchList[index].data());
  return ClauseDisplayText;
}

// A list box has no message that replaces a line's text, so the line is deleted and inserted
// again. Deleting the selected line drops the selection, which is why callers select it again
// afterwards.
void SetLine(HWND dialog, int index, const std::string& text) {
  SendDlgItemMessage(dialog, kList, LB_DELETESTRING, index, 0);
  SendDlgItemMessage(dialog, kList, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text.c_str()));
}

void Select(HWND dialog, int index) { SendDlgItemMessage(dialog, kList, LB_SETCURSEL, index, 0); }

// Up needs an entry above the selection and Down one below. With three entries, selection 0 gives
// only Down, 2 gives only Up, and -1 (nothing selected) gives neither.
void SelectionStates(HWND dialog) {
  int sel = Selection(dialog);
  int n = Count();
  Enable(dialog, kUpButton, sel > 0);
  Enable(dialog, kDownButton, sel >= 0 && sel < n - 1);
}

// These buttons need just an entry to work on. Up and Down are left out because they also depend
// on the selected position; see SelectionStates.
void EnableRowButtons(HWND dialog, bool on) {
  for (int id : {kRemoveButton, kAndButton, kOrButton, kNotButton, kRemoveAllButton}) Enable(dialog, id, on);
}

void RefreshEstimate(HWND dialog) {
  if (FileHasWordIndex()) UpdateSearchListHitCount(dialog);
}

// An entry's text fitted into its 199 characters: a longer one is cut at
// the last whole term.
std::string FitEntry(std::string text) {
  // One place of the entry is kept for the closing zero.
  constexpr std::size_t kLimit = kSearchClauseSize - 1;
  if (text.size() <= kLimit) return text;
  // The search starts at position 199 itself: a blank there keeps the full 199 characters, one at
  // 190 keeps 190. Without a blank, or with only a leading one, the text is cut hard at 199 rather
  // than emptied.
  std::size_t blank = text.rfind(' ', kLimit);
  text.resize(blank == std::string::npos || blank == 0 ? kLimit : blank);
  return text;
}

// The first entry never keeps an "{AND} " or "{OR} ".
void FixFirstEntry(HWND dialog) {
  if (!SearchList[0][0]) return;
  std::string_view first = ClauseOf(SearchList[0]);
  // The result is a string of its own, because first still views the entry that SetSearchClause
  // overwrites.
  std::string fixed = DropAndOrPrefix(first);
  if (fixed == first) return;
  SetSearchClause(SearchList[0], fixed);
  SetLine(dialog, 0, DisplayOf(0));
}

// Word and numeric entries are recognised by the label in their display text, the other kinds by
// tags in the stored entry. The colon after " {VIC " separates a vicinity entry from an in-field
// one. DisplayOf runs in either case, so ClauseDisplayText is overwritten.
bool IsKind(int button, int index) {
  std::string_view entry = ClauseOf(SearchList[index]);
  std::string display = DisplayOf(index);
  auto has = [&](std::string_view part) { return entry.find(part) != std::string_view::npos; };
  switch (button) {
    case kWordButton: return display.find("Suche: ") != std::string::npos;
    case kFieldButton: return has(" {VIC ") && !has(" {VIC :");
    case kDateButton: return has("{CAL} ");
    case kNumericButton: return display.find("Numerisch: ") != std::string::npos;
    case kVicinityButton: return has(" {VIC :");
    default: return false;
  }
}

ClauseDialog DialogOf(int button) {
  switch (button) {
    case kFieldButton: return ClauseDialog::InField;
    case kDateButton: return ClauseDialog::Date;
    case kNumericButton: return ClauseDialog::Numeric;
    case kVicinityButton: return ClauseDialog::Vicinity;
    default: return ClauseDialog::Word;
  }
}

void InitSelection(HWND dialog) {
  CenterQueryDialog(dialog);
  HideEstimateWithoutIndex(dialog, 0);
  SearchListChanged = 0;
  EditingClause = 0;
  // The previous procedure must be kept: SearchListDragProc passes it on with each message, and
  // the destroy step puts it back.
  gSearchListProc = SubclassListForDrag(GetDlgItem(dialog, kList), &SearchListDragProc);
  // An empty first entry means an empty list; clearing the table keeps old text from standing
  // behind a newly filled first entry.
  if (!SearchList[0][0]) SearchList = SearchListTable{};
  // Option entries are taken apart and leave the list; one that is not
  // last is removed so that list lines and entries stay equal.
  bool tally = false;
  for (int i = 0; i < Count();) {
    SearchListIndex = static_cast<WORD>(i);
    SplitClauseConnector();
    // Done before the option test, so an option entry is loaded as well before it leaves the list.
    LoadClauseIntoDialogs(dialog);
    std::string_view entry = ClauseOf(SearchList[i]);
    if (IsOptionEntry(entry)) {
      if (entry.find("{TALLY}") != std::string_view::npos) tally = true;
      RemoveSearchClause(SearchList, i);
      continue;
    }
    std::string line = DisplayOf(i);
    SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    ++i;
  }
  FixFirstEntry(dialog);
  HWND box = GetDlgItem(dialog, kCountSelectedBox);
  // One check box serves several uses. For the export it offers sorting, for another output or a
  // search over several files it is hidden, and otherwise it shows whether a {TALLY} entry was
  // found above.
  if (OutputSelection && ExportSelection) {
    SetWindowText(box, "&Sortieren der gew\xE4hlten Dokumente...");
    CheckDlgButton(dialog, kCountSelectedBox, BST_UNCHECKED);
  } else if (OutputSelection) {
    ShowWindow(box, SW_HIDE);
  } else if (MultiFileSearch) {
    CheckDlgButton(dialog, kCountSelectedBox, BST_UNCHECKED);
    ShowWindow(box, SW_HIDE);
  } else {
    CheckDlgButton(dialog, kCountSelectedBox, tally ? BST_CHECKED : BST_UNCHECKED);
  }
  if (Count() == 0) {
    EnableRowButtons(dialog, false);
    Enable(dialog, kDownButton, false);
  } else {
    Select(dialog, 0);
    EnableRowButtons(dialog, true);
  }
  // Selecting a line by message sends no LBN_SELCHANGE, so Up and Down have to be set here.
  SelectionStates(dialog);
  LimitClauseButtons(dialog);
  ShowWindow(GetDlgItem(dialog, kPromptButton), SW_HIDE);
  RefreshEstimate(dialog);
}

// A clause button: the dialog of its kind, offered the selected entry's
// values when the entry is of that kind; its clause then goes into the
// list after the selection (or, while editing, in place of it).
bool RunClauseButton(HWND dialog, int button) {
  // A new clause starts without a connector; one left from an earlier entry would otherwise be put
  // before it.
  if (!EditingClause) ConnectorBuffer[0] = 0;
  int sel = Selection(dialog);
  if (sel < 0 || sel >= Count()) {
    SearchListIndex = 0;
  } else {
    SearchListIndex = static_cast<WORD>(sel);
    if (IsKind(button, sel)) {
      SplitClauseConnector();
      // Emptied a second time, because taking the selected entry apart must not hand its connector
      // to the new clause.
      if (!EditingClause) ConnectorBuffer[0] = 0;
      LoadClauseIntoDialogs(dialog);
    }
  }
  ClauseDialogResult = RunClauseDialog(DialogOf(button), dialog, 0);
  if (ClauseDialogResult <= 0) return false;
  const char* clause = ClauseDialogOf(DialogOf(button)).clause;
  // A dialog without clause text counts as empty text, since a null pointer must not reach
  // std::string.
  std::string entry = FitEntry(std::string(ConnectorBuffer) + (clause ? clause : ""));
  if (EditingClause) {
    SetSearchClause(SearchList[SearchListIndex], entry);
    SetLine(dialog, SearchListIndex, DisplayOf(SearchListIndex));
    Select(dialog, SearchListIndex);
    SearchListChanged = 1;
    RefreshEstimate(dialog);
    return true;
  }
  // Fills ClauseDisplayText for InsertClauseIntoList. Nothing that formats another entry, such as
  // DisplayOf, may run between the two.
  FormatClauseForList(dialog, entry.c_str());
  // The new entry goes behind the selected one: selection 2 gives place 3. An empty list keeps 0,
  // and a filled list without a selection gives 1.
  if (Count() > 0 && SearchListIndex < kSearchListEntries) ++SearchListIndex;
  // A failed insertion returns before the list box is touched, so lines and entries still match.
  if (!InsertSearchClause(SearchList, SearchListIndex, entry)) return false;
  InsertClauseIntoList(dialog);
  FixFirstEntry(dialog);
  if (button != kNumericButton) RefreshEstimate(dialog);
  return true;
}

// Reopens the selected entry in the dialog of its kind and overwrites it in place. Unlike
// RunClauseButton for a new clause, it keeps what SplitClauseConnector leaves in ConnectorBuffer
// and puts it before the new text.
void EditEntry(HWND dialog) {
  int sel = Selection(dialog);
  if (sel < 0 || sel >= Count()) return;
  EditingClause = 1;
  SearchListIndex = static_cast<WORD>(sel);
  SplitClauseConnector();
  LoadClauseIntoDialogs(dialog);
  std::string_view entry = ClauseOf(SearchList[sel]);
  std::string display = DisplayOf(sel);
  auto has = [&](std::string_view part) { return entry.find(part) != std::string_view::npos; };
  int button = 0;
  // The order of the tests decides. An entry with " {VIC :T]" also contains " {VIC :", yet it goes
  // to the in-field dialog; other colon forms go to the vicinity dialog. Display labels are tried
  // last, and an entry that fits nothing opens no dialog.
  if ((has("{COU} ") || has(" {VIC ")) && (!has(" {VIC :") || has(" {VIC :T]")))
    button = kFieldButton;
  else if (has(" {VIC :") && !has(" {VIC :T]"))
    button = kVicinityButton;
  else if (has("{CAL} "))
    button = kDateButton;
  else if (display.find("Numerisch: ") != std::string::npos)
    button = kNumericButton;
  else if (display.find("Suche: ") != std::string::npos)
    button = kWordButton;
  if (button) {
    // The dialog opens on this entry's values, whatever its kind test says.
    ClauseDialogResult = RunClauseDialog(DialogOf(button), dialog, 0);
    if (ClauseDialogResult > 0) {
      const char* clause = ClauseDialogOf(DialogOf(button)).clause;
      std::string replaced = FitEntry(std::string(ConnectorBuffer) + (clause ? clause : ""));
      SetSearchClause(SearchList[sel], replaced);
      FixFirstEntry(dialog);
      SetLine(dialog, sel, DisplayOf(sel));
      Select(dialog, sel);
      SearchListChanged = 1;
      RefreshEstimate(dialog);
    }
  }
  // Reached after OK, after Cancel and when no dialog fitted, so the flag does not stay set.
  EditingClause = 0;
}

void ChangeConnector(HWND dialog, int button) {
  int sel = Selection(dialog);
  if (sel < 0 || sel >= Count()) return;
  std::string_view entry = ClauseOf(SearchList[sel]);
  std::string changed;
  if (button == kAndButton) {
    // The first entry has nothing before it to be tied to. NOT is still allowed there, as
    // FixFirstEntry removes only AND and OR.
    if (sel == 0) return;
    changed = ToggleAndConnector(entry, false);
  } else if (button == kOrButton) {
    if (sel == 0) return;
    changed = ToggleOrConnector(entry, false);
  } else {
    changed = ToggleNotConnector(entry);
  }
  SetSearchClause(SearchList[sel], changed);
  SetLine(dialog, sel, DisplayOf(sel));
  Select(dialog, sel);
  SearchListChanged = 1;
  RefreshEstimate(dialog);
}

void RemoveEntry(HWND dialog) {
  ConnectorBuffer[0] = 0;
  int sel = Selection(dialog);
  if (sel < 0 || sel >= Count()) return;
  SearchListIndex = static_cast<WORD>(sel);
  RemoveSearchClause(SearchList, sel);
  SendDlgItemMessage(dialog, kList, LB_DELETESTRING, sel, 0);
  // The entry that moved up to first place may begin with a connector.
  if (sel == 0) FixFirstEntry(dialog);
  const int n = Count();
  if (n == 0) {
    Select(dialog, -1);
    EnableRowButtons(dialog, false);
    Enable(dialog, kUpButton, false);
    Enable(dialog, kDownButton, false);
  } else {
    // The entry that took the removed one's place is selected. Removing the last of four (3)
    // leaves n at 3, so 2 is selected instead.
    Select(dialog, sel < n ? sel : n - 1);
    SelectionStates(dialog);
  }
  // The word button stands for the whole group, which LimitClauseButtons switches off together.
  // Dropping from 20 to 19 entries switches it on again.
  if (!IsWindowEnabled(GetDlgItem(dialog, kWordButton)) && n < kSearchListEntries) {
    for (int id : kClauseButtons) Enable(dialog, id, true);
  }
  SearchListChanged = 1;
  RefreshEstimate(dialog);
  // The remove button may just have been disabled, and the keyboard focus should not stay on a
  // disabled control.
  SetFocus(GetDlgItem(dialog, kWordButton));
}

void RemoveAll(HWND dialog) {
  // Without this, OK would write an option entry into the emptied list.
  CheckDlgButton(dialog, kCountSelectedBox, BST_UNCHECKED);
  SearchList = SearchListTable{};
  SendDlgItemMessage(dialog, kList, LB_RESETCONTENT, 0, 0);
  SearchListChanged = 1;
  SearchListIndex = 0;
  EnableRowButtons(dialog, false);
  Enable(dialog, kUpButton, false);
  Enable(dialog, kDownButton, false);
  for (int id : kClauseButtons) Enable(dialog, id, true);
  SetDlgItemText(dialog, kEstimateNumberId, "");
  SetFocus(GetDlgItem(dialog, kWordButton));
}

void MoveEntry(HWND dialog, int by) {
  int sel = Selection(dialog);
  int n = Count();
  int to = sel + by;
  if (sel < 0 || sel >= n || to < 0 || to >= n) return;
  std::swap(SearchList[sel], SearchList[to]);
  // Comes before the two SetLine calls so that they show the corrected text. Moving "{AND} B"
  // above "A" gives "B" and "A", both without a connector.
  FixFirstEntry(dialog);
  SetLine(dialog, sel, DisplayOf(sel));
  SetLine(dialog, to, DisplayOf(to));
  Select(dialog, to);
  SelectionStates(dialog);
  // At either end the button just pressed is disabled, so the focus goes to the list.
  if (!IsWindowEnabled(GetDlgItem(dialog, by < 0 ? kUpButton : kDownButton))) SetFocus(GetDlgItem(dialog, kList));
  SearchListChanged = 1;
  RefreshEstimate(dialog);
}

// A dragged entry: the list box has moved its line; the entry moves in
// SearchList the same way, and a new first entry loses its AND or OR.
void SearchListDropped(HWND list, const ListDragResult& drop) {
  HWND dialog = GetParent(list);
  if (drop.moved) {
    MoveSearchClause(SearchList, drop.from, drop.to);
    char shown[kSearchClauseSize] = {};
    // LB_GETTEXT takes no buffer size, so the length is asked first. A line that does not fit
    // leaves shown empty, and the comparison below then redraws it.
    if (SendMessage(list, LB_GETTEXTLEN, 0, 0) < static_cast<LRESULT>(sizeof shown))
      SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(shown));
    if (DisplayOf(0) != shown) SetLine(dialog, 0, DisplayOf(0));
    Select(dialog, drop.to);
    SearchListChanged = 1;
    RefreshEstimate(dialog);
  }
  // Also runs after a drop that moved nothing, because the press may have changed the selection.
  SelectionStates(dialog);
}

void OnCountBox(HWND dialog) {
  SearchListChanged = 1;
  // The dialog's result is not read here: OnOk writes a sort entry only if SelectionSortClause
  // holds text.
  if (OutputSelection && ExportSelection && IsDlgButtonChecked(dialog, kCountSelectedBox))
    RunClauseDialog(ClauseDialog::Sort, dialog, 3300);
}

void OnOk(HWND dialog) {
  const int n = Count();
  // A hidden box counts as unchecked, so a search over several files writes no {TALLY} entry.
  const bool checked = IsDlgButtonChecked(dialog, kCountSelectedBox) != 0 &&
                       IsWindowVisible(GetDlgItem(dialog, kCountSelectedBox));
  // With 20 clauses listed there is no entry left for the option; it is
  // dropped then.
  if (n < kSearchListEntries && checked) {
    if (OutputSelection && ExportSelection) {
      if (SelectionSortClause[0]) SetSearchClause(SearchList[n], SelectionSortClause);
    } else if (!OutputSelection) {
      SetSearchClause(SearchList[n], "{TALLY}");
    }
  }
  SendDlgItemMessage(dialog, kList, LB_RESETCONTENT, 0, 0);
  EndDialog(dialog, 1);
}

void OnCancel(HWND dialog) {
  SearchListChanged = 0;
  SendDlgItemMessage(dialog, kList, LB_RESETCONTENT, 0, 0);
  EndDialog(dialog, 0);
}

void OnCommand(HWND dialog, WPARAM id, WORD notify) {
  switch (id) {
    case kWordButton:
    case kFieldButton:
    case kDateButton:
    case kNumericButton:
    case kVicinityButton:
      if (notify == BN_CLICKED) RunClauseButton(dialog, static_cast<int>(id));
      return;
    case kEditCommand:
      if (notify == BN_CLICKED) EditEntry(dialog);
      return;
    case kList:
      if (notify == LBN_SELCHANGE) SelectionStates(dialog);
      if (notify == LBN_DBLCLK) EditEntry(dialog);
      return;
    case kAndButton:
    case kOrButton:
    case kNotButton:
      ChangeConnector(dialog, static_cast<int>(id));
      return;
    case kRemoveButton:
      RemoveEntry(dialog);
      return;
    case kRemoveAllButton:
      RemoveAll(dialog);
      return;
    case kUpButton:
      MoveEntry(dialog, -1);
      return;
    case kDownButton:
      MoveEntry(dialog, 1);
      return;
    case kCountSelectedBox:
      if (notify == BN_CLICKED) OnCountBox(dialog);
      return;
    default:
      return;
  }
}


// The export of selected documents chooses them here: the run form of the
// list becomes QueryText after OK.
BOOL ChooseSelectionForExport(HWND owner) {
  if (!QueryDialogsAvailable()) return FALSE;
  // Cancel gives 0 and a dialog that could not be opened gives -1; neither may go on to write the
  // run form.
  if (DialogBox(ProgramInstanceHandle, "REPORT_SELECTION", owner, ReportSelectionDlgProc) != 1) return FALSE;
  return WriteSearchListRunForm() ? TRUE : FALSE;
}
// The initialiser runs at program start and installs the function as the export's chooser. The
// constant exists just for that side effect.
[[maybe_unused]] const bool kExportChoiceSet = (ChooseExportSelection = ChooseSelectionForExport, true);

}  // namespace

// Shows the entry already stored at SearchListIndex, using the text in ClauseDisplayText. Both
// must be set beforehand, as RunClauseButton does.
void InsertClauseIntoList(HWND dialog) {
  const int lines = static_cast<int>(SendDlgItemMessage(dialog, kList, LB_GETCOUNT, 0, 0));
  // Read before the selection changes. A disabled Up button means the list was empty or its first
  // line selected, the case in which the row buttons may still be off.
  const bool upWasDisabled = !IsWindowEnabled(GetDlgItem(dialog, kUpButton));
  if (SearchListIndex < lines) {
    SendDlgItemMessage(dialog, kList, LB_INSERTSTRING, SearchListIndex, reinterpret_cast<LPARAM>(ClauseDisplayText));
  } else {
    SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ClauseDisplayText));
  }
  SearchListChanged = 1;
  Select(dialog, SearchListIndex);
  if (upWasDisabled && Count() > 0) {
    SelectionStates(dialog);
    EnableRowButtons(dialog, true);
  }
  SelectionStates(dialog);
  LimitClauseButtons(dialog);
}

LRESULT SearchListDragProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  ListDragOptions options;
  options.drawMark = DrawSearchListDropMark;
  return ListDragMessage(list, message, wParam, lParam, gSearchListProc, options, SearchListDropped);
}

void DrawSearchListDropMark(HDC dc, int y, int width, DropMarkKind kind, int itemHeight) {
  DrawListDropMark(dc, y, width, kind, itemHeight);
}

// Only switches off; RemoveEntry and RemoveAll switch the buttons on again.
void LimitClauseButtons(HWND dialog) {
  if (Count() < kSearchListEntries) return;
  for (int id : kClauseButtons) Enable(dialog, id, false);
}

void UpdateSearchListHitCount(HWND dialog) {
  ShowHitEstimate(dialog, CountQueryHits(SearchListCountForm(SearchList)));
}

// The destroy step gives the list box its own procedure back before the dialog is gone.
BOOL ReportSelectionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static constexpr QueryDialogSteps kSteps{
      .helpContext = kHelpContext,
      .helpButton = kHelpButton,
      .init = [](HWND d, LPARAM) { InitSelection(d); },
      .ok = OnOk,
      .cancel = OnCancel,
      .command = OnCommand,
      .destroy = [](HWND d) { RestoreListProc(GetDlgItem(d, kList), gSearchListProc); }};
  return QueryDialogMessage(dialog, message, wParam, lParam, kSteps);
}
