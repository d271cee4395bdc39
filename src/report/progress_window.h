// The modeless progress window of printing, export and report output, as
// the recovery and the file errors see it. The window itself comes with
// printing and export.
#pragma once

#include "wintypes.h"

// None while no progress window is shown.
extern HWND ProgressWindow;
