// The state of report output that new display lines depend on: while the
// report output flag is set, new lines get the report font, size 10 and
// the margins NewLineLeftMargin and NewLineRightMargin (1/16 inch).
#pragma once

#include "wintypes.h"

extern BYTE ReportOutputFlag;
extern BYTE NewLineLeftMargin;
extern BYTE NewLineRightMargin;

// Appends `length` characters of text to the output line at the report
// cursor of the window the output goes to (line OutputRow, after what the
// line holds), making the lines up to it; returns the characters taken.
// The report output with its text styles and positions in the fonts is
// not built yet: this is its least working body.
int AppendReportText(LPCSTR text, int length, int endPosition);
