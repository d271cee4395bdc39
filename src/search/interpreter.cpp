// The interpreter's shared state and the scan to a command's end (see
// interpreter.h).
#include "search/interpreter.h"

LPCSTR CommandTextPos = nullptr;
BYTE CommandErrorFlags[kCommandErrorFlagCount] = {};
WORD ShowVicinityCount = 0;

LPCSTR SkipToCommandEnd(LPCSTR pos) {
  if (!pos) return pos;
  for (;;) {
    BYTE c = static_cast<BYTE>(*pos);
    if (c == 0 || c == '}' || c == 28) return pos;
    if (c == 27 && pos[1] != 0)
      pos += 2;
    else
      ++pos;
  }
}
