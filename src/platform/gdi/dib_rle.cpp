// Run-length-encoded DIBs. A stream is a list of byte pairs read from the
// bottom row up: a count n > 0 repeats the next byte's pixel (RLE8) or its
// two nibbles in turn (RLE4) n times; a count 0 is an escape: 0 ends the
// line, 1 ends the bitmap, 2 moves right and up by the next two bytes, and
// 3..255 start an absolute run of that many pixels, padded to a 16-bit
// boundary.
#include "platform/gdi/dib_rle.h"

#include <algorithm>

namespace platform::gdi {

namespace {

struct RleTarget {
  int bitCount;
  int width;
  int height;
  std::size_t stride;
  std::vector<std::uint8_t>& rows;
  std::vector<std::uint8_t>& written;

  void Put(int x, int y, std::uint8_t value) {
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * stride;
    if (bitCount == 8) {
      row[x] = value;
    } else {
      std::uint8_t& b = row[x / 2];
      b = x % 2 ? static_cast<std::uint8_t>((b & 0xF0) | (value & 0x0F))
                : static_cast<std::uint8_t>((b & 0x0F) | (value << 4));
    }
    written[static_cast<std::size_t>(y) * width + x] = 1;
  }
};

}  // namespace

bool DecodeRleDib(std::span<const std::uint8_t> stream, int bitCount, int width, int height,
                  std::size_t stride, std::vector<std::uint8_t>& rows,
                  std::vector<std::uint8_t>& written) {
  rows.assign(stride * static_cast<std::size_t>(height > 0 ? height : 0), 0);
  written.assign(static_cast<std::size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0), 0);
  if ((bitCount != 8 && bitCount != 4) || width <= 0 || height <= 0) return false;
  RleTarget t{bitCount, width, height, stride, rows, written};
  std::size_t pos = 0;
  // x may run past the width inside a line (the pixels are dropped), but
  // stays bounded by the 255-pixel runs that move it.
  long x = 0;
  int y = 0;
  auto pixelOf = [bitCount](std::uint8_t byte, long k) -> std::uint8_t {
    if (bitCount == 8) return byte;
    return k % 2 ? static_cast<std::uint8_t>(byte & 0x0F) : static_cast<std::uint8_t>(byte >> 4);
  };
  while (pos + 2 <= stream.size()) {
    std::uint8_t count = stream[pos], value = stream[pos + 1];
    pos += 2;
    if (count > 0) {
      if (y >= height) return false;
      for (long k = 0; k < count; ++k, ++x)
        if (x < width) t.Put(static_cast<int>(x), y, pixelOf(value, k));
      continue;
    }
    switch (value) {
      case 0:
        x = 0;
        ++y;
        if (y > height) return false;
        break;
      case 1:
        return true;
      case 2: {
        if (pos + 2 > stream.size()) return false;
        x += stream[pos];
        y += stream[pos + 1];
        pos += 2;
        if (y >= height) return false;
        break;
      }
      default: {
        std::size_t bytes = bitCount == 8 ? value : (value + 1u) / 2;
        std::size_t padded = (bytes + 1) & ~static_cast<std::size_t>(1);
        if (y >= height || stream.size() - pos < bytes) return false;
        for (long k = 0; k < value; ++k, ++x) {
          std::uint8_t byte = stream[pos + static_cast<std::size_t>(bitCount == 8 ? k : k / 2)];
          if (x < width) t.Put(static_cast<int>(x), y, pixelOf(byte, k));
        }
        pos += std::min(padded, stream.size() - pos);
        break;
      }
    }
  }
  // A stream that ends without its end-of-bitmap mark but on a pair
  // boundary is taken as complete; a stray odd byte is damage.
  return pos == stream.size();
}

}  // namespace platform::gdi
