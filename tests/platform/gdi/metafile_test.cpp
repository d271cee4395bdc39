// Metafile playback: metafiles written record by record in the tests and
// played into a memory DC, checked pixel for pixel (shapes, lines, text,
// DIB pictures, the mapping records), the DC's state and the object table
// after playback, and damaged metafiles that must stop with FALSE.
#include <cstring>
#include <string>
#include <vector>

#include "gdi_test_support.h"
#include "kernel_memory.h"
#include "platform/gdi/gdi_objects.h"

namespace gditest {
namespace {

// Metafiles are assembled here as byte vectors, played into a memory DC and judged by reading the
// DC's pixels back. Wmf appends records to a body and puts header and end record around it when
// Bytes is called; Play hands the result to the player and returns its verdict. Picture, InkBox
// and Show then turn pixels and rectangles into text that compares and prints easily. Object slots
// follow creation order, so the index given to Select depends on the calls before it. LiveObjects
// counts handles before and after playback to find leaks, and the fixture resets GDI after each
// test.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Colours and raster codes take two 16-bit words in a record, the low one first, so they are
// passed as Lo, Hi. For kBlue, 0x00FF0000, that gives 0 and 0x00FF.
int Lo(DWORD v) {
  return static_cast<int>(v & 0xFFFF);
}
int Hi(DWORD v) {
  return static_cast<int>(v >> 16);
}

// Writes a metafile: the 9-word header, the records as added, and the
// record that ends it. Parameters are given in the order the metafile
// stores them.
class Wmf {
 public:
  // The count goes into the header as the size of the player's object table. A metafile that
  // creates objects needs a count at least as large as the number alive at once, or the extra ones
  // get no slot.
  explicit Wmf(int objects = 0) : objects_(objects) {}

