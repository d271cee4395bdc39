// Inline pictures and objects (see inline_objects.h): the window's
// PictureTable and OleObjectTable as the loader filled them.
#include "view/inline_objects.h"

#include <cstdlib>
#include <cstring>

#include "imaging.h"
#include "ole1.h"
#include "store/stored_objects.h"
#include "view/colours_zoom.h"
#include "view/font_cache.h"
#include "view/docwindow.h"
#include "view/ole_client.h"
#include "view/pointer_feedback.h"

namespace {

// The picture table of the current window, locked for one call.
class PictureTableLock {
 public:
  // The lock lasts as long as this object, so each early return of a function using it still
  // unlocks the table. A failed lock leaves table_ null and is not unlocked.
  PictureTableLock() : table_(LockPictureTable()) {}
  ~PictureTableLock() {
    if (table_) UnlockPictureTable();
  }
  // A copy would unlock the table a second time for a single lock.
  PictureTableLock(const PictureTableLock&) = delete;
  PictureTableLock& operator=(const PictureTableLock&) = delete;
  PictureRecord* At(BYTE index) const {
    // Valid indexes run from 0 to kPictureSlots - 2. The pointer may be used only while this
    // object lives.
    return table_ && index < kPictureSlots - 1 ? &table_[index] : nullptr;
  }

 private:
  PictureRecord* table_;
};

bool HoldsPicture(const PictureRecord& p) { return p.handle != 0 || p.head.kind != 0; }

void RecordDrawn(PictureRecord& p, int x, int y, int w, int h) {
  p.left = static_cast<SHORT>(x);
  p.top = static_cast<SHORT>(y);
  p.right = static_cast<SHORT>(x + w);
  p.bottom = static_cast<SHORT>(y + h);
}

// A GDI bitmap in its own size at (x, y): the program's built-in pictures
// and bitmaps the imaging library cannot take.
void BlitBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
  BITMAP info{};
  // GetObject also supplies the pixel size for the blit; when it fails nothing is drawn.
  if (!bitmap || !GetObject(bitmap, sizeof info, &info)) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  // The bitmap must leave the memory DC before the DC goes, since it still belongs to the caller.
  SelectObject(source, old);
  DeleteDC(source);
}

// The font cache in force tells the printer from the screen; a null cache counts as the screen.
bool Printing() { return CurrentFontCache && CurrentFontCache == PrinterFontCache; }

}  // namespace

BOOL InlinePictureSize(BYTE index, int* widthPoints, int* heightPoints) {
  PictureTableLock table;
  const PictureRecord* p = table.At(index);
  const bool held = p && HoldsPicture(*p);
  // An empty slot, a bad index or a failed lock gives the size 0 by 0. Either pointer may be null.
  if (widthPoints) *widthPoints = held ? p->head.displayWidth : 0;
  if (heightPoints) *heightPoints = held ? p->head.displayHeight : 0;
  return held;
}

BOOL InlineObjectExists(BYTE index) { return InlineObjectBounds(index, nullptr); }

BOOL InlineObjectBounds(BYTE index, RECT* bounds) {
  if (index >= kOleObjectSlots || !OleObjectTable[index]) return FALSE;
  if (bounds) *bounds = OleObjectTable[index]->bounds;
  return TRUE;
}

void DrawInlineObject(HDC dc, BYTE index, const RECT& rect) {
  if (index >= kOleObjectSlots) return;
  OleClientObject* record = OleObjectTable[index];
  if (!record) return;
  // Recorded before drawing, so it is kept even when the record has no OLE object yet or drawing
  // fails.
  record->shown = rect;
  if (record->object) CheckOleStatus(OleDraw(record->object, dc, &rect, nullptr, HDC()));
}

