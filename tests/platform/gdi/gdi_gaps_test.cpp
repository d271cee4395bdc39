// Run-length-encoded DIBs decoded pixel for pixel (runs, absolute runs
// with their padding, deltas, line ends) and damaged streams that stop
// without writing outside the bitmap; the stretch modes when a blit
// shrinks; elliptic, polygonal and round-cornered regions as exact
// scanline regions.
#include <cstring>
#include <string>
#include <vector>

#include "gdi_test_support.h"
#include "platform/gdi/dib_rle.h"

namespace gditest {
namespace {

using GapsTest = GdiTest;

constexpr COLORREF kGreen = RGB(0, 255, 0);

// A DIB header with a four-colour table: 0 black, 1 white, 2 red, 3 blue.
struct RleDib {
  BITMAPINFOHEADER header{};
  RGBQUAD colors[16]{};
  RleDib(int width, int height, int bitCount, std::size_t streamSize) {
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biCompression = bitCount == 8 ? BI_RLE8 : BI_RLE4;
    header.biSizeImage = static_cast<DWORD>(streamSize);
    header.biClrUsed = 4;
    colors[1] = RGBQUAD{255, 255, 255, 0};
    colors[2] = RGBQUAD{0, 0, 255, 0};
    colors[3] = RGBQUAD{255, 0, 0, 0};
  }
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// One row as characters: '#' black, '.' white, 'r' red, 'b' blue, 'g'
// green, '?' anything else.
std::string ColorRow(HDC dc, int y, int width) {
  std::string s;
  for (int x = 0; x < width; ++x) {
    COLORREF c = GetPixel(dc, x, y);
    s += c == RGB(0, 0, 0)         ? '#'
         : c == RGB(255, 255, 255) ? '.'
         : c == RGB(255, 0, 0)     ? 'r'
         : c == RGB(0, 0, 255)     ? 'b'
         : c == kGreen             ? 'g'
                                   : '?';
  }
  return s;
}

std::vector<std::string> Rows(HDC dc, int width, int height) {
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) rows.push_back(ColorRow(dc, y, width));
  return rows;
}

void FillGreen(HDC dc, int width, int height) {
  HBRUSH green = CreateSolidBrush(kGreen);
  RECT r{0, 0, width, height};
  FillRect(dc, &r, green);
  DeleteObject(green);
}

// Bottom row: a run, an absolute run of three padded to four bytes, a line
// end. Next: a run and a delta two right and one up. There: a run of five
// cut at the right edge, a line end. Top: an absolute run of four, the end.
const std::vector<BYTE> kRle8 = {0x03, 0x02, 0x00, 0x03, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,
                                 0x02, 0x03, 0x00, 0x02, 0x02, 0x01, 0x05, 0x01, 0x00, 0x00,
                                 0x00, 0x04, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01};
const std::vector<std::string> kRle8Rows = {"#.rbgg", "gggg..", "bbgggg", "rrr.#."};

TEST_F(GapsTest, Rle8DecodesRunsAbsoluteRunsDeltasAndLineEnds) {
  RleDib dib(6, 4, 8, kRle8.size());
  MemDC dc(6, 4);
  FillGreen(dc, 6, 4);
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 6, 4, 0, 0, 0, 4, kRle8.data(), dib.Info(), DIB_RGB_COLORS),
            4);
  EXPECT_EQ(Rows(dc, 6, 4), kRle8Rows);

