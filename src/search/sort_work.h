// The sort engine's work files as the document store's work-file helpers
// close them: the work file, the two run files of a sort with runs, their
// names, the sort position and the far work area shared with the engine.
// The sort engine itself comes with the search; until then this is its
// plain state.
#pragma once

#include "wintypes.h"

constexpr int kSortFileNameSize = 144;

// Handles (0: not open).
extern HFILE SortWorkFile;
extern HFILE SortRunFiles[2];
// Paths of the work file and the two run files.
extern char SortWorkFileNames[3][kSortFileNameSize];
extern DWORD SortPosition;
// Size of the shared far work area and the start of the part reserved for
// the sort engine (equal to the size: nothing reserved).
extern DWORD FarSortBlockSize;
extern DWORD FarSortAreaStart;
