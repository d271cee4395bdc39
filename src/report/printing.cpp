// The printer blocks (see printing.h).
#include "report/printing.h"

HGLOBAL PrinterDevMode;
HGLOBAL PrinterDevNames;

int GetDefaultPrinter(HWND) {
  return 0;
}
