// The loader's background side: the message pump between two lines, the
// progressive drawing of the lines as they are made, and the rule under
// the last line. Until the pump and the drawing come with the document
// view's own work, a load lets no message through and draws nothing; the
// display-load counter is kept as the link code reads it.
#pragma once

#include "store/linestore.h"
#include "windows.h"

// The progressive loads in progress.
extern int DisplayLoadCounter;
// Set by the document window when it is closed during a load.
extern BOOL LoadWindowClosing;

// After every finished line of a load that is not quiet: nonzero when the
// load must stop.
int PumpWhileLoading();
// Raises the display-load counter and starts drawing at the first line.
void ResetLoadDisplay();
void DrawLineWhileLoading(HWND hwnd, const LineBuffer& line, int index);
void DrawEndOfDocumentRule(HWND hwnd);
