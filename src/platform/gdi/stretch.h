// The stretch modes of StretchBlt and StretchDIBits: what happens to the
// source pixels a shrinking blit drops.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::gdi {

// An image of `width` x `height` pixels of which only a part is held: the
// `partWidth` x `partHeight` pixels from (left, top), row by row as
// 0x00RRGGBB with a flag for each pixel that is there at all. Pixels
// outside the part are not there.
struct PartImage {
  int width = 0, height = 0;
  int left = 0, top = 0, partWidth = 0, partHeight = 0;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> present;

  // Makes the part (left, top, partWidth, partHeight) of an image of
  // `w` x `h` pixels, with no pixel there yet.
  void Reset(int w, int h, int partLeft, int partTop, int pw, int ph) {
    width = w;
    height = h;
    left = partLeft;
    top = partTop;
    partWidth = pw;
    partHeight = ph;
    pixels.assign(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph), 0);
    present.assign(pixels.size(), 0);
  }
  // The index of pixel (x, y) in the part, or false when it is not there.
  bool Find(int x, int y, std::size_t& k) const {
    x -= left;
    y -= top;
    if (x < 0 || y < 0 || x >= partWidth || y >= partHeight) return false;
    k = static_cast<std::size_t>(y) * static_cast<std::size_t>(partWidth) + static_cast<std::size_t>(x);
    return present[k] != 0;
  }
};

// Reduces an image along each axis the blit shrinks to `outWidth` x
// `outHeight`, for `mode` BLACKONWHITE (the pixels that fall on one are
// ANDed, so black wins) or WHITEONBLACK (ORed, so white wins). The sizes
// become the output's on the axes reduced, and the part the output pixels
// that the part's pixels fall on; source pixel k along an axis lands on
// output pixel k * out / size, as the nearest-pixel sampling of
// COLORONCOLOR picks them. Other modes and growing axes leave the image
// alone.
void MergeForStretchMode(int mode, PartImage& image, int outWidth, int outHeight);

}  // namespace platform::gdi
