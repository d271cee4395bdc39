// The in-field dialog (see infield_dialog.h): its clause forms as text and
// the dialog procedure.
#include "querydlg/infield_dialog.h"

#include <cstdio>

#include "querydlg/dialog_controls.h"
#include "querydlg/query_common.h"
#include "querydlg/vicinity_dialog.h"
#include "querydlg/word_list_dialog.h"
#include "shell/frame.h"

namespace {

using namespace dialog_controls;

// Runs the dialog that turns a word and a field, or a test for an empty field, into one query
// clause and back. OnInit parses the stored clause into the controls, ReadControls gathers them
// into a FieldSearchValues, and OnOk builds the new clause from that. In between, the handlers
// keep the word search and the two emptiness tests from being active together and call UpdateOk
// after a change. The hit estimate depends on the OK button being enabled, so UpdateOk has to run
// before RefreshEstimate. gKeptWord carries the word across the times when its combo is cleared.
enum : int {
  kWordCombo = 451,
  kWordList = 891,
  kFuzzy = 462,
  kPrompt = 459,
  kFieldCombo = 452,
  kEmpty = 458,
  kNotEmpty = 461,
  kMultiLine = 456,
  kHelp = 14500,
};
constexpr DWORD kInFieldHelp = 3080;
constexpr int kWordReadLimit = 99;
constexpr int kFieldReadLimit = 69;
// Posted by the dialog to itself, so that OK is judged after the combo has finished its own
// change. At CBN_SELCHANGE the edit part still shows the old text.
constexpr UINT kUpdateOk = WM_USER + 122;

// The word and field name kept between openings.
std::string gKeptWord;
std::string gKeptField;


}  // namespace

// The emptiness tests come first and ignore word, fuzzy and multi-line; if both are set, empty
// wins. Otherwise word "Haus" in field "Ort" gives "Haus {VIC Ort}", and with multi-line "Haus
// {VIC :T] Ort}". ParseFieldSearchClause counts on these exact blanks and lengths, so the two must
// be changed together.
std::string BuildFieldSearchClause(const FieldSearchValues& v) {
  if (v.empty || v.notEmpty) return "{COU} " + v.field + (v.empty ? " = 0" : " > 0");
  std::string c;
  if (v.fuzzy) c += "{FUZZY} ";
  c += BracketVicinityWord(v.word);
  c += " {VIC ";
  if (v.multiLine) c += ":T] ";
  return c + v.field + "}";
}

// Undoes BuildFieldSearchClause from left to right. "{FUZZY} [alte Stadt] {VIC :T] Ort}" gives
// fuzzy, the word "alte Stadt", multi-line and the field "Ort". An empty clause gives the default
// values.
FieldSearchValues ParseFieldSearchClause(std::string_view clause) {
  FieldSearchValues v;
  if (clause.empty()) return v;
  if (clause.substr(0, 3) == "{FU") {
    v.fuzzy = true;
    // "{FUZZY} " is eight characters long; the minimum keeps a shorter text from being cut past
    // its end.
    clause.remove_prefix(std::min<std::size_t>(8, clause.size()));
  }
  if (clause.substr(0, 2) == "{C") {
    v.fuzzy = false;
    // A count clause without " = 0" is taken as the not-empty form. The field starts behind the
    // six characters of "{COU} " and ends at the next blank.
    v.empty = clause.find(" = 0") != std::string_view::npos;
    v.notEmpty = !v.empty;
    std::string_view rest = clause.substr(std::min<std::size_t>(6, clause.size()));
    v.field = std::string(rest.substr(0, rest.find(' ')));
    return v;
  }
  std::size_t after;
  // A bracketed word may hold blanks, so it ends at the bracket; a bare one ends at the first
  // blank.
  if (!clause.empty() && clause[0] == '[' && clause.find(']') != std::string_view::npos) {
    const std::size_t close = clause.find(']');
    v.word = std::string(clause.substr(1, close - 1));
    after = close + 1;
  } else {
    const std::size_t blank = clause.find(' ');
    v.word = std::string(clause.substr(0, blank));
    // The blank stays in the remainder because the " {VIC " compared below starts with it.
    after = blank == std::string_view::npos ? clause.size() : blank;
  }
  std::string_view rest = clause.substr(after);
  if (rest.substr(0, 6) == " {VIC ") rest.remove_prefix(6);
  if (rest.substr(0, 3) == ":T]") {
    v.multiLine = true;
    rest.remove_prefix(3);
    if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  }
  if (!rest.empty() && rest.back() == '}') rest.remove_suffix(1);
  v.field = std::string(rest);
  return v;
}