  // Each int is cut to its low 16 bits, so negative parameters come out in two's complement: -1 is
  // stored as 0xFFFF.
  Wmf& Rec(WORD function, const std::vector<int>& words) {
    std::vector<BYTE> bytes;
    for (int w : words) Put16(bytes, w);
    return RecBytes(function, bytes);
  }
  // The size field counts 16-bit words and includes the three words of size and function. Padding
  // has to come first, because halving an odd byte count would lose the last byte. Rect's four
  // parameters are 8 bytes, so its size is 3 + 4 = 7.
  Wmf& RecBytes(WORD function, std::vector<BYTE> params) {
    if (params.size() % 2) params.push_back(0);
    Put32(body_, static_cast<DWORD>(3 + params.size() / 2));
    Put16(body_, function);
    body_.insert(body_.end(), params.begin(), params.end());
    return *this;
  }
  // Raw bytes after the records (to damage the end).
  Wmf& Raw(const std::vector<BYTE>& bytes) {
    // Neither a size nor a function is added, so the bytes must already form whole records if the
    // metafile is to stay valid.
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  Wmf& Pen(int style, int width, COLORREF color) {
    return Rec(0x02FA, {style, width, 0, Lo(color), Hi(color)});
  }
  Wmf& SolidBrush(COLORREF color) { return Rec(0x02FC, {0, Lo(color), Hi(color), 0}); }
  // The index is a slot in the player's table, not a handle. Creation fills the lowest free slot,
  // so the first object made is 0 and the second is 1.
  Wmf& Select(int index) { return Rec(0x012D, {index}); }
  Wmf& Delete(int index) { return Rec(0x01F0, {index}); }
  // Records hold GDI arguments in reverse, last argument first: bottom, right, top, left. PatBlt
  // below follows the same rule, with the raster code ahead of height, width, y and x.
  Wmf& Rect(int l, int t, int r, int b) { return Rec(0x041B, {b, r, t, l}); }
  Wmf& PatBlt(int x, int y, int w, int h, DWORD rop) {
    return Rec(0x061D, {Lo(rop), Hi(rop), h, w, y, x});
  }
  Wmf& TextColor(COLORREF c) { return Rec(0x0209, {Lo(c), Hi(c)}); }
  Wmf& BkColor(COLORREF c) { return Rec(0x0201, {Lo(c), Hi(c)}); }
  Wmf& BkMode(int mode) { return Rec(0x0102, {mode}); }
  // The record is five words (height, three zeros, weight), eight single-byte attributes left at
  // 0, then the face name with its terminator. "Arial" makes 10 + 8 + 6 = 24 bytes, which needs no
  // padding.
  Wmf& Font(int height, const char* face) {
    std::vector<BYTE> p;
    for (int w : {height, 0, 0, 0, FW_NORMAL}) Put16(p, w);
    for (int i = 0; i < 8; ++i) p.push_back(0);
    p.insert(p.end(), face, face + std::strlen(face) + 1);
    return RecBytes(0x02FB, p);
  }

  // The end record is added to a copy of the body, so the builder can be extended and asked for
  // its bytes again. The header's size is in words and covers the whole metafile: one PatBlt gives
  // 9 + 9 + 3 = 21 words, or 42 bytes. The largest-record field stays 0, and the tests expect
  // playback to succeed all the same.
  std::vector<BYTE> Bytes(bool withEof = true) const {
    std::vector<BYTE> out;
    std::vector<BYTE> body = body_;
    if (withEof) {
      Put32(body, 3);
      Put16(body, 0);
    }
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, static_cast<DWORD>(9 + body.size() / 2));
    Put16(out, objects_);
    Put32(out, 0);
    Put16(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }

  // Low byte first, whatever the host's byte order. A negative value works too: -29999 is 0x8AD1
  // in 16 bits and is stored as D1, 8A.
  static void Put16(std::vector<BYTE>& out, int v) {
    out.push_back(static_cast<BYTE>(v & 0xFF));
    out.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
  }
  static void Put32(std::vector<BYTE>& out, DWORD v) {
    Put16(out, static_cast<int>(v & 0xFFFF));
    Put16(out, static_cast<int>(v >> 16));
  }

 private:
  int objects_;
  std::vector<BYTE> body_;
};

// This goes straight to the byte-level player, so no metafile handle or global memory is involved.
// The handle route is tested in PlaceableHeaderAndMetafileHandles.
bool Play(HDC dc, const std::vector<BYTE>& bytes) {
  return platform::gdi::PlayMetaFileBytes(dc, bytes.data(), bytes.size());
}

// The DC's pixels as rows of characters: '#' black, '.' white, 'r', 'g',
// 'b' pure red, green, blue, '?' anything else.
std::vector<std::string> Picture(HDC dc, int w, int h) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string s;
    for (int x = 0; x < w; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      s += c == kBlack               ? '#'
           : c == RGB(255, 255, 255) ? '.'
           : c == kRed               ? 'r'
           : c == kGreen             ? 'g'
           : c == kBlue              ? 'b'
                                     : '?';
    }
    rows.push_back(s);
  }
  return rows;
}

// The box around every pixel that is not white; empty when there is none.
RECT InkBox(HDC dc, int w, int h) {
  // The box starts inside out, so the first inked pixel sets all four edges. Right and bottom are
  // one past the last inked pixel: ink on columns 1 and 2 gives left 1 and right 3.
  RECT box{w, h, 0, 0};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  // Without ink, left is still w and right still 0. Returning zeros gives callers one fixed value,
  // "0,0,0,0", to compare with.
  if (box.left >= box.right) return RECT{0, 0, 0, 0};
  return box;
}

bool InkIn(HDC dc, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (GetPixel(dc, x, y) != RGB(255, 255, 255)) return true;
  return false;
}

std::size_t LiveObjects() {
  std::size_t n = 0;
  // The loop runs over the whole 16-bit handle range except 0, the null handle. The counter is an
  // int because a WORD would wrap from 0xFFFF to 0 and the loop would not end. The total includes
  // whatever else is alive, such as the DC under test, so only the difference between two counts
  // means anything.
  for (int v = 1; v <= 0xFFFF; ++v)
    if (platform::gdi::FindObject(HGDIOBJ(static_cast<WORD>(v)))) ++n;
  return n;
}

std::string Show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

using MetafileTest = GdiTest;

TEST_F(MetafileTest, PenBrushRectangleAndLine) {
  MemDC dc(10, 8);
  Wmf wmf(2);
  wmf.Pen(PS_SOLID, 1, kBlack).Select(0).SolidBrush(kRed).Select(1).Rect(1, 1, 7, 5);
  wmf.Rec(0x0214, {7, 0}).Rec(0x0213, {7, 9});  // MoveTo(0, 7), LineTo(9, 7)
  ASSERT_TRUE(Play(dc, wmf.Bytes()));
  // Rectangle leaves out its right and bottom edges, so (1, 1, 7, 5) covers columns 1 to 6 and
  // rows 1 to 4, with the pen on the border and the brush within. LineTo leaves out its end point,
  // so row 7 has nine black pixels and column 9 stays white.
  std::vector<std::string> expected = {
      "..........", ".######...", ".#rrrr#...", ".#rrrr#...",
      ".######...", "..........", "..........", "#########.",
  };
  EXPECT_EQ(Picture(dc, 10, 8), expected);
}

TEST_F(MetafileTest, PolygonsPixelsAndShapes) {
  MemDC dc(20, 20);
  Wmf wmf(2);
  // With the null pen shapes show their fill alone, so the pixels checked near an edge don't
  // depend on an outline.
  wmf.Pen(PS_NULL, 0, 0).Select(0).SolidBrush(kBlack).Select(1);
  // Polygon of a triangle, SetPixel, Polyline.
  wmf.Rec(0x0324, {3, 1, 1, 7, 1, 1, 7});
  wmf.Rec(0x041F, {Lo(kRed), Hi(kRed), 15, 15});
  wmf.Rec(0x0325, {2, 10, 1, 18, 1});
  // Pie over the upper right quarter of the ellipse in (0,10)-(10,20).
  wmf.Rec(0x081A, {10, 5, 15, 10, 20, 10, 10, 0});
  ASSERT_TRUE(Play(dc, wmf.Bytes()));
  EXPECT_EQ(GetPixel(dc, 2, 2), kBlack);
  EXPECT_EQ(GetPixel(dc, 6, 6), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 15, 15), kRed);
  // The polyline was drawn with the null pen: nothing.
  EXPECT_FALSE(InkIn(dc, 10, 0, 20, 3));
  // The pie's centre is (5, 15). It runs counterclockwise from the ray through (10, 15), to the
  // right, to the ray through (5, 10), straight up. So (7, 13) is filled, while (2, 13) in the
  // upper left and (7, 17) in the lower right stay white.
  EXPECT_EQ(GetPixel(dc, 7, 13), kBlack);
  EXPECT_EQ(GetPixel(dc, 2, 13), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 7, 17), RGB(255, 255, 255));
}

TEST_F(MetafileTest, PolyPolygonKeepsItsHoleUnderAlternateFill) {
  struct Case {
    int fillMode;
    COLORREF middle;
  } cases[] = {{ALTERNATE, RGB(255, 255, 255)}, {WINDING, kBlack}};
  for (const Case& c : cases) {
    MemDC dc(12, 12);
    Wmf wmf(2);
    wmf.Pen(PS_NULL, 0, 0).Select(0).SolidBrush(kBlack).Select(1);
    wmf.Rec(0x0106, {c.fillMode});
    // The words are the polygon count, the point count of each polygon, then the points. Both
    // squares run in the same direction, so the middle has winding number 2: even, hence a hole
    // under ALTERNATE, and not zero, hence filled under WINDING. Reversing the inner square would
    // make it 0 and open the hole in both modes.
    wmf.Rec(0x0538, {2, 4, 4, 1, 1, 11, 1, 11, 11, 1, 11, 4, 4, 8, 4, 8, 8, 4, 8});
    ASSERT_TRUE(Play(dc, wmf.Bytes()));
    EXPECT_EQ(GetPixel(dc, 2, 2), kBlack) << c.fillMode;
    EXPECT_EQ(GetPixel(dc, 9, 9), kBlack) << c.fillMode;
    EXPECT_EQ(GetPixel(dc, 6, 6), c.middle) << c.fillMode;
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255)) << c.fillMode;
  }
}

