// The imaging library: every picture format decoded from a small picture
// the test writes itself, data of no known format refused, the ordinals'
// results (sizes, the packed DIB, resizing, palettes, drawing) and the
// tolerance of the free call for 0, negative and stale handles.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "imaging.h"
#include "support/headless_session.h"
#include "windows.h"

namespace {

using Bytes = std::vector<BYTE>;

// The test picture: 4 x 2 pixels, top row red, green, blue, white; bottom
// row black, red, green, blue.
constexpr int kW = 4;
constexpr int kH = 2;
const COLORREF kPicture[kH][kW] = {
    {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)},
    {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}};

// Gives the picture top-down as tight R, G, B bytes: pixel (x, y) starts at (y * 4 + x) * 3, so
// (1, 1) is at byte 15 of 24. The stb, TIFF and PCX writers depend on this order and on rows
// having no padding.
std::vector<BYTE> PictureRgb() {
  std::vector<BYTE> rgb;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      rgb.push_back(GetRValue(kPicture[y][x]));
      rgb.push_back(GetGValue(kPicture[y][x]));
      rgb.push_back(GetBValue(kPicture[y][x]));
    }
  return rgb;
}

// stb may call this several times for one picture, so each piece is appended to the vector that
// `context` points to.
void Collect(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
}

// Hands `out` to the writer as the context that Collect appends to. A failing writer is reported
// by EXPECT only, so the caller still gets whatever was collected, possibly nothing.
Bytes WithStb(const std::function<int(Bytes*, const BYTE*)>& write) {
  Bytes out;
  std::vector<BYTE> rgb = PictureRgb();
  EXPECT_TRUE(write(&out, rgb.data()));
  return out;
}

Bytes Png() {
  return WithStb([](Bytes* o, const BYTE* p) {
    // The last argument is the row stride, 12 bytes. The BMP and JPEG writers take none and assume
    // tight rows.
    return stbi_write_png_to_func(Collect, o, kW, kH, 3, p, kW * 3);
  });
}
Bytes Bmp() {
  return WithStb(
      [](Bytes* o, const BYTE* p) { return stbi_write_bmp_to_func(Collect, o, kW, kH, 3, p); });
}
Bytes Jpeg() {
  return WithStb([](Bytes* o, const BYTE* p) {
    return stbi_write_jpg_to_func(Collect, o, kW, kH, 3, p, 100);
  });
}

// The TIFF is written to a temporary file by name, read back into memory and deleted. The strip
// holds both rows, so one strip is the whole picture.
Bytes Tiff() {
  char path[] = "/tmp/imaging_testXXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  // Only the unique name is needed; TIFFOpen opens the file again by its path.
  close(fd);
  TIFF* tif = TIFFOpen(path, "w");
  EXPECT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kW);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kH);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kH);
  std::vector<BYTE> rgb = PictureRgb();
  for (int y = 0; y < kH; ++y) TIFFWriteScanline(tif, rgb.data() + y * kW * 3, y, 0);
  // Closing writes the directory and any buffered data, so the file must not be read back before
  // this.
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  return out;
}

// PCX, 8 bits in one plane, run-length coded, with the 256-colour palette
// at the end: palette index i is the colour of picture pixel i.
Bytes Pcx() {
  // The 128-byte header starts as zeros, which leaves xmin, ymin and the high bytes of the 16-bit
  // fields at 0.
  Bytes out(128, 0);
  out[0] = 0x0A;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  // PCX stores the last column and row, not the size: 3 and 1 mean 4 x 2 pixels.
  out[8] = kW - 1;
  out[10] = kH - 1;
  out[65] = 1;
  out[66] = kW;
  // Row 0: indexes 0 1 2 3, the first as a run of one; row 1: 4 5 6 7.
  for (BYTE b : {0xC1, 0, 1, 2, 3, 4, 5, 6, 7}) out.push_back(b);
  // This marker must stand 769 bytes before the end of the file, right in front of the palette.
  out.push_back(0x0C);
  std::vector<BYTE> rgb = PictureRgb();
  // Indexes 0 to 7 take the 24 picture bytes and the rest are black. All 768 bytes are written
  // because the palette's place is counted from the end of the file.
  for (int i = 0; i < 256 * 3; ++i) out.push_back(i < static_cast<int>(rgb.size()) ? rgb[i] : 0);
  return out;
}

