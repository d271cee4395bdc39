// Caret placement and the caret context: after every caret move,
// selection change, load, activation, find or jump the view calls
// UpdateCaretContext. It keeps the system caret as high as the caret line,
// brings the line and the caret into view (moving TopLine, scrolling the
// page in steps of 106 pixels), and makes the command states that depend
// on the text at the caret follow it: the style toggles, alignment and
// line spacing, paste, copy and cut, the hypertext searches, setting a
// link and find next.
#pragma once

#include "store/linestore.h"
#include "windows.h"

// The height the caret was last made with (0 before the first call).
extern int CaretMadeHeight;

// 0 when the line cannot be opened.
BOOL UpdateCaretContext(int line, int column);
// Moves the caret to column `column` of the open line at `y`; returns x.
int PlaceCaret(HWND hwnd, HDC dc, int column, LineBuffer* buffer, int y, int line);
// Every command that replaces or leaves the shown document asks first;
// the reader never holds unsaved changes, so it always may.
BOOL CanLeaveDocument();
// After every load: command 4200 checked (button down) when the shown
// document is the file's marked one, else unchecked (up); greyed in
// windows of document files.
void UpdateMarkCommandState();

// Set by find in document once a find text is stored; find next follows
// it while there is no selection.
extern BOOL FindTextStored;
