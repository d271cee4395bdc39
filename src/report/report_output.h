// The state of report output that new display lines depend on: while the
// report output flag is set, new lines get the report font, size 10 and
// the margins NewLineLeftMargin and NewLineRightMargin (1/16 inch).
#pragma once

#include "wintypes.h"

extern BYTE ReportOutputFlag;
extern BYTE NewLineLeftMargin;
extern BYTE NewLineRightMargin;
