// Where the imaging library meets GDI: putting pixels on a device context
// and exchanging pixels with GDI bitmaps. Everything the library and the
// OLE objects draw passes through PaintPixels, so this file is the one
// place that changes with the GDI calls used for it.
//
// Pixels go onto the DC one by one with SetPixel (nearest-pixel scaling
// into the destination), which works on every kind of DC. Reading and
// making GDI bitmaps needs GDI's DIB calls (GetDIBits, CreateDIBitmap);
// until they are part of the layer both answer failure, so ordinal 42
// gives its failure value and ordinal 19 no bitmap.
#include "layer_log.h"
#include "platform/imaging/pixels.h"

namespace platform::imaging {

bool PaintPixels(HDC dc, const PixelImage& image, const RECT& dest) {
  const int width = dest.right - dest.left;
  const int height = dest.bottom - dest.top;
  if (!dc || width <= 0 || height <= 0 || image.width < 1 || image.height < 1) return false;
  if (!SizeAllowed(width, height)) {
    LayerLog("imaging: destination %dx%d too large", width, height);
    return false;
  }
  for (int y = 0; y < height; ++y) {
    int sy = static_cast<int>(static_cast<long long>(y) * image.height / height);
    const std::uint32_t* row = image.pixels.data() + static_cast<std::size_t>(sy) * image.width;
    for (int x = 0; x < width; ++x) {
      int sx = static_cast<int>(static_cast<long long>(x) * image.width / width);
      std::uint32_t p = row[sx];
      SetPixel(dc, dest.left + x, dest.top + y, RGB(p >> 16, p >> 8, p));
    }
  }
  return true;
}

std::optional<PixelImage> PixelsOfBitmap(HBITMAP bitmap) {
  LayerLog("imaging: bitmap %u cannot be read yet", bitmap.Value());
  return std::nullopt;
}

HBITMAP BitmapOfPixels(const PixelImage& image) {
  LayerLog("imaging: no bitmap of %dx%d can be made yet", image.width, image.height);
  return HBITMAP();
}

}  // namespace platform::imaging