// GIF with a four-colour table. The LZW codes are 3 bits wide; a clear code
// before every two pixels keeps the code table from growing.
Bytes Gif() {
  // Sizes are 16-bit, low byte first. In 0x81 the top bit announces a global colour table and the
  // low bits, 1, give its size: 2^(1+1) = 4 entries.
  Bytes out = {'G', 'I', 'F', '8', '9', 'a', kW, 0, kH, 0, 0x81, 0, 0};
  const COLORREF table[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
  for (COLORREF c : table) {
    out.push_back(GetRValue(c));
    out.push_back(GetGValue(c));
    out.push_back(GetBValue(c));
  }
  // The image descriptor, placed at (0, 0) and covering the full 4 x 2, then the minimum code size
  // 2. That size makes codes 0 to 3 colours, 4 the clear code and 5 the end code.
  for (BYTE b : {0x2C, 0, 0, 0, 0, kW, 0, kH, 0, 0, 2}) out.push_back(b);
  // Top row red green blue white, bottom row white red green blue (the
  // table has no black, so the GIF's bottom-left pixel is white).
  const int pixels[8] = {0, 1, 2, 3, 3, 0, 1, 2};
  std::vector<int> codes;
  for (int i = 0; i < 8; i += 2) {
    codes.push_back(4);
    codes.push_back(pixels[i]);
    codes.push_back(pixels[i + 1]);
  }
  codes.push_back(5);
  Bytes packed;
  // Codes are packed from the lowest bit up. The first three, 4, 0 and 1, give 4 + (1 << 6) = 0x44
  // as the first byte, with one bit carried into the next.
  unsigned acc = 0;
  int bits = 0;
  for (int c : codes) {
    acc |= static_cast<unsigned>(c) << bits;
    bits += 3;
    while (bits >= 8) {
      packed.push_back(static_cast<BYTE>(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  // 13 codes of 3 bits are 39 bits: four full bytes and 7 bits left over, which need a fifth byte.
  if (bits) packed.push_back(static_cast<BYTE>(acc));
  // The data goes out as one sub-block, whose length byte can count up to 255; here it is 5. The
  // zero after the data ends the sub-block chain and 0x3B ends the file.
  out.push_back(static_cast<BYTE>(packed.size()));
  out.insert(out.end(), packed.begin(), packed.end());
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

// A packed DIB: the BMP file without its 14-byte file header.
Bytes Dib() {
  Bytes bmp = Bmp();
  return Bytes(bmp.begin() + 14, bmp.end());
}

// One row of the table that drives the decoding, truncation and damage tests. A format added to
// kFormats is covered by all three.
struct FormatCase {
  const char* name;
  Bytes (*make)();
  platform::imaging::ImageFormat format;
  int tolerance;  // JPEG is lossy
  // False makes Expected take white instead of black for pixel (0, 1).
  bool blackCorner;
};

const FormatCase kFormats[] = {
    {"png", Png, platform::imaging::ImageFormat::Png, 0, true},
    {"bmp", Bmp, platform::imaging::ImageFormat::Bmp, 0, true},
    {"dib", Dib, platform::imaging::ImageFormat::Dib, 0, true},
    {"jpeg", Jpeg, platform::imaging::ImageFormat::Jpeg, 80, true},
    {"gif", Gif, platform::imaging::ImageFormat::Gif, 0, false},
    {"tiff", Tiff, platform::imaging::ImageFormat::Tiff, 0, true},
    {"pcx", Pcx, platform::imaging::ImageFormat::Pcx, 0, true},
};

// Compares each channel on its own. The BYTE values are promoted to int before the subtraction, so
// 100 - 180 is -80 and passes a tolerance of 80 instead of wrapping.
bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

COLORREF Expected(const FormatCase& f, int x, int y) {
  if (!f.blackCorner && x == 0 && y == 1) return RGB(255, 255, 255);
  return kPicture[y][x];
}

// The colour of pixel (x, y) in a bottom-up 24-bit DIB.
COLORREF DibPixel(const BYTE* dib, int x, int y) {
  // Width and height are read from offsets 4 and 8 of the 40-byte info header; the pixels must
  // follow it directly, with no colour table between.
  int width, height;
  std::memcpy(&width, dib + 4, 4);
  std::memcpy(&height, dib + 8, 4);
  // Rows are padded to a multiple of 4 bytes: a width of 2 takes 6 bytes and is rounded up to 8, a
  // width of 4 takes exactly 12.
  int rowBytes = (width * 3 + 3) & ~3;
  // The top row is stored last. In a 4 x 2 picture, pixel (1, 0) is at 40 + 12 * 1 + 3 = 55.
  const BYTE* p = dib + 40 + rowBytes * (height - 1 - y) + 3 * x;
  // The bytes are stored blue, green, red.
  return RGB(p[2], p[1], p[0]);
}

// Starts the library for each test and checks afterwards that the test freed its images. The
// session is a member, so it exists before SetUp and outlives TearDown.
class Imaging : public ::testing::Test {
 protected:
  void SetUp() override { ImagingInitialize(1); }
  void TearDown() override {
    // The count is taken before the reset, so that it shows what the test itself left behind.
    EXPECT_EQ(platform::imaging::testing::LiveImageCount(), 0) << "every image is freed";
    platform::imaging::testing::ResetImaging();
  }

  // A popup without border or caption has a client area of exactly the size asked for, so tests
  // can use client coordinates directly. Waiting messages are pumped before the test draws.
  HWND Window(int width, int height) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ImagingTest";
    RegisterClass(&wc);
    HWND w = CreateWindow("ImagingTest", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, HWND(),
                          HMENU(), HINSTANCE(), nullptr);
    session.PumpUntilIdle();
    return w;
  }

  support::HeadlessSession session;
};

TEST_F(Imaging, EachFormatDecodesToThePicture) {
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.name);
    Bytes data = f.make();
    // Detection is checked apart from decoding, so a failure shows which of the two went wrong.
    EXPECT_EQ(platform::imaging::DetectImageFormat(data.data(), data.size()), f.format);
    HIMAGE image = ImageFromData(data.data(), static_cast<DWORD>(data.size()), 0);
    ASSERT_GT(image, 0);
    int w = 0, h = 0, bpp = 0;
    HGLOBAL dib = ImageGetDib(image, &w, &h, &bpp);
    ASSERT_TRUE(dib);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    EXPECT_EQ(bpp, 24);
    EXPECT_EQ(GlobalFlags(dib) & GMEM_LOCKCOUNT, 0u) << "the block is handed out unlocked";
    const BYTE* bits = static_cast<const BYTE*>(GlobalLock(dib));
    ASSERT_NE(bits, nullptr);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        EXPECT_PRED3(Near, DibPixel(bits, x, y), Expected(f, x, y), f.tolerance)
            << "pixel " << x << "," << y;
    GlobalUnlock(dib);
    // Asking again must return the same handle, and null is allowed for sizes the caller does not
    // want.
    EXPECT_EQ(ImageGetDib(image, nullptr, nullptr, nullptr), dib) << "the block stays the same";
    ImageFree(image);
  }
}

TEST_F(Imaging, DataOfNoKnownFormatGiveNoImage) {
  // The first case is empty, with a size of 0. The TIFF header near the end points to a directory
  // at offset 8, which is exactly where its data stops.
  const std::vector<Bytes> cases = {
      {},
      {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!'},
      Bytes(200, 0),
      // Signatures followed by nothing of use.
      {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0},
      {'G', 'I', 'F', '8', '9', 'a', 1, 0},
      {'I', 'I', '*', 0, 8, 0, 0, 0},
      {0xFF, 0xD8, 0xFF, 0xE0},
  };
  for (const Bytes& data : cases) {
    EXPECT_EQ(ImageFromData(data.data(), static_cast<DWORD>(data.size()), 0), 0);
  }
  // A null pointer is refused even when the size claims 100 bytes.
  EXPECT_EQ(ImageFromData(nullptr, 100, 0), 0);
}

TEST_F(Imaging, SizesBeyondTheCapsGiveNoImage) {
  Bytes pcx = Pcx();
  pcx[8] = 0xFF;  // xmax 0x40FF: 16,640 pixels wide
  pcx[9] = 0x40;
  EXPECT_EQ(ImageFromData(pcx.data(), static_cast<DWORD>(pcx.size()), 0), 0);

  // Starts again from a good file, so the width set above cannot be the reason for this refusal.
  pcx = Pcx();
  pcx[10] = 0xFF;  // 256 lines of 65,534 bytes for a picture 4 pixels wide
  pcx[66] = 0xFE;
  pcx[67] = 0xFF;
  EXPECT_EQ(ImageFromData(pcx.data(), static_cast<DWORD>(pcx.size()), 0), 0);

  Bytes png = Png();
  // IHDR width (bytes 16..19, big-endian) 100,000: refused before decoding.
  png[16] = 0x00;
  png[17] = 0x01;
  png[18] = 0x86;
  png[19] = 0xA0;
  EXPECT_EQ(ImageFromData(png.data(), static_cast<DWORD>(png.size()), 0), 0);

  Bytes dib = Dib();
  // Offset 32 of the info header is the number of colours used; these two bytes make it 65,535.
  dib[32] = 0xFF;  // colours used: beyond 256
  dib[33] = 0xFF;
  EXPECT_EQ(ImageFromData(dib.data(), static_cast<DWORD>(dib.size()), 0), 0);
}

TEST_F(Imaging, TruncatedPicturesNeverReadPastTheirData) {
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.name);
    Bytes data = f.make();
    // Starts with no data at all and grows by 3 bytes each time, so cuts fall inside headers,
    // palettes and pixel data.
    for (std::size_t cut = 0; cut < data.size(); cut += 3) {
      // A copy of exactly `cut` bytes, so the sanitizer sees any overread.
      std::vector<BYTE> part(data.begin(), data.begin() + cut);
      HIMAGE image = ImageFromData(part.data(), static_cast<DWORD>(part.size()), 0);
      // The handle's value is not checked, since only the reading matters here. ImageFree accepts
      // 0, and TearDown still notices any image left alive.
      ImageFree(image);
    }
  }
}

TEST_F(Imaging, DamagedBytesNeverCrashADecoder) {
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.name);
    const Bytes good = f.make();
    // The first 160 bytes take in the headers; for the PCX that is the 128-byte header, the 9
    // coded bytes, the palette marker and 22 palette bytes.
    for (std::size_t at = 0; at < std::min<std::size_t>(good.size(), 160); ++at) {
      // Zero, all bits set and the largest positive signed byte push sizes, counts and offsets to
      // their extremes.
      for (BYTE value : {BYTE{0x00}, BYTE{0xFF}, BYTE{0x7F}}) {
        Bytes bad = good;
        bad[at] = value;
        ImageFree(ImageFromData(bad.data(), static_cast<DWORD>(bad.size()), 0));
      }
    }
  }
}

