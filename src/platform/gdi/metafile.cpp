// Metafiles as the OLE presentations hand them over: a handle that owns
// the metafile's bytes in a global block, given back by GetMetaFileBits.
// Playing the records is not built yet: PlayMetaFile draws nothing and
// says so (FALSE), so callers take their no-picture path.
#include "handle_table.h"
#include "kernel_memory.h"
#include "layer_log.h"
#include "platform/gdi/gdi_objects.h"

namespace platform::gdi {
namespace {
struct Metafile {
  HGLOBAL bits;
};
HandleTable<Metafile>& Metafiles() {
  static HandleTable<Metafile> table;
  return table;
}
}  // namespace

bool PlayMetaFileBytes(HDC dc, const BYTE* bytes, std::size_t size) {
  (void)dc;
  (void)bytes;
  (void)size;
  LayerLog("PlayMetaFile: metafile playback is not built yet");
  return false;
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

HMETAFILE SetMetaFileBits(HGLOBAL bits) {
  if (!bits || GlobalSize(bits) == 0) return HMETAFILE();
  return HMETAFILE(Metafiles().Add(std::make_unique<Metafile>(Metafile{bits})));
}

HGLOBAL GetMetaFileBits(HMETAFILE metafile) {
  auto m = Metafiles().Release(static_cast<WORD>(metafile));
  return m ? m->bits : HGLOBAL();
}

BOOL DeleteMetaFile(HMETAFILE metafile) {
  auto m = Metafiles().Release(static_cast<WORD>(metafile));
  if (!m) return FALSE;
  GlobalFree(m->bits);
  return TRUE;
}

BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) {
  Metafile* m = Metafiles().Find(static_cast<WORD>(metafile));
  if (!m || !FindDC(dc, "PlayMetaFile")) return FALSE;
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(m->bits));
  if (!bytes) return FALSE;
  bool ok = PlayMetaFileBytes(dc, bytes, GlobalSize(m->bits));
  GlobalUnlock(m->bits);
  return ok ? TRUE : FALSE;
}
