// Bitmaps: device-dependent bitmaps with their Win16 bit layouts, DIBs
// (packed or with separate bits), LoadBitmap from the program's
// resources, and the blits (BitBlt, StretchBlt, SetDIBitsToDevice,
// StretchDIBits) with every ternary raster operation as our own pixel
// loop and Windows' monochrome/colour conversions.
//
// Every bitmap keeps 32-bit pixels; its planes and bits per pixel decide
// the layout of Get/SetBitmapBits:
//   1 plane, 1 bpp   bit 7 of each byte is the leftmost pixel, 1 = white
//   4 planes, 1 bpp  each scan line holds plane 0 to 3 one after another
//                    (blue, green, red, intensity: the 16 VGA colours)
//   1 plane, 4 bpp   two VGA colour indexes per byte, high nibble first
//   1 plane, 8 bpp   an index into the layer's 256-colour system palette
//   1 plane, 24 bpp  blue, green, red bytes
//   1 plane, 32 bpp  blue, green, red, 0
// and every scan line is padded to a multiple of 16 bits (bmWidthBytes),
// top row first.
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "kernel_resources.h"
#include "layer_log.h"
#include "platform/gdi/dib_rle.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/stretch.h"
#include "user.h"

namespace platform::gdi {

namespace {

// At 32 bits a pixel this cap means at most 256 MB for one bitmap. ValidLayout and ParseDib both
// test sizes against it before a bitmap's pixels are allocated, and ReadSource tests the part it
// is about to copy.
constexpr long long kMaxPixels = 64LL * 1024 * 1024;
// The limit on one side also keeps row arithmetic within int: 32767 pixels of 32 bits are
// 1,048,544 bits, so WidthBytes cannot overflow for a size that ValidLayout has passed.
constexpr int kMaxSide = 32767;

// A fixed palette searched in both directions: `colors` turns an index into a colour, `index`
// finds an exact colour without a scan. Both must describe the same list, so build it with
// MakeTable.
struct ColorTable {
  std::vector<Pixel> colors;
  std::unordered_map<Pixel, int> index;
  // An exact colour comes from the map; otherwise the entry with the smallest squared distance in
  // red, green and blue wins. The strict comparison keeps the lowest index on a tie: 0x404040 is
  // 12288 away from VGA black, from dark grey and from the dark colours between them, and so gives
  // index 0. The top byte of `p` plays no part.
  int Nearest(Pixel p) const {
    auto it = index.find(p & 0x00FFFFFFu);
    if (it != index.end()) return it->second;
    int best = 0;
    long bestD = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < colors.size(); ++i) {
      long dr = static_cast<long>((colors[i] >> 16) & 0xFF) - static_cast<long>((p >> 16) & 0xFF);
      long dg = static_cast<long>((colors[i] >> 8) & 0xFF) - static_cast<long>((p >> 8) & 0xFF);
      long db = static_cast<long>(colors[i] & 0xFF) - static_cast<long>(p & 0xFF);
      long d = dr * dr + dg * dg + db * db;
      if (d < bestD) {
        bestD = d;
        best = static_cast<int>(i);
      }
    }
    return best;
  }
};

ColorTable MakeTable(const std::vector<Pixel>& colors) {
  ColorTable t;
  t.colors = colors;
  // emplace keeps the entry already there, so a colour listed twice maps to its lowest index, the
  // same one the scan in Nearest would choose.
  for (std::size_t i = 0; i < colors.size(); ++i) t.index.emplace(colors[i], static_cast<int>(i));
  return t;
}

// The 16 VGA colours in IRGB order (index bit 0 blue, 1 green, 2 red, 3
// intensity), light grey and dark grey swapped as on the VGA.
const ColorTable& VgaTable() {
  // Built on the first call and then shared; the reference returned stays valid until the program
  // ends. The order of the entries is part of the bitmap format, since ReadDdbPixel assembles the
  // index from plane bits: planes 0 and 2 set give 5, which is 0x800080.
  static const ColorTable t =
      MakeTable({0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
                 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF});
  return t;
}

// 256 distinct colours: the twenty static colours at both ends, a colour
// cube and greys in between, so that 8-bit bits survive a round trip.
const ColorTable& SystemTable() {
  static const ColorTable t = [] {
    std::vector<Pixel> c(256, 0);
    const Pixel low[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                           0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
    const Pixel high[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                            0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    // Colours already placed. Every colour must occur once, or two different index bytes would
    // read as the same pixel and GetBitmapBits would return the lower index for both.
    std::unordered_map<Pixel, bool> used;
    for (int i = 0; i < 10; ++i) {
      c[static_cast<std::size_t>(i)] = low[i];
      c[static_cast<std::size_t>(246 + i)] = high[i];
      used[low[i]] = used[high[i]] = true;
    }
    // Indexes 10 to 245 lie between the two static groups. The 6x6x6 cube has 216 colours, 8 of
    // which are static ones (black, white and the six pure bright colours), so 208 are added and
    // `next` reaches 218.
    int next = 10;
    const Pixel steps[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
    for (Pixel r : steps)
      for (Pixel g : steps)
        for (Pixel b : steps) {
          Pixel p = (r << 16) | (g << 8) | b;
          if (used[p] || next >= 246) continue;
          used[p] = true;
          c[static_cast<std::size_t>(next++)] = p;
        }
    // The 28 places left take greys in steps of 8. 0x808080 and 0xC0C0C0 are skipped as static
    // colours, so the last one placed is 0xF0F0F0 and no entry keeps its initial zero by accident.
    for (Pixel v = 8; next < 246 && v < 256; v += 8) {
      Pixel p = (v << 16) | (v << 8) | v;
      if (used[p]) continue;
      used[p] = true;
      c[static_cast<std::size_t>(next++)] = p;
    }
    return MakeTable(c);
  }();
  return t;
}

// Bytes in one scan line of one plane, rounded up to 16 bits: 10 pixels of 1 bit take 2 bytes, 3
// pixels of 24 bits (72 bits) take 10. DIB rows are padded to 32 bits instead, so this must not be
// used for them.
int WidthBytes(int width, int bitsPixel) {
  return ((width * bitsPixel + 15) / 16) * 2;
}

// Accepts just the layouts that ReadDdbPixel and WriteDdbPixel can handle; a new one has to be
// added in all three. The product is formed in 64 bits before it is compared with the pixel limit.
bool ValidLayout(int width, int height, int planes, int bitsPixel) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  if (static_cast<long long>(width) * height > kMaxPixels) return false;
  if (planes == 4) return bitsPixel == 1;
  if (planes != 1) return false;
  return bitsPixel == 1 || bitsPixel == 4 || bitsPixel == 8 || bitsPixel == 24 || bitsPixel == 32;
}

// The length of the whole bitmap in its Win16 layout, with the lines of all planes counted. A 10x4
// bitmap needs 8 bytes with one 1-bit plane and 32 bytes with four.
std::size_t BitsSize(const BitmapData& bm) {
  return static_cast<std::size_t>(WidthBytes(bm.width, bm.bitsPixel)) * bm.height * bm.planes;
}

// The colour of a pixel stored as blue, green, red bytes.
Pixel BgrAt(const BYTE* p) {
  return (static_cast<Pixel>(p[2]) << 16) | (static_cast<Pixel>(p[1]) << 8) | p[0];
}

// Stores `p` as pixel `x` of a row of one plane with `bitCount` bits a
// pixel (1, 4, 8, 24 or 32), a palette index into the VGA or the system
// table for 4 and 8 bits. The row starts zeroed: the small depths are ORed in.
void PackPixel(BYTE* row, int x, int bitCount, Pixel p) {
  switch (bitCount) {
    case 1:
      // Any colour but black sets the bit. The leftmost pixel is the high bit: x = 10 goes to byte
      // 1 with mask 0x20.
      if (p & 0x00FFFFFFu) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      break;
    case 4: {
      BYTE v = static_cast<BYTE>(VgaTable().Nearest(p));
      // An even x takes the high nibble and an odd x the low one, so x = 5 is the low half of byte
      // 2. ORing keeps the neighbour that was stored before.
      row[x / 2] |= x % 2 ? v : static_cast<BYTE>(v << 4);
      break;
    }
    case 8:
      row[x] = static_cast<BYTE>(SystemTable().Nearest(p));
      break;
    case 24:
      row[x * 3] = static_cast<BYTE>(p);
      row[x * 3 + 1] = static_cast<BYTE>(p >> 8);
      row[x * 3 + 2] = static_cast<BYTE>(p >> 16);
      break;
    default:
      row[x * 4] = static_cast<BYTE>(p);
      row[x * 4 + 1] = static_cast<BYTE>(p >> 8);
      row[x * 4 + 2] = static_cast<BYTE>(p >> 16);
      row[x * 4 + 3] = 0;
      break;
  }
}

// Decodes one pixel from bits in the bitmap's own layout; `bits` must hold row `y` completely,
// which SetBitmapBits ensures by reading whole rows only. WriteDdbPixel is its inverse, and the
// two must change together.
Pixel ReadDdbPixel(const BitmapData& bm, const BYTE* bits, int x, int y) {
  std::size_t wb = static_cast<std::size_t>(WidthBytes(bm.width, bm.bitsPixel));
  if (bm.planes == 4) {
    int index = 0;
    for (int p = 0; p < 4; ++p) {
      // One scan line occupies four plane lines in a row. For a 10-pixel-wide bitmap (2 bytes a
      // line), plane 2 of row 1 starts at byte (1 * 4 + 2) * 2 = 12.
      const BYTE* row = bits + (static_cast<std::size_t>(y) * 4 + p) * wb;
      if ((row[x / 8] >> (7 - x % 8)) & 1) index |= 1 << p;
    }
    return VgaTable().colors[static_cast<std::size_t>(index)];
  }
  const BYTE* row = bits + static_cast<std::size_t>(y) * wb;
  switch (bm.bitsPixel) {
    case 1:
      return ((row[x / 8] >> (7 - x % 8)) & 1) ? kWhite : kBlack;
    case 4:
      return VgaTable().colors[(x % 2 ? row[x / 2] : row[x / 2] >> 4) & 0x0F];
    case 8:
      return SystemTable().colors[row[x]];
    case 24:
      return BgrAt(row + x * 3);
    default:
      return BgrAt(row + x * 4);
  }
}

// Stores the nearest colour the layout can express. The planar and the small packed depths only OR
// bits in, so the buffer has to be zeroed beforehand and each pixel written once, as GetBitmapBits
// does.
void WriteDdbPixel(const BitmapData& bm, BYTE* bits, int x, int y, Pixel p) {
  std::size_t wb = static_cast<std::size_t>(WidthBytes(bm.width, bm.bitsPixel));
  if (bm.planes == 4) {
    int index = VgaTable().Nearest(p);
    for (int pl = 0; pl < 4; ++pl) {
      BYTE* row = bits + (static_cast<std::size_t>(y) * 4 + pl) * wb;
      if ((index >> pl) & 1) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
    return;
  }
  PackPixel(bits + static_cast<std::size_t>(y) * wb, x, bm.bitsPixel, p);
}

// The pixel a bitmap of `bm`'s kind can hold for `p`.
Pixel Representable(const BitmapData& bm, Pixel p) {
  if (bm.Mono()) return MonoOf(p);
  if (bm.planes == 4 || bm.bitsPixel == 4)
    return VgaTable().colors[static_cast<std::size_t>(VgaTable().Nearest(p))];
  if (bm.bitsPixel == 8)
    return SystemTable().colors[static_cast<std::size_t>(SystemTable().Nearest(p))];
  return p & 0x00FFFFFFu;
}

// The object table takes ownership of the pixels; from here on they are reached through the
// handle.
HBITMAP AddBitmap(BitmapData bm) {
  auto o = std::make_unique<Object>();
  o->kind = Kind::Bitmap;
  o->bitmap = std::move(bm);
  return HBITMAP(AddObject(std::move(o)));
}

// A null handle fails silently, while a non-null handle that names no bitmap is also logged. The
// pointer returned leads into the object itself, so it must not be kept beyond the object's life.
BitmapData* BitmapOf(HBITMAP h, const char* caller) {
  Object* o = FindObjectOf(h, Kind::Bitmap);
  if (!o) {
    if (h) LayerLog("%s: no bitmap %u", caller, h.Value());
    return nullptr;
  }
  return &o->bitmap;
}

// ---------------------------------------------------------------------------
// DIBs

// A DIB's header and colours, read from a BITMAPINFO whose size is known
// (`infoSize`) or not (SIZE_MAX: a pointer from the caller).
struct DibView {
  int width = 0;
  int height = 0;  // rows, always positive
  bool topDown = false;
  int bitCount = 0;
  std::size_t headerSize = 0;
  std::size_t colorCount = 0;
  std::size_t colorBytes = 0;
  std::vector<Pixel> colors;
  std::size_t stride = 0;
  // Points into the caller's memory, the resource, or `decoded`; the view does not own the first
  // two. A copy of an expanded view would still point into the original's `decoded`, so views are
  // passed by reference.
  const BYTE* bits = nullptr;
  // The largest value stands for an unknown length, and then the length test in Row rejects
  // nothing. LoadBitmap and Expand put a real length here.
  std::size_t bitsSize = std::numeric_limits<std::size_t>::max();
  UINT firstScan = 0;  // rows present: [firstScan, firstScan + scans) from the bottom
  UINT scans = 0;
  DWORD compression = BI_RGB;
  DWORD sizeImage = 0;
  // A run-length-encoded DIB decoded: its rows, and which pixels it set.
  std::vector<BYTE> decoded;
  // One byte per pixel, rows from the bottom, at r * width + x. It stays empty for an uncompressed
  // DIB, which Has takes to mean that every pixel is present.
  std::vector<BYTE> written;

  // Does pixel x of row r (from the bottom) come from the DIB? Not where a
  // compressed DIB skipped it.
  bool Has(int r, int x) const {
    return written.empty() || written[static_cast<std::size_t>(r) * width + x];
  }
  // Decodes a compressed DIB's `size` bytes at `stream` into `decoded`.
  bool Expand(const BYTE* stream, std::size_t size) {
    // Damage is logged but does not fail the call, so whatever was decoded is still drawn.
    // Afterwards `bits` and `bitsSize` describe the decoded rows, and Row and At need not know
    // that the DIB was compressed.
    if (!DecodeRleDib(std::span<const BYTE>(stream, size), bitCount, width, height, stride, decoded,
                      written))
      LayerLog("DIB: the run-length-encoded bits are damaged; decoding stopped");
    bits = decoded.data();
    bitsSize = decoded.size();
    return true;
  }

  // Row `r` counted from the bottom, or null when it is not present.
  const BYTE* Row(int r) const {
    if (r < 0 || r >= height) return nullptr;
    if (static_cast<UINT>(r) < firstScan || static_cast<UINT>(r) >= firstScan + scans)
      return nullptr;
    // The bits start at the first row present, not at row 0. With height 10, firstScan 2 and scans
    // 3, a bottom-up DIB has row 2 at index 0; a top-down one has row 4 there (10 - 1 - 4 - 5 = 0)
    // and row 2 at index 2. The subtraction cannot wrap, because firstScan + scans is at most the
    // height.
    std::size_t index =
        topDown ? static_cast<std::size_t>(height - 1 - r) - (height - firstScan - scans)
                : static_cast<std::size_t>(r - firstScan);
    std::size_t offset = index * stride;
    if (offset + stride > bitsSize) return nullptr;
    return bits + offset;
  }
  Pixel At(const BYTE* row, int x) const {
    switch (bitCount) {
      case 1:
        // Indexed without a test because ParseDib fills up the table of a 1-bit DIB to two
        // colours. The 4-bit and 8-bit cases need their test: a header may declare fewer colours
        // than the pixels can index, and such pixels come out black.
        return colors[(row[x / 8] >> (7 - x % 8)) & 1];
      case 4: {
        std::size_t i = (x % 2 ? row[x / 2] : row[x / 2] >> 4) & 0x0F;
        return i < colors.size() ? colors[i] : kBlack;
      }
      case 8: {
        std::size_t i = row[x];
        return i < colors.size() ? colors[i] : kBlack;
      }
      case 16: {
        // Five bits each of red, green and blue, with the top bit ignored. Scaling by 255 / 31
        // makes the full value exactly 255; 16 becomes 131.
        unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
        unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        return ((r * 255 / 31) << 16) | ((g * 255 / 31) << 8) | (b * 255 / 31);
      }
      case 24:
        return BgrAt(row + x * 3);
      default:
        return BgrAt(row + x * 4);
    }
  }
};

// Assembled byte by byte, because the address need not be aligned for a DWORD and the stored order
// is little-endian.
DWORD ReadDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
         (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}
WORD ReadWord(const BYTE* p) {
  return static_cast<WORD>(p[0] | (p[1] << 8));
}

// Fills `v` from the header and colour table and sets it to cover all rows; `bits` is left for the
// caller. Pass a fresh DibView, since the colours are appended. After a false result the view may
// be half filled and must not be used. `st` supplies the palette for DIB_PAL_COLORS; without one,
// those colours are black.
bool ParseDib(const BYTE* info, std::size_t infoSize, UINT usage, const DcState* st, DibView& v) {
  if (!info || infoSize < 12) return false;
  DWORD size = ReadDword(info);
  WORD planes = 1;
  DWORD compression = BI_RGB, clrUsed = 0;
  // The 12-byte core header has unsigned 16-bit sizes, no compression field and three-byte colour
  // entries; the longer headers have 32-bit signed sizes and four-byte entries.
  bool core = size == 12;
  if (core) {
    v.width = ReadWord(info + 4);
    v.height = ReadWord(info + 6);
    planes = ReadWord(info + 8);
    v.bitCount = ReadWord(info + 10);
  } else {
    if (size < 40 || size > 1024 || infoSize < size) return false;
    auto w = static_cast<LONG>(ReadDword(info + 4));
    auto h = static_cast<LONG>(ReadDword(info + 8));
    planes = ReadWord(info + 12);
    v.bitCount = ReadWord(info + 14);
    compression = ReadDword(info + 16);
    v.sizeImage = ReadDword(info + 20);
    clrUsed = ReadDword(info + 32);
    if (h < 0) {
      // The lowest LONG has no positive counterpart, so negating it would overflow.
      if (h == std::numeric_limits<LONG>::min()) return false;
      v.topDown = true;
      h = -h;
    }
    v.width = w;
    v.height = h;
  }
  // Each run-length encoding is accepted only at its own depth, and only bottom-up. Other
  // compression values are refused rather than read as plain pixels.
  bool rle =
      (compression == BI_RLE8 && v.bitCount == 8) || (compression == BI_RLE4 && v.bitCount == 4);
  if (planes != 1 || (compression != BI_RGB && !rle) || (rle && v.topDown)) return false;
  v.compression = compression;
  if (v.bitCount != 1 && v.bitCount != 4 && v.bitCount != 8 && v.bitCount != 16 &&
      v.bitCount != 24 && v.bitCount != 32)
    return false;
  if (v.width < 1 || v.height < 1 || v.width > kMaxSide || v.height > kMaxSide ||
      static_cast<long long>(v.width) * v.height > kMaxPixels)
    return false;
  v.headerSize = size;
  std::size_t maxColors = v.bitCount <= 8 ? (1u << v.bitCount) : 0;
  // A count of zero means a full table, and a larger count than the depth can index is cut: for 4
  // bits, 0 gives 16, 10 gives 10 and 300 gives 16.
  v.colorCount = clrUsed && v.bitCount <= 8 ? std::min<std::size_t>(clrUsed, maxColors) : maxColors;
  std::size_t entry = usage == DIB_PAL_COLORS ? 2 : (core ? 3 : 4);
  v.colorBytes = v.colorCount * entry;
  // Must come before the loop below, which reads the table. With an unknown size there is nothing
  // to compare against, so the caller's memory has to hold the entire table.
  if (infoSize != std::numeric_limits<std::size_t>::max() && size + v.colorBytes > infoSize)
    return false;
  const BYTE* table = info + size;
  const Object* palette = st ? FindObjectOf(st->palette, Kind::Palette) : nullptr;
  for (std::size_t i = 0; i < v.colorCount; ++i) {
    const BYTE* e = table + i * entry;
    if (usage == DIB_PAL_COLORS) {
      WORD index = ReadWord(e);
      if (palette && index < palette->palette.size()) {
        const PALETTEENTRY& pe = palette->palette[index];
        v.colors.push_back((static_cast<Pixel>(pe.peRed) << 16) | (pe.peGreen << 8) | pe.peBlue);
      } else {
        v.colors.push_back(kBlack);
      }
    } else {
      v.colors.push_back((static_cast<Pixel>(e[2]) << 16) | (static_cast<Pixel>(e[1]) << 8) | e[0]);
    }
  }
  // Reached when the header declares a single colour: that one stays colour 0 and white becomes
  // colour 1.
  if (v.bitCount == 1)
    while (v.colors.size() < 2) v.colors.push_back(v.colors.empty() ? kBlack : kWhite);
  // Rows are padded to 32 bits: 10 pixels of 1 bit take 4 bytes here, but 2 in a device-dependent
  // bitmap.
  v.stride = ((static_cast<std::size_t>(v.width) * v.bitCount + 31) / 32) * 4;
  v.firstScan = 0;
  v.scans = static_cast<UINT>(v.height);
  return true;
}

// ParseDib for bits passed separately. `start` and `lines` select the rows held at `bits`, counted
// from the bottom; a compressed DIB ignores both. A `lines` beyond the top is cut, so
// StretchDIBits can pass a huge number to mean all rows.
bool ParseDibWithBits(const BITMAPINFO* info, const void* bits, UINT usage, const DcState* st,
                      UINT start, UINT lines, DibView& v) {
  if (!ParseDib(reinterpret_cast<const BYTE*>(info), std::numeric_limits<std::size_t>::max(), usage,
                st, v) ||
      !bits)
    return false;
  v.bits = static_cast<const BYTE*>(bits);
  if (v.compression != BI_RGB) {
    // A compressed DIB is always whole; its stream is as long as its
    // header says, and a stream of unknown length is not read.
    if (v.sizeImage == 0) {
      LayerLog("DIB: run-length-encoded bits without their size");
      return false;
    }
    return v.Expand(v.bits, v.sizeImage);
  }
  // Tested before the subtraction below, which is unsigned and would wrap for a start beyond the
  // height.
  if (start >= static_cast<UINT>(v.height)) return false;
  v.firstScan = start;
  v.scans = std::min<UINT>(lines, static_cast<UINT>(v.height) - start);
  return v.scans > 0;
}

// ---------------------------------------------------------------------------
// Blits

// Does the ternary operation look at the source?
bool UsesSource(DWORD rop) {
  // Bits 16 to 23 are the truth table, indexed by pattern * 4 + source * 2 + destination. The
  // source matters if the entries with it set differ from those with it clear. SRCCOPY has 0xCC:
  // 0x33 against 0x00, so it does; PATCOPY has 0xF0: 0x30 on both sides, so it does not.
  unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 2) & 0x33) != (t & 0x33);
}
bool UsesPattern(DWORD rop) {
  // The same test for the pattern, which selects the upper or the lower nibble: 0xF0 (PATCOPY)
  // differs, 0xCC (SRCCOPY) does not.
  unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// A blit's source rectangle, of which only the part inside the source's
// pixels is held.
using SourceImage = PartImage;

const Object* DcBrush(const DC& d) {
  const Object* b = FindObjectOf(d.st.brush, Kind::Brush);
  return b ? b : FindObjectOf(StockObject(WHITE_BRUSH), Kind::Brush);
}

// Draws `src` (already in destination colours) into device rectangle
// (x, y, w, h) of `dest`, sampling it with nearest neighbours; a negative
// width or height mirrors.
void Combine(DC& dest, Canvas& c, const SourceImage& src, int x, int y, int w, int h, DWORD rop) {
  // The empty cases have to leave first, as both paths below divide by these sizes.
  if (w == 0 || h == 0 || src.width == 0 || src.height == 0) return;
  int aw = std::abs(w), ah = std::abs(h);
  // Without pixels to work on, the canvas is drawn through its cairo context. The held part
  // becomes a temporary image, which cairo places and scales.
  if (!c.Raster()) {
    if (src.partWidth <= 0 || src.partHeight <= 0) return;
    cairo_surface_t* img =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, src.partWidth, src.partHeight);
    cairo_surface_flush(img);
    unsigned char* data = cairo_image_surface_get_data(img);
    int stride = cairo_image_surface_get_stride(img);
    if (!data) {
      cairo_surface_destroy(img);
      return;
    }
    // Copied row by row because cairo chooses the image's stride. The surface is flushed before
    // its memory is touched and marked dirty afterwards, as cairo requires for direct access.
    for (int j = 0; j < src.partHeight; ++j)
      std::memcpy(data + static_cast<std::size_t>(j) * stride,
                  src.pixels.data() + static_cast<std::size_t>(j) * src.partWidth,
                  static_cast<std::size_t>(src.partWidth) * 4);
    cairo_surface_mark_dirty(img);
    // Save and restore keep the clip and the scale from affecting later drawing. The clip
    // rectangle is added before the transform because it is in device units; the image offset
    // comes after it and is in source pixels. A 100-wide source drawn 50 wide has scale 0.5, so a
    // part with left 20 starts at x + 10.
    cairo_save(c.vector);
    cairo_rectangle(c.vector, std::min(x, x + w), std::min(y, y + h), aw, ah);
    cairo_clip(c.vector);
    cairo_translate(c.vector, x, y);
    cairo_scale(c.vector, static_cast<double>(w) / src.width, static_cast<double>(h) / src.height);
    cairo_set_source_surface(c.vector, img, src.left, src.top);
    cairo_pattern_set_filter(cairo_get_source(c.vector), CAIRO_FILTER_NEAREST);
    cairo_paint(c.vector);
    cairo_restore(c.vector);
    cairo_surface_destroy(img);
    return;
  }
  const Object* brush = UsesPattern(rop) ? DcBrush(dest) : nullptr;
  // When mirrored, x is the rightmost pixel covered: x = 13 with w = -4 gives left = 10 and covers
  // 10 to 13.
  int left = std::min(x, x + w + (w < 0 ? 1 : 0));
  int top = std::min(y, y + h + (h < 0 ? 1 : 0));
  RECT area{left + c.origin.x, top + c.origin.y, left + aw + c.origin.x, top + ah + c.origin.y};
  RectRegion region(area);
  // Cuts the area to the canvas clip, in canvas coordinates with the origin added. The loops below
  // do no further bounds test before they write a pixel.
  region.Intersect(c.clip);
  for (const RECT& part : region.Rects()) {
    for (int cy = part.top; cy < part.bottom; ++cy) {
      // Measured from the whole area, not from the clipped part, so that a blit drawn in several
      // pieces samples the same source pixels as one drawn whole. Enlarging 3 rows to 6 reads 0,
      // 0, 1, 1, 2, 2; shrinking 4 to 2 reads 0 and 2.
      int j = cy - area.top;
      int sj = static_cast<int>(static_cast<long long>(j) * src.height / ah);
      if (h < 0) sj = src.height - 1 - sj;
      for (int cx = part.left; cx < part.right; ++cx) {
        int i = cx - area.left;
        int si = static_cast<int>(static_cast<long long>(i) * src.width / aw);
        if (w < 0) si = src.width - 1 - si;
        std::size_t k = 0;
        // Where the source has no pixel, the destination keeps its own, whatever the raster
        // operation.
        if (!src.Find(si, sj, k)) continue;
        Pixel p = 0;
        // The brush is asked in device coordinates, without the canvas origin. Where it gives no
        // colour, the operation sees black as its pattern.
        if (brush && !BrushPixel(*brush, dest.st, c, cx - c.origin.x, cy - c.origin.y, p)) p = 0;
        Pixel& d = c.At(cx, cy);
        d = Rop3(rop, p, src.pixels[k], d);
      }
    }
    c.Touch(part);
  }
}

// Reads a device rectangle of a DC's pixels and converts them for the
// destination, as BitBlt between a monochrome and a colour DC does.
bool ReadSource(DC& source, const Canvas& sc, const DC& dest, const Canvas& dc, int sx, int sy,
                int sw, int sh, SourceImage& out) {
  if (!sc.Raster() || sw <= 0 || sh <= 0) return false;
  // Only the part of the rectangle inside the source's pixels is read.
  const long long left = std::max<long long>(0, static_cast<long long>(sx) + sc.origin.x);
  const long long top = std::max<long long>(0, static_cast<long long>(sy) + sc.origin.y);
  const long long right = std::min<long long>(sc.width, static_cast<long long>(sx) + sc.origin.x + sw);
  const long long bottom =
      std::min<long long>(sc.height, static_cast<long long>(sy) + sc.origin.y + sh);
  const int pw = static_cast<int>(std::max<long long>(0, right - left));
  const int ph = static_cast<int>(std::max<long long>(0, bottom - top));
  if (static_cast<long long>(pw) * ph > kMaxPixels) return false;
  const int partLeft = pw ? static_cast<int>(left - sx - sc.origin.x) : 0;
  const int partTop = ph ? static_cast<int>(top - sy - sc.origin.y) : 0;
  out.Reset(sw, sh, partLeft, partTop, pw, ph);
  Pixel textColor = ToPixel(dest.st.text), bkColor = ToPixel(dest.st.bk);
  Pixel sourceBk = ToPixel(source.st.bk);
  for (int j = 0; j < ph; ++j)
    for (int i = 0; i < pw; ++i) {
      const int x = static_cast<int>(left) + i, y = static_cast<int>(top) + j;
      Pixel p = sc.base[static_cast<std::size_t>(y) * sc.stride + x] & 0x00FFFFFFu;
      // From monochrome to colour, white becomes the destination's background colour and black its
      // text colour. From colour to monochrome, pixels equal to the source DC's background become
      // white and all others black.
      if (sc.mono && !dc.mono && dc.Raster())
        p = p ? bkColor : textColor;
      else if (sc.mono && !dc.Raster())
        p = p ? bkColor : textColor;
      else if (!sc.mono && dc.mono)
        p = p == sourceBk ? kWhite : kBlack;
      std::size_t k = static_cast<std::size_t>(j) * pw + i;
      out.pixels[k] = p;
      out.present[k] = 1;
    }
  return true;
}

// The common path of BitBlt and StretchBlt: both rectangles go to device pixels, the source is
// copied out and converted, merged for the stretch mode and combined with the destination. A
// failed source read returns FALSE with nothing drawn.
BOOL Blit(HDC destDc, int x, int y, int w, int h, HDC sourceDc, int sx, int sy, int sw, int sh,
          DWORD rop, const char* caller) {
  DC* dest = FindDC(destDc, caller);
  if (!dest) return FALSE;
  // Must precede the lookup of the source DC: an operation that ignores the source may be called
  // with none.
  if (!UsesSource(rop)) return PatBlt(destDc, x, y, w, h, rop);
  DC* source = FindDC(sourceDc, caller);
  if (!source) return FALSE;
  Canvas dc, sc;
  bool destOpen = OpenCanvas(*dest, dc);
  // With no canvas to draw on there is nothing to do, and the call counts as a success.
  if (!destOpen) return TRUE;
  bool ok = OpenCanvas(*source, sc);
  // The source may be clipped away from view but still hold pixels.
  if (!ok && source->kind == DcKind::Memory) ok = sc.Raster();
  if (!ok) {
    CloseCanvas(dc);
    return FALSE;
  }
  // Both corners are converted rather than the size, so scaling and axis direction of each DC's
  // mapping are included. The differences may be negative.
  POINT d0 = ToDevice(dest->st, x, y), d1 = ToDevice(dest->st, x + w, y + h);
  POINT s0 = ToDevice(source->st, sx, sy), s1 = ToDevice(source->st, sx + sw, sy + sh);
  int dw = d1.x - d0.x, dh = d1.y - d0.y;
  int srcW = s1.x - s0.x, srcH = s1.y - s0.y;
  // Mirrored only if the directions differ; two negative widths cancel out.
  bool flipX = (dw < 0) != (srcW < 0), flipY = (dh < 0) != (srcH < 0);
  SourceImage img;
  // The pixels are copied into `img` before any is written, so a blit within one bitmap or window
  // may overlap itself.
  bool read = ReadSource(*source, sc, *dest, dc, std::min(s0.x, s1.x), std::min(s0.y, s1.y),
                         std::abs(srcW), std::abs(srcH), img);
  if (read) {
    // Has to run before Combine, which picks single source pixels and would simply drop the others
    // when shrinking.
    MergeForStretchMode(dest->st.stretchMode, img, std::abs(dw), std::abs(dh));
    // A negative width or height covers the pixels from x + w + 1 to x.
    int left = dw < 0 ? d0.x + dw + 1 : d0.x, top = dh < 0 ? d0.y + dh + 1 : d0.y;
    int ow = std::abs(dw), oh = std::abs(dh);
    // Combine expects the far pixel and a negative size for a mirrored axis: left 10 and width 4
    // are passed as x = 13, w = -4, which it turns back into 10 to 13.
    Combine(*dest, dc, img, flipX ? left + ow - 1 : left, flipY ? top + oh - 1 : top,
            flipX ? -ow : ow, flipY ? -oh : oh, rop);
  }
  CloseCanvas(sc);
  CloseCanvas(dc);
  return read ? TRUE : FALSE;
}

// Turns part of a DIB into a top-down image of sw x sh pixels, so the size should already be cut
// by ClipDibBlit. Image row 0 is DIB row syBottom + sh - 1. Pixels that the DIB lacks stay marked
// as not present, and Combine leaves the destination alone there.
SourceImage FromDib(const DibView& v, int sx, int syBottom, int sw, int sh, const DC& dest,
                    const Canvas& c) {
  SourceImage img;
  img.Reset(sw, sh, 0, 0, sw, sh);
  (void)dest;
  for (int j = 0; j < sh; ++j) {
    const BYTE* row = v.Row(syBottom + sh - 1 - j);
    if (!row) continue;
    for (int i = 0; i < sw; ++i) {
      int col = sx + i;
      if (col < 0 || col >= v.width || !v.Has(syBottom + sh - 1 - j, col)) continue;
      Pixel p = v.At(row, col);
      if (c.mono) p = MonoOf(p);
      std::size_t k = static_cast<std::size_t>(j) * sw + i;
      img.pixels[k] = p;
      img.present[k] = 1;
    }
  }
  return img;
}

// A DIB blit cut to the pixels the DIB has: the source rectangle (columns
// from the left, rows from the bottom) inside the DIB's present rows and
// columns, and the part of the destination rectangle it lands on.
struct DibBlitPart {
  int sx, syBottom, sw, sh;
  int dx, dy, dw, dh;
};

// Source pixel k of n along an axis lands at start + extent * k / n of the
// destination, as the whole blit maps it.
int DestEdge(int start, int extent, int k, int n) {
  return start + static_cast<int>(static_cast<long long>(extent) * k / n);
}

// False when the source rectangle misses the DIB. The caller's rectangles
// can be any size; the part is never larger than the DIB, so the image
// made from it is sized by the DIB, whose size ParseDib has capped.
bool ClipDibBlit(const DibView& v, int sx, int syBottom, int sw, int sh, int dx, int dy, int dw,
                 int dh, DibBlitPart& out) {
  if (sw <= 0 || sh <= 0) return false;
  const long long rowLow = v.firstScan;
  const long long rowHigh = std::min<long long>(v.height, static_cast<long long>(v.firstScan) + v.scans);
  const long long x0 = std::max<long long>(sx, 0), x1 = std::min<long long>(static_cast<long long>(sx) + sw, v.width);
  const long long r0 = std::max<long long>(syBottom, rowLow);
  const long long r1 = std::min<long long>(static_cast<long long>(syBottom) + sh, rowHigh);
  if (x0 >= x1 || r0 >= r1) return false;
  const int a = static_cast<int>(x0 - sx), b = static_cast<int>(x1 - sx);
  // Image row j shows DIB row syBottom + sh - 1 - j: the top of the part
  // is its highest row.
  const int ja = static_cast<int>(static_cast<long long>(syBottom) + sh - r1);
  const int jb = static_cast<int>(static_cast<long long>(syBottom) + sh - r0);
  out.sx = static_cast<int>(x0);
  out.syBottom = static_cast<int>(r0);
  out.sw = static_cast<int>(x1 - x0);
  out.sh = static_cast<int>(r1 - r0);
  out.dx = DestEdge(dx, dw, a, sw);
  out.dy = DestEdge(dy, dh, ja, sh);
  // Taken as the difference of two mapped edges. Strong shrinking can make it 0, and then Combine
  // draws nothing.
  out.dw = DestEdge(dx, dw, b, sw) - out.dx;
  out.dh = DestEdge(dy, dh, jb, sh) - out.dy;
  return true;
}

}  // namespace

// All pixels start black. The size is not checked here, so callers have to validate it first, as
// CreateBitmap does with ValidLayout.
BitmapData NewBitmap(int width, int height, int planes, int bitsPixel) {
  BitmapData bm;
  bm.width = width;
  bm.height = height;
  bm.planes = planes;
  bm.bitsPixel = bitsPixel;
  bm.pixels.assign(static_cast<std::size_t>(width) * height, kBlack);
  return bm;
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits) {
  if (!ValidLayout(width, height, static_cast<int>(planes), static_cast<int>(bitsPixel))) {
    LayerLog("CreateBitmap: unsupported bitmap %dx%d, %u planes, %u bits", width, height, planes,
             bitsPixel);
    return HBITMAP();
  }
  BitmapData bm = NewBitmap(width, height, static_cast<int>(planes), static_cast<int>(bitsPixel));
  HBITMAP h = AddBitmap(std::move(bm));
  // Reads as many bytes as the layout needs for the full bitmap, so the caller's buffer must be
  // that long. The handle was just created, so the lookup finds it.
  if (h && bits) SetBitmapBits(h, static_cast<DWORD>(BitsSize(*BitmapOf(h, "CreateBitmap"))), bits);
  return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bitmap) {
  if (!bitmap) return HBITMAP();
  // The line length is worked out from the width and depth; bmWidthBytes is not consulted.
  return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel,
                      bitmap->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  DC* d = FindDC(dc, "CreateCompatibleBitmap");
  if (!d) return HBITMAP();
  // An empty size gives a 1x1 monochrome bitmap instead of a failure.
  if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  BitmapData* selected = SelectedBitmap(*d);
  // Monochrome follows the bitmap selected in the DC. Everything else gets 24 bits, which stores
  // each colour exactly.
  if (selected && selected->Mono()) return CreateBitmap(width, height, 1, 1, nullptr);
  return CreateBitmap(width, height, 1, 24, nullptr);
}

HBITMAP CreateDiscardableBitmap(HDC dc, int width, int height) {
  return CreateCompatibleBitmap(dc, width, height);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
  BitmapData* bm = BitmapOf(bitmap, "SetBitmapBits");
  if (!bm || !bits) return 0;
  std::size_t total = BitsSize(*bm);
  std::size_t wb = static_cast<std::size_t>(WidthBytes(bm->width, bm->bitsPixel)) * bm->planes;
  // Only whole scan lines are taken, with all planes counted in a line: 7 bytes at 2 bytes a line
  // set 3 rows and return 6. Later rows keep their pixels, and a count beyond the bitmap is cut.
  std::size_t rows = std::min<std::size_t>(count, total) / wb;
  const BYTE* src = static_cast<const BYTE*>(bits);
  for (std::size_t y = 0; y < rows; ++y)
    for (int x = 0; x < bm->width; ++x)
      bm->pixels[y * bm->width + x] = ReadDdbPixel(*bm, src, x, static_cast<int>(y));
  return static_cast<LONG>(rows * wb);
}

LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits) {
  BitmapData* bm = BitmapOf(bitmap, "GetBitmapBits");
  if (!bm || !bits || count <= 0) return 0;
  std::size_t total = BitsSize(*bm);
  std::size_t wb = static_cast<std::size_t>(WidthBytes(bm->width, bm->bitsPixel)) * bm->planes;
  std::size_t rows = std::min<std::size_t>(static_cast<std::size_t>(count), total) / wb;
  // Zeroed because WriteDdbPixel ORs bits in; it also makes the padding bytes zero. As in
  // SetBitmapBits, a partial last line is left out of both the copy and the returned count.
  std::vector<BYTE> out(rows * wb, 0);
  for (std::size_t y = 0; y < rows; ++y)
    for (int x = 0; x < bm->width; ++x)
      WriteDdbPixel(*bm, out.data(), x, static_cast<int>(y), bm->pixels[y * bm->width + x]);
  if (!out.empty()) std::memcpy(bits, out.data(), out.size());
  return static_cast<LONG>(out.size());
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  // Equal sizes in logical units: if the two DCs map units differently, the device sizes differ
  // and the blit still stretches.
  return Blit(dest, x, y, width, height, source, sx, sy, width, height, rop, "BitBlt");
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                int sh, DWORD rop) {
  return Blit(dest, x, y, width, height, source, sx, sy, sw, sh, rop, "StretchBlt");
}

