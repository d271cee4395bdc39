// The report output's line buffers: text, format runs, tab stops and line
// flags as output text is positioned, wrapped and styled. Widths come from
// the font cache, so the expected positions are measured with the same
// cached widths the output uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_output.h"
#include "search/engine_internal.h"
#include "shell/message_helpers.h"
#include "shell/shell_program_support.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "view/font_cache.h"

namespace {

// Writes values straight into the report output's line buffers, without compiling a report, and
// checks the text, format runs, tab stops and flags that result. SetUp opens a file, frees its
// lines and puts the output globals into a known state, so the first write creates row 0. A test
// then changes globals such as OutputRow, ColumnMode, OutputColumn or CurrentTextStyle, calls
// Write and reads the lines back through Lines or Line. ScanPos must point to a code text during a
// write, because the output looks ahead there to decide whether a blank follows the value.
class ReportOutputTest : public shelltest::ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    ASSERT_EQ(Start(MakeFile("a.qel", shelltest::kTwoDocuments)), 1);
    FreeAllLines();
    LastLine = 0;
    OutputRow = RecordFirstRow = 0;
    OutputColumn = 0;
    // With ColumnMode set, the next value is placed at OutputColumn; with 0 it follows the value
    // before it. A write clears the mode again, so tests that need a position set it before each
    // write.
    ColumnMode = 1;
    JustifyNext = 0;
    LineHasOutput = 0;
    BreakLevel = 0;
    DocumentPass = 1;
    ColumnsByBlanks = 0;
    CommandError = 0;
    LineMargins[0] = 0;
    // Margins and columns count in 1/16 inch, so 96 is 6 inches.
    LineMargins[1] = 96;
    // Header byte 29 selects how values are laid out: 0 streams and wraps the text at the margin
    // in header byte 40, 1 keeps the stored lines, and a larger value such as 12 is a width in
    // 1/16 inch.
    SetHeaderByte(29, 0);
    SetHeaderByte(39, 0);
    SetHeaderByte(40, 96);
    InitTextStyle(TRUE);
    ScanPos = kNoCode;
  }
  void TearDown() override {
    ReleaseOutputLine();
    ScanPos = nullptr;
    ProgramSession::TearDown();
  }

  static int Write(const std::string& text) {
    return AppendReportText(text.data(), static_cast<int>(text.size()), 0);
  }
  static std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    // LastLine is 0 both for an empty buffer and for a single line; only the line's record handle
    // tells the two apart.
    const int count = LineRecordHandle(LastLine) ? LastLine + 1 : 0;
    for (int i = 0; i < count; ++i) lines.push_back(LineText(i));
    return lines;
  }
  struct Snapshot {
    std::string text;
    std::vector<FormatRun> runs;
    std::vector<TabStop> tabs;
    LineAttributes attributes{};
  };
  // Copies everything out before the line is unlocked, so the result stays valid while later
  // writes change or move the line. A line that cannot be locked gives an empty snapshot.
  static Snapshot Line(int index) {
    Snapshot s;
    LineBuffer* b = LockLine(index);
    if (!b) return s;
    s.text.assign(b->text, b->textLength);
    // The used runs end at the first code 0, or at the end of the array when it is full; the tab
    // stops end the same way at type 0.
    for (int i = 0; i < kMaxRuns && b->runs[i].code != 0; ++i) s.runs.push_back(b->runs[i]);
    for (int i = 0; i < kMaxTabStops && b->tabs[i].type != 0; ++i) s.tabs.push_back(b->tabs[i]);
    s.attributes = b->attributes;
    UnlockLine(index);
    return s;
  }
  static int Width(const std::string& text) {
    return MeasureReportText(text.data(), static_cast<int>(text.size()));
  }
  static constexpr const char* kNoCode = "";
};

// Looks at all runs regardless of their order, since several runs can stand at the same column.
bool HasRun(const std::vector<FormatRun>& runs, int column, FormatCode code, int value) {
  for (const FormatRun& r : runs)
    if (r.column == column && r.code == static_cast<BYTE>(code) && r.value == value) return true;
  return false;
}

