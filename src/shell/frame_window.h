// The frame window's procedure and the frame's services that the main
// loop, start-up and shutdown call. The frame window is built with its
// own work (layout of the bars, timers, menu help, drag and drop, the
// command dispatcher with its pre-checks); until then FRAMEWNDPROC answers
// the messages that starting, closing and recovering need: WM_CREATE makes
// the frame's children, WM_CLOSE and WM_QUERYENDSESSION go to CloseFrame,
// WM_DESTROY posts the quit, and the commands 18200 (close all) and 19999
// (close the result navigator) are handled.
#pragma once

#include "ddeml.h"
#include "windows.h"

// The frame's children that no other header names yet: the toolbar and the
// status line (none until made).
extern HWND ToolbarWindow;
extern HWND StatusLineWindow;
// The help file WinHelp is asked about, for the frame.
extern char HelpFilePath[260];
// The instance id of the frame's DDE conversation (0 none).
extern DWORD DdeInstance;
// 1 while the frame's auto-scroll timer runs.
extern BOOL AutoScrollTimerActive;

LRESULT FRAMEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The frame's DDE callback: the program is a client that starts no
// conversation, so nothing reaches it.
HDDEDATA DDECALLBACK(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                     DWORD data1, DWORD data2);

// The task's message-filter hook, installed with the frame's children.
LRESULT MAINHOOKPROC(int code, WPARAM wParam, LPARAM lParam);
void InstallMainHook();
void RemoveMainHook();

// Command 18200: asks every document window to close, in turn, and
// destroys those that agree. Returns 15 when one refused (the others after
// it stay open), otherwise the default frame result.
LRESULT CloseAllDocWindows(HWND frame);
// Command 19999: destroys the navigator's shadow window and the navigator,
// sets SearchStopFlag and sets ResultNavigator to none.
void CloseRetrieveWindow();

// The frame's default processing: DefFrameProc with the MDI client.
LRESULT DefaultFrameResult(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
