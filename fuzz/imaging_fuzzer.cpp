// libFuzzer entry point for the imaging library's decoders: the input is
// the stored data of a kind-5 picture (BMP or packed DIB, PNG, JPEG and GIF
// through stb_image, TIFF through libtiff, PCX of our own), turned into an
// image and then used as the program uses one: its DIB, its palette,
// drawing at its own size, resizing and drawing scaled. Data in no known
// format give no image; damaged data give no image or a picture, never a
// crash or an allocation the data ask for beyond the library's caps.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "imaging.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool initialised = false;
  fuzz::StartSession();
  if (!initialised) {
    ImagingInitialize(0);
    initialised = true;
  }
  HIMAGE image = ImageFromData(data, static_cast<DWORD>(size), 0);
  if (image <= 0) return 0;
  int width = 0, height = 0, bits = 0;
  // The packed DIB is read whole, as the program copies it.
  if (HGLOBAL dib = ImageGetDib(image, &width, &height, &bits)) {
    if (const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(dib))) {
      volatile BYTE sum = 0;
      for (DWORD i = 0, n = GlobalSize(dib); i < n; ++i) sum = sum + bytes[i];
      GlobalUnlock(dib);
    }
  }
  if (HPALETTE palette = ImageCreatePalette(image)) DeleteObject(palette);
  HDC dc = fuzz::DrawingDc();
  ImageDraw(image, dc, 0, 0);
  if (ImageResize(image, 7, 5)) ImageDraw(image, dc, 3, 3);
  ImageDrawScaled(image, dc, 1, 1, fuzz::kDrawWidth - 2, fuzz::kDrawHeight - 2);
  ImageFree(image);
  return 0;
}
