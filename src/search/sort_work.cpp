// The sort engine's work-file state (see sort_work.h).
#include "search/sort_work.h"

HFILE SortWorkFile = 0;
HFILE SortRunFiles[2] = {0, 0};
char SortWorkFileNames[3][kSortFileNameSize] = {};
DWORD SortPosition = 0;
DWORD FarSortBlockSize = 32768;
DWORD FarSortAreaStart = 32768;
