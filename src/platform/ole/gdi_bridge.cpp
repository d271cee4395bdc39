// Where the OLE objects meet GDI for metafile and bitmap presentations:
// playing a metafile into the rectangle the object is drawn at, and the
// metafile and bitmap handles the clipboard and OleGetData hand out.
#include <cstring>

#include "imaging.h"
#include "kernel_memory.h"
#include "layer_log.h"
#include "platform/ole/ole_internal.h"

namespace platform::ole {

namespace {

HGLOBAL CopyToBlock(const BYTE* bytes, std::size_t size) {
  if (!bytes || size == 0) return HGLOBAL();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(size));
  void* p = h ? GlobalLock(h) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    return HGLOBAL();
  }
  std::memcpy(p, bytes, size);
  GlobalUnlock(h);
  return h;
}

}  // namespace

// The metafile sets its own window origin and extents; the viewport is
// the destination rectangle in device units. The METAFILEPICT extents only
// stand in for a metafile that sets no window extents.
bool PlayMetafileInto(HDC dc, const RECT& dest, int, int xExt, int yExt, const BYTE* bytes,
                      std::size_t size) {
  POINT corners[2] = {{dest.left, dest.top}, {dest.right, dest.bottom}};
  if (!LPtoDP(dc, corners, 2)) return false;
  int saved = SaveDC(dc);
  if (!saved) return false;
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrg(dc, 0, 0);
  SetWindowExt(dc, xExt ? (xExt < 0 ? -xExt : xExt) : corners[1].x - corners[0].x,
               yExt ? (yExt < 0 ? -yExt : yExt) : corners[1].y - corners[0].y);
  SetViewportOrg(dc, corners[0].x, corners[0].y);
  SetViewportExt(dc, corners[1].x - corners[0].x, corners[1].y - corners[0].y);
  bool played = platform::gdi::PlayMetaFileBytes(dc, bytes, size);
  RestoreDC(dc, saved);
  if (!played) LayerLog("OleDraw: metafile of %zu bytes not played", size);
  return played;
}

HGLOBAL MetafilePictBlock(int mapMode, int xExt, int yExt, const BYTE* bytes, std::size_t size) {
  HGLOBAL bits = CopyToBlock(bytes, size);
  if (!bits) return HGLOBAL();
  HMETAFILE metafile = SetMetaFileBits(bits);
  if (!metafile) {
    GlobalFree(bits);
    return HGLOBAL();
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
  auto* pict = block ? static_cast<METAFILEPICT*>(GlobalLock(block)) : nullptr;
  if (!pict) {
    if (block) GlobalFree(block);
    DeleteMetaFile(metafile);
    return HGLOBAL();
  }
  *pict = METAFILEPICT{mapMode, xExt, yExt, metafile};
  GlobalUnlock(block);
  return block;
}

HBITMAP BitmapOfPresentation(const Presentation& p) {
  if (p.kind != PictureKind::Bitmap || p.data.size() < 14) return HBITMAP();
  auto word = [&](std::size_t at) {
    return static_cast<SHORT>(p.data[at] | (p.data[at + 1] << 8));
  };
  return imaging::BitmapFromBitmapBits(word(2), word(4), word(6), p.data[8], p.data[9],
                                       p.data.data() + 14, p.data.size() - 14);
}

}  // namespace platform::ole
