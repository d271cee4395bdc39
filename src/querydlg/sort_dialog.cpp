// The sort dialog (see sort_dialog.h): the option letters of a key, the
// clause, the dialog procedure with its enabling rules and buttons, and
// the key list's drag.
#include "querydlg/sort_dialog.h"

#include <cstdio>
#include <cstring>

#include "querydlg/dialog_controls.h"
#include "querydlg/query_common.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/startup.h"
#include "store/docfile.h"

// Edits an ordered list of sort keys in a modal dialog and turns it into the text of one SORT
// clause. RunSortDialog opens the dialog, OnInit shows the keys held in SortKeyList, and OnCommand
// routes clicks to the functions that add, replace, delete or move a key. The list box mirrors
// SortKeyList row for row, so a change to one must be matched in the other. A key goes from the
// controls through ReadSettings and BuildSortOptions into the list, and back through
// ParseSortOptions and ShowSettings. OnOk writes the clause and sets this flag for RunSortDialog.
WORD SortDialogOk = 0;

namespace {

using namespace dialog_controls;

enum : int {
  kSortByCombo = 341,
  kFieldLabel = 340,
  kFieldCombo = 344,
  kDescending = 347,
  kMatchCase = 348,
  kArticles = 349,
  kLastWord = 350,
  // The three type buttons must stay consecutive and in the order of SortKeySettings::type:
  // SetType checks kTypeText + type, and OnCommand gets the type back as id - kTypeText.
  kTypeText = 351,
  kTypeDate = 352,
  kTypeNumber = 353,
  kAddDelete = 354,
  kReplace = 355,
  kWidth = 360,
  kKeyList = 358,
  kUp = 365,
  kDown = 366,
  kRemoveAll = 367,
  kHelp = 13000,
};
constexpr int kSortFieldLimit = 30;
// Wide enough for the longest text BuildSortOptions makes with a two-digit width: "ADUILR99" has 8
// characters, so the cut does not bite there.
constexpr int kSortOptionLimit = 11;
// Posted to the dialog when the key list lost the focus: the shared button
// then reads "Hin&zufügen" again unless the focus went to it.
constexpr UINT kCheckAddButton = WM_USER + 120;

// The position of an entry is the value of SortKeySettings::sortBy, because the combo's selection
// index is used directly as that setting. Reordering the texts would change the meaning of the
// keys.
const char* const kSortByEntries[3] = {"Mehrere W\xf6rter im Feld", "Erstes Wort im Feld",
                                       "Erstes Wort im Dokument"};

// One shared instance serves the dialog procedure and the list's subclass procedure, so it
// describes a single open dialog at a time.
struct SortDialogState {
  DWORD helpContext = 3300;
  // The list box's own procedure, to which the drag code passes messages on; it is put back in
  // WM_DESTROY.
  WNDPROC listProc = nullptr;
  // What the shared add/delete button does when clicked; SetDeleteMode keeps it in step with the
  // button's text.
  bool deleteMode = false;
};
SortDialogState gSort;

std::string Cut(std::string_view text, std::size_t limit) {
  return std::string(text.substr(0, std::min(text.size(), limit)));
}

}  // namespace

// A whole-field key sorted descending by number with width "12" gives "DR12[". As sortBy values 0,
// 1 and 2 each add a letter, options built from the dialog are not empty.
std::string BuildSortOptions(const SortKeySettings& s) {
  std::string o;
  if (s.sortBy == 1) o += 'A';
  if (s.descending) o += 'D';
  if (s.matchCase) o += 'U';
  if (s.articles) o += 'I';
  if (s.lastWord) o += 'L';
  // The width's digits must directly follow R, since ParseSortOptions reads the digits after that
  // letter as the width. An empty width is written as "R9".
  if (s.type == 2) o += "R" + (s.width.empty() ? std::string("9") : s.width);
  if (s.type == 1) o += 'C';
  if (s.sortBy == 2) o += 'F';
  if (s.sortBy == 0) o += '[';
  return Cut(o, kSortOptionLimit);
}