// The DC is needed only for its palette with DIB_PAL_COLORS and may be null. The result counts the
// rows stored, not the rows offered.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
  DC* d = dc ? FindDC(dc, "SetDIBits") : nullptr;
  BitmapData* bm = BitmapOf(bitmap, "SetDIBits");
  DibView v;
  if (!bm || !ParseDibWithBits(info, bits, usage, d ? &d->st : nullptr, start, lines, v)) return 0;
  int written = 0;
  for (UINT r = v.firstScan; r < v.firstScan + v.scans; ++r) {
    const BYTE* row = v.Row(static_cast<int>(r));
    // Row r from the bottom of the DIB lands on row r from the bottom of
    // the bitmap.
    int y = bm->height - 1 - static_cast<int>(r);
    if (!row || y < 0) continue;
    for (int x = 0; x < std::min(bm->width, v.width); ++x)
      if (v.Has(static_cast<int>(r), x))
        bm->pixels[static_cast<std::size_t>(y) * bm->width + x] = Representable(*bm, v.At(row, x));
    ++written;
  }
  return written;
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
  (void)dc;
  BitmapData* bm = BitmapOf(bitmap, "GetDIBits");
  if (!bm || !info || info->bmiHeader.biSize < 40) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  int bitCount = h.biBitCount;
  if (bitCount == 0) {
    // A zero depth asks for the bitmap's own: planar bitmaps are reported as 4 bits and 32-bit
    // ones as 24.
    bitCount = bm->Mono() ? 1 : (bm->planes == 4 ? 4 : (bm->bitsPixel == 32 ? 24 : bm->bitsPixel));
    h.biBitCount = static_cast<WORD>(bitCount);
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return 0;
  std::size_t stride = ((static_cast<std::size_t>(bm->width) * bitCount + 31) / 32) * 4;
  // The header is overwritten with the bitmap's real size, in bottom-up order. The caller's buffer
  // must therefore fit rows of this width: 10 pixels of 24 bits take 32 bytes.
  h.biWidth = bm->width;
  h.biHeight = bm->height;
  h.biPlanes = 1;
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(stride * bm->height);
  const ColorTable* table = nullptr;
  static const ColorTable kMonoTable = MakeTable({kBlack, kWhite});
  if (bitCount == 1) table = &kMonoTable;
  if (bitCount == 4) table = &VgaTable();
  if (bitCount == 8) table = &SystemTable();
  if (table) {
    // Zero means a full table, so the caller needs room for 2, 16 or 256 entries behind the
    // header. These are the same tables PackPixel looks up, which is why its indexes fit them.
    h.biClrUsed = 0;
    if (usage == DIB_RGB_COLORS)
      for (std::size_t i = 0; i < table->colors.size(); ++i) {
        Pixel p = table->colors[i];
        info->bmiColors[i] =
            RGBQUAD{static_cast<BYTE>(p), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p >> 16), 0};
      }
  }
  // Without a buffer this is a query: the header and colours are filled in and the height is
  // returned.
  if (!bits) return bm->height;
  if (start >= static_cast<UINT>(bm->height)) return 0;
  UINT n = std::min<UINT>(lines, static_cast<UINT>(bm->height) - start);
  BYTE* out = static_cast<BYTE*>(bits);
  // PackPixel ORs the small depths in, so old contents of the caller's buffer would show through.
  std::memset(out, 0, stride * n);
  for (UINT k = 0; k < n; ++k) {
    // The first row written is `start` counted from the bottom: height 10 and start 2 give y = 7.
    int y = bm->height - 1 - static_cast<int>(start + k);
    BYTE* row = out + k * stride;
    for (int x = 0; x < bm->width; ++x) {
      PackPixel(row, x, bitCount, bm->pixels[static_cast<std::size_t>(y) * bm->width + x]);
    }
  }
  return static_cast<int>(n);
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  DC* d = dc ? FindDC(dc, "CreateDIBitmap") : nullptr;
  if (!header) return HBITMAP();
  DibView v;
  if (!ParseDib(reinterpret_cast<const BYTE*>(header), std::numeric_limits<std::size_t>::max(),
                DIB_RGB_COLORS == usage ? DIB_RGB_COLORS : DIB_PAL_COLORS, d ? &d->st : nullptr, v))
    return HBITMAP();
  BitmapData* selected = d ? SelectedBitmap(*d) : nullptr;
  bool mono = selected && selected->Mono();
  // The DIB's depth does not decide the new bitmap's: it is monochrome if the DC's selected bitmap
  // is, otherwise 24 bits. Without CBM_INIT it stays black.
  HBITMAP h = CreateBitmap(v.width, v.height, 1, mono ? 1 : 24, nullptr);
  if (h && (init & CBM_INIT) && bits && info)
    SetDIBits(dc, h, 0, static_cast<UINT>(v.height), bits, info, usage);
  return h;
}

