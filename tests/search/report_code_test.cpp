// The code of a compiled report as the search engine evaluates it: the
// selection's clauses, then one brace group of layout items, each ended by
// byte 28 (written "|" here) and none by a closing brace. The values are
// collected in the delimited list, one line per document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/search_test_support.h"

namespace {

using search_test::SearchFixture;
using Lines = std::vector<std::string>;

class ReportCodeTest : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    OpenFile(
        "set caseOption 1\n"
        "document\ntext \"NAME[ Meier ]\\nORT[ Hamburg ]\"\n"
        "document\ntext \"NAME[ Weber ]\\nORT[ Berlin ]\"\n"
        "document\ntext \"Keine Adresse\"\n"
        "document\ntext \"NAME[ Schulz ]\\nORT[ Hamburg ]\"\n");
    CommaListMode = 1;
    SetHeaderByte(29, 0);
  }
  void TearDown() override {
    CommaListMode = 0;
    SearchFixture::TearDown();
  }
  // The delimited line of each output, in order.
  Lines Lists(const std::string& code) {
    std::string text = code;
    for (char& c : text)
      if (c == '|') c = 28;
    return DelimitedLists(text);
  }
};

const Lines kNamesAndPlaces{"\"Meier\",\"Hamburg\"", "\"Weber\",\"Berlin\"",
                            "\"Schulz\",\"Hamburg\""};

TEST_F(ReportCodeTest, TheItemsAfterAShowItemRunWithTheirArguments) {
  // A SHOW that matched leaves the scan on its term; the next item starts
  // after the term's byte 28, whatever command it begins with.
  struct Case {
    const char* code;
    Lines lines;
  };
  const Case cases[] = {
      {"{SHOW NAME[|ROW 1 COL 3 SHOW ORT[|", kNamesAndPlaces},
      {"{SHOW NAME[|COL 3 FOOT 1 \"Anzahl:\"|OPT SHOW ORT[|", kNamesAndPlaces},
      {"{SHOW NAME[|OPT COL 40 SHOW ORT[|", kNamesAndPlaces},
      {"{SHOW NAME[|RR SHOW ORT[|", kNamesAndPlaces},
      {"{SHOW NAME[|ROW+1 SHOW :E ORT[|", kNamesAndPlaces},
      // The positioned forms read no term: the scan stays on their options.
      {"{SHOW :5R1C7|ROW+1 SHOW ORT[|",
       {"\"Meier\",\"Hamburg\"", "\"Weber\",\"Berlin\"", "\"Adres\"",
        "\"Schul\",\"Hamburg\""}},
      {"{SHOW NAME[} {SHOW ORT[}", kNamesAndPlaces},
      {"{SHOW NAME[ SHOW ORT[}", kNamesAndPlaces},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Lists(c.code), c.lines);
    EXPECT_EQ(boxes_.Count(), 0u);
  }
}

