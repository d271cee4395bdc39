// The open document file as the recovery, the file errors and shutdown
// see it: its handle and path, the record cache's valid mark, and closing
// the file engine's files. Opening files, reading records and the cache
// itself come with the file engine; until then these are plain globals
// that the code opening files and tests set.
#pragma once

#include "wintypes.h"

constexpr int kDocFilePathSize = 260;

// The handle of the open document file; 0 when none is open.
extern HFILE DocFileHandle;
// The path of the document file that is open or opened next.
extern char DocFilePath[kDocFilePathSize];
// 1 while the record cache holds records of the open file.
extern BOOL RecordCacheValid;

// Marks the record cache empty, so the next read fetches from the file.
void MarkRecordCacheEmpty();
// Closes the file engine's files and frees its buffers (the document file
// and the output file); called once at shutdown.
void CloseDocFile();
