// Where the OLE objects meet GDI for metafile and bitmap presentations.
// Metafile playback into a rectangle and metafile and bitmap handles for
// the clipboard need GDI's metafile and bitmap calls (SetMetaFileBits,
// PlayMetaFile); until they are part of the layer these answer "not
// drawn" and "no handle", so OleDraw shows the object's frame and
// OleGetData answers that the format is not there.
#include "imaging.h"
#include "layer_log.h"
#include "platform/ole/ole_internal.h"

namespace platform::ole {

bool PlayMetafileInto(HDC, const RECT&, int, int, int, const BYTE*, std::size_t size) {
  LayerLog("OleDraw: metafile of %zu bytes not played", size);
  return false;
}

HGLOBAL MetafilePictBlock(int, int, int, const BYTE*, std::size_t) {
  return HGLOBAL();
}

HBITMAP BitmapOfPresentation(const Presentation&) {
  return HBITMAP();
}

}  // namespace platform::ole
