// Inside the imaging library: the decoded picture every decoder produces,
// the decoders themselves, the DIB and bitmap conversions, and the bridge
// to GDI that puts pixels on a device context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "gdi.h"
#include "imaging.h"

namespace platform::imaging {

// Pixels are 0x00RRGGBB, top-down, `width` per row.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// True when a picture of that size stays within the caps.
bool SizeAllowed(long width, long height);
// An image of that size filled with `fill`, or nothing beyond the caps.
std::optional<PixelImage> NewPixelImage(int width, int height, std::uint32_t fill = 0);

// Decoders: each gives nothing for data it cannot read or that break a cap.
std::optional<PixelImage> DecodeImage(const BYTE* data, std::size_t size);
std::optional<PixelImage> DecodeWithStb(const BYTE* data, std::size_t size);
std::optional<PixelImage> DecodeTiff(const BYTE* data, std::size_t size);
std::optional<PixelImage> DecodePcx(const BYTE* data, std::size_t size);
// A packed DIB (no file header) becomes a BMP file for the BMP decoder.
std::optional<std::vector<BYTE>> BmpFileFromPackedDib(const BYTE* dib, std::size_t size);
// Win16 device-dependent bitmap bits.
std::optional<PixelImage> DecodeBitmapBits(int width, int height, int widthBytes, int planes,
                                           int bitsPixel, const BYTE* bits, std::size_t size);

// A bottom-up 24-bit packed DIB of the image.
std::vector<BYTE> EncodePackedDib(const PixelImage& image);
// The image scaled to width x height (nearest pixel).
PixelImage Scaled(const PixelImage& image, int width, int height);

// GDI bridge. Draws the image scaled into `dest` (logical coordinates of
// the DC); false when nothing was drawn.
bool PaintPixels(HDC dc, const PixelImage& image, const RECT& dest);
// The pixels of a GDI bitmap, or nothing when GDI cannot give them.
std::optional<PixelImage> PixelsOfBitmap(HBITMAP bitmap);
// A device-dependent bitmap holding the image, or 0.
HBITMAP BitmapOfPixels(const PixelImage& image);

}  // namespace platform::imaging
