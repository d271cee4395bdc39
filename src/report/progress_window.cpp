// State of the progress window (see progress_window.h).
#include "report/progress_window.h"

HWND ProgressWindow;
