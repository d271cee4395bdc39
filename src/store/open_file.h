// The open document file as the recovery and the file errors see it: its
// handle and path, and the record cache's valid mark. Opening and closing
// files and the record cache itself are the file engine's (docfile.h,
// record_cache.h).
#pragma once

#include "wintypes.h"

constexpr int kDocFilePathSize = 260;

// The handle of the open document file; 0 when none is open.
extern HFILE DocFileHandle;
// The path of the document file that is open or opened next.
extern char DocFilePath[kDocFilePathSize];
// 1 while the record cache holds records of the open file.
extern BOOL RecordCacheValid;
// The length of the open document file, taken when it was opened. With the
// header's end of data it bounds every walk over the file's chains, so that
// a damaged header cannot make a small file look large.
extern DWORD DocFileLength;
