// Tests of line metrics and layout with fonts of fixed metrics: line
// heights and baselines, line starts for every alignment, the four kinds
// of tab gap with their one-pixel rules, the fit counts and line tops.
#include <gtest/gtest.h>

#include <string>

#include "view/line_layout.h"
#include "view/render_test_support.h"

namespace {

using render_test::LineSpec;
using render_test::PlainAttributes;

// Checks the pixel arithmetic of line layout against seeded fonts of known width and height, so
// that expected values can be worked out by hand at 96 dpi. Functions that take a LineBuffer get
// one from Buffer; those that look up a line by number need AddLines to put it into the document
// first. TabOriginX, TopLine and TopStripHeight are globals that feed the results and have to be
// set before measuring.
constexpr char kTab = '\t';

class LineLayoutTest : public render_test::RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    // 10 points: 10 pixels a character, 13 high; 24 points: 34 high.
    SeedFont(FontKey{0, 10, 0, 0, 0, 0, 0}, 10, 10, 3);
    // Width, ascent and descent: 26 + 8 gives the height of 34, and 26 is the baseline.
    SeedFont(FontKey{0, 24, 0, 0, 0, 0, 0}, 20, 26, 8);
    SeedFont(FontKey{0, 8, 0, 0, 0, 0, 0}, 8, 8, 2);
  }

  LineBuffer Buffer(const LineSpec& spec) {
    LineBuffer b{};
    render_test::FillBuffer(&b, spec);
    return b;
  }

  LineSpec Tabbed(const std::string& after, std::vector<TabStop> tabs) {
    std::string text = "ab";
    text += kTab;
    text += after;
    return LineSpec{text, {{2, 6, 0}, {3, 9, 1}}, std::move(tabs), PlainAttributes()};
  }

  // The width of the whole line measured from page coordinate 0.
  int Width(const LineSpec& spec) {
    LineBuffer b = Buffer(spec);
    // Tab stops are reckoned from this global, which GetLineStartX changes; a leftover value would
    // shift the gaps.
    TabOriginX = 0;
    return MeasureFormattedRun(dc_, &b, 0, b.textLength);
  }
};

TEST_F(LineLayoutTest, HeightFollowsTheLargestSizeAndTheSpacingMinimum) {
  LineSpec plain{"abc", {}, {}, PlainAttributes()};
  LineBuffer b = Buffer(plain);
  EXPECT_EQ(GetLineHeight(dc_, &b), 13);
  EXPECT_EQ(GetLineBaseline(dc_, &b), 10);

  LineSpec grows{"abcdef", {{2, 5, 24}, {4, 5, 10}}, {}, PlainAttributes()};
  b = Buffer(grows);
  EXPECT_EQ(GetLineHeight(dc_, &b), 34);
  EXPECT_EQ(GetLineBaseline(dc_, &b), 26);

  LineSpec doubled{"abc", {}, {}, PlainAttributes()};
  doubled.attributes.size = 8;
  doubled.attributes.spacing = 4;
  b = Buffer(doubled);
  EXPECT_EQ(GetLineHeight(dc_, &b), 32);  // 24 points at 96 dpi
  // The 8-point font is 10 high. The missing 22 pixels go above the text: 8 + 22 = 30.
  EXPECT_EQ(GetLineBaseline(dc_, &b), 30);
  EXPECT_EQ(GetLineHeight(dc_, nullptr), 0);
}

TEST_F(LineLayoutTest, LineStartForEachAlignment) {
  struct Case {
    const char* name;
    BYTE alignment;
    int length;
    int expected;
  };
  // Margins 0 and 96 sixteenths: 0 and 576 pixels; the page starts at 20.
  const Case cases[] = {
      {"left", 2, 4, 20},           {"left (6)", 6, 4, 20},
      {"centred", 3, 4, 288},       {"right", 4, 4, 556},
      {"other values at 0", 5, 4, 0}, {"none at 0", 0, 4, 0},
      {"too wide starts at the margin", 3, 60, 20},
  };
  // Four characters are 40 wide: centred (576 - 40) / 2 + 20 = 288, right 576 - 40 + 20 = 556.
  // Sixty characters take 600 and no longer fit. Alignments 0 and 5 leave out even the page start.
  for (const Case& c : cases) {
    LineSpec spec{std::string(static_cast<std::size_t>(c.length), 'x'), {}, {}, PlainAttributes()};
    spec.attributes.alignment = c.alignment;
    LineBuffer b = Buffer(spec);
    EXPECT_EQ(GetLineStartX(dc_, &b, b.textLength, 0), c.expected) << c.name;
    // GetLineStartX also leaves the start in TabOriginX, with the horizontal origin added.
    EXPECT_EQ(TabOriginX, c.expected + HorizontalOrigin) << c.name;
  }
}

