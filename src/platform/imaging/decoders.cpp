// Decoding stored picture data: the format is told by the data's first
// bytes; BMP, packed DIBs, PNG, JPEG and GIF go to stb_image, TIFF to
// libtiff (read from memory), PCX to our own decoder. Sizes are checked
// against the caps before any pixel buffer is made.
#include <stb/stb_image.h>
#include <tiffio.h>

#include <climits>
#include <cstring>

#include "layer_log.h"
#include "platform/imaging/pixels.h"

namespace platform::imaging {

namespace {

// Bytes are stored lowest first, so 28 00 00 00 reads as 40. The top byte is made unsigned before
// its shift, because a value of 0x80 or more would otherwise reach the sign bit of an int.
std::uint32_t ReadU32(const BYTE* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t ReadU16(const BYTE* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The length is tested before memcmp so short data is not read past its end. The caller passes n
// because some signatures, such as the TIFF ones, contain a zero byte.
bool StartsWith(const BYTE* data, std::size_t size, const char* sig, std::size_t n) {
  return size >= n && std::memcmp(data, sig, n) == 0;
}

// A packed DIB starts with the size of its header: 12 (core), 40, 52, 56,
// 64, 108 or 124, with one plane.
bool LooksLikeDib(const BYTE* data, std::size_t size) {
  if (size < 16) return false;
  std::uint32_t headerSize = ReadU32(data);
  // The core header has 16-bit width and height, so its plane count sits at offset 8 rather than
  // 12.
  if (headerSize == 12) return ReadU16(data + 8) == 1;
  if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 &&
      headerSize != 108 && headerSize != 124)
    return false;
  // Requiring the whole header here is what lets BmpFileFromPackedDib read the fields at offsets
  // 16 and 32 without checking again.
  return size >= headerSize && ReadU16(data + 12) == 1;
}

// A first byte of 0x0A alone would match too much, so the version, encoding and bit depth must be
// plausible too, within a full 128-byte header.
bool LooksLikePcx(const BYTE* data, std::size_t size) {
  if (size < 128 || data[0] != 0x0A || data[2] != 1) return false;
  BYTE version = data[1];
  BYTE bits = data[3];
  return (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
         (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

// libtiff reads through these from a byte span.
struct MemoryTiff {
  const BYTE* data;
  std::size_t size;
  // May lie beyond size after a seek; TiffRead then reports end of data.
  std::size_t pos;
};

tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t n) {
  auto* m = static_cast<MemoryTiff*>(h);
  if (n <= 0 || m->pos >= m->size) return 0;
  std::size_t take = std::min(static_cast<std::size_t>(n), m->size - m->pos);
  std::memcpy(buf, m->data + m->pos, take);
  m->pos += take;
  return static_cast<tsize_t>(take);
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) {
  return 0;
}
// A negative offset arrives wrapped in an unsigned type, and the cast to long long restores its
// sign: -8 from the end of 100 bytes gives 92. A target before the start fails and leaves pos
// unchanged.
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemoryTiff*>(h);
  long long base = whence == SEEK_CUR   ? static_cast<long long>(m->pos)
                   : whence == SEEK_END ? static_cast<long long>(m->size)
                                        : 0;
  long long target = base + static_cast<long long>(off);
  if (target < 0) return static_cast<toff_t>(-1);
  m->pos = static_cast<std::size_t>(target);
  return static_cast<toff_t>(target);
}
int TiffClose(thandle_t) {
  return 0;
}
toff_t TiffSize(thandle_t h) {
  return static_cast<MemoryTiff*>(h)->size;
}
// Returning 0 says there is no mapping, so libtiff fetches everything through TiffRead.
int TiffMap(thandle_t, tdata_t*, toff_t*) {
  return 0;
}
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

void QuietTiff(const char*, const char*, va_list) {}

}  // namespace

bool SizeAllowed(long width, long height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

std::optional<PixelImage> NewPixelImage(int width, int height, std::uint32_t fill) {
  if (!SizeAllowed(width, height)) return std::nullopt;
  PixelImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * height, fill);
  return image;
}

// Fixed signatures are tried first, and the looser header checks for PCX and packed DIB only after
// them. The 26 bytes asked of a BMP are its 14-byte file header plus the smallest info header.
ImageFormat DetectImageFormat(const BYTE* data, std::size_t size) {
  if (!data) return ImageFormat::Unknown;
  if (StartsWith(data, size, "BM", 2) && size >= 26) return ImageFormat::Bmp;
  if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return ImageFormat::Png;
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return ImageFormat::Jpeg;
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6))
    return ImageFormat::Gif;
  if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4))
    return ImageFormat::Tiff;
  if (LooksLikePcx(data, size)) return ImageFormat::Pcx;
  if (LooksLikeDib(data, size)) return ImageFormat::Dib;
  return ImageFormat::Unknown;
}

