// The imaging library's images and its ten ordinals. Each image keeps the
// pixels it was made from and the pixels of its current size (ordinal 25
// scales from the original, so repeated resizes lose nothing), and the
// packed DIB block of ordinal 6, made when first asked for and replaced
// after a resize.
//
// Handles run from 1 to 32767 (the system keeps them as signed 16-bit
// values); a freed handle is not reused until the others have been.
#include <cstring>
#include <map>
#include <set>

#include "kernel_memory.h"
#include "layer_log.h"
#include "platform/imaging/pixels.h"

namespace platform::imaging {

namespace {

// Keeps decoded pictures in one process-wide table and serves them by handle for drawing, resizing
// and conversion to GDI objects. The loading functions decode first and then call Add, which picks
// the handle; later calls go through Find or look the handle up directly. Drawing and the DIB use
// the current pixels, while resizing, palettes and new bitmaps start from the original ones. The
// cached DIB is a global block outside the map's care, so DropDib must run before an entry is
// erased or its pixels are replaced.
struct Image {
  PixelImage original;
  PixelImage current;
  // Null until ImageGetDib fills it, and null again after DropDib.
  HGLOBAL dib;
};

struct Library {
  std::map<SHORT, Image> images;
  // Where the search for a free handle starts; it stays within 1 to 32767.
  SHORT next = 1;
  bool initialized = false;
};

Library& Lib() {
  static Library lib;
  return lib;
}

// Only positive handles are logged when missing, so passing on the 0 or -1 of a failed load stays
// quiet. The pointer stays good until that entry is erased, since a map does not move its
// elements.
Image* Find(HIMAGE image, const char* caller) {
  auto it = Lib().images.find(image);
  if (it == Lib().images.end()) {
    if (image > 0) LayerLog("%s: no image %d", caller, image);
    return nullptr;
  }
  return &it->second;
}

void DropDib(Image& image) {
  if (image.dib) GlobalFree(image.dib);
  image.dib = HGLOBAL();
}

HIMAGE Add(PixelImage pixels) {
  Library& lib = Lib();
  // With every handle taken the search below would never end, so a full table returns 0 first.
  if (lib.images.size() >= 32767) return 0;
  while (lib.images.count(lib.next)) lib.next = lib.next == 32767 ? 1 : lib.next + 1;
  SHORT handle = lib.next;
  // Stepping past the handle just given out puts off its reuse: after 32767 the search goes on
  // from 1.
  lib.next = lib.next == 32767 ? 1 : lib.next + 1;
  Image& image = lib.images[handle];
  // The copy must come before the move, which empties pixels.
  image.current = pixels;
  image.original = std::move(pixels);
  return handle;
}

}  // namespace

namespace testing {
int LiveImageCount() {
  return static_cast<int>(Lib().images.size());
}
void ResetImaging() {
  // Clearing the map would not free the global blocks, so they are released first.
  for (auto& [handle, image] : Lib().images) DropDib(image);
  Lib().images.clear();
  Lib().next = 1;
}
}  // namespace testing

// The DIB is given a file header so that the BMP decoder can read it; false covers a failed wrap,
// decode or paint.
bool DrawPackedDib(HDC dc, const BYTE* dib, std::size_t size, const RECT& dest) {
  std::optional<std::vector<BYTE>> file = BmpFileFromPackedDib(dib, size);
  if (!file) return false;
  std::optional<PixelImage> image = DecodeWithStb(file->data(), file->size());
  return image && PaintPixels(dc, *image, dest);
}

bool DrawBitmapBits(HDC dc, int width, int height, int widthBytes, int planes, int bitsPixel,
                    const BYTE* bits, std::size_t size, const RECT& dest) {
  std::optional<PixelImage> image =
      DecodeBitmapBits(width, height, widthBytes, planes, bitsPixel, bits, size);
  return image && PaintPixels(dc, *image, dest);
}

HBITMAP BitmapFromBitmapBits(int width, int height, int widthBytes, int planes, int bitsPixel,
                             const BYTE* bits, std::size_t size) {
  std::optional<PixelImage> image =
      DecodeBitmapBits(width, height, widthBytes, planes, bitsPixel, bits, size);
  return image ? BitmapOfPixels(*image) : HBITMAP();
}

}  // namespace platform::imaging

using namespace platform::imaging;

void ImagingInitialize(int) {
  Lib().initialized = true;
}