// Resizes through a smaller size and back up. Had the 40 x 20 picture been made from the 2 x 1
// one, only two colours' worth of source pixels would be left.
TEST_F(Imaging, ResizeScalesFromTheOriginalAndRenewsTheDib) {
  Bytes data = Png();
  HIMAGE image = ImageFromData(data.data(), static_cast<DWORD>(data.size()), 0);
  ASSERT_GT(image, 0);
  HGLOBAL before = ImageGetDib(image, nullptr, nullptr, nullptr);
  ASSERT_TRUE(before);
  EXPECT_EQ(ImageResize(image, 8, 6), 1);
  EXPECT_EQ(ImageResize(image, 2, 1), 1);
  EXPECT_EQ(ImageResize(image, 40, 20), 1);
  int w = 0, h = 0, bpp = 0;
  HGLOBAL after = ImageGetDib(image, &w, &h, &bpp);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 20);
  // The old handle must not be used after a resize; callers have to fetch the block again with
  // ImageGetDib.
  EXPECT_EQ(GlobalFlags(before), GMEM_INVALID_HANDLE) << "the old block was freed";
  const BYTE* bits = static_cast<const BYTE*>(GlobalLock(after));
  ASSERT_NE(bits, nullptr);
  // From 4 x 2 to 40 x 20 each source pixel becomes a 10 x 10 square, and (9, 9) is the last pixel
  // of the red one.
  EXPECT_EQ(DibPixel(bits, 9, 9), RGB(255, 0, 0));
  EXPECT_EQ(DibPixel(bits, 39, 0), RGB(255, 255, 255)) << "no loss from the 2x1 step";
  EXPECT_EQ(DibPixel(bits, 0, 19), RGB(0, 0, 0));
  GlobalUnlock(after);

  // A zero side, a negative side, a side one past the limit and 25,000,000 pixels in all must each
  // be refused with 0.
  for (auto [bw, bh] : {std::pair{0, 5}, {5, -1}, {kMaxImageSide + 1, 1}, {5000, 5000}})
    EXPECT_EQ(ImageResize(image, bw, bh), 0);
  ImageGetDib(image, &w, &h, &bpp);
  EXPECT_EQ(w, 40) << "a refused resize keeps the size";
  ImageFree(image);
}

