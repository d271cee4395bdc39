// Tests of format-run maintenance: shifting runs behind an insertion,
// removing runs of deleted characters, and every rule of the normalisation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/docwindow.h"
#include "view/format_runs.h"
#include "view/render_test_support.h"

namespace {

using render_test::FillBuffer;
using render_test::LineSpec;
using Runs = std::vector<FormatRun>;

// The tests build a LineBuffer from a text and a run list, call a maintenance function and compare
// the remaining runs as text. Shifting and deleting take their position from the global
// CaretColumn, which has to be set before the call; normalising works on the whole line. Tabs and
// placeholders own two runs, code 6 or 7 at the character and code 9 one column behind it, and
// several cases are about keeping such a pair together.
constexpr BYTE kTab = 9, kPlaceholder = 0x1F;

LineBuffer BufferOf(const std::string& text, const Runs& runs) {
  LineBuffer b{};
  LineSpec spec{text, runs, {}, render_test::PlainAttributes()};
  FillBuffer(&b, spec);
  return b;
}

Runs RunsOf(const LineBuffer& b) {
  Runs out;
  // A run with code 0 ends the list. runCount is not consulted, so the tests can check that field
  // against this walk.
  for (int i = 0; i < kMaxRuns && b.runs[i].code != 0; ++i) out.push_back(b.runs[i]);
  return out;
}

std::string Show(const Runs& runs) {
  std::string s;
  for (const FormatRun& r : runs)
    s += "(" + std::to_string(r.column) + "," + std::to_string(r.code) + "," +
         std::to_string(r.value) + ")";
  return s;
}

TEST(FormatRunsTest, ShiftMovesTheRunsAtAndBehindTheInsertionPoint) {
  LineBuffer b = BufferOf(std::string(30, 'x'), {{4, 10, 1}, {10, 3, 2}, {15, 10, 0}});
  // Column 4 stays, 10 + 3 gives 13 and 15 + 3 gives 18: a run exactly at the caret moves too.
  CaretColumn = 10;
  EXPECT_TRUE(ShiftFormatRuns(&b, 3));
  EXPECT_EQ(Show(RunsOf(b)), "(4,10,1)(13,3,2)(18,10,0)");
  EXPECT_FALSE(ShiftFormatRuns(&b, 0));
  EXPECT_FALSE(ShiftFormatRuns(nullptr, 2));
}

TEST(FormatRunsTest, ShiftRightBehindAPlaceholderLeavesItsSecondHalf) {
  std::string text = "ab";
  text += static_cast<char>(kPlaceholder);
  text += "cdef";
  LineBuffer b = BufferOf(text, {{2, 7, 0}, {3, 9, 2}, {5, 10, 1}});
  // The insertion point is the very column of the code 9 run, which stays with its placeholder
  // while the run at 5 moves to 7.
  CaretColumn = 3;
  ShiftFormatRuns(&b, 2);
  EXPECT_EQ(Show(RunsOf(b)), "(2,7,0)(3,9,2)(7,10,1)");
}

struct NormaliseCase {
  const char* name;
  std::string text;
  Runs in;
  std::string expected;
};

TEST(FormatRunsTest, NormalisationRules) {
  std::string tabEnd = "abc";
  tabEnd += static_cast<char>(kTab);
  std::string picture = "ab";
  picture += static_cast<char>(kPlaceholder);
  picture += "cd";
  // A run must start inside the text: in "abc" the run at 3 goes as well as the one at 7. The code
  // 9 run of a closing tab is the exception. Bold is off at the start of a line, so a leading
  // bold-off is redundant. Two bold runs at one column cancel, whereas of two face runs the later
  // stays.
  const std::vector<NormaliseCase> cases = {
      {"two bold-on runs at one column cancel", "abcdef", {{2, 10, 1}, {2, 10, 1}}, ""},
      {"bold on and off at one column cancel", "abcdef", {{2, 10, 1}, {2, 10, 0}, {4, 11, 1}},
       "(4,11,1)"},
      {"the later face run wins", "abcdef", {{1, 3, 3}, {1, 3, 5}}, "(1,3,5)"},
      {"a run past the text goes", "abc", {{1, 10, 1}, {3, 10, 0}, {7, 4, 2}}, "(1,10,1)"},
      {"the second half of a tab at the end stays", tabEnd, {{3, 6, 0}, {4, 9, 1}},
       "(3,6,0)(4,9,1)"},
      {"a bold-off run where bold is already off goes", "abcdef",
       {{1, 10, 0}, {2, 10, 1}, {4, 10, 1}}, "(2,10,1)"},
      {"redundancy repeats until nothing changes", "abcdefgh",
       {{1, 10, 1}, {1, 10, 1}, {3, 10, 1}, {5, 10, 0}, {6, 10, 0}}, "(3,10,1)(5,10,0)"},
      {"runs are sorted by column", "abcdefgh", {{5, 11, 1}, {1, 10, 1}, {3, 4, 2}},
       "(1,10,1)(3,4,2)(5,11,1)"},
      {"a placeholder run comes last in its column", picture, {{2, 7, 4}, {2, 10, 1}, {3, 9, 2}},
       "(2,10,1)(2,7,4)(3,9,2)"},
      {"a stray second half is moved behind its placeholder", picture,
       {{3, 9, 2}, {1, 11, 1}, {2, 7, 4}}, "(1,11,1)(2,7,4)(3,9,2)"},
      {"script runs are never merged as duplicates", "abcdef", {{2, 14, 1}, {2, 14, 2}},
       "(2,14,1)(2,14,2)"},
  };
  for (const NormaliseCase& c : cases) {
    LineBuffer b = BufferOf(c.text, c.in);
    int count = NormaliseFormatRuns(&b);
    Runs out = RunsOf(b);
    EXPECT_EQ(Show(out), c.expected) << c.name;
    // Return value, runCount and the list up to its code 0 end must agree.
    EXPECT_EQ(count, static_cast<int>(out.size())) << c.name;
    EXPECT_EQ(b.runCount, out.size()) << c.name;
  }
}

TEST(FormatRunsTest, CanonicalRunsStayAsTheyAre) {
  // Bold-off at 5 is kept because bold has been on since column 1.
  LineBuffer b = BufferOf("abcdefghij", {{1, 10, 1}, {3, 3, 2}, {5, 10, 0}, {7, 18, 4}});
  Runs before = RunsOf(b);
  EXPECT_EQ(NormaliseFormatRuns(&b), 4);
  EXPECT_EQ(Show(RunsOf(b)), Show(before));
  LineBuffer empty = BufferOf("abc", {});
  EXPECT_EQ(NormaliseFormatRuns(&empty), 0);
  EXPECT_EQ(NormaliseFormatRuns(nullptr), 0);
}

TEST(FormatRunsTest, DeletingATabRemovesItsPairAndMovesLaterRuns) {
  std::string text = "ab";
  text += static_cast<char>(kTab);
  text += "cdef";
  LineBuffer b = BufferOf(text, {{1, 10, 1}, {2, 6, 0}, {3, 9, 1}, {5, 11, 1}});
  CaretColumn = 2;
  // The runs at 2 and 3 belong to the tab and go together; the one at 5 moves to 4. The result is
  // false, as no picture was removed.
  EXPECT_FALSE(DeleteFormatRunsAtCaret(&b, 1));
  EXPECT_EQ(Show(RunsOf(b)), "(1,10,1)(4,11,1)");
}

TEST(FormatRunsTest, DeletingAPictureReleasesItAndBothRuns) {
  std::string text = "ab";
  text += static_cast<char>(kPlaceholder);
  text += "cd";
  LineBuffer b = BufferOf(text, {{2, 7, 5}, {3, 9, 2}, {4, 10, 1}});
  CaretColumn = 2;
  EXPECT_TRUE(DeleteFormatRunsAtCaret(&b, 1));
  EXPECT_EQ(Show(RunsOf(b)), "(3,10,1)");
}

TEST(FormatRunsTest, DeletingAnOrdinaryCharacterLeavesTheRunsAtTheCaret) {
  LineBuffer b = BufferOf("abcdefgh", {{2, 10, 1}, {3, 11, 1}, {6, 12, 1}});
  CaretColumn = 2;
  EXPECT_FALSE(DeleteFormatRunsAtCaret(&b, 2));
  // Columns 2 and 3 are deleted. The run at 3 moves to 2 instead of vanishing, since its format
  // still holds for the text behind; 6 becomes 4.
  EXPECT_EQ(Show(RunsOf(b)), "(2,10,1)(2,11,1)(4,12,1)");
}

}  // namespace
