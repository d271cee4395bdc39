// The tool-button painter's objects (see button_painter.h).
#include "shell/button_painter.h"

BOOL InitButtonDrawing() {
  return TRUE;
}

void FreeButtonDrawing() {}
