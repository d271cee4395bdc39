// libFuzzer entry point for metafile playback: the input is a Windows
// metafile (with or without the placeable header) handed to the layer as
// an OLE presentation hands it (SetMetaFileBits over a global block) and
// played into a memory DC. Damaged records must stop the playback, never
// crash it, read outside the block or allocate what a record claims.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  if (size == 0) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return 0;
  if (void* bytes = GlobalLock(block)) {
    std::memcpy(bytes, data, size);
    GlobalUnlock(block);
  }
  HMETAFILE metafile = SetMetaFileBits(block);
  if (!metafile) {
    GlobalFree(block);
    return 0;
  }
  HDC dc = fuzz::DrawingDc();
  int saved = SaveDC(dc);
  PlayMetaFile(dc, metafile);
  RestoreDC(dc, saved);
  DeleteMetaFile(metafile);
  return 0;
}