TEST_F(ReportOutputTest, ValuesFollowEachOtherWithOneBlankAndTheColumnIsReturned) {
  ColumnMode = 0;
  Write("Haus");
  const int column = Write("Garten");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Haus Garten "}));
  // The returned column lies behind the blank that follows "Garten", which is where the next value
  // would start.
  EXPECT_EQ(column, PixelsToSixteenths(Width("Haus Garten ")));
  EXPECT_EQ(OutputColumn, column);
  EXPECT_EQ(LineHasOutput, 1);
}

TEST_F(ReportOutputTest, ColumnsBecomeTabStopsOrBlanks) {
  struct Case {
    bool justify;
    bool byBlanks;
  };
  for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(std::to_string(c.justify) + std::to_string(c.byBlanks));
    FreeAllLines();
    LastLine = 0;
    OutputRow = 0;
    ColumnsByBlanks = c.byBlanks;
    // A margin other than 0 shows what a column counts from: the tab stop lies at 4 + 40 = 44,
    // while the blanks below fill 40 only.
    LineMargins[0] = 4;
    ColumnMode = 1;
    OutputColumn = 40;
    JustifyNext = c.justify;
    Write("Wert");
    Snapshot s = Line(0);
    if (c.byBlanks) {
      EXPECT_TRUE(s.tabs.empty());
      const std::size_t blanks = s.text.find_first_not_of(' ');
      ASSERT_NE(blanks, std::string::npos);
      // The blanks are the smallest number that reaches the column. With a blank 5 pixels wide and
      // the column at 240 pixels that is 48: 48 * 5 reaches 240, 47 * 5 = 235 does not.
      EXPECT_GE(static_cast<int>(blanks) * BlankWidth, SixteenthsToPixels(40));
      EXPECT_LT(static_cast<int>(blanks - 1) * BlankWidth, SixteenthsToPixels(40));
      EXPECT_EQ(s.text.substr(blanks), "Wert ");
    } else {
      // The value after a TAB, the stop at the paragraph margin + 40; a
      // right-aligned value gets no blank after it.
      EXPECT_EQ(s.text, c.justify ? "\tWert" : "\tWert ");
      ASSERT_EQ(s.tabs.size(), 1u);
      EXPECT_EQ(s.tabs[0].position, 44);
      EXPECT_EQ(s.tabs[0].type, c.justify ? 4 : 2);
      // The TAB at column 0 opens a pair of runs that is closed right behind it, at column 1 where
      // the value starts.
      EXPECT_TRUE(HasRun(s.runs, 0, FormatCode::InlineTab, 1));
      EXPECT_TRUE(HasRun(s.runs, 1, FormatCode::PairSecond, 1));
    }
    // Both settings hold for one value only; if they stayed, the next value would be positioned
    // again instead of following this one.
    EXPECT_EQ(JustifyNext, 0);
    EXPECT_EQ(ColumnMode, 0);
  }
}

TEST_F(ReportOutputTest, StreamedTextWrapsAtTheReportMarginWithSoftWrapFlags) {
  SetHeaderByte(40, 24);  // 1.5 inch
  const std::string text =
      "Ein etwas laengerer Text der sicher ueber mehrere Zeilen laufen muss und dann endet";
  Write(text);
  std::vector<std::string> lines = Lines();
  ASSERT_GT(lines.size(), 2u);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    // The blank at a wrapped line's end may hang over the margin, so the line is measured without
    // its last character.
    EXPECT_LE(Width(lines[i].substr(0, lines[i].size() - 1)), SixteenthsToPixels(24));
    ASSERT_FALSE(lines[i].empty());
    EXPECT_EQ(lines[i].back(), ' ');
    EXPECT_NE(lines[i].substr(lines[i].size() > 1 ? lines[i].size() - 2 : 0), "  ");
    const bool soft = (Line(static_cast<int>(i)).attributes.flags & kLineSoftWrap) != 0;
    // Each line but the last is marked as softly wrapped, which is what tells the lines of one
    // paragraph from lines that really end.
    EXPECT_EQ(soft, i + 1 < lines.size());
    joined += lines[i];
  }
  // Put together, the lines give the value and its one following blank: wrapping neither drops nor
  // repeats a character.
  EXPECT_EQ(joined, text + " ");
  EXPECT_EQ(OutputRow, lines.size() - 1);
}

