// Drawing display lines: the text of a line in the fonts, colours and
// backgrounds of its runs, its tab gaps, inline pictures and objects, the
// search hits of the shown document in the file's highlight colours, the
// marks of page breaks and horizontal rules, and the short rule under the
// last line of the document. Positions follow the layout walk of
// line_layout.h exactly.
#pragma once

#include "store/linestore.h"
#include "windows.h"

// Whether a piece is a search hit: hits are drawn in the highlight colours
// whatever the runs of their text say.
enum class RunHighlight { Normal, Hit };

// Opens line `index`, draws it at its top (GetLineTop) and closes it.
void DrawDisplayLine(HWND hwnd, HDC dc, int index);
// Draws the whole line at `y` with hits, marks and rules; the caller
// hands in the open buffer.
void DrawDisplayLineAt(HWND hwnd, HDC dc, int index, int y, LineBuffer* buffer);
// Draws columns from..to-1 at window x with all formats, after filling
// `rect` when one is given; stores the line's height in the buffer.
// Returns the result of the last text output (non-zero for success); 0
// for no buffer.
BOOL DrawFormattedRun(HDC dc, int x, int y, LineBuffer* buffer, int from, int to, const RECT* rect,
                      RunHighlight highlight = RunHighlight::Normal);

// The end-of-document mark: a black line 2 pixels wide from page x 1 to
// 20, two pixels below the last line's bottom.
void DrawEndMark(HDC dc, int lastLineBottom);

// The HitList index of the n-th hit (from 1) on the line with a non-zero
// length; -1 when there is none.
int GetNthHitOnLine(int n, int line);
// The number of such hits on the line; -1 when there are none.
int CountHitsOnLine(int line);


// Set by callers that hide the caret around a batch of lines, so that a
// single line's drawing leaves the caret alone.
extern BOOL CaretHiddenForBatch;