// The inverse of BuildSortOptions: "DR12[" gives descending, type 2, width "12" and sortBy 0.
// Letters may come in any order, unknown ones are skipped, and an empty text leaves the defaults,
// a text sort on the whole field.
SortKeySettings ParseSortOptions(std::string_view options) {
  SortKeySettings s;
  for (std::size_t i = 0; i < options.size(); ++i) {
    switch (options[i]) {
      case 'A': s.sortBy = 1; break;
      case 'F': s.sortBy = 2; break;
      case '[': s.sortBy = 0; break;
      case 'C': s.type = 1; break;
      case 'D': s.descending = true; break;
      case 'U': s.matchCase = true; break;
      case 'I': s.articles = true; break;
      case 'L': s.lastWord = true; break;
      case 'R':
        s.type = 2;
        s.width.clear();
        // Stops on the last digit, because the loop's own ++i then moves to the next letter.
        while (i + 1 < options.size() && options[i + 1] >= '0' && options[i + 1] <= '9')
          s.width += options[++i];
        break;
      default: break;
    }
  }
  return s;
}

std::string SortKeyListLine(const SortKeyText& key) {
  const bool documentWord = key.options.find('F') != std::string::npos;
  return key.options + "\t" + (documentWord ? std::string("(Erstes Wort)") : key.field);
}

// Appends whole keys until one no longer fits. One key with options "D[" and field "Name" gives
// "{SORT :D[ Name}"; a key with "F" gives "{SORT :F }", without a field name.
SortClauseText BuildSortClause(const SortKeyText* keys, int count, char fieldChar) {
  SortClauseText out;
  out.text = "{SORT";
  for (int i = 0; i < count; ++i) {
    const SortKeyText& key = keys[i];
    std::string piece;
    const bool endsWithFieldChar = !key.field.empty() && key.field.back() == fieldChar;
    if (!(key.options.empty() && endsWithFieldChar)) piece += " :" + key.options;
    piece += ' ';
    if (key.options.find('F') == std::string::npos) {
      if (key.field.find(' ') != std::string::npos)
        piece += "[" + key.field + "] ";
      else
        piece += key.field;
    }
    // The extra 1 reserves room for the closing brace. With 170 characters written, a piece of 8
    // still fits (179), while one of 9 would make 180 and ends the loop, so later, shorter keys
    // are not tried either.
    if (out.text.size() + piece.size() + 1 > kSortClauseLimit) {
      out.cut = true;
      break;
    }
    out.text += piece;
    ++out.keysWritten;
  }
  out.text += '}';
  return out;
}

void DrawSortListDropMark(HDC dc, int y, int width, DropMarkKind kind, int itemHeight) {
  DrawListDropMark(dc, y, width, kind, itemHeight);
}