HIMAGE ImageFromData(const void* data, DWORD size, int) {
  std::optional<PixelImage> pixels = DecodeImage(static_cast<const BYTE*>(data), size);
  if (!pixels) {
    platform::LayerLog("ImageFromData: %lu bytes in no known picture format",
                       static_cast<unsigned long>(size));
    return 0;
  }
  return Add(std::move(*pixels));
}

HIMAGE ImageFromBitmap(HBITMAP bitmap, int) {
  std::optional<PixelImage> pixels = PixelsOfBitmap(bitmap);
  if (!pixels) return -1;
  HIMAGE image = Add(std::move(*pixels));
  // A full table makes Add return 0, which becomes -1 here so that both failures of this function
  // look alike. ImageFromData reports its failures as 0.
  return image ? image : -1;
}

// The block still belongs to the image: ImageFree and a resize to a different size free it, so the
// caller must not free it or keep the handle past either. The size outputs are optional and are
// set even if the allocation then fails.
HGLOBAL ImageGetDib(HIMAGE handle, int* width, int* height, int* bitsPerPixel) {
  Image* image = Find(handle, "ImageGetDib");
  if (!image) return HGLOBAL();
  if (width) *width = image->current.width;
  if (height) *height = image->current.height;
  if (bitsPerPixel) *bitsPerPixel = 24;
  if (!image->dib) {
    std::vector<BYTE> dib = EncodePackedDib(image->current);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(dib.size()));
    BYTE* p = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
    if (!p) {
      if (block) GlobalFree(block);
      return HGLOBAL();
    }
    std::memcpy(p, dib.data(), dib.size());
    GlobalUnlock(block);
    // The handle is stored only once the block is filled, so a failed attempt leaves nothing
    // cached and the next call tries again.
    image->dib = block;
  }
  return image->dib;
}

int ImageResize(HIMAGE handle, int width, int height) {
  Image* image = Find(handle, "ImageResize");
  if (!image || !SizeAllowed(width, height)) return 0;
  // An unchanged size returns before the DIB is dropped, so a handle given out earlier stays
  // valid.
  if (width == image->current.width && height == image->current.height) return 1;
  image->current = Scaled(image->original, width, height);
  DropDib(*image);
  return 1;
}

int ImageDraw(HIMAGE handle, HDC dc, int x, int y) {
  Image* image = Find(handle, "ImageDraw");
  if (!image) return 0;
  RECT dest{x, y, x + image->current.width, y + image->current.height};
  return PaintPixels(dc, image->current, dest) ? 1 : 0;
}

// Stretches the current pixels, not the original: an image resized down and drawn large here shows
// only the detail left after the resize.
SHORT ImageDrawScaled(HIMAGE handle, HDC dc, int x, int y, int width, int height) {
  Image* image = Find(handle, "ImageDrawScaled");
  if (!image) return 0;
  RECT dest{x, y, x + width, y + height};
  return PaintPixels(dc, image->current, dest) ? 1 : 0;
}

// Lists the distinct colours of the original in the order they first appear, scanning from the top
// left. The 257th distinct colour makes it give up and return a null palette, while exactly 256
// still succeed.
HPALETTE ImageCreatePalette(HIMAGE handle) {
  Image* image = Find(handle, "ImageCreatePalette");
  if (!image) return HPALETTE();
  std::vector<std::uint32_t> colours;
  std::set<std::uint32_t> seen;
  for (std::uint32_t p : image->original.pixels) {
    if (seen.insert(p).second) {
      if (colours.size() == 256) return HPALETTE();
      colours.push_back(p);
    }
  }
  // LOGPALETTE already contains one entry, so the block has room for one more than is used.
  std::vector<BYTE> block(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    palette->palPalEntry[i] =
        PALETTEENTRY{static_cast<BYTE>(colours[i] >> 16), static_cast<BYTE>(colours[i] >> 8),
                     static_cast<BYTE>(colours[i]), 0};
  }
  return CreatePalette(palette);
}

// The image itself keeps its current size and cached DIB; only the new bitmap has the requested
// size.
HBITMAP ImageCreateBitmap(HIMAGE handle, int width, int height) {
  Image* image = Find(handle, "ImageCreateBitmap");
  if (!image || !SizeAllowed(width, height)) return HBITMAP();
  return BitmapOfPixels(Scaled(image->original, width, height));
}

// Zero, negative and unknown handles are ignored without a log line, so freeing the result of a
// failed load does nothing.
void ImageFree(HIMAGE handle) {
  if (handle <= 0) return;
  auto it = Lib().images.find(handle);
  if (it == Lib().images.end()) return;
  DropDib(it->second);
  Lib().images.erase(it);
}
