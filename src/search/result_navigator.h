// The result navigator of a running or finished search, as the frame and
// the main loop see it: its window, its shadow and the stop flag that
// closing it sets. While a search runs the window shows its progress;
// once the first match is shown it steps through the matches.
#pragma once

#include "wintypes.h"
#include "windows.h"

// The navigator's popup window; none while it is closed.
extern HWND ResultNavigator;
// The navigator's shadow window, destroyed before the navigator.
extern HWND ResultNavigatorShadow;
// Set when the navigator is closed by command 19999. A search's own stop
// request is apart from it (UserBreak, set by the navigator's Cancel).
extern WORD SearchStopFlag;

// The window procedure of the class "NX_Ret".
LRESULT RETRIEVEMSGPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// After the first match has been shown: the navigator visible with all
// its steps enabled and the focus, the frame enabled.
void ShowNavigatorResting();
// Documents between two meter updates (for the tests of the progress).
WORD NavigatorProgressStep();
