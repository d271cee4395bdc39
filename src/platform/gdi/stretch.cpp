// Shrinking blits in the two monochrome stretch modes: the source rows and
// columns that land on one destination pixel are merged with AND
// (BLACKONWHITE) or OR (WHITEONBLACK) instead of being dropped.
#include "platform/gdi/stretch.h"

#include <algorithm>
#include <cstddef>

#include "gdi.h"

namespace platform::gdi {

namespace {

// Output index k covers source indexes [k * size / out, (k + 1) * size / out).
int GroupStart(int k, int size, int out) {
  return static_cast<int>(static_cast<long long>(k) * size / out);
}

}  // namespace

// The output pixels [first, last) of an axis of `size` reduced to `out`
// whose groups hold a source pixel of [from, to).
void OutputRange(int from, int to, int size, int out, int& first, int& last) {
  if (out == size) {
    first = from;
    last = to;
    return;
  }
  // Group i holds [i * size / out, (i + 1) * size / out).
  first = static_cast<int>(((static_cast<long long>(from) + 1) * out + size - 1) / size) - 1;
  last = static_cast<int>((static_cast<long long>(to) * out + size - 1) / size);
  first = std::clamp(first, 0, out);
  last = std::clamp(last, first, out);
}

void MergeForStretchMode(int mode, PartImage& image, int outWidth, int outHeight) {
  if (mode != BLACKONWHITE && mode != WHITEONBLACK) return;
  const int width = image.width, height = image.height;
  if (width <= 0 || height <= 0) return;
  if (image.pixels.size() !=
          static_cast<std::size_t>(image.partWidth) * static_cast<std::size_t>(image.partHeight) ||
      image.present.size() != image.pixels.size())
    return;
  int newWidth = outWidth > 0 && outWidth < width ? outWidth : width;
  int newHeight = outHeight > 0 && outHeight < height ? outHeight : height;
  if (newWidth == width && newHeight == height) return;
  bool useAnd = mode == BLACKONWHITE;
  int i0, i1, j0, j1;
  OutputRange(image.left, image.left + image.partWidth, width, newWidth, i0, i1);
  OutputRange(image.top, image.top + image.partHeight, height, newHeight, j0, j1);
  PartImage out;
  out.Reset(newWidth, newHeight, i0, j0, i1 - i0, j1 - j0);
  for (int j = j0; j < j1; ++j) {
    int y0 = newHeight == height ? j : GroupStart(j, height, newHeight);
    int y1 = newHeight == height ? j + 1 : GroupStart(j + 1, height, newHeight);
    for (int i = i0; i < i1; ++i) {
      int x0 = newWidth == width ? i : GroupStart(i, width, newWidth);
      int x1 = newWidth == width ? i + 1 : GroupStart(i + 1, width, newWidth);
      std::uint32_t merged = useAnd ? 0x00FFFFFFu : 0;
      bool any = false;
      const int ya = std::max(y0, image.top), yb = std::min(y1, image.top + image.partHeight);
      const int xa = std::max(x0, image.left), xb = std::min(x1, image.left + image.partWidth);
      for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb; ++x) {
          std::size_t k = 0;
          if (!image.Find(x, y, k)) continue;
          merged = useAnd ? merged & image.pixels[k] : merged | image.pixels[k];
          any = true;
        }
      std::size_t o = static_cast<std::size_t>(j - j0) * static_cast<std::size_t>(i1 - i0) +
                      static_cast<std::size_t>(i - i0);
      out.pixels[o] = merged & 0x00FFFFFFu;
      out.present[o] = any ? 1 : 0;
    }
  }
  image = std::move(out);
}

}  // namespace platform::gdi
