// The tool-button painter's objects as start-up and shutdown handle them:
// its memory DCs and dither brush. The painter itself comes with the
// toolbar's drawing; until then it makes no objects.
#pragma once

#include "wintypes.h"

// Makes the painter's objects; FALSE when one cannot be made.
BOOL InitButtonDrawing();
void FreeButtonDrawing();