int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int sx, int sy, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  DC* d = FindDC(dc, "SetDIBitsToDevice");
  DibView v;
  if (!d || !ParseDibWithBits(info, bits, usage, &d->st, start, lines, v)) return 0;
  if (width <= 0 || height <= 0) return 0;
  // Only the position is mapped; width and height are used as device pixels, so the mapping mode
  // does not scale the image. ClipDibBlit gets the same size for source and destination, which
  // makes its mapping one to one.
  POINT p = ToDevice(d->st, x, y);
  DibBlitPart part;
  // Rows that miss the rectangle, or a DC with nothing to draw on, still count as processed. A
  // caller sending a DIB in bands gets the band's row count each time.
  if (!ClipDibBlit(v, sx, sy, width, height, p.x, p.y, width, height, part))
    return static_cast<int>(v.scans);
  Canvas c;
  if (!OpenCanvas(*d, c)) return static_cast<int>(v.scans);
  SourceImage img = FromDib(v, part.sx, part.syBottom, part.sw, part.sh, *d, c);
  Combine(*d, c, img, part.dx, part.dy, part.dw, part.dh, SRCCOPY);
  CloseCanvas(c);
  return static_cast<int>(v.scans);
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  DC* d = FindDC(dc, "StretchDIBits");
  DibView v;
  if (!d || !ParseDibWithBits(info, bits, usage, &d->st, 0, 0x7FFFFFFF, v)) return 0;
  // A negative destination size mirrors, but a negative source size is refused. The sizes after
  // mapping are taken from both corners, as in Blit.
  if (sw <= 0 || sh <= 0 || width == 0 || height == 0) return 0;
  POINT p0 = ToDevice(d->st, x, y), p1 = ToDevice(d->st, x + width, y + height);
  DibBlitPart part;
  if (!ClipDibBlit(v, sx, sy, sw, sh, p0.x, p0.y, p1.x - p0.x, p1.y - p0.y, part)) return sh;
  Canvas c;
  if (!OpenCanvas(*d, c)) return sh;
  SourceImage img = FromDib(v, part.sx, part.syBottom, part.sw, part.sh, *d, c);
  // Works on the clipped part and the size it lands on, which keeps the ratio close to that of the
  // whole blit while the image stays no larger than the DIB.
  MergeForStretchMode(d->st.stretchMode, img, std::abs(part.dw), std::abs(part.dh));
  Combine(*d, c, img, part.dx, part.dy, part.dw, part.dh, rop);
  CloseCanvas(c);
  return sh;
}

HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
  auto data = FindResourceData(instance, RT_BITMAP, name);
  if (!data) return HBITMAP();
  const BYTE* bytes = data->data();
  std::size_t size = data->size();
  DibView v;
  if (!ParseDib(bytes, size, DIB_RGB_COLORS, nullptr, v)) {
    LayerLog("LoadBitmap: the bitmap resource is damaged");
    return HBITMAP();
  }
  std::size_t offset = v.headerSize + v.colorBytes;
  // The length of a compressed stream cannot be told from the header's dimensions, so only its
  // start is checked and the decoder gets the rest of the resource.
  std::size_t needed = v.compression != BI_RGB ? 0 : v.stride * static_cast<std::size_t>(v.height);
  // The order matters: size - offset is unsigned and would wrap if the offset were beyond the end.
  if (offset > size || size - offset < needed) {
    LayerLog("LoadBitmap: the bitmap resource is shorter than its header says");
    return HBITMAP();
  }
  // The view points into `data`, which must therefore live until the pixels have been copied.
  v.bits = bytes + offset;
  v.bitsSize = size - offset;
  if (v.compression != BI_RGB) v.Expand(v.bits, v.bitsSize);
  // Stored with 24 bits whatever the resource's depth, so its colours are kept without matching
  // them to a palette.
  HBITMAP h = CreateBitmap(v.width, v.height, 1, 24, nullptr);
  BitmapData* bm = BitmapOf(h, "LoadBitmap");
  if (!bm) return HBITMAP();
  for (int r = 0; r < v.height; ++r) {
    const BYTE* row = v.Row(r);
    if (!row) continue;
    int yy = v.height - 1 - r;
    // Pixels that a compressed resource skips keep the black of the new bitmap.
    for (int x = 0; x < v.width; ++x)
      if (v.Has(r, x)) bm->pixels[static_cast<std::size_t>(yy) * bm->width + x] = v.At(row, x);
  }
  return h;
}
