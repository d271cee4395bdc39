// The output buffer of RTF export and of the RTF copy to the clipboard: one
// growable global block. When it cannot grow, its content is written to the
// spill file named by OutputSpillPath (the export target, or the copy's
// temporary "clp" file) and it starts again empty, so output of any size
// needs only the one buffer.
#pragma once

#include "windows.h"

constexpr DWORD kOutputBufferStep = 250000;
constexpr int kOutputSpillPathSize = 260;

struct OutputBufferState {
  DWORD length = 0;    // bytes used
  DWORD capacity = 0;  // bytes the block may hold before it grows
  char* data = nullptr;  // the locked block while it exists
  HGLOBAL handle;        // 0 none
  HFILE spillFile = 0;   // 0 none
  DWORD spilled = 0;     // bytes written to the spill file so far
  BOOL spillFailed = FALSE;  // a write to the spill file came short
};

extern OutputBufferState OutputBuffer;
// The file the buffer spills into; created when the first spill comes.
extern char OutputSpillPath[kOutputSpillPathSize];

// Allocates the buffer (or resizes it) to `size`, at most 250,000 bytes,
// asking for 256 bytes less after each failure; the length becomes 0.
// 1, or 0 when not even a small block could be had.
int OutputInit(DWORD size);
// Appends `n` bytes; returns the new length.
DWORD OutputAppend(const void* data, WORD n);
// Appends a NUL-terminated text.
DWORD OutputAppendText(LPCSTR text);
// Frees the block; the spill file (if any) stays open for its owner.
void OutputFree();
// Writes what the buffer holds to the export file (or the spill file when
// no export file is open) and empties it.
void OutputFlushToExport();
// Closes the spill file when one is open.
void OutputCloseSpill();
