// The two errors that end the work on a document file at once: a seek or
// read that cannot be done, and a damaged file. Both show their message
// and leave through the program's recovery point with -1, which closes the
// active document window; a damaged file is also written to the log.
#pragma once

#include "windows.h"

// Set when a file error has been written to the log; cleared when
// FileErrorAbort closes the file. A load that ends while it is set leaves
// through the recovery point with -2.
extern WORD FileErrorLogged;

// The error box "<text> in <path>" with a beep, after the progress window
// is closed; the sort engine's run flags are cleared; then -1 to the
// recovery point.
[[noreturn]] void AbortFileAccess(LPCSTR text, LPCSTR path);
// A failed read of the document file: "Lesen in <path>".
[[noreturn]] void ReadErrorAbort();
// A failed seek in the document file: "Zugriff in <path>".
[[noreturn]] void SeekErrorAbort();
// A damaged document file: unless its error was reported already (then
// it returns 1 and the caller goes on), the damaged-file message is logged
// and shown, the file is closed and -1 goes to the recovery point.
int FileErrorAbort();
// Writes "<text> -- <document path>" to the log and sets FileErrorLogged.
// `number` is 0 in every call of the program.
void LogFileError(int number, LPCSTR text);
