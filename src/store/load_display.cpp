// The least bodies of the loader's pump and progressive display (see
// load_display.h): no message is handled during a load, nothing is drawn
// until the window paints.
#include "store/load_display.h"

int DisplayLoadCounter = 0;
BOOL LoadWindowClosing = 0;

int PumpWhileLoading() {
  return 0;
}

void ResetLoadDisplay() {
  ++DisplayLoadCounter;
}

void DrawLineWhileLoading(HWND, const LineBuffer&, int) {}

void DrawEndOfDocumentRule(HWND) {}