TEST_F(LineLayoutTest, AWrappedLineStartsAtTheLeftMarginTheFirstAtTheFirstLineMargin) {
  LineSpec first{"abc", {}, {}, PlainAttributes()};
  first.attributes.firstLineMargin = 8;
  first.attributes.leftMargin = 4;
  first.attributes.flags = kLineSoftWrap;
  LineSpec second = first;
  second.attributes.flags = 0;
  AddLines({first, second});
  LineBuffer b = Buffer(first);
  EXPECT_EQ(GetLineStartX(dc_, &b, 3, 0), 48 + 20);
  EXPECT_EQ(GetLineStartX(dc_, &b, 3, 1), 24 + 20);
}

TEST_F(LineLayoutTest, TabGapsOfEveryKind) {
  struct Case {
    const char* name;
    std::string after;
    std::vector<TabStop> tabs;
    int expected;  // width of the whole line
  };
  // "ab" ends at 20; a stop at 16 sixteenths lies at 96, Tp = 97.
  std::vector<TabStop> passed(12, TabStop{1, 2});
  // Under the right stop "cdef" is 40 wide and ends at 98, which leaves a gap of 98 - 40 - 20 =
  // 38; centred, half of it lies behind 98. With the decimal stop "12" ends at 98 and ",5" adds
  // 20. Ten characters need 100 and cannot end at 98, so the gap shrinks to nothing.
  const Case cases[] = {
      {"no stops: next half inch", "c", {}, 48 + 10},
      {"stops all passed: one pixel more", "c", {{1, 2}}, 49 + 10},
      {"twelve stops all passed", "c", passed, 49 + 10},
      {"left: text starts at Tp", "c", {{16, 2}}, 97 + 10},
      {"right: text ends at Tp + 1", "cdef", {{16, 4}}, 98},
      {"right too wide: no gap", "cdefghijkl", {{16, 4}}, 20 + 100},
      {"centre: centred on Tp + 1", "cdef", {{16, 3}}, 98 + 20},
      {"decimal: the integer part ends at Tp + 1", "12,5", {{16, 5}}, 98 + 20},
      {"a stop of unknown type counts as none", "c", {{16, 7}}, 49 + 10},
  };
  for (const Case& c : cases) EXPECT_EQ(Width(Tabbed(c.after, c.tabs)), c.expected) << c.name;
}

TEST_F(LineLayoutTest, MeasuringAColumnRangeAppliesTheFormatsBeforeIt) {
  LineSpec spec{"abcdef", {{2, 5, 24}, {4, 5, 10}}, {}, PlainAttributes()};
  LineBuffer b = Buffer(spec);
  EXPECT_EQ(MeasureFormattedRun(dc_, &b, 0, 6), 20 + 40 + 20);
  // Column 3 lies inside the 24-point stretch, so the size run at 2 has to be applied although the
  // range starts behind it.
  EXPECT_EQ(MeasureFormattedRun(dc_, &b, 3, 4), 20);
  EXPECT_EQ(MeasureFormattedRun(dc_, &b, 4, 6), 20);
  EXPECT_EQ(MeasureFormattedRun(dc_, &b, 2, 2), 0);
  EXPECT_EQ(SumCharWidths(dc_, FindCachedFont(FontKey{0, 24, 0, 0, 0, 0, 0}), "abc", 3), 60);
  EXPECT_EQ(SumCharWidths(dc_, 0, "abc", 0), 0);
}

TEST_F(LineLayoutTest, FitCountsAndLineTops) {
  LineSpec small{"abc", {}, {}, PlainAttributes()};
  LineSpec big{"abc", {{0, 5, 24}}, {}, PlainAttributes()};
  AddLines({small, small, big, small, small});
  RECT client{0, 0, 300, 40};
  EXPECT_EQ(CountLinesThatFitInWindow(dc_, client, 0), 2);  // 13 + 13, then 34
  EXPECT_EQ(CountLinesThatFitInWindow(dc_, client, 3), 2);
  // Counted upwards from the last line: 13 + 13 fit, and 34 more would exceed 40.
  EXPECT_EQ(CountLinesThatFitAtEnd(dc_, client, 0), 2);
  TopLine = 2;
  EXPECT_EQ(CountLinesThatFitAbove(dc_, client, 0), 1);
  // -1 means no position: the line lies above TopLine or, like 5, behind the last line.
  EXPECT_EQ(GetLineTop(dc_, 1), -1);
  EXPECT_EQ(GetLineTop(dc_, 2), 0);
  EXPECT_EQ(GetLineTop(dc_, 4), 34 + 13);
  EXPECT_EQ(GetLineTop(dc_, 5), -1);
  TopStripHeight = 5;
  EXPECT_EQ(GetLineTop(dc_, 2), 5);
  EXPECT_EQ(GetLineLength(0), 3);
  EXPECT_EQ(GetLineLength(9), 0);
  EXPECT_EQ(GetLineLength(-1), 0);
}

}  // namespace
