// The combo box control ("COMBOBOX"): simple (the list always shown below
// the edit), drop-down (an edit and a list that drops down) and drop-down
// list (no edit: the selected item is the text). The list part is one of
// our list boxes; the edit part is the dialog manager's "Edit" control
// when that class exists, otherwise the combo keeps its text itself.
//
// CB_* messages go on to the list (and the edit) and the parts'
// notifications come back as CBN_* to the combo's parent. CBN_DBLCLK is
// sent for a double click in the list of every kind of combo, not only of
// simple ones, because the report dialog treats it as OK on a drop-down
// combo. Keys that reach the combo itself go on to its edit.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "gdi.h"
#include "kernel_text.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/listbox_internal.h"
#include "platform/user/mdi_controls.h"
#include "platform/user/user_internal.h"

namespace platform::user {

namespace {

// The state of one combo window, made by Create and erased at WM_NCDESTROY.
struct Combo {
  DWORD style = 0;
  // Null for a drop-down list or when no "edit" class exists. Many branches test it to choose
  // between the edit child and the combo's own text.
  HWND edit;
  HWND list;
  std::string text;  // the text when there is no edit child
  UINT limit = 0;    // 0 = no limit
  // The height of the field, and for the dropping kinds also of the whole window; a simple combo's
  // list starts right below it.
  int editHeight = 0;
  int dropHeight = 0;
  bool dropped = false;
  bool extendedUi = false;
  // True from CBN_SETFOCUS to CBN_KILLFOCUS. It lets focus move between the combo and its parts
  // without the parent being told each time.
  bool focused = false;
  // True while the combo itself puts text into its edit: the edit's
  // EN_UPDATE/EN_CHANGE are then not passed on as CBN_EDIT*, since the
  // user did not edit anything.
  bool settingEditText = false;
  // As set by WM_SETFONT. The combo uses it but does not delete it.
  HFONT font;
};

// Keyed by the window handle. Adding other combos leaves pointers to an element valid; erasing the
// element does not.
std::unordered_map<WORD, Combo> gCombos;

// Gives null once the entry or the window is gone. Since a handler at the other end of SendMessage
// may destroy the combo, callers fetch the pointer again after sending and before using it.
Combo* Find(HWND hwnd) {
  auto it = gCombos.find(hwnd.Value());
  return it == gCombos.end() || !PeekWindow(hwnd) ? nullptr : &it->second;
}

// The kind is a number in the two low style bits, not a set of flags: CBS_SIMPLE is 1,
// CBS_DROPDOWN 2 and CBS_DROPDOWNLIST 3. Compare it with ==.
DWORD Kind(const Combo& c) {
  return c.style & 3;
}

// Uses the Win16 packing, with the control id in wParam and the window and code in lParam. The
// parent may destroy the combo while handling it, so a caller that goes on must call Find again.
void Notify(HWND hwnd, WORD code) {
  if (HWND parent = GetParent(hwnd))
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)),
                MAKELPARAM(hwnd.Value(), code));
}

int ButtonWidth() {
  return GetSystemMetrics(SM_CXVSCROLL);
}

// Puts `text` into the combo's edit part without passing its change
// notifications on.
void SetEditText(HWND hwnd, HWND edit, const char* text) {
  if (Combo* c = Find(hwnd)) c->settingEditText = true;
  SetWindowText(edit, text);
  // The flag is cleared through a new lookup, because setting the text can run handlers that
  // destroy the combo.
  if (Combo* c = Find(hwnd)) c->settingEditText = false;
}