TEST_F(MetafileTest, MappingRecordsPlaceTheDrawing) {
  struct Case {
    const char* name;
    bool callerAnisotropic;  // the caller maps window (6,6) to viewport (12,12)
    // Origins, offsets and extents are stored y first, so {2, 3} moves the viewport by 3 across
    // and 2 down. Scale records hold y denominator, y numerator, x denominator, x numerator: {1,
    // 1, 2, 3} turns the x extent 4 into 4 * 3 / 2 = 6, and a rectangle from x 2 to 4 lands on 3
    // to 6.
    std::vector<std::pair<WORD, std::vector<int>>> mapping;
    int x, y, w, h;
    RECT expected;
  } cases[] = {
      {"none", false, {}, 1, 1, 2, 2, {1, 1, 3, 3}},
      {"extents",
       false,
       {{0x0103, {MM_ANISOTROPIC}}, {0x020C, {10, 10}}, {0x020E, {20, 20}}},
       1,
       1,
       2,
       2,
       {2, 2, 6, 6}},
      {"window origin",
       false,
       {{0x0103, {MM_ANISOTROPIC}}, {0x020C, {10, 10}}, {0x020E, {20, 20}}, {0x020B, {1, 1}}},
       1,
       1,
       2,
       2,
       {0, 0, 4, 4}},
      {"viewport origin", false, {{0x020D, {2, 3}}}, 1, 1, 2, 2, {4, 3, 6, 5}},
      {"offsets", false, {{0x020F, {0, -1}}, {0x0211, {1, 0}}}, 1, 1, 2, 2, {2, 2, 4, 4}},
      {"scaled viewport",
       false,
       {{0x0103, {MM_ANISOTROPIC}}, {0x020C, {4, 4}}, {0x020E, {4, 4}}, {0x0412, {1, 1, 2, 3}}},
       2,
       1,
       2,
       2,
       {3, 1, 6, 3}},
      {"scaled window",
       false,
       {{0x0103, {MM_ANISOTROPIC}}, {0x020C, {4, 4}}, {0x020E, {4, 4}}, {0x0410, {2, 1, 2, 1}}},
       1,
       1,
       1,
       1,
       {2, 2, 4, 4}},
      {"presentation", true, {{0x020B, {0, 0}}, {0x020C, {3, 3}}}, 1, 0, 1, 1, {4, 0, 8, 4}},
  };
  for (const Case& c : cases) {
    MemDC dc(16, 16);
    // The metafile in this case sets just the window, so it depends on the caller's mapping being
    // in force when playback starts. Window extent 3 against the caller's viewport extent 12 gives
    // a scale of 4, which puts the unit square at (1, 0) on 4, 0, 8, 4.
    if (c.callerAnisotropic) {
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExt(dc, 6, 6);
      SetViewportExt(dc, 12, 12);
    }
    Wmf wmf;
    for (const auto& [function, words] : c.mapping) wmf.Rec(function, words);
    wmf.PatBlt(c.x, c.y, c.w, c.h, BLACKNESS);
    ASSERT_TRUE(Play(dc, wmf.Bytes())) << c.name;
    // GetPixel takes logical coordinates, and the caller's anisotropic mapping is back in force
    // after playback. InkBox must count device pixels, so the mapping has to be plain first.
    SetMapMode(dc, MM_TEXT);
    RECT box = InkBox(dc, 16, 16);
    EXPECT_EQ(Show(box), Show(c.expected)) << c.name;
    // The box gives the outer edges alone; this loop makes sure that it is filled without gaps.
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x)
        EXPECT_EQ(GetPixel(dc, x, y), kBlack) << c.name << " " << x << "," << y;
  }
}

TEST_F(MetafileTest, ClipRecordsLimitTheDrawing) {
  MemDC dc(8, 8);
  Wmf wmf;
  wmf.Rec(0x0416, {6, 6, 1, 1});  // IntersectClipRect(1, 1, 6, 6)
  wmf.Rec(0x0415, {4, 4, 3, 3});  // ExcludeClipRect(3, 3, 4, 4)
  wmf.PatBlt(0, 0, 8, 8, BLACKNESS);
  ASSERT_TRUE(Play(dc, wmf.Bytes()));
  std::vector<std::string> expected = {
      "........", ".#####..", ".#####..", ".##.##..",
      ".#####..", ".#####..", "........", "........",
  };
  EXPECT_EQ(Picture(dc, 8, 8), expected);
}

