// Inline pictures and OLE objects as the line layout and drawing see
// them: a picture's display size, an object's bounds, drawing either at a
// point of a line. The pictures live in the window's PictureTable and the
// objects in its OleObjectTable, which the loader fills; until those
// tables are filled no slot holds one, and these answer "none".
#pragma once

#include "windows.h"

// The display size in points of picture `index`; FALSE when the slot is
// empty.
BOOL InlinePictureSize(BYTE index, int* widthPoints, int* heightPoints);
// Whether the OleObjectTable holds an object at `index`, and its bounds in
// unzoomed screen pixels.
BOOL InlineObjectExists(BYTE index);
BOOL InlineObjectBounds(BYTE index, RECT* bounds);
// Draws the object into `rect` (its server draws it) and records the
// rectangle as its last drawn one.
void DrawInlineObject(HDC dc, BYTE index, const RECT& rect);

// Draws picture `index` with its top left corner at (x, y): 1 drawn from
// its device-independent bitmap, 0 drawn by the imaging library, 2 not
// drawn.
int DrawPicture(HDC dc, BYTE index, int x, int y);
// The colour table entries of a DIB: biClrUsed when non-zero, else 2, 16
// or 256 for 1, 4 or 8 bits per pixel, else 0.
DWORD DibColorTableEntries(DWORD clrUsed, WORD bitCount);
