// State of the result navigator (see result_navigator.h).
#include "search/result_navigator.h"

HWND ResultNavigator;
HWND ResultNavigatorShadow;
WORD SearchStopFlag = 0;
