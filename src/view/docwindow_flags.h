// Flags of the document window that the main loop's recovery resets. The
// document window itself comes with the document view.
#pragma once

#include "wintypes.h"

// 1 while a document window is busy with a long operation (a load, a
// search step) and takes no new work.
extern BOOL BusyFlag;
