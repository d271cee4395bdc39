// The brace-command interpreter's state that the command-error box uses:
// where the interpreter reads in the command text, its three error flags
// and the counter of the {SHOW} and vicinity commands. The interpreter
// itself comes with the search engine.
#pragma once

#include "wintypes.h"

// The place in the command text that the interpreter is reading; null
// while no command text is being read.
extern LPCSTR CommandTextPos;
// Set to 1 after a command error has been shown: the query, the report
// and the current command give up.
constexpr int kCommandErrorFlagCount = 3;
extern BYTE CommandErrorFlags[kCommandErrorFlagCount];
// {SHOW} and vicinity commands counted in the current query.
extern WORD ShowVicinityCount;

// The first "}", line-end byte 28 or NUL from `pos` on, stepping over ESC
// pairs (byte 27 and the byte after it, unless that is the NUL). Changes
// nothing; a null `pos` gives null.
LPCSTR SkipToCommandEnd(LPCSTR pos);
