// Tests of the line store: packing and unpacking lines with text, runs,
// tabs and attributes, nested opens, discarded changes, the defaults of new
// lines, inserting and deleting with the table limits, the section line
// tables, and lines that survive being swapped out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "report/report_output.h"
#include "shell/frame.h"
#include "store/linestore.h"
#include "store/swap_test_support.h"
#include "support/headless_session.h"

namespace {

// Every test begins with empty line and section tables and with the shared globals set back, since
// those outlive a single test. LastLine doubles as the number of lines and as the index the next
// AppendLine fills.
class LineStoreTest : public swap_test::SwapFixture {
 protected:
  void SetUp() override {
    SwapFixture::SetUp();
    // The budget is read here, so a derived fixture has to set budget_ before it calls this SetUp.
    Start(budget_);
    gNewLineDefaults = NewLineDefaults{};
    ReportOutputFlag = 0;
    DiscardLineChanges = FALSE;
    LastLine = 0;
    ASSERT_TRUE(CreateLineTable());
    ASSERT_TRUE(CreateSectionLineTables());
  }
  void TearDown() override {
    // Lines are released before the tables that lead to them. Tests may already have freed lines
    // or the line table, so these calls also run on an empty or missing table.
    FreeAllLines();
    FreeSectionLineTables();
    FreeLineTable();
    SwapFixture::TearDown();
  }

  // Appends a line with the given text and raises LastLine.
  void AddLine(const std::string& text) {
    // AppendLine fills the entry at LastLine but leaves the counter alone, which is why it is
    // raised by hand at the end. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    ASSERT_TRUE(AppendLine());
    LineBuffer* b = LockLine(LastLine);
    ASSERT_NE(b, nullptr);
    // A text of full length gets no terminator from strncpy; the zero in the last byte then comes
    // from the fresh buffer.
    std::strncpy(b->text, text.c_str(), sizeof b->text - 1);
    UnlockLine(LastLine);
    ++LastLine;
  }

  std::string TextOf(int index) {
    LineBuffer* b = LockLine(index);
    if (!b) return "<none>";
    std::string text = b->text;
    UnlockLine(index);
    return text;
  }

  // A copy of the closed line's record.
  LineRecord RecordOf(int index) {
    // Reading through the record's handle instead of LockLine leaves openCount and openBuffer as
    // they are, so it can also inspect an open line. A missing line gives an all-zero record.
    LineRecord r{};
    SwapHandle h = LineRecordHandle(index);
    if (!h) return r;
    std::memcpy(&r, sLock(h), sizeof r);
    sUnlock(h);
    return r;
  }