namespace {

// CB_GETCURSEL returns a negative value when nothing is selected; that counts as the whole field.
int SortBy(HWND d) {
  const int sel = static_cast<int>(SendDlgItemMessage(d, kSortByCombo, CB_GETCURSEL, 0, 0));
  return sel < 0 ? 0 : sel;
}

// OK needs something to sort by: a stored key, a field name in the combo, or the document's first
// word, which takes no field. Programmatic changes to a combo send no notification, so functions
// that make them call this themselves.
void UpdateOk(HWND d) {
  const bool on = SortKeyCount > 0 || !DialogText(d, kFieldCombo, kSortFieldLimit).empty() ||
                  SortBy(d) == 2;
  Enable(d, IDOK, on);
}

// Enforces which options go with a type: a date allows neither match case nor articles, a number
// allows match case but not articles, and text allows articles when sorting by the whole field. An
// option that becomes unavailable is also unchecked, so ReadSettings cannot pick it up from a
// disabled box.
void SetType(HWND d, int type) {
  CheckRadioButton(d, kTypeText, kTypeNumber, kTypeText + type);
  if (type == 1) {
    CheckDlgButton(d, kMatchCase, 0);
    CheckDlgButton(d, kArticles, 0);
    Enable(d, kMatchCase, false);
    Enable(d, kArticles, false);
    SetDlgItemText(d, kWidth, "");
    Enable(d, kWidth, false);
  } else if (type == 2) {
    Enable(d, kWidth, true);
    char width[4];
    GetDlgItemText(d, kWidth, width, sizeof width);
    // A width already present is kept; the default fills just an empty box.
    if (!width[0]) SetDlgItemText(d, kWidth, "9");
    CheckDlgButton(d, kArticles, 0);
    Enable(d, kArticles, false);
    Enable(d, kMatchCase, true);
  } else {
    SetDlgItemText(d, kWidth, "");
    Enable(d, kWidth, false);
    Enable(d, kMatchCase, true);
    Enable(d, kArticles, SortBy(d) == 0);
  }
}

// Adapts the controls to the sort-by choice. With the whole field, articles exclude number and
// date, and match case excludes date, in both directions. The other two entries drop articles and
// last word, and the document's first word also empties and disables the field combo.
void ApplySortBy(HWND d, int entry) {
  if (entry == 0) {
    Enable(d, kFieldLabel, true);
    Enable(d, kFieldCombo, true);
    Enable(d, kLastWord, true);
    Enable(d, kTypeNumber, !Checked(d, kArticles));
    Enable(d, kTypeDate, !Checked(d, kArticles) && !Checked(d, kMatchCase));
    const bool date = Checked(d, kTypeDate);
    Enable(d, kArticles, !date && !Checked(d, kTypeNumber));
    Enable(d, kMatchCase, !date);
  } else {
    if (entry == 2) {
      SetDlgItemText(d, kFieldCombo, "");
      Enable(d, kFieldCombo, false);
      Enable(d, kFieldLabel, false);
    } else {
      Enable(d, kFieldLabel, true);
      Enable(d, kFieldCombo, true);
    }
    CheckDlgButton(d, kArticles, 0);
    CheckDlgButton(d, kLastWord, 0);
    Enable(d, kArticles, false);
    Enable(d, kLastWord, false);
  }
  UpdateOk(d);
}

SortKeySettings ReadSettings(HWND d) {
  SortKeySettings s;
  s.sortBy = SortBy(d);
  s.type = Checked(d, kTypeDate) ? 1 : Checked(d, kTypeNumber) ? 2 : 0;
  s.width = DialogText(d, kWidth, 2);
  s.descending = Checked(d, kDescending);
  s.matchCase = Checked(d, kMatchCase);
  s.articles = Checked(d, kArticles);
  s.lastWord = Checked(d, kLastWord);
  return s;
}

// Loads a stored key into the controls. The combo selection is set first because SetType reads it
// through SortBy, and ApplySortBy comes after SetType because it looks at the type buttons.
void ShowSettings(HWND d, const SortKeyText& key) {
  const SortKeySettings s = ParseSortOptions(key.options);
  SendDlgItemMessage(d, kSortByCombo, CB_SETCURSEL, static_cast<WPARAM>(s.sortBy), 0);
  CheckDlgButton(d, kDescending, s.descending ? BST_CHECKED : 0);
  CheckDlgButton(d, kMatchCase, s.matchCase ? BST_CHECKED : 0);
  CheckDlgButton(d, kArticles, s.articles ? BST_CHECKED : 0);
  CheckDlgButton(d, kLastWord, s.lastWord ? BST_CHECKED : 0);
  SetDlgItemText(d, kWidth, s.width.c_str());
  SetType(d, s.type);
  if (s.type == 2) SetDlgItemText(d, kWidth, s.width.empty() ? "9" : s.width.c_str());
  ApplySortBy(d, s.sortBy);
  // ApplySortBy sets the date button just for entry 0, so a key with another sort-by choice needs
  // this line to get the right state.
  Enable(d, kTypeDate, !s.matchCase && !s.articles);
  SetDlgItemText(d, kFieldCombo, s.sortBy == 2 ? "" : key.field.c_str());
  UpdateOk(d);
}

// Clears the options but keeps the sort-by choice and the field. The boxes are unchecked before
// ApplySortBy, which derives the enabled state of the type buttons from them.
void ResetSettings(HWND d) {
  for (int id : {kDescending, kMatchCase, kArticles, kLastWord}) CheckDlgButton(d, id, 0);
  SetType(d, 0);
  ApplySortBy(d, SortBy(d));
}

void FillKeyList(HWND d) {
  HWND list = Item(d, kKeyList);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < SortKeyCount; ++i) {
    const std::string line = SortKeyListLine(SortKeyList[static_cast<std::size_t>(i)]);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
}

int SelectedKey(HWND d) {
  return static_cast<int>(SendDlgItemMessage(d, kKeyList, LB_GETCURSEL, 0, 0));
}

// LB_SETCURSEL sends no LBN_SELCHANGE, so the key's settings are shown from here. An index of -1
// removes the selection and leaves the controls as they are.
void SelectKey(HWND d, int index) {
  SendDlgItemMessage(d, kKeyList, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (index >= 0 && index < SortKeyCount) ShowSettings(d, SortKeyList[static_cast<std::size_t>(index)]);
}

// The key the controls describe, or false after the refusal box.
bool KeyFromControls(HWND d, SortKeyText* key) {
  const SortKeySettings s = ReadSettings(d);
  std::string field = TrimTrailingBlanks(DialogText(d, kFieldCombo, kSortFieldLimit));
  if (field.empty() && s.sortBy != 2) {
    ShowRefusal(d, "Wort oder Ausdruck erforderlich", kFieldCombo);
    return false;
  }
  // The document's first word belongs to no field, so any text left in the combo is dropped.
  key->field = s.sortBy == 2 ? std::string() : Cut(field, kSortFieldLimit);
  key->options = BuildSortOptions(s);
  return true;
}

// Prepares for the next key by moving the combo to the following field name. When the name was
// typed, CB_GETCURSEL gives -1 and entry 0 is selected; on the last entry the selection stays.
void AfterKeyStored(HWND d) {
  ResetSettings(d);
  HWND combo = Item(d, kFieldCombo);
  const int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  const int current = static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0));
  if (count > 0 && current + 1 < count)
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(current + 1), 0);
  UpdateOk(d);
}

