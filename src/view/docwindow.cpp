// State of the current document window (see docwindow.h).
#include "view/docwindow.h"

HWND CurrentDocWindow;
WORD ReadOnlyWindow = 0;