TEST_F(Imaging, DrawingPutsThePictureOnTheWindow) {
  HWND w = Window(100, 60);
  Bytes data = Bmp();
  HIMAGE image = ImageFromData(data.data(), static_cast<DWORD>(data.size()), 0);
  ASSERT_GT(image, 0);
  HDC dc = GetDC(w);
  // Unscaled, the picture covers x 10 to 13 and y 5 to 6.
  EXPECT_EQ(ImageDraw(image, dc, 10, 5), 1);
  EXPECT_EQ(ImageDrawScaled(image, dc, 40, 20, 40, 20), 1);
  ReleaseDC(w, dc);
  using S = support::HeadlessSession;
  EXPECT_EQ(S::ClientPixel(w, 10, 5), RGB(255, 0, 0));
  EXPECT_EQ(S::ClientPixel(w, 13, 5), RGB(255, 255, 255));
  EXPECT_EQ(S::ClientPixel(w, 10, 6), RGB(0, 0, 0));
  // Scaled ten times: each pixel a 10 x 10 square.
  EXPECT_EQ(S::ClientPixel(w, 40, 20), RGB(255, 0, 0));
  // (55 - 40) / 10 = 1 and (25 - 20) / 10 = 0, so this is source pixel (1, 0), green. In the same
  // way (79, 39) falls in (3, 1) and (49, 30) in (0, 1).
  EXPECT_EQ(S::ClientPixel(w, 55, 25), RGB(0, 255, 0));
  EXPECT_EQ(S::ClientPixel(w, 79, 39), RGB(0, 0, 255));
  EXPECT_EQ(S::ClientPixel(w, 49, 30), RGB(0, 0, 0));
  ImageFree(image);
}

