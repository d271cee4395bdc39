// The find box's handle (see find_dialog.h).
#include "view/find_dialog.h"

HWND FindDialog;
