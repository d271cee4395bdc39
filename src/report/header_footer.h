// The page header and footer: from a report's header and footer sections
// (the section line tables 1 and 2) or from the plain page texts of the
// file or of the current document, whose formatting is held in caret
// codes. Caret codes become the date, weekday, time, window title, file
// name, page number and page count and set the alignment. The lines are
// measured or drawn on a device context; the report page header is also
// expanded into the lines of a results window for the screen.
#pragma once

#include <string>

#include "windows.h"

struct LineBuffer;

// The page being printed and the pages of the job (the print command sets
// them; 1 and 1 otherwise).
extern WORD PrintPageNumber;
extern WORD PrintPageCount;

// The total height in device units of the header (isHeader 1) or footer;
// in drawing mode the lines are drawn one below the other from (x, y).
int RenderHeaderFooter(HDC dc, int x, int y, BOOL isHeader, const RECT* body, BOOL measureOnly);
int GetHeaderFooterHeight(HDC dc, BOOL isHeader);
int DrawHeaderFooter(HDC dc, int x, int y, const RECT* body, BOOL isHeader);
// Appends the lines of section table 1 to the current window's lines with
// their codes expanded for the screen (page number and count 1); 0.
int ExpandHeaderLines();
// The results window of a report keeps no plain page texts of its own.
void AdoptReportPageTexts();

// The code expansion of a display line (the report sections): in place,
// its format runs moved with the text. `alignment` is the running
// alignment; ^C, ^L and ^R change it. `screen`: ^P and ^N give "1".
void ExpandLineCodes(LineBuffer* line, BYTE& alignment, bool screen);
// The lines a plain page text makes, in the scratch lines `out` (at most
// `capacity`), with their attributes from the running style; the count.
int BuildPlainTextLines(LPCSTR text, LineBuffer* out, int capacity);
