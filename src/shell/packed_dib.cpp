// Packed DIB helpers of the product picture (see packed_dib.h).
#include "shell/packed_dib.h"

#include <algorithm>

#include "byte_reader.h"

namespace {

// Reads a bitmap resource as a packed DIB, that is header, colour table and pixels in one block,
// and draws it or builds a palette from it. The header size selects the older core layout or the
// newer one, and from that follow field offsets, table entry size and the start of the pixels.
// Fields are read through a bounds-checked reader that yields 0 for data cut short.
// LockedBitmapResource supplies the bytes, so a view of them must not outlive its Release.
constexpr DWORD kCoreHeaderSize = 12;
constexpr std::size_t kPaletteEntries = 256;

DWORD FieldAt(PackedDib dib, std::size_t offset, int size) {
  ByteReader r(dib);
  r.Seek(offset);
  DWORD v = size == 2 ? r.U16() : r.U32();
  return r.Failed() ? 0 : v;
}

bool IsCore(PackedDib dib) {
  return DibHeaderSize(dib) == kCoreHeaderSize;
}

WORD BitCount(PackedDib dib) {
  return static_cast<WORD>(IsCore(dib) ? FieldAt(dib, 10, 2) : FieldAt(dib, 14, 2));
}

std::size_t EntrySize(PackedDib dib) {
  return IsCore(dib) ? 3 : 4;
}

}  // namespace

DWORD DibHeaderSize(PackedDib dib) {
  return FieldAt(dib, 0, 4);
}

LONG DibWidth(PackedDib dib) {
  return IsCore(dib) ? static_cast<LONG>(FieldAt(dib, 4, 2)) : static_cast<LONG>(FieldAt(dib, 4, 4));
}

LONG DibHeight(PackedDib dib) {
  return IsCore(dib) ? static_cast<LONG>(FieldAt(dib, 6, 2)) : static_cast<LONG>(FieldAt(dib, 8, 4));
}

DWORD DibColourCount(PackedDib dib) {
  // The colours-used field fills bytes 32 to 35, so the header must be at least 36 bytes long to
  // hold it. Zero there means the full table for the bit depth, for example 16 entries at 4 bits.
  if (DibHeaderSize(dib) > 35) {
    DWORD used = FieldAt(dib, 32, 4);
    if (used != 0) return used;
  }
  WORD bits = BitCount(dib);
  if (bits >= 24) return 0;
  return DWORD{1} << std::min<WORD>(bits, 16);
}

const BYTE* DibBits(PackedDib dib) {
  std::size_t offset = DibHeaderSize(dib);
  std::size_t table = static_cast<std::size_t>(DibColourCount(dib)) * EntrySize(dib);
  // The offset is tested first so that the subtraction cannot wrap. With a 40-byte header and 256
  // four-byte entries the pixels start at 1064, and a block that ends there gives null.
  if (offset == 0 || offset >= dib.size() || table >= dib.size() - offset) return nullptr;
  return dib.data() + offset + table;
}

HPALETTE CreateDibPalette(PackedDib dib) {
  DWORD headerSize = DibHeaderSize(dib);
  if (headerSize == 0) return HPALETTE();
  // LOGPALETTE already contains one entry, hence 255 more.
  const std::size_t blockSize = sizeof(LOGPALETTE) + (kPaletteEntries - 1) * sizeof(PALETTEENTRY);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, blockSize);
  if (!block) return HPALETTE();
  auto* palette = static_cast<LOGPALETTE*>(GlobalLock(block));
  if (!palette) {
    GlobalFree(block);
    return HPALETTE();
  }
  palette->palVersion = 0x300;
  palette->palNumEntries = kPaletteEntries;
  const std::size_t entrySize = EntrySize(dib);
  // The cap keeps a larger colour count from writing past the block; unused entries stay black
  // from the zeroed allocation.
  const std::size_t tableEntries = std::min<std::size_t>(DibColourCount(dib), kPaletteEntries);
  ByteReader r(dib);
  r.Seek(headerSize);
  for (std::size_t i = 0; i < tableEntries; ++i) {
    // The table stores blue first, while PALETTEENTRY wants red first.
    BYTE blue = r.U8(), green = r.U8(), red = r.U8();
    if (entrySize == 4) r.U8();
    if (r.Failed()) break;
    palette->palPalEntry[i] = PALETTEENTRY{red, green, blue, 0};
  }
  HPALETTE result = CreatePalette(palette);
  GlobalUnlock(block);
  GlobalFree(block);
  return result;
}

void DrawDib(HDC dc, PackedDib dib) {
  const BYTE* bits = DibBits(dib);
  if (!bits) return;
  // A negative height marks a top-down bitmap; the drawing call needs the plain number of rows.
  LONG width = DibWidth(dib), height = std::abs(DibHeight(dib));
  SetStretchBltMode(dc, COLORONCOLOR);
  SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, static_cast<UINT>(height), bits,
                    reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
}

bool LockedBitmapResource::Load(HINSTANCE instance, LPCSTR name) {
  // Dropping the old resource first lets one object be loaded repeatedly, and a failed load leaves
  // it empty.
  Release();
  HRSRC found = FindResource(instance, name, RT_BITMAP);
  if (!found) return false;
  handle_ = LoadResource(instance, found);
  if (!handle_) return false;
  const void* bytes = LockResource(handle_);
  if (!bytes) {
    FreeResource(handle_);
    handle_ = HGLOBAL();
    return false;
  }
  dib_ = PackedDib(static_cast<const BYTE*>(bytes), SizeofResource(instance, found));
  return true;
}

void LockedBitmapResource::Release() {
  if (!handle_) return;
  FreeResource(handle_);
  handle_ = HGLOBAL();
  // The view points into the freed resource, so it is cleared with the handle.
  dib_ = {};
}
