// Fonts and text: Windows face names reach installed fonts, metrics are
// integers that stay the same for one font file (Liberation Mono stands in
// for "Courier New"), widths and extents agree with what is drawn,
// alignment, opaque fills, DrawText, enumeration.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gdi_test_support.h"

namespace gditest {
namespace {

using TextTest = GdiTest;

// A negative height sets the em height, a positive one the height of the whole character cell. The
// caller owns the font and has to delete it.
HFONT Font(int height, const char* face, int weight = FW_NORMAL) {
  return CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 1, 0, face);
}

// Selects a font for one scope and owns it. The destructor puts the old font back first, so that
// the new one is no longer in use when it is deleted. Declare it after its MemDC, so that it is
// destroyed while the DC still exists, and do not copy it, or the font would be deleted twice.
struct Selected {
  HDC dc;
  HFONT font;
  HGDIOBJ old;
  Selected(HDC d, HFONT f) : dc(d), font(f), old(SelectObject(d, f)) {}
  ~Selected() {
    SelectObject(dc, old);
    DeleteObject(font);
  }
};

// The rows and columns that hold pixels other than white.
RECT Ink(const MemDC& m, int w, int h) {
  // Starts inside out, so that the first inked pixel sets all four sides. Right and bottom are
  // exclusive; a blank bitmap returns {w, h, -1, -1}.
  RECT r{w, h, -1, -1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (GetPixel(m, x, y) != RGB(255, 255, 255)) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
      }
  return r;
}

TEST_F(TextTest, CourierNewMetricsAreExactIntegers) {
  MemDC m(10, 10);
  // An em height of 13 in a cell of 15 leaves the internal leading of 2, and ascent 11 plus
  // descent 4 make up the same 15.
  Selected s(m, Font(-13, "Courier New"));
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(m, &tm));
  EXPECT_EQ(tm.tmHeight, 15);
  EXPECT_EQ(tm.tmAscent, 11);
  EXPECT_EQ(tm.tmDescent, 4);
  EXPECT_EQ(tm.tmInternalLeading, 2);
  EXPECT_EQ(tm.tmExternalLeading, 0);
  EXPECT_EQ(tm.tmAveCharWidth, 8);
  EXPECT_EQ(tm.tmOverhang, 0);
  EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "the bit set means a variable pitch";
  EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_MODERN);
  char face[40];
  // The returned length leaves out the terminating zero: "Courier New" has 11 characters.
  EXPECT_EQ(GetTextFace(m, sizeof face, face), 11);
  EXPECT_STREQ(face, "Courier New");
  int widths[256];
  ASSERT_TRUE(GetCharWidth(m, 0, 255, widths));
  for (int c = 32; c < 256; ++c) EXPECT_EQ(widths[c], 8) << c;
  // The width is in the low word and the height in the high word: three cells of 8 give 24. With
  // no characters the width is 0, but the height remains that of the font.
  EXPECT_EQ(GetTextExtent(m, "abc", 3), MAKELONG(24, 15));
  EXPECT_EQ(GetTextExtent(m, "abc", 0), MAKELONG(0, 15));
}

TEST_F(TextTest, ArialReachesAMetricCompatibleFace) {
  MemDC m(10, 10);
  // The upper-case name has to find the face as well.
  Selected s(m, Font(-16, "ARIAL", FW_BOLD));
  TEXTMETRIC tm;
  GetTextMetrics(m, &tm);
  EXPECT_EQ(tm.tmHeight, 17);
  EXPECT_EQ(tm.tmAscent, 14);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  int widths[256];
  GetCharWidth(m, 0, 255, widths);
  EXPECT_EQ(widths['W'], 15);
  EXPECT_EQ(widths['i'], 4);
  const char* sample = "Dok 00000 / 00000";
  int sum = 0;
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed. That
  // the sum equals the extent means no kerning or other adjustment between characters.
  for (const char* p = sample; *p; ++p) sum += widths[static_cast<BYTE>(*p)];
  EXPECT_EQ(LOWORD(GetTextExtent(m, sample, 17)), sum);
  EXPECT_EQ(LOWORD(GetTextExtent(m, "\x80", 1)), widths[0x80]) << "the euro sign of Windows-1252";
  EXPECT_GT(widths[0x80], 0);
}

TEST_F(TextTest, PositiveHeightIsTheCellHeight) {
  MemDC m(10, 10);
  for (int h : {12, 16, 20, 33}) {
    Selected s(m, Font(h, "Times New Roman"));
    TEXTMETRIC tm;
    GetTextMetrics(m, &tm);
    // The size has to be chosen so that rounded ascent and descent fill the cell, so one pixel of
    // difference is allowed: 33 may come out as 32 to 34.
    EXPECT_NEAR(tm.tmHeight, h, 1) << h;
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  }
}

