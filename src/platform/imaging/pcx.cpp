// Our own PCX decoder. Header (128 bytes, little-endian):
//
//   offset size meaning
//   0      1    0x0A
//   1      1    version (0, 2, 3, 4, 5)
//   2      1    encoding: 1 run-length
//   3      1    bits per pixel and plane: 1, 2, 4 or 8
//   4      8    xmin, ymin, xmax, ymax (u16 each); the picture is
//               (xmax - xmin + 1) x (ymax - ymin + 1)
//   16     48   16-colour palette (RGB triples)
//   65     1    number of colour planes
//   66     2    bytes per line and plane (even)
//
// Kinds read: 1 bit x 1 plane (black and white), 1 bit x 3 or 4 planes and
// 4 bits x 1 plane (the 16-colour palette), 2 bits x 1 plane (the first four
// palette colours), 8 bits x 1 plane (the 256-colour palette of the last
// 769 bytes, marked 0x0C; grey when missing), 8 bits x 3 planes (RGB).
// Runs: a byte of 0xC0 or more repeats the next byte (its low six bits
// times). Runs may cross line ends; data that end early leave the rest 0.
// A stored line length far beyond what the width needs is refused.
#include <array>

#include "platform/imaging/pixels.h"

namespace platform::imaging {

namespace {

constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kMaxLinePadding = 64;

std::uint16_t U16(const BYTE* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Rgb(const BYTE* p) {
  return (p[0] << 16) | (p[1] << 8) | p[2];
}

}  // namespace

std::optional<PixelImage> DecodePcx(const BYTE* data, std::size_t size) {
  if (!data || size < kHeaderBytes || data[0] != 0x0A || data[2] != 1) return std::nullopt;
  const int bits = data[3];
  const int planes = data[65];
  const long width = static_cast<long>(U16(data + 8)) - U16(data + 4) + 1;
  const long height = static_cast<long>(U16(data + 10)) - U16(data + 6) + 1;
  const std::size_t lineBytes = U16(data + 66);
  if (!SizeAllowed(width, height)) return std::nullopt;
  const bool kindKnown = (bits == 1 && (planes == 1 || planes == 3 || planes == 4)) ||
                         (bits == 2 && planes == 1) || (bits == 4 && planes == 1) ||
                         (bits == 8 && (planes == 1 || planes == 3));
  if (!kindKnown) return std::nullopt;
  // A line holds what its pixels need, padded to an even length; more
  // padding than kMaxLinePadding is taken for damage, so that a stored
  // line length cannot ask for a buffer the picture does not need.
  const std::size_t needed = (static_cast<std::size_t>(width) * bits + 7) / 8;
  if (lineBytes < needed || lineBytes > needed + kMaxLinePadding) return std::nullopt;

  std::size_t scanBytes = lineBytes * planes;
  std::vector<BYTE> plain(scanBytes * height, 0);
  std::size_t in = kHeaderBytes, out = 0;
  while (out < plain.size() && in < size) {
    BYTE b = data[in++];
    std::size_t count = 1;
    if (b >= 0xC0) {
      count = b & 0x3F;
      if (in >= size) break;
      b = data[in++];
    }
    while (count-- > 0 && out < plain.size()) plain[out++] = b;
  }

  std::array<std::uint32_t, 256> palette{};
  if (bits == 8 && planes == 1) {
    if (size >= kHeaderBytes + 769 && data[size - 769] == 0x0C) {
      for (int i = 0; i < 256; ++i) palette[i] = Rgb(data + size - 768 + 3 * i);
    } else {
      for (int i = 0; i < 256; ++i) palette[i] = (i << 16) | (i << 8) | i;
    }
  } else if (bits == 1 && planes == 1) {
    palette[0] = 0x000000;
    palette[1] = 0xFFFFFF;
  } else {
    for (int i = 0; i < 16; ++i) palette[i] = Rgb(data + 16 + 3 * i);
  }

  std::optional<PixelImage> image =
      NewPixelImage(static_cast<int>(width), static_cast<int>(height));
  if (!image) return std::nullopt;
  for (long y = 0; y < height; ++y) {
    const BYTE* line = plain.data() + scanBytes * y;
    for (long x = 0; x < width; ++x) {
      std::uint32_t pixel;
      if (bits == 8 && planes == 3) {
        pixel = (line[x] << 16) | (line[lineBytes + x] << 8) | line[2 * lineBytes + x];
      } else if (bits == 8) {
        pixel = palette[line[x]];
      } else if (bits == 1) {
        int index = 0;
        for (int p = 0; p < planes; ++p)
          if (line[p * lineBytes + x / 8] & (0x80 >> (x % 8))) index |= 1 << p;
        pixel = palette[index];
      } else {
        long bit = x * bits;
        int index = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        pixel = palette[index];
      }
      image->pixels[static_cast<std::size_t>(y) * width + x] = pixel;
    }
  }
  return image;
}

}  // namespace platform::imaging
