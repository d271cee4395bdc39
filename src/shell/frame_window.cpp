// The frame window (see frame_window.h).
#include "shell/frame_window.h"

#include <cstdio>
#include <cstring>

#include "report/printing.h"
#include "search/result_navigator.h"
#include "shell/about_box.h"
#include "shell/command_dispatch.h"
#include "shell/frame.h"
#include "shell/message_helpers.h"
#include "shell/open_document.h"
#include "shell/querybar.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "shell/toolbar.h"
#include "shell/winmain.h"
#include "store/doc_context.h"
#include "store/record_cache.h"
#include "view/colours_zoom.h"
#include "view/docwindow.h"
#include "view/find_dialog.h"
#include "view/ole_client.h"

#include "ctl3d.h"
#include "ddeml.h"

// Runs the frame window: FRAMEWNDPROC receives its messages and passes them to helpers for layout,
// menus, timers, help and closing. Creation restores the saved placement, makes the children and
// starts DDE; closing saves the placement first. Help works in stages through shared flags: a menu
// selection records the highlighted item, F1 sets MenuHelpPending, and a posted Return makes the
// menu deliver the command. Menu states and auto-scroll both work on the selection variables
// shared with the document window.
HWND ToolbarWindow;
HWND StatusLineWindow;
char HelpFilePath[260];
DWORD DdeInstance = 0;
WORD InsertMode = 0;
WORD StatusCapsLock = 0;
WORD StatusNumLock = 0;

namespace {

constexpr WPARAM kOpenCommand = 1200;
constexpr WPARAM kFirstRecentCommand = 1931;
constexpr WPARAM kLastRecentCommand = 1934;
constexpr WPARAM kExitCommand = 1940;
constexpr WPARAM kCloseAllCommand = 18200;
constexpr WPARAM kCloseNavigatorCommand = 19999;
constexpr WPARAM kZoomDialogCommand = 2695, kZoomInCommand = 2696, kZoomOutCommand = 2697;
constexpr WPARAM kHelpModeCommand = 8205;
constexpr WPARAM kAboutCommand = 8250;
constexpr LRESULT kCloseRefused = 15;
constexpr UINT kAutoScrollTimer = 2;
constexpr UINT kHelpFileString = 27;
constexpr UINT kDdeFailedString = 23340;
constexpr UINT kDdeCaptionString = 23193;
constexpr UINT kMaximizedKeyString = 66;
constexpr UINT kSettingsNameString = 19;
// The menu commands whose state follows the selection.
constexpr UINT kCopyCommand = 2200, kHyperFilesCommand = 4362, kHyperRangeCommand = 4363;
constexpr UINT kMarkedTextExport = 1906, kFindAgainCommand = 2440;

bool gHookInstalled = false;
// The hook procedure that was installed before ours. DefHookProc takes its address to pass
// messages on.
HOOKPROC gNextHook = nullptr;
UINT gFindReplaceMessage = 0;
UINT gCommDlgHelpMessage = 0;

// The query bar's own children, as far as the frame needs them: its
// drop-down list of queries and its edit field. None until the bar exists.
HWND FindChildOfClass(HWND parent, LPCSTR className) {
  if (!parent || !IsWindow(parent)) return HWND();
  // Depth-first search: a child is compared before its own children, and the first match in window
  // order is returned. Class names compare without regard to case.
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char name[32];
    GetClassName(w, name, sizeof name);
    if (lstrcmpi(name, className) == 0) return w;
    if (HWND inner = FindChildOfClass(w, className)) return inner;
  }
  return HWND();
}

HWND QueryBarEdit() { return FindChildOfClass(QueryBarWindow, "edit"); }

