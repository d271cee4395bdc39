// State of the open document file (see docfile.h).
#include "store/docfile.h"

std::array<BYTE, kHeaderAreaSize> HeaderArea{};
WORD ResultsWindowFlag = 0;
