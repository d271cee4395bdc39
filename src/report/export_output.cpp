// The output file state of export (see export_output.h).
#include "report/export_output.h"

HFILE ExportOutputFile = 0;
BYTE ExportOutputDestination = 0;