void CloseQueryDropDown() {
  if (HWND combo = FindChildOfClass(QueryBarWindow, "combobox"))
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

void MoveIfThere(HWND window, int x, int y, int cx, int cy) {
  if (window && IsWindow(window)) MoveWindow(window, x, y, cx, cy, TRUE);
}

int QueryBarHeight() {
  if (!QueryBarWindow || !IsWindow(QueryBarWindow)) return 0;
  // The window rectangle includes the borders, which the layout needs. Without a bar the height is
  // 0.
  RECT r{};
  GetWindowRect(QueryBarWindow, &r);
  return r.bottom - r.top;
}

int StatusTextHeight() { return StatusLineHeight(); }

// The program runs without DDE when its instance cannot be made.
void OnCreate(HWND hwnd) {
  // Resizing here can bring a WM_SIZE before the children exist; LayoutFrameChildren copes because
  // MoveIfThere skips windows that are not there.
  RestoreFramePlacement(hwnd);
  CreateFrameChildren(hwnd);
  PFNCALLBACK callback = MakeProcInstance(DDECALLBACK, platform::ProgramInstance());
  if (DdeInitialize(&DdeInstance, callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
    DdeInstance = 0;
    char text[256], caption[256];
    LoadText(kDdeFailedString, text, sizeof text);
    LoadText(kDdeCaptionString, caption, sizeof caption);
    MessageBox(FrameWindow, text, caption, MB_ICONEXCLAMATION | MB_OK);
  }
}

LRESULT OnSetFocus(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The path is rebuilt whenever the frame gets the focus, from the program's own directory, so it
  // does not depend on the current directory.
  RebuildHelpFilePath();
  // WM_ACTIVATEAPP noted that the edit field had the focus on leaving the program. Returning early
  // keeps the default handling from giving the focus to the MDI client instead.
  if (QueryEditHadFocus == 1) {
    if (HWND edit = QueryBarEdit()) {
      SetFocus(edit);
      return 1;
    }
  }
  return DefaultFrameResult(hwnd, message, wParam, lParam);
}

LRESULT OnNonClientDown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // Outside help mode, or on a part without a help context, the click keeps its normal effect. In
  // the second case help mode stays on.
  int context = HelpMode ? NonClientHelpContext(static_cast<int>(wParam)) : 0;
  if (!context) return DefWindowProc(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
  EndHelpModeWithHelp(context);
  return 0;
}

// A change an OLE server posted names an object; objects live only in
// the windows' object tables, and none is kept there yet, so a posted
// object is never found and the message is dropped.
void OnOleChanged(LPARAM lParam) {
  OnOleObjectChanged(lParam);
}

// Menu help: `item` is a command of `menu` (directly or in a nested popup)
// or a popup's handle. Returns true when the walk is done.
bool HelpForPopupItem(HMENU popup, WORD item) {
  int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    HMENU nested = GetSubMenu(popup, i);
    if (nested) {
      // WM_MENUSELECT reports a popup by its handle rather than by an id, so the handle value is
      // compared with the item.
      if (nested.Value() == item) {
        MenuHelpPending = 0;
        if (HelpFilePath[0]) WinHelp(FrameWindow, HelpFilePath, HELP_INDEX, 0);
        return true;
      }
      int n = GetMenuItemCount(nested);
      for (int j = 0; j < n; ++j) {
        if (GetMenuItemID(nested, j) != item) continue;
        bool greyed = GetMenuState(nested, j, MF_BYPOSITION) & MF_GRAYED;
        // A greyed item cannot be chosen with Return, so no command would come to use up the flag;
        // it is cleared and no key is posted. For an enabled item the Return makes the open menu
        // send the WM_COMMAND that becomes help.
        MenuHelpPending = greyed ? 0 : 1;
        if (!greyed) PostMessage(FrameWindow, WM_KEYDOWN, VK_RETURN, 0);
        return true;
      }
      continue;
    }
    if (GetMenuItemID(popup, i) != item) continue;
    bool greyed = GetMenuState(popup, i, MF_BYPOSITION) & MF_GRAYED;
    MenuHelpPending = greyed ? 0 : 1;
    if (!greyed) PostMessage(FrameWindow, WM_KEYDOWN, VK_RETURN, 0);
    return true;
  }
  return false;
}

// Sets the menu item and the toolbar button together, so that the two do not disagree about a
// command.
void Enable(HMENU menu, UINT id) {
  EnableMenuCommand(menu, id, MF_ENABLED);
  SetToolbarButtonState(static_cast<WORD>(id), kButtonEnabled);
}

void Grey(HMENU menu, UINT id) {
  EnableMenuCommand(menu, id, MF_GRAYED);
  SetToolbarButtonState(static_cast<WORD>(id), kButtonDisabled);
}

// Whether find in document holds a text to search for again.
bool HaveFindText() { return FindWhatText[0] != 0; }

// Timer 2 moves the view two lines at a time while a drag selection is
// held beyond the window.
void StopAutoScroll(HWND frame) {
  // The timer and its flag go together, since AutoScrollActive tells other code whether the timer
  // runs.
  KillTimer(frame, kAutoScrollTimer);
  AutoScrollActive = 0;
}

void AutoScrollStep(HWND frame) {
  // The drag is over or its window is gone, so the timer has nothing left to move.
  if (MouseState == 0 || !CurrentDocWindow || !IsWindow(CurrentDocWindow)) {
    StopAutoScroll(frame);
    return;
  }
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(CurrentDocWindow, &p);
  RECT client{};
  GetClientRect(CurrentDocWindow, &client);
  int step = 0;
  if (p.y >= client.bottom && TopLine < LastLine) {
    // Stops once the last line is in view: with TopLine 80, 20 lines shown and LastLine 99, 80 +
    // 20 - 1 reaches 99.
    if (AutoScrollActive && TopLine + DocWindowLinesShown(CurrentDocWindow) - 1 >= LastLine) {
      StopAutoScroll(frame);
      return;
    }
    step = 2;
  } else if (p.y < client.top && TopLine > 0) {
    step = -2;
  } else {
    StopAutoScroll(frame);
    return;
  }
  // Keeps line numbers within 0 to LastLine near the ends: with LastLine 99, a caret on 98 moves
  // to 99, not 100.
  auto clamp = [](int v) { return v < 0 ? 0 : (v > LastLine ? LastLine : v); };
  TopLine = clamp(TopLine + step);
  CaretLine = clamp(CaretLine + step);
  CaretLineLength = DisplayLineLength(CaretLine);
  // The caret may have come to a shorter line, so its column is pulled back to that line's end.
  if (CaretColumn > CaretLineLength) CaretColumn = CaretLineLength;
  // While DragPending is set the selection's end stays put; otherwise it moves with the view and
  // the selection grows.
  if (!DragPending) {
    SelExtentLine = clamp(SelExtentLine + step);
    if (SelExtentColumn > CaretLineLength) SelExtentColumn = CaretLineLength;
  }
  InvalidateDocWindow(nullptr);
  if (step > 0) UpdateWindow(frame);
}

}  // namespace