TEST_F(TextTest, AlignmentPlacesTheBaseline) {
  MemDC m(60, 40);
  Selected s(m, Font(-13, "Courier New"));
  SetBkMode(m, TRANSPARENT);
  SetTextAlign(m, TA_BASELINE | TA_LEFT);
  TextOut(m, 5, 20, "Hxg", 3);
  RECT ink = Ink(m, 60, 40);
  // At this size the ascent is 11, the descent 4 and each cell 8 wide, so three characters with
  // the baseline at 20 must stay within rows 9 to 23 and columns 5 to 28.
  EXPECT_GE(ink.top, 20 - 11);
  EXPECT_LE(ink.bottom, 20 + 4);
  EXPECT_LT(ink.top, 20) << "capitals stand on the baseline";
  EXPECT_GT(ink.bottom, 20) << "the g hangs below it";
  EXPECT_GE(ink.left, 5);
  EXPECT_LE(ink.right, 5 + 24);
  RECT all{0, 0, 60, 40};
  // Wipes the first text, or Ink would measure both together.
  FillRect(m, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  SetTextAlign(m, TA_TOP | TA_RIGHT);
  TextOut(m, 50, 0, "Hxg", 3);
  RECT right = Ink(m, 60, 40);
  EXPECT_LE(right.right, 50);
  EXPECT_GE(right.left, 50 - 24);
  // With the baseline at 20 the cell began at row 20 - 11 = 9; now it begins at row 0. The same
  // glyphs must therefore sit exactly 9 rows higher.
  EXPECT_EQ(right.top - 0, ink.top - 9) << "TA_TOP moves the text down by its ascent";
}

TEST_F(TextTest, OpaqueFillsAndColoursReadBack) {
  MemDC m(40, 20);
  Selected s(m, Font(-13, "Courier New"));
  // The setters return the previous colour, which here shows the defaults of a new DC: black on
  // white.
  EXPECT_EQ(SetTextColor(m, RGB(200, 0, 0)), RGB(0, 0, 0));
  EXPECT_EQ(SetBkColor(m, RGB(0, 0, 200)), RGB(255, 255, 255));
  EXPECT_EQ(GetTextColor(m), RGB(200, 0, 0));
  RECT rc{2, 2, 30, 10};
  EXPECT_TRUE(ExtTextOut(m, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr));
  EXPECT_EQ(GetPixel(m, 2, 2), RGB(0, 0, 200));
  EXPECT_EQ(GetPixel(m, 29, 9), RGB(0, 0, 200));
  EXPECT_EQ(GetPixel(m, 30, 9), RGB(255, 255, 255)) << "n = 0 only fills the rectangle";
  // Spans the whole bitmap and is used to wipe it between the steps.
  RECT none{0, 0, 40, 20};
  FillRect(m, &none, HBRUSH(GetStockObject(WHITE_BRUSH)));
  // Underscores leave the top row free of ink, so row 0 shows the background alone. Two cells of 8
  // pixels end at column 15.
  TextOut(m, 0, 0, "__", 2);
  EXPECT_EQ(GetPixel(m, 15, 0), RGB(0, 0, 200)) << "opaque mode fills the character cells";
  EXPECT_EQ(GetPixel(m, 16, 0), RGB(255, 255, 255));
  RECT clip{0, 0, 4, 20};
  FillRect(m, &none, HBRUSH(GetStockObject(WHITE_BRUSH)));
  // The mode is still opaque, so Ink counts the cell background as well as the glyphs: the clip
  // rectangle has to hold back both.
  ExtTextOut(m, 0, 0, ETO_CLIPPED, &clip, "MMMM", 4, nullptr);
  RECT ink = Ink(m, 40, 20);
  EXPECT_LE(ink.right, 4);
}

TEST_F(TextTest, DrawTextMeasuresWrapsAndAligns) {
  MemDC m(200, 100);
  Selected s(m, Font(-13, "Courier New"));
  RECT r{0, 0, 200, 0};
  // DT_CALCRECT draws nothing and writes the size needed into the rectangle, here one line of 15
  // and five visible characters of 8.
  EXPECT_EQ(DrawText(m, "&Datei", -1, &r, DT_CALCRECT | DT_SINGLELINE), 15);
  EXPECT_EQ(r.right, 40) << "the prefix mark takes no room";
  RECT narrow{0, 0, 60, 100};
  // A width of 60 has room for seven characters. "eins zwei" would need nine, so each word takes a
  // line of its own: 3 * 15 = 45.
  EXPECT_EQ(DrawText(m, "eins zwei drei", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 45);
  RECT centred{0, 0, 100, 30};
  SetBkMode(m, TRANSPARENT);
  // Two characters are 16 wide, so they begin at (100 - 16) / 2 = 42 and end at 58; the line of 15
  // begins at (30 - 15) / 2 = 7, rounded down.
  DrawText(m, "XX", 2, &centred, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  RECT ink = Ink(m, 200, 100);
  EXPECT_GE(ink.left, 42);
  EXPECT_LE(ink.right, 58);
  EXPECT_GE(ink.top, 7);
}

// Gathers names and types in the vector whose address comes in through the LPARAM. Bit 0x100 is
// added to the type when the metrics have a height, so that the test can check it later. Returning
// 0 ends the enumeration, which bounds it at 1000 faces.
int CollectFaces(const LOGFONT* lf, const TEXTMETRIC* tm, int type, LPARAM data) {
  auto* out = reinterpret_cast<std::vector<std::pair<std::string, int>>*>(data);
  out->push_back({lf->lfFaceName, type | (tm->tmHeight > 0 ? 0x100 : 0)});
  return out->size() < 1000 ? 1 : 0;
}

// Counts its calls through the LPARAM and asks for a stop on the third.
int StopAfterThree(const LOGFONT*, const TEXTMETRIC*, int, LPARAM data) {
  return ++*reinterpret_cast<int*>(data) < 3 ? 1 : 0;
}

TEST_F(TextTest, EnumFontsOffersEachFaceOnce) {
  MemDC m(2, 2);
  std::vector<std::pair<std::string, int>> faces;
  EnumFonts(m, nullptr, CollectFaces, reinterpret_cast<LPARAM>(&faces));
  ASSERT_GE(faces.size(), 4u);
  EXPECT_EQ(faces[0].first, "Arial");
  EXPECT_EQ(faces[1].first, "Courier New");
  // Names are compared in lower case, since two spellings that differ only in case would be the
  // same face to a caller.
  std::set<std::string> lower;
  for (const auto& [name, type] : faces) {
    std::string l = name;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(lower.insert(l).second) << name << " twice";
    EXPECT_EQ(type & RASTER_FONTTYPE, 0) << name;
    EXPECT_NE(type & 0x100, 0) << name << " has metrics";
  }
  int calls = 0;
  // EnumFonts passes on the last value of the callback, so the early stop shows as 0.
  EXPECT_EQ(EnumFonts(m, nullptr, StopAfterThree, reinterpret_cast<LPARAM>(&calls)), 0);
  EXPECT_EQ(calls, 3);
  faces.clear();
  // A name limits the enumeration to that face and matches without regard to case; the callback
  // gets the proper spelling.
  EnumFonts(m, "courier new", CollectFaces, reinterpret_cast<LPARAM>(&faces));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].first, "Courier New");
}

TEST_F(TextTest, PrinterFontsScaleWithItsResolution) {
  HDC ic = CreateIC(nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(ic);
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 300);
  // 10 points at 300 dpi are 3000 / 72 = 41.67, rounded to 42 pixels. A character of this face is
  // 0.6 em wide, and 0.6 * 42 = 25.2 gives the 25 expected below.
  HFONT f = Font(-MulDiv(10, GetDeviceCaps(ic, LOGPIXELSY), 72), "Courier New");
  HGDIOBJ old = SelectObject(ic, f);
  TEXTMETRIC tm;
  GetTextMetrics(ic, &tm);
  EXPECT_EQ(tm.tmAveCharWidth, 25);
  SelectObject(ic, old);
  DeleteObject(f);
  DeleteDC(ic);
}

// The family comes from the face that answers a name, so a document's
// "Times New Roman" finds the roman face it was written with.
TEST_F(TextTest, TheFamilyIsTheFacesOwn) {
  struct Case {
    const char* face;
    BYTE family;
  };
  const Case cases[] = {{"Times New Roman", FF_ROMAN},
                        {"Arial", FF_SWISS},
                        {"Courier New", FF_MODERN},
                        {"Liberation Serif", FF_ROMAN},
                        {"DejaVu Sans", FF_SWISS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    MemDC m(10, 10);
    Selected s(m, Font(-13, c.face));
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(m, &tm));
    // The high four bits hold the family; the mask drops the pitch flags below them.
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, c.family);
  }
}

