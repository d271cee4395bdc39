// The query text scanner and the packing of RunQuery: tables of query
// text in, term state or packed text out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "report/report_output.h"
#include "search/search_test_support.h"

namespace {

using search_test::SearchFixture;

// One query and the scanner state expected after its first term. In mask, a star at the end
// removes 4 and a star in front removes 2, so "*cat*" leaves 1. fieldKind is 4 for a name ending
// in the field character and 1 for a plain word with a suffix. suffixMode counts down as equal
// signs are added: 3, 2, 1.
struct TermCase {
  const char* query;
  const char* term;
  int mask;
  int questionMark;
  int phrase;
  int fieldKind;
  int suffixMode;
  int numberTerm;
};

class ScannerTest : public SearchFixture {
 protected:
  // Reads the first term of `query` from a buffer of its own.
  BYTE Scan(const std::string& query) {
    // The query must fit in the 256 bytes with its terminator, since the copy is not checked.
    // Clearing first removes the rest of a longer earlier query.
    std::memset(buffer_, 0, sizeof buffer_);
    std::memcpy(buffer_, query.c_str(), query.size() + 1);
    // The scanner works on globals: it reads from NextTermPos and leaves the term in ScanPos and
    // TermLength. The return value is the wildcard mask, or 0 when no term is left.
    NextTermPos = buffer_;
    DocumentPass = 1;
    QueryPhase = 0;
    return ReadNextTerm();
  }
  // The term is not terminated in the buffer, so its length has to be used.
  std::string Term() const { return std::string(ScanPos, TermLength); }
  // Must be writable and outlive the scan, because the scanner's positions point into it and {IN
  // LONG} is rewritten in place.
  char buffer_[256];
};

// Brackets make a phrase only around several words: "[cat]" is a plain term, and "[]" gives the
// term "[". A field name has mask 3 even without a star. "12:30" is not a number here because
// TimeValues is off.
TEST_F(ScannerTest, TermStateOfEachTermForm) {
  const TermCase cases[] = {
      {"cat", "cat", 7, 0, 0, 0, 0, 0},
      {"cat*", "cat", 3, 0, 0, 0, 0, 0},
      {"*cat", "cat", 5, 0, 0, 0, 0, 0},
      {"*cat*", "cat", 1, 0, 0, 0, 0, 0},
      {"ca?", "ca?", 7, 1, 0, 0, 0, 0},
      {"NAME[", "NAME[", 3, 0, 0, 4, 0, 0},
      {"NAME[=", "NAME[", 3, 0, 0, 4, 3, 0},
      {"NAME[==", "NAME[", 3, 0, 0, 4, 2, 0},
      {"NAME[===", "NAME[", 3, 0, 0, 4, 1, 0},
      {"word=", "word", 3, 0, 0, 1, 3, 0},
      {"word*==", "word", 3, 0, 0, 1, 2, 0},
      {"[black cat]", "black cat", 7, 0, 1, 0, 0, 0},
      {"[cat]", "cat", 7, 0, 0, 0, 0, 0},
      {"[]", "[", 7, 0, 0, 0, 0, 0},
      {"[ black cat]", "black cat", 7, 0, 1, 0, 0, 0},
      {"123,45", "123,45", 7, 0, 0, 0, 0, 1},
      {"-1.5E-3", "-1.5E-3", 7, 0, 0, 0, 0, 1},
      {",5", ",5", 7, 0, 0, 0, 0, 1},
      {"12a", "12a", 7, 0, 0, 0, 0, 0},
      {"12:30", "12:30", 7, 0, 0, 0, 0, 0},
      {"*", "*", 7, 0, 0, 0, 0, 0},
  };
  for (const TermCase& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Scan(c.query), c.mask);
    EXPECT_EQ(Term(), c.term);
    EXPECT_EQ(QuestionMark, c.questionMark);
    EXPECT_EQ(PhraseTerm, c.phrase);
    EXPECT_EQ(FieldKind, c.fieldKind);
    EXPECT_EQ(SuffixMode, c.suffixMode);
    EXPECT_EQ(NumberTerm, c.numberTerm);
  }
}