TEST_F(ReportCodeTest, ASelectionFiltersTheDocumentsOfTheLayout) {
  // The clauses of the query dialogs select without writing: a word in a
  // field, a field that is not empty.
  EXPECT_EQ(Lists("Hamburg {VIC ORT[}|{SHOW NAME[|"), (Lines{"\"Meier\"", "\"Schulz\""}));
  EXPECT_EQ(Lists("{COU} NAME[ > 0|{SHOW NAME[|OPT SHOW ORT[|"), kNamesAndPlaces);
  EXPECT_EQ(Lists("Berlin|{SHOW NAME[|"), (Lines{"\"Weber\""}));
  // Clauses joined by the connector prefixes of the search list.
  EXPECT_EQ(Lists("Berlin {VIC ORT[}|{OR} Schulz {VIC NAME[}|{SHOW NAME[|"),
            (Lines{"\"Weber\"", "\"Schulz\""}));
  EXPECT_EQ(Lists("Hamburg {VIC ORT[}|{AND} {NOT} Meier|{SHOW NAME[|"), (Lines{"\"Schulz\""}));
  EXPECT_EQ(Lists("Meier {VIC ORT[} {OR} Schulz|{SHOW ORT[|"), (Lines{"\"Hamburg\""}));
  EXPECT_EQ(Lists("Berlin {VIC ORT[} {OR} Schulz|{SHOW ORT[|"),
            (Lines{"\"Berlin\"", "\"Hamburg\""}));
  // A bare field term writes its value as in any query, before the layout
  // runs; the next clause then decides whether the layout runs too.
  EXPECT_EQ(Lists("ORT[ Hamburg|{SHOW NAME[|"),
            (Lines{"\"Hamburg\",\"Meier\"", "\"Berlin\"", "\"Hamburg\",\"Schulz\""}));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ReportCodeTest, ATermAfterAShowIsAPlainTerm) {
  // The SHOW's field term is no part of the word that follows it: the word
  // only has to occur and writes nothing. (What SHOW wrote stays, also
  // where the word then fails.)
  EXPECT_EQ(Lists("{SHOW ORT[} Hamburg"),
            (Lines{"\"Hamburg\"", "\"Berlin\"", "\"Hamburg\""}));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ReportCodeTest, ALayoutWithoutSelectionRunsOverEveryDocumentWithItsFields) {
  EXPECT_EQ(Lists("{SHOW NAME[|OPT COL 40 SHOW ORT[|"), kNamesAndPlaces);
  // A document without the first field writes nothing.
  EXPECT_EQ(Lists("{SHOW ORT[|OPT SHOW NAME[|"),
            (Lines{"\"Hamburg\",\"Meier\"", "\"Berlin\",\"Weber\"", "\"Hamburg\",\"Schulz\""}));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(ReportCodeTest, AMissingFieldEndsTheLayoutUnlessItIsOptional) {
  EXPECT_EQ(Lists("{SHOW NAME[|OPT COL 40 SHOW TELEFON[|OPT COL 80 SHOW ORT[|"), kNamesAndPlaces);
  EXPECT_EQ(Lists("{SHOW NAME[|COL 40 SHOW TELEFON[|COL 80 SHOW ORT[|"),
            (Lines{"\"Meier\"", "\"Weber\"", "\"Schulz\""}));
  EXPECT_EQ(boxes_.Count(), 0u);
}

}  // namespace

namespace {

// The clauses of the query dialogs as a report's selection, over numbers,
// dates and a field that some documents lack.
class ReportSelectionTest : public ReportCodeTest {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    OpenFile(
        "set caseOption 1\n"
        "document\ntext \"NAME[ Meier ]\\nBETRAG[ 150 ]\\nDATUM[ 05.03.2024 ]\"\n"
        "document\ntext \"NAME[ Weber ]\\nBETRAG[ 50 ]\\nDATUM[ 01.01.2020 ]\"\n"
        "document\ntext \"NAME[ Schulz ]\\nNOTIZ[ ]\"\n");
    CommaListMode = 1;
    SetHeaderByte(29, 0);
  }
};

TEST_F(ReportSelectionTest, EachClauseSelectsWithoutWriting) {
  struct Case {
    const char* code;
    Lines lines;
  };
  const Case cases[] = {
      {"BETRAG[ >  100|{SHOW NAME[|", {"\"Meier\""}},
      {"BETRAG[ <= 100|{SHOW NAME[|", {"\"Weber\""}},
      {"{COU} NOTIZ[ =  0|{SHOW NAME[|", {"\"Schulz\""}},
      {"{CAL} DATUM[ >  01.01.2023|{SHOW NAME[|", {"\"Meier\""}},
      {"{NOT} Meier|{AND} BETRAG[ >  10|{SHOW NAME[|", {"\"Weber\""}},
      // A comparison whose field the document lacks fails, and the clause
      // after {OR} still decides.
      {"{COU} BETRAG[ > 0|{OR} {COU} NOTIZ[ = 0|{SHOW NAME[|",
       {"\"Meier\"", "\"Weber\"", "\"Schulz\""}},
      {"BETRAG[ >  100|{OR} Schulz|{SHOW NAME[|", {"\"Meier\"", "\"Schulz\""}},
      {"Meier {VIC NAME[}|{OR} Weber {VIC NAME[}|{SHOW NAME[|OPT SHOW BETRAG[|",
       {"\"Meier\",\"150\"", "\"Weber\",\"50\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Lists(c.code), c.lines);
  }
  EXPECT_EQ(boxes_.Count(), 0u);
}

}  // namespace