HDDEDATA DDECALLBACK(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) {
  // DDE was started as client only, and no transaction is handled here; 0 is the answer to them
  // all.
  return 0;
}

LRESULT DefaultFrameResult(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefFrameProc(frame, MdiClient, message, wParam, lParam);
}

LRESULT FRAMEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Registered messages get their numbers at run time, so they cannot be case labels. They are
  // fetched once, on the first message, and compared before the switch.
  if (!gCommDlgHelpMessage) gCommDlgHelpMessage = RegisterWindowMessage("commdlg_help");
  if (!gFindReplaceMessage) gFindReplaceMessage = RegisterWindowMessage("commdlg_FindReplace");
  if (message == gCommDlgHelpMessage) {
    if (HelpFilePath[0]) WinHelp(hwnd, HelpFilePath, HELP_CONTEXT, CommonDialogHelpContext);
  } else if (message == UM_OLECHANGED) {
    OnOleChanged(lParam);
  } else if (message == gFindReplaceMessage) {
    return OnFindReplaceMessage(hwnd, message, wParam, lParam);
  }
  switch (message) {
    case WM_CREATE:
      OnCreate(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_MOVE:
      CloseQueryDropDown();
      return DefaultFrameResult(hwnd, message, wParam, lParam);
    case WM_SIZE:
      LayoutFrameChildren(hwnd, wParam, lParam);
      return 0;
    case WM_SETFOCUS:
      return OnSetFocus(hwnd, message, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn, but the BeginPaint and EndPaint pair validates the update region;
      // without it WM_PAINT would keep coming.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
      // Saved before CloseFrame, while the window still exists and has its rectangle. A close that
      // is then refused has still written the placement.
      SaveFramePlacement(hwnd);
      return CloseFrame(hwnd, message, wParam, lParam);
    case WM_SYSCOLORCHANGE:
      Ctl3dColorChange();
      return 0;
    case WM_WININICHANGE:
      GetDefaultPrinter(hwnd);
      return 0;
    case WM_ACTIVATEAPP:
      if (wParam == 0) {
        HWND edit = QueryBarEdit();
        // Noted on deactivation, for OnSetFocus to use when the program comes back.
        QueryEditHadFocus = edit && GetFocus() == edit ? 1 : 0;
      }
      return 0;
    case WM_SETCURSOR:
      if (HelpMode) {
        SetCursor(LoadCursor(ProgramInstanceHandle, "HELP_CUR"));
        // A result of 1 ends the cursor handling; the default would replace the help cursor with
        // the window's own.
        return 1;
      }
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCLBUTTONDOWN:
      return OnNonClientDown(hwnd, wParam, lParam);
    case WM_COMMAND:
      return OnFrameCommand(hwnd, wParam, lParam);
    case WM_SYSCOMMAND:
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_TIMER:
      OnFrameTimer(hwnd, static_cast<UINT>(wParam));
      return 0;
    case WM_INITMENU:
      OnFrameInitMenu(hwnd, HMENU(static_cast<WORD>(wParam)));
      return 0;
    case WM_MENUSELECT:
      OnFrameMenuSelect(hwnd, wParam, lParam);
      return 0;
    case WM_ENTERIDLE:
      // An open menu runs its own message loop, and the frame hears from it through WM_ENTERIDLE.
      // The high bit of the key state means F1 is held down now.
      if (wParam == MSGF_MENU && (GetKeyState(VK_F1) & 0x8000)) {
        MenuHelpPending = 1;
        PostMessage(hwnd, UM_HELP, 0, 0);
      }
      return 0;
    case WM_RENDERALLFORMATS:
    case WM_DESTROYCLIPBOARD:
      // The clipboard owns these blocks, so the handles are forgotten here and not freed.
      ClipTextHandle = HGLOBAL();
      ClipRtfHandle = HGLOBAL();
      return 0;
    case UM_HELP:
      ShowMenuItemHelp();
      return 0;
    default:
      return DefaultFrameResult(hwnd, message, wParam, lParam);
  }
}

LRESULT OnFrameCommand(HWND frame, WPARAM wParam, LPARAM lParam) {
  return DispatchFrameCommand(frame, wParam, lParam);
}

void LayoutFrameChildren(HWND, WPARAM, LPARAM lParam) {
  int cx = LOWORD(lParam);
  int cy = HIWORD(lParam);
  bool toolbarShown = gSettings.toolBar && ToolbarWindow && IsWindow(ToolbarWindow);
  bool queryShown = gSettings.commandLine && QueryBarWindow && IsWindow(QueryBarWindow);
  bool statusShown = gSettings.statusBar && StatusLineWindow && IsWindow(StatusLineWindow);
  // Without a toolbar the origin is -1, which puts the top border line of the next window just
  // outside the frame.
  int top = toolbarShown ? kToolbarRowHeight : -1;
  int qh = queryShown ? QueryBarHeight() : 0;
  int q1 = queryShown ? 1 : 0;
  int sh = statusShown ? StatusTextHeight() + 2 : 0;
  // Neighbours overlap by one pixel so that their borders share a line. With cy 400, no toolbar, a
  // query bar of 30 and no status line, the client starts at -1 + 30 - 1 = 28 and is 373 high,
  // ending at 401, one pixel past the edge.
  MoveIfThere(MdiClient, 0, top + qh - q1, cx, cy - sh - top - qh + q1 + 1);
  MoveIfThere(ToolbarWindow, 0, 0, cx, kToolbarWindowHeight);
  if (queryShown) {
    // Placed first beyond the right edge and then at 0, so the bar really moves even when its
    // final rectangle is the old one.
    MoveIfThere(QueryBarWindow, cx, top, cx, qh);
    MoveIfThere(QueryBarWindow, 0, top, cx, qh);
  }
  if (statusShown) MoveIfThere(StatusLineWindow, 0, cy - sh, cx, sh);
  CloseQueryDropDown();
  if (MdiClient) InvalidateRect(MdiClient, nullptr, TRUE);
}

void ShowMenuItemHelp() {
  if (HighlightedMenuItem == 0 || !FrameWindow) return;
  HMENU menu = GetMenu(FrameWindow);
  int count = GetMenuItemCount(menu);
  for (int p = 0; p < count; ++p) {
    HMENU popup = GetSubMenu(menu, p);
    if (!popup) {
      if (GetMenuItemID(menu, p) == HighlightedMenuItem) {
        // A command directly on the menu bar: the posted Return chooses it, and the flag turns the
        // resulting command into a help request.
        MenuHelpPending = 1;
        PostMessage(FrameWindow, WM_KEYDOWN, VK_RETURN, 0);
        return;
      }
      continue;
    }
    if (popup.Value() == HighlightedMenuItem) {
      // Help contexts of the top-level popups follow their position: the third popup, p = 2, opens
      // context 3000.
      if (HelpFilePath[0]) WinHelp(FrameWindow, HelpFilePath, HELP_CONTEXT, (p + 1) * 1000);
      return;
    }
    HelpForPopupItem(popup, HighlightedMenuItem);
  }
}

void OnFrameInitMenu(HWND, HMENU menu) {
  // Runs just before a menu opens, so the states match the selection at that moment. Without a
  // document window there is nothing to copy.
  if (!CurrentDocWindow) {
    Grey(menu, kCopyCommand);
    Grey(menu, kHyperFilesCommand);
    Grey(menu, kHyperRangeCommand);
    return;
  }
  HWND edit = QueryBarEdit();
  // Copy then refers to the edit field's text, so the document's selection is not consulted and
  // the other commands keep their state.
  if (edit && GetFocus() == edit) {
    Enable(menu, kCopyCommand);
    return;
  }
  // Anchor and extent at the same place mean that no text is selected. A selected picture or
  // object still counts as something to copy.
  bool empty = SelAnchorLine == SelExtentLine && SelAnchorColumn == SelExtentColumn;
  if (empty && !PictureSelected && !ObjectSelected) {
    Grey(menu, kCopyCommand);
    Grey(menu, kHyperFilesCommand);
    Grey(menu, kHyperRangeCommand);
    EnableMenuCommand(menu, kMarkedTextExport, MF_GRAYED);
    if (HaveFindText())
      Enable(menu, kFindAgainCommand);
    else
      Grey(menu, kFindAgainCommand);
    return;
  }
  if (!PictureSelected && !ObjectSelected) EnableMenuCommand(menu, kMarkedTextExport, MF_ENABLED);
  Enable(menu, kCopyCommand);
  if (SelAnchorLine == SelExtentLine && SelAnchorColumn != SelExtentColumn) {
    Enable(menu, kHyperFilesCommand);
    Enable(menu, kHyperRangeCommand);
    Enable(menu, kFindAgainCommand);
  } else {
    Grey(menu, kHyperFilesCommand);
    Grey(menu, kHyperRangeCommand);
    Grey(menu, kFindAgainCommand);
  }
}

void OnFrameMenuSelect(HWND, WPARAM wParam, LPARAM lParam) {
  CloseQueryDropDown();
  // Kept for ShowMenuItemHelp, which has no other way to know which item F1 was pressed on.
  HighlightedMenuItem = static_cast<WORD>(wParam);
  if (StatusLineWindow && IsWindow(StatusLineWindow))
    SendMessage(StatusLineWindow, WM_MENUSELECT, wParam, lParam);
}

void OnFrameTimer(HWND frame, UINT timerId) {
  if (timerId == kAutoScrollTimer) {
    AutoScrollStep(frame);
  } else if (timerId == kBusyProbeTimer) {
    CheckDocumentBusy();
    // Restarting the timer after the check makes the interval count from the check's end, so a
    // slow check is not followed at once by another.
    KillTimer(frame, kBusyProbeTimer);
    SetTimer(frame, kBusyProbeTimer, kBusyProbeInterval, nullptr);
  }
}

void SaveFramePlacement(HWND frame) {
  // A maximized or minimized rectangle is not a useful normal size, so the values saved earlier
  // stay in place.
  if (IsZoomed(frame) || IsIconic(frame)) return;
  RECT r{};
  GetWindowRect(frame, &r);
  char settings[32];
  LoadTextOr(kSettingsNameString, settings, sizeof settings, "ZADEVOZ.INI");
  const struct {
    LPCSTR key;
    int value;
  } keys[] = {{"Window Pos Top", r.top},
              {"Window Pos Bottom", r.bottom},
              {"Window Pos Left", r.left},
              {"Window Pos Right", r.right}};
  for (const auto& k : keys) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", k.value);
    WritePrivateProfileString("Noctil", k.key, text, settings);
  }
}

