// State of the sort engine (see sort_engine.h).
#include "search/sort_engine.h"

BYTE SortFlags = 0;
