// The document window's state that other areas read: the window whose
// context is in the current-document globals and whether it shows a
// document file (read only) or a results window. The document window
// itself is built with the document view; until then these are plain
// globals that the code opening windows and tests set.
#pragma once

#include "windows.h"

// The document window whose state is in the current-document globals;
// none when no document window exists.
extern HWND CurrentDocWindow;
// 1 for every window of a document file, 0 for results windows.
extern WORD ReadOnlyWindow;
