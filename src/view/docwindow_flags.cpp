// Flags of the document window (see docwindow_flags.h).
#include "view/docwindow_flags.h"

BOOL BusyFlag = 0;
