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

// The region's pixels in the box as rows: '#' inside, '.' outside.
std::vector<std::string> Membership(HRGN region, int left, int top, int right, int bottom) {
  std::vector<std::string> rows;
  for (int y = top; y < bottom; ++y) {
    std::string row;
    for (int x = left; x < right; ++x) row += PtInRegion(region, x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST_F(GapsTest, EllipticRegionsHoldThePixelsWhoseCentresAreInside) {
  struct Case {
    RECT box;
    std::vector<std::string> rows;  // over (-1, -1) .. (right + 1, bottom + 1)
  };
  const Case cases[] = {
      {{0, 0, 4, 4}, {"......", "..##..", ".####.", ".####.", "..##..", "......"}},
      {{0, 0, 6, 4}, {"........", "..####..", ".######.", ".######.", "..####..", "........"}},
      {{0, 0, 3, 5}, {".....", "..#..", ".###.", ".###.", ".###.", "..#..", "....."}},
  };
  for (const Case& c : cases) {
    HRGN region = CreateEllipticRgnIndirect(&c.box);
    ASSERT_TRUE(region);
    EXPECT_EQ(Membership(region, -1, -1, c.box.right + 1, c.box.bottom + 1), c.rows)
        << c.box.right << "x" << c.box.bottom;
    RECT bounds{};
    EXPECT_EQ(GetRgnBox(region, &bounds), COMPLEXREGION);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.right, c.box.right);
    EXPECT_EQ(bounds.bottom, c.box.bottom);
    DeleteObject(region);
  }
  // Corners given the other way round and an empty box.
  HRGN swapped = CreateEllipticRgn(4, 4, 0, 0);
  EXPECT_EQ(Membership(swapped, 0, 0, 4, 4),
            (std::vector<std::string>{".##.", "####", "####", ".##."}));
  HRGN flat = CreateEllipticRgn(2, 2, 2, 9);
  RECT bounds{};
  EXPECT_EQ(GetRgnBox(flat, &bounds), NULLREGION);
}

TEST_F(GapsTest, EllipticRegionMatchesTheEllipseEquationOnALargerBox) {
  const RECT box{3, -2, 40, 23};
  HRGN region = CreateEllipticRgnIndirect(&box);
  double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
  for (int y = box.top - 1; y <= box.bottom; ++y)
    for (int x = box.left - 1; x <= box.right; ++x) {
      double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      double v = dx * dx + dy * dy;
      if (v > 0.999 && v < 1.001) continue;  // too near the edge for a double to decide
      EXPECT_EQ(PtInRegion(region, x, y) != FALSE, v <= 1.0) << x << "," << y;
    }
}

TEST_F(GapsTest, RegionsOfShapesWorkWithCombineAndFill) {
  HRGN ellipse = CreateEllipticRgn(0, 0, 6, 4);
  HRGN cut = CreateRectRgn(0, 0, 3, 4);
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(result, ellipse, cut, RGN_DIFF), COMPLEXREGION);
  EXPECT_EQ(Membership(result, 0, 0, 6, 4),
            (std::vector<std::string>{"...##.", "...###", "...###", "...##."}));
  MemDC dc(6, 4);
  FillRgn(dc, ellipse, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ((std::vector<std::string>{dc.Row(0, 6), dc.Row(1, 6), dc.Row(2, 6), dc.Row(3, 6)}),
            (std::vector<std::string>{".####.", "######", "######", ".####."}));
  // As a clip region it limits drawing to the ellipse.
  MemDC clipped(6, 4);
  SelectClipRgn(clipped, ellipse);
  PatBlt(clipped, 0, 0, 6, 4, BLACKNESS);
  SelectClipRgn(clipped, HRGN());
  EXPECT_EQ(clipped.Row(0, 6), ".####.");
  EXPECT_EQ(clipped.Row(1, 6), "######");
}

TEST_F(GapsTest, RoundRectRegionRoundsItsCorners) {
  HRGN region = CreateRoundRectRgn(0, 0, 8, 6, 4, 4);
  EXPECT_EQ(Membership(region, 0, 0, 8, 6),
            (std::vector<std::string>{".######.", "########", "########", "########", "########",
                                      ".######."}));
  HRGN square = CreateRoundRectRgn(1, 1, 4, 3, 0, 0);
  EXPECT_EQ(Membership(square, 0, 0, 5, 4),
            (std::vector<std::string>{".....", ".###.", ".###.", "....."}));
  // Corners larger than the rectangle make it an ellipse.
  HRGN round = CreateRoundRectRgn(0, 0, 4, 4, 40, 40);
  HRGN ellipse = CreateEllipticRgn(0, 0, 4, 4);
  EXPECT_TRUE(EqualRgn(round, ellipse));
}

// Even-odd and winding tests at a pixel's centre, in doubles, to check
// the regions against.
int WindingAt(const std::vector<POINT>& p, double x, double y) {
  int winding = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const POINT& a = p[i];
    const POINT& b = p[(i + 1) % p.size()];
    if ((a.y <= y) == (b.y <= y)) continue;
    double cx = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
    if (cx > x) winding += b.y > a.y ? 1 : -1;
  }
  return winding;
}

TEST_F(GapsTest, PolygonRegionsFollowTheirFillMode) {
  const std::vector<POINT> triangle = {{0, 0}, {4, 0}, {0, 4}};
  HRGN t = CreatePolygonRgn(triangle.data(), 3, ALTERNATE);
  EXPECT_EQ(Membership(t, 0, 0, 5, 5),
            (std::vector<std::string>{"###..", "##...", "#....", ".....", "....."}));

  // A five-pointed star: its middle is inside twice over, so alternate
  // filling leaves it open and winding filling closes it.
  const std::vector<POINT> star = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  HRGN alternate = CreatePolygonRgn(star.data(), 5, ALTERNATE);
  HRGN winding = CreatePolygonRgn(star.data(), 5, WINDING);
  EXPECT_FALSE(PtInRegion(alternate, 10, 10));
  EXPECT_TRUE(PtInRegion(winding, 10, 10));
  EXPECT_TRUE(PtInRegion(alternate, 10, 3));
  EXPECT_TRUE(PtInRegion(winding, 10, 3));
  for (int y = -1; y <= 20; ++y)
    for (int x = -1; x <= 21; ++x) {
      int w = WindingAt(star, x + 0.5, y + 0.5);
      EXPECT_EQ(PtInRegion(alternate, x, y) != FALSE, w % 2 != 0) << x << "," << y;
      EXPECT_EQ(PtInRegion(winding, x, y) != FALSE, w != 0) << x << "," << y;
    }

  // Degenerate polygons give empty regions; bad arguments none at all.
  const std::vector<POINT> line = {{0, 0}, {5, 5}};
  RECT bounds{};
  EXPECT_EQ(GetRgnBox(CreatePolygonRgn(line.data(), 2, WINDING), &bounds), NULLREGION);
  EXPECT_FALSE(CreatePolygonRgn(nullptr, 3, ALTERNATE));
  EXPECT_FALSE(CreatePolygonRgn(triangle.data(), 3, 7));
}

}  // namespace
}  // namespace gditest
