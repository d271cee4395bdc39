// The output buffer (see output_buffer.h).
#include "report/output_buffer.h"

#include <algorithm>
#include <cstring>

#include "report/export_command.h"
#include "report/export_output.h"

// Collects output in one growing memory block, with a file for what memory cannot hold. OutputInit
// sets up the block and clears the counts; OutputAppend grows it by a step and, when that fails,
// has Spill move the content to a file. WriteSpill picks that file: the export file while one is
// open, else the spill file at OutputSpillPath. OutputFree releases just the block, and
// OutputCloseSpill closes the spill file.
OutputBufferState OutputBuffer;
char OutputSpillPath[kOutputSpillPathSize];

namespace {

constexpr DWORD kInitRetryStep = 256;

bool AllocateFresh(DWORD capacity) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, capacity + 1);
  if (!block) return false;
  OutputBuffer.handle = block;
  OutputBuffer.data = static_cast<char*>(GlobalLock(block));
  if (!OutputBuffer.data) {
    GlobalFree(block);
    OutputBuffer.handle = HGLOBAL();
    return false;
  }
  OutputBuffer.capacity = capacity;
  return true;
}

void ReleaseBlock() {
  if (OutputBuffer.handle) {
    GlobalUnlock(OutputBuffer.handle);
    GlobalFree(OutputBuffer.handle);
  }
  OutputBuffer.handle = HGLOBAL();
  OutputBuffer.data = nullptr;
  OutputBuffer.capacity = 0;
  OutputBuffer.length = 0;
}

bool GrowBlock() {
  const DWORD capacity = OutputBuffer.capacity + kOutputBufferStep;
  // The block is movable, so it is unlocked for the resize and its address is taken anew. When the
  // resize fails the old block is still valid and is locked again, so that Spill can write its
  // content.
  GlobalUnlock(OutputBuffer.handle);
  HGLOBAL grown = GlobalReAlloc(OutputBuffer.handle, capacity + 1, GMEM_MOVEABLE | GMEM_ZEROINIT);
  HGLOBAL block = grown ? grown : OutputBuffer.handle;
  OutputBuffer.handle = block;
  OutputBuffer.data = static_cast<char*>(GlobalLock(block));
  if (!grown || !OutputBuffer.data) return false;
  OutputBuffer.capacity = capacity;
  return true;
}

bool WriteSpill(const void* bytes, DWORD n) {
  // A call of _lwrite with a count of 0 would cut the file off at its current position.
  if (n == 0) return true;
  if (ExportOutputFile) {
    // The export spills into its own file, through the disk budget.
    return WriteExportChecked(ExportOutputFile, bytes, n) == n;
  }
  if (!OutputBuffer.spillFile) {
    HFILE file = _lcreat(OutputSpillPath, 0);
    if (file == HFILE_ERROR) {
      OutputBuffer.spillFailed = TRUE;
      return false;
    }
    OutputBuffer.spillFile = file;
  }
  const UINT written = _lwrite(OutputBuffer.spillFile, bytes, static_cast<UINT>(n));
  if (written != n) {
    OutputBuffer.spillFailed = TRUE;
    return false;
  }
  OutputBuffer.spilled += n;
  return true;
}

// The block cannot grow: its content goes to the spill file and a fresh
// block of one step takes its place.
void Spill() {
  if (OutputBuffer.data) WriteSpill(OutputBuffer.data, OutputBuffer.length);
  ReleaseBlock();
  AllocateFresh(kOutputBufferStep);
}

}  // namespace

int OutputInit(DWORD size) {
  DWORD capacity = std::min(size, kOutputBufferStep);
  if (OutputBuffer.handle) {
    GlobalUnlock(OutputBuffer.handle);
    // Lowers the request by 256 until it is granted: 1000, 744, 488, 232, 0. If none is, the old
    // block stays with its old capacity.
    for (;;) {
      if (HGLOBAL block = GlobalReAlloc(OutputBuffer.handle, capacity + 1, GMEM_MOVEABLE | GMEM_ZEROINIT)) {
        OutputBuffer.handle = block;
        OutputBuffer.capacity = capacity;
        break;
      }
      if (capacity == 0) break;
      capacity = capacity > kInitRetryStep ? capacity - kInitRetryStep : 0;
    }
    OutputBuffer.data = static_cast<char*>(GlobalLock(OutputBuffer.handle));
  } else {
    while (!AllocateFresh(capacity) && capacity != 0)
      capacity = capacity > kInitRetryStep ? capacity - kInitRetryStep : 0;
  }
  OutputBuffer.length = 0;
  OutputBuffer.spilled = 0;
  OutputBuffer.spillFailed = FALSE;
  if (!OutputBuffer.data) {
    ReleaseBlock();
    return 0;
  }
  return 1;
}

DWORD OutputAppend(const void* data, WORD n) {
  if (n == 0) return OutputBuffer.length;
  // A block that would be filled exactly already grows, as with capacity 100, length 90 and 10
  // more bytes.
  if (OutputBuffer.data && OutputBuffer.length + n >= OutputBuffer.capacity && !GrowBlock()) Spill();
  if (!OutputBuffer.data || OutputBuffer.length + n > OutputBuffer.capacity) {
    // Not even a fresh block could be had: the bytes go straight to the
    // spill file, behind what is there.
    WriteSpill(data, n);
    return OutputBuffer.length;
  }
  std::memcpy(OutputBuffer.data + OutputBuffer.length, data, n);
  OutputBuffer.length += n;
  // This is the length held in the block, not the total output: it starts again after a spill.
  return OutputBuffer.length;
}

DWORD OutputAppendText(LPCSTR text) {
  std::size_t n = std::strlen(text);
  while (n > 0) {
    // The count of an append is a WORD, so a long text goes in pieces: 70000 bytes as 32767, 32767
    // and 4466.
    const WORD piece = static_cast<WORD>(std::min<std::size_t>(n, 0x7FFF));
    OutputAppend(text, piece);
    text += piece;
    n -= piece;
  }
  return OutputBuffer.length;
}

void OutputFree() { ReleaseBlock(); }

void OutputFlushToExport() {
  if (!OutputBuffer.data || OutputBuffer.length == 0) return;
  WriteSpill(OutputBuffer.data, OutputBuffer.length);
  std::memset(OutputBuffer.data, 0, OutputBuffer.length);
  OutputBuffer.length = 0;
}

void OutputCloseSpill() {
  if (OutputBuffer.spillFile) _lclose(OutputBuffer.spillFile);
  // The 0 makes the next spill create the file anew, which empties it, so the spilled content has
  // to be used before then.
  OutputBuffer.spillFile = 0;
}
