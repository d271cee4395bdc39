// The count-words dialog COUNT_WORD: a word or phrase and whether every
// occurrence or the documents are counted, written as an {OCCURS} command.
#include <cstring>
#include <string>

#include "querydlg/clause_dialogs.h"
#include "querydlg/query_common.h"
#include "shell/frame.h"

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
  if (CountWordsQueryClause[0]) {
    CountWordsValues v = ParseCountWordsClause(CountWordsQueryClause);
    CheckRadioButton(dialog, kAllButton, kDocumentsButton, v.documents ? kDocumentsButton : kAllButton);
    SetDlgItemText(dialog, kWordCombo, v.text.c_str());
    EnableOk(dialog, !v.text.empty());
    return;
  }
  CheckRadioButton(dialog, kAllButton, kDocumentsButton, kAllButton);
  bool any = SendDlgItemMessage(dialog, kWordCombo, CB_GETCOUNT, 0, 0) > 0;
  if (any) SendDlgItemMessage(dialog, kWordCombo, CB_SETCURSEL, 0, 0);
  EnableOk(dialog, any);
}

void OnOk(HWND dialog) {
  std::string text = ComboText(dialog);
  if (text.empty()) {
    ShowRefusal(dialog, "Wort oder Ausdruck erforderlich", kWordCombo);
    return;
  }
  std::string clause = BuildCountWordsClause(text, IsDlgButtonChecked(dialog, kDocumentsButton) != 0);
  std::memset(CountWordsQueryClause, 0, sizeof CountWordsQueryClause);
  std::strncpy(CountWordsQueryClause, clause.c_str(), sizeof CountWordsQueryClause - 1);
  CountWordsOkFlag = 1;
  AddToSearchHistory(dialog, kWordCombo);
  SendDlgItemMessage(dialog, kWordCombo, CB_RESETCONTENT, 0, 0);
  EndDialog(dialog, 1);
}

}  // namespace

BOOL CountWordsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (CloseOrHelpMessage(dialog, message, kHelpContext)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      InitCountWords(dialog);
      return TRUE;
    case WM_COMMAND: {
      const WORD notify = HIWORD(lParam);
      switch (wParam) {
        case IDOK:
          OnOk(dialog);
          return TRUE;
        case IDCANCEL:
          CountWordsOkFlag = 0;
          SendDlgItemMessage(dialog, kWordCombo, CB_RESETCONTENT, 0, 0);
          EndDialog(dialog, 0);
          return TRUE;
        case kHelpButton:
          SendMessage(dialog, UM_HELP, 0, 0);
          return TRUE;
        case kWordCombo:
          if (notify == CBN_SELCHANGE) EnableOk(dialog, true);
          if (notify == CBN_EDITCHANGE) EnableOk(dialog, !ComboText(dialog).empty());
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}
