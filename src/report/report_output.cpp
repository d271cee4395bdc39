// The report output state; a query run sets the margins to 0 and 96, a
// report run to its own.
#include "report/report_output.h"

BYTE ReportOutputFlag = 0;
BYTE NewLineLeftMargin = 0;
BYTE NewLineRightMargin = 96;