  // StretchDIBits at the same size gives the same pixels.
  FillGreen(dc, 6, 4);
  StretchDIBits(dc, 0, 0, 6, 4, 0, 0, 6, 4, kRle8.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(Rows(dc, 6, 4), kRle8Rows);
}

TEST_F(GapsTest, Rle8IntoBitmapsKeepsTheSkippedPixels) {
  RleDib dib(6, 4, 8, kRle8.size());
  MemDC dc(6, 4);
  FillGreen(dc, 6, 4);
  SelectObject(dc, dc.old);
  EXPECT_EQ(SetDIBits(dc, dc.bitmap, 0, 4, kRle8.data(), dib.Info(), DIB_RGB_COLORS), 4);
  SelectObject(dc, dc.bitmap);
  EXPECT_EQ(Rows(dc, 6, 4), kRle8Rows);

  // A new bitmap starts black, so what the stream skips is black there.
  HBITMAP made =
      CreateDIBitmap(dc, &dib.header, CBM_INIT, kRle8.data(), dib.Info(), DIB_RGB_COLORS);
  ASSERT_TRUE(made);
  SelectObject(dc, made);
  EXPECT_EQ(Rows(dc, 6, 4), (std::vector<std::string>{"#.rb##", "####..", "bb####", "rrr.#."}));
  SelectObject(dc, dc.bitmap);
  DeleteObject(made);
}

TEST_F(GapsTest, Rle4DecodesNibbleRunsAndPaddedAbsoluteRuns) {
  // Bottom: five pixels alternating 1 and 2, a line end. Top: an absolute
  // run of five nibbles in three bytes padded to four, the end.
  const std::vector<BYTE> stream = {0x05, 0x12, 0x00, 0x00, 0x00, 0x05,
                                    0x32, 0x10, 0x30, 0x00, 0x00, 0x01};
  RleDib dib(7, 2, 4, stream.size());
  MemDC dc(7, 2);
  FillGreen(dc, 7, 2);
  SetDIBitsToDevice(dc, 0, 0, 7, 2, 0, 0, 0, 2, stream.data(), dib.Info(), DIB_RGB_COLORS);
  EXPECT_EQ(Rows(dc, 7, 2), (std::vector<std::string>{"br.#bgg", ".r.r.gg"}));
}

TEST_F(GapsTest, DamagedRleStreamsStopWithoutWritingOutside) {
  struct Case {
    const char* what;
    std::vector<BYTE> stream;
    std::vector<std::string> rows;  // the 4x2 DIB drawn at (1, 1) of a 6x4 DC
  };
  const Case cases[] = {
      {"absolute run cut short",
       {0x02, 0x01, 0x00, 0x08, 0x02, 0x02},
       {"gggggg", "gggggg", "g..ggg", "gggggg"}},
      {"delta past the top",
       {0x01, 0x02, 0x00, 0x02, 0x01, 0x05, 0x02, 0x01},
       {"gggggg", "gggggg", "grgggg", "gggggg"}},
      {"runs past the edge and lines past the top",
       {0xFF, 0x02, 0x00, 0x00, 0xFF, 0x01, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x00, 0x04, 0x00},
       {"gggggg", "g....g", "grrrrg", "gggggg"}},
      {"a stray odd byte", {0x02, 0x03, 0x07}, {"gggggg", "gggggg", "gbbggg", "gggggg"}},
  };
  for (const Case& c : cases) {
    RleDib dib(4, 2, 8, c.stream.size());
    MemDC dc(6, 4);
    FillGreen(dc, 6, 4);
    SetDIBitsToDevice(dc, 1, 1, 4, 2, 0, 0, 0, 2, c.stream.data(), dib.Info(), DIB_RGB_COLORS);
    EXPECT_EQ(Rows(dc, 6, 4), c.rows) << c.what;

    std::vector<BYTE> rows, written;
    EXPECT_FALSE(platform::gdi::DecodeRleDib(c.stream, 8, 4, 2, 4, rows, written)) << c.what;
    EXPECT_EQ(rows.size(), 8u);
    EXPECT_EQ(written.size(), 8u);
  }
}

TEST_F(GapsTest, RleWithoutItsSizeOrTopDownIsRefused) {
  MemDC dc(6, 4);
  RleDib noSize(6, 4, 8, 0);
  EXPECT_EQ(
      SetDIBitsToDevice(dc, 0, 0, 6, 4, 0, 0, 0, 4, kRle8.data(), noSize.Info(), DIB_RGB_COLORS),
      0);
  RleDib topDown(6, -4, 8, kRle8.size());
  EXPECT_EQ(
      SetDIBitsToDevice(dc, 0, 0, 6, 4, 0, 0, 0, 4, kRle8.data(), topDown.Info(), DIB_RGB_COLORS),
      0);
  RleDib wrongDepth(6, 4, 8, kRle8.size());
  wrongDepth.header.biBitCount = 4;
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 6, 4, 0, 0, 0, 4, kRle8.data(), wrongDepth.Info(),
                              DIB_RGB_COLORS),
            0);
  EXPECT_EQ(Rows(dc, 6, 4), std::vector<std::string>(4, "......"));
}