void RestoreFramePlacement(HWND frame) {
  char settings[32];
  LoadTextOr(kSettingsNameString, settings, sizeof settings, "ZADEVOZ.INI");
  char maximizedKey[64];
  LoadTextOr(kMaximizedKeyString, maximizedKey, sizeof maximizedKey, "Main Window Maximized");
  if (GetPrivateProfileInt("Noctil", maximizedKey, 0, settings) != 0) return;
  int top = static_cast<int>(GetPrivateProfileInt("Noctil", "Window Pos Top", 0, settings));
  int bottom = static_cast<int>(GetPrivateProfileInt("Noctil", "Window Pos Bottom", 0, settings));
  int left = static_cast<int>(GetPrivateProfileInt("Noctil", "Window Pos Left", 0, settings));
  int right = static_cast<int>(GetPrivateProfileInt("Noctil", "Window Pos Right", 0, settings));
  // Missing keys read as 0 and so give an empty rectangle; the window then keeps the place it was
  // created with.
  if (right == left || bottom == top) return;
  SetWindowPos(frame, HWND_TOP, left, top, right - left, bottom - top, SWP_NOACTIVATE);
}

void CenterOverFrame(HWND window, int yOffset) {
  if (!window || !FrameWindow) return;
  RECT frameClient{};
  GetClientRect(FrameWindow, &frameClient);
  // With a 600 by 400 client area at screen position 100, 80, the centre is 400, 280. A window of
  // 200 by 100 then goes to 300, 230 plus yOffset; SWP_NOSIZE makes the zero sizes below
  // irrelevant.
  POINT centre{(frameClient.left + frameClient.right) / 2, (frameClient.top + frameClient.bottom) / 2};
  ClientToScreen(FrameWindow, &centre);
  RECT r{};
  GetWindowRect(window, &r);
  int w = r.right - r.left;
  int h = r.bottom - r.top;
  SetWindowPos(window, HWND(), centre.x - w / 2, centre.y - h / 2 + yOffset, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
}

void ToggleMenuCheck(HWND window, UINT id) {
  HMENU menu = GetMenu(window);
  UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
  // Flips whatever is there, so a caller that wants a definite state must know the current one.
  CheckMenuItem(menu, id, MF_BYCOMMAND | ((state & MF_CHECKED) ? MF_UNCHECKED : MF_CHECKED));
}

void EnableMenuCommand(HMENU menu, UINT id, UINT flags) {
  if (menu) EnableMenuItem(menu, id, MF_BYCOMMAND | flags);
}

void UpdateLockKeyStates() {
  // The low bit of the key state is the lock's on or off state; the high bit would tell whether
  // the key is held down.
  StatusCapsLock = GetKeyState(VK_CAPITAL) & 1;
  StatusNumLock = GetKeyState(VK_NUMLOCK) & 1;
}

void GetSelectionBounds(int* firstLine, int* lastLine, BYTE* firstColumn, BYTE* lastColumn) {
  bool anchorFirst = SelAnchorLine < SelExtentLine ||
                     (SelAnchorLine == SelExtentLine && SelAnchorColumn <= SelExtentColumn);
  *firstLine = anchorFirst ? SelAnchorLine : SelExtentLine;
  *lastLine = anchorFirst ? SelExtentLine : SelAnchorLine;
  *firstColumn = anchorFirst ? SelAnchorColumn : SelExtentColumn;
  *lastColumn = anchorFirst ? SelExtentColumn : SelAnchorColumn;
}

int NonClientHelpContext(int hitTest) {
  switch (hitTest) {
    case HTCAPTION:
      return 306;
    case HTREDUCE:
      return 302;
    case HTZOOM:
      return 301;
    case HTSYSMENU:
      return 305;
    default:
      // The hit codes from HTLEFT to HTBOTTOMRIGHT are consecutive and cover the sizing borders
      // and corners, which share one help context.
      return hitTest >= HTLEFT && hitTest <= HTBOTTOMRIGHT ? 307 : 0;
  }
}

void EndHelpModeWithHelp(int context) {
  HelpMode = 0;
  // This toggles the check mark, so the function must be called while help mode is on; otherwise
  // the mark would appear instead of going away.
  if (FrameWindow) ToggleMenuCheck(FrameWindow, kHelpModeCommand);
  SetToolbarButtonState(kHelpModeCommand, kButtonUp);
  if (HelpFilePath[0]) WinHelp(FrameWindow, HelpFilePath, HELP_CONTEXT, context);
}

void RebuildHelpFilePath() {
  char module[260];
  GetModuleFileName(ProgramInstanceHandle, module, sizeof module);
  char drive[_MAX_DRIVE], dir[_MAX_DIR];
  // Drive and directory are kept and the program's file name is dropped, so the help file is
  // looked for beside the program.
  _splitpath(module, drive, dir, nullptr, nullptr);
  char name[64];
  LoadTextOr(kHelpFileString, name, sizeof name, "NOCTIL.HLP");
  _makepath(HelpFilePath, drive, dir, name, nullptr);
}

LRESULT MAINHOOKPROC(int code, WPARAM wParam, LPARAM lParam) {
  // Dialogs run their own message loop, so F1 is caught here and passed as UM_HELP to the parent
  // of the window that had the key. The key itself still goes on down the hook chain.
  if (code == MSGF_DIALOGBOX && lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
      HWND parent = GetParent(msg->hwnd);
      if (parent) PostMessage(parent, UM_HELP, 0, 0);
    }
  }
  return DefHookProc(code, wParam, lParam, &gNextHook);
}