// The field decides whether there is a query at all but does not appear in it, so the count is for
// the word itself, not for the word within that field.
std::string BuildFieldSearchCountQuery(const FieldSearchValues& v) {
  if ((v.word.empty() && !v.empty && !v.notEmpty) || v.field.empty()) return std::string();
  if (v.fuzzy) return std::string();
  return BracketVicinityWord(v.word);
}

namespace {

FieldSearchValues ReadControls(HWND d) {
  FieldSearchValues v;
  v.word = DialogText(d, kWordCombo, kWordReadLimit);
  v.field = DialogText(d, kFieldCombo, kFieldReadLimit);
  v.fuzzy = Checked(d, kFuzzy);
  v.empty = Checked(d, kEmpty);
  v.notEmpty = Checked(d, kNotEmpty);
  v.multiLine = Checked(d, kMultiLine);
  return v;
}

bool HasBlankOrControl(const std::string& word) {
  for (unsigned char c : word)
    if (c <= ' ') return true;
  return false;
}

void RefreshEstimate(HWND d) {
  // With OK disabled the input is incomplete, and the estimate shown before stays as it is.
  if (!FileHasWordIndex() || !IsWindowEnabled(Item(d, IDOK))) return;
  const std::string query = BuildFieldSearchCountQuery(ReadControls(d));
  // -1 stands in for the count when there is no query, for example for a fuzzy search.
  ShowHitEstimate(d, query.empty() ? -1 : CountQueryHits(query));
}

// OK needs a field name and, beside it, either a word or one of the two emptiness tests.
void UpdateOk(HWND d) {
  const FieldSearchValues v = ReadControls(d);
  const bool on = !v.field.empty() && (v.empty || v.notEmpty || !v.word.empty());
  Enable(d, IDOK, on);
}


// Ticking one test clears the other and shuts off the controls that belong to a word search.
// Unticking it opens them again and brings the word back.
void SetEmptyChoice(HWND d, int id) {
  const bool on = Checked(d, id);
  if (on) {
    Check(d, id == kEmpty ? kNotEmpty : kEmpty, false);
    Check(d, kFuzzy, false);
    Check(d, kMultiLine, false);
    const std::string word = DialogText(d, kWordCombo, kWordReadLimit);
    // When the user goes straight from one test to the other, the combo is already empty. Saving
    // that would lose the word put aside at the first tick.
    if (!word.empty()) gKeptWord = word;
    SetDlgItemText(d, kWordCombo, "");
    for (int other : {int(kWordCombo), int(kFuzzy), int(kMultiLine)}) Enable(d, other, false);
  } else {
    for (int other : {int(kWordCombo), int(kFuzzy), int(kMultiLine)}) Enable(d, other, true);
    SetDlgItemText(d, kWordCombo, gKeptWord.c_str());
  }
  UpdateOk(d);
  if (id == kNotEmpty) RefreshEstimate(d);
}

void OnFuzzy(HWND d) {
  if (Checked(d, kFuzzy)) {
    Check(d, kEmpty, false);
    Check(d, kNotEmpty, false);
    Enable(d, kWordCombo, true);
    Enable(d, kMultiLine, true);
    // An empty word is filled from the first list entry, or from the kept word when the list has
    // none. Unticking fuzzy uses the kept word alone.
    if (DialogText(d, kWordCombo, kWordReadLimit).empty()) {
      if (SendDlgItemMessage(d, kWordCombo, CB_GETCOUNT, 0, 0) > 0)
        SendDlgItemMessage(d, kWordCombo, CB_SETCURSEL, 0, 0);
      else
        SetDlgItemText(d, kWordCombo, gKeptWord.c_str());
    }
  } else if (DialogText(d, kWordCombo, kWordReadLimit).empty()) {
    SetDlgItemText(d, kWordCombo, gKeptWord.c_str());
  }
  UpdateOk(d);
}

// OK, Cancel and WM_CLOSE all end here, with result 1 for OK and 0 for the others. Whatever is
// needed from the combos must be read before this call.
void EndInField(HWND d, int result) {
  SendDlgItemMessage(d, kWordCombo, CB_RESETCONTENT, 0, 0);
  SendDlgItemMessage(d, kFieldCombo, CB_RESETCONTENT, 0, 0);
  EndDialog(d, result);
}

void OnOk(HWND d) {
  std::string field;
  // A refused field name leaves the dialog open, with the stored clause and the kept word
  // unchanged.
  if (!CheckFieldNameOnOk(d, kFieldCombo, &field)) return;
  FieldSearchValues v = ReadControls(d);
  // The name handed back by the check replaces the text read from the combo.
  v.field = field;
  const std::string clause = BuildFieldSearchClause(v);
  std::snprintf(InFieldQueryClause, kClauseBufferSize, "%s", clause.c_str());
  gKeptField = v.field;
  if (!v.word.empty()) gKeptWord = v.word;
  AddToSearchHistory(d, kFieldCombo);
  // The word's combo is empty for the empty and not-empty tests; pushing
  // it would only put a hole into the history.
  if (!v.word.empty()) AddToSearchHistory(d, kWordCombo);
  EndInField(d, 1);
}

void OnInit(HWND d) {
  CenterQueryDialog(d);
  if (!FileHasWordIndex())
    for (int id : {int(kEstimateFrameId), int(kEstimateLabelId), int(kWordList)}) ShowWindow(Item(d, id), SW_HIDE);
  SendDlgItemMessage(d, kWordCombo, CB_LIMITTEXT, kInFieldWordLimit, 0);
  FillHistoryCombo(d, kWordCombo);
  SendDlgItemMessage(d, kFieldCombo, CB_LIMITTEXT, kInFieldFieldLimit, 0);
  if (FileHasTemplate()) FillFieldNameCombo(d, kFieldCombo);
  // The first entries serve as defaults. The lists must be filled before this, and before
  // SelectOrAddText below searches them.
  for (int id : {int(kWordCombo), int(kFieldCombo)})
    if (SendDlgItemMessage(d, id, CB_GETCOUNT, 0, 0) > 0) SendDlgItemMessage(d, id, CB_SETCURSEL, 0, 0);
  ShowWindow(Item(d, kPrompt), SW_HIDE);
  Enable(d, kPrompt, false);
  if (InFieldQueryClause[0]) {
    const FieldSearchValues v = ParseFieldSearchClause(InFieldQueryClause);
    Check(d, kFuzzy, v.fuzzy);
    if (v.empty || v.notEmpty) {
      for (int id : {int(kFuzzy), int(kWordCombo), int(kMultiLine)}) Enable(d, id, false);
      Check(d, v.empty ? kEmpty : kNotEmpty, true);
      // The default selection above may have put a word here, which has no part in an emptiness
      // test.
      SetDlgItemText(d, kWordCombo, "");
    } else {
      Check(d, kMultiLine, v.multiLine);
      // The search runs from the end, so of equal entries the last one is selected. An empty word
      // changes nothing and leaves the default in place.
      SelectOrAddText(d, kWordCombo, v.word, true);
    }
    SelectOrAddText(d, kFieldCombo, v.field, true);
  }
  UpdateOk(d);
  const FieldSearchValues now = ReadControls(d);
  // On opening, a phrase such as "alte Stadt" is not counted; its estimate comes once the word
  // combo loses the focus.
  if (!now.word.empty() && !now.field.empty() && FileHasWordIndex() && !HasBlankOrControl(now.word))
    RefreshEstimate(d);
}

void OnCommand(HWND d, int id, int code) {
  switch (id) {
    case kEmpty:
    case kNotEmpty: SetEmptyChoice(d, id); break;
    case kFuzzy: OnFuzzy(d); break;
    case kWordCombo:
      if (code == CBN_EDITCHANGE || code == CBN_SELCHANGE) PostMessage(d, kUpdateOk, 0, 0);
      else if (code == CBN_KILLFOCUS) RefreshEstimate(d);
      break;
    case kFieldCombo:
      if (code == CBN_EDITCHANGE) {
        // When the blank check reports true, the change is dealt with and OK is not judged again.
        if (!RefuseBlankInFieldName(d, kFieldCombo)) UpdateOk(d);
      } else if (code == CBN_SELCHANGE) {
        PostMessage(d, kUpdateOk, 0, 0);
      }
      break;
    case kWordList: {
      char word[kInFieldWordLimit] = {};
      if (FileHasWordIndex() && PickIndexWord(d, word, sizeof word)) {
        SetDlgItemText(d, kWordCombo, word);
        UpdateOk(d);
      }
      break;
    }
    case IDOK: OnOk(d); break;
    case IDCANCEL: EndInField(d, 0); break;
    case kHelp: SendMessage(d, UM_HELP, 0, 0); break;
    default: break;
  }
}

}  // namespace

BOOL INFIELDMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OnInit(dialog); return TRUE;
    case WM_COMMAND:
      // The id is the whole of wParam and the notification code the high word of lParam, as 16-bit
      // Windows packs WM_COMMAND.
      OnCommand(dialog, static_cast<int>(wParam), static_cast<int>(HIWORD(lParam)));
      return TRUE;
    case kUpdateOk: UpdateOk(dialog); return TRUE;
    case UM_HELP: ShowDialogHelp(dialog, kInFieldHelp); return TRUE;
    case WM_CLOSE: EndInField(dialog, 0); return TRUE;
    default: return FALSE;
  }
}
