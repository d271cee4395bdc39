// The per-window blocks (see window_tables.h).
#include "store/window_tables.h"

#include <cstring>

#include "kernel.h"
#include "store/stored_objects.h"

// Allocates, frees and gives access to the movable global blocks that belong to the current
// window. One table pairs each handle with its size, so allocation and release walk the same list;
// the context block stays outside it. The default format is copied in and out under a short lock,
// so callers never hold a pointer into its block.
HGLOBAL WindowContextBlock;
HGLOBAL WindowHeaderCopy;
HGLOBAL WindowPictureTable;
HGLOBAL WindowDefaultFormat;
HGLOBAL WindowDocumentRecord;

namespace {

struct TableSpec {
  HGLOBAL* block;
  DWORD size;
};

const TableSpec kTables[] = {
    {&WindowDocumentRecord, kDocumentRecordSize},
    {&WindowHeaderCopy, 259},
    {&FontTableBlock, kFontTableBlockSize},
    {&WindowPictureTable, static_cast<DWORD>(kPictureSlots * sizeof(PictureRecord))},
    {&WindowDefaultFormat, sizeof(DefaultFormat)},
};

}  // namespace

BOOL AllocateWindowTables() {
  for (const TableSpec& t : kTables) {
    *t.block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, t.size);
    if (!*t.block) {
      // The release walks the whole table, entries not yet reached included, so those handles must
      // be 0 or this window's own on entry.
      FreeWindowTables();
      return FALSE;
    }
  }
  return TRUE;
}

void FreeWindowTables() {
  for (const TableSpec& t : kTables) {
    if (*t.block) GlobalFree(*t.block);
    *t.block = HGLOBAL();
  }
}

DefaultFormat CurrentDefaultFormat() {
  DefaultFormat format{};
  if (!WindowDefaultFormat) return format;
  if (void* p = GlobalLock(WindowDefaultFormat)) {
    std::memcpy(&format, p, sizeof format);
    GlobalUnlock(WindowDefaultFormat);
  }
  return format;
}

void SetCurrentDefaultFormat(const DefaultFormat& format) {
  if (!WindowDefaultFormat) return;
  if (void* p = GlobalLock(WindowDefaultFormat)) {
    std::memcpy(p, &format, sizeof format);
    GlobalUnlock(WindowDefaultFormat);
  }
}
