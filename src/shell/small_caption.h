// The small caption of floating windows: a strip half as thick as a normal
// caption along the window's top edge, drawn by the program, with a small
// system-menu box at its left end. A window procedure calls
// SmallCaptionDefProc for every message it does not handle itself, in
// place of DefWindowProc or DefDlgProc.
#pragma once

#include "windows.h"

// Style bits the procedure reads.
constexpr DWORD kSmallCaptionStyle = 0x0400;  // the window has the strip
constexpr DWORD kNoActivateStyle = 0x1000;    // a click does not activate it
constexpr DWORD kDefWindowProcStyle = 0x2000; // default is DefWindowProc, else DefDlgProc

LRESULT SmallCaptionDefProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The strip's thickness of `hwnd` ("ibSize"), 0 for a window without one.
int SmallCaptionSize(HWND hwnd);
// The caption rectangle and the system-menu box in window coordinates.
RECT SmallCaptionRect(HWND hwnd);
RECT SmallCaptionMenuBox(HWND hwnd);
