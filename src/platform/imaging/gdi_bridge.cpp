// Where the imaging library meets GDI: putting pixels on a device context
// (StretchDIBits of a 24-bit DIB) and exchanging pixels with GDI bitmaps
// (GetDIBits, CreateDIBitmap). Everything the library and the OLE objects
// draw passes through PaintPixels.
#include <cstring>

#include "layer_log.h"
#include "platform/imaging/pixels.h"

namespace platform::imaging {

namespace {

// Moves pixels between PixelImage and GDI, using a 24-bit bottom-up DIB as the common form in both
// directions. Painting and bitmap creation encode the image with EncodePackedDib and pass its bits
// beside a header built here, so the two must describe the same layout. Reading a bitmap asks GDI
// for that layout and turns the rows back to top-down order.
BITMAPINFO Header24(int width, int height) {
  BITMAPINFO info{};
  BITMAPINFOHEADER& h = info.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  return info;
}

}  // namespace

// A destination with zero or negative extent draws nothing, so a rectangle with swapped edges is
// not mirrored.
bool PaintPixels(HDC dc, const PixelImage& image, const RECT& dest) {
  const int width = dest.right - dest.left;
  const int height = dest.bottom - dest.top;
  if (!dc || width <= 0 || height <= 0 || image.width < 1 || image.height < 1) return false;
  std::vector<BYTE> dib = EncodePackedDib(image);
  BITMAPINFO info = Header24(image.width, image.height);
  // The header travels separately in info, so the bits pointer skips the one at the front of the
  // packed block.
  return StretchDIBits(dc, dest.left, dest.top, width, height, 0, 0, image.width, image.height,
                       dib.data() + sizeof(BITMAPINFOHEADER), &info, DIB_RGB_COLORS, SRCCOPY) != 0;
}

std::optional<PixelImage> PixelsOfBitmap(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || GetObject(bitmap, sizeof bm, &bm) != static_cast<int>(sizeof bm)) {
    LayerLog("imaging: no bitmap %u", bitmap.Value());
    return std::nullopt;
  }
  // The size is checked against the caps here, before the buffer for GDI's rows is allocated.
  std::optional<PixelImage> image = NewPixelImage(bm.bmWidth, bm.bmHeight);
  if (!image) return std::nullopt;
  BITMAPINFO info = Header24(bm.bmWidth, bm.bmHeight);
  const std::size_t rowBytes = (static_cast<std::size_t>(bm.bmWidth) * 3 + 3) & ~std::size_t{3};
  std::vector<BYTE> bits(rowBytes * bm.bmHeight);
  // Anything but the full number of scan lines counts as failure, so a partly filled picture is
  // never returned.
  if (GetDIBits(HDC(), bitmap, 0, static_cast<UINT>(bm.bmHeight), bits.data(), &info,
                DIB_RGB_COLORS) != bm.bmHeight)
    return std::nullopt;
  for (int y = 0; y < bm.bmHeight; ++y) {
    // The positive height in the header asks for bottom-up rows, so the last row of the buffer is
    // the top of the picture.
    const BYTE* row = bits.data() + rowBytes * (bm.bmHeight - 1 - y);
    std::uint32_t* out = image->pixels.data() + static_cast<std::size_t>(y) * bm.bmWidth;
    for (int x = 0; x < bm.bmWidth; ++x)
      out[x] = (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x];
  }
  return image;
}

HBITMAP BitmapOfPixels(const PixelImage& image) {
  if (image.width < 1 || image.height < 1) return HBITMAP();
  std::vector<BYTE> dib = EncodePackedDib(image);
  BITMAPINFO info = Header24(image.width, image.height);
  // CBM_INIT makes GDI fill the new bitmap from the bits, so dib can go once the call returns. The
  // caller owns the bitmap.
  return CreateDIBitmap(HDC(), &info.bmiHeader, CBM_INIT, dib.data() + sizeof(BITMAPINFOHEADER),
                        &info, DIB_RGB_COLORS);
}

}  // namespace platform::imaging
