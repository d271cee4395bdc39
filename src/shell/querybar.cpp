// The query bar: its children, the history in the settings, the query
// line's keys and the run of a typed query.
#include "shell/querybar.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <span>

#include "ctl3d.h"
#include "querydlg/clause_dialogs.h"
#include "querydlg/query_common.h"
#include "search/result_navigator.h"
#include "search/search_engine.h"
#include "shell/button_painter.h"
#include "shell/command_table.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "shell/toolbar.h"
#include "store/docfile.h"
#include "store/record_cache.h"
#include "user_controls.h"
#include "user_lists.h"
#include "view/caret_context.h"
#include "view/docwindow.h"

// Runs a child window that holds a combo box, a push button and painted toggle buttons, and turns
// the text typed there into a search. Creation replaces the window procedures of the combo's edit
// and of the push button, so that Enter and presses in help mode are seen before the standard
// control code acts on them. Enter and the push button both end in RunFromBar, which expects the
// query in QueryText. The child handles, the saved procedures and the button records are shared by
// the whole file and serve one bar at a time. WM_CLOSE is the path that saves the history and
// undoes the subclassing; WM_DESTROY then clears the handles and frees the brush.
HWND QueryBarWindow;
// RunFromBar sets this back to the document header's fuzzy default after each run, which is what
// limits a pressed button to one search.
BYTE FuzzyToggle = 0;

namespace {

constexpr WORD kQueryLineId = 1237;
constexpr WORD kSearchButtonId = 1;
constexpr WORD kFuzzySearch = 6475;
constexpr WORD kHelpModeCommand = 8205;
constexpr DWORD kLineHelpContext = 311;
// The line holds 180 characters; "Suche" copies one less.
constexpr int kLineLimit = 180;
constexpr int kHistoryValueSize = 180;

constexpr UINT kProductNameString = 8;
constexpr UINT kFontFaceString = 268;
constexpr UINT kSettingsNameString = 19;
constexpr UINT kHistorySectionString = 23040;
constexpr UINT kEmptyLineString = 23215;
constexpr UINT kSearchTextString = 23221;
constexpr UINT kButtonClassString = 22;
constexpr UINT kComboClassString = 22562;

// Keyed by command id and kept apart from the button records, so a state can be set before the bar
// exists and is still known after it has been destroyed.
std::map<WORD, WORD>& States() {
  static std::map<WORD, WORD> states;
  return states;
}
BOOL gSearchRunButtonEnabled = FALSE;

// The bar's two toggle buttons (exact and fuzzy search), laid out from
// SearchButtonLayout.
constexpr int kSearchButtonSlots = 4;
ToolButton gButtons[kSearchButtonSlots];
int gButtonCount = 0;

// Covers just the slots in use. It points into gButtons itself, so what a helper changes through
// it changes the bar's own records.
std::span<ToolButton> Buttons() {
  return std::span(gButtons, std::size_t(gButtonCount));
}

HWND gLine;
HWND gEdit;
HWND gSearchButton;
WNDPROC gEditProc;
WNDPROC gButtonProc;
HBRUSH gFaceBrush;
WORD gFocusClick = 0;

// The profile functions look in the Windows directory only when the name has no path, so a loaded
// name with a separator, or an empty one, is replaced.
void SettingsName(LPSTR buffer, int size) {
  LoadTextOr(kSettingsNameString, buffer, size, "ZADEVOZ.INI");
  // The bare file name: the copy in the Windows directory.
  if (std::strchr(buffer, '\\') || std::strchr(buffer, '/') || buffer[0] == 0)
    lstrcpyn(buffer, "ZADEVOZ.INI", size);
}

void HistorySection(LPSTR buffer, int size) {
  LoadTextOr(kHistorySectionString, buffer, size, "Commandline Search List");
}

// Keys run from "0" to "19", and each text is appended to the unsorted list, so key 0 ends up at
// the top. Empty values are skipped and the later entries move up.
void ReadHistory(HWND line) {
  char settings[64], section[64];
  SettingsName(settings, sizeof settings);
  HistorySection(section, sizeof section);
  for (int i = 0; i < kQueryHistoryCount; ++i) {
    char key[8], value[kHistoryValueSize] = "";
    std::snprintf(key, sizeof key, "%d", i);
    GetPrivateProfileString(section, key, "", value, sizeof value, settings);
    if (value[0]) SendMessage(line, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value));
  }
}

