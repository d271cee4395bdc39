// The face table (see fonts.h).
#include "shell/fonts.h"

HGLOBAL FaceTable;
