// Background pagination of the current document, as the line store and
// the loader call it: 1 starts it, 2 stops it, 3 asks whether it runs.
// Printing fills this in; until then no pagination ever runs.
#pragma once

#include "wintypes.h"

int PaginationState(int operation);