TEST_F(MetafileTest, TheDcIsAsBeforeAfterPlayback) {
  MemDC dc(8, 8);
  SetTextColor(dc, kGreen);
  int callerLevel = SaveDC(dc);
  ASSERT_GT(callerLevel, 0);
  // Selecting a stock pen is the way to learn which pen is selected. It is put back at once, so
  // the handle kept here is the one the DC must hold again after playback.
  HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, pen);
  Wmf wmf(3);
  wmf.Rec(0x0103, {MM_ANISOTROPIC}).Rec(0x020C, {2, 2}).TextColor(kRed).BkMode(TRANSPARENT);
  wmf.Pen(PS_SOLID, 3, kRed).Select(0).SolidBrush(kBlue).Select(1).Font(-20, "Arial").Select(2);
  wmf.Rec(0x0416, {2, 2, 1, 1});
  // This is the one save the metafile has made when the restores begin. The first -1 uses it up;
  // the second -1 and the -3 then ask for more levels than the metafile owns, and the 1 is an
  // absolute level, which is the caller's own if SaveDC returned 1 above.
  wmf.Rec(0x001E, {});
  // Restores beyond the metafile's own saves must not reach the caller's.
  wmf.Rec(0x0127, {-1}).Rec(0x0127, {-1}).Rec(0x0127, {-3}).Rec(0x0127, {1});
  // These two saves are left open on purpose: playback has to unwind them itself for the checks
  // below to hold.
  wmf.Rec(0x001E, {}).Rec(0x001E, {});
  ASSERT_TRUE(Play(dc, wmf.Bytes()));
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_EQ(GetTextColor(dc), kGreen);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), pen);
  RECT all{0, 0, 8, 8};
  // The metafile clipped the DC to the single pixel at (1, 1). Filling the whole bitmap shows that
  // this clip is gone, since otherwise the ink box would be smaller than the DC.
  FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(Show(InkBox(dc, 8, 8)), Show(all));
  EXPECT_TRUE(RestoreDC(dc, callerLevel));
}

TEST_F(MetafileTest, ObjectsOfTheMetafileAreFreed) {
  MemDC dc(8, 8);
  std::size_t before = LiveObjects();
  std::vector<BYTE> dib = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,   0, 0,
                           0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 255, 0, 0};
  std::vector<BYTE> brush;
  Wmf::Put16(brush, BS_DIBPATTERN);
  Wmf::Put16(brush, DIB_RGB_COLORS);
  brush.insert(brush.end(), dib.begin(), dib.end());
  Wmf wmf(6);
  wmf.Pen(PS_SOLID, 1, kRed).Select(0).SolidBrush(kBlue).Select(1).Font(-12, "Arial").Select(2);
  // The palette takes slot 3, after pen, brush and font, and is selected and realized by records
  // of its own. The DIB pattern brush below therefore lands in slot 4.
  wmf.Rec(0x00F7, {0x0300, 2, Lo(kRed), Hi(kRed), Lo(kBlue), Hi(kBlue)}).Rec(0x0234, {3});
  wmf.Rec(0x0035, {});
  wmf.RecBytes(0x0142, brush).Select(4);
  wmf.PatBlt(0, 0, 2, 2, PATCOPY);
  // Slot 1 is free again after the delete, and the new brush takes it. Nothing in the metafile
  // deletes that brush or the selected objects, so the count below matches only if playback frees
  // what is left in the table.
  wmf.Delete(1).SolidBrush(kRed);
  ASSERT_TRUE(Play(dc, wmf.Bytes()));
  EXPECT_EQ(GetPixel(dc, 1, 1), kGreen);
  EXPECT_EQ(LiveObjects(), before);

  // More objects than the table holds: the extra ones are not kept.
  Wmf full(1);
  // With one slot, red takes it and green and blue find none. Slot 0 must still hold red, and the
  // two brushes that were not kept must not stay alive.
  full.SolidBrush(kRed).SolidBrush(kGreen).SolidBrush(kBlue).Select(0);
  full.PatBlt(0, 0, 8, 8, PATCOPY);
  ASSERT_TRUE(Play(dc, full.Bytes()));
  EXPECT_EQ(GetPixel(dc, 4, 4), kRed);
  EXPECT_EQ(LiveObjects(), before);
}

