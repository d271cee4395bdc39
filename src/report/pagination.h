// Laying the lines of the current window out on the pages of the held
// printer without drawing: the page count and the page-end marks that the
// view shows. Background pagination is only recorded, never run.
#pragma once

#include "wintypes.h"
#include "windows.h"

// The line store and the loader tell when lines are loaded (1) or freed
// (2); the operation is recorded and nothing reads it. Returns 1 for 1 and
// 2, else 0.
int PaginationState(int operation);

// The page count of the current window's lines on the held printer (1 for
// lines that fit one page), 0 without a printer. Sets the page-end mark
// on the last line of every page but the last, clears it elsewhere;
// removes the selection and puts the caret at the start.
int PaginateForPrinter(HWND hwnd);
// An information context of the held printer in the current window's
// orientation; 0 without a held printer.
HDC CreateHeldPrinterIC();