void WriteHistory(HWND line) {
  char settings[64], section[64];
  SettingsName(settings, sizeof settings);
  HistorySection(section, sizeof section);
  LRESULT count = SendMessage(line, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = SendMessage(line, CB_GETLBTEXTLEN, WPARAM(i), 0);
    // CB_GETLBTEXT takes no buffer size, so the length must be checked first: 180 characters plus
    // the terminator just fit the 181 bytes of `text`, and a longer entry is passed over. The test
    // also drops CB_ERR, which is negative.
    if (length <= 0 || length >= kLineLimit + 1) continue;
    char text[kLineLimit + 1] = "";
    SendMessage(line, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    if (!text[0]) continue;
    char key[8];
    std::snprintf(key, sizeof key, "%d", static_cast<int>(i));
    WritePrivateProfileString(section, key, text, settings);
  }
}

// The text goes to the top unless an entry equal to it (ignoring case) is
// there already; the oldest entry gives way to a new one in a full list.
void AddToHistory(LPCSTR text) {
  if (!gLine) return;
  // Index -1 makes the search cover the whole list from its first entry.
  if (SendMessage(gLine, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text)) != CB_ERR)
    return;
  LRESULT count = SendMessage(gLine, CB_GETCOUNT, 0, 0);
  // New texts go in at index 0, so the last entry is the oldest. With 20 entries, index 19 is
  // deleted first and the list is back at 20 after the insertion.
  if (count >= kQueryHistoryCount) SendMessage(gLine, CB_DELETESTRING, WPARAM(count - 1), 0);
  SendMessage(gLine, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Steps 5 to 8 of a run from the bar: history, the run with the fuzzy
// button's one-search rule, the fuzzy button, focus and repaint.
void RunFromBar() {
  AddToHistory(QueryText);
  // The header's own default is saved before the button's value takes its place for the length of
  // RunQuery. With a default of 0 and the button down, the run sees 1; afterwards header and
  // FuzzyToggle are both 0 and the button is unchecked.
  BYTE fuzzyDefault = HeaderByte(header_field::kFuzzyDefault);
  SetHeaderByte(header_field::kFuzzyDefault, FuzzyToggle);
  QueryBarRun = 1;
  RunQuery();
  QueryBarRun = 0;
  FuzzyToggle = fuzzyDefault;
  SetHeaderByte(header_field::kFuzzyDefault, fuzzyDefault);
  if (FuzzyToggle == 1) {
    CheckSearchCommand(kFuzzySearch);
  } else {
    UncheckSearchCommand(kFuzzySearch);
  }
  if (CurrentDocWindow && IsWindow(CurrentDocWindow)) {
    // While a result navigator exists the focus is left alone; the document window is repainted in
    // either case.
    if (!ResultNavigator) SetFocus(CurrentDocWindow);
    InvalidateDocWindow(nullptr);
  }
}

void ClearQueryText() {
  std::size_t n = QueryTextCapacity() < std::size_t(kLineLimit) ? QueryTextCapacity() : kLineLimit;
  std::memset(QueryText, 0, n);
}

// Takes up to `limit` characters of the line into QueryText.
void CopyLineToQueryText(int limit) {
  // Clearing first leaves an empty query when there is no line to read from.
  ClearQueryText();
  int room = static_cast<int>(QueryTextCapacity());
  // The extra one is for the terminator, which GetWindowText counts in its size. A limit of 179
  // gives room for 180 bytes, unless QueryText itself is smaller.
  if (limit + 1 < room) room = limit + 1;
  if (gLine) GetWindowText(gLine, QueryText, room);
  QueryText[room - 1] = 0;
}

// An empty line asks for the query in the word dialog (its fuzzy option
// starts as the fuzzy button stands); a typed line becomes the word
// dialog's clause, so that the dialog reopens from it.
void RunFromSearchButton() {
  CopyLineToQueryText(kLineLimit - 1);
  // Stands for an accepted dialog, so that a typed line passes the check on `result` without one
  // being shown.
  int result = 1;
  if (!QueryText[0]) {
    result = RunWordDialog(QueryBarWindow, FuzzyToggle);
  } else {
    lstrcpyn(WordQueryClause, QueryText, kWordClauseSize);
  }
  if (result <= 0) return;
  // Tested after the dialog, so it is the document window current by then that counts.
  // CanLeaveDocument is asked last, and only when there is a window.
  if (!CurrentDocWindow || !IsWindow(CurrentDocWindow) || !CanLeaveDocument()) return;
  ClearQueryText();
  // Both branches meet in WordQueryClause. lstrcpyn counts the terminator in its size, so the
  // smaller of the two buffer sizes bounds the copy, and the line then shows exactly the text that
  // is run.
  lstrcpyn(QueryText, WordQueryClause, static_cast<int>(std::min<std::size_t>(QueryTextCapacity(), kWordClauseSize)));
  SetWindowText(gLine, QueryText);
  RunFromBar();
}

// Leaves help mode for a press on the line or on "Suche" and opens their
// help context.
void LeaveHelpModeForPress() {
  // The flag, the menu tick and the toolbar button all show the same mode and have to change
  // together. Callers return 0 afterwards, so the press itself has no other effect.
  HelpMode = 0;
  if (FrameWindow) CheckMenuItem(GetMenu(FrameWindow), kHelpModeCommand, MF_BYCOMMAND | MF_UNCHECKED);
  SetToolbarButtonState(kHelpModeCommand, kButtonUp);
  if (HelpFilePath[0]) WinHelp(FrameWindow, HelpFilePath, HELP_CONTEXT, kLineHelpContext);
}

int FontHeight() {
  HDC dc = GetDC(HWND());
  // Converts 8 points to pixels: at 96 dots per inch, 8 * 96 / 72 rounds to 11, giving -11. The
  // minus sign asks for the height of the characters without the internal leading.
  int height = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(HWND(), dc);
  return height;
}

void PlaceLine(int width, int height) {
  // A combo box's height includes its dropped list, hence the added 198. In a bar 400 wide the
  // line is 283 wide and ends at 348, just left of the toggle buttons.
  if (gLine) MoveWindow(gLine, 65, 2, width - 52 - 65, height + 198, TRUE);
  if (gSearchButton) MoveWindow(gSearchButton, 5, 1, 58, height - 4, TRUE);
}

// A bar button keeps its down and disabled state when the bar is laid out
// again for a new width.
void LayoutButtonsFrom(int right) {
  ToolButton before[kSearchButtonSlots];
  // The records are copied before they are reset, because their states are looked up by id further
  // down.
  std::copy(std::begin(gButtons), std::end(gButtons), before);
  int beforeCount = gButtonCount;
  for (ToolButton& b : gButtons) b = ToolButton{};
  gButtonCount = 0;
  // A layout that begins with a separator puts the first button at right - 49 and the next at
  // right - 26: 7 is added before the first one and 23 after it.
  int x = right - 56;
  for (BYTE index : SearchButtonLayout) {
    if (index == kLayoutEnd) break;
    if (index == kLayoutSeparator) {
      x += 7;
      continue;
    }
    // An index outside the command table, or one more button than there are slots, is skipped
    // without moving x.
    if (index >= kSearchCommandCount || gButtonCount >= kSearchButtonSlots) continue;
    ToolButton& b = gButtons[gButtonCount++];
    b = PlacedButton(SearchCommandTable[index], x, 1, 23);
    for (int i = 0; i < beforeCount; ++i) {
      if (before[i].id == b.id) {
        b.down = before[i].down;
        b.disabled = before[i].disabled;
      }
    }
    x += 23;
  }
}

LRESULT OnCreate(HWND hwnd) {
  HINSTANCE instance = ProgramInstanceHandle;
  char comboClass[16], buttonClass[16];
  LoadTextOr(kComboClassString, comboClass, sizeof comboClass, "COMBOBOX");
  LoadTextOr(kButtonClassString, buttonClass, sizeof buttonClass, "button");
  gLine = CreateWindow(comboClass, nullptr,
                       WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                       65, 2, 100, 200, hwnd, HMENU(kQueryLineId), instance, nullptr);
  Ctl3dSubclassCtl(gLine);
  POINT inside{5, 3};
  gEdit = ChildWindowFromPoint(gLine, inside);
  // ChildWindowFromPoint returns the combo box itself when no child lies at the point. Subclassing
  // that would put the edit's procedure on the wrong window, so the first child is taken instead.
  if (gEdit == gLine) gEdit = HWND();
  if (!gEdit) gEdit = GetWindow(gLine, GW_CHILD);
  ReadHistory(gLine);
  if (gEdit) {
    // The old procedure has to be stored before the new one is installed, since COMMANDLINEWNDPROC
    // passes messages on through it at once.
    gEditProc = reinterpret_cast<WNDPROC>(GetWindowLong(gEdit, GWL_WNDPROC));
    SetWindowLong(gEdit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(COMMANDLINEWNDPROC));
  }
  SendMessage(gLine, CB_LIMITTEXT, kLineLimit, 0);

  char face[32];
  LoadTextOr(kFontFaceString, face, sizeof face, "Helv");
  LOGFONT lf{};
  lf.lfHeight = FontHeight();
  lf.lfWeight = FW_BOLD;
  lstrcpyn(lf.lfFaceName, face, sizeof lf.lfFaceName);
  // OnDestroy leaves the font alone, so one made for an earlier bar is released here before its
  // handle is overwritten.
  if (QueryBarFont) DeleteObject(QueryBarFont);
  QueryBarFont = CreateFontIndirect(&lf);
  int textHeight = 16;
  if (HDC dc = GetDC(hwnd)) {
    HGDIOBJ old = SelectObject(dc, QueryBarFont);
    TEXTMETRIC tm{};
    if (GetTextMetrics(dc, &tm)) textHeight = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
  }
  RECT r{};
  GetWindowRect(hwnd, &r);
  // The bar takes its height from the font: 16 gives 29. A changed size sends WM_SIZE at this
  // point, when the line exists but the push button does not, so PlaceLine tests each handle.
  SetWindowPos(hwnd, HWND(), 0, 0, r.right - r.left, textHeight + 13, SWP_NOMOVE | SWP_NOZORDER);
  SendMessage(gLine, WM_SETFONT, QueryBarFont.Value(), FALSE);

  char caption[32];
  LoadTextOr(kSearchTextString, caption, sizeof caption, "Suche");
  gSearchButton = CreateWindow(buttonClass, caption, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 5, 1, 58,
                               textHeight + 13 - 4, hwnd, HMENU(kSearchButtonId), instance, nullptr);
  gButtonProc = reinterpret_cast<WNDPROC>(GetWindowLong(gSearchButton, GWL_WNDPROC));
  SetWindowLong(gSearchButton, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(CO_LINEBUTTONSUBPROC));
  SendMessage(gSearchButton, WM_SETFONT, QueryBarFont.Value(), FALSE);
  gFaceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  BuildSearchButtons();
  LayoutSearchButtons(hwnd);
  return 0;
}

// The original procedures go back and the history is read out while the children still exist.
// DestroyWindow comes last because it leads to OnDestroy, which clears the handles and procedures
// needed here.
void OnClose(HWND hwnd) {
  if (gSearchButton && gButtonProc)
    SetWindowLong(gSearchButton, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(gButtonProc));
  if (gEdit && gEditProc) SetWindowLong(gEdit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(gEditProc));
  if (gLine) {
    WriteHistory(gLine);
    SendMessage(gLine, CB_RESETCONTENT, 0, 0);
  }
  DestroyWindow(hwnd);
}

void OnDestroy() {
  for (ToolButton& b : gButtons) b = ToolButton{};
  gButtonCount = 0;
  gLine = gEdit = gSearchButton = HWND();
  gEditProc = gButtonProc = nullptr;
  if (gFaceBrush) DeleteObject(gFaceBrush);
  gFaceBrush = HBRUSH();
  QueryBarWindow = HWND();
}

// In the 16-bit form of WM_CTLCOLOR the high word of lParam is the kind of control and the low
// word its window. The returned brush still belongs to the bar and has to live until OnDestroy.
LRESULT OnCtlColor(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HDC dc(static_cast<WORD>(wParam));
  switch (HIWORD(lParam)) {
    case CTLCOLOR_EDIT:
    case CTLCOLOR_BTN:
    case CTLCOLOR_STATIC:
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return static_cast<LRESULT>(gFaceBrush.Value());
    case CTLCOLOR_LISTBOX: {
      HWND list(LOWORD(lParam));
      // Style bit 1 is LBS_NOTIFY. It selects only the colour behind the text; the brush is the
      // same either way.
      bool notify = (GetWindowLong(list, GWL_STYLE) & 1) != 0;
      SetBkColor(dc, GetSysColor(notify ? COLOR_WINDOW : COLOR_BTNFACE));
      return static_cast<LRESULT>(gFaceBrush.Value());
    }
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

void OnPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  PaintBarLines(hwnd, dc);
  PaintBarButtons(dc, Buttons());
  EndPaint(hwnd, &ps);
}

void OnButtonUp(HWND hwnd, LPARAM lParam) {
  WORD state = 0;
  int clicked = BarButtonUp(hwnd, Buttons(), lParam, &state);
  // A negative index or a state of 0 leaves the remembered states as they were.
  if (clicked >= 0 && state) States()[gButtons[clicked].id] = state;
}

}  // namespace

void SetSearchButtonState(WORD id, WORD state) {
  // Remembered before the window is looked at, so the state counts even when there is no bar or no
  // button with this id.
  States()[id] = state;
  if (!QueryBarWindow || !IsWindow(QueryBarWindow)) return;
  for (int i = 0; i < gButtonCount; ++i) {
    if (gButtons[i].id == id) {
      // The message carries the button's position in gButtons, not its command id.
      SendMessage(QueryBarWindow, UM_SETBUTTONSTATE, WPARAM(i), LPARAM(state));
      return;
    }
  }
}

void LayoutSearchButtons(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  LayoutButtonsFrom(r.right);
}

std::span<const ToolButton> SearchButtons() {
  return std::span<const ToolButton>(gButtons, std::size_t(gButtonCount));
}

WORD SearchButtonState(WORD id) {
  // Looked up with find, because operator[] would add an entry for an id that was merely asked
  // about.
  auto it = States().find(id);
  return it == States().end() ? 0 : it->second;
}

void ResetSearchButtonStates() {
  States().clear();
  gSearchRunButtonEnabled = FALSE;
}

HWND QueryBarEditField() {
  if (!QueryBarWindow || !IsWindow(QueryBarWindow)) return HWND();
  return gEdit && IsWindow(gEdit) ? gEdit : HWND();
}

HWND QueryBarLine() {
  if (!QueryBarWindow || !IsWindow(QueryBarWindow)) return HWND();
  return gLine && IsWindow(gLine) ? gLine : HWND();
}

void EnableSearchRunButton(BOOL enable) {
  gSearchRunButtonEnabled = enable ? TRUE : FALSE;
  if (gSearchButton && IsWindow(gSearchButton)) EnableWindow(gSearchButton, gSearchRunButtonEnabled);
}

BOOL SearchRunButtonEnabled() {
  return gSearchRunButtonEnabled;
}

LRESULT CO_LINEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The shared button code sees each message first, so the cases below get only what it leaves
  // unhandled.
  if (HandleBarButtonMessage(hwnd, Buttons(), gFaceBrush, message, wParam, lParam)) return 0;
  switch (message) {
    case WM_CREATE:
      return OnCreate(hwnd);
    case WM_SIZE:
      PlaceLine(LOWORD(lParam), HIWORD(lParam));
      if (gLine) InvalidateRect(gLine, nullptr, TRUE);
      LayoutButtonsFrom(LOWORD(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      if (gLine) SetFocus(gLine);
      return 0;
    case WM_PAINT:
      OnPaint(hwnd);
      return 0;
    case WM_LBUTTONUP:
      OnButtonUp(hwnd, lParam);
      return 0;
    case WM_CTLCOLOR:
      return OnCtlColor(hwnd, message, wParam, lParam);
    case WM_COMMAND:
      // Only the control id is tested. Notifications from the combo box have another id and go on
      // to DefWindowProc.
      if (LOWORD(wParam) == kSearchButtonId) {
        RunFromSearchButton();
        return 0;
      }
      break;
    case WM_CLOSE:
      OnClose(hwnd);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT COMMANDLINEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that leave the switch by `break` reach the original edit procedure through this; a
  // plain return of 0 swallows them.
  auto base = [&] { return CallWindowProc(gEditProc, hwnd, message, wParam, lParam); };
  switch (message) {
    case WM_SETFOCUS:
      // Marks that the next click is the one that brought the focus; its release selects the whole
      // text. A key pressed in between clears the mark, so later clicks place the caret as usual.
      gFocusClick = 1;
      break;
    case WM_KEYDOWN:
      gFocusClick = 0;
      if (wParam == VK_INSERT) {
        InsertMode = InsertMode ? 0 : 1;
        ShowReadyMessage();
      }
      break;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      if (gFocusClick) {
        // The edit handles the release first, so that the selection set afterwards is the one that
        // stays. The 16-bit EM_SETSEL takes the start in the low word and the end in the high word
        // of lParam.
        LRESULT result = base();
        gFocusClick = 0;
        SendMessage(hwnd, EM_SETSEL, 0, MAKELPARAM(0, GetWindowTextLength(hwnd)));
        return result;
      }
      break;
    case WM_MOUSEMOVE:
      ShowModeMessage();
      break;
    case WM_LBUTTONDOWN:
      if (HelpMode) {
        LeaveHelpModeForPress();
        return 0;
      }
      break;
    case WM_CHAR: {
      bool docWindow = CurrentDocWindow && IsWindow(CurrentDocWindow);
      if (wParam == VK_ESCAPE) {
        if (docWindow) SetFocus(CurrentDocWindow);
        return 0;
      }
      if (wParam == VK_RETURN) {
        CopyLineToQueryText(kLineLimit);
        // The hint appears only when there is a document to search. Without a document window,
        // Enter copies the text and does nothing more.
        if (docWindow && !QueryText[0]) {
          char text[256], caption[64];
          LoadTextOr(kEmptyLineString, text, sizeof text,
                     "Geben Sie das gesuchte Wort oder den Ausdruck in die Abfragezeile ein und "
                     "best\xE4tigen Sie mit der Eingabetaste.");
          LoadTextOr(kProductNameString, caption, sizeof caption, "Noctil");
          MessageBox(FrameWindow, text, caption, MB_OK);
          SetFocus(hwnd);
          return base();
        }
        if (docWindow && CanLeaveDocument()) RunFromBar();
        return 0;
      }
      // Overtype mode. Backspace (8) and the full stop keep the edit's own handling.
      if (InsertMode == 0 && wParam != 8 && wParam != '.') {
        DWORD sel = static_cast<DWORD>(SendMessage(hwnd, EM_GETSEL, 0, 0));
        // With nothing selected, the selection is widened over the next character, so that the
        // typed one replaces it: a caret at 3 selects 3 to 4. An existing selection is replaced as
        // it stands.
        if (LOWORD(sel) == HIWORD(sel))
          SendMessage(hwnd, EM_SETSEL, 0, MAKELPARAM(LOWORD(sel), LOWORD(sel) + 1));
        char typed[2] = {static_cast<char>(wParam), 0};
        SendMessage(hwnd, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(typed));
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return base();
}

LRESULT CO_LINEBUTTONSUBPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Taking the press here keeps the button from starting a click, so no WM_COMMAND follows and no
  // search runs.
  if (message == WM_LBUTTONDOWN && HelpMode) {
    LeaveHelpModeForPress();
    return 0;
  }
  return CallWindowProc(gButtonProc, hwnd, message, wParam, lParam);
}
