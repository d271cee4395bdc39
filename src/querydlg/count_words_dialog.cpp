// The count-words dialog COUNT_WORD: a word or phrase and whether every
// occurrence or the documents are counted, written as an {OCCURS} command.
#include <cstring>
#include <string>

#include "querydlg/clause_dialogs.h"
#include "querydlg/query_common.h"
#include "shell/frame.h"

// Asks for a word or phrase and what to count, and leaves the built clause in
// CountWordsQueryClause, which also fills the controls at the next opening. QueryDialogMessage
// calls the steps, the OK button follows whether the combo box has text, and CountWordsOkFlag
// records how the dialog ended.
WORD CountWordsOkFlag = 0;

namespace {

constexpr int kWordCombo = 401;
constexpr int kAllButton = 413;
constexpr int kDocumentsButton = 414;
constexpr int kHelpButton = 19000;
constexpr DWORD kHelpContext = 3250;

void EnableOk(HWND dialog, bool enable) { EnableWindow(GetDlgItem(dialog, IDOK), enable ? TRUE : FALSE); }
std::string ComboText(HWND dialog) { return DialogText(dialog, kWordCombo, 169); }

void InitCountWords(HWND dialog) {
  CenterQueryDialog(dialog);
  SendDlgItemMessage(dialog, kWordCombo, CB_LIMITTEXT, kCountWordsLimit, 0);
  FillHistoryCombo(dialog, kWordCombo);
  // The history must be in the list before the first line can be selected below.
  if (CountWordsQueryClause[0]) {
    CountWordsValues v = ParseCountWordsClause(CountWordsQueryClause);
    CheckRadioButton(dialog, kAllButton, kDocumentsButton, v.documents ? kDocumentsButton : kAllButton);
    SetDlgItemText(dialog, kWordCombo, v.text.c_str());
    EnableOk(dialog, !v.text.empty());
    return;
  }
  CheckRadioButton(dialog, kAllButton, kDocumentsButton, kAllButton);
  // Without a stored clause the first history line is offered; an empty history leaves OK disabled
  // until something is typed.
  bool any = SendDlgItemMessage(dialog, kWordCombo, CB_GETCOUNT, 0, 0) > 0;
  if (any) SendDlgItemMessage(dialog, kWordCombo, CB_SETCURSEL, 0, 0);
  EnableOk(dialog, any);
}

void OnOk(HWND dialog) {
  std::string text = ComboText(dialog);
  // A refusal returns before the clause or the flag is touched, so the dialog stays open with the
  // old clause stored.
  if (text.empty()) {
    ShowRefusal(dialog, "Wort oder Ausdruck erforderlich", kWordCombo);
    return;
  }
  StoreClause(CountWordsQueryClause, sizeof CountWordsQueryClause,
              BuildCountWordsClause(text, IsDlgButtonChecked(dialog, kDocumentsButton) != 0));
  CountWordsOkFlag = 1;
  EndClauseDialog(dialog, kWordCombo, 1, true);
}

void OnCancel(HWND dialog) {
  // The stored clause is left alone, so it is offered again next time.
  CountWordsOkFlag = 0;
  EndClauseDialog(dialog, kWordCombo, 0, false);
}

void OnCommand(HWND dialog, WPARAM id, WORD notify) {
  switch (id) {
    case kWordCombo:
      // At this notification the edit field does not yet show the chosen line, so its text is not
      // asked; a chosen line is taken as text.
      if (notify == CBN_SELCHANGE) EnableOk(dialog, true);
      if (notify == CBN_EDITCHANGE) EnableOk(dialog, !ComboText(dialog).empty());
      return;
    default:
      return;
  }
}

}  // namespace

BOOL CountWordsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static constexpr QueryDialogSteps kSteps{
      .helpContext = kHelpContext,
      .helpButton = kHelpButton,
      .init = [](HWND d, LPARAM) { InitCountWords(d); },
      .ok = OnOk,
      .cancel = OnCancel,
      .command = OnCommand};
  return QueryDialogMessage(dialog, message, wParam, lParam, kSteps);
}