// A packed DIB is a BMP file without its 14-byte file header, so this puts one in front and works
// out where the pixels begin.
std::optional<std::vector<BYTE>> BmpFileFromPackedDib(const BYTE* dib, std::size_t size) {
  if (!dib || !LooksLikeDib(dib, size) || size > kMaxImageDataBytes) return std::nullopt;
  std::uint32_t headerSize = ReadU32(dib);
  std::uint32_t bits, colours = 0, masks = 0;
  if (headerSize == 12) {
    bits = ReadU16(dib + 10);
    // Core palettes use 3 bytes an entry, so 8 bits gives 768 bytes.
    if (bits <= 8) colours = (1u << bits) * 3;
  } else {
    bits = ReadU16(dib + 14);
    std::uint32_t compression = ReadU32(dib + 16);
    std::uint32_t used = ReadU32(dib + 32);
    if (used > 256) return std::nullopt;
    // A zero count means a full palette: 4 bits gives 16 entries, or 64 bytes. Above 8 bits a
    // palette is optional and only the stated entries count.
    if (bits <= 8)
      colours = (used ? used : (1u << bits)) * 4;
    else
      colours = used * 4;
    // With compression 3, a 40-byte header is followed by three 4-byte channel masks; the longer
    // headers hold them inside.
    if (compression == 3 && headerSize == 40) masks = 12;
  }
  // Counted from the start of the file: a 40-byte header with a full 8-bit palette gives 14 + 40 +
  // 1024 = 1078.
  std::size_t offset = 14 + static_cast<std::size_t>(headerSize) + colours + masks;
  if (offset - 14 > size) return std::nullopt;
  std::vector<BYTE> file(14 + size);
  std::size_t total = file.size();
  file[0] = 'B';
  file[1] = 'M';
  for (int i = 0; i < 4; ++i) {
    file[2 + i] = static_cast<BYTE>(total >> (8 * i));
    file[10 + i] = static_cast<BYTE>(offset >> (8 * i));
  }
  std::memcpy(file.data() + 14, dib, size);
  return file;
}

std::optional<PixelImage> DecodeWithStb(const BYTE* data, std::size_t size) {
  if (!data || size == 0 || size > kMaxImageDataBytes || size > INT_MAX) return std::nullopt;
  int len = static_cast<int>(size);
  int w = 0, h = 0, comp = 0;
  // This reads only the picture's header, so an oversized picture is refused before stb allocates
  // its pixels.
  if (!stbi_info_from_memory(data, len, &w, &h, &comp) || !SizeAllowed(w, h)) return std::nullopt;
  stbi_uc* rgb = stbi_load_from_memory(data, len, &w, &h, &comp, 3);
  if (!rgb) return std::nullopt;
  std::optional<PixelImage> image = NewPixelImage(w, h);
  if (image) {
    for (std::size_t i = 0; i < image->pixels.size(); ++i)
      image->pixels[i] = (rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2];
  }
  stbi_image_free(rgb);
  return image;
}

std::optional<PixelImage> DecodeTiff(const BYTE* data, std::size_t size) {
  if (!data || size < 8 || size > kMaxImageDataBytes) return std::nullopt;
  // These handlers are global to libtiff, so they stay in place after this call.
  TIFFSetErrorHandler(QuietTiff);
  TIFFSetWarningHandler(QuietTiff);
  // The TIFF handle keeps a pointer to this local, so it must be closed before the function
  // returns.
  MemoryTiff memory{data, size, 0};
  TIFF* tif = TIFFClientOpen("picture", "rm", &memory, TiffRead, TiffWrite, TiffSeek, TiffClose,
                             TiffSize, TiffMap, TiffUnmap);
  if (!tif) return std::nullopt;
  std::uint32_t w = 0, h = 0;
  std::optional<PixelImage> image;
  if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) &&
      SizeAllowed(w, h)) {
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
    // Top-left orientation gives rows in the order PixelImage is filled. The final 0 tells libtiff
    // to carry on after a read error.
    if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
      image = NewPixelImage(static_cast<int>(w), static_cast<int>(h));
      if (image) {
        for (std::size_t i = 0; i < raster.size(); ++i) {
          std::uint32_t p = raster[i];
          // libtiff packs red in the low byte, so the channels are reordered and alpha is dropped:
          // 0xFF332211 becomes 0x112233.
          image->pixels[i] = (TIFFGetR(p) << 16) | (TIFFGetG(p) << 8) | TIFFGetB(p);
        }
      }
    }
  }
  TIFFClose(tif);
  return image;
}

std::optional<PixelImage> DecodeImage(const BYTE* data, std::size_t size) {
  switch (DetectImageFormat(data, size)) {
    case ImageFormat::Bmp:
    case ImageFormat::Png:
    case ImageFormat::Jpeg:
    case ImageFormat::Gif:
      return DecodeWithStb(data, size);
    case ImageFormat::Dib: {
      std::optional<std::vector<BYTE>> file = BmpFileFromPackedDib(data, size);
      if (!file) return std::nullopt;
      // The rebuilt file stays alive in this scope while stb reads from it.
      return DecodeWithStb(file->data(), file->size());
    }
    case ImageFormat::Tiff:
      return DecodeTiff(data, size);
    case ImageFormat::Pcx:
      return DecodePcx(data, size);
    case ImageFormat::Unknown:
      break;
  }
  return std::nullopt;
}

}  // namespace platform::imaging
