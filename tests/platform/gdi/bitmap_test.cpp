// Device-dependent bitmaps in the Win16 layouts byte for byte, DIBs in and
// out (bottom-up rows, colour tables), drawing DIBs to a DC, and bitmaps
// and DIB headers that are refused.
#include <cstring>
#include <vector>

#include "gdi_test_support.h"

namespace gditest {
namespace {

using BitmapTest = GdiTest;

// Puts bits into bitmaps as raw bytes or as DIBs and reads them back as bytes or as pixels through
// a memory DC. Layout and SampleBits feed the byte round trips; MakeDib builds a PackedDib whose
// pointers go straight to the DIB calls. A bitmap can be selected into one DC at a time, so tests
// put the old object back, or delete the DC, before the bitmap is deleted. Row() shows a line of
// pixels as text: '#' black, '.' white, '?' grey.
struct Layout {
  int width, height, planes, bits, widthBytes;
};

// Bits that a bitmap of the layout can hold exactly: padding zero.
std::vector<BYTE> SampleBits(const Layout& l) {
  // widthBytes is one line of one plane, so the 3x2 layout with four planes needs 2 * 2 * 4 = 16
  // bytes.
  std::vector<BYTE> bits(static_cast<std::size_t>(l.widthBytes * l.height * l.planes), 0);
  int usedBits = l.width * l.bits;
  // A row here is one line of one plane, 8 of them for the 3x2 layout with four planes. The
  // pattern comes in runs of five bits and shifts from row to row: row 0 of the 17-pixel layout
  // sets bits 0 to 4, 15 and 16, giving F8 01 80 and a zero padding byte.
  for (std::size_t row = 0; row < bits.size() / l.widthBytes; ++row)
    for (int bit = 0; bit < usedBits; ++bit)
      if ((row * 7 + bit * 3 + bit / 5) % 3 == 0)
        bits[row * l.widthBytes + bit / 8] |= static_cast<BYTE>(0x80 >> (bit % 8));
  return bits;
}

TEST_F(BitmapTest, DdbLayoutsRoundTripByteForByte) {
  // Rows are padded to 16 bits: 17 pixels of 1 bit need 3 bytes and take 4, and 3 pixels of 24
  // bits need 9 and take 10.
  const Layout layouts[] = {
      {10, 2, 1, 1, 2}, {17, 3, 1, 1, 4},  {3, 2, 4, 1, 2},
      {3, 2, 1, 8, 4},  {3, 1, 1, 24, 10}, {5, 2, 1, 4, 4},
  };
  for (const Layout& l : layouts) {
    std::vector<BYTE> in = SampleBits(l);
    HBITMAP bm = CreateBitmap(l.width, l.height, static_cast<UINT>(l.planes),
                              static_cast<UINT>(l.bits), nullptr);
    ASSERT_TRUE(bm) << l.width << "x" << l.bits;
    EXPECT_EQ(SetBitmapBits(bm, static_cast<DWORD>(in.size()), in.data()),
              static_cast<LONG>(in.size()));
    BITMAP info{};
    EXPECT_EQ(GetObject(bm, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, l.width);
    EXPECT_EQ(info.bmHeight, l.height);
    EXPECT_EQ(info.bmWidthBytes, l.widthBytes);
    EXPECT_EQ(info.bmPlanes, l.planes);
    EXPECT_EQ(info.bmBitsPixel, l.bits);
    // The filler differs from the zero padding, so bytes that GetBitmapBits leaves unwritten show
    // up in the comparison.
    std::vector<BYTE> out(in.size(), 0xEE);
    EXPECT_EQ(GetBitmapBits(bm, static_cast<LONG>(out.size()), out.data()),
              static_cast<LONG>(out.size()));
    EXPECT_EQ(out, in) << l.width << "x" << l.height << " " << l.planes << "x" << l.bits;
    DeleteObject(bm);
  }
}

TEST_F(BitmapTest, EightBitIndexesAllSurvive) {
  // Each of the 256 values occurs once, so two indexes merged into one on the way would be
  // noticed.
  std::vector<BYTE> in(256);
  for (int i = 0; i < 256; ++i) in[static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
  HBITMAP bm = CreateBitmap(256, 1, 1, 8, in.data());
  std::vector<BYTE> out(256);
  GetBitmapBits(bm, 256, out.data());
  EXPECT_EQ(out, in);
  DeleteObject(bm);
}

TEST_F(BitmapTest, BitsMeanTheWindowsColours) {
  // Monochrome: 1 is white. Planes: blue, green, red, intensity per line.
  const BYTE mono[2] = {0x80, 0x00};
  // Four lines of two bytes, one for each plane. The top bit, the leftmost pixel, is set in the
  // third and fourth: red with intensity, which is RGB(255, 0, 0).
  const BYTE planes[8] = {0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x80, 0x00};
  // Memory order is blue, green, red, so the first byte 0x10 ends up as the last argument of RGB.
  const BYTE rgb[4] = {0x10, 0x20, 0x30, 0x00};
  struct Case {
    int planes, bits;
    const BYTE* data;
    COLORREF first;
  } cases[] = {{1, 1, mono, RGB(255, 255, 255)},
               {4, 1, planes, RGB(255, 0, 0)},
               {1, 24, rgb, RGB(0x30, 0x20, 0x10)}};
  for (const Case& c : cases) {
    HBITMAP bm = CreateBitmap(1, 1, static_cast<UINT>(c.planes), static_cast<UINT>(c.bits), c.data);
    HDC dc = CreateCompatibleDC(HDC());
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_EQ(GetPixel(dc, 0, 0), c.first) << c.planes << "x" << c.bits;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
}

TEST_F(BitmapTest, ShortBitsSetWholeRowsOnly) {
  HBITMAP bm = CreateBitmap(16, 3, 1, 1, nullptr);
  const BYTE bits[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // A row is 16 bits, 2 bytes, so 5 bytes hold two whole rows. The fifth byte is dropped, the
  // result is 4, and the third row stays zero.
  EXPECT_EQ(SetBitmapBits(bm, 5, bits), 4);
  BYTE out[6];
  EXPECT_EQ(GetBitmapBits(bm, 6, out), 6);
  EXPECT_EQ(out[3], 0xFF);
  EXPECT_EQ(out[4], 0x00);
  DeleteObject(bm);
}

TEST_F(BitmapTest, UnsupportedBitmapsAreRefused) {
  EXPECT_FALSE(CreateBitmap(0, 5, 1, 1, nullptr));
  EXPECT_FALSE(CreateBitmap(5, 5, 3, 1, nullptr));
  EXPECT_FALSE(CreateBitmap(5, 5, 1, 7, nullptr));
  // At 3 bytes a pixel this is 4.8 billion bytes, more than a 32-bit size can count.
  EXPECT_FALSE(CreateBitmap(40000, 40000, 1, 24, nullptr));
  // A 4-pixel monochrome bitmap with 2-byte rows: a valid description must still be accepted.
  BITMAP b{0, 4, 4, 2, 1, 1, nullptr};
  HBITMAP ok = CreateBitmapIndirect(&b);
  EXPECT_TRUE(ok);
  DeleteObject(ok);
}

// A packed DIB: header, colour table, bottom-up rows padded to 32 bits.
struct PackedDib {
  // Owns header, table and rows in one block. The pointers from Info() and Bits() point into it,
  // so the object must outlive their use and must not be resized meanwhile.
  std::vector<BYTE> bytes;
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(bytes.data()); }
  // colors must be the number of table entries given to MakeDib: with 2 entries the rows start at
  // byte 48, with 4 at byte 56.
  const void* Bits(std::size_t colors) const { return bytes.data() + 40 + colors * 4; }
};

// Copies data as it is: the caller supplies the rows bottom-up and already padded to 4 bytes.
PackedDib MakeDib(int w, int h, int bits, const std::vector<RGBQUAD>& colors,
                  const std::vector<BYTE>& data) {
  BITMAPINFOHEADER hdr{};
  hdr.biSize = 40;
  hdr.biWidth = w;
  hdr.biHeight = h;
  hdr.biPlanes = 1;
  hdr.biBitCount = static_cast<WORD>(bits);
  // The count is needed for short tables, because 0 stands for the full table, 256 entries at 8
  // bits.
  hdr.biClrUsed = static_cast<DWORD>(colors.size());
  PackedDib d;
  d.bytes.resize(40 + colors.size() * 4 + data.size());
  std::memcpy(d.bytes.data(), &hdr, 40);
  if (!colors.empty()) std::memcpy(d.bytes.data() + 40, colors.data(), colors.size() * 4);
  std::memcpy(d.bytes.data() + 40 + colors.size() * 4, data.data(), data.size());
  return d;
}

TEST_F(BitmapTest, DitherDibBecomesAColourBitmapWithItsRows) {
  std::vector<BYTE> rows;
  for (int y = 0; y < 8; ++y) {
    BYTE v = y % 2 ? 0x55 : 0xAA;
    rows.insert(rows.end(), {v, 0, 0, 0});
  }
  PackedDib dib = MakeDib(8, 8, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, rows);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP bm = CreateDIBitmap(screen, &dib.Info()->bmiHeader, CBM_INIT, dib.Bits(2), dib.Info(),
                              DIB_RGB_COLORS);
  ASSERT_TRUE(bm);
  BITMAP info;
  GetObject(bm, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 24);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bm);
  // The first row in memory is the bottom row (0x55 there).
  EXPECT_EQ(GetPixel(dc, 0, 7), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 1, 7), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 6), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 6), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteDC(screen);
  DeleteObject(bm);
}

TEST_F(BitmapTest, GetDIBitsGivesBottomUpRowsAndTheHeader) {
  MemDC m(3, 2);
  SetPixel(m, 0, 0, RGB(1, 2, 3));
  SetPixel(m, 2, 1, RGB(4, 5, 6));
  // GetDIBits requires a bitmap that is not selected into a DC, so it is taken out first.
  SelectObject(m, m.old);
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biBitCount = 24;
  // Without a bits pointer the call only fills in the header. biSizeImage becomes 24: 9 bytes a
  // row, padded to 12, times 2 rows.
  EXPECT_EQ(GetDIBits(m, m.bitmap, 0, 2, nullptr, &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(info.bmiHeader.biWidth, 3);
  EXPECT_EQ(info.bmiHeader.biHeight, 2);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 24u);
  std::vector<BYTE> bits(24, 0xEE);
  EXPECT_EQ(GetDIBits(m, m.bitmap, 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
  // The bottom line comes first, with its last pixel as 6, 5, 4 in blue, green, red order. The
  // padding must be zero too, not the 0xEE the buffer started with.
  const std::vector<BYTE> want{255, 255, 255, 255, 255, 255, 6,   5,   4,   0, 0, 0,
                               3,   2,   1,   255, 255, 255, 255, 255, 255, 0, 0, 0};
  EXPECT_EQ(bits, want);
  SelectObject(m, m.bitmap);
  HBITMAP copy = CreateBitmap(3, 2, 1, 24, nullptr);
  EXPECT_EQ(SetDIBits(m, copy, 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
  std::vector<BYTE> a(12), b(12);
  GetBitmapBits(copy, 12, a.data());
  GetBitmapBits(m.bitmap, 12, b.data());
  EXPECT_EQ(a, b);
  DeleteObject(copy);
}

TEST_F(BitmapTest, DibsDrawnToADevice) {
  // 2x2, 8 bits: bottom row red, green; top row blue, white.
  PackedDib dib =
      MakeDib(2, 2, 8, {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}},
              {0, 1, 0, 0, 2, 3, 0, 0});
  MemDC m(6, 6);
  EXPECT_EQ(SetDIBitsToDevice(m, 1, 1, 2, 2, 0, 0, 0, 2, dib.Bits(4), dib.Info(), DIB_RGB_COLORS),
            2);
  EXPECT_EQ(GetPixel(m, 1, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(m, 2, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(m, 1, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(m, 2, 2), RGB(0, 255, 0));
  SetStretchBltMode(m, COLORONCOLOR);
  // The result counts the 2 source lines, not the 4 lines drawn. Each source pixel fills a 2x2
  // block, so 1,1 is still the blue of 0,0.
  EXPECT_EQ(
      StretchDIBits(m, 0, 0, 4, 4, 0, 0, 2, 2, dib.Bits(4), dib.Info(), DIB_RGB_COLORS, SRCCOPY),
      2);
  EXPECT_EQ(GetPixel(m, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(m, 1, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(m, 3, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(m, 0, 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(m, 3, 3), RGB(0, 255, 0));
}

TEST_F(BitmapTest, StretchBltScalesAndMirrors) {
  MemDC src(2, 1);
  SetPixel(src, 0, 0, RGB(0, 0, 0));
  MemDC dest(4, 1);
  StretchBlt(dest, 0, 0, 4, 1, src, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dest.Row(0, 4), "##..");
  // A negative width runs leftwards from x = 3 to x = 0, so the black source pixel ends up on the
  // right.
  StretchBlt(dest, 3, 0, -4, 1, src, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dest.Row(0, 4), "..##");
}

// A blit reads only the pixels the source has, however large the source
// rectangle: the destination outside them stays as it was ('?' is the grey
// it starts with), and a rectangle far larger than any bitmap is drawn, not
// refused.
TEST_F(BitmapTest, BlitsReadOnlyTheSourcesOwnPixels) {
  MemDC src(4, 1);
  SetPixel(src, 0, 0, RGB(0, 0, 0));  // "#..."
  auto grey = [](const MemDC& m, int w) {
    RECT r{0, 0, w, 1};
    HBRUSH b = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(m, &r, b);
    DeleteObject(b);
  };
  struct Case {
    int x, w, sx, sw;
    int mode;
    BOOL result;
    const char* row;
  };
  // Source column 0 lands at x plus (0 - sx) * w / sw. In the third case that is 4 * 12 / 8 = 6,
  // and the pixel is 1.5 wide. In the last two, all four source pixels shrink into the first one,
  // where BLACKONWHITE keeps the black and WHITEONBLACK the white.
  const Case cases[] = {
      {2, 20000, 0, 20000, COLORONCOLOR, TRUE, "??#...??????"},
      {0, 10, -3, 10, COLORONCOLOR, TRUE, "???#...?????"},
      {0, 12, -4, 8, COLORONCOLOR, TRUE, "??????##...."},  // stretched by 3/2
      {7, -8, -4, 8, COLORONCOLOR, TRUE, "...#????????"},  // mirrored
      {0, 3, 0, 100000000, BLACKONWHITE, TRUE, "#???????????"},  // all on the first pixel
      {0, 3, 0, 100000000, WHITEONBLACK, TRUE, ".???????????"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    MemDC dest(12, 1);
    grey(dest, 12);
    SetStretchBltMode(dest, c.mode);
    EXPECT_EQ(StretchBlt(dest, c.x, 0, c.w, 1, src, c.sx, 0, c.sw, 1, SRCCOPY), c.result);
    EXPECT_EQ(dest.Row(0, 12), c.row);
  }
  MemDC dest(12, 1);
  grey(dest, 12);
  // Of the 30000 columns and rows only the source's 4x1 pixels are drawn, at x = 5 to 8.
  EXPECT_TRUE(BitBlt(dest, 5, 0, 30000, 30000, src, 0, 0, SRCCOPY));
  EXPECT_EQ(dest.Row(0, 12), "?????#...???");
}

TEST_F(BitmapTest, DamagedDibHeadersAreRefused) {
  // Each case spoils one part of an otherwise ordinary header. The most negative height is special
  // because a negative height means top-down rows, and this one has no positive counterpart in a
  // LONG.
  struct Case {
    const char* what;
    LONG width, height;
    WORD bits;
    DWORD size;
    DWORD compression;
  } cases[] = {{"bit count 3", 4, 4, 3, 40, BI_RGB},
               {"header size 20", 4, 4, 8, 20, BI_RGB},
               {"zero width", 0, 4, 8, 40, BI_RGB},
               {"huge", 100000, 100000, 24, 40, BI_RGB},
               {"most negative height", 4, static_cast<LONG>(0x80000000u), 24, 40, BI_RGB},
               {"unknown compression", 4, 4, 8, 40, 7}};
  for (const Case& c : cases) {
    // Room for a full 256-entry table and 64 bytes of rows; a 4x4 image at 24 bits takes 48.
    std::vector<BYTE> bytes(40 + 256 * 4 + 64, 0);
    BITMAPINFOHEADER hdr{};
    hdr.biSize = c.size;
    hdr.biWidth = c.width;
    hdr.biHeight = c.height;
    hdr.biPlanes = 1;
    hdr.biBitCount = c.bits;
    hdr.biCompression = c.compression;
    std::memcpy(bytes.data(), &hdr, 40);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes.data());
    EXPECT_FALSE(
        CreateDIBitmap(HDC(), &info->bmiHeader, CBM_INIT, bytes.data() + 40, info, DIB_RGB_COLORS))
        << c.what;
    MemDC m(2, 2);
    EXPECT_EQ(SetDIBitsToDevice(m, 0, 0, 2, 2, 0, 0, 0, 2, bytes.data() + 40, info, DIB_RGB_COLORS),
              0)
        << c.what;
  }
}

TEST_F(BitmapTest, ABitmapLivesInOneMemoryDcAtATime) {
  HBITMAP bm = CreateBitmap(2, 2, 1, 24, nullptr);
  HDC a = CreateCompatibleDC(HDC()), b = CreateCompatibleDC(HDC());
  EXPECT_TRUE(SelectObject(a, bm));
  // Refused because a still holds the bitmap.
  EXPECT_FALSE(SelectObject(b, bm));
  DeleteDC(a);
  DeleteDC(b);
  DeleteObject(bm);
}

}  // namespace
}  // namespace gditest
