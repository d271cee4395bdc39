// The per-window blocks (see window_tables.h).
#include "store/window_tables.h"

HGLOBAL WindowContextBlock;
HGLOBAL WindowHeaderCopy;
HGLOBAL WindowPictureTable;
