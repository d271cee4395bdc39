// The frame window: FRAMEWNDPROC with every message the frame handles, the
// layout of its children, the two timers, F1 help on menus, dialogs and
// the frame's border, the menu states when a menu opens, the saved frame
// rectangle, the focus hand-back to the query bar, and the small helpers
// that the rest of the program calls.
//
// The frame's commands reach OnFrameCommand. The file commands (open, the
// four recent files, exit), close-all and the navigator's close are
// handled here; the command dispatcher with its pre-checks takes the rest
// over with its own work, until then they go to DefFrameProc.
#pragma once

#include "ddeml.h"
#include "windows.h"

// The frame's children that no other header names yet: the toolbar and the
// status line (none until made).
extern HWND ToolbarWindow;
extern HWND StatusLineWindow;
// The program's help file: the program directory and "NOCTIL.HLP".
extern char HelpFilePath[260];
// The instance id of the frame's DDE conversation (0 none).
extern DWORD DdeInstance;

// Layout constants.
constexpr int kToolbarRowHeight = 27;
constexpr int kToolbarWindowHeight = 55;

LRESULT FRAMEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The frame's DDE callback: the program is a client that starts no
// conversation, so every transaction gets 0.
HDDEDATA DDECALLBACK(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                     DWORD data1, DWORD data2);

// The task's message-filter hook, installed with the frame's children: F1
// in a dialog posts UM_HELP to the dialog.
LRESULT MAINHOOKPROC(int code, WPARAM wParam, LPARAM lParam);
void InstallMainHook();
void RemoveMainHook();

// Lays the children out for a client of LOWORD(lParam) x HIWORD(lParam).
void LayoutFrameChildren(HWND frame, WPARAM wParam, LPARAM lParam);
// The frame's UM_HELP: the help of the highlighted menu item.
void ShowMenuItemHelp();
void OnFrameInitMenu(HWND frame, HMENU menu);
void OnFrameMenuSelect(HWND frame, WPARAM wParam, LPARAM lParam);
void OnFrameTimer(HWND frame, UINT timerId);
LRESULT OnFrameCommand(HWND frame, WPARAM wParam, LPARAM lParam);
void SaveFramePlacement(HWND frame);
void RestoreFramePlacement(HWND frame);

// Moves `window` (keeping its size, without repainting) so that its centre
// lies on the centre of the frame's client area; `yOffset` is added to the
// top.
void CenterOverFrame(HWND window, int yOffset);
// Removes the check mark of item `id` of the window's menu when it has
// one, else sets it.
void ToggleMenuCheck(HWND window, UINT id);
void EnableMenuCommand(HMENU menu, UINT id, UINT flags);
// Copies the insert mode and the Caps Lock and Num Lock states into the
// status line's copies.
void UpdateLockKeyStates();
// The selection's two ends in document order.
void GetSelectionBounds(int* firstLine, int* lastLine, BYTE* firstColumn, BYTE* lastColumn);

// Help from the non-client area in help mode: the context of a hit-test
// code (caption 306, minimise 302, maximise 301, system menu 305, sizing
// border 307), 0 for any other.
int NonClientHelpContext(int hitTest);
// Ends help mode (menu check and toolbar button of 8205 off) and opens the
// help topic `context`.
void EndHelpModeWithHelp(int context);
// HelpFilePath := the program directory and "NOCTIL.HLP".
void RebuildHelpFilePath();

// The status line's copies of the lock keys and the insert mode.
extern WORD InsertMode;
extern WORD StatusCapsLock;
extern WORD StatusNumLock;

// Command 18200: asks every document window to close, in turn, and
// destroys those that agree. Returns 15 when one refused (the others after
// it stay open), otherwise the default frame result.
LRESULT CloseAllDocWindows(HWND frame);
// Command 19999: destroys the navigator's shadow window and the navigator,
// sets SearchStopFlag and sets ResultNavigator to none.
void CloseRetrieveWindow();

// The frame's default processing: DefFrameProc with the MDI client.
LRESULT DefaultFrameResult(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
