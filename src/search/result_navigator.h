// The result navigator of a running or finished search, as the frame and
// the main loop see it: its window and the stop flag that closing it sets.
// The navigator window comes with the search engine.
#pragma once

#include "wintypes.h"

// The navigator's popup window; none while it is closed.
extern HWND ResultNavigator;
// The navigator's shadow window, destroyed before the navigator.
extern HWND ResultNavigatorShadow;
// Read by the search loop, which stops when it is set.
extern WORD SearchStopFlag;
