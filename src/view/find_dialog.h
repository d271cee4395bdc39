// The modeless find box of the document view, as the main loop sees it.
// The box itself comes with find in document.
#pragma once

#include "wintypes.h"

// None while the box is closed.
extern HWND FindDialog;