// Glyphs are drawn as one mask: where two glyphs ink the same pixel their
// coverages add up. A long line (of 400 characters) drawn at
// once must come out as the same line drawn word by word, pixel for pixel,
// with glyphs that touch, clipped or not, on colour and on monochrome
// bitmaps. The words are two blanks apart, so that no glyph meets one of
// the next word.
TEST_F(TextTest, ALongLineDrawsAsItsWords) {
  struct Case {
    const char* face;
    int height, weight, italic;
    const char* word;
    int squeeze;  // pixels taken off every advance, so that glyphs meet
    bool clip;
    int bits;
  };
  // Apart from the faces and styles, the rows vary what could make the two ways of drawing differ:
  // italics that lean out of their cells, squeezed advances that make glyphs overlap, clipping,
  // and a bitmap with one bit per pixel.
  const Case cases[] = {
      {"Arial", -13, FW_NORMAL, 0, "rtrmabazfjwe", 0, false, 24},
      {"Arial", -13, FW_BOLD, 0, "wewAVTyLTavkyff", 0, false, 24},
      {"Times New Roman", -16, FW_NORMAL, 1, "ffjfVAWAyf", 0, true, 24},
      {"Arial", -20, FW_BOLD, 1, "Mmmwwwooo", 3, false, 24},
      {"Courier New", -13, FW_NORMAL, 0, "#@WM%", 4, true, 24},
      {"Arial", -13, FW_BOLD, 0, "rtwwmm", 2, false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.word);
    std::string line;
    std::vector<std::size_t> starts;
    // Whole words are added until 400 characters are reached, so the line may run over: "#@WM%"
    // and two blanks are 7 characters, and 58 of them make 406. starts keeps the index at which
    // each word begins.
    while (line.size() < 400) {
      starts.push_back(line.size());
      line += std::string(k.word) + "  ";
    }
    const int n = static_cast<int>(line.size());
    constexpr int kW = 6000, kH = 40;
    MemDC whole(kW, kH, 1, k.bits), words(kW, kH, 1, k.bits);
    auto font = [&] {
      return CreateFont(k.height, 0, 0, 0, k.weight, static_cast<BYTE>(k.italic), 0, 0,
                        ANSI_CHARSET, 0, 0, 1, 0, k.face);
    };
    // Each Selected deletes its font, so the two DCs need a font each even though both are made
    // alike.
    Selected s1(whole, font()), s2(words, font());
    std::vector<int> advance(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      int w = 0;
      const UINT ch = static_cast<unsigned char>(line[static_cast<std::size_t>(i)]);
      ASSERT_TRUE(GetCharWidth(whole, ch, ch, &w));
      // Both ways of drawing use these same advances. The lower limit of 1 keeps the pen moving
      // right even if squeeze is as large as the character's width.
      advance[static_cast<std::size_t>(i)] = std::max(1, w - k.squeeze);
    }
    // Without background cells only the pixels of the glyphs themselves are compared.
    SetBkMode(whole, TRANSPARENT);
    SetBkMode(words, TRANSPARENT);
    // The text starts at (10,5), so this rectangle cuts through its first columns and its top rows
    // and not just through empty space.
    const RECT clip{14, 7, 5000, 19};
    const UINT options = k.clip ? ETO_CLIPPED : 0;
    ExtTextOut(whole, 10, 5, options, &clip, line.c_str(), static_cast<UINT>(n), advance.data());
    int x = 10;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (std::find(starts.begin(), starts.end(), i) != starts.end()) {
        const UINT count = static_cast<UINT>(std::strlen(k.word));
        // Draws only the letters of the word, with the slice of the advances that belongs to them.
        // The two blanks are never drawn; x still moves over them, so the next word starts where
        // it stands in the long line.
        ExtTextOut(words, x, 5, options, &clip, line.c_str() + i, count, &advance[i]);
      }
      x += advance[i];
    }
    int differing = 0, inked = 0;
    for (int y = 0; y < kH; ++y)
      for (int xx = 0; xx < std::min(x + 40, kW); ++xx) {
        const COLORREF a = GetPixel(whole, xx, y), b = GetPixel(words, xx, y);
        if (a != b) ++differing;
        if (a != RGB(255, 255, 255)) ++inked;
      }
    EXPECT_EQ(differing, 0);
    // Two blank bitmaps would be equal as well, so the comparison counts only if there is enough
    // ink.
    EXPECT_GT(inked, 1000) << "the text was drawn";
  }
}

}  // namespace
}  // namespace gditest