TEST_F(MetafileTest, CreatedObjectsTakeTheLowestFreeSlot) {
  MemDC dc(6, 3);
  Wmf wmf(3);
  // A region the player does not make still takes slot 0.
  wmf.Rec(0x06FF, {0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Slots by now: region 0, red 1, green 2. Deleting 0 frees the lowest slot and blue moves in, so
  // selecting 0, 1, 2 paints blue, red, green. If the region took no slot, red and green would sit
  // one lower and the stripes would differ.
  wmf.SolidBrush(kRed).SolidBrush(kGreen).Delete(0).SolidBrush(kBlue);
  wmf.Select(0).PatBlt(0, 0, 2, 3, PATCOPY);
  wmf.Select(1).PatBlt(2, 0, 2, 3, PATCOPY);
  wmf.Select(2).PatBlt(4, 0, 2, 3, PATCOPY);
  ASSERT_TRUE(Play(dc, wmf.Bytes()));
  EXPECT_EQ(Picture(dc, 6, 3), std::vector<std::string>(3, "bbrrgg"));
}

TEST_F(MetafileTest, UnknownRecordsAreSkipped) {
  MemDC dc(4, 4);
  Wmf wmf;
  wmf.Rec(0x0626, {15, 4, 1, 2}).Rec(0x0999, {1, 2, 3}).Rec(0x0105, {0}).Rec(0x0777, {});
  // This rectangle appears in the right place only if the player stepped over each record before
  // it by exactly its size.
  wmf.PatBlt(1, 1, 2, 2, BLACKNESS);
  ASSERT_TRUE(Play(dc, wmf.Bytes()));
  EXPECT_EQ(Show(InkBox(dc, 4, 4)), Show(RECT{1, 1, 3, 3}));
}

TEST_F(MetafileTest, TextOutDrawsInTheTextColour) {
  MemDC dc(60, 30);
  Wmf wmf(1);
  wmf.Font(-16, "Arial").Select(0).TextColor(kBlack).BkMode(TRANSPARENT);
  std::vector<BYTE> p;
  Wmf::Put16(p, 3);
  // Three characters get a padding byte, so that the y and x words after the text start on a word
  // boundary. The count stays 3, and y comes before x.
  p.insert(p.end(), {'H', 'I', 'H', 0});
  Wmf::Put16(p, 5);
  Wmf::Put16(p, 4);
  wmf.RecBytes(0x0521, p);
  ASSERT_TRUE(Play(dc, wmf.Bytes()));
  RECT box = InkBox(dc, 60, 30);
  EXPECT_GE(box.left, 4);
  EXPECT_GE(box.top, 5);
  EXPECT_LE(box.bottom, 5 + 20);
  EXPECT_GT(box.right - box.left, 15) << Show(box);
  int black = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) black += GetPixel(dc, x, y) == kBlack;
  EXPECT_GT(black, 10);
}

std::vector<BYTE> ExtTextParams(int x, int y, UINT options, const RECT* rect, const char* text,
                                const std::vector<int>& dx) {
  std::vector<BYTE> p;
  int count = static_cast<int>(std::strlen(text));
  // The rectangle is present only if the caller passes one, and the options must then say so with
  // ETO_OPAQUE or ETO_CLIPPED, as they tell the player whether four more words come before the
  // text. The text's padding byte is not part of the count, and the spacing words follow it.
  for (int w : {y, x, count, static_cast<int>(options)}) Wmf::Put16(p, w);
  if (rect)
    for (int w : {static_cast<int>(rect->left), static_cast<int>(rect->top),
                  static_cast<int>(rect->right), static_cast<int>(rect->bottom)})
      Wmf::Put16(p, w);
  p.insert(p.end(), text, text + count);
  if (count % 2) p.push_back(0);
  for (int d : dx) Wmf::Put16(p, d);
  return p;
}

TEST_F(MetafileTest, ExtTextOutFillsClipsAndSpaces) {
  MemDC dc(80, 40);
  Wmf wmf(1);
  wmf.Font(-16, "Arial").Select(0).TextColor(kBlack).BkColor(kRed);
  RECT opaque{0, 0, 30, 20};
  wmf.RecBytes(0x0A32, ExtTextParams(2, 2, ETO_OPAQUE, &opaque, "I", {}));
  RECT clip{40, 0, 44, 20};
  // From here the background must stay unpainted: an opaque red text cell would count as ink and
  // spoil the checks for white between and beside the letters.
  wmf.BkMode(TRANSPARENT);
  wmf.RecBytes(0x0A32, ExtTextParams(40, 2, ETO_CLIPPED, &clip, "HHH", {}));
  wmf.RecBytes(0x0A32, ExtTextParams(2, 22, 0, nullptr, "HH", {30, 30}));
  ASSERT_TRUE(Play(dc, wmf.Bytes()));
  EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
  EXPECT_EQ(GetPixel(dc, 29, 19), kRed);
  EXPECT_EQ(GetPixel(dc, 30, 19), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 29, 20), RGB(255, 255, 255));
  EXPECT_TRUE(InkIn(dc, 40, 0, 44, 20));
  EXPECT_FALSE(InkIn(dc, 44, 0, 80, 20));
  // The second H starts 30 units after the first, with white between.
  EXPECT_TRUE(InkIn(dc, 2, 22, 16, 40));
  EXPECT_FALSE(InkIn(dc, 18, 22, 31, 40));
  EXPECT_TRUE(InkIn(dc, 32, 22, 46, 40));
}

// A 2x2 DIB, bottom-up: blue, green below; red, black above.
std::vector<BYTE> FourColourDib() {
  std::vector<BYTE> d = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
                         0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0};
  // Pixels are stored blue, green, red. Two of them take 6 bytes, and two zeros fill the row up to
  // the required multiple of four.
  d.insert(d.end(), {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0});
  return d;
}

// The same picture as 1 bpp with a red/blue table: 1 is blue.
std::vector<BYTE> MonoDib() {
  std::vector<BYTE> d = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0,
                         0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  d.insert(d.end(), {0, 0, 255, 0, 255, 0, 0, 0});
  // The bottom row comes first. 0x40 has bits 0, 1 and gives red, blue; 0x80 has bits 1, 0 and
  // gives blue, red above it. Each row fills four bytes.
  d.insert(d.end(), {0x40, 0, 0, 0, 0x80, 0, 0, 0});
  return d;
}

std::vector<BYTE> WithDib(const std::vector<int>& words, const std::vector<BYTE>& dib) {
  std::vector<BYTE> p;
  for (int w : words) Wmf::Put16(p, w);
  p.insert(p.end(), dib.begin(), dib.end());
  return p;
}

// A 2x2 device bitmap, 1 bpp, top-down: a set bit over a clear one, then
// the other way round.
std::vector<BYTE> MonoBitmap() {
  std::vector<BYTE> b;
  for (int w : {0, 2, 2, 2}) Wmf::Put16(b, w);
  // Unlike a DIB, this has rows padded to two bytes and no colour table. A clear bit is drawn in
  // the text colour and a set bit in the background colour, so with red text on blue 0x80 becomes
  // blue, red.
  b.insert(b.end(), {1, 1, 0, 0, 0, 0, 0x80, 0, 0x40, 0});
  return b;
}

// A 1x1 red DIB, 24 bpp.
std::vector<BYTE> RedPixelDib() {
  std::vector<BYTE> d = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
                         0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0};
  d.insert(d.end(), {0, 0, 255, 0});
  return d;
}

