// The per-window blocks of the current document window: its context (the
// saved current-document globals), its copy of the file-header area and
// its picture table. The context swap and the picture reader fill them in
// with their own work; until then they are plain global blocks that the
// code opening windows and tests allocate. 0 means none.
#pragma once

#include "wintypes.h"

extern HGLOBAL WindowContextBlock;
extern HGLOBAL WindowHeaderCopy;
extern HGLOBAL WindowPictureTable;
