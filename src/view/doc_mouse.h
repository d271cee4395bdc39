// The document window's left mouse button: a click places the caret,
// Shift+click extends the selection, a drag selects, a press in the left
// margin strip selects whole lines (Ctrl: the whole document), a double
// click selects a word (Ctrl: the line), and with "Drag & Drop" a press
// inside the selection drags it (the release only places the caret: the
// document is never changed). The handlers themselves are declared with
// the window (view/docwindow.h); these are the hit tests they share.
#pragma once

#include <array>

#include "windows.h"

// What the pointer was over at its last move without a button: the left
// margin strip, an OLE object, a picture (index + 1; 0 none).
extern BYTE MarginHover;
extern BYTE HoverObject;
extern BYTE HoverPicture;

// The pixel widths of the characters of the line last hit-tested.
extern std::array<WORD, 256> CharWidthTable;

// The display line under client y: lines stack from TopStripHeight down
// from TopLine; a point below the last line gives LastLine.
int HitTestLine(HWND hwnd, int y);
// The column of `line` under client x: a column is hit from half a
// character before its left edge to half a character after it; left of
// the line's first character it is 0, beyond the text the line's length.
int HitTestLineColumn(HWND hwnd, int line, int x);
// Sets CaretColumn from x on CaretLine of CurrentDocWindow; y is not used.
void HitTestColumn(int x, int y);