// The picture records draw their pictures. The work of a DIB blit is sized
// by the DIB, cut to the source rectangle: a one-pixel picture drawn 30000
// pixels wide from a record of 66 bytes costs what it shows, and a source
// rectangle reaching past the DIB shows the DIB where the whole rectangle
// puts it.
TEST_F(MetafileTest, PictureRecordsDrawThePicture) {
  const std::vector<std::string> kStretched = {
      "......", ".rr##.", ".rr##.", ".bbgg.", ".bbgg.", "......",
  };
  const std::vector<std::string> kOneToOne = {
      "......", ".r#...", ".bg...", "......", "......", "......",
  };
  std::vector<BYTE> dib = FourColourDib();
  const std::vector<BYTE> red = RedPixelDib();
  const std::string all = "rrrrrr";
  struct Case {
    const char* name;
    WORD function;
    // Source and destination sizes and positions are stored height before width and y before x. In
    // the case with y at -29999, the 1x1 DIB is the bottom row of a source 30000 high, so it lands
    // on -29999 + 29999 = 0, the top row of the DC. In the 3x3 case from (-1, -1), each source
    // pixel covers 2x2, which puts the DIB on columns and rows 2 and 3.
    std::vector<BYTE> params;
    std::vector<std::string> expected;
  } cases[] = {
      {"StretchDIBits", 0x0F43,
       WithDib({Lo(SRCCOPY), Hi(SRCCOPY), DIB_RGB_COLORS, 2, 2, 0, 0, 4, 4, 1, 1}, dib),
       kStretched},
      {"DIBStretchBlt", 0x0B41, WithDib({Lo(SRCCOPY), Hi(SRCCOPY), 2, 2, 0, 0, 4, 4, 1, 1}, dib),
       kStretched},
      {"DIBBitBlt", 0x0940, WithDib({Lo(SRCCOPY), Hi(SRCCOPY), 0, 0, 2, 2, 1, 1}, dib), kOneToOne},
      {"SetDIBitsToDevice", 0x0D33, WithDib({DIB_RGB_COLORS, 2, 0, 0, 0, 2, 2, 1, 1}, dib),
       kOneToOne},
      {"1 bpp with colours",
       0x0F43,
       WithDib({Lo(SRCCOPY), Hi(SRCCOPY), DIB_RGB_COLORS, 2, 2, 0, 0, 4, 4, 1, 1}, MonoDib()),
       {"......", ".bbrr.", ".bbrr.", ".rrbb.", ".rrbb.", "......"}},
      {"StretchBlt of a device bitmap in the text and background colours",
       0x0B23,
       WithDib({Lo(SRCCOPY), Hi(SRCCOPY), 2, 2, 0, 0, 4, 4, 1, 1}, MonoBitmap()),
       {"......", ".bbrr.", ".bbrr.", ".rrbb.", ".rrbb.", "......"}},
      {"BitBlt of a device bitmap",
       0x0922,
       WithDib({Lo(SRCCOPY), Hi(SRCCOPY), 0, 1, 2, 1, 2, 3}, MonoBitmap()),
       {"......", "......", "...r..", "...b..", "......", "......"}},
      {"DIBBitBlt without a bitmap",
       0x0940,
       WithDib({Lo(BLACKNESS), Hi(BLACKNESS), 0, 0, 0, 2, 3, 2, 1}, {}),
       {"......", "......", ".###..", ".###..", "......", "......"}},
      {"a DIB shorter than its rows", 0x0F43,
       WithDib({Lo(SRCCOPY), Hi(SRCCOPY), DIB_RGB_COLORS, 2, 2, 0, 0, 4, 4, 1, 1},
               std::vector<BYTE>(dib.begin(), dib.end() - 4)),
       std::vector<std::string>(6, "......")},
      {"StretchDIBits 1x1 to 30000x30000", 0x0F43,
       WithDib({Lo(SRCCOPY), Hi(SRCCOPY), DIB_RGB_COLORS, 1, 1, 0, 0, 30000, 30000, 0, 0}, red),
       std::vector<std::string>(6, all)},
      {"StretchDIBits from 30000x30000 of a 1x1 DIB", 0x0F43,
       WithDib({Lo(SRCCOPY), Hi(SRCCOPY), DIB_RGB_COLORS, 30000, 30000, 0, 0, 6, 6, 0, 0}, red),
       std::vector<std::string>(6, "......")},
      {"StretchDIBits with the DIB in the middle of its source", 0x0F43,
       WithDib({Lo(SRCCOPY), Hi(SRCCOPY), DIB_RGB_COLORS, 3, 3, -1, -1, 6, 6, 0, 0}, red),
       {"......", "......", "..rr..", "..rr..", "......", "......"}},
      {"DIBStretchBlt 1x1 to 30000x30000", 0x0B41,
       WithDib({Lo(SRCCOPY), Hi(SRCCOPY), 1, 1, 0, 0, 30000, 30000, 0, 0}, red),
       std::vector<std::string>(6, all)},
      {"SetDIBitsToDevice 30000x30000 of a 1x1 DIB", 0x0D33,
       WithDib({DIB_RGB_COLORS, 1, 0, 0, 0, 30000, 30000, -29999, 0}, red),
       {"r.....", "......", "......", "......", "......", "......"}},
      {"SetDIBitsToDevice of a source beside the DIB", 0x0D33,
       WithDib({DIB_RGB_COLORS, 1, 0, 0, 5, 2, 2, 0, 0}, red), std::vector<std::string>(6, "......")},
  };
  for (const Case& c : cases) {
    MemDC dc(6, 6);
    Wmf wmf;
    wmf.TextColor(kRed).BkColor(kBlue).RecBytes(c.function, c.params);
    // Playback must succeed in all cases, including the DIB that lacks its last row: that picture
    // is left out, but the metafile does not fail.
    ASSERT_TRUE(Play(dc, wmf.Bytes())) << c.name;
    EXPECT_EQ(Picture(dc, 6, 6), c.expected) << c.name;
  }
}

