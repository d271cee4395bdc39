// The pictures stored in a document file (see stored_objects.h): reading a
// BitmapEntry, checking its head against the stored length, and making the
// image, built-in bitmap or GDI bitmap of each entry of a picture
// directory in the window's PictureTable.
#include <algorithm>
#include <cstring>

#include "imaging.h"
#include "kernel_resources.h"
#include "byte_reader.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/stored_objects.h"
#include "store/window_tables.h"

// Turns the entries of PictureDirectory into handles in the window's picture table and releases
// them again. MakeDirectoryPictures has LoadBitmapData bring each entry into memory, decodes its
// head and, by the head's kind, makes an imaging-library image, a built-in bitmap or a GDI bitmap.
// The kind and state kept in a slot later tell ReleaseSlot how to free the handle. Table access
// runs between LockPictureTable and UnlockPictureTable.
ObjectDirectory PictureDirectory;
ObjectDirectory OleDirectory;
ObjectDirectory HyperlinkDirectory;

namespace {

constexpr DWORD kHugeReadPiece = 32767;
// Indexed by kind minus kPictureKindFirstBuiltIn, so the order must follow the kind numbers.
constexpr LPCSTR kBuiltInNames[] = {"HTML_IMAGE", "CIM_L",   "CIM_L_D", "CIM_R",
                                    "CIM_R_D",    "CIM_U",   "CIM_U_D"};

// The bytes a GDI bitmap of the head needs, or 0 when the head describes
// no bitmap the program can make: the sizes are capped, and the rows must
// hold the pixels of their width.
DWORD GdiBitmapBytes(const PictureHead& h) {
  if (h.width <= 0 || h.height <= 0 || h.bytesPerRow <= 0) return 0;
  if (h.width > kMaxImageSide || h.height > kMaxImageSide) return 0;
  bool layout = (h.planes == 1 && (h.bitsPerPixel == 1 || h.bitsPerPixel == 4 ||
                                   h.bitsPerPixel == 8 || h.bitsPerPixel == 24)) ||
                (h.planes == 4 && h.bitsPerPixel == 1);
  if (!layout) return 0;
  // Bits of one row in one plane: 1000 pixels at 24 bits are 24000 bits, so bytesPerRow must be at
  // least 3000, and ten such rows need 30000 bytes.
  long rowBits = static_cast<long>(h.width) * h.bitsPerPixel;
  if (static_cast<long>(h.bytesPerRow) * 8 < rowBits) return 0;
  if (static_cast<long>(h.width) * h.height > kMaxImagePixels) return 0;
  return static_cast<DWORD>(h.planes) * static_cast<DWORD>(h.height) *
         static_cast<DWORD>(h.bytesPerRow);
}

}  // namespace

// The fields are read in stored order, so these reads must not be rearranged.
PictureHead DecodePictureHead(std::span<const BYTE> bytes) {
  ByteReader r(bytes.first(std::min(bytes.size(), kPictureHeadSize)));
  PictureHead h;
  h.bitmapType = r.I16();
  h.width = r.I16();
  h.height = r.I16();
  h.bytesPerRow = r.I16();
  h.planes = r.U8();
  h.bitsPerPixel = r.U8();
  h.byte10 = r.U8();
  h.displayWidth = r.U16();
  h.displayHeight = r.U16();
  h.byte15 = r.U8();
  h.kind = r.U8();
  r.Copy(h.carried);
  return h;
}

// Null means no table, one too small for kPictureSlots records, or a failed lock. Any other result
// must be paired with UnlockPictureTable.
PictureRecord* LockPictureTable() {
  if (!WindowPictureTable) return nullptr;
  if (GlobalSize(WindowPictureTable) < kPictureSlots * sizeof(PictureRecord)) return nullptr;
  return static_cast<PictureRecord*>(GlobalLock(WindowPictureTable));
}

void UnlockPictureTable() {
  if (WindowPictureTable) GlobalUnlock(WindowPictureTable);
}

// A short piece counts as failure. 70000 bytes are read as 32767, 32767 and 4466.
BOOL HugeRead(HFILE file, void* buffer, DWORD n) {
  auto* p = static_cast<BYTE*>(buffer);
  while (n > 0) {
    UINT piece = static_cast<UINT>(std::min(n, kHugeReadPiece));
    UINT got = _lread(file, p, piece);
    if (got != piece) return FALSE;
    p += piece;
    n -= piece;
  }
  return TRUE;
}