namespace {

// Returns 2 when nothing was drawn, 0 after a plain blit and 1 after drawing the DIB; on the
// printer the result is that of ImageDrawScaled.
int DrawPictureAt(HDC dc, BYTE index, int x, int y) {
  PictureTableLock table;
  PictureRecord* p = table.At(index);
  if (!p || !HoldsPicture(*p)) return 2;
  const int kind = p->head.kind;
  // Both lambdas read the record when called, so they see the display size that the conversion
  // below stores. abs drops the sign that font heights can carry.
  auto displayW = [&] { return std::abs(PointsToFontHeight(dc, p->head.displayWidth)); };
  auto displayH = [&] { return std::abs(PointsToFontHeight(dc, p->head.displayHeight)); };
  auto drawOwnSize = [&] {
    BlitBitmap(dc, HBITMAP(p->handle), x, y);
    // The blit uses the bitmap's own pixels, while the recorded rectangle uses the display size.
    RecordDrawn(*p, x, y, displayW(), displayH());
    return 0;
  };
  if (kind >= kPictureKindFirstBuiltIn && kind <= kPictureKindLastBuiltIn) return drawOwnSize();
  if (kind != kPictureKindImaging) {
    const HIMAGE image = ImageFromBitmap(HBITMAP(p->handle), 0);
    // The record is still untouched here, so a bitmap the library refuses stays as it is and is
    // tried again at the next drawing.
    if (image <= 0) return drawOwnSize();
    // From here the slot holds an image handle instead of a GDI bitmap. The bitmap is deleted
    // before its handle is overwritten, and the new kind keeps later calls from converting again.
    DeleteObject(HGDIOBJ(p->handle));
    p->handle = static_cast<WORD>(image);
    int iw = 0, ih = 0, bpp = 0;
    ImageGetDib(image, &iw, &ih, &bpp);
    p->head.width = static_cast<SHORT>(iw);
    p->head.height = static_cast<SHORT>(ih);
    p->head.bitsPerPixel = static_cast<BYTE>(bpp);
    p->head.displayWidth = static_cast<WORD>(PixelsToPoints(dc, iw, 0));
    p->head.displayHeight = static_cast<WORD>(PixelsToPoints(dc, ih, 0));
    p->head.kind = kPictureKindImaging;
    p->state = 2;
  }
  const HIMAGE image = static_cast<HIMAGE>(p->handle);
  const int w = displayW(), h = displayH();
  int iw = 0, ih = 0, bpp = 0;
  HGLOBAL dib = ImageGetDib(image, &iw, &ih, &bpp);
  // The stored image itself is resized, so the next drawing at the same size skips this step. The
  // DIB is fetched again because the earlier handle describes the old size.
  if ((iw != w || ih != h) && ImageResize(image, w, h)) dib = ImageGetDib(image, &iw, &ih, &bpp);
  // Printing returns before RecordDrawn, so the rectangle of the last screen drawing is kept.
  if (Printing()) return ImageDrawScaled(image, dc, x, y, w, h);
  // GlobalFlags is nonzero for a block that is locked, discarded or invalid; such a block is not
  // drawn.
  if (!dib || GlobalFlags(dib) != 0) return 2;
  const BYTE* packed = static_cast<const BYTE*>(GlobalLock(dib));
  if (!packed) return 2;
  BITMAPINFOHEADER header{};
  std::memcpy(&header, packed, sizeof header);
  HPALETTE palette = ImageCreatePalette(image);
  HPALETTE oldPalette{};
  if (header.biBitCount <= 8 && palette) {
    oldPalette = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  const DWORD colours = DibColorTableEntries(header.biClrUsed, header.biBitCount);
  // The pixels follow the header and a colour table of 4 bytes an entry. With a 40-byte header, 8
  // bits per pixel and biClrUsed 0 they start at 40 + 256 * 4 = 1064; at 24 bits, at 40.
  const BYTE* bits = packed + header.biSize + colours * 4;
  // biHeight is negative in a top-down DIB, so its absolute value gives the number of scan lines.
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                    static_cast<UINT>(std::abs(header.biHeight)), bits,
                    reinterpret_cast<const BITMAPINFO*>(packed), DIB_RGB_COLORS);
  GlobalUnlock(dib);
  RecordDrawn(*p, x, y, w, h);
  // The old palette goes back into the DC first, because a palette still selected must not be
  // deleted.
  if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
  if (palette) {
    UnrealizeObject(palette);
    DeleteObject(palette);
  }
  return 1;
}

}  // namespace

int DrawPicture(HDC dc, BYTE index, int x, int y) {
  const int drawn = DrawPictureAt(dc, index, x, y);
  // The selected picture shows its handles on the screen.
  RECT shown{};
  if (drawn != 2 && !Printing() && PictureSelected && SelectedPicture == index && PictureDisplayRect(index, shown))
    InvertHandlesOn(dc, shown);
  return drawn;
}

DWORD DibColorTableEntries(DWORD clrUsed, WORD bitCount) {
  // A count in the header wins over the bit depth: 8 bits per pixel with clrUsed 16 gives 16, not
  // 256.
  if (clrUsed) return clrUsed;
  switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}
