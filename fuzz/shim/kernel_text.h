// The code-page conversion the character utilities call, for the fuzz
// build alone (see wintypes.h here); the layer's own conversion table is
// compiled in from src/platform/kernel/codepages.cpp.
#pragma once

#include "wintypes.h"

void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT length);