void InstallMainHook() {
  // A second installation could return this same procedure as the previous hook, and the chain
  // would then call itself without end.
  if (gHookInstalled) return;
  gNextHook = SetWindowsHook(WH_MSGFILTER, MAINHOOKPROC);
  gHookInstalled = true;
}

void RemoveMainHook() {
  if (!gHookInstalled) return;
  UnhookWindowsHook(WH_MSGFILTER, MAINHOOKPROC);
  gHookInstalled = false;
  gNextHook = nullptr;
}

LRESULT CloseAllDocWindows(HWND frame) {
  if (MdiClient && IsWindow(MdiClient)) {
    WNDENUMPROC proc = MakeProcInstance(CloseChildEnumProc, platform::ProgramInstance());
    // The enumeration reports failure when its callback stops it, which is taken as a window
    // refusing to close. The closing command is then not passed on, and the caller gets
    // kCloseRefused.
    if (!EnumChildWindows(MdiClient, proc, 0)) return kCloseRefused;
  }
  return DefaultFrameResult(frame, WM_COMMAND, kCloseAllCommand, 0);
}

void CloseRetrieveWindow() {
  if (!ResultNavigator) return;
  if (ResultNavigatorShadow && IsWindow(ResultNavigatorShadow))
    DestroyWindow(ResultNavigatorShadow);
  ResultNavigatorShadow = HWND();
  // The stop flag is raised before the navigator is destroyed. Clearing both handles makes a
  // second call return at once.
  SearchStopFlag = 1;
  if (IsWindow(ResultNavigator)) DestroyWindow(ResultNavigator);
  ResultNavigator = HWND();
}
