// The frame window's program-wide state that other areas read: the frame
// and its MDI client, the help state, the private window messages and the
// clipboard blocks of the copy command.
#pragma once

#include "windows.h"

// The private window messages.
constexpr UINT UM_HELP = WM_USER + 2;            // an F1 help request
constexpr UINT UM_SETBUTTONSTATE = WM_USER + 3;  // a button's state by command
constexpr UINT UM_RELEASEGROUP = WM_USER + 4;
constexpr UINT UM_OLECHANGED = WM_USER + 5;  // lParam: the changed object

// The MDI frame; none once it has been closed.
extern HWND FrameWindow;
// The frame's MDI client window, its first child.
extern HWND MdiClient;
// 1 while help mode is on: the next command, click or key asks for help.
extern WORD HelpMode;
// 1 when F1 was pressed on a menu item: the next WM_COMMAND opens the
// item's help instead of running it.
extern WORD MenuHelpPending;
// The wParam of the last WM_MENUSELECT (a command id or a popup's handle);
// 0 after the menu closes.
extern WORD HighlightedMenuItem;
// The help context of the common dialog now open: 1200 open, 1650 print
// setup, 1700 print, 2400 find.
extern WORD CommonDialogHelpContext;
// 1 when the query bar's edit field had the focus as the program was
// deactivated.
extern WORD QueryEditHadFocus;
// 1 while the frame's timer 2 (the auto-scroll of a drag selection) runs.
extern WORD AutoScrollActive;
// The text and RTF blocks last placed on the clipboard by the copy command;
// the clipboard owns and frees them.
extern HGLOBAL ClipTextHandle;
extern HGLOBAL ClipRtfHandle;