bool AddKey(HWND d) {
  SortKeyText key;
  if (!KeyFromControls(d, &key)) return false;
  // Tested after the controls were read, so a missing field name is reported before a full list.
  // Returning false leaves both the array and the list box unchanged.
  if (SortKeyCount >= kSortKeyCount) {
    ShowRefusal(d, "Die Sortierungsliste darf nicht mehr als 10 Eintr\xe4ge enthalten", kFieldCombo);
    return false;
  }
  SortKeyList[static_cast<std::size_t>(SortKeyCount++)] = key;
  const std::string line = SortKeyListLine(key);
  const LRESULT at = SendDlgItemMessage(d, kKeyList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  SendDlgItemMessage(d, kKeyList, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  AfterKeyStored(d);
  return true;
}

void ReplaceKey(HWND d) {
  const int index = SelectedKey(d);
  if (index < 0 || index >= SortKeyCount) return;
  SortKeyText key;
  if (!KeyFromControls(d, &key)) return;
  SortKeyList[static_cast<std::size_t>(index)] = key;
  HWND list = Item(d, kKeyList);
  const std::string line = SortKeyListLine(key);
  // A list box has no message to change an entry's text, so the row is deleted and inserted again
  // at the same index. Deleting loses the selection, hence the LB_SETCURSEL afterwards.
  SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line.c_str()));
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  AfterKeyStored(d);
}

