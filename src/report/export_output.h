// The output file of export and lists as the file engine closes it. Export
// comes with reports and printing; until then this is its plain state.
#pragma once

#include "wintypes.h"

// 0 when no output file is open.
extern HFILE ExportOutputFile;
// 68 ("D") while export writes to a file, else 0.
extern BYTE ExportOutputDestination;