TEST_F(ScannerTest, OptionsAndFileCharactersChangeTheSuffixes) {
  // With DetailMode on, a single "=" gives the suffix mode that otherwise takes "===".
  DetailMode = 1;
  Scan("word=");
  EXPECT_EQ(SuffixMode, 1);
  DetailMode = 0;
  TimeValues = 1;
  Scan("12:30");
  EXPECT_EQ(NumberTerm, 1);
  TimeValues = 0;
  // With "=" as the field character the second special character is ":".
  SetHeaderByte(154, '=');
  Scan("NAME=");
  EXPECT_EQ(FieldKind, 4);
  Scan("word:");
  EXPECT_EQ(FieldKind, 1);
  EXPECT_EQ(Term(), "word");
  SetHeaderByte(154, 0);
  HypertextSearchFlag = 1;
  Scan("NAME[");
  EXPECT_EQ(WildcardMask, 3);
  EXPECT_EQ(FieldKind, 0);
}

// What the scanner finds after a term. The comparison codes are sums of 1 for less, 2 for equal
// and 4 for greater, so "<=" is 3, "<>" is 5 and ">=" is 6. linkFollows is 1 for {IN} and 2 for
// {VIC}.
struct FollowCase {
  const char* query;
  int operatorCode;
  int andFollows;
  int orFollows;
  int linkFollows;
};

// An operator counts only after a field name and with a blank behind it: "+5" is a signed value,
// and "plain >= 100" has no field. Connectors are also found behind packed blanks, here \x03 for
// three and the pair \x1b\x1e for thirty.
TEST_F(ScannerTest, ConnectorsAndOperatorsAfterATerm) {
  const FollowCase cases[] = {
      {"AMOUNT[ >= 100", 6, 0, 0, 0},  {"AMOUNT[ <> 5", 5, 0, 0, 0},
      {"AMOUNT[ <= 5", 3, 0, 0, 0},    {"AMOUNT[ < 5", 1, 0, 0, 0},
      {"AMOUNT[ == 5", 0, 0, 0, 0},    {"AMOUNT[ + 5", 8, 0, 0, 0},
      {"AMOUNT[ / 5", 64, 0, 0, 0},    {"AMOUNT[ \\ 5", 128, 0, 0, 0},
      {"AMOUNT[ +5", 0, 0, 0, 0},      {"plain >= 100", 0, 0, 0, 0},
      {"a {OR} b", 0, 0, 1, 0},        {"a {or} b", 0, 0, 1, 0},
      {"a {AND} b", 0, 1, 0, 0},       {"a {IN} NAME[", 0, 0, 0, 1},
      {"a {VIC :W5} b", 0, 0, 0, 2},   {"a :x {OR} b", 0, 0, 1, 0},
      {"a\x03{OR}\x1b\x1e" "b", 0, 0, 1, 0},
      {"DATUM[ {TO} x", 7, 0, 0, 0},   {"DATUM[ {TOP} x", 0, 0, 0, 0},
  };
  for (const FollowCase& c : cases) {
    SCOPED_TRACE(c.query);
    Scan(c.query);
    EXPECT_EQ(OperatorCode, c.operatorCode);
    EXPECT_EQ(AndFollows, c.andFollows);
    EXPECT_EQ(OrFollows, c.orFollows);
    EXPECT_EQ(LinkFollows, c.linkFollows);
  }
}

// The scanner looks ahead: after "a" it has only noted the {OR}, and the next call steps over the
// connector to reach "b".
TEST_F(ScannerTest, ConnectorsAreReadByTheNextTerm) {
  Scan("a {OR} b {AND} c");
  EXPECT_EQ(Term(), "a");
  ReadNextTerm();
  EXPECT_EQ(Term(), "b");
  EXPECT_EQ(AndFollows, 1);
  ReadNextTerm();
  EXPECT_EQ(Term(), "c");
  EXPECT_EQ(ReadNextTerm(), 0);
}

