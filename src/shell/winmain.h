// The program's spine: WinMain with the one message loop everything runs
// from and the one recovery point fatal errors return to, the closing of
// the frame with all its document windows, and the ordered shutdown after
// the loop has ended.
#pragma once

#include "windows.h"

// Start-up, the message loop, shutdown. Returns -1 when start-up fails
// (without loop or shutdown), else the wParam of WM_QUIT.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

// Marks the recovery point and runs the message loop until WM_QUIT; after
// each throw to the recovery point it runs the recovery and goes on with
// the next message. Returns the wParam of WM_QUIT.
int RunMessageLoop();
// Offers one message to the find box, the MDI system keys, the frame's
// accelerators and the result navigator, in that order; when none takes
// it, translates and dispatches it.
void HandleLoopMessage(MSG& msg);

// The frame's answer to WM_CLOSE and WM_QUERYENDSESSION: closes every
// document window (0 when one refuses: the frame stays), the bars and
// help, remembers whether the frame is maximized, takes the menu off, sets
// FrameWindow to none and returns the frame's default result.
LRESULT CloseFrame(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
// The close-all enumeration's callback for each child of the MDI client:
// 1 to go on, 0 when a document window refused to close.
BOOL CloseChildEnumProc(HWND window, LPARAM lParam);
// Called once after the loop: closes files, frees what start-up made,
// writes the settings, logs the end and shuts the swap memory down.
void ShutdownApplication();
