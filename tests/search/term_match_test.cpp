// Term matching over one record text: the case rule, packed blank runs,
// the whole-word rule with separators, the "?" wildcard and fuzzy words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "search/search_test_support.h"
#include "store/charutil.h"

namespace {

using search_test::SearchFixture;

// Puts a hand-made packed text in place of the current record, has a query term read, and compares
// the place where the search finds it with a known offset. SetText must come before Find, since
// the search runs over whatever CurrentRecord and CurrentTextLength describe, and the term reaches
// it through globals that ReadNextTerm sets from NextTermPos. Further down, the two low-level text
// searches are called directly, first on chosen bytes and then on generated texts, where a plain
// reference search gives the expected result.
class TermMatchTest : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    // SetText points CurrentRecord into this fixture, so the old pointer must be back in place
    // before the fixture is destroyed.
    savedRecord_ = CurrentRecord;
    savedLength_ = CurrentTextLength;
    // Whole-word hits such as "cat" in "cat,dog" depend on the comma being in this set.
    std::strcpy(SeparatorSet, "!@#$%^&*()+=~`{}[]|\\:;\"<>?,./");
  }
  void TearDown() override {
    CurrentRecord = savedRecord_;
    CurrentTextLength = savedLength_;
    SearchFixture::TearDown();
  }
  // Makes `text` (packed record text, without its end byte) the current
  // record's text.
  void SetText(const std::string& text) {
    std::memset(record_, 0, sizeof record_);
    // The caller keeps the text short enough for head, text and end byte to fit in the 600 bytes.
    std::memcpy(record_ + kRecordHeadSize, text.data(), text.size());
    record_[kRecordHeadSize + text.size()] = 0;
    CurrentRecord = record_;
    CurrentTextLength = static_cast<WORD>(text.size());
  }
  // The offset of the first match of `term` (read as a query term) in the
  // current text, or -1.
  int Find(const std::string& term, bool ignoreCase) {
    SetHeaderByte(31, ignoreCase ? 1 : 0);
    // The zero fill also ends the term, which may therefore have at most 299 characters.
    std::memset(query_, 0, sizeof query_);
    std::memcpy(query_, term.c_str(), term.size());
    NextTermPos = query_;
    DocumentPass = 1;
    ReadNextTerm();
    const BYTE* m = FindTermInRange(CurrentRecordText(), CurrentRecordTextEnd());
    return m ? static_cast<int>(m - CurrentRecordText()) : -1;
  }
  BYTE record_[600];
  char query_[300];
  BYTE* savedRecord_ = nullptr;
  WORD savedLength_ = 0;
};

struct FindCase {
  const char* text;
  const char* term;
  bool ignoreCase;
  int offset;
};

TEST_F(TermMatchTest, TableOfTermsInTexts) {
  using docfile_test::A;
  const std::string mueller = A("Herr MÜLLER kommt");
  const std::string muellerTerm = A("Müller");
  const FindCase cases[] = {
      {"the cat sat", "cat", false, 4},
      {"the Cat sat", "cat", false, -1},
      {"the Cat sat", "cat", true, 4},
      {"concatenate", "cat", true, -1},
      {"category", "cat*", true, 0},
      {"tomcat", "*cat", true, 3},
      {"a tomcats b", "*cat*", true, 5},
      {"cat,dog", "cat", true, 0},
      {"x,cat", "cat", true, 2},
      {"black\x03" "cat", "[black cat]", true, 0},
      {"bag", "b?g", true, 0},
      {"big", "b?g", true, 0},
      {"b g", "b?g", true, -1},
      {"a xycat", "??cat", true, 2},
      {"a cat", "??cat", true, -1},
      {"BIG", "b?g", true, 0},
      {"BIG", "b?g", false, -1},
      {"x NAME[Meier]", "NAME[", true, 2},
      {"x NAME[Meier]", "AME[", true, -1},
      {"one*two", "*", true, 0},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.term);
    SetText(c.text);
    EXPECT_EQ(Find(c.term, c.ignoreCase), c.offset);
  }
  SetText(mueller);
  // The fold has to cover letters beyond ASCII: Ü equals ü only when case is ignored.
  EXPECT_EQ(Find(muellerTerm, true), 5);
  EXPECT_EQ(Find(muellerTerm, false), -1);
}

TEST_F(TermMatchTest, FoldedSearchTreatsBlankRunsAndLineBreaksAsBlanks) {
  const std::string needle = "black cat";
  const BYTE* n = reinterpret_cast<const BYTE*>(needle.data());
  // The literals are split because a hex escape would otherwise take the "c" of "cat" as another
  // digit. Each text is nine bytes, as long as the needle, with one byte standing for the blank.
  const std::string texts[] = {"black\x03" "cat", "black\x1c" "cat", "black cat"};
  for (const std::string& t : texts) {
    const BYTE* p = reinterpret_cast<const BYTE*>(t.data());
    // The last argument is the last position where a match may start, inclusive. Here it equals p,
    // so one position is tried.
    EXPECT_EQ(FindTextNoCase(n, needle.size(), p, p + t.size() - needle.size()), p);
    EXPECT_EQ(FindTextExact(n, needle.size(), p, p + t.size() - needle.size()),
              t == "black cat" ? p : nullptr);
  }
}