TEST_F(ReportOutputTest, LineEndsInStreamedAndPositionedText) {
  struct Case {
    BYTE imageMode;
    std::string text;
    std::vector<std::string> lines;
  };
  // The byte 1C is a line end inside a value, and a byte 3 stands for three blanks. Some literals
  // are split because a following letter from a to f would be read as part of the hex escape, as
  // the d of "drei" would.
  const std::vector<Case> cases = {
      // One line end joins the lines into one paragraph; indentation after
      // it is skipped.
      {0, "zwei\x1c  Zeilen", {"zwei Zeilen "}},
      // An empty line inside the value gives an empty output line.
      {0, "Absatz\x1c\x1cZweiter", {"Absatz ", "", "Zweiter "}},
      // Positioned text: each stored line is one output line.
      {1, "eins\x1czwei\x1c" "drei", {"eins", "zwei", "drei "}},
      // Blank runs of record text become blanks.
      {0, std::string("a\x03") + "b", {"a   b "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FreeAllLines();
    LastLine = 0;
    OutputRow = 0;
    ColumnMode = 1;
    OutputColumn = 0;
    SetHeaderByte(29, c.imageMode);
    Write(c.text);
    EXPECT_EQ(Lines(), c.lines);
  }
}

TEST_F(ReportOutputTest, AWidthStopsTheTextAtThatWidth) {
  SetHeaderByte(29, 12);
  Write("Ein langer Text, der nicht in dreiviertel Zoll passt");
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  // The last character is the blank added after the cut; it does not count towards the width.
  const std::string kept = lines[0].substr(0, lines[0].size() - 1);
  EXPECT_FALSE(kept.empty());
  EXPECT_LE(Width(kept), SixteenthsToPixels(12));
  const std::string full = "Ein langer Text, der nicht in dreiviertel Zoll passt";
  EXPECT_EQ(full.substr(0, kept.size()), kept);
  // One more character would be too wide, so the text is cut at the last character that fits and
  // not at a word boundary.
  EXPECT_GT(Width(full.substr(0, kept.size() + 1)), SixteenthsToPixels(12));
}

TEST_F(ReportOutputTest, AGluedFirstWordMovesWithThePartBeforeIt) {
  SetHeaderByte(40, 20);
  ColumnMode = 0;
  Write("Anfang mit");
  // The code after the next value is SPA 0: no blank follows it.
  static const char code[] = "SHOW A[\x1cSPA 0\x1c";
  // While a value is written, ScanPos stands at that value's own code, so the output has to look
  // past the line end to find the SPA 0.
  ScanPos = code;
  Write("Vor");
  ScanPos = kNoCode;
  ASSERT_EQ(Lines(), (std::vector<std::string>{"Anfang mit Vor"}));
  // A word glued to "Vor" that does not fit takes "Vor" to the next line.
  ASSERT_LT(Width("Vorsilbenwortlang"), SixteenthsToPixels(20));
  // Widths depend on the font in use. These two conditions make sure that the joined word fits on
  // a line of its own but not behind "Anfang mit "; otherwise the test would not reach the case it
  // is about.
  ASSERT_GT(Width("Anfang mit Vorsilbenwortlang"), SixteenthsToPixels(20));
  Write("silbenwortlang");
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Anfang mit ");
  EXPECT_EQ(lines[1], "Vorsilbenwortlang ");
}

TEST_F(ReportOutputTest, StylesBecomeLineAttributesAndRunsThatCloseAgain) {
  CurrentTextStyle.bold = 1;
  CurrentTextStyle.colour = 4;
  Write("fett");
  ResetTextStyle();
  CurrentTextStyle.italic = 1;
  ColumnMode = 0;
  Write("schief");
  Snapshot s = Line(0);
  EXPECT_EQ(s.text, "fett schief ");
  // The style at column 0 becomes the line's attributes and needs no runs; only changes further
  // along the line are written as runs.
  EXPECT_EQ(s.attributes.bold, 1);
  EXPECT_EQ(s.attributes.colour, 4);
  // Closing the bold piece sets the differing fields back to the defaults.
  EXPECT_TRUE(HasRun(s.runs, 5, FormatCode::Colour, DefaultTextStyle.colour));
  EXPECT_TRUE(HasRun(s.runs, 5, FormatCode::Bold, DefaultTextStyle.bold));
  // Column 5 lies behind "fett " and column 12 behind "fett schief ", so a style covers the blank
  // after its value too.
  EXPECT_TRUE(HasRun(s.runs, 5, FormatCode::Italic, 1));
  EXPECT_TRUE(HasRun(s.runs, 12, FormatCode::Italic, 0));
  // The size is the same in both styles, so no run is spent on it; a line has room for kMaxRuns
  // only.
  EXPECT_FALSE(HasRun(s.runs, 5, FormatCode::Size, DefaultTextStyle.size));
}

TEST_F(ReportOutputTest, StartAtPositionOneWritesAllNineRuns) {
  ASSERT_TRUE(AppendReportLine());
  LineBuffer* b = LockLine(0);
  ASSERT_TRUE(b);
  // From position 1 on, the style can no longer go into the line's attributes, so each of the nine
  // fields gets a run, even where it equals the default.
  StartLineAttributes(b, 1);
  int n = 0;
  while (n < kMaxRuns && b->runs[n].code != 0) ++n;
  EXPECT_EQ(n, 9);
  EXPECT_EQ(b->runs[0].code, static_cast<BYTE>(FormatCode::Font));
  EXPECT_EQ(b->runs[3].code, static_cast<BYTE>(FormatCode::Background));
  EXPECT_EQ(b->runs[8].code, static_cast<BYTE>(FormatCode::StrikeOut));
  UnlockLine(0);
}

TEST_F(ReportOutputTest, AGroupFooterKeepsItsItemsInColumnOrder) {
  BreakLevel = 1;
  // Output at a group end puts the saved style back after each value, so a style has to be saved
  // before the first write.
  SaveTextStyle();
  ColumnMode = 1;
  OutputColumn = 40;
  Write("rechts");
  ColumnMode = 1;
  OutputColumn = 10;
  Write("links");
  Snapshot s = Line(0);
  // "links" is written second but belongs at the smaller column, so it is inserted in front. Its
  // piece, the TAB, five letters and a blank, is 7 characters long and moves the TAB of "rechts"
  // from 0 to 7 and the end of its pair from 1 to 8.
  EXPECT_EQ(s.text, "\tlinks \trechts ");
  ASSERT_EQ(s.tabs.size(), 2u);
  EXPECT_EQ(s.tabs[0].position, 10);
  EXPECT_EQ(s.tabs[1].position, 40);
  EXPECT_TRUE(HasRun(s.runs, 0, FormatCode::InlineTab, 1));
  EXPECT_TRUE(HasRun(s.runs, 7, FormatCode::InlineTab, 1));
  EXPECT_TRUE(HasRun(s.runs, 8, FormatCode::PairSecond, 1));
}

TEST_F(ReportOutputTest, AGroupEndPassRestoresTheSavedStyleAfterEachOutput) {
  BreakLevel = 1;
  SaveTextStyle();
  // Changed after the saving, so the bold holds for this one value and is gone afterwards.
  CurrentTextStyle.bold = 1;
  Write("Summe");
  EXPECT_EQ(CurrentTextStyle.bold, 0);
}

TEST_F(ReportOutputTest, ADocumentsFirstLineGetsTheReportOutputFlag) {
  // A one-time mark: the first write after it flags its line and clears it, so the second line of
  // the same document stays without the flag.
  DocumentOutputStart = 1;
  Write("erste");
  EXPECT_EQ(DocumentOutputStart, 0);
  OutputRow = 1;
  ColumnMode = 1;
  Write("zweite");
  EXPECT_TRUE(Line(0).attributes.flags & kLineReportOutput);
  EXPECT_FALSE(Line(1).attributes.flags & kLineReportOutput);
}

TEST_F(ReportOutputTest, NewOutputLinesTakeTheParagraphMarginsAndDefaultFont) {
  LineMargins[0] = 8;
  LineMargins[1] = 80;
  // Rows 0 and 1 do not exist yet. The write creates them as well, and the loop checks that these
  // empty lines get the same margins and font as the written one.
  OutputRow = 2;
  Write("dritte");
  ASSERT_EQ(Lines().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    LineAttributes a = Line(i).attributes;
    EXPECT_EQ(a.leftMargin, 8);
    EXPECT_EQ(a.firstLineMargin, 8);
    EXPECT_EQ(a.rightMargin, 80);
    EXPECT_EQ(a.size, DefaultTextStyle.size);
  }
}

TEST_F(ReportOutputTest, AnOutputLineThatCannotBeLockedIsACommandError) {
  // One past the last index the line store has, so the line can neither be made nor locked.
  OutputRow = kLastLineIndex + 1;
  Write("zu weit");
  EXPECT_EQ(CommandError, kCmdSyntax);
  EXPECT_EQ(std::string(MessageText), "Speicherbereich l\xE4\xDFt sich nicht sperren");
}

TEST_F(ReportOutputTest, ALineNeverGrowsBeyond255Characters) {
  SetHeaderByte(29, 1);  // 14 inches
  // No blank to wrap at, and longer than a line can hold: the length is kept in a BYTE, so 256
  // would come out as 0.
  const std::string dots(400, '.');
  Write(dots);
  for (const std::string& line : Lines()) EXPECT_LE(line.size(), 255u);
  SetHeaderByte(29, 0);
  SetHeaderByte(40, 255);
  FreeAllLines();
  LastLine = 0;
  OutputRow = 0;
  ColumnMode = 1;
  // In streamed text too, a word of 300 characters has to be split, although it offers no place to
  // wrap.
  Write(std::string(300, 'i') + " " + std::string(300, 'l'));
  for (const std::string& line : Lines()) EXPECT_LE(line.size(), 255u);
}

TEST_F(ReportOutputTest, NextCodeSpaceZero) {
  struct Case {
    const char* code;
    BOOL expected;
  };
  // Blanks before SPA are skipped and the number must be 0. A different command, a closing brace
  // or the end of the code after the current value all mean that the usual blank is written.
  for (Case c : {Case{"SHOW A[\x1cSPA 0\x1c", TRUE}, Case{"SHOW A[\x1c  SPA 0\x1c", TRUE},
                 Case{"SHOW A[\x1cSPA 2\x1c", FALSE}, Case{"SHOW A[\x1c" "COL 4 ", FALSE},
                 Case{"'Text'}", FALSE}, Case{"SHOW A[", FALSE}}) {
    SCOPED_TRACE(c.code);
    ScanPos = c.code;
    EXPECT_EQ(IsNextCodeSpaceZero(), c.expected);
  }
}

TEST_F(ReportOutputTest, StyleCommandsApplyInTheirOwnPass) {
  struct Case {
    const char* code;
    StyleField field;
    BOOL group;
    BYTE documentPass;
    WORD breakLevel;
    bool applies;
  };
  // The plain commands take effect in the document pass, the group form GBG at a group end, where
  // DocumentPass is 0 and BreakLevel is not.
  const Case cases[] = {
      {"FON 3 ", StyleField::Font, FALSE, 1, 0, true},
      {"SIZ 14 ", StyleField::Size, FALSE, 1, 0, true},
      {"HUE 5 ", StyleField::Colour, FALSE, 0, 1, false},
      {"GBG 7 ", StyleField::Background, TRUE, 1, 0, false},
      {"GBG 7 ", StyleField::Background, TRUE, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ResetTextStyle();
    DocumentPass = c.documentPass;
    BreakLevel = c.breakLevel;
    CommandError = 0;
    ScanPos = c.code;
    StyleValueCommand(c.field, c.group);
    // A command met in the wrong pass is no error: it leaves the style at its default and the
    // report goes on.
    EXPECT_EQ(CommandError, 0);
    const TextStyle& s = CurrentTextStyle;
    const BYTE value = c.field == StyleField::Font     ? s.font
                       : c.field == StyleField::Size   ? s.size
                       : c.field == StyleField::Colour ? s.colour
                                                       : s.background;
    const BYTE before = c.field == StyleField::Font     ? DefaultTextStyle.font
                        : c.field == StyleField::Size   ? DefaultTextStyle.size
                        : c.field == StyleField::Colour ? DefaultTextStyle.colour
                                                        : DefaultTextStyle.background;
    // Skips the three letters and the blank: "SIZ 14 " gives 14.
    const int number = std::atoi(c.code + 4);
    EXPECT_EQ(value, c.applies ? number : before);
  }
  // Back to the document pass, where SIZ takes effect. 256 is one more than the BYTE of a style
  // field can hold, so it must be refused and not stored as 0.
  BreakLevel = 0;
  DocumentPass = 1;
  ScanPos = "SIZ 256 ";
  StyleValueCommand(StyleField::Size, FALSE);
  EXPECT_EQ(CommandError, kCmdSyntax);
}

TEST_F(ReportOutputTest, StyleLetters) {
  struct Case {
    const char* letters;
    TextStyle expected;
  };
  auto style = [](BYTE b, BYTE i, BYTE u, BYTE st, BYTE script, BYTE normal) {
    TextStyle s;
    s.bold = b;
    s.italic = i;
    s.underline = u;
    s.strikeOut = st;
    s.script = script;
    s.normal = normal;
    return s;
  };
  // Letters count in either case, with or without brackets. ST, SU and SP are read as pairs, SU
  // giving script 2 and SP script 1. N sets normal, and letters after it still add to the style,
  // so "[N B]" leaves both normal and bold set.
  const Case cases[] = {
      {"B", style(1, 0, 0, 0, 0, 0)},       {"[B I U]", style(1, 1, 1, 0, 0, 0)},
      {"st", style(0, 0, 0, 1, 0, 0)},      {"SU", style(0, 0, 0, 0, 2, 0)},
      {"SP", style(0, 0, 0, 0, 1, 0)},      {"[N B]", style(1, 0, 0, 0, 0, 1)},
      {"[B ST SU]", style(1, 0, 0, 1, 2, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    TextStyle s;
    s.italic = 0;
    ApplyStyleLetters(c.letters, s);
    EXPECT_EQ(s.bold, c.expected.bold);
    EXPECT_EQ(s.italic, c.expected.italic);
    EXPECT_EQ(s.underline, c.expected.underline);
    EXPECT_EQ(s.strikeOut, c.expected.strikeOut);
    EXPECT_EQ(s.script, c.expected.script);
    EXPECT_EQ(s.normal, c.expected.normal);
  }
  // N clears what was set before it.
  TextStyle s;
  s.bold = s.underline = 1;
  ApplyStyleLetters("N", s);
  EXPECT_EQ(s.bold, 0);
  EXPECT_EQ(s.underline, 0);
  // The command reads the letters after its word, in a document pass.
  ResetTextStyle();
  DocumentPass = 1;
  ScanPos = "STY [B U] SHOW";
  StyleLettersCommand(FALSE);
  EXPECT_EQ(CurrentTextStyle.bold, 1);
  EXPECT_EQ(CurrentTextStyle.underline, 1);
  // Scanning stops right behind the closing bracket, so the next command, SHOW, is still there to
  // be read.
  EXPECT_EQ(*ScanPos, ' ');
}

}  // namespace