// A 4x4 picture whose 2x2 blocks are: mixed with white at the sampled
// corner, all white, mixed with black at the sampled corner, all black.
const char* const kShrinkSource[] = {"....", ".#..", "#.##", "..##"};

struct StretchCase {
  int mode;
  std::vector<std::string> rows;
};
const StretchCase kStretchCases[] = {
    {BLACKONWHITE, {"#.", "##"}},
    {WHITEONBLACK, {"..", ".#"}},
    {COLORONCOLOR, {"..", "##"}},
};

TEST_F(GapsTest, StretchBltShrinkMergesByStretchMode) {
  MemDC source(4, 4, 1, 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      if (kShrinkSource[y][x] == '#') SetPixel(source, x, y, RGB(0, 0, 0));
  for (const StretchCase& c : kStretchCases) {
    MemDC dest(2, 2, 1, 1);
    EXPECT_EQ(SetStretchBltMode(dest, c.mode), BLACKONWHITE);
    EXPECT_EQ(GetStretchBltMode(dest), c.mode);
    ASSERT_TRUE(StretchBlt(dest, 0, 0, 2, 2, source, 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ((std::vector<std::string>{dest.Row(0, 2), dest.Row(1, 2)}), c.rows) << c.mode;
  }
}

TEST_F(GapsTest, StretchDIBitsShrinkMergesByStretchMode) {
  struct {
    BITMAPINFOHEADER header{};
    RGBQUAD colors[2]{};
  } dib;
  dib.header.biSize = sizeof dib.header;
  dib.header.biWidth = 4;
  dib.header.biHeight = 4;
  dib.header.biPlanes = 1;
  dib.header.biBitCount = 1;
  dib.colors[1] = RGBQUAD{255, 255, 255, 0};
  // Bottom-up rows of four bytes, bit 7 leftmost, 1 white.
  BYTE bits[16] = {};
  for (int y = 0; y < 4; ++y) {
    BYTE row = 0;
    for (int x = 0; x < 4; ++x)
      if (kShrinkSource[y][x] == '.') row |= static_cast<BYTE>(0x80 >> x);
    bits[(3 - y) * 4] = row;
  }
  for (const StretchCase& c : kStretchCases) {
    MemDC dest(2, 2);
    SetStretchBltMode(dest, c.mode);
    StretchDIBits(dest, 0, 0, 2, 2, 0, 0, 4, 4, bits, reinterpret_cast<const BITMAPINFO*>(&dib),
                  DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ((std::vector<std::string>{dest.Row(0, 2), dest.Row(1, 2)}), c.rows) << c.mode;
  }
}

TEST_F(GapsTest, StretchModeLeavesGrowingBlitsAndBadModesAlone) {
  MemDC source(2, 2, 1, 1);
  SetPixel(source, 1, 0, RGB(0, 0, 0));
  for (int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR}) {
    MemDC dest(4, 4, 1, 1);
    SetStretchBltMode(dest, mode);
    StretchBlt(dest, 0, 0, 4, 4, source, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(
        (std::vector<std::string>{dest.Row(0, 4), dest.Row(1, 4), dest.Row(2, 4), dest.Row(3, 4)}),
        (std::vector<std::string>{"..##", "..##", "....", "...."}))
        << mode;
  }
  MemDC dc(1, 1);
  EXPECT_EQ(SetStretchBltMode(dc, 0), 0);
  EXPECT_EQ(SetStretchBltMode(dc, 9), 0);
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
}

}  // namespace
}  // namespace gditest