// Closes the gap in the array and clears the freed slot. Deleting index 1 of 4 moves keys 2 and 3
// down and empties slot 3.
void DeleteKey(HWND d) {
  const int index = SelectedKey(d);
  if (index < 0 || index >= SortKeyCount) return;
  for (int i = index; i + 1 < SortKeyCount; ++i)
    SortKeyList[static_cast<std::size_t>(i)] = SortKeyList[static_cast<std::size_t>(i + 1)];
  SortKeyList[static_cast<std::size_t>(--SortKeyCount)] = SortKeyText{};
  SendDlgItemMessage(d, kKeyList, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  // The row that moved up is selected, or the new last one when the last was deleted: index 3 of 4
  // gives 2. With no key left this is -1 and nothing is selected.
  const int next = index < SortKeyCount ? index : SortKeyCount - 1;
  if (next >= 0) SelectKey(d, next);
  UpdateOk(d);
}

// Takes one key out and shifts those between by one place: moving 0 to 2 in X, Y, Z gives Y, Z, X.
// It changes the array and not the list box rows. Indexes out of range or equal do nothing.
void MoveKey(HWND d, int from, int to) {
  if (from < 0 || from >= SortKeyCount || to < 0 || to >= SortKeyCount || from == to) return;
  SortKeyText moved = SortKeyList[static_cast<std::size_t>(from)];
  if (from < to)
    for (int i = from; i < to; ++i)
      SortKeyList[static_cast<std::size_t>(i)] = SortKeyList[static_cast<std::size_t>(i + 1)];
  else
    for (int i = from; i > to; --i)
      SortKeyList[static_cast<std::size_t>(i)] = SortKeyList[static_cast<std::size_t>(i - 1)];
  SortKeyList[static_cast<std::size_t>(to)] = moved;
  (void)d;
}

void SwapWithNeighbour(HWND d, int step) {
  const int index = SelectedKey(d);
  const int other = index + step;
  // The index needs its own test: with no selection it is -1, and a step of 1 would make the
  // neighbour 0, which looks valid.
  if (index < 0 || other < 0 || other >= SortKeyCount) return;
  std::swap(SortKeyList[static_cast<std::size_t>(index)], SortKeyList[static_cast<std::size_t>(other)]);
  FillKeyList(d);
  SelectKey(d, other);
}

void RemoveAllKeys(HWND d) {
  for (auto& key : SortKeyList) key = SortKeyText{};
  SortKeyCount = 0;
  SendDlgItemMessage(d, kKeyList, LB_RESETCONTENT, 0, 0);
  UpdateOk(d);
}

void SetDeleteMode(HWND d, bool on) {
  gSort.deleteMode = on;
  SetDlgItemText(d, kAddDelete, on ? "&L\xf6schen" : "Hin&zuf\xfcgen");
}

void EndSort(HWND d, int result) {
  SendDlgItemMessage(d, kFieldCombo, CB_RESETCONTENT, 0, 0);
  SendDlgItemMessage(d, kSortByCombo, CB_RESETCONTENT, 0, 0);
  EndDialog(d, result);
}

void OnOk(HWND d) {
  const bool noField = DialogText(d, kFieldCombo, kSortFieldLimit).empty();
  // Neither a stored key nor anything in the controls to make one from. A yes closes with IDOK but
  // leaves SortDialogOk at 0, so RunSortDialog still returns 0; a no goes back to the field combo.
  if (SortKeyCount == 0 && noField && SortBy(d) != 2) {
    RefusalBeep();
    const int answer = MessageBox(d, "Sortierung nicht angegeben oder gel\xf6scht.\nIst dies so in Ordnung?",
                                  "Noctil", MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) {
      SelectionSortClause[0] = 0;
      SortDialogOk = 0;
      EndSort(d, IDOK);
    } else {
      SetFocus(Item(d, kFieldCombo));
    }
    return;
  }
  // With an empty list, the key described by the controls is added as if the add button had been
  // pressed. When keys exist, the controls' current contents are not added.
  if (SortKeyCount == 0 && !AddKey(d)) return;
  const SortClauseText clause = BuildSortClause(SortKeyList.data(), SortKeyCount, FileFieldChar());
  // The box only informs: the keys that did fit are still stored and the dialog ends with OK. The
  // literal is split because "b" and "e" are hex digits and would otherwise be read as part of the
  // escape.
  if (clause.cut) ShowRefusal(d, "Die Abfrage \xfc" "berschreitet 180 Zeichen.\n Abfrage bitte k\xfcrzen", 0);
  std::snprintf(SelectionSortClause, kClauseBufferSize, "%s", clause.text.c_str());
  SortDialogOk = 1;
  EndSort(d, IDOK);
}

void OnWidthChange(HWND d) {
  char text[8];
  GetDlgItemText(d, kWidth, text, sizeof text);
  std::string digits;
  for (const char* p = text; *p; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  if (digits.size() != std::strlen(text)) {
    RefusalBeep();
    // Setting the text raises EN_CHANGE and enters this function again. The second pass finds
    // digits alone and stops, so "1x" becomes "1" after one correction.
    SetDlgItemText(d, kWidth, digits.c_str());
  }
}

void OnInit(HWND d, LPARAM param) {
  gSort.helpContext = param ? static_cast<DWORD>(param) : 3300;
  SortDialogOk = 0;
  CenterQueryDialog(d);
  HWND sortBy = Item(d, kSortByCombo);
  SendMessage(sortBy, CB_RESETCONTENT, 0, 0);
  for (const char* entry : kSortByEntries)
    SendMessage(sortBy, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  SendMessage(sortBy, CB_SETCURSEL, 0, 0);
  SendDlgItemMessage(d, kFieldCombo, CB_LIMITTEXT, kSortFieldLimit, 0);
  FillFieldNameCombo(d, kFieldCombo);
  SendDlgItemMessage(d, kWidth, EM_LIMITTEXT, 2, 0);
  CheckRadioButton(d, kTypeText, kTypeNumber, kTypeText);
  Enable(d, IDOK, false);
  Enable(d, kWidth, false);
  HWND list = Item(d, kKeyList);
  const int tabStop = 80;  // 20 average character widths in dialog units
  SendMessage(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
  gSort.listProc = SubclassListForDrag(list, &SortListDragProc);
  gSort.deleteMode = false;
  FillKeyList(d);
  // Keys from an earlier opening are shown with the first selected, which also loads the controls.
  // An empty list starts with the rules for the whole field.
  if (SortKeyCount > 0) {
    SelectKey(d, 0);
  } else {
    ApplySortBy(d, 0);
  }
  UpdateOk(d);
}

void OnCommand(HWND d, int id, int code) {
  switch (id) {
    case kSortByCombo:
      if (code == CBN_SELCHANGE) ApplySortBy(d, SortBy(d));
      break;
    case kFieldCombo:
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) UpdateOk(d);
      break;
    case kTypeText:
    case kTypeDate:
    case kTypeNumber:
      if (code == BN_CLICKED) SetType(d, id - kTypeText);
      break;
    case kMatchCase:
    case kArticles:
      if (code == BN_CLICKED) {
        Enable(d, kTypeDate, !Checked(d, kMatchCase) && !Checked(d, kArticles));
        Enable(d, kTypeNumber, !Checked(d, kArticles));
      }
      break;
    case kWidth:
      if (code == EN_CHANGE) OnWidthChange(d);
      break;
    case kKeyList:
      if (code == LBN_SELCHANGE) SelectKey(d, SelectedKey(d));
      else if (code == LBN_DBLCLK) DeleteKey(d);
      else if (code == LBN_SETFOCUS) SetDeleteMode(d, true);
      else if (code == LBN_KILLFOCUS) PostMessage(d, kCheckAddButton, 0, 0);
      break;
    case kAddDelete:
      if (gSort.deleteMode) DeleteKey(d);
      else AddKey(d);
      break;
    case kReplace: ReplaceKey(d); break;
    case kUp: SwapWithNeighbour(d, -1); break;
    case kDown: SwapWithNeighbour(d, 1); break;
    case kRemoveAll: RemoveAllKeys(d); break;
    case IDOK: OnOk(d); break;
    case IDCANCEL:
      SortDialogOk = 0;
      EndSort(d, 0);
      break;
    case kHelp: SendMessage(d, UM_HELP, 0, 0); break;
    default: break;
  }
}

}  // namespace

// Passes messages to the shared drag code with this list's rules. After a real move the callback
// repeats it in SortKeyList, so that rows and keys match again before the key is shown; a press
// that moved nothing shows the settings of the selected row.
LRESULT SortListDragProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  ListDragOptions options;
  options.start = ListDragStart::HalfLineOutsideEntry;
  options.rule = ListDropRule::NearestBoundary;
  options.drawMark = DrawSortListDropMark;
  return ListDragMessage(list, message, wParam, lParam, gSort.listProc, options,
                         [](HWND list, const ListDragResult& moved) {
                           HWND dialog = GetParent(list);
                           if (moved.moved) {
                             MoveKey(dialog, moved.from, moved.to);
                             SelectKey(dialog, moved.to);
                           } else {
                             const int index = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
                             if (index >= 0) SelectKey(dialog, index);
                           }
                         });
}

BOOL SORTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog, lParam);
      return TRUE;
    case WM_COMMAND:
      // wParam is taken whole as the control id and the high word of lParam as the notification
      // code, the packing of 16-bit Windows.
      OnCommand(dialog, static_cast<int>(wParam), static_cast<int>(HIWORD(lParam)));
      return TRUE;
    case kCheckAddButton:
      // Clicking the button takes the focus from the list, so the button must keep its delete
      // meaning then; otherwise the click would add a key.
      if (GetFocus() != GetDlgItem(dialog, kAddDelete) && GetFocus() != GetDlgItem(dialog, kKeyList))
        SetDeleteMode(dialog, false);
      return TRUE;
    case UM_HELP:
      ShowDialogHelp(dialog, gSort.helpContext);
      return TRUE;
    case WM_CLOSE:
      SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_DESTROY:
      // A parent gets WM_DESTROY before its children are destroyed, so the list still exists and
      // can have its procedure back.
      RestoreListProc(GetDlgItem(dialog, kKeyList), gSort.listProc);
      return FALSE;
    default:
      return FALSE;
  }
}

int RunSortDialog(HWND owner, DWORD context) {
  SortDialogOk = 0;
  const int result = DialogBoxParam(ProgramInstanceHandle, "SORT", owner, SORTMSGPROC,
                                    static_cast<LPARAM>(context));
  // IDOK alone is not enough, as a confirmed empty sort also ends with it.
  return result == IDOK && SortDialogOk ? 1 : 0;
}
