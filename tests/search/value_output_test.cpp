// Output of values into the delimited list and the character page of the
// export's page buffer, and field values as written in the document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/search_test_support.h"
#include "store/dates.h"

namespace {

using search_test::SearchFixture;

class ValueOutputTest : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    OpenFile(
        "set caseOption 1\n"
        "document\ntext \"A[a] B[] C[b\\x03c] BETRAG[12,50 ] Z[eins\\nzwei\"\n"
        "document\ntext \"A[x] BETRAG[10] BETRAG[20] BETRAG[30]\"\n");
    CommaListMode = 1;
    SetHeaderByte(29, 0);
  }
  void TearDown() override {
    CommaListMode = 0;
    SearchFixture::TearDown();
  }
  std::string List() const {
    if (PageFill < 0) return "";
    return std::string(reinterpret_cast<const char*>(ReportPageBuffer.data()), PageFill);
  }
  std::string Row(int row) const {
    std::string r(reinterpret_cast<const char*>(ReportPageBuffer.data()) + row * 160, 160);
    return r.substr(0, r.find_last_not_of(' ') + 1);
  }
  // The delimited line of the first document the query matches.
  std::string FirstList(const std::string& query) {
    SetQuery(query);
    PackQueryText(QueryText, QueryTextCapacity(), 0);
    OutputFlags = 0;
    if (!StartQuery(0)) return "refused";
    OutputFlags |= kListOutput;
    RewindSearch();
    MatchResult r = FindNextMatch();
    if (!r) return "none";
    return List();
  }
};

TEST_F(ValueOutputTest, FieldValuesInTheDelimitedList) {
  EXPECT_EQ(FirstList("A[ B[ C["), "\"a\",\"\",\"b   c\"");
  EXPECT_EQ(FirstList("BETRAG["), "\"12,50\"");
  // A field ends at the line end.
  EXPECT_EQ(FirstList("Z["), "\"eins\"");
  SetHeaderByte(30, 1);
  EXPECT_EQ(FirstList("BETRAG["), "\"BETRAG[12,50 ]\"");
  SetHeaderByte(30, 0);
}

TEST_F(ValueOutputTest, AggregatesAndArithmetic) {
  // Without a kind: the value, " / ", the count, " = " and the average.
  SetHeaderByte(20, 1);
  SetQuery("BETRAG[===");
  PackQueryText(QueryText, QueryTextCapacity(), 0);
  StartQuery(0);
  OutputFlags |= kListOutput;
  RewindSearch();
  FindNextMatch();
  FindNextMatch();
  EXPECT_EQ(List(), "\"60,00\",\" / \",\"3\",\" = \",\"20,00\"");
  SetHeaderByte(20, 0);
  EXPECT_EQ(FirstList("A[x] {AND} BETRAG[ / 4"), "\"2,50\"");
}

TEST_F(ValueOutputTest, TheCharacterPageCutsWrapsAndStopsAtTheLastRow) {
  SetHeaderByte(29, 1);
  PageRowWidth = 160;
  ClearReportPageBuffer();
  OutputRow = 0;
  OutputColumn = 150;
  LineHasOutput = 0;
  EXPECT_EQ(AppendOutputText("abcdefghijklmnop"), 11);
  EXPECT_EQ(Row(0).substr(150), "abcdefghij");
  // A row with output: the text starts the next row.
  EXPECT_EQ(AppendOutputText("xyz"), 4);
  EXPECT_EQ(Row(1), "xyz");
  OutputRow = 19;
  OutputColumn = 158;
  LineHasOutput = 1;
  CommandError = 0;
  EXPECT_EQ(AppendOutputText("later"), 0);
  EXPECT_EQ(CommandError, kCmdPageFull);
  EXPECT_EQ(PageResume, 2);
  CommandError = 0;
  PageResume = 0;
  ClearReportPageBuffer();
  EXPECT_EQ(PageFill, -1);
  EXPECT_EQ(ReportPageBuffer[0], ' ');
}

TEST_F(ValueOutputTest, AFullListRefusesTheValueAndResumesWithIt) {
  ClearReportPageBuffer();
  std::string value(200, 'v');
  const BYTE* p = reinterpret_cast<const BYTE*>(value.data());
  CommandError = 0;
  for (int i = 0; i < 100 && CommandError == 0; ++i) AppendDelimitedValue(p, p + value.size());
  EXPECT_EQ(CommandError, kCmdPageFull);
  EXPECT_LE(PageFill, 3199);
  const int before = PageFill;
  CommandError = 0;
  ClearReportPageBuffer();
  EXPECT_EQ(AppendOutputText("anything"), 8);
  EXPECT_EQ(List(), "\"" + value + "\"");
  EXPECT_GT(before, 3000);
}

TEST(ExpandBlankRuns, PlainCharactersFromRecordText) {
  const BYTE text[] = {'a', 3, 'b', 28, 'c', 27, 5, 'd', 0};
  EXPECT_EQ(ExpandBlankRuns(text, nullptr), 13);
  EXPECT_STREQ(MessageText, "a   b c     d");
  MessageText[0] = 0;
}

