// Inline pictures and objects (see inline_objects.h). The window's
// picture and object tables are not filled yet, so no slot holds one.
#include "view/inline_objects.h"

BOOL InlinePictureSize(BYTE, int* widthPoints, int* heightPoints) {
  if (widthPoints) *widthPoints = 0;
  if (heightPoints) *heightPoints = 0;
  return FALSE;
}

BOOL InlineObjectExists(BYTE index) { return InlineObjectBounds(index, nullptr); }

BOOL InlineObjectBounds(BYTE, RECT*) { return FALSE; }

void DrawInlineObject(HDC, BYTE, const RECT&) {}

int DrawPicture(HDC, BYTE, int, int) { return 2; }

DWORD DibColorTableEntries(DWORD clrUsed, WORD bitCount) {
  if (clrUsed) return clrUsed;
  switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}
