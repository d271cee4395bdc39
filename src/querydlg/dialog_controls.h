// Small helpers the query dialogs use on their own controls: enabling,
// checking and reading check boxes by id, and choosing a text in a combo
// box's list (added when missing). Internal to the query dialogs.
#pragma once

#include <string>

#include "windows.h"

namespace dialog_controls {

inline HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
inline void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }
inline bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
inline void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : 0); }

// Selects `text` in the combo's list, searching from the end when
// `fromEnd`, and adds it first when the list lacks it; nothing for an
// empty text.
inline void SelectOrAddText(HWND dialog, int comboId, const std::string& text, bool fromEnd = false) {
  if (text.empty()) return;
  HWND combo = GetDlgItem(dialog, comboId);
  int at = -1;
  const int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int n = 0; n < count && at < 0; ++n) {
    const int i = fromEnd ? count - 1 - n : n;
    if (SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= 255) continue;
    char item[256] = {};
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
    if (text == item) at = i;
  }
  if (at < 0) at = static_cast<int>(SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

}  // namespace dialog_controls
