// The program started on a small file with a template document, for the
// tests of the date, vicinity, in-field and sort dialogs: the remembered
// values of every dialog are reset, "Request Dialog" is on so that the
// "Befehlstext" box shows the clause that runs, and a few helpers act on
// a dialog at once from inside its script (clicks with the mouse, typing
// into a box with the focus in it, a command sent to the dialog).
#pragma once

#include <string>

#include "querydlg/date_dialogs.h"
#include "querydlg/query_common.h"
#include "querydlg/sort_dialog.h"
#include "querydlg/vicinity_dialog.h"
#include "shell/settings.h"
#include "shell/shell_program_support.h"
#include "store/dates.h"

namespace querydlg2test {

inline std::string FileWithFields(int dateOrder, char separator, char code) {
  std::string d = "file windows\n";
  d += "set dateOrder " + std::to_string(dateOrder) + "\n";
  d += separator ? std::string("set dateSeparator '") + separator + "'\n" : std::string("set dateSeparator 0\n");
  d += std::string("set dateCode '") + code + "'\n";
  d += "template form\n  text \"NAME[Meier DATUM[01.05.93 BIS[01.06.93\"\n";
  d += "document one\n  text \"NAME[Meier\\nDATUM[01.05.93\"\n";
  d += "document two\n  text \"NAME[Schulz\\nDATUM[12.06.95\"\n";
  return d;
}

class QueryDialogSession : public shelltest::ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    ResetDialogValues();
  }

  static void ResetDialogValues() {
    gDateDialogState = DateDialogState{};
    gDateFields = DateDialogFields{};
    gVicinityDialogState = VicinityDialogState{};
    VicinityQueryClause[0] = 0;
    InFieldQueryClause[0] = 0;
    SelectionSortClause[0] = 0;
    for (auto& key : SortKeyList) key = SortKeyText{};
    SortKeyCount = 0;
  }

  void Open(int dateOrder = 1, char separator = '.', char code = 'N') {
    ASSERT_EQ(Start(MakeFile("dates.qel", FileWithFields(dateOrder, separator, code))), 1);
    ASSERT_TRUE(CurrentDocWindow);
    for (auto& entry : SearchHistory) entry.fill(0);
    gSettings.requestDialog = 1;
    boxes_.Clear();
  }

  // Dispatches what is queued (the mouse input a helper injected).
  static void Pump() {
    MSG msg;
    for (int i = 0; i < 2000 && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE); ++i) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  static POINT Centre(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // A click of the mouse on a control, delivered at once.
  static void ClickNow(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    ASSERT_TRUE(c) << id;
    const POINT p = Centre(c);
    platform::user::InjectMouseMove(p);
    platform::user::InjectMouseButton(platform::user::MouseButton::Left, true, p);
    platform::user::InjectMouseButton(platform::user::MouseButton::Left, false, p);
    Pump();
  }
  // The focus into a box, then its text replaced, as typing would.
  static void TypeInto(HWND dialog, int id, const std::string& text) {
    SetFocus(GetDlgItem(dialog, id));
    SetDlgItemText(dialog, id, text.c_str());
    Pump();
  }
  // The focus into a box, its text selected, and `keys` typed key by key.
  void TypeKeys(HWND dialog, int id, const std::string& keys) {
    SetFocus(GetDlgItem(dialog, id));
    SendDlgItemMessage(dialog, id, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    session_.Type(keys);
    Pump();
    Pump();
  }
  // A command sent to the dialog at once (a button's BN_CLICKED, or a
  // combo's notification).
  static void CommandNow(HWND dialog, int id, WORD code = BN_CLICKED) {
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(GetDlgItem(dialog, id).Value(), code));
    Pump();
  }
  static void ChooseNow(HWND dialog, int id, int index) {
    SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    CommandNow(dialog, id, CBN_SELCHANGE);
  }
  static std::string TextOf(HWND dialog, int id) {
    char text[256] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  static bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

  // The text of the last "Befehlstext" box, or "<none>".
  std::string CommandText() const {
    for (auto it = boxes_.Boxes().rbegin(); it != boxes_.Boxes().rend(); ++it)
      if (it->caption == "Befehlstext") return it->text;
    return "<none>";
  }
  // The texts of the boxes captioned "Noctil" (the dialogs' refusals, and
  // the search's notices after a query ran), in order.
  std::vector<std::string> Refusals() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes_.Boxes())
      if (box.caption == "Noctil") texts.push_back(box.text);
    return texts;
  }
};

}  // namespace querydlg2test