TEST_F(ScannerTest, InLongBecomesAVicinityLink) {
  Scan("a {IN LONG} b c");
  EXPECT_EQ(LinkFollows, 2);
  // The rewrite keeps the length: "{IN LONG} b" and "{VIC :T] b}" both take 11 characters. The b
  // moves one place left and the closing brace takes its old place, so the text behind it need not
  // move.
  EXPECT_STREQ(buffer_, "a {VIC :T] b} c");
  EXPECT_EQ(LinkedTerm.length, 1);
  // At the end of the text the terminator stays.
  Scan("a {IN LONG} b");
  EXPECT_STREQ(buffer_, "a {VIC :T] b}");
  Scan("a {IN x} b");
  EXPECT_EQ(LinkFollows, 0);
}

// An ESC pair is one run of blanks with its length in the second byte, so that byte must not be
// read as text. The search for a closing bracket also stops at \x1c, before the "]" behind it. An
// arrow counts only when a blank or the end of the text follows.
TEST_F(ScannerTest, TokenRoutinesStepOverEscPairs) {
  const char text[] = "\x1b\x20x \x05y]z";
  EXPECT_EQ(SkipBlanks(text), text + 2);
  EXPECT_EQ(NextWord(text + 2), text + 5);
  EXPECT_EQ(FindBracketEnd(text), text + 6);
  const char lineEnd[] = "ab\x1c]";
  EXPECT_EQ(FindBracketEnd(lineEnd), lineEnd + 2);
  EXPECT_TRUE(IsRightArrowToken("-> x"));
  EXPECT_FALSE(IsRightArrowToken("->x"));
  EXPECT_TRUE(IsLeftArrowToken("<-"));
  EXPECT_EQ(std::string(SkipToNextToken("abc} d")), "} d");
  EXPECT_EQ(std::string(SkipShowOptions("{SHOW :ABCx [x]} r")), "Cx [x]} r");
  EXPECT_EQ(std::string(SkipShowOptions("{SHOW :ab [x}y]")), "}y]");
}

TEST_F(ScannerTest, IndexTermReader) {
  const char text[] = "*abc?d* rest";
  ScanPos = text;
  // The stars are not part of the term: "abc?d" has length 5, and the result points at the blank
  // behind the second star. A closing bracket, as in the second text, is stepped over too.
  LPCSTR after = ParseIndexTerm();
  EXPECT_EQ(WildcardMask, 1);
  EXPECT_EQ(QuestionMark, 1);
  EXPECT_EQ(TermLength, 5);
  EXPECT_EQ(after, text + 7);
  const char bracket[] = "abc]x";
  ScanPos = bracket;
  EXPECT_EQ(ParseIndexTerm(), bracket + 4);
  EXPECT_EQ(TermLength, 3);
}

struct PackCase {
  const char* in;
  BOOL queryBar;
  const char* out;
};

// The query bar turns whole words into connectors, so "orange" stays. "or" needs something in
// front of it, while a trailing "AND" is still changed. Phrases in brackets and commands in braces
// are left alone, but the bracket of a field name opens no phrase. A single blank stays; longer
// runs become a count.
TEST(PackQueryText, BlankRunsAndTheQueryBarRewrite) {
  const std::string thirty(30, ' ');
  // The literal is split because a hex escape takes in every hex digit that follows, and b is one.
  const std::string packed30 = std::string("a\x1b\x1e") + "b";
  const PackCase cases[] = {
      {"cat  dog", 0, "cat\x02" "dog"},
      {"cat dog", 0, "cat dog"},
      {"cats or dogs", 0, "cats or dogs"},
      {"cats or dogs", 1, "cats {OR} dogs"},
      {"or dogs", 1, "or dogs"},
      {"not cats", 1, "{NOT} cats"},
      {"cats AND", 1, "cats {AND}"},
      {"cats in NAME[", 1, "cats {IN} NAME["},
      {"orange Andrew", 1, "orange Andrew"},
      {"[cats or dogs]", 1, "[cats or dogs]"},
      {"{SHOW or}", 1, "{SHOW or}"},
      {"NAME[x or y", 1, "NAME[x {OR} y"},
      {"a   or  b", 1, "a\x03{OR}\x02" "b"},
      {"x [a or b] or c", 1, "x [a or b] {OR} c"},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.in);
    char buffer[200] = {};
    std::strcpy(buffer, c.in);
    PackQueryText(buffer, sizeof buffer, c.queryBar);
    EXPECT_EQ(std::string(buffer), std::string(c.out));
  }
  char buffer[200] = {};
  std::strcpy(buffer, ("a" + thirty + "b").c_str());
  PackQueryText(buffer, sizeof buffer, 0);
  EXPECT_EQ(std::string(buffer), packed30);
}