TEST_F(Imaging, PaletteHoldsTheImageColours) {
  Bytes data = Pcx();
  HIMAGE image = ImageFromData(data.data(), static_cast<DWORD>(data.size()), 0);
  ASSERT_GT(image, 0);
  HPALETTE palette = ImageCreatePalette(image);
  ASSERT_TRUE(palette);
  PALETTEENTRY entries[8] = {};
  // Eight entries are asked for and the return value counts those copied. The eight pixels repeat
  // red, green and blue, which leaves red, green, blue, white and black in order of first
  // appearance.
  EXPECT_EQ(GetPaletteEntries(palette, 0, 8, entries), 5u) << "five distinct colours";
  EXPECT_EQ(entries[0].peRed, 255);
  EXPECT_EQ(entries[4].peRed, 0);
  EXPECT_EQ(entries[4].peGreen, 0);
  EXPECT_EQ(entries[4].peBlue, 0);
  // The palette belongs to the caller and is deleted apart from the image.
  DeleteObject(palette);
  ImageFree(image);
}

TEST_F(Imaging, FreeToleratesZeroNegativeAndStaleHandles) {
  ImageFree(0);
  ImageFree(-1);
  ImageFree(-32768);
  ImageFree(1234);
  Bytes data = Png();
  HIMAGE a = ImageFromData(data.data(), static_cast<DWORD>(data.size()), 0);
  HIMAGE b = ImageFromData(data.data(), static_cast<DWORD>(data.size()), 0);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(a, b);
  ImageFree(a);
  // The second free of the same handle must do nothing; the live count of 2 below shows that `b`
  // was not hit by it.
  ImageFree(a);
  EXPECT_EQ(ImageDraw(a, HDC(), 0, 0), 0);
  EXPECT_FALSE(ImageGetDib(a, nullptr, nullptr, nullptr));
  HIMAGE c = ImageFromData(data.data(), static_cast<DWORD>(data.size()), 0);
  EXPECT_NE(c, a) << "a freed handle is not handed out again at once";
  EXPECT_EQ(platform::imaging::testing::LiveImageCount(), 2);
  ImageFree(b);
  ImageFree(c);
}

