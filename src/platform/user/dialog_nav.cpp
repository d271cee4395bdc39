// The keyboard interface of dialogs and the dialog helper calls:
// IsDialogMessage (Tab, the arrows, Enter, Esc, mnemonics), the tab and
// group walks, the focus moves of the dialog manager with their default
// button, and GetDlgItem and its companions.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/user/dialog_internal.h"
#include "platform/user/user_internal.h"

namespace platform::user {

namespace {

// Turns keystrokes meant for a dialog into focus moves, button clicks and WM_COMMAND messages, and
// finds controls by id or by position. IsDialogMessage routes key presses to KeyDown and
// characters to Mnemonic, which ask controls through WM_GETDLGCODE what they are and which keys
// they keep; what these two decline is translated and dispatched as usual. Focus moves made here
// pass through DlgSetFocus, which settles the default button before the focus changes. The walks
// use a fresh list of the dialog's direct children in window order, so no state is kept between
// calls.
std::vector<HWND> ChildrenOf(HWND dialog) {
  std::vector<HWND> out;
  if (!PeekWindow(dialog)) return out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

// A control that can take the focus: its own style says visible and not
// disabled (the dialog itself may still be hidden).
bool Usable(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

int IndexOf(const std::vector<HWND>& list, HWND hwnd) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == hwnd) return static_cast<int>(i);
  return -1;
}

// The direct child of `dialog` that holds `hwnd` (itself or an ancestor).
HWND DirectChild(HWND dialog, HWND hwnd) {
  // The climb turns a window nested inside a control into the control itself, the only level that
  // ChildrenOf lists. A window without WS_CHILD ends it with null, which is also the answer when
  // the focus is outside the dialog.
  while (hwnd && PeekWindow(hwnd)) {
    Window* w = PeekWindow(hwnd);
    if (w->parent == dialog) return hwnd;
    if (!(w->style & WS_CHILD)) return HWND();
    hwnd = w->parent;
  }
  return HWND();
}

// Passing the message lets a control answer for one particular key, as a multi-line edit does for
// Enter.
LRESULT DlgCode(HWND control, const MSG* msg = nullptr) {
  if (!control) return 0;
  return SendMessage(control, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(msg));
}

bool IsPushButton(LRESULT code) {
  return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Without a push button in focus, the button named by DM_GETDEFID takes the default look again;
// with no such id, no button keeps it.
void UpdateDefaultButton(HWND dialog, HWND newFocus) {
  LRESULT code = DlgCode(newFocus);
  HWND wanted = newFocus;
  if (!IsPushButton(code)) {
    LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
    wanted = HIWORD(static_cast<std::uintptr_t>(def)) == DC_HASDEFID
                 ? GetDlgItem(dialog, LOWORD(static_cast<std::uintptr_t>(def)))
                 : HWND();
  }
  // Other buttons lose the default look before the wanted one gains it, so two never show it at
  // once.
  for (HWND c : ChildrenOf(dialog)) {
    LRESULT cc = DlgCode(c);
    if ((cc & DLGC_DEFPUSHBUTTON) && c != wanted) SendMessage(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  if (wanted && (DlgCode(wanted) & DLGC_UNDEFPUSHBUTTON))
    SendMessage(wanted, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void Command(HWND dialog, int id, HWND control) {
  SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(control.Value(), BN_CLICKED));
}

void PressEnter(HWND dialog) {
  HWND focus = DirectChild(dialog, GetFocus());
  // A focused, enabled push button takes Enter itself, ahead of the dialog's default id.
  if (focus && IsPushButton(DlgCode(focus)) && IsWindowEnabled(focus)) {
    Command(dialog, GetDlgCtrlID(focus), focus);
    return;
  }
  LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
  int id = HIWORD(static_cast<std::uintptr_t>(def)) == DC_HASDEFID
               ? LOWORD(static_cast<std::uintptr_t>(def))
               : IDOK;
  // A missing control does not stop the command: the dialog still gets the id, with a null control
  // handle. Only a control that exists and is disabled turns the key into a beep.
  HWND control = GetDlgItem(dialog, id);
  if (control && !IsWindowEnabled(control)) {
    MessageBeep(0);
    return;
  }
  Command(dialog, id, control);
}

void PressEscape(HWND dialog) {
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (cancel && !IsWindowEnabled(cancel)) {
    MessageBeep(0);
    return;
  }
  // IDCANCEL is sent even when the dialog has no such button, so Esc also reaches dialogs without
  // one.
  Command(dialog, IDCANCEL, cancel);
}

// A control whose mnemonic is `key`, searched after the focus and wrapping
// around; a static label hands over to the next control that is no label.
bool Mnemonic(HWND dialog, char key) {
  std::vector<HWND> kids = ChildrenOf(dialog);
  int n = static_cast<int>(kids.size());
  if (n == 0 || key == 0) return false;
  int start = IndexOf(kids, DirectChild(dialog, GetFocus()));
  for (int step = 1; step <= n; ++step) {
    // The search begins after the focus and tests the focused control last: with n = 5 and start =
    // 3 it visits 4, 0, 1, 2, 3. With no focused child it begins at 0.
    HWND c = kids[static_cast<std::size_t>(((start < 0 ? -1 : start) + step + n) % n)];
    if (!Usable(c)) continue;
    LRESULT code = DlgCode(c);
    DWORD style = StyleOf(c);
    bool isStatic = (code & DLGC_STATIC) != 0;
    // The SS_NOPREFIX bits mean something else in other classes' styles, so they are read only for
    // a control that reports itself as static and not as a button.
    if (isStatic && !(code & DLGC_BUTTON) && (style & SS_NOPREFIX)) continue;
    char text[256];
    GetWindowText(c, text, sizeof text);
    // Both sides are upper-cased, here by MnemonicOf and for `key` by the callers.
    if (MnemonicOf(text) != key) continue;
    if (isStatic) {
      int at = IndexOf(kids, c);
      for (int k = 1; k < n; ++k) {
        HWND next = kids[static_cast<std::size_t>((at + k) % n)];
        if (Usable(next) && !(DlgCode(next) & DLGC_STATIC)) {
          DlgSetFocus(dialog, next);
          return true;
        }
      }
      // The label matched, so the key counts as used even when no control could take the focus.
      return true;
    }
    if (code & DLGC_BUTTON) {
      // A push button is clicked without receiving the focus from here; check boxes and radio
      // buttons receive it first.
      if (!IsPushButton(code)) DlgSetFocus(dialog, c);
      ClickButton(c);
      return true;
    }
    DlgSetFocus(dialog, c);
    return true;
  }
  return false;
}

bool ShiftDown() {
  return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

bool KeyDown(HWND dialog, MSG& msg) {
  HWND focus = GetFocus();
  LRESULT code = DlgCode(msg.hwnd, &msg);
  // The control wants this message for itself; false makes IsDialogMessage dispatch it normally.
  if (code & DLGC_WANTMESSAGE) return false;
  switch (msg.wParam) {
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return false;
      HWND next = GetNextDlgTabItem(dialog, DirectChild(dialog, focus), ShiftDown());
      if (next) DlgSetFocus(dialog, next);
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & DLGC_WANTARROWS) return false;
      HWND current = DirectChild(dialog, focus);
      if (!current) return false;
      bool back = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
      HWND next = GetNextDlgGroupItem(dialog, current, back);
      if (next && next != current) {
        DlgSetFocus(dialog, next);
        // Moving onto an automatic radio button also selects it; other controls only get the
        // focus.
        if ((DlgCode(next) & DLGC_RADIOBUTTON) &&
            (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          ClickButton(next);
      }
      return true;
    }
    case VK_RETURN:
      PressEnter(dialog);
      return true;
    case VK_ESCAPE:
      PressEscape(dialog);
      return true;
    default:
      return false;
  }
}

}  // namespace

void DlgSetFocus(HWND dialog, HWND control) {
  if (!control || !IsWindow(control)) return;
  if (DlgCode(control) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  // The focus has not moved yet, so the new control is passed in rather than read from GetFocus.
  UpdateDefaultButton(dialog, control);
  SetFocus(control);
}

}  // namespace platform::user

using namespace platform::user;

BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
  // FALSE leaves the message to the caller's loop. Past these two checks the result is TRUE even
  // for a message merely dispatched below, so the loop must not dispatch it a second time.
  if (!msg || !PeekWindow(dialog) || !msg->hwnd) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  switch (msg->message) {
    case WM_KEYDOWN:
      if (KeyDown(dialog, *msg)) return TRUE;
      break;
    case WM_CHAR: {
      LRESULT code = DlgCode(msg->hwnd, msg);
      // Space and control characters are no mnemonics, and a control that wants characters, such
      // as an edit, keeps its typing.
      if (!(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) && msg->wParam > ' ' &&
          Mnemonic(dialog, UpperAnsiChar(static_cast<char>(msg->wParam))))
        return TRUE;
      break;
    }
    case WM_SYSCHAR:
      // The control is not asked here, so Alt with a letter finds a mnemonic even while an edit
      // has the focus.
      if (Mnemonic(dialog, UpperAnsiChar(static_cast<char>(msg->wParam)))) return TRUE;
      break;
    default:
      break;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (HWND direct = DirectChild(dialog, control)) control = direct;
  std::vector<HWND> kids = ChildrenOf(dialog);
  int n = static_cast<int>(kids.size());
  int start = IndexOf(kids, control);
  for (int step = 1; step <= n; ++step) {
    // Adding n after the remainder keeps a backward step in range: start 0 with n = 4 gives (-1 +
    // 4) % 4 = 3. An unknown start begins at the first child, or at the last when going back.
    int i = start < 0 ? (previous ? n - step : step - 1)
                      : ((previous ? start - step : start + step) % n + n) % n;
    HWND c = kids[static_cast<std::size_t>(i)];
    if ((StyleOf(c) & WS_TABSTOP) && Usable(c)) return c;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (HWND direct = DirectChild(dialog, control)) control = direct;
  std::vector<HWND> kids = ChildrenOf(dialog);
  int at = IndexOf(kids, control);
  if (at < 0) return HWND();
  int n = static_cast<int>(kids.size());
  // A group runs from the nearest child with WS_GROUP at or before the control, or from the first
  // child, up to the next child with WS_GROUP.
  int first = at;
  while (first > 0 && !(StyleOf(kids[static_cast<std::size_t>(first)]) & WS_GROUP)) --first;
  int end = at + 1;
  while (end < n && !(StyleOf(kids[static_cast<std::size_t>(end)]) & WS_GROUP)) ++end;
  int size = end - first;
  for (int step = 1; step < size; ++step) {
    // Steps wrap inside the group: with first = 2, size = 3 and at = 2, one step back gives offset
    // 2, child 4.
    int offset = (at - first + (previous ? size - step : step)) % size;
    HWND c = kids[static_cast<std::size_t>(first + offset)];
    if (Usable(c)) return c;
  }
  return control;
}

HWND GetDlgItem(HWND dialog, int id) {
  if (!LookupWindow(dialog, "GetDlgItem")) return HWND();
  // Ids are compared as 16-bit words, so -1 matches 0xFFFF; of several children with one id, the
  // first in window order wins.
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (static_cast<WORD>(GetDlgCtrlID(c)) == static_cast<WORD>(id)) return c;
  return HWND();
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessage(control, message, wParam, lParam) : 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  if (HWND control = GetDlgItem(dialog, id)) SetWindowText(control, text);
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  // Emptied before the lookup, so a missing control still leaves a terminated string.
  if (buffer && size > 0) buffer[0] = 0;
  HWND control = GetDlgItem(dialog, id);
  return control ? GetWindowText(control, buffer, size) : 0;
}

void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char text[16];
  if (isSigned)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  else
    std::snprintf(text, sizeof text, "%u", value);
  SetDlgItemText(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned) {
  if (ok) *ok = FALSE;
  char text[64];
  HWND control = GetDlgItem(dialog, id);
  if (!control) return 0;
  // A longer text is refused rather than cut, because its first digits alone would read as a
  // different number.
  if (GetWindowTextLength(control) >= static_cast<int>(sizeof text)) return 0;
  GetWindowText(control, text, sizeof text);
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (isSigned && *p == '-') {
    negative = true;
    ++p;
  }
  // Catches empty or blank text and a minus sign with nothing behind it.
  if (*p == 0) return 0;
  long long value = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + (*p - '0');
    // Testing after each digit keeps the value small however long the text is; "70000" fails at
    // its fifth digit.
    if (value > 65535) return 0;
  }
  if (negative) value = -value;
  if (isSigned && (value < -32768 || value > 32767)) return 0;
  if (ok) *ok = TRUE;
  // A negative result comes back as the bits of an int, so a signed caller casts it back. `ok`
  // turns TRUE only here, which tells a real 0 from a failure.
  return static_cast<UINT>(static_cast<int>(value));
}

void CheckDlgButton(HWND dialog, int id, UINT check) {
  SendDlgItemMessage(dialog, id, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

// Sets each id of the range, so exactly the others are cleared; ids without a control are skipped,
// and a `checkId` outside the range clears the whole group.
void CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  for (int id = firstId; id <= lastId; ++id)
    CheckDlgButton(dialog, id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}