TEST(PackQueryText, TheRewriteStopsAtTheBufferSize) {
  // The text fills the 12 bytes with its terminator, so there is no room for the two characters
  // that each "{OR}" adds.
  char buffer[12] = {};
  std::strcpy(buffer, "a or b or c");
  PackQueryText(buffer, sizeof buffer, 1);
  EXPECT_EQ(std::string(buffer), "a or b or c");
  // Room for exactly one rewrite: 13 characters and the terminator. The second would need 16
  // bytes, so that "or" stays a word.
  char roomy[14] = {};
  std::strcpy(roomy, "a or b or c");
  PackQueryText(roomy, sizeof roomy, 1);
  EXPECT_EQ(std::string(roomy), "a {OR} b or c");
}

struct ErrorCase {
  const char* query;
  const char* box;  // null: accepted
};

class InterpreterTest : public SearchFixture {};

TEST_F(InterpreterTest, TextStyleAndSpaceCommandsActInTheDocumentPass) {
  OpenFile("document\ntext \"alpha beta\"\n");
  ResetTextStyle();
  ASSERT_EQ(Matches("{FON 2} {SIZ 12} {HUE 3} {BG 4} {STY B} {GSI 20} alpha"),
            std::vector<DWORD>{1});
  EXPECT_EQ(CurrentTextStyle.font, 2);
  EXPECT_EQ(CurrentTextStyle.size, 12);  // the group form acts only at group ends
  EXPECT_EQ(CurrentTextStyle.colour, 3);
  EXPECT_EQ(CurrentTextStyle.background, 4);
  EXPECT_EQ(CurrentTextStyle.bold, 1);
  // SPA moves on only after output on the line.
  BlankWidth = 6;
  ReportPixelsPerInch = 96;
  LineHasOutput = 0;
  OutputColumn = 10;
  // The dispatcher expects ScanPos behind the opening brace, at the command name.
  ScanPos = "SPA 3}";
  DocumentPass = 1;
  DispatchBraceCommand();
  EXPECT_EQ(OutputColumn, 10);
  LineHasOutput = 1;
  ScanPos = "SPA 3}";
  DispatchBraceCommand();
  // The blanks add 2 * 6 * 16 / 96 = 2, so the column goes from 10 to 12.
  EXPECT_EQ(OutputColumn, 10 + 2 * 6 * 16 / 96);
  EXPECT_EQ(ColumnMode, 3);
  // DocumentPass and the text style are globals set by hand here, so they are put back.
  DocumentPass = 0;
  ResetTextStyle();
}

