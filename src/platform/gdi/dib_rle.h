// Decoding of run-length-encoded 8- and 4-bit DIBs (BI_RLE8, BI_RLE4) into
// plain rows, for the DIB calls of bitmaps.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::gdi {

// Decodes `stream` for a DIB of `width` x `height` pixels with `bitCount`
// 8 or 4 into `rows`: `height` bottom-up rows of `stride` bytes in the
// uncompressed layout of that depth. `written` gets one byte a pixel
// (bottom row first), 1 where the stream set the pixel; pixels it skipped
// with a delta or an end of line stay 0 there. Runs past the right edge are
// cut at the edge; nothing is written outside the bitmap. Returns false
// when the stream was damaged (cut short, or a delta or line end beyond
// the top); what was decoded before that point is kept.
bool DecodeRleDib(std::span<const std::uint8_t> stream, int bitCount, int width, int height,
                  std::size_t stride, std::vector<std::uint8_t>& rows,
                  std::vector<std::uint8_t>& written);

}  // namespace platform::gdi
