// Packed device-independent bitmaps as the about box and the splash dialog
// draw them: the product picture "qel_256" is a bitmap resource in this
// form, shown with a logical palette made from its colour table.
//
// A packed DIB is one block:
//   offset  size  field
//   0       4     header size: 12 for the old core header, else at least 40
//   core header (12 bytes):
//   4       2     width
//   6       2     height
//   10      2     bits per pixel
//   other headers:
//   4       4     width (signed)
//   8       4     height (signed)
//   14      2     bits per pixel
//   32      4     colours used (0: as many as the bit count allows)
// The colour table follows the header (4 bytes an entry: blue, green, red,
// 0; 3 bytes for a core header), then the pixel bits.
//
// Every helper reads through the span it is given and never past its end;
// the block stays the caller's.
#pragma once

#include <cstddef>
#include <span>

#include "windows.h"

using PackedDib = std::span<const BYTE>;

// The header size (the first 32-bit field); 0 when the block is shorter
// than 4 bytes.
DWORD DibHeaderSize(PackedDib dib);
// Width and height: the 16-bit fields at offsets 4 and 6 of a core header,
// the 32-bit fields at offsets 4 and 8 otherwise; 0 when they are missing.
LONG DibWidth(PackedDib dib);
LONG DibHeight(PackedDib dib);
// The number of colour-table entries: colours used when the header is
// longer than 35 bytes and that field is not 0; otherwise 2 to the power
// of the bit count, none for 24 or more bits per pixel.
DWORD DibColourCount(PackedDib dib);
// The pixel bits: header size + colour table size from the block's start;
// null when that lies at or past the block's end.
const BYTE* DibBits(PackedDib dib);

// A logical palette (version 0x300) of 256 entries, taken in order from
// the first 256 colour-table entries (red, green, blue; flags 0); entries
// past the table's end are black. It is built in a temporary global block,
// freed again. Returns 0 when the block cannot be had or the DIB has no
// header.
HPALETTE CreateDibPalette(PackedDib dib);

// Sets the whole DIB to the device at 0,0 with its own width and height
// (stretch mode COLORONCOLOR, DIB_RGB_COLORS).
void DrawDib(HDC dc, PackedDib dib);

// A bitmap resource of the program locked for as long as the object lives:
// its bytes as a packed DIB (empty when it cannot be found or locked).
class LockedBitmapResource {
 public:
  LockedBitmapResource() = default;
  ~LockedBitmapResource() { Release(); }
  LockedBitmapResource(const LockedBitmapResource&) = delete;
  LockedBitmapResource& operator=(const LockedBitmapResource&) = delete;

  // Finds, loads and locks the RT_BITMAP resource `name`; false when it is
  // not there.
  bool Load(HINSTANCE instance, LPCSTR name);
  void Release();
  PackedDib Dib() const { return dib_; }
  bool Loaded() const { return !dib_.empty(); }

 private:
  HGLOBAL handle_{};
  PackedDib dib_{};
};