// Returns an unlocked block with the head and the unscrambled picture data, which the caller must
// free, or a null handle.
HGLOBAL LoadBitmapData(int index) {
  if (index < 0) return HGLOBAL();
  const DWORD pos = PictureDirectory.Position(static_cast<std::size_t>(index));
  const DWORD fileEnd = ChainEndOfData();
  // The position is known to lie below fileEnd before the subtraction, so the room cannot wrap.
  if (pos <= kChainHeadPos || pos >= fileEnd || fileEnd - pos < 4) return HGLOBAL();
  BYTE lengthBytes[4] = {};
  if (ReadDocFileAt(pos, lengthBytes, 4) != 4) return HGLOBAL();
  ByteReader r(lengthBytes);
  // For an entry at 1000 and a data end at 1500, at most 496 fits behind the four length bytes.
  const DWORD length = r.U32();
  // The length must hold the head and lie inside the file.
  if (length < kPictureHeadSize || length > fileEnd - pos - 4) return HGLOBAL();
  if (length > kMaxImageDataBytes) return HGLOBAL();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length + kPictureSlack);
  if (!block) return HGLOBAL();
  auto* data = static_cast<BYTE*>(GlobalLock(block));
  bool ok = data && HugeRead(DocFileHandle, data, length);
  if (ok && HeaderByte(header_field::kScrambled)) {
    // HugeRead delivers the bytes as they lie in the file, the first of them from pos + 4.
    UnscrambleFileBytes(std::span<BYTE>(data, length), pos + 4);
  }
  if (data) GlobalUnlock(block);
  if (!ok) {
    GlobalFree(block);
    return HGLOBAL();
  }
  return block;
}

// Null for a kind outside the built-in range, which sends MakeDirectoryPictures on to the GDI
// bitmap.
LPCSTR BuiltInPictureName(BYTE kind) {
  if (kind < kPictureKindFirstBuiltIn || kind > kPictureKindLastBuiltIn) return nullptr;
  return kBuiltInNames[kind - kPictureKindFirstBuiltIn];
}

void MakeDirectoryPictures() {
  PictureRecord* table = LockPictureTable();
  if (!table) return;
  // Moves only forward, so pictures take the free slots in directory order and those already in
  // the table stay.
  std::size_t slot = 0;
  static_assert(sizeof(PictureRecord) <= 110, "the window's picture table holds 110 bytes a slot");
  for (std::size_t i = 0; i < PictureDirectory.count; ++i) {
    if (PictureDirectory.Position(i) == 0) continue;
    HGLOBAL block = LoadBitmapData(static_cast<int>(i));
    if (!block) continue;
    auto* data = static_cast<const BYTE*>(GlobalLock(block));
    DWORD length = static_cast<DWORD>(GlobalSize(block)) - kPictureSlack;
    // The last slot is not given to a directory picture. A slot marked as imaging counts as taken
    // even with a zero handle.
    while (slot < kPictureSlots - 1 &&
           (table[slot].handle != 0 || table[slot].head.kind == kPictureKindImaging)) {
      ++slot;
    }
    if (data && slot < kPictureSlots - 1) {
      PictureHead head = DecodePictureHead(std::span<const BYTE>(data, kPictureHeadSize));
      const BYTE* bits = data + kPictureHeadSize;
      const DWORD bitsLength = length - static_cast<DWORD>(kPictureHeadSize);
      WORD handle = 0;
      if (head.kind == kPictureKindImaging) {
        HIMAGE image = ImageFromData(bits, bitsLength, 0);
        handle = image > 0 ? static_cast<WORD>(image) : 0;
      } else if (LPCSTR name = BuiltInPictureName(head.kind)) {
        handle = LoadBitmap(platform::ProgramInstance(), name).Value();
      } else if (DWORD need = GdiBitmapBytes(head); need != 0 && need <= bitsLength) {
        BITMAP bm{};
        bm.bmType = head.bitmapType;
        bm.bmWidth = head.width;
        bm.bmHeight = head.height;
        bm.bmWidthBytes = head.bytesPerRow;
        bm.bmPlanes = head.planes;
        bm.bmBitsPixel = head.bitsPerPixel;
        HBITMAP bitmap = CreateBitmapIndirect(&bm);
        // The size needed was checked against bitsLength, so GDI reads no further than the loaded
        // data.
        if (bitmap) SetBitmapBits(bitmap, need, bits);
        handle = bitmap.Value();
      }
      // A picture that could not be made leaves its slot free.
      if (handle != 0) {
        table[slot] = PictureRecord{};
        table[slot].head = head;
        table[slot].handle = handle;
        table[slot].state = 0;
        ++slot;
      }
    }
    if (data) GlobalUnlock(block);
    GlobalFree(block);
  }
  UnlockPictureTable();
}

namespace {

// Imaging-library images go to ImageFree, other handles, built-in bitmaps included, to
// DeleteObject. The slot is then reset, so a second release finds no handle.
void ReleaseSlot(PictureRecord& p) {
  if (p.handle != 0) {
    // State 2: the renderer made an imaging-library image of the bitmap.
    if (p.head.kind == kPictureKindImaging || p.state == 2) {
      ImageFree(static_cast<HIMAGE>(p.handle));
    } else {
      DeleteObject(HGDIOBJ(p.handle));
    }
  }
  p = PictureRecord{};
}

}  // namespace

void ReleasePicture(BYTE index) {
  if (index >= kPictureSlots - 1) return;
  PictureRecord* table = LockPictureTable();
  if (!table) return;
  ReleaseSlot(table[index]);
  UnlockPictureTable();
}

void ReleaseAllPictures() {
  PictureRecord* table = LockPictureTable();
  if (!table) return;
  for (std::size_t i = 0; i < kPictureSlots - 1; ++i) {
    // A slot with a kind but no handle is reset too; one marked as imaging would otherwise stay
    // taken.
    if (table[i].handle != 0 || table[i].head.kind != 0) ReleaseSlot(table[i]);
  }
  UnlockPictureTable();
}