TEST_F(Imaging, ImagesFromAndToGdiBitmaps) {
  // Failure is a negative value here, whereas ImageFromData reports it as 0.
  EXPECT_LT(ImageFromBitmap(HBITMAP(), 0), 0);
  EXPECT_LT(ImageFromBitmap(HBITMAP(0x7777), 0), 0);
  EXPECT_FALSE(ImageCreateBitmap(0, 4, 4));

  Bytes data = Png();
  HIMAGE image = ImageFromData(data.data(), static_cast<DWORD>(data.size()), 0);
  ASSERT_GT(image, 0);
  // Twice the size in both directions, so each picture pixel becomes a 2 x 2 square: (3, 1) below
  // is source pixel (1, 0) and (7, 3) is (3, 1).
  HBITMAP bitmap = ImageCreateBitmap(image, 8, 4);
  ASSERT_TRUE(bitmap);
  BITMAP bm{};
  ASSERT_EQ(GetObject(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_EQ(bm.bmHeight, 4);

  HIMAGE back = ImageFromBitmap(bitmap, 0);
  ASSERT_GT(back, 0);
  int w = 0, h = 0, bpp = 0;
  HGLOBAL dib = ImageGetDib(back, &w, &h, &bpp);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 4);
  const BYTE* bits = static_cast<const BYTE*>(GlobalLock(dib));
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(DibPixel(bits, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(DibPixel(bits, 3, 1), RGB(0, 255, 0));
  EXPECT_EQ(DibPixel(bits, 7, 3), RGB(0, 0, 255));
  GlobalUnlock(dib);
  DeleteObject(bitmap);
  // `back`, `bitmap` and `image` are three separate objects, and each needs its own release.
  ImageFree(back);
  ImageFree(image);
}

TEST_F(Imaging, DeviceBitmapLayoutsDraw) {
  HWND w = Window(40, 20);
  // 2 x 2, 4 planes, rows of 2 bytes: (0,0) index 9 (planes 0 and 3), (1,0)
  // index 0, (0,1) index 15, (1,1) index 4 (plane 2).
  const BYTE planes4[] = {0x80, 0, 0x80, 0, 0x00, 0, 0x80, 0, 0x00, 0, 0xC0, 0, 0x80, 0, 0x80, 0};
  // 2 x 1 mono: white, black.
  const BYTE mono[] = {0x80, 0};
  HDC dc = GetDC(w);
  // The bits hold one whole plane after another, each with both rows: 4 planes * 2 rows * 2 bytes
  // = 16 bytes. Passing 15 below must therefore fail.
  EXPECT_TRUE(platform::imaging::DrawBitmapBits(dc, 2, 2, 2, 4, 1, planes4, sizeof planes4,
                                                RECT{0, 0, 2, 2}));
  EXPECT_TRUE(
      platform::imaging::DrawBitmapBits(dc, 2, 1, 2, 1, 1, mono, sizeof mono, RECT{10, 0, 14, 2}));
  EXPECT_FALSE(platform::imaging::DrawBitmapBits(dc, 2, 2, 2, 4, 1, planes4, 15, RECT{0, 0, 2, 2}))
      << "fewer bits than the layout needs";
  EXPECT_FALSE(platform::imaging::DrawBitmapBits(dc, 2, 2, 2, 2, 4, planes4, 16, RECT{0, 0, 2, 2}))
      << "an unknown layout";
  ReleaseDC(w, dc);
  using S = support::HeadlessSession;
  EXPECT_EQ(S::ClientPixel(w, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(S::ClientPixel(w, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(S::ClientPixel(w, 0, 1), RGB(255, 255, 255));
  EXPECT_EQ(S::ClientPixel(w, 1, 1), RGB(0, 0, 128));
  // The two mono pixels are stretched over x 10 to 13, two columns each, so white ends at 11 and
  // black starts at 12.
  EXPECT_EQ(S::ClientPixel(w, 11, 1), RGB(255, 255, 255));
  EXPECT_EQ(S::ClientPixel(w, 12, 0), RGB(0, 0, 0));
}

}  // namespace