  // Swap memory budget handed to Start.
  DWORD budget_ = 0;
};

TEST_F(LineStoreTest, ALineRoundTripsWithRunsTabsAndAttributes) {
  ASSERT_TRUE(AppendLine());
  LineBuffer* b = LockLine(0);
  ASSERT_NE(b, nullptr);
  // The blank after \x1F is needed: a hex escape takes in all hex digits that follow, so an E
  // directly behind it would become part of the character.
  std::strcpy(b->text, "Müller\tGmbH \x1F Ende");
  const FormatRun runs[] = {{0, 3, 2}, {6, 6, 40}, {7, 9, 1}, {12, 7, 5}, {13, 9, 2}, {14, 10, 1}};
  std::memcpy(b->runs, runs, sizeof runs);
  b->runCount = 6;
  b->tabs[0] = {40, 2};
  b->tabs[1] = {80, 5};
  b->tabCount = 2;
  b->lineHeight = 17;
  b->sourcePos = 0x12345678;
  b->sourceNumber = 4711;
  b->attributes.font = 4;
  b->attributes.size = 12;
  b->attributes.alignment = 3;
  b->attributes.flags = kLineSoftWrap | kLineHorizontalRule;
  b->attributes.firstLineMargin = 8;
  b->attributes.anchorName = NewAnchorName("Kapitel 1");
  // The copy is made before closing, as b must not be used afterwards. Only textLength has to be
  // adjusted, so everything else must return exactly as written.
  LineBuffer expected = *b;
  expected.textLength = static_cast<BYTE>(std::strlen(expected.text));  // counted on close
  ASSERT_TRUE(UnlockLine(0));

  LineRecord r = RecordOf(0);
  EXPECT_EQ(r.textLength, std::strlen(expected.text));
  EXPECT_EQ(r.runEntries, 6);
  EXPECT_EQ(r.savedRunCount, 6);
  // Text, runs and tabs are stored as separate pieces, each with its own handle in the record; 0
  // would mean that the piece does not exist.
  EXPECT_NE(r.text, 0u);
  EXPECT_NE(r.runs, 0u);
  EXPECT_NE(r.tabs, 0u);
  EXPECT_EQ(r.openCount, 0);
  EXPECT_EQ(r.openBuffer, nullptr);
  EXPECT_STREQ(static_cast<const char*>(sLock(r.text)), expected.text);
  sUnlock(r.text);

  LineBuffer* again = LockLine(0);
  ASSERT_NE(again, nullptr);
  const BYTE* got = reinterpret_cast<const BYTE*>(again);
  const BYTE* want = reinterpret_cast<const BYTE*>(&expected);
  // Comparing bytes instead of fields also covers unused runs and tab stops, which must not return
  // with leftovers.
  for (std::size_t i = 0; i < sizeof expected; ++i) ASSERT_EQ(got[i], want[i]) << "byte " << i;
  EXPECT_STREQ(AnchorNameText(again->attributes.anchorName), "Kapitel 1");
  UnlockLine(0);
}

TEST_F(LineStoreTest, NestedOpensShareOneBufferUntilTheLastClose) {
  AddLine("eins");
  LineBuffer* first = LockLine(0);
  LineBuffer* second = LockLine(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  std::strcpy(first->text, "zwei");
  // This close only lowers the count from 2 to 1. Nothing is written back yet, so the record still
  // points to the shared buffer.
  EXPECT_TRUE(UnlockLine(0));
  LineRecord r = RecordOf(0);
  EXPECT_EQ(r.openCount, 1);
  EXPECT_EQ(r.openBuffer, first);
  EXPECT_EQ(r.textLength, 4);
  // "eins" and "zwei" are equally long, so the length check above cannot tell them apart; the
  // stored text shows that the change is still only in the buffer.
  EXPECT_STREQ(static_cast<const char*>(sLock(r.text)), "eins");
  sUnlock(r.text);
  EXPECT_TRUE(UnlockLine(0));
  EXPECT_EQ(TextOf(0), "zwei");
  EXPECT_TRUE(UnlockLine(0));  // a closed line: nothing happens
  EXPECT_EQ(RecordOf(0).openCount, 0);
}

TEST_F(LineStoreTest, ALineThatLosesEverythingLosesItsPieces) {
  ASSERT_TRUE(AppendLine());
  LineBuffer* b = LockLine(0);
  std::strcpy(b->text, "Text");
  b->runs[0] = {0, 10, 1};
  b->tabs[0] = {16, 2};
  UnlockLine(0);
  // Makes sure there was a runs piece to lose; otherwise the zero handles below would prove
  // nothing.
  ASSERT_NE(RecordOf(0).runs, 0u);

  b = LockLine(0);
  b->text[0] = 0;
  // A run with code 0 ends the run list, just as a stop of type 0 ends the tab list, so clearing
  // the first entry empties the whole list.
  b->runs[0] = {};
  b->tabs[0].type = 0;
  b->tabs[3] = {50, 4};  // ignored: the list ends at the first stop
  UnlockLine(0);
  LineRecord r = RecordOf(0);
  EXPECT_EQ(r.text, 0u);
  EXPECT_EQ(r.runs, 0u);
  EXPECT_EQ(r.tabs, 0u);
  EXPECT_EQ(r.textLength, 0);
  EXPECT_EQ(r.runEntries, 0);
  // Giving up the three pieces must not leave a row marked kRowNeedsFix. The walk starts at row 1.
  for (WORD row = 1; row < SwapBlockCount; ++row)
    EXPECT_FALSE(SwapBlockTable[row].flags & kRowNeedsFix);
}

TEST_F(LineStoreTest, SixtyRunsAreStoredAndTheTextIsCappedAt255) {
  ASSERT_TRUE(AppendLine());
  LineBuffer* b = LockLine(0);
  // Code 12 is not 0, so no entry ends the list early and the full table of 60 has to be stored
  // without an end mark.
  for (int i = 0; i < kMaxRuns; ++i)
    b->runs[i] = {static_cast<BYTE>(i), 12, static_cast<BYTE>(i & 1)};
  std::memset(b->text, 'x', sizeof b->text);  // no terminator at all
  UnlockLine(0);
  LineRecord r = RecordOf(0);
  EXPECT_EQ(r.runEntries, 60);
  // Closing counts at most 255 characters, which is also the largest value a BYTE holds. On
  // reopening the text is terminated again, so strlen gives the same 255.
  EXPECT_EQ(r.textLength, 255);
  b = LockLine(0);
  EXPECT_EQ(b->runs[59].column, 59);
  EXPECT_EQ(std::strlen(b->text), 255u);
  UnlockLine(0);
}

TEST_F(LineStoreTest, ChangingTheRunCountOrTextLengthResizesThePieces) {
  AddLine("kurz");
  // The counts go up, down and up again, so the pieces both grow and shrink. The texts are 15,
  // 100, 5 and 225 characters long, all below the cap of 255.
  for (int n : {3, 20, 1, 45}) {
    LineBuffer* b = LockLine(0);
    // Without clearing, the step from 20 runs to 1 would leave runs 1 to 19 in the buffer and the
    // list would still count 20.
    std::memset(b->runs, 0, sizeof b->runs);
    for (int i = 0; i < n; ++i) b->runs[i] = {static_cast<BYTE>(i), 5, static_cast<BYTE>(8 + i)};
    std::string text(static_cast<std::size_t>(n * 5), 'a' + n % 26);
    std::strcpy(b->text, text.c_str());
    UnlockLine(0);
    b = LockLine(0);
    EXPECT_EQ(std::string(b->text), text);
    EXPECT_EQ(b->runs[n - 1].value, 8 + n - 1);
    // The entry behind the last run must be empty. With at most 45 runs, index n stays inside the
    // table of 60.
    EXPECT_EQ(b->runs[n].code, 0);
    UnlockLine(0);
  }
}

TEST_F(LineStoreTest, DiscardKeepsOnlyTheHeightOfAMainLine) {
  AddLine("alt");
  LineBuffer* b = LockLine(0);
  std::strcpy(b->text, "neu");
  b->lineHeight = 33;
  b->attributes.bold = 1;
  UnlockLineDiscard(0);
  // The request to discard holds for one close only; the flag is down again afterwards, so the
  // next close saves normally.
  EXPECT_FALSE(DiscardLineChanges);
  LineRecord r = RecordOf(0);
  // The height is written although text and attributes are dropped: 33 stays, while bold is back
  // at 0.
  EXPECT_EQ(r.lineHeight, 33);
  EXPECT_EQ(r.attributes.bold, 0);
  EXPECT_EQ(TextOf(0), "alt");
}

TEST_F(LineStoreTest, DiscardOnASectionLineKeepsNothing) {
  ASSERT_TRUE(AppendSectionLine(1));
  LineBuffer* b = LockSectionLine(0, 1);
  ASSERT_NE(b, nullptr);
  std::strcpy(b->text, "Kopfzeile");
  b->lineHeight = 20;
  UnlockSectionLine(0, 1);
  b = LockSectionLine(0, 1);
  std::strcpy(b->text, "anders");
  b->lineHeight = 40;
  // Unlike a main line, a section line loses its new height too: 40 is dropped and the saved 20
  // returns.
  UnlockSectionLineDiscard(0, 1);
  b = LockSectionLine(0, 1);
  EXPECT_STREQ(b->text, "Kopfzeile");
  EXPECT_EQ(b->lineHeight, 20);
  UnlockSectionLine(0, 1);
}

TEST_F(LineStoreTest, FlagsOfAnOpenLineComeFromItsBuffer) {
  AddLine("x");
  LineBuffer* b = LockLine(0);
  b->attributes.flags = kLineHardPageBreak;
  // The new flag is not saved yet, so it can only come from the open buffer. After the discard the
  // record's own 0 is seen again.
  EXPECT_EQ(GetLineFlags(0), kLineHardPageBreak);
  UnlockLineDiscard(0);
  EXPECT_EQ(GetLineFlags(0), 0);
  // An empty entry, a negative index and the table's last index all give 0, so callers need no
  // range check of their own.
  EXPECT_EQ(GetLineFlags(1), 0);
  EXPECT_EQ(GetLineFlags(-1), 0);
  EXPECT_EQ(GetLineFlags(15999), 0);
}

TEST_F(LineStoreTest, NewLinesTakeTheWindowDefaultsOrTheReportCase) {
  gNewLineDefaults.font = 7;
  gNewLineDefaults.size = 11;
  gNewLineDefaults.bold = 1;
  gNewLineDefaults.leftMargin = 4;
  gNewLineDefaults.firstLineMargin = 2;
  gNewLineDefaults.rightMargin = 90;
  gNewLineDefaults.colour = 3;
  gNewLineDefaults.alignment = 4;
  gNewLineDefaults.reportFace = 9;
  NewLineLeftMargin = 10;
  NewLineRightMargin = 120;

  ASSERT_TRUE(AppendLine());
  LineAttributes a = RecordOf(0).attributes;
  EXPECT_EQ(a.font, 7);
  EXPECT_EQ(a.size, 11);
  EXPECT_EQ(a.bold, 1);
  EXPECT_EQ(a.leftMargin, 4);
  EXPECT_EQ(a.firstLineMargin, 2);
  EXPECT_EQ(a.rightMargin, 90);
  EXPECT_EQ(a.colour, 3);
  EXPECT_EQ(a.alignment, 4);
  EXPECT_EQ(a.spacing, 2);
  EXPECT_EQ(a.script, 0);
  EXPECT_EQ(a.anchorName, 0u);

  // With this flag set, AppendLine takes the face from reportFace, the size 10 and the margins
  // from NewLineLeftMargin and NewLineRightMargin. The first line margin still comes from the
  // window defaults.
  ReportOutputFlag = 1;
  LastLine = 1;
  ASSERT_TRUE(AppendLine());
  a = RecordOf(1).attributes;
  EXPECT_EQ(a.font, 9);
  EXPECT_EQ(a.size, 10);
  EXPECT_EQ(a.leftMargin, 10);
  EXPECT_EQ(a.rightMargin, 120);
  EXPECT_EQ(a.firstLineMargin, 2);

  // Inserting looks only at the window's own report flag.
  ASSERT_TRUE(InsertLine(0));
  EXPECT_EQ(RecordOf(0).attributes.font, 7);
  gNewLineDefaults.reportWindow = true;
  // The flag is cleared so that font 9 can only come from reportWindow.
  ReportOutputFlag = 0;
  ASSERT_TRUE(InsertLine(0));
  EXPECT_EQ(RecordOf(0).attributes.font, 9);
  ReportOutputFlag = 0;
  // SetUp does not reset these two margins, so the test puts them back itself for the tests that
  // follow.
  NewLineLeftMargin = 0;
  NewLineRightMargin = 96;
}

TEST_F(LineStoreTest, InsertAndDeleteShiftTheLines) {
  for (const char* t : {"a", "b", "c"}) AddLine(t);
  ASSERT_TRUE(InsertLine(1));
  EXPECT_EQ(TextOf(0), "a");
  EXPECT_EQ(TextOf(1), "");
  EXPECT_EQ(TextOf(2), "b");
  EXPECT_EQ(TextOf(3), "c");
  // Four lines fill entries 0 to 3, so nothing may be left at 4 after the shift.
  EXPECT_EQ(LineRecordHandle(4), 0u);
  ASSERT_TRUE(DeleteLine(1));
  EXPECT_EQ(TextOf(1), "b");
  EXPECT_EQ(TextOf(2), "c");
  EXPECT_EQ(LineRecordHandle(3), 0u);
  ASSERT_TRUE(DeleteLine(0));
  EXPECT_EQ(TextOf(0), "b");
  EXPECT_FALSE(DeleteLine(5));
  // Inserting is refused beyond the end of the lines and below 0, without touching the table.
  EXPECT_FALSE(InsertLine(LastLine + 1));
  EXPECT_FALSE(InsertLine(-1));
}

TEST_F(LineStoreTest, DeletingAnOpenLineFreesItsBuffer) {
  AddLine("offen");
  std::size_t localBefore = platform::testing::LocalBlockCount();
  ASSERT_NE(LockLine(0), nullptr);
  // Opening a line takes exactly one local block, its buffer. DeleteLine has to return it although
  // no UnlockLine follows.
  EXPECT_EQ(platform::testing::LocalBlockCount(), localBefore + 1);
  ASSERT_TRUE(DeleteLine(0));
  EXPECT_EQ(platform::testing::LocalBlockCount(), localBefore);
  EXPECT_EQ(LockLine(0), nullptr);
}

TEST_F(LineStoreTest, TheLastEntryNeverHoldsALine) {
  // LastLine itself is the loop counter, because AppendLine fills the entry it names. The loop
  // ends at 15999, so lines stand at 0 to 15998.
  for (LastLine = 0; LastLine <= kLastLineIndex; ++LastLine) ASSERT_TRUE(AppendLine());
  EXPECT_EQ(LastLine, 15999);
  EXPECT_FALSE(AppendLine());
  EXPECT_EQ(LockLine(15999), nullptr);
  EXPECT_FALSE(UnlockLine(15999));
  // Full from the insert position to the end: no room to shift into.
  LastLine = 15998;
  EXPECT_FALSE(InsertLine(0));
  EXPECT_FALSE(InsertLine(15998));
  EXPECT_EQ(LineRecordHandle(15999), 0u);
  ASSERT_TRUE(DeleteLine(100));
  EXPECT_TRUE(InsertLine(0));
  EXPECT_NE(LineRecordHandle(15998), 0u);
}

TEST_F(LineStoreTest, SectionTablesHoldNineteenLines) {
  for (int type = 1; type <= 4; ++type) {
    for (int i = 0; i < kSectionLineLimit; ++i) {
      ASSERT_TRUE(AppendSectionLine(type)) << type << " " << i;
      // AppendSectionLine fills the entry given by the section's count and leaves raising it to
      // the caller, as AppendLine does with LastLine.
      ++gSectionCounts[type - 1];
    }
    EXPECT_FALSE(AppendSectionLine(type));
    EXPECT_EQ(LockSectionLine(19, type), nullptr);
    EXPECT_EQ(LockSectionLine(-1, type), nullptr);
  }
  EXPECT_FALSE(AppendSectionLine(0));
  EXPECT_FALSE(AppendSectionLine(5));
  LineBuffer* b = LockSectionLine(18, 2);
  ASSERT_NE(b, nullptr);
  std::strcpy(b->text, "Seite");
  UnlockSectionLine(18, 2);
  // Only the lines of type 2 go; the other sections keep theirs, as the check on type 1 shows.
  FreeSectionLines(2);
  EXPECT_EQ(LockSectionLine(18, 2), nullptr);
  EXPECT_NE(LockSectionLine(18, 1), nullptr);
  UnlockSectionLine(18, 1);
}

TEST_F(LineStoreTest, FreeAllLinesGivesBackEverySwapBlock) {
  for (int i = 0; i < 2000; ++i) AddLine("Zeile " + std::to_string(i) + std::string(60, '.'));
  LockLine(5);  // an open line is freed with its buffer
  std::size_t localBefore = platform::testing::LocalBlockCount();
  FreeAllLines();
  EXPECT_EQ(platform::testing::LocalBlockCount(), localBefore - 1);
  for (WORD row = 1; row < SwapBlockCount; ++row)
    EXPECT_TRUE(SwapBlockTable[row].flags & kRowVacant);
  EXPECT_EQ(LineRecordHandle(0), 0u);
  // FreeAllLines empties the table but leaves LastLine standing, so a caller that goes on adding
  // lines must reset it.
  EXPECT_EQ(LastLine, 2000);
}

TEST_F(LineStoreTest, TheTableCannotBeMadeWithoutMemory) {
  support::HeadlessSession session;
  FrameWindow = CreateWindow("STATIC", "Noctil", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, HWND(),
                             HMENU(), platform::ProgramInstance(), nullptr);
  ASSERT_TRUE(FrameWindow);
  FreeLineTable();
  platform::testing::ClearMessageBoxRecords();
  // The very first allocation fails, which is the one CreateLineTable needs for the table.
  platform::testing::FailAllocationAt(1);
  EXPECT_FALSE(CreateLineTable());
  const auto& boxes = platform::testing::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, FrameWindow);
  FrameWindow = HWND();
  EXPECT_EQ(boxes[0].text, "Kein Speicher mehr vorhanden !");
  EXPECT_EQ(boxes[0].caption, "Noctil");
  EXPECT_EQ(boxes[0].icon(), MB_ICONSTOP);
  // Without a table the calls report failure instead of reaching into it, and TearDown depends on
  // that too.
  EXPECT_FALSE(AppendLine());
  EXPECT_EQ(LockLine(0), nullptr);
  EXPECT_FALSE(FreeLineTable());
}

TEST_F(LineStoreTest, AnchorNamesAreCutAndTheirIdsReused) {
  DWORD a = NewAnchorName("ein sehr langer Name, der nicht hineinpasst");
  // A name keeps 31 characters; the rest is cut off without an error.
  EXPECT_EQ(std::strlen(AnchorNameText(a)), 31u);
  DWORD b = NewAnchorName("b");
  FreeAnchorName(a);
  EXPECT_EQ(AnchorNameText(a), nullptr);
  // A second release of the same id must do nothing; the name stored under b is still there
  // afterwards.
  FreeAnchorName(a);
  EXPECT_STREQ(AnchorNameText(b), "b");
  EXPECT_EQ(AnchorNameText(0), nullptr);
  EXPECT_EQ(AnchorNameText(99999), nullptr);
  FreeAnchorName(b);
}

class SwappedLineStoreTest : public LineStoreTest {
 protected:
  void SetUp() override {
    // Two blocks' worth of memory forces swapping. It is set before the base SetUp, which hands it
    // to Start.
    budget_ = 2 * kSwapBlockSize;
    LineStoreTest::SetUp();
  }
};

TEST_F(SwappedLineStoreTest, LinesSurviveTheirBlocksBeingSwappedOut) {
  for (int i = 0; i < 3000; ++i) AddLine("Zeile " + std::to_string(i) + std::string(70, '-'));
  int swapped = 0;
  for (WORD row = 1; row < SwapBlockCount; ++row)
    if (SwapBlockTable[row].flags & kRowSwappedOut) ++swapped;
  // If no block had been swapped out, the reads below would pass without showing anything.
  EXPECT_GT(swapped, 0);
  // Every seventh line is read, 429 in all. Spread over the whole range, they make blocks come
  // back in while others have to leave.
  for (int i = 0; i < 3000; i += 7)
    ASSERT_EQ(TextOf(i), "Zeile " + std::to_string(i) + std::string(70, '-'));
}

}  // namespace
