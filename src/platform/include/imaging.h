// The imaging library of the platform layer: the picture module the system
// imports by ordinal, over real decoders (BMP/DIB, PNG, JPEG and GIF through
// stb_image, TIFF through libtiff, PCX of our own). The library owns an
// image's pixels; the system keeps only the 16-bit image handle.
//
// The system calls the module by ordinal. Each ordinal is a function here:
//
//   ordinal  function              result
//   60       ImagingInitialize     none; once at start-up
//   36       ImageFromData         a new image from stored picture data, 0 when
//                                  the data are in no known format
//   42       ImageFromBitmap       a new image from a GDI bitmap, negative on
//                                  failure
//   6        ImageGetDib           width, height, bits per pixel, and the
//                                  packed DIB (header, colours, bits) in a
//                                  global block that the library owns
//   25       ImageResize           the image takes that size in pixels
//   20       ImageDraw             draws at x, y in the image's own size
//   3        ImageDrawScaled       draws into a rectangle (printing); 1 or 0
//   86       ImageCreatePalette    a palette the caller deletes, or 0
//   19       ImageCreateBitmap     a device-dependent bitmap of a given size
//   4        ImageFree             frees the image; 0, negative and unknown
//                                  handles are ignored
//
// The stored picture data carry no length of their own, so ImageFromData
// takes the length the picture entry gives. Every size read from the data
// is capped (kMaxImageSide, kMaxImagePixels), so a damaged or hostile
// picture gives no image rather than an allocation the file asks for.
#pragma once

#include <cstddef>
#include <string>

#include "wintypes.h"

// An image of the library: 1 to 32767, 0 none; ordinal 42 answers a
// negative value for failure.
using HIMAGE = SHORT;

// The ordinals the system imports.
constexpr int kOrdinalImagingInitialize = 60;
constexpr int kOrdinalImageFromData = 36;
constexpr int kOrdinalImageFromBitmap = 42;
constexpr int kOrdinalImageGetDib = 6;
constexpr int kOrdinalImageResize = 25;
constexpr int kOrdinalImageDraw = 20;
constexpr int kOrdinalImageDrawScaled = 3;
constexpr int kOrdinalImageCreatePalette = 86;
constexpr int kOrdinalImageCreateBitmap = 19;
constexpr int kOrdinalImageFree = 4;

// The largest image: neither side above kMaxImageSide, and at most
// kMaxImagePixels pixels (a 24-bit DIB of that many pixels fits one global
// block).
constexpr int kMaxImageSide = 16384;
constexpr long kMaxImagePixels = 5'000'000;
// The most picture data one image is decoded from.
constexpr std::size_t kMaxImageDataBytes = 64u * 1024u * 1024u;

// Ordinal 60. The argument is not interpreted.
void ImagingInitialize(int mode);
// Ordinal 36. `data` are the `size` bytes of a picture; `flags` is not
// interpreted.
HIMAGE ImageFromData(const void* data, DWORD size, int flags);
// Ordinal 42. The bitmap stays the caller's.
HIMAGE ImageFromBitmap(HBITMAP bitmap, int flags);
// Ordinal 6. The block holds a bottom-up 24-bit DIB of the image's current
// size; it stays the library's (freed with the image or replaced after a
// resize) and is read between GlobalLock and GlobalUnlock. 0 and the three
// values untouched for an unknown image.
HGLOBAL ImageGetDib(HIMAGE image, int* width, int* height, int* bitsPerPixel);
// Ordinal 25. Sizes below 1 or beyond the caps are refused (0); 1 done.
int ImageResize(HIMAGE image, int width, int height);
// Ordinal 20: 1 drawn, 0 not.
int ImageDraw(HIMAGE image, HDC dc, int x, int y);
// Ordinal 3: 1 drawn, 0 not.
SHORT ImageDrawScaled(HIMAGE image, HDC dc, int x, int y, int width, int height);
// Ordinal 86: a palette of the image's colours when it has at most 256 of
// them, else 0.
HPALETTE ImageCreatePalette(HIMAGE image);
// Ordinal 19: 0 when the image is unknown or GDI cannot make the bitmap.
HBITMAP ImageCreateBitmap(HIMAGE image, int width, int height);
// Ordinal 4.
void ImageFree(HIMAGE image);

namespace platform::imaging {

// What a picture's data are, told by their first bytes.
enum class ImageFormat { Unknown, Bmp, Dib, Png, Jpeg, Gif, Tiff, Pcx };
ImageFormat DetectImageFormat(const BYTE* data, std::size_t size);

// Draws a packed DIB (BITMAPINFOHEADER or BITMAPCOREHEADER, colours, bits)
// scaled into `dest`; false when the DIB is damaged or nothing could be
// drawn. Used for stored OLE presentations too.
bool DrawPackedDib(HDC dc, const BYTE* dib, std::size_t size, const RECT& dest);
// Draws device-dependent bitmap bits in the Win16 layout (rows of
// `widthBytes` bytes, top-down, plane after plane) scaled into `dest`.
// 1 plane of 1, 8 or 24 bits, or 4 planes of 1 bit.
bool DrawBitmapBits(HDC dc, int width, int height, int widthBytes, int planes, int bitsPixel,
                    const BYTE* bits, std::size_t size, const RECT& dest);
// A GDI bitmap holding such bits (for the clipboard), or 0.
HBITMAP BitmapFromBitmapBits(int width, int height, int widthBytes, int planes, int bitsPixel,
                             const BYTE* bits, std::size_t size);

namespace testing {
// The number of live images (tests check that every image is freed).
int LiveImageCount();
// Frees every image (between tests).
void ResetImaging();
}  // namespace testing

}  // namespace platform::imaging
