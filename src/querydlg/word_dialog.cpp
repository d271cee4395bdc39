// The word dialog QUERY2: one word, a phrase or a field name, optionally
// fuzzy, with the word index's estimate while the file has an index. Its
// clause buffer is shared with the query bar, so it reopens from the last
// query typed there as well.
#include <cstring>
#include <string>

#include "querydlg/clause_dialogs.h"
#include "querydlg/query_common.h"
#include "querydlg/word_list_dialog.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/startup.h"

// Turns the text of one combo box and the fuzzy box into the clause kept in WordQueryClause, and
// back again when the dialog reopens. WORDMSGPROC hands its messages to QueryDialogMessage
// together with a table of callbacks. InitWord parses the stored clause into the controls,
// OnCommand keeps the OK button and the estimate in step with the combo, and OnOk builds the new
// clause. ShowEstimate reads the OK button's state, so OK must be set before it is called.
int (*ChooseIndexWord)(HWND owner, char* word, int size) = PickIndexWord;

namespace {

constexpr int kWordCombo = 301;
constexpr int kWordListButton = 891;
constexpr int kFuzzyBox = 316;
constexpr int kHelpButton = 16500;
constexpr DWORD kHelpContext = 16500;

bool OkEnabled(HWND dialog) { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }
void EnableOk(HWND dialog, bool enable) { EnableWindow(GetDlgItem(dialog, IDOK), enable ? TRUE : FALSE); }

std::string ComboText(HWND dialog) { return DialogText(dialog, kWordCombo, 169); }

void ShowEstimate(HWND dialog) {
  if (!OkEnabled(dialog) || !FileHasWordIndex()) return;
  std::string query =
      BuildWordCountQuery(ComboText(dialog), IsDlgButtonChecked(dialog, kFuzzyBox) != 0, FileFieldChar());
  if (query.empty()) {
    // With nothing to count, the query text is cleared and -1 is passed in place of a count.
    PutQueryText("");
    ShowHitEstimate(dialog, -1);
    return;
  }
  ShowHitEstimate(dialog, CountQueryHits(query));
}

void InitWord(HWND dialog, LPARAM param) {
  CenterQueryDialog(dialog);
  HideEstimateWithoutIndex(dialog, kWordListButton);
  SendDlgItemMessage(dialog, kWordCombo, CB_LIMITTEXT, kWordLimit, 0);
  FillHistoryCombo(dialog, kWordCombo);
  WordClauseValues v = ParseWordClause(WordQueryClause);
  if (v.fuzzy) CheckDlgButton(dialog, kFuzzyBox, BST_CHECKED);
  bool ok = false;
  if (!v.text.empty()) {
    SetDlgItemText(dialog, kWordCombo, v.text.c_str());
    ok = true;
  } else if (SendDlgItemMessage(dialog, kWordCombo, CB_GETCOUNT, 0, 0) > 0) {
    // CB_SETCURSEL sends no CBN_SELCHANGE to the dialog, so OK has to be enabled through ok here.
    SendDlgItemMessage(dialog, kWordCombo, CB_SETCURSEL, 0, 0);
    ok = true;
  }
  EnableOk(dialog, ok);
  // A param of 1 only adds the check mark; other values leave the state parsed from the clause.
  // This must precede ShowEstimate, which reads the box.
  if (param == 1) CheckDlgButton(dialog, kFuzzyBox, BST_CHECKED);
  if (ok && FileHasWordIndex()) ShowEstimate(dialog);
}

void OnWordList(HWND dialog) {
  if (!FileHasWordIndex() || !ChooseIndexWord) return;
  char word[kWordClauseSize] = {};
  if (ChooseIndexWord(dialog, word, sizeof word) == 1) {
    SetDlgItemText(dialog, kWordCombo, word);
    EnableOk(dialog, word[0] != 0);
  }
}

void OnOk(HWND dialog) {
  std::memset(WordQueryClause, 0, sizeof WordQueryClause);
  std::string text = ComboText(dialog);
  if (text.empty()) {
    ShowRefusal(dialog, "Wort oder Ausdruck erforderlich", kWordCombo);
    return;
  }
  std::string trimmed = TrimTrailingBlanks(text);
  // The trimmed text goes back into the combo before EndClauseDialog is given that control.
  SetDlgItemText(dialog, kWordCombo, trimmed.c_str());
  StoreClause(WordQueryClause, sizeof WordQueryClause,
              BuildWordClause(trimmed, IsDlgButtonChecked(dialog, kFuzzyBox) != 0, FileFieldChar()));
  EndClauseDialog(dialog, kWordCombo, 1, true);
}

void OnCancel(HWND dialog) {
  EndClauseDialog(dialog, kWordCombo, 0, false);
}

void OnCommand(HWND dialog, WPARAM id, WORD notify) {
  switch (id) {
    case kWordListButton:
      OnWordList(dialog);
      return;
    case kWordCombo:
      // At CBN_SELCHANGE the edit part still holds the old text, so OK is enabled without reading
      // it. At CBN_EDITCHANGE the text is current and can be tested.
      if (notify == CBN_SELCHANGE) EnableOk(dialog, true);
      if (notify == CBN_EDITCHANGE) EnableOk(dialog, !ComboText(dialog).empty());
      // Counting waits until the combo loses the focus, so typing does not start a count for each
      // key.
      if (notify == CBN_KILLFOCUS) ShowEstimate(dialog);
      return;
    default:
      return;
  }
}

}  // namespace

BOOL WORDMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static constexpr QueryDialogSteps kSteps{
      .helpContext = kHelpContext,
      .helpButton = kHelpButton,
      .init = InitWord,
      .ok = OnOk,
      .cancel = OnCancel,
      .command = OnCommand};
  return QueryDialogMessage(dialog, message, wParam, lParam, kSteps);
}

int RunWordDialog(HWND owner, int fuzzy) {
  return DialogBoxParam(ProgramInstanceHandle, "QUERY2", owner, WORDMSGPROC, fuzzy);
}
