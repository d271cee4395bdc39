// Printing as the shell calls it: the default printer's device blocks,
// asked for when the frame's children are made. Printing itself (the
// print dialog, pages and output) comes with its own work; until then no
// printer blocks are kept.
#pragma once

#include "wintypes.h"

// The device-mode and device-names blocks of the chosen printer; 0 when
// none is kept.
extern HGLOBAL PrinterDevMode;
extern HGLOBAL PrinterDevNames;

// Runs the print dialog in its return-default mode and keeps the default
// printer's blocks; a failure shows the common-dialog error. Returns 0.
int GetDefaultPrinter(HWND owner);
