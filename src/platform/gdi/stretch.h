// The stretch modes of StretchBlt and StretchDIBits: what happens to the
// source pixels a shrinking blit drops.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::gdi {

// Reduces a `width` x `height` image (rows of 0x00RRGGBB pixels, with a
// flag for each pixel that is there at all) along each axis the blit
// shrinks to `outWidth` x `outHeight`, for `mode` BLACKONWHITE (the pixels
// that fall on one are ANDed, so black wins) or WHITEONBLACK (ORed, so
// white wins). The sizes become the output's on the axes reduced; source
// pixel k along an axis lands on output pixel k * out / size, as the
// nearest-pixel sampling of COLORONCOLOR picks them. Other modes and
// growing axes leave the image alone.
void MergeForStretchMode(int mode, std::vector<std::uint32_t>& pixels,
                         std::vector<std::uint8_t>& present, int& width, int& height, int outWidth,
                         int outHeight);

}  // namespace platform::gdi
