// Shrinking blits in the two monochrome stretch modes: the source rows and
// columns that land on one destination pixel are merged with AND
// (BLACKONWHITE) or OR (WHITEONBLACK) instead of being dropped.
#include "platform/gdi/stretch.h"

#include <cstddef>

#include "gdi.h"

namespace platform::gdi {

namespace {

// Output index k covers source indexes [k * size / out, (k + 1) * size / out).
int GroupStart(int k, int size, int out) {
  return static_cast<int>(static_cast<long long>(k) * size / out);
}

}  // namespace

void MergeForStretchMode(int mode, std::vector<std::uint32_t>& pixels,
                         std::vector<std::uint8_t>& present, int& width, int& height, int outWidth,
                         int outHeight) {
  if (mode != BLACKONWHITE && mode != WHITEONBLACK) return;
  if (width <= 0 || height <= 0) return;
  if (pixels.size() != static_cast<std::size_t>(width) * height || present.size() != pixels.size())
    return;
  int newWidth = outWidth > 0 && outWidth < width ? outWidth : width;
  int newHeight = outHeight > 0 && outHeight < height ? outHeight : height;
  if (newWidth == width && newHeight == height) return;
  bool useAnd = mode == BLACKONWHITE;
  std::vector<std::uint32_t> outPixels(static_cast<std::size_t>(newWidth) * newHeight, 0);
  std::vector<std::uint8_t> outPresent(outPixels.size(), 0);
  for (int j = 0; j < newHeight; ++j) {
    int y0 = newHeight == height ? j : GroupStart(j, height, newHeight);
    int y1 = newHeight == height ? j + 1 : GroupStart(j + 1, height, newHeight);
    for (int i = 0; i < newWidth; ++i) {
      int x0 = newWidth == width ? i : GroupStart(i, width, newWidth);
      int x1 = newWidth == width ? i + 1 : GroupStart(i + 1, width, newWidth);
      std::uint32_t merged = useAnd ? 0x00FFFFFFu : 0;
      bool any = false;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          std::size_t k = static_cast<std::size_t>(y) * width + x;
          if (!present[k]) continue;
          merged = useAnd ? merged & pixels[k] : merged | pixels[k];
          any = true;
        }
      std::size_t o = static_cast<std::size_t>(j) * newWidth + i;
      outPixels[o] = merged & 0x00FFFFFFu;
      outPresent[o] = any ? 1 : 0;
    }
  }
  pixels.swap(outPixels);
  present.swap(outPresent);
  width = newWidth;
  height = newHeight;
}

}  // namespace platform::gdi