TEST_F(TermMatchTest, NoMatchOnTheCountByteOfALongBlankRun) {
  // 27, 'A' is a run of 65 blanks; "A" must not match its count byte.
  const std::string text = "x\x1b" "A" "A";
  const BYTE* p = reinterpret_cast<const BYTE*>(text.data());
  const BYTE needle[] = {'A'};
  // The bytes are x, 27, the count 65 ('A') and a real 'A'. Offset 2 is refused as a count and
  // offset 3 is the hit.
  EXPECT_EQ(FindTextExact(needle, 1, p, p + text.size() - 1), p + 3);
  SetText("x\x1b" "Ab");
  EXPECT_EQ(Find("A", false), -1);
  // After the run the next word begins a word.
  SetText("x\x1b" "Ab");
  EXPECT_EQ(Find("b", false), 3);
}

TEST_F(TermMatchTest, NthLineEnd) {
  const BYTE text[] = {'a', 28, 27, 28, 'b', 28, 'c', 0};
  EXPECT_EQ(FindNthLineEnd(text, 1), text + 1);
  // The 28 at index 3 is the count of the blank run begun at index 2, so the second line end is at
  // index 5. The end byte at index 7 closes the last line and counts as the third.
  EXPECT_EQ(FindNthLineEnd(text, 2), text + 5);
  EXPECT_EQ(FindNthLineEnd(text, 3), text + 7);
}

struct FuzzyCase {
  const char* text;
  const char* term;
  int errors;
  bool match;
};

TEST_F(TermMatchTest, FuzzyWords) {
  // A replaced, missing or extra letter costs one error, and so do two swapped neighbours, as in
  // MIEER for Meier. Maiar differs from MEIER in two letters, so it matches at level 2 and fails
  // at level 1. Before a "*" only the stem is compared: Mai is one error away from MEI.
  const FuzzyCase cases[] = {
      {"Meyer", "MEIER", 1, true},   {"Maier", "MEIER", 1, true},  {"Meir", "MEIER", 1, true},
      {"Meiers", "MEIER", 1, true},  {"Meier", "MIEER", 1, true},  {"Meier", "MAYR", 1, false},
      {"Maiar", "MEIER", 2, true},   {"Maiar", "MEIER", 1, false}, {"Meister", "MEI*", 1, true},
      {"Mai", "MEI*", 1, true},      {"x,Meier", "MEIER", 1, true}, {"und/oder", "und/oder", 1, true},
  };
  for (const FuzzyCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.term);
    gSettings.fuzzyLevel = c.errors;
    SetText(c.text);
    SetHeaderByte(31, 1);
    std::memset(query_, 0, sizeof query_);
    std::strcpy(query_, c.term);
    NextTermPos = query_;
    ReadNextTerm();
    ScanPos = query_;
    FuzzyLevel = static_cast<BYTE>(c.errors);
    const BYTE* m = FindTermInRange(CurrentRecordText(), CurrentRecordTextEnd());
    EXPECT_EQ(m != nullptr, c.match);
  }
}

TEST_F(TermMatchTest, FuzzyMatchTakesTheWholeWord) {
  gSettings.fuzzyLevel = 1;
  SetText("Herr Meyer kommt");
  std::strcpy(query_, "MEIER");
  NextTermPos = query_;
  ReadNextTerm();
  FuzzyLevel = 1;
  const BYTE* m = FindTermInRange(CurrentRecordText(), CurrentRecordTextEnd());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m - CurrentRecordText(), 5);
  // The match sets TermLength, which here spans the five letters of Meyer.
  EXPECT_EQ(TermLength, 5);
}

}  // namespace

namespace {

// The plain definition the fast searches must agree with: every position
// compared in full, ESC count bytes refused.
const BYTE* NaiveFind(const BYTE* needle, std::size_t length, const BYTE* start, const BYTE* last,
                      bool fold) {
  // `last` is itself a valid start, so the caller must leave `length` readable bytes from there.
  for (const BYTE* p = start; p <= last; ++p) {
    std::size_t i = 0;
    while (i < length && (fold ? CaseFoldTable[p[i]] == CaseFoldTable[needle[i]] : p[i] == needle[i]))
      ++i;
    if (i < length) continue;
    // A byte after 27 is a count and cannot start a match, unless that 27 is itself the count of a
    // 27 before it. In 27, 27, 'a' the 'a' is text again. Bytes before `start` are not looked at.
    if (p > start && p[-1] == 27 && !(p - 1 > start && p[-2] == 27)) continue;
    return p;
  }
  return nullptr;
}

TEST(FastTextSearch, AgreesWithThePlainSearchOnGeneratedTexts) {
  const BYTE alphabet[] = {'a', 'A', 'b', 'B', ' ', 27, 3, 28, 0xE4, 0xC4, 'h', 'H'};
  unsigned state = 7;
  auto next = [&] {
    // The fixed seed and the unsigned wrap-around make the texts repeatable. The upper bits are
    // taken because the low bits of such a generator repeat after short periods.
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 3000; ++round) {
    BYTE text[64];
    // Lengths run from 8 to 55, within the 64 bytes and longer than the needles of 1 to 3 bytes.
    const std::size_t n = 8 + next() % 48;
    for (std::size_t i = 0; i < n; ++i) text[i] = alphabet[next() % sizeof alphabet];
    BYTE needle[4];
    const std::size_t m = 1 + next() % 3;
    // The index is 0 to 3 or 8 to 11, so needles hold letters only, while texts also hold blanks,
    // run bytes and line ends.
    for (std::size_t i = 0; i < m; ++i) needle[i] = alphabet[next() % 4 + (next() % 3 == 0 ? 8 : 0)];
    const BYTE* last = text + n - m;
    EXPECT_EQ(FindTextNoCase(needle, m, text, last), NaiveFind(needle, m, text, last, true));
    EXPECT_EQ(FindTextExact(needle, m, text, last), NaiveFind(needle, m, text, last, false));
  }
}

}  // namespace