// StartQuery alone finds these errors, before a document is searched: it returns 0 and shows one
// box, quoting from the command name to the end of the whole query. Several rows test limits: COL
// 0 passes and COL 256 fails, and MAR refuses two equal numbers.
TEST_F(InterpreterTest, CommandErrorsShowTheRestOfTheCommandText) {
  OpenFile("document\ntext \"alpha beta\"\n");
  const ErrorCase cases[] = {
      {"{X} alpha", "Befehls-Fehler bei: X} alpha"},
      {"{A} alpha", "Befehls-Fehler bei: A} alpha"},
      {"{MOVE} alpha", "Befehls-Fehler bei: MOVE} alpha"},
      {"{DELETE} alpha", "Befehls-Fehler bei: DELETE} alpha"},
      {"{COL 256} alpha", "Befehls-Fehler bei: COL 256} alpha"},
      {"{COL} alpha", "Befehls-Fehler bei: COL} alpha"},
      {"{MAR 10 10} alpha", "Befehls-Fehler bei: MAR 10 10} alpha"},
      {"{TO} alpha", "Befehls-Fehler bei: TO} alpha"},
      {"{TOP} alpha", "Befehls-Fehler bei: TOP} alpha"},
      {"{FUZZY :x} alpha", "Befehls-Fehler bei: FUZZY :x} alpha"},
      {"{ROW 10001} alpha", "Befehls-Fehler bei: ROW 10001} alpha"},
      {"{} alpha", nullptr},
      {"{ALL IMA} alpha", nullptr},
      {"{ALL} {IMA} alpha", nullptr},
      {"{MAR 0 96} alpha", nullptr},
      {"{COL 0} {ROW 0} alpha", nullptr},
      {"{FUZZY :2} alpha", nullptr},
      {"{FON 256} alpha", "Befehls-Fehler bei: FON 256} alpha"},
      {"{SPA 10} alpha", "Befehls-Fehler bei: SPA 10} alpha"},
      {"{HUE} alpha", "Befehls-Fehler bei: HUE} alpha"},
      {"{FON 2} {SIZ 12} {HUE 3} {BG 4} {STY B} alpha", nullptr},
      {"{GFO 1} {GSI 9} {GHU 2} {GBG 1} {GST U} {SPA 3} alpha", nullptr},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.query);
    boxes_.Clear();
    SetQuery(c.query);
    DWORD ready = StartQuery(0);
    if (c.box) {
      EXPECT_EQ(ready, 0u);
      ASSERT_EQ(boxes_.Count(), 1u);
      EXPECT_EQ(boxes_.Last().text, c.box);
      EXPECT_EQ(boxes_.Last().caption, "Fehler");
    } else {
      EXPECT_EQ(ready, 1u);
      EXPECT_EQ(boxes_.Count(), 0u);
    }
  }
}

TEST_F(InterpreterTest, CommandsWriteTheHeaderCopy) {
  OpenFile("document\ntext \"alpha\"\n");
  SetQuery("{MAR 3 90} {LIN} {SKI 4} {DEC 3} {NAM} {CAS} alpha");
  ASSERT_EQ(StartQuery(0), 1u);
  RewindSearch();
  // The header bytes are checked after a search step, once the commands in front of the term have
  // run.
  FindNextMatch();
  EXPECT_EQ(HeaderByte(39), 3);
  EXPECT_EQ(HeaderByte(40), 90);
  EXPECT_EQ(HeaderByte(28), 196);
  EXPECT_EQ(HeaderByte(27), 4);
  // DEC stores the digit as a character, not as the number 3.
  EXPECT_EQ(HeaderByte(34), '3');
  EXPECT_EQ(HeaderByte(30), 1);
  EXPECT_EQ(HeaderByte(31), 0);
  // Runs on the same header copy, so {CAP} has to undo the 0 that {CAS} left in byte 31. With an
  // argument, LIN stores that character instead of 196.
  SetQuery("{LIN *} {CAP} {FIE #} alpha");
  ASSERT_EQ(StartQuery(0), 1u);
  RewindSearch();
  FindNextMatch();
  EXPECT_EQ(HeaderByte(28), '*');
  EXPECT_EQ(HeaderByte(31), 1);
  EXPECT_EQ(HeaderByte(154), '#');
}

TEST_F(InterpreterTest, FuzzyCommandLevels) {
  OpenFile("document\ntext \"x\"\n");
  // {FUZZY} without a number takes this level; a number behind the colon, even 0, replaces it.
  gSettings.fuzzyLevel = 3;
  const char* const queries[] = {"{FUZZY} x", "{FUZZY :0} x", "{FUZ :5} x"};
  const int levels[] = {3, 0, 5};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(queries[i]);
    SetQuery(queries[i]);
    ASSERT_EQ(StartQuery(0), 1u);
    // Goes back to the start of the prepared query so that ReadNextTerm runs the command again on
    // its way to "x".
    NextTermPos = EvalStart;
    ReadNextTerm();
    EXPECT_EQ(FuzzyLevel, levels[i]);
    EXPECT_EQ(std::string(ScanPos, TermLength), "x");
  }
}

}  // namespace
