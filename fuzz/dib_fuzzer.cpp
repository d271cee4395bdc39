// libFuzzer entry point for the DIB calls of GDI and their RLE decoding:
// the input is eight bytes of call parameters followed by a packed DIB
// (header, colours, bits), handed to CreateDIBitmap, SetDIBitsToDevice and
// StretchDIBits as a careful caller hands it: the colour table and the bits
// it passes hold as many bytes as the header says (padded with zeros where
// the input is shorter; a DIB of more than kMostBitsBytes is refused as a
// caller would refuse it). Whatever the header and the parameters say, the
// calls must size their work from the DIB clipped to what is drawn.
//
// Parameters: 0, 1 the destination width and height of StretchDIBits
// (signed); 2, 3 the source x and y (signed); 4, 5 added to the DIB's width
// and height for the source size (signed); 6 bit 0 the usage
// DIB_PAL_COLORS, bit 1 the destination size in steps of 256 pixels (a tiny
// DIB drawn huge); 7 the first scan line of SetDIBitsToDevice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"

namespace {

constexpr std::size_t kParams = 8;
constexpr std::size_t kMostBitsBytes = 4u << 20;
// Room for the largest colour table behind any header: 256 entries and the
// three masks of BI_BITFIELDS.
constexpr std::size_t kColourRoom = 256 * 4 + 12;
constexpr DWORD kBitfields = 3;

DWORD U32(const std::uint8_t* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 |
         static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[3]) << 24;
}

// Where the packed DIB's bits start and how many bytes its header says
// they take; false when the input does not hold the header it names.
bool Measure(const std::uint8_t* dib, std::size_t size, UINT usage, std::size_t& bitsAt,
             std::size_t& bitsBytes) {
  if (size < 12) return false;
  DWORD headerSize = U32(dib);
  if (headerSize > size) return false;
  long width, height;
  unsigned bitCount;
  DWORD compression = 0, sizeImage = 0, colours = 0;
  std::size_t entry = usage == DIB_PAL_COLORS ? 2 : 4;
  if (headerSize == 12) {
    width = dib[4] | dib[5] << 8;
    height = dib[6] | dib[7] << 8;
    bitCount = dib[10] | dib[11] << 8;
    if (usage != DIB_PAL_COLORS) entry = 3;
  } else {
    if (headerSize < 40 || size < 40) return false;
    width = static_cast<LONG>(U32(dib + 4));
    height = static_cast<LONG>(U32(dib + 8));
    bitCount = dib[14] | dib[15] << 8;
    compression = U32(dib + 16);
    sizeImage = U32(dib + 20);
    colours = U32(dib + 32);
  }
  if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
  colours = std::min<DWORD>(colours, 256);
  std::size_t masks = compression == kBitfields ? 12 : 0;
  bitsAt = std::min<std::size_t>(size, headerSize + masks + colours * entry);
  if (compression == BI_RLE8 || compression == BI_RLE4) {
    bitsBytes = sizeImage;
  } else {
    std::uint64_t stride = ((static_cast<std::uint64_t>(width < 0 ? -width : width) * bitCount +
                             31) / 32) * 4;
    std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    if (rows && stride > kMostBitsBytes / rows) return false;
    bitsBytes = static_cast<std::size_t>(stride * rows);
  }
  return bitsBytes <= kMostBitsBytes;
}

int Signed(std::uint8_t b) {
  return static_cast<std::int8_t>(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  if (size < kParams) return 0;
  const std::uint8_t* p = data;
  const std::uint8_t* dib = data + kParams;
  std::size_t dibSize = size - kParams;
  UINT usage = (p[6] & 1) ? DIB_PAL_COLORS : DIB_RGB_COLORS;
  std::size_t bitsAt = 0, bitsBytes = 0;
  if (!Measure(dib, dibSize, usage, bitsAt, bitsBytes)) return 0;

  // Header and colours in aligned storage with room for any colour table.
  std::vector<DWORD> infoStore((bitsAt + kColourRoom + 3) / 4, 0);
  std::memcpy(infoStore.data(), dib, bitsAt);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(infoStore.data());
  std::vector<BYTE> bits(std::max<std::size_t>(bitsBytes, 1), 0);
  std::memcpy(bits.data(), dib + bitsAt, std::min(bitsBytes, dibSize - bitsAt));

  HDC dc = fuzz::DrawingDc();
  LONG width = info->bmiHeader.biWidth;
  LONG height = info->bmiHeader.biHeight;
  if (info->bmiHeader.biSize == 12) {
    width = dib[4] | dib[5] << 8;
    height = dib[6] | dib[7] << 8;
  }
  if (HBITMAP bitmap = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, bits.data(), info, usage))
    DeleteObject(bitmap);
  UINT lines = static_cast<UINT>(height < 0 ? -static_cast<long>(height) : height);
  SetDIBitsToDevice(dc, Signed(p[2]), Signed(p[3]), width, height, 0, 0, p[7], lines, bits.data(),
                    info, usage);
  int scale = (p[6] & 2) ? 256 : 1;
  StretchDIBits(dc, 0, 0, Signed(p[0]) * scale, Signed(p[1]) * scale, Signed(p[2]), Signed(p[3]),
                width + Signed(p[4]), height + Signed(p[5]), bits.data(), info, usage, SRCCOPY);
  return 0;
}
