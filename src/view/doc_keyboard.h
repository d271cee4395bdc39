// The document window's keyboard and scroll bars: the handlers of
// WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_VSCROLL and WM_HSCROLL are declared
// with the window (view/docwindow.h); these are the moves and scrolls
// they are made of, which the mouse and the frame's auto-scroll use too.
#pragma once

#include "store/linestore.h"
#include "windows.h"

// Page Up without Ctrl: the top line and the caret move up by the lines
// that fit above the top line; Shift extends the selection.
void PageUpKey(HWND hwnd, bool shift);
// One line of the view, moving the existing pixels; the caret stays on
// its line.
void ScrollLineDown(HWND hwnd);
void ScrollLineUp(HWND hwnd);
// Two lines (one at the document's ends), for the caret that left the
// window and for dragging beyond it.
void ScrollDownTwoLines(HWND hwnd);
void ScrollUpTwoLines(HWND hwnd);
// The word moves of Ctrl+Left and Ctrl+Right on CaretLine and
// CaretColumn; only the blank separates words. With `shift` the move
// stays on the selection's extent; without it the selection collapses at
// each new line.
void WordLeft();
void WordRight(bool shift);
// Whether the selection's anchor and extent are one point.
bool SelectionIsEmpty();
// The hyperlink index in force before `column` of an open line: the
// line's own link, changed by every link run at a lower column (0: none).
BYTE LinkIndexAt(const LineBuffer* b, int column);
