// The print command: the print dialog with the program's range buttons and
// "Break Pages", and the print job over the lines of the current window,
// each copy a job of its own.
#pragma once

#include "windows.h"

// The hook of the print dialog (template 1133): the range buttons write
// the range into the dialog's custom data (0 the current window, 1 a
// report, 2 all documents, 3 selected documents); OK stores "Break Pages".
UINT CALLBACK PRINTHOOKPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
