// Raster operations pixel for pixel on small bitmaps: the binary pen
// modes, the ternary blit codes the button painter and the drop marks use,
// monochrome/colour conversions, lines without their end point, exact
// inversion, flood fill, and clipping with SaveDC/RestoreDC.
#include "gdi_test_support.h"

namespace gditest {
namespace {

using RasterTest = GdiTest;

TEST_F(RasterTest, BinaryModesFollowTheirTruthTables) {
  struct Case {
    int mode;
    COLORREF expected;  // pen 0x00F0F0 (as COLORREF) over destination 0x0F00FF
  };
  // The two colours bring together all four pairs of pen and destination bits: red has 1/1 and
  // 0/1, green has 1/0 and 0/0. A wrong truth table therefore cannot give the right colour.
  // Example R2_MASKPENNOT, pen AND NOT destination: red F0 & 00 = 00, green F0 & FF = F0, blue 00
  // & F0 = 00.
  const COLORREF pen = RGB(0xF0, 0xF0, 0x00), dest = RGB(0xFF, 0x00, 0x0F);
  const Case cases[] = {
      {R2_BLACK, RGB(0, 0, 0)},
      {R2_WHITE, RGB(255, 255, 255)},
      {R2_COPYPEN, pen},
      {R2_NOTCOPYPEN, RGB(0x0F, 0x0F, 0xFF)},
      {R2_NOP, dest},
      {R2_NOT, RGB(0x00, 0xFF, 0xF0)},
      {R2_XORPEN, RGB(0x0F, 0xF0, 0x0F)},
      {R2_NOTXORPEN, RGB(0xF0, 0x0F, 0xF0)},
      {R2_MASKPEN, RGB(0xF0, 0x00, 0x00)},
      {R2_MERGEPEN, RGB(0xFF, 0xF0, 0x0F)},
      {R2_MASKPENNOT, RGB(0x00, 0xF0, 0x00)},
      {R2_MERGENOTPEN, RGB(0xFF, 0x0F, 0xFF)},
  };
  for (const Case& c : cases) {
    MemDC m(4, 1);
    SetPixel(m, 0, 0, dest);
    SetPixel(m, 1, 0, dest);
    HPEN p = CreatePen(PS_SOLID, 1, pen);
    HGDIOBJ old = SelectObject(m, p);
    SetROP2(m, c.mode);
    // The line from 0 to 1 covers pixel 0 alone; pixel 1 has the same start colour and serves as
    // the control.
    MoveTo(m, 0, 0);
    LineTo(m, 1, 0);
    EXPECT_EQ(GetPixel(m, 0, 0), c.expected) << "mode " << c.mode;
    EXPECT_EQ(GetPixel(m, 1, 0), dest) << "the end point is not drawn, mode " << c.mode;
    SelectObject(m, old);
    DeleteObject(p);
  }
}

TEST_F(RasterTest, LinesLeaveOutTheirEndPoint) {
  MemDC m(6, 6);
  // The second LineTo goes on from the current position (5,1), the point the first one left out,
  // and so closes row 1. The diagonal sets (0,5), (1,4) and (2,3) but not its end (3,2), and (5,5)
  // stays white too.
  MoveTo(m, 1, 1);
  LineTo(m, 5, 1);
  LineTo(m, 5, 5);
  MoveTo(m, 0, 5);
  LineTo(m, 3, 2);
  EXPECT_EQ(m.Row(1, 6), ".#####") << "a line's start point is drawn";
  EXPECT_EQ(m.Row(2, 6), ".....#");
  EXPECT_EQ(m.Row(3, 6), "..#..#");
  EXPECT_EQ(m.Row(4, 6), ".#...#");
  EXPECT_EQ(m.Row(5, 6), "#.....");
}

TEST_F(RasterTest, WidePensAreCentredRuns) {
  MemDC m(8, 8);
  // An even width has no middle row: around y = 4 the four rows are 3 to 6, one above and two
  // below. The ends get no caps, so the run is columns 1 to 6, as with a thin pen.
  HPEN p = CreatePen(PS_SOLID, 4, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(m, p);
  MoveTo(m, 1, 4);
  LineTo(m, 7, 4);
  SelectObject(m, old);
  DeleteObject(p);
  EXPECT_EQ(m.Row(3, 8), ".######.");
  EXPECT_EQ(m.Row(6, 8), ".######.");
  EXPECT_EQ(m.Row(2, 8), "........");
  EXPECT_EQ(m.Row(7, 8), "........");
}

TEST_F(RasterTest, DottedFrameWithNotXorPenErasesItself) {
  MemDC m(12, 10);
  RECT r{0, 0, 12, 10};
  FillRect(m, &r, HBRUSH(GetStockObject(GRAY_BRUSH)));
  SetPixel(m, 5, 0, RGB(10, 20, 30));
  HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(m, dot);
  HGDIOBJ oldBrush = SelectObject(m, GetStockObject(NULL_BRUSH));
  // With a black pen NOT XOR turns the destination into its inverse, here 128 into 127, and a
  // second pass turns it back. White would leave the destination alone.
  int oldMode = SetROP2(m, R2_NOTXORPEN);
  EXPECT_EQ(oldMode, R2_COPYPEN);
  Rectangle(m, 1, 1, 11, 9);
  EXPECT_NE(GetPixel(m, 1, 1), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(m, 5, 5), RGB(128, 128, 128)) << "the hollow brush leaves the inside";
  // The dots must fall on the same pixels as in the first call. A pattern that started at another
  // phase would leave inverted pixels, which the loop over the whole bitmap finds.
  Rectangle(m, 1, 1, 11, 9);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(GetPixel(m, x, y), x == 5 && y == 0 ? RGB(10, 20, 30) : RGB(128, 128, 128))
          << x << "," << y;
  SetROP2(m, oldMode);
  SelectObject(m, oldPen);
  SelectObject(m, oldBrush);
  DeleteObject(dot);
}

TEST_F(RasterTest, RectangleDrawsFrameAndInterior) {
  MemDC m(6, 5);
  HBRUSH gray = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ old = SelectObject(m, gray);
  // Right and bottom are exclusive, so the frame covers columns 0 to 4 and rows 0 to 3. Row writes
  // '?' for the brush colour, which is neither black nor white.
  Rectangle(m, 0, 0, 5, 4);
  EXPECT_EQ(m.Row(0, 6), "#####.");
  EXPECT_EQ(m.Row(1, 6), "#???#.");
  EXPECT_EQ(m.Row(3, 6), "#####.");
  EXPECT_EQ(m.Row(4, 6), "......");
  EXPECT_EQ(GetPixel(m, 2, 2), RGB(1, 2, 3));
  SelectObject(m, GetStockObject(NULL_PEN));
  Rectangle(m, 0, 0, 3, 3);
  EXPECT_EQ(GetPixel(m, 0, 0), RGB(1, 2, 3)) << "without a pen the fill starts at the corner";
  EXPECT_EQ(GetPixel(m, 2, 2), RGB(1, 2, 3));
  // Pixel (2,0) still shows the black frame of the first rectangle: without a pen the fill covers
  // only columns and rows 0 and 1. Pixel (2,2) above has the brush colour from the first rectangle
  // already.
  EXPECT_EQ(GetPixel(m, 2, 0), RGB(0, 0, 0)) << "and stops one pixel short";
  // Takes the brush out of the DC before it is deleted.
  SelectObject(m, old);
  DeleteObject(gray);
}

TEST_F(RasterTest, InvertRectIsAnInvolution) {
  MemDC m(5, 5);
  SetPixel(m, 1, 1, RGB(12, 200, 7));
  // Covers columns 1 to 3 and rows 1 and 2, right and bottom being exclusive; (4,2) lies just
  // outside. Each channel becomes 255 minus itself: 12, 200, 7 turn into 243, 55, 248.
  RECT r{1, 1, 4, 3};
  InvertRect(m, &r);
  EXPECT_EQ(GetPixel(m, 1, 1), RGB(243, 55, 248));
  EXPECT_EQ(GetPixel(m, 3, 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(m, 4, 2), RGB(255, 255, 255));
  InvertRect(m, &r);
  EXPECT_EQ(GetPixel(m, 1, 1), RGB(12, 200, 7));
  EXPECT_EQ(GetPixel(m, 3, 2), RGB(255, 255, 255));
}

// The glyph-mask blits of the button painter: with S = 1 one code keeps
// the destination and the other paints the brush.
TEST_F(RasterTest, GlyphMaskTernaryCodes) {
  // A monochrome bitmap that starts white, all bits 1; the two SetPixel calls clear the bits at x
  // = 1 and x = 3.
  MemDC mask(4, 1, 1, 1);
  SetPixel(mask, 1, 0, RGB(0, 0, 0));
  SetPixel(mask, 3, 0, RGB(0, 0, 0));
  EXPECT_EQ(mask.Row(0, 4), ".#.#");
  // The names are the operations in postfix order. PSDPxax is P ^ (S & (D ^ P)), which gives D for
  // S = 1 and P for S = 0. DSPDxax is D ^ (S & (P ^ D)), which gives P for S = 1 and D for S = 0.
  struct Case {
    DWORD rop;
    const char* name;
    bool paintWhereSet;
  } cases[] = {{0x00B8074A, "PSDPxax", false}, {0x00E20746, "DSPDxax", true}};
  for (const Case& c : cases) {
    MemDC dest(4, 1);
    for (int x = 0; x < 4; ++x) SetPixel(dest, x, 0, RGB(10, 20, 30));
    HBRUSH brush = CreateSolidBrush(RGB(200, 100, 50));
    HGDIOBJ old = SelectObject(dest, brush);
    // Monochrome to colour: 0 bits take the text colour, 1 bits the
    // background colour; black on white keeps the mask as it is.
    SetTextColor(dest, RGB(0, 0, 0));
    SetBkColor(dest, RGB(255, 255, 255));
    BitBlt(dest, 0, 0, 4, 1, mask, 0, 0, c.rop);
    for (int x = 0; x < 4; ++x) {
      // Even columns are white in the mask, so S is 1 there. For PSDPxax at x = 0 set is true and
      // paintWhereSet false, so the destination colour must survive; at x = 1 both are false and
      // the brush is expected.
      bool set = x % 2 == 0;
      COLORREF want = set == c.paintWhereSet ? RGB(200, 100, 50) : RGB(10, 20, 30);
      EXPECT_EQ(GetPixel(dest, x, 0), want) << c.name << " x=" << x;
    }
    SelectObject(dest, old);
    DeleteObject(brush);
  }
}

TEST_F(RasterTest, SourceAndDestinationCodes) {
  struct Case {
    DWORD rop;
    COLORREF expected;
  };
  // In every channel the two bytes contain all four pairs of source and destination bits, so each
  // code is checked in full three times over. Red for SRCINVERT: F0 ^ 3C = CC.
  const COLORREF s = RGB(0xF0, 0x0F, 0x33), d = RGB(0x3C, 0x3C, 0x0F);
  const Case cases[] = {
      {SRCCOPY, s},
      {SRCPAINT, RGB(0xFC, 0x3F, 0x3F)},
      {SRCAND, RGB(0x30, 0x0C, 0x03)},
      {SRCINVERT, RGB(0xCC, 0x33, 0x3C)},
      {NOTSRCCOPY, RGB(0x0F, 0xF0, 0xCC)},
      {DSTINVERT, RGB(0xC3, 0xC3, 0xF0)},
      {BLACKNESS, RGB(0, 0, 0)},
      {WHITENESS, RGB(255, 255, 255)},
  };
  MemDC src(1, 1);
  SetPixel(src, 0, 0, s);
  for (const Case& c : cases) {
    // A new destination for each code, since the blit before has overwritten the old one.
    MemDC dest(1, 1);
    SetPixel(dest, 0, 0, d);
    BitBlt(dest, 0, 0, 1, 1, src, 0, 0, c.rop);
    EXPECT_EQ(GetPixel(dest, 0, 0), c.expected) << std::hex << c.rop;
  }
}

TEST_F(RasterTest, ColourToMonochromeUsesTheSourceBackground) {
  MemDC colour(3, 1);
  SetPixel(colour, 0, 0, RGB(192, 192, 192));
  SetPixel(colour, 1, 0, RGB(255, 255, 255));
  SetPixel(colour, 2, 0, RGB(1, 1, 1));
  // The background colour that counts is that of the source DC. Pure white in pixel 1 turns black,
  // which shows that the conversion compares with this colour and does not go by brightness.
  SetBkColor(colour, RGB(192, 192, 192));
  MemDC mono(3, 1, 1, 1);
  BitBlt(mono, 0, 0, 3, 1, colour, 0, 0, SRCCOPY);
  EXPECT_EQ(mono.Row(0, 3), ".##") << "only the background colour becomes white";
}

TEST_F(RasterTest, MonochromeToColourUsesTheDestinationColours) {
  MemDC mono(2, 1, 1, 1);
  SetPixel(mono, 0, 0, RGB(0, 0, 0));
  MemDC colour(2, 1);
  // Here the colours of the destination DC count: the cleared bit at x = 0 takes its text colour,
  // red, and the untouched 1 bit at x = 1 its background colour, blue.
  SetTextColor(colour, RGB(255, 0, 0));
  SetBkColor(colour, RGB(0, 0, 255));
  BitBlt(colour, 0, 0, 2, 1, mono, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(colour, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(colour, 1, 0), RGB(0, 0, 255));
}

TEST_F(RasterTest, CheckerboardPatternAndPatInvert) {
  // Each row of a bitmap given to CreateBitmap is padded to a WORD; the low byte comes first in
  // memory and holds the eight pixels, the leftmost in the highest bit. 0xAA is 10101010, so row 0
  // begins white, black.
  const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(pattern);
  MemDC m(8, 2);
  HGDIOBJ old = SelectObject(m, brush);
  // DPa: AND with the pattern, black where the pattern's bits are 0.
  PatBlt(m, 0, 0, 8, 2, 0x00A000C9);
  EXPECT_EQ(m.Row(0, 8), ".#.#.#.#");
  EXPECT_EQ(m.Row(1, 8), "#.#.#.#.");
  // D ^ P ^ P is D again, whatever the pattern, so the pair of calls must leave the checkerboard
  // as it was.
  PatBlt(m, 0, 0, 8, 2, PATINVERT);
  PatBlt(m, 0, 0, 8, 2, PATINVERT);
  EXPECT_EQ(m.Row(0, 8), ".#.#.#.#") << "drawing twice with PATINVERT erases";
  PatBlt(m, 0, 0, 8, 1, WHITENESS);
  EXPECT_EQ(m.Row(0, 8), "........");
  SelectObject(m, old);
  DeleteObject(brush);
  DeleteObject(pattern);
}

TEST_F(RasterTest, FloodFillStopsAtTheBorder) {
  MemDC m(7, 5);
  // The hollow brush keeps the interior white; with a solid one the fill would have nothing left
  // to do.
  HGDIOBJ old = SelectObject(m, GetStockObject(NULL_BRUSH));
  Rectangle(m, 1, 0, 6, 5);
  SelectObject(m, GetStockObject(BLACK_BRUSH));
  // FloodFill spreads until it meets the given colour. The frame covers columns 1 to 5, and
  // columns 0 and 6 staying white shows that nothing leaked through it.
  EXPECT_TRUE(FloodFill(m, 3, 2, RGB(0, 0, 0)));
  EXPECT_EQ(m.Row(2, 7), ".#####.");
  EXPECT_EQ(m.Row(0, 7), ".#####.");
  EXPECT_FALSE(FloodFill(m, 1, 1, RGB(0, 0, 0))) << "the start point is on the border";
  SelectObject(m, old);
}

TEST_F(RasterTest, ClippingAndSaveRestore) {
  MemDC m(8, 3);
  int saved = SaveDC(m);
  // Leaves columns 2 to 5; taking out column 3 then splits the region in two, hence COMPLEXREGION.
  // The fill reaches columns 2, 4 and 5, which gives "..#.##..".
  EXPECT_EQ(IntersectClipRect(m, 2, 0, 6, 3), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(m, 3, 0, 4, 3), COMPLEXREGION);
  RECT all{0, 0, 8, 3};
  FillRect(m, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(m, 0, 0), CLR_INVALID) << "outside the clip region";
  // Brings back the state from before the clipping. Pixels outside the clip region read as
  // CLR_INVALID, so it has to go before whole rows are compared.
  RestoreDC(m, saved);
  EXPECT_EQ(m.Row(1, 8), "..#.##..");
  FillRect(m, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  HRGN rgn = CreateRectRgn(6, 0, 8, 2);
  SelectClipRgn(m, rgn);
  // The DC works with its own copy of the region, so the handle can go right away; the fill and
  // GetClipBox below rely on that.
  DeleteObject(rgn);
  FillRect(m, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
  RECT box;
  EXPECT_EQ(GetClipBox(m, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 6);
  EXPECT_EQ(box.bottom, 2);
  // A null region removes the clipping altogether.
  SelectClipRgn(m, HRGN());
  EXPECT_EQ(m.Row(0, 8), "......##");
  EXPECT_EQ(m.Row(2, 8), "........");
}

TEST_F(RasterTest, MappingModesTranslateAndScale) {
  MemDC m(20, 20);
  // Logical (0,0) now lies on device pixel (5,5). GetPixel takes logical coordinates too, so
  // (-5,-5) reads the device's corner. After the origin is reset, row 5 shows the square at its
  // device columns 5 and 6.
  SetViewportOrg(m, 5, 5);
  RECT r{0, 0, 2, 2};
  FillRect(m, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(m, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(m, -5, -5), RGB(255, 255, 255));
  SetViewportOrg(m, 0, 0);
  EXPECT_EQ(m.Row(5, 10), ".....##...");
  // The mode must come before the extents, which the fixed modes ignore. Viewport 20 over window
  // 10 doubles each coordinate: (3,4) becomes (6,8).
  SetMapMode(m, MM_ANISOTROPIC);
  SetWindowExt(m, 10, 10);
  SetViewportExt(m, 20, 20);
  POINT p{3, 4};
  LPtoDP(m, &p, 1);
  EXPECT_EQ(p.x, 6);
  EXPECT_EQ(p.y, 8);
  SetMapMode(m, MM_HIMETRIC);
  // The unit is 0.01 mm and y grows upwards: 2540 units are one inch, 96 pixels at 96 dpi, and the
  // negative y comes out positive.
  p = POINT{2540, -2540};
  LPtoDP(m, &p, 1);
  EXPECT_EQ(p.x, 96);
  EXPECT_EQ(p.y, 96);
}

TEST_F(RasterTest, DeadHandlesFailHarmlessly) {
  EXPECT_EQ(GetPixel(HDC(60000), 0, 0), CLR_INVALID);
  EXPECT_FALSE(LineTo(HDC(60000), 1, 1));
  EXPECT_FALSE(DeleteObject(HGDIOBJ(60001)));
  MemDC m(2, 2);
  EXPECT_EQ(SelectObject(m, HGDIOBJ(60001)), HGDIOBJ());
  HBRUSH b = CreateSolidBrush(RGB(1, 1, 1));
  SelectObject(m, b);
  // Deletes the brush while it is still selected, the reverse of the usual order; the DC must stay
  // usable for the drawing call that follows.
  DeleteObject(b);
  EXPECT_TRUE(Rectangle(m, 0, 0, 2, 2)) << "a deleted brush leaves the stock default";
}

TEST(MulDivTest, RoundsHalvesAwayFromZero) {
  // Halves move away from zero on both sides: 7 * 3 / 2 = 10.5 gives 11 and -10.5 gives -11, while
  // 10 * 96 / 72 = 13.33 gives 13. The result is -1 for a zero divisor and for a quotient beyond
  // 32 bits, such as 70000 * 70000. A negative divisor only changes the sign: 768 / -72 = -10.67
  // gives -11.
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {10, 96, 72, 13}, {9, 96, 72, 12}, {7, 3, 2, 11},         {-7, 3, 2, -11},
      {5, 1, 2, 3},     {-5, 1, 2, -3},  {1, 1, 3, 0},          {2, 1, 3, 1},
      {100, 0, 7, 0},   {1, 1, 0, -1},   {70000, 70000, 1, -1}, {8, 96, -72, -11},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
}  // namespace gditest