TEST_F(MetafileTest, PlaceableHeaderAndMetafileHandles) {
  Wmf wmf;
  wmf.PatBlt(1, 1, 2, 2, BLACKNESS);
  std::vector<BYTE> plain = wmf.Bytes();
  // These are the bytes of the placeable key 0x9AC6CDD7, low byte first. The header is 22 bytes
  // long and the rest stays zero, so playback is expected without a usable bounding box or
  // checksum.
  std::vector<BYTE> placeable = {0xD7, 0xCD, 0xC6, 0x9A};
  placeable.resize(22, 0);
  placeable.insert(placeable.end(), plain.begin(), plain.end());
  {
    MemDC dc(4, 4);
    EXPECT_TRUE(Play(dc, placeable));
    EXPECT_EQ(Show(InkBox(dc, 4, 4)), Show(RECT{1, 1, 3, 3}));
  }
  MemDC dc(4, 4);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(plain.size()));
  std::memcpy(GlobalLock(block), plain.data(), plain.size());
  GlobalUnlock(block);
  // The test goes on through the metafile handle and does not free the block itself. The later
  // checks need this order: a bad DC is refused while the metafile is still valid, and a good DC
  // is refused once it is deleted.
  HMETAFILE metafile = SetMetaFileBits(block);
  ASSERT_TRUE(metafile);
  EXPECT_TRUE(PlayMetaFile(dc, metafile));
  EXPECT_EQ(Show(InkBox(dc, 4, 4)), Show(RECT{1, 1, 3, 3}));
  EXPECT_FALSE(PlayMetaFile(HDC(0xFFF0), metafile));
  EXPECT_TRUE(DeleteMetaFile(metafile));
  EXPECT_FALSE(PlayMetaFile(dc, metafile));
}

// Damage applied to a valid metafile whose first record is a PatBlt.
struct Damage {
  const char* name;
  void (*apply)(std::vector<BYTE>& bytes);
};

// The offset is in bytes but the size is in words, written low byte first as the record head
// stores it.
void SetRecordSize(std::vector<BYTE>& b, std::size_t at, DWORD size) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(size >> (8 * i));
}

TEST_F(MetafileTest, DamagedMetafilesStopWithFalse) {
  constexpr std::size_t kFirst = 18;  // the first record
  const Damage damages[] = {
      {"record size past the end", [](std::vector<BYTE>& b) { SetRecordSize(b, kFirst, 1000); }},
      {"record size 0", [](std::vector<BYTE>& b) { SetRecordSize(b, kFirst, 0); }},
      {"record size below its head", [](std::vector<BYTE>& b) { SetRecordSize(b, kFirst, 2); }},
      {"largest record size", [](std::vector<BYTE>& b) { SetRecordSize(b, kFirst, 0xFFFFFFFFu); }},
      {"huge object count",
       [](std::vector<BYTE>& b) {
         // Bytes 10 and 11 hold the object count, low byte first, so this makes it 0xEA60, or
         // 60000, in a metafile of 42 bytes. The next case shows that 40 is also refused when
         // there are just two records.
         b[10] = 0x60;
         b[11] = 0xEA;
       }},
      {"more objects than records", [](std::vector<BYTE>& b) { b[10] = 40; }},
      {"header size", [](std::vector<BYTE>& b) { b[2] = 12; }},
      {"version", [](std::vector<BYTE>& b) { b[5] = 0x05; }},
      {"type", [](std::vector<BYTE>& b) { b[0] = 7; }},
      {"header cut short", [](std::vector<BYTE>& b) { b.erase(b.begin() + 12, b.end()); }},
      {"no end record", [](std::vector<BYTE>& b) { b.erase(b.end() - 6, b.end()); }},
      {"end record cut", [](std::vector<BYTE>& b) { b.erase(b.end() - 2, b.end()); }},
      {"record parameters cut", [](std::vector<BYTE>& b) { SetRecordSize(b, kFirst, 5); }},
  };
  for (const Damage& d : damages) {
    MemDC dc(4, 4);
    Wmf wmf;
    wmf.PatBlt(1, 1, 2, 2, BLACKNESS);
    std::vector<BYTE> bytes = wmf.Bytes();
    d.apply(bytes);
    // The result alone is checked, because a metafile without its end record may have drawn its
    // rectangle before the damage is reached.
    EXPECT_FALSE(Play(dc, bytes)) << d.name;
  }
  MemDC dc(4, 4);
  EXPECT_FALSE(platform::gdi::PlayMetaFileBytes(dc, nullptr, 0));
}

TEST_F(MetafileTest, RecordsWhoseCountsOverrunStopPlayback) {
  std::vector<std::pair<const char*, Wmf>> cases;
  // Fifty points are announced and two follow. The other cases work alike, promising more than the
  // record holds or, for the pen and the font, ending before the fixed fields do. Each builder is
  // copied into the list before the temporary goes away.
  cases.emplace_back("polygon count", Wmf().Rec(0x0324, {50, 1, 1, 2, 2}));
  cases.emplace_back("polypolygon counts", Wmf().Rec(0x0538, {2, 0xFFFF, 0xFFFF, 1, 1}));
  cases.emplace_back("polypolygon count", Wmf().Rec(0x0538, {0x7FFF, 3}));
  cases.emplace_back("text count", Wmf().Rec(0x0521, {200, 0x4141, 1, 1}));
  cases.emplace_back("text count negative", Wmf().Rec(0x0521, {-2, 0x4141, 1, 1}));
  cases.emplace_back("exttext rect", Wmf().Rec(0x0A32, {1, 1, 0, ETO_OPAQUE, 0}));
  cases.emplace_back("exttext count", Wmf().Rec(0x0A32, {1, 1, 90, 0, 0x4141}));
  cases.emplace_back("pen", Wmf(1).Rec(0x02FA, {0, 1}));
  cases.emplace_back("font", Wmf(1).Rec(0x02FB, {10, 0, 0}));
  cases.emplace_back("palette", Wmf(1).Rec(0x00F7, {0x300, 400, 0, 0}));
  cases.emplace_back("stretchdib header", Wmf().Rec(0x0F43, {0, 0, 0}));
  for (auto& [name, wmf] : cases) {
    MemDC dc(4, 4);
    // A sound record follows the bad one. If the player merely skipped the bad record, this would
    // turn the DC black, so a white DC proves that playback stopped.
    wmf.PatBlt(0, 0, 4, 4, BLACKNESS);
    EXPECT_FALSE(Play(dc, wmf.Bytes())) << name;
    EXPECT_EQ(Show(InkBox(dc, 4, 4)), Show(RECT{0, 0, 0, 0})) << name;
  }
  // What came before the damaged record stays drawn.
  MemDC dc(4, 4);
  Wmf wmf;
  wmf.PatBlt(1, 1, 2, 2, BLACKNESS).Rec(0x0324, {9});
  EXPECT_FALSE(Play(dc, wmf.Bytes()));
  EXPECT_EQ(Show(InkBox(dc, 4, 4)), Show(RECT{1, 1, 3, 3}));
}

