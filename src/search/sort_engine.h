// The sort engine's state that the document store touches when file
// access fails: the flags byte of its work and run files. The sort engine
// itself comes with the search engine.
#pragma once

#include "wintypes.h"

// Bit 1: the two run files are open beside the work file. A failed file
// access clears the whole byte, so that no later step uses the runs.
extern BYTE SortFlags;
