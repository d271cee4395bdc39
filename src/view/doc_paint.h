// Painting of a document window: the visible display lines through the
// renderer, the end-of-document mark, the caret and the selection.
#pragma once

#include "windows.h"

// The WM_PAINT handler of a document window. It may run for a window that
// is not CurrentDocWindow; that window's state is swapped in around the
// paint.
void PaintDocWindow(HWND hwnd);
