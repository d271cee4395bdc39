// Painting of a document window. Until the renderer draws the display
// lines, a paint only validates the window.
#include "doc_paint.h"

void PaintDocWindow(HWND hwnd) {
  PAINTSTRUCT ps;
  BeginPaint(hwnd, &ps);
  EndPaint(hwnd, &ps);
}