// Long metafiles play; one that runs on past the cap on records is cut off.
TEST_F(MetafileTest, EndlessRecordsAreCut) {
  struct Case {
    std::size_t records;
    bool played;
  } cases[] = {{100000, true}, {300000, false}};
  for (const Case& c : cases) {
    MemDC dc(2, 2);
    std::vector<BYTE> records;
    records.reserve(6 * c.records);
    for (std::size_t i = 0; i < c.records; ++i) {
      // The smallest possible record: three words, no parameters, and a function the player skips.
      // The size field is right, so nothing but the number of records can make playback fail.
      Wmf::Put32(records, 3);
      Wmf::Put16(records, 0x0777);
    }
    Wmf wmf;
    wmf.Raw(records);
    EXPECT_EQ(Play(dc, wmf.Bytes()), c.played) << c.records;
  }
}

// A metafile with a record of every kind the player draws, damaged one
// byte at a time and cut at every length: playback may stop, but never
// reads outside the bytes or leaves an object behind.
TEST_F(MetafileTest, EveryByteDamagedAndEveryLengthCut) {
  Wmf wmf(6);
  wmf.Rec(0x0103, {MM_ANISOTROPIC}).Rec(0x020C, {8, 8}).Rec(0x020E, {8, 8});
  wmf.Rec(0x020B, {0, 0}).Rec(0x0410, {1, 1, 1, 1}).Rec(0x001E, {});
  // Slots 0 to 4 go to pen, brush, font, palette and pattern brush in that order, which the
  // Select, palette and Delete records rely on. The extents above map 8 to 8, so the mapping
  // records take part without moving anything.
  wmf.Pen(PS_DASH, 1, kRed).Select(0).SolidBrush(kBlue).Select(1).Font(-6, "Arial").Select(2);
  wmf.Rec(0x00F7, {0x0300, 1, Lo(kGreen), Hi(kGreen)}).Rec(0x0234, {3}).Rec(0x0035, {});
  wmf.RecBytes(0x0142, WithDib({BS_DIBPATTERN, DIB_RGB_COLORS}, MonoDib())).Select(4);
  wmf.Rec(0x0416, {7, 7, 0, 0}).Rect(0, 0, 5, 5).Rec(0x061C, {2, 2, 6, 6, 1, 1});
  wmf.Rec(0x0830, {0, 4, 4, 8, 8, 8, 0, 0}).Rec(0x0324, {3, 0, 0, 4, 0, 0, 4});
  wmf.Rec(0x0538, {2, 3, 3, 0, 0, 6, 0, 0, 6, 1, 1, 3, 1, 1, 3});
  wmf.RecBytes(0x0521, {1, 0, 'A', 0, 1, 0, 1, 0});
  const RECT opaque{1, 1, 6, 4};
  wmf.RecBytes(0x0A32, ExtTextParams(1, 1, ETO_OPAQUE, &opaque, "AB", {3, 3}));
  wmf.RecBytes(0x0F43, WithDib({Lo(SRCCOPY), Hi(SRCCOPY), DIB_RGB_COLORS, 2, 2, 0, 0, 4, 4, 1, 1},
                               FourColourDib()));
  wmf.RecBytes(0x0D33, WithDib({DIB_RGB_COLORS, 2, 0, 0, 0, 2, 2, 1, 1}, MonoDib()));
  wmf.RecBytes(0x0B23, WithDib({Lo(SRCCOPY), Hi(SRCCOPY), 2, 2, 0, 0, 4, 4, 1, 1}, MonoBitmap()));
  wmf.Rec(0x0127, {-1}).Delete(1).Rec(0x0213, {7, 7});
  const std::vector<BYTE> good = wmf.Bytes();
  MemDC dc(8, 8);
  std::size_t before = LiveObjects();
  ASSERT_TRUE(Play(dc, good));
  for (std::size_t at = 0; at < good.size(); ++at) {
    // In the high byte of a word, 0xFF makes a negative or very large number and 0x7F a large
    // positive one, while 0x00 removes sizes and counts.
    for (BYTE value : {BYTE{0x00}, BYTE{0xFF}, BYTE{0x7F}}) {
      std::vector<BYTE> bad = good;
      bad[at] = value;
      // The result is not checked, since some changes, such as one to a colour byte, leave a valid
      // metafile.
      Play(dc, bad);
    }
    std::vector<BYTE> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at));
    // Any shorter length loses at least part of the end record, so playback must report failure,
    // including at length 0.
    EXPECT_FALSE(Play(dc, cut)) << at;
  }
  // One comparison after all the runs is enough, because a leak from any of them would still show
  // in the count.
  EXPECT_EQ(LiveObjects(), before);
}

}  // namespace
}  // namespace gditest
