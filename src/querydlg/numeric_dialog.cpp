// The numeric dialog NUMERIC: a field name, one of the six comparison
// operators and a value, written as field + operator + normalised value.
// The dialog reopens from its clause buffer.
#include <cstring>
#include <string>

#include "querydlg/clause_dialogs.h"
#include "querydlg/query_common.h"
#include "shell/frame.h"
#include "shell/settings.h"

namespace {

// Composes one numeric comparison from its controls and leaves the finished text in
// NumericQueryClause. QueryDialogMessage drives the dialog through the step table in
// NUMERICMSGPROC: init fills the controls, command reacts to edits, and ok or cancel ends it. The
// clause buffer is input as well as output, since a non-empty one is parsed back into the controls
// at opening. OK is enabled and disabled along the way as the field name and the value change.
constexpr int kFieldCombo = 480;
constexpr int kOperatorList = 481;
constexpr int kValueEdit = 482;
constexpr int kPromptBox = 485;
constexpr int kHelpButton = 14600;
constexpr DWORD kHelpContext = 3090;

void EnableOk(HWND dialog, bool enable) { EnableWindow(GetDlgItem(dialog, IDOK), enable ? TRUE : FALSE); }

// Sets no selection when nothing matches. The array index serves as the list position, so the
// items must stand in the order of kComparisonOperators.
void SelectOperator(HWND dialog, const std::string& op) {
  // The first item that begins with the four characters, ignoring case.
  for (int i = 0; i < static_cast<int>(kComparisonOperators.size()); ++i) {
    if (strncasecmp(std::string(kComparisonOperators[i]).c_str(), op.c_str(), 4) == 0) {
      SendDlgItemMessage(dialog, kOperatorList, CB_SETCURSEL, i, 0);
      return;
    }
  }
}

void InitNumeric(HWND dialog) {
  CenterQueryDialog(dialog);
  SetDlgItemText(dialog, kFieldCombo, "");
  SendDlgItemMessage(dialog, kFieldCombo, CB_LIMITTEXT, kNumericFieldLimit, 0);
  SendDlgItemMessage(dialog, kValueEdit, EM_LIMITTEXT, kNumericValueLimit, 0);
  if (FileHasTemplate()) FillFieldNameCombo(dialog, kFieldCombo);
  for (std::string_view op : kComparisonOperators)
    SendDlgItemMessage(dialog, kOperatorList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::string(op).c_str()));
  ShowWindow(GetDlgItem(dialog, kPromptBox), SW_HIDE);
  EnableWindow(GetDlgItem(dialog, kPromptBox), FALSE);
  EnableOk(dialog, false);

  if (NumericQueryClause[0]) {
    NumericClauseValues v = ParseNumericClause(NumericQueryClause, FileFieldChar());
    // A clause that cannot be parsed leaves the dialog without a chosen operator and with OK
    // disabled; the defaults further down are for an empty buffer only.
    if (!v.found) return;
    SetDlgItemText(dialog, kFieldCombo, v.field.c_str());
    EnableOk(dialog, true);
    SelectOperator(dialog, v.op);
    if (v.promptReplaced) {
      // The buffer is brought in line with the replaced value. strncpy fills the rest with zeros
      // but does not touch the last byte.
      std::string clause = BuildNumericClause(v.field, v.op, v.value);
      std::strncpy(NumericQueryClause, clause.c_str(), sizeof NumericQueryClause - 1);
    }
    SetDlgItemText(dialog, kValueEdit, v.value.c_str());
    return;
  }
  if (SendDlgItemMessage(dialog, kFieldCombo, CB_GETCOUNT, 0, 0) > 0) {
    // CB_SETCURSEL sends no CBN_SELCHANGE, so OK has to be enabled here by hand.
    SendDlgItemMessage(dialog, kFieldCombo, CB_SETCURSEL, 0, 0);
    EnableOk(dialog, true);
  }
  SendDlgItemMessage(dialog, kOperatorList, CB_SETCURSEL, 2, 0);
  SetDlgItemText(dialog, kValueEdit, "0");
}

void OnValueChange(HWND dialog) {
  std::string value = DialogText(dialog, kValueEdit, kNumericValueLimit);
  if (!IsNumericValueText(value)) {
    RefusalBeep();
    // The refused character is already in the edit, so a Backspace takes it out again. It is
    // posted, not sent, because the message loop must translate the key into the WM_CHAR that the
    // edit acts on. The edit then reports the change, which leads back here with the shorter text.
    PostMessage(GetDlgItem(dialog, kValueEdit), WM_KEYDOWN, VK_BACK, 0);
    return;
  }
  EnableOk(dialog, !value.empty());
}

void OnFieldChange(HWND dialog) {
  // After a refusal OK stays as it was; the posted keystrokes change the text and so bring a new
  // CBN_EDITCHANGE.
  if (RefuseBlankInFieldName(dialog, kFieldCombo)) return;
  EnableOk(dialog, !DialogText(dialog, kFieldCombo, kNumericFieldLimit).empty());
}

void OnOk(HWND dialog) {
  NumericQueryClause[0] = 0;
  std::string field;
  if (!CheckFieldNameOnOk(dialog, kFieldCombo, &field)) return;
  int sel = static_cast<int>(SendDlgItemMessage(dialog, kOperatorList, CB_GETCURSEL, 0, 0));
  // Without a selection CB_GETCURSEL gives -1, and index 2 is taken, the same operator the dialog
  // preselects for an empty buffer.
  std::string op(kComparisonOperators[sel >= 0 && sel < 6 ? sel : 2]);
  std::string value = NormaliseNumericValue(DialogText(dialog, kValueEdit, 119), NumberFormat.decimalChar,
                                            NumberFormat.thousandsChar);
  StoreClause(NumericQueryClause, sizeof NumericQueryClause, BuildNumericClause(field, op, value));
  SendDlgItemMessage(dialog, kOperatorList, CB_RESETCONTENT, 0, 0);
  EndClauseDialog(dialog, kFieldCombo, 1, true);
}

void OnCancel(HWND dialog) {
  SendDlgItemMessage(dialog, kOperatorList, CB_RESETCONTENT, 0, 0);
  EndClauseDialog(dialog, kFieldCombo, 0, false);
}

void OnCommand(HWND dialog, WPARAM id, WORD notify) {
  switch (id) {
    case kFieldCombo:
      if (notify == CBN_EDITCHANGE) OnFieldChange(dialog);
      // At this notification the edit part does not hold the picked name yet, so its text is not
      // read; a picked item is enough for OK.
      if (notify == CBN_SELCHANGE) EnableOk(dialog, true);
      return;
    case kValueEdit:
      if (notify == EN_CHANGE) OnValueChange(dialog);
      return;
    default:
      return;
  }
}

}  // namespace

BOOL NUMERICMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static constexpr QueryDialogSteps kSteps{
      .helpContext = kHelpContext,
      .helpButton = kHelpButton,
      .init = [](HWND d, LPARAM) { InitNumeric(d); },
      .ok = OnOk,
      .cancel = OnCancel,
      .command = OnCommand};
  return QueryDialogMessage(dialog, message, wParam, lParam, kSteps);
}
