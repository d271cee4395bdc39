// Line metrics and layout: how high a display line is and where its
// baseline lies, how many lines fit into the window and where a line's top
// is, at which x a line begins (margins and alignment), and how wide any
// column range is with all its formats, tabs, pictures and objects.
//
// A window is laid out on a horizontal page coordinate: margins and tab
// stops are in 1/16 inch from the page's left edge (position * LogPixelsX
// / 16 pixels), and page coordinate u is drawn at window x u -
// HorizontalOrigin. Lines stack down from TopStripHeight, starting with
// TopLine. Widths come from the font cache, never from GDI. Printing calls
// the same functions with the printer's cache and resolution in place.
#pragma once

#include "store/linestore.h"
#include "windows.h"

// Pixels reserved above the first line (0 in document windows; printing
// sets its own while it paginates).
extern int TopStripHeight;
// The page coordinate at which the column range being measured or drawn
// begins; tab gaps are computed from it.
extern int TabOriginX;

// The text length of a line; 0 outside 0..15998 or for a missing line.
BYTE GetLineLength(int index);
int GetLineHeight(HDC dc, LineBuffer* buffer);
int GetLineBaseline(HDC dc, LineBuffer* buffer);
// The sum of the cached widths of the first `count` character codes.
int SumCharWidths(HDC dc, int slot, const char* text, int count);
// The width of the columns from..to-1 with all formats applied.
int MeasureFormattedRun(HDC dc, LineBuffer* buffer, int from, int to);
// The window x of the line's first character; sets TabOriginX to it plus
// HorizontalOrigin.
int GetLineStartX(HDC dc, LineBuffer* buffer, int textLength, int index);
// Whole lines from `first` down that fit into the client height.
int CountLinesThatFitInWindow(HDC dc, const RECT& client, int first);
// The same walking up from LastLine (or TopLine) to, not including, `stop`.
int CountLinesThatFitAtEnd(HDC dc, const RECT& client, int stop);
int CountLinesThatFitAbove(HDC dc, const RECT& client, int stop);
// The window y of a line's top; -1 above TopLine or beyond LastLine.
int GetLineTop(HDC dc, int index);

// The height of line `index` (0 when it cannot be opened).
int LineHeightOf(HDC dc, int index);
// Closes a line that layout or drawing opened: written back when runs
// were removed from it (unknown codes, missing objects), so the repair is
// kept; else closed without write-back.
void CloseLaidOutLine(int index);
// Set when layout or drawing removed runs from an open line; cleared by
// CloseLaidOutLine.
extern BOOL LineRunsRepaired;
