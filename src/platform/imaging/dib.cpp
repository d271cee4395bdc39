// Conversions between the library's pixels and the Windows bitmap layouts:
// the packed 24-bit DIB that ordinal 6 hands out, scaling, and the Win16
// device-dependent bitmap bits of GDI bitmaps and stored presentations.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/imaging/pixels.h"

namespace platform::imaging {

namespace {

// Turns top-down 0x00RRGGBB pixels into bottom-up blue-green-red DIB rows, resamples them, and
// unpacks device bitmap bits back into the same pixel form. Encoding and scaling work from a
// finished PixelImage and return new data, leaving the source alone. Decoding first checks the
// layout and byte count, so that its pixel loop can index the bits without further tests. Nothing
// is kept between calls.
void Put16(std::vector<BYTE>& v, std::size_t at, std::uint32_t value) {
  v[at] = static_cast<BYTE>(value);
  v[at + 1] = static_cast<BYTE>(value >> 8);
}
void Put32(std::vector<BYTE>& v, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<BYTE>(value >> (8 * i));
}

// The 16 colours of a 4-plane (VGA) bitmap.
constexpr std::array<std::uint32_t, 16> kVgaColours = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// An 8-bit device bitmap names colours of the device palette; the layer's
// screen has none, so the index is read as 3-3-2 RGB.
std::uint32_t Colour332(BYTE i) {
  // Three bits of red, three of green and two of blue are stretched to 0-255: 0x49 gives r=2, g=2,
  // b=1, so 72, 72, 85, or 0x484855.
  std::uint32_t r = (i >> 5) & 7, g = (i >> 2) & 7, b = i & 3;
  return ((r * 255 / 7) << 16) | ((g * 255 / 7) << 8) | (b * 255 / 3);
}

}  // namespace

std::vector<BYTE> EncodePackedDib(const PixelImage& image) {
  // DIB rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and take 16, while 4
  // pixels take exactly 12.
  const std::size_t rowBytes = (static_cast<std::size_t>(image.width) * 3 + 3) & ~std::size_t{3};
  const std::size_t bitsBytes = rowBytes * image.height;
  // The zero fill also supplies the row padding and the last two header fields, which are not
  // written below.
  std::vector<BYTE> dib(40 + bitsBytes, 0);
  Put32(dib, 0, 40);
  Put32(dib, 4, static_cast<std::uint32_t>(image.width));
  Put32(dib, 8, static_cast<std::uint32_t>(image.height));
  Put16(dib, 12, 1);
  Put16(dib, 14, 24);
  Put32(dib, 16, 0);
  Put32(dib, 20, static_cast<std::uint32_t>(bitsBytes));
  Put32(dib, 24, 3780);
  Put32(dib, 28, 3780);
  for (int y = 0; y < image.height; ++y) {
    // Row 0 of the image goes last in the block, because a positive height in the header means
    // bottom-up rows.
    BYTE* row = dib.data() + 40 + rowBytes * (image.height - 1 - y);
    const std::uint32_t* src = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    for (int x = 0; x < image.width; ++x) {
      row[3 * x] = static_cast<BYTE>(src[x]);
      row[3 * x + 1] = static_cast<BYTE>(src[x] >> 8);
      row[3 * x + 2] = static_cast<BYTE>(src[x] >> 16);
    }
  }
  return dib;
}

PixelImage Scaled(const PixelImage& image, int width, int height) {
  PixelImage out;
  // An impossible size gives an empty 0 x 0 image, which PaintPixels and BitmapOfPixels both turn
  // away.
  if (width < 1 || height < 1 || image.width < 1 || image.height < 1) return out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Rounding down keeps the source row below image.height: scaling 3 rows to 5 reads rows 0, 0,
    // 1, 1, 2. The product is formed in 64 bits so that it cannot overflow an int.
    int sy = static_cast<int>(static_cast<long long>(y) * image.height / height);
    for (int x = 0; x < width; ++x) {
      int sx = static_cast<int>(static_cast<long long>(x) * image.width / width);
      out.pixels[static_cast<std::size_t>(y) * width + x] =
          image.pixels[static_cast<std::size_t>(sy) * image.width + sx];
    }
  }
  return out;
}

std::optional<PixelImage> DecodeBitmapBits(int width, int height, int widthBytes, int planes,
                                           int bitsPixel, const BYTE* bits, std::size_t size) {
  if (!bits || !SizeAllowed(width, height) || widthBytes < 1) return std::nullopt;
  const bool mono = planes == 1 && bitsPixel == 1;
  const bool vga = planes == 4 && bitsPixel == 1;
  const bool byte = planes == 1 && bitsPixel == 8;
  const bool rgb = planes == 1 && bitsPixel == 24;
  if (!mono && !vga && !byte && !rgb) return std::nullopt;
  // A row must hold all its pixels: 10 mono pixels need at least 2 bytes, since 8 bits are too
  // few.
  if (static_cast<long long>(widthBytes) * 8 < static_cast<long long>(width) * bitsPixel)
    return std::nullopt;
  const std::size_t planeBytes = static_cast<std::size_t>(widthBytes) * height;
  // Planes lie one after another, each widthBytes * height long, and the data must cover all of
  // them before any is read.
  if (planeBytes * planes > size) return std::nullopt;
  std::optional<PixelImage> image = NewPixelImage(width, height);
  if (!image) return std::nullopt;
  for (int y = 0; y < height; ++y) {
    const BYTE* row = bits + static_cast<std::size_t>(y) * widthBytes;
    std::uint32_t* dst = image->pixels.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      if (mono) {
        // The leftmost pixel is the highest bit of its byte; a set bit is white.
        dst[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0x000000;
      } else if (vga) {
        int index = 0;
        // Plane p supplies bit p of the colour index: bits set in planes 0 and 2 give index 5,
        // 0x800080.
        for (int p = 0; p < 4; ++p)
          if (row[p * planeBytes + x / 8] & (0x80 >> (x % 8))) index |= 1 << p;
        dst[x] = kVgaColours[index];
      } else if (byte) {
        dst[x] = Colour332(row[x]);
      } else {
        dst[x] = (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x];
      }
    }
  }
  return image;
}

}  // namespace platform::imaging