// Puts the selected item's text into the edit part (or the combo's own
// text).
void ShowSelection(HWND hwnd) {
  Combo* c = Find(hwnd);
  if (!c) return;
  LRESULT i = SendMessage(c->list, LB_GETCURSEL, 0, 0);
  std::string text;
  // A negative index means no selection, and the field is then emptied.
  if (i >= 0) {
    LRESULT n = SendMessage(c->list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n >= 0) {
      // The list writes a NUL after the text, hence one byte more than the length. The resize
      // below cuts the string back to what was really written.
      text.assign(static_cast<std::size_t>(n) + 1, '\0');
      SendMessage(c->list, LB_GETTEXT, static_cast<WPARAM>(i),
                  reinterpret_cast<LPARAM>(text.data()));
      text.resize(std::strlen(text.c_str()));
    }
  }
  if (!(c = Find(hwnd))) return;
  if (c->edit) {
    SetEditText(hwnd, c->edit, text.c_str());
    // Selects the whole text, so that typing replaces it.
    if ((c = Find(hwnd)) && c->edit) SendMessage(c->edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  } else {
    c->text = text;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

void Layout(HWND hwnd) {
  Combo* c = Find(hwnd);
  if (!c) return;
  RECT r;
  GetClientRect(hwnd, &r);
  // The dropping kinds keep a button column at the right. With a client width of 100 and a 16
  // pixel button the field is 84 wide, and the edit takes 82 of it from x = 1.
  int editRight = Kind(*c) == CBS_SIMPLE ? r.right : r.right - ButtonWidth();
  // The edit sits inside the frame the combo draws around its field.
  if (c->edit)
    MoveWindow(c->edit, 1, 1, std::max(0, editRight - 2), std::max(0, c->editHeight - 2), TRUE);
  // A simple combo's list takes the space left under the field. The popup list of the other kinds
  // is placed by ShowDropDown each time it opens.
  if (Kind(*c) == CBS_SIMPLE && c->list)
    MoveWindow(c->list, 0, c->editHeight, r.right, std::max(0, r.bottom - c->editHeight), TRUE);
}

void ShowDropDown(HWND hwnd, bool show) {
  Combo* c = Find(hwnd);
  // Asking for the present state does nothing, so no second CBN_DROPDOWN or CBN_CLOSEUP goes out.
  if (!c || Kind(*c) == CBS_SIMPLE || c->dropped == show) return;
  // Set before the notification, so a handler that asks for the same state again returns at once
  // instead of recursing.
  c->dropped = show;
  if (show) {
    // Sent before the list appears, so the parent can fill it in time.
    Notify(hwnd, CBN_DROPDOWN);
    if (!(c = Find(hwnd))) return;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // The list is a popup and is placed in screen coordinates, directly under the combo and as
    // wide as it. The minimum height keeps a very short list visible.
    SetWindowPos(c->list, HWND_TOPMOST, wr.left, wr.bottom, wr.right - wr.left,
                 std::max(c->dropHeight, GetSystemMetrics(SM_CYMENU)),
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
  } else {
    ShowWindow(c->list, SW_HIDE);
    Notify(hwnd, CBN_CLOSEUP);
  }
}

// Handles WM_CREATE: measures the font, stores the state, creates the list and the edit, and then
// shrinks a dropping combo to its field. Returning -1 makes the window creation fail.
LRESULT Create(HWND hwnd, const CREATESTRUCT* cs) {
  Combo c;
  c.style = cs ? static_cast<DWORD>(cs->style) : 0;
  // A style that names no kind is treated as a drop-down.
  if (Kind(c) == 0) c.style |= CBS_DROPDOWN;
  HDC dc = GetDC(hwnd);
  int textHeight = std::max<int>(1, HIWORD(GetTextExtent(dc, "Xg", 2)));
  ReleaseDC(hwnd, dc);
  c.editHeight = textHeight + 6;
  int total = cs ? cs->cy : c.editHeight;
  // The height asked for covers the field and the open list. With text 16 high and cy = 100 the
  // field is 22 and the list 78; a small cy still leaves room for two lines.
  c.dropHeight = std::max(textHeight * 2, total - c.editHeight);
  // Stored before the parts exist, so that messages they send while being created find the combo.
  gCombos[hwnd.Value()] = c;

  DWORD listStyle = LBS_NOTIFY | WS_VSCROLL | WS_BORDER;
  if (c.style & CBS_SORT) listStyle |= LBS_SORT;
  if (c.style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
  if (c.style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
  if (c.style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
  if (c.style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
  HWND list;
  if (Kind(c) == CBS_SIMPLE) {
    // A simple combo's list is an ordinary child and is destroyed with the combo.
    list = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | listStyle, 0, c.editHeight,
                        cs ? cs->cx : 0, std::max(0, total - c.editHeight), hwnd,
                        HMENU(WORD(kComboListId)), HINSTANCE(), nullptr);
  } else {
    // The list is a popup so that it can extend beyond the combo's window. The property records
    // which combo it belongs to, and WM_DESTROY has to destroy it by hand.
    list = CreateWindow(kComboListClass, "", WS_POPUP | listStyle, 0, 0, cs ? cs->cx : 0,
                        c.dropHeight, hwnd, HMENU(), HINSTANCE(), nullptr);
    SetProp(list, kComboOwnerProp, HANDLE(hwnd.Value()));
  }
  HWND edit;
  EnsureDialogClasses();
  if (Kind(c) != CBS_DROPDOWNLIST && FindClass("edit", HINSTANCE())) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE | ((c.style & CBS_AUTOHSCROLL) ? 0x0080u : 0u);
    edit = CreateWindow("edit", "", editStyle, 0, 0, 0, c.editHeight, hwnd,
                        HMENU(WORD(kComboEditId)), HINSTANCE(), nullptr);
  }
  // Creating the parts ran other window procedures, so the combo is looked up again. The local
  // copy `c` is not the stored state.
  Combo* stored = Find(hwnd);
  if (!stored) return -1;
  stored->list = list;
  stored->edit = edit;
  if (Kind(*stored) != CBS_SIMPLE && cs) {
    // The window is only as high as its edit; the rest is the drop-down.
    SetWindowPos(hwnd, HWND(), 0, 0, cs->cx, stored->editHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Needed even without the resize above: the edit was created with no width and gets its place
  // here.
  Layout(hwnd);
  return 0;
}

LRESULT FromList(HWND hwnd, WORD code) {
  Combo* c = Find(hwnd);
  if (!c) return 0;
  switch (code) {
    case LBN_SELCHANGE:
      // The text is updated first, so a parent that reads it while handling CBN_SELCHANGE sees the
      // new item.
      ShowSelection(hwnd);
      Notify(hwnd, CBN_SELCHANGE);
      return 0;
    case LBN_DBLCLK:
      // The parent hears of the double click while the list is still open. It may close the dialog
      // in response, hence the check before the list is hidden.
      Notify(hwnd, CBN_DBLCLK);
      if (Find(hwnd)) ShowDropDown(hwnd, false);
      return 0;
    default:
      return 0;
  }
}

LRESULT FromEdit(HWND hwnd, WORD code) {
  Combo* c = Find(hwnd);
  if (!c) return 0;
  switch (code) {
    case EN_CHANGE: {
      if (c->settingEditText) return 0;
      Notify(hwnd, CBN_EDITCHANGE);
      return 0;
    }
    case EN_UPDATE:
      if (c->settingEditText) return 0;
      Notify(hwnd, CBN_EDITUPDATE);
      return 0;
    case EN_SETFOCUS:
      if (!c->focused) {
        c->focused = true;
        Notify(hwnd, CBN_SETFOCUS);
      }
      return 0;
    case EN_KILLFOCUS: {
      // While the focus is moving, FocusComingTo names the window about to get it; GetFocus is
      // used when it names none.
      HWND focus = FocusComingTo();
      if (!focus) focus = GetFocus();
      // Focus that goes to the combo, to one of its children or to its popup list has not left the
      // control, so the parent is not told.
      if (c->focused && focus != hwnd && !IsChild(hwnd, focus) && focus != c->list) {
        c->focused = false;
        // The list closes first, so the parent gets CBN_CLOSEUP before CBN_KILLFOCUS.
        ShowDropDown(hwnd, false);
        Notify(hwnd, CBN_KILLFOCUS);
      }
      return 0;
    }
    default:
      return 0;
  }
}

LRESULT GetText(HWND hwnd, Combo& c, WPARAM size, LPSTR buffer) {
  if (c.edit) return SendMessage(c.edit, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer));
  // A drop-down list's text is the selected item, so it is refreshed from the list before it is
  // copied.
  if (Kind(c) == CBS_DROPDOWNLIST) ShowSelection(hwnd);
  Combo* again = Find(hwnd);
  if (!buffer || size == 0 || !again) return 0;
  // One byte is kept for the NUL: "Monday" with size 4 gives "Mon" and returns 3.
  std::size_t n = std::min<std::size_t>(again->text.size(), size - 1u);
  std::memcpy(buffer, again->text.data(), n);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

void SetText(HWND hwnd, Combo& c, LPCSTR text) {
  std::string t = text ? text : "";
  // A limit of 0 means none, so it must not be used to cut the text.
  if (c.limit && t.size() > c.limit) t.resize(c.limit);
  if (c.edit) {
    SetEditText(hwnd, c.edit, t.c_str());
    return;
  }
  if (Kind(c) == CBS_DROPDOWNLIST) {
    // The start index -1 searches from the first item. If the text is not found, the error value
    // -1 goes on to LB_SETCURSEL, which clears the selection.
    LRESULT i = SendMessage(c.list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(t.c_str()));
    SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    ShowSelection(hwnd);
    return;
  }
  c.text = t;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Typing into a combo without an edit child (the drop-down list selects
// by the first letter; a text combo edits its own text).
void OwnChar(HWND hwnd, Combo& c, WPARAM ch) {
  if (Kind(c) == CBS_DROPDOWNLIST) {
    // The list notifies its selection change, which comes back as
    // CBN_SELCHANGE.
    SendMessage(c.list, WM_CHAR, ch, 0);
    return;
  }
  // Backspace removes the last character; other control characters are dropped without a
  // notification.
  if (ch == VK_BACK) {
    if (!c.text.empty()) c.text.pop_back();
  } else if (ch >= 0x20) {
    if (c.limit && c.text.size() >= c.limit) return;
    c.text.push_back(static_cast<char>(ch));
  } else {
    return;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  // EDITUPDATE comes before EDITCHANGE, as with an edit control. The parent may destroy the combo
  // in the first, hence the check before the second.
  Notify(hwnd, CBN_EDITUPDATE);
  if (Find(hwnd)) Notify(hwnd, CBN_EDITCHANGE);
}

void KeyDown(HWND hwnd, Combo& c, WPARAM vk, LPARAM lParam) {
  bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  // F4, or Alt with the up or down arrow, toggles the list.
  if (vk == VK_F4 || ((vk == VK_DOWN || vk == VK_UP) && alt)) {
    ShowDropDown(hwnd, !c.dropped);
    return;
  }
  // Enter and Escape just close the list; with the list already closed, ShowDropDown does nothing.
  if (vk == VK_RETURN || vk == VK_ESCAPE) {
    ShowDropDown(hwnd, false);
    return;
  }
  // Movement keys change the selection in the list even while it is hidden. Home and End move the
  // caret when there is an edit, so they go to the list only without one.
  if (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT ||
      ((vk == VK_HOME || vk == VK_END) && !c.edit)) {
    SendMessage(c.list, WM_KEYDOWN, vk, lParam);
    return;
  }
  if (c.edit) SendMessage(c.edit, WM_KEYDOWN, vk, lParam);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even if the combo has no state, so the update region is validated.
  HDC dc = BeginPaint(hwnd, &ps);
  Combo* c = Find(hwnd);
  if (c) {
    RECT r;
    GetClientRect(hwnd, &r);
    RECT field{0, 0, Kind(*c) == CBS_SIMPLE ? r.right : r.right - ButtonWidth(), c->editHeight};
    // A system colour index plus one stands for a brush of that colour. It is used unless the
    // parent returns a brush of its own.
    HBRUSH background(WORD(COLOR_WINDOW + 1));
    if (HWND parent = GetParent(hwnd)) {
      LRESULT b =
          SendMessage(parent, WM_CTLCOLOR, dc.Value(), MAKELPARAM(hwnd.Value(), CTLCOLOR_EDIT));
      if (b) background = HBRUSH(static_cast<WORD>(b));
    }
    // The parent has just run its WM_CTLCOLOR handler, so the old pointer may be stale.
    if ((c = Find(hwnd))) {
      if (!c->edit) {
        bool hilite = c->focused && Kind(*c) == CBS_DROPDOWNLIST;
        FillRect(dc, &field, hilite ? HBRUSH(WORD(COLOR_HIGHLIGHT + 1)) : background);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(hilite ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        std::string text = c->text;
        // The text is read straight from the list, so the field matches the selection even if
        // c->text has not been refreshed.
        if (Kind(*c) == CBS_DROPDOWNLIST) {
          char buf[256] = {};
          LRESULT i = SendMessage(c->list, LB_GETCURSEL, 0, 0);
          LRESULT n = i >= 0 ? SendMessage(c->list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) : -1;
          // The length must leave room for the NUL, so at most 255 characters are read into buf.
          if (n >= 0 && n < static_cast<LRESULT>(sizeof buf))
            SendMessage(c->list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
          text = buf;
        }
        // The field shows the selection in the font the dialog gave the combo.
        HGDIOBJ oldFont = c->font ? SelectObject(dc, c->font) : HGDIOBJ();
        TextOut(dc, 3, 3, text.c_str(), static_cast<int>(text.size()));
        // Puts the old font back, so that the combo's font is not left selected when painting
        // ends.
        if (oldFont) SelectObject(dc, oldFont);
        FrameRect(dc, &field, HBRUSH(WORD(COLOR_WINDOWFRAME + 1)));
      } else {
        FrameRect(dc, &field, HBRUSH(WORD(COLOR_WINDOWFRAME + 1)));
      }
      if (Kind(*c) != CBS_SIMPLE) {
        RECT button{r.right - ButtonWidth(), 0, r.right, c->editHeight};
        FillRect(dc, &button, HBRUSH(WORD(COLOR_BTNFACE + 1)));
        FrameRect(dc, &button, HBRUSH(WORD(COLOR_WINDOWFRAME + 1)));
        int cx = (button.left + button.right) / 2, cy = c->editHeight / 2;
        // Draws a downward arrow in four rows that lose one pixel at each side: 7, 5, 3 and then 1
        // pixel wide.
        for (int i = 0; i < 4; ++i) {
          RECT row{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i};
          FillRect(dc, &row, HBRUSH(WORD(COLOR_BTNTEXT + 1)));
        }
      }
    }
  }
  EndPaint(hwnd, &ps);
}

// The CB_* messages that the list answers as its LB_* twin.
UINT ListTwin(UINT message) {
  // 0 means the message has no twin and is handled by the combo itself. The parameters go to the
  // list unchanged, so a message belongs here only if both forms take the same ones.
  switch (message) {
    case CB_GETCOUNT:
      return LB_GETCOUNT;
    case CB_GETCURSEL:
      return LB_GETCURSEL;
    case CB_GETLBTEXT:
      return LB_GETTEXT;
    case CB_GETLBTEXTLEN:
      return LB_GETTEXTLEN;
    case CB_FINDSTRING:
      return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT:
      return LB_FINDSTRINGEXACT;
    case CB_GETITEMDATA:
      return LB_GETITEMDATA;
    case CB_SETITEMDATA:
      return LB_SETITEMDATA;
    case CB_GETITEMHEIGHT:
      return LB_GETITEMHEIGHT;
    case CB_SETITEMHEIGHT:
      return LB_SETITEMHEIGHT;
    case CB_DELETESTRING:
      return LB_DELETESTRING;
    case CB_DIR:
      return LB_DIR;
    default:
      return 0;
  }
}

LRESULT ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // There is no state before Create, so WM_CREATE comes before the lookup. Messages that arrive
  // earlier, such as WM_NCCREATE, take the default path.
  if (message == WM_CREATE) return Create(hwnd, reinterpret_cast<CREATESTRUCT*>(lParam));
  Combo* c = Find(hwnd);
  if (!c) return DefWindowProc(hwnd, message, wParam, lParam);
  if (UINT twin = ListTwin(message)) {
    LRESULT r = SendMessage(c->list, twin, wParam, lParam);
    if (message == CB_DELETESTRING || message == CB_DIR) {
      // Removing or adding items can change what the field shows, and without an edit child the
      // combo draws the field itself.
      if ((c = Find(hwnd)) && !c->edit) InvalidateRect(hwnd, nullptr, TRUE);
    }
    return r;
  }
  switch (message) {
    case WM_NCCALCSIZE:
      return 0;  // no non-client area: the parts draw their own borders
    case WM_NCPAINT:
      return 0;
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_DESTROY:
      // A popup list is not a child and would outlive the combo. A simple combo's list is left to
      // the normal destruction of children.
      if (IsWindow(c->list) && !(GetWindowLong(c->list, GWL_STYLE) & WS_CHILD))
        DestroyWindow(c->list);
      return 0;
    case WM_NCDESTROY:
      // `c` is invalid from here on, so the code after it uses hwnd alone.
      gCombos.erase(hwnd.Value());
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SIZE:
      Layout(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, which avoids flicker, as Paint fills the field itself.
      return 1;
    case WM_COMMAND: {
      HWND from(LOWORD(lParam));
      if (from == c->list) return FromList(hwnd, HIWORD(lParam));
      // Without an edit the handle is null, so the second test keeps a command with no sender from
      // being taken for one from the edit.
      if (from == c->edit && c->edit) return FromEdit(hwnd, HIWORD(lParam));
      return 0;
    }
    case WM_CTLCOLOR:
      // The parts ask the combo for colours; passing the question on lets the dialog colour them
      // like its other controls.
      if (HWND parent = GetParent(hwnd)) return SendMessage(parent, message, wParam, lParam);
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM: {
      // Owner-drawn items belong to the combo's parent, as ODT_COMBOBOX.
      if (message == WM_DRAWITEM) reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->CtlType = ODT_COMBOBOX;
      if (message == WM_MEASUREITEM)
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlType = ODT_COMBOBOX;
      if (message == WM_DELETEITEM)
        reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->CtlType = ODT_COMBOBOX;
      if (message == WM_COMPAREITEM)
        reinterpret_cast<COMPAREITEMSTRUCT*>(lParam)->CtlType = ODT_COMBOBOX;
      // The list's id means nothing to the parent, so the combo's own id replaces it.
      WPARAM id = static_cast<WPARAM>(GetDlgCtrlID(hwnd));
      if (HWND parent = GetParent(hwnd)) return SendMessage(parent, message, id, lParam);
      return 0;
    }
    case WM_SETFOCUS:
      if (c->edit) {
        // The edit's EN_SETFOCUS then comes back to FromEdit, which sends CBN_SETFOCUS.
        SetFocus(c->edit);
        return 0;
      }
      if (!c->focused) {
        c->focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, CBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS: {
      HWND to(static_cast<WORD>(wParam));
      // With an edit, FromEdit decides when the focus is lost. Without one, focus that moves to
      // the list still counts as inside the combo.
      if (c->edit || to == c->list) return 0;
      if (c->focused) {
        c->focused = false;
        ShowDropDown(hwnd, false);
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, CBN_KILLFOCUS);
      }
      return 0;
    }
    case WM_GETDLGCODE:
      // Keeps the dialog manager from using the arrows and characters for its own navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      KeyDown(hwnd, *c, wParam, lParam);
      return 0;
    case WM_CHAR:
      if (c->edit) return SendMessage(c->edit, message, wParam, lParam);
      OwnChar(hwnd, *c, wParam);
      return 0;
    case WM_KEYUP:
      if (c->edit) return SendMessage(c->edit, message, wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Focus is taken before the list is toggled, and not at all if the combo or a child already
      // has it. Setting it runs other handlers, hence the new lookup below.
      if (GetFocus() != hwnd && !IsChild(hwnd, GetFocus())) SetFocus(hwnd);
      if ((c = Find(hwnd)) && Kind(*c) != CBS_SIMPLE) ShowDropDown(hwnd, !c->dropped);
      return 0;
    case WM_SETTEXT:
      SetText(hwnd, *c, reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case WM_GETTEXT:
      return GetText(hwnd, *c, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH: {
      if (c->edit) return SendMessage(c->edit, WM_GETTEXTLENGTH, 0, 0);
      char buf[1024];
      // Goes through GetText, so a drop-down list first takes its text from the present selection.
      return GetText(hwnd, *c, sizeof buf, buf);
    }
    case WM_SETFONT:
      c->font = HFONT(static_cast<WORD>(wParam));
      if (c->edit) SendMessage(c->edit, WM_SETFONT, wParam, lParam);
      if ((c = Find(hwnd)) && c->list) SendMessage(c->list, WM_SETFONT, wParam, lParam);
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(c->font.Value());
    case WM_ENABLE:
      if (c->edit) EnableWindow(c->edit, wParam != 0);
      if ((c = Find(hwnd)) && c->list) EnableWindow(c->list, wParam != 0);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      // CB_ADDSTRING does not use wParam, while CB_INSERTSTRING passes the position in it.
      LRESULT r = message == CB_ADDSTRING ? SendMessage(c->list, LB_ADDSTRING, 0, lParam)
                                          : SendMessage(c->list, LB_INSERTSTRING, wParam, lParam);
      return r == LB_ERRSPACE ? CB_ERRSPACE : r;
    }
    case CB_RESETCONTENT:
      SendMessage(c->list, LB_RESETCONTENT, 0, 0);
      // The field would otherwise still show an item that no longer exists.
      if ((c = Find(hwnd))) SetText(hwnd, *c, "");
      return CB_OKAY;
    case CB_SETCURSEL: {
      // The field is updated here because the program made the change; FromList does it when the
      // user selects an item.
      LRESULT r = SendMessage(c->list, LB_SETCURSEL, wParam, 0);
      ShowSelection(hwnd);
      return r;
    }
    case CB_SELECTSTRING: {
      LRESULT r = SendMessage(c->list, LB_SELECTSTRING, wParam, lParam);
      if (r != LB_ERR) ShowSelection(hwnd);
      return r;
    }
    case CB_LIMITTEXT:
      // Kept here as well as in the edit, because SetText and OwnChar apply it themselves.
      c->limit = wParam;
      if (c->edit) SendMessage(c->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETEDITSEL:
      if (c->edit) return SendMessage(c->edit, EM_GETSEL, 0, 0);
      return c->edit ? 0 : CB_ERR;
    case CB_SETEDITSEL:
      if (c->edit) return SendMessage(c->edit, EM_SETSEL, 0, lParam);
      return CB_ERR;
    case CB_SHOWDROPDOWN:
      ShowDropDown(hwnd, wParam != 0);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return CB_ERR;
      GetWindowRect(hwnd, r);
      // The rectangle includes the list even while it is closed: a field 22 high with a 78 high
      // list gives 100.
      if (Kind(*c) != CBS_SIMPLE) r->bottom += c->dropHeight;
      return CB_OKAY;
    }
    case CB_SETEXTENDEDUI:
      c->extendedUi = wParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return c->extendedUi ? TRUE : FALSE;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterComboBoxClass() {
  // CS_DBLCLKS makes a quick second click arrive as WM_LBUTTONDBLCLK, which toggles the list like
  // a single one.
  RegisterControlClass("COMBOBOX", ComboProc, CS_DBLCLKS, IDC_ARROW);
}

}  // namespace platform::user