// The byte-by-byte reading of a field's end and of blank runs, to hold the
// scans that take plain text eight bytes at a time against.
const BYTE* ReferenceBracketEnd(const BYTE* p, const BYTE* end) {
  while (p < end) {
    const BYTE c = *p;
    if (c == ']' || c == 28 || c == 0 || c == 1) return p;
    p += (c == 27 && p + 1 < end) ? 2 : 1;
  }
  return end;
}

std::string ReferenceExpand(const BYTE* text, const BYTE* end) {
  std::string out;
  const std::size_t room = kMessageTextSize - 1;
  for (const BYTE* p = text; p < end && *p != 0 && out.size() < room; ++p) {
    const BYTE c = *p;
    if (c > 28) {
      out += static_cast<char>(c);
    } else if (c == 28) {
      out += ' ';
    } else if (c == 27) {
      if (p + 1 >= end || p[1] == 0) break;
      const std::size_t blanks = *++p;
      for (std::size_t i = 0; i < blanks && out.size() < room; ++i) out += ' ';
    } else if (c == 1) {
      break;
    } else {
      for (std::size_t i = 0; i < c && out.size() < room; ++i) out += ' ';
    }
  }
  return out;
}

TEST(ExpandBlankRuns, PlainRunsOfEveryLengthBetweenControlBytesReadAsByteByByte) {
  // Runs of plain text (high bytes and the characters around 28 and ']'
  // among them) of 0 to 19 bytes between the bytes that end or change a
  // field; every start and end over the text.
  const BYTE plain[] = {'A', 'z', 29, 0x80, 0xFF, '\\', '^', ' ' + 1, 0xDD, 0x5C};
  const BYTE marks[] = {']', 28, 27, 1, 3, 31, 0};
  std::vector<BYTE> text;
  unsigned state = 17;
  for (int run = 0; run < 60; ++run) {
    const int length = run % 20;
    for (int i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      text.push_back(plain[(state >> 16) % sizeof plain]);
    }
    const BYTE mark = marks[run % sizeof marks];
    text.push_back(mark);
    if (mark == 27) text.push_back(static_cast<BYTE>(run % 7));
  }
  for (std::size_t from = 0; from < text.size(); from += 3)
    for (std::size_t to = from; to <= text.size(); to += 5) {
      const BYTE* p = text.data() + from;
      const BYTE* end = text.data() + to;
      ASSERT_EQ(FindBracketEndInText(p, end), ReferenceBracketEnd(p, end)) << from << " " << to;
      const std::string expected = ReferenceExpand(p, end);
      ASSERT_EQ(ExpandBlankRuns(p, end), expected.size()) << from << " " << to;
      ASSERT_EQ(std::string(MessageText), expected) << from << " " << to;
    }
  // Counted from 32 (a key's control characters), bytes 29 to 31 end the
  // run too.
  for (std::size_t from = 0; from < text.size(); ++from) {
    const std::size_t n = text.size() - from;
    std::size_t expected = 0;
    while (expected < n && text[from + expected] >= 32) ++expected;
    ASSERT_EQ(LeadingBytesFrom(text.data() + from, n, 32, 0), expected) << from;
  }
  // A plain text longer than the message buffer stops at its last place.
  const std::vector<BYTE> longText(kMessageTextSize + 100, 'x');
  EXPECT_EQ(ExpandBlankRuns(longText.data(), longText.data() + longText.size()), kMessageTextSize - 1);
  EXPECT_EQ(std::strlen(MessageText), kMessageTextSize - 1);
  MessageText[0] = 0;
}

}  // namespace
namespace {
TEST_F(ValueOutputTest, OutputAfterAFailedAlternative) {
  EXPECT_EQ(FirstList("x[ {OR} BETRAG[==="), "\"12,50\"");
}
}  // namespace
namespace {
TEST_F(ValueOutputTest, DateNumberAndClockCommands) {
  FormatTodayDate('N');
  const std::string today = DateText;
  EXPECT_EQ(FirstList("{DATE} A["), "\"" + today + "\",\"a\"");
  FormatTodayDate('E');
  const std::string written = DateText;
  EXPECT_EQ(FirstList("{DATE :E} A["), "\"" + written + "\",\"a\"");
  EXPECT_EQ(FirstList("{NUM} {CLOCK} A["), "\"0\",\"\",\"a\"");
  EXPECT_EQ(FirstList("{DATE :X} A["), "refused");
  ASSERT_GE(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Befehls-Fehler bei: DATE :X} A[");
}

TEST_F(ValueOutputTest, NextEndsTheDocumentsCodeAndTheLoopGoesOn) {
  SetQuery("A[ {NEXT} B[");
  StartQuery(0);
  OutputFlags |= kListOutput;
  RewindSearch();
  int outputs = 0;
  for (int i = 0; i < 10 && FindNextMatch(); ++i) ++outputs;
  EXPECT_LE(outputs, 2);
  EXPECT_TRUE(SearchEnded);
}
}  // namespace
