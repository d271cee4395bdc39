// Query evaluation over fixture files: the documents a query matches, in
// order, and the hits drawn from each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/search_test_support.h"

namespace {

using search_test::Hit;
using search_test::SearchFixture;

// Documents 1 to 5 are numbered as the search counts them; the deleted
// document is passed over (except by ".").
const char kFile[] =
    "set caseOption 1\n"
    "document\ntext \"Der Hund bellt\"\n"
    "document\ntext \"Die Katze schläft\"\n"
    "document deleted\ntext \"Hund gelöscht\"\n"
    "document\nrecord\ntext \"eine schwarze\"\nrecord\ntext \"Katze sitzt\"\n"
    "document\ntext \"NAME[Schmidt] ORT[Berlin]\"\n"
    "document\ntext \"Schmidt wohnt in NAME[Meier]\\nKatze und Katze\"\n";

// Each test starts with kFile freshly opened. Its caseOption 1 makes "hund" match "Hund" until a
// test or a query changes the case rule.
class QueryEvalTest : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    OpenFile(kFile);
  }
};

struct MatchCase {
  const char* query;
  std::vector<DWORD> documents;
};

// The rows pin down how terms bind: {AND} binds tighter than {OR}, and {OR} tighter than a plain
// blank. So "bellt {OR} schwarze katze" needs katze plus one of the other two and gives only 3,
// while "bellt {OR} schwarze {AND} katze" also takes 1 for bellt alone. For {IN}, the word must
// stand inside the field: document 5 contains Schmidt too, but outside NAME[, so only 4 matches.
TEST_F(QueryEvalTest, DocumentsMatchedInFileOrder) {
  const MatchCase cases[] = {
      {"hund", {1}},
      {"HUND", {1}},
      {"katze", {2, 3, 5}},
      {"*", {1, 2, 3, 4, 5}},
      {":", {1, 2, 3, 4, 5}},
      {".", {3}},
      {"hund {OR} katze", {1, 2, 3, 5}},
      {"katze {OR} hund", {1, 2, 3, 5}},
      {"{NOT} hund", {2, 3, 4, 5}},
      {"{NOT} katze", {1, 4}},
      {"schwarze {AND} katze", {3}},
      {"hund bellt", {1}},
      {"hund katze", {}},
      {"hund katze {OR} bellt", {1}},
      {"bellt {OR} schwarze katze", {3}},
      {"bellt {OR} schwarze {AND} katze", {1, 3}},
      {"schwarze {AND} katze {OR} hund", {1, 3}},
      {"[schwarze katze]", {3}},
      {"[katze sitzt]", {3}},
      {"[hund katze]", {}},
      {"schmidt {IN} NAME[", {4}},
      {"meier {IN} NAME[", {5}},
      {"berlin {IN} NAME[", {}},
      {"NAME[", {}},  // list output: values, no documents
      {"kat*", {2, 3, 5}},
      {"*atze", {2, 3, 5}},
      {"k?tze", {2, 3, 5}},
      {"", {}},
      {"{ALL}", {}},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.query);
    // Show-all lives in the header and outlasts a query, so it is cleared to keep the rows
    // independent of their order.
    SetHeaderByte(20, 0);
    EXPECT_EQ(Matches(c.query), c.documents);
  }
}

TEST_F(QueryEvalTest, TheCaseRuleOfTheFile) {
  // Byte 31 holds the case rule: 0 compares case exactly. {CAP} sets it to 1 and {CAS} back to 0,
  // so the order of the queries below matters.
  SetHeaderByte(31, 0);
  EXPECT_EQ(Matches("hund"), std::vector<DWORD>{});
  EXPECT_EQ(Matches("Hund"), std::vector<DWORD>{1});
  // {CAP} switches case-insensitive matching on for this and later queries.
  EXPECT_EQ(Matches("{CAP} hund"), std::vector<DWORD>{1});
  EXPECT_EQ(Matches("hund"), std::vector<DWORD>{1});
  EXPECT_EQ(Matches("{CAS} hund"), std::vector<DWORD>{});
}

TEST_F(QueryEvalTest, HitsOfEachMatchingDocument) {
  std::vector<std::vector<Hit>> hits;
  EXPECT_EQ(Matches("hund bellt", &hits), std::vector<DWORD>{1});
  // A hit is record within the document, offset in that record's text, and length: in "Der Hund
  // bellt", Hund starts at 4 and bellt at 9.
  EXPECT_EQ(hits[0], (std::vector<Hit>{{0, 4, 4}, {0, 9, 5}}));
  hits.clear();
  // The skipped alternative of an {OR} leaves no hit.
  Matches("hund {OR} bellt", &hits);
  EXPECT_EQ(hits[0], (std::vector<Hit>{{0, 4, 4}}));
  hits.clear();
  // A phrase split over two records.
  Matches("[schwarze katze]", &hits);
  EXPECT_EQ(hits[0], (std::vector<Hit>{{0, 5, 8}, {1, 0, 5}}));
  hits.clear();
  // Overlapping matches become one hit.
  Matches("schwarze {AND} schwarz*", &hits);
  EXPECT_EQ(hits[0], (std::vector<Hit>{{0, 5, 8}}));
  hits.clear();
  // The failed alternative drops its hits.
  Matches("bellt {AND} katze {OR} hund", &hits);
  // In document 1 bellt matches at offset 9, but katze then fails, so that hit is given up and
  // only hund from the second alternative remains.
  EXPECT_EQ(hits[0], (std::vector<Hit>{{0, 4, 4}}));
  hits.clear();
  Matches("meier {IN} NAME[", &hits);
  // {IN} yields two hits, the field name "NAME[" at 17 and the word Meier at 22.
  EXPECT_EQ(hits[0], (std::vector<Hit>{{0, 17, 5}, {0, 22, 5}}));
}

TEST_F(QueryEvalTest, ShowAllMakesEveryOccurrenceAHit) {
  std::vector<std::vector<Hit>> hits;
  Matches("katze", &hits);
  ASSERT_EQ(hits.size(), 3u);
  // hits[2] belongs to document 5, the third match. The line break in its text counts as one
  // character, which puts the first Katze at 29.
  EXPECT_EQ(hits[2], (std::vector<Hit>{{0, 29, 5}}));
  hits.clear();
  Matches("{ALL} katze", &hits);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[2], (std::vector<Hit>{{0, 29, 5}, {0, 39, 5}}));
  EXPECT_EQ(hits[1], (std::vector<Hit>{{1, 0, 5}}));
  hits.clear();
  SetHeaderByte(20, 0);
  Matches("[katze und katze] {OR} [und katze]", &hits);
  // A phrase gives one hit per word, and the words shared with the second alternative are not
  // listed twice.
  EXPECT_EQ(hits.back(), (std::vector<Hit>{{0, 29, 5}, {0, 35, 3}, {0, 39, 5}}));
}

TEST_F(QueryEvalTest, AfterTheLastMatchTheLastMatchingDocumentIsCurrent) {
  EXPECT_EQ(Matches("hund"), std::vector<DWORD>{1});
  const DWORD shown = CurrentRecordPos();
  EXPECT_EQ(FindNextMatch().kind, MatchKind::Nothing);
  EXPECT_EQ(CurrentRecordPos(), shown);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(CurrentRecordText()), 8), "Der Hund");
  // Nothing matched: the document the search started from stays current.
  const DWORD before = CurrentRecordPos();
  EXPECT_EQ(Matches("pferd"), std::vector<DWORD>{});
  EXPECT_EQ(CurrentRecordPos(), before);
}

TEST_F(QueryEvalTest, QueryBarConnectorsAndFuzzyDefault) {
  EXPECT_EQ(Matches("hund or katze", nullptr, 1), (std::vector<DWORD>{1, 2, 3, 5}));
  EXPECT_EQ(Matches("not hund", nullptr, 1), (std::vector<DWORD>{2, 3, 4, 5}));
  // The fuzzy default needs all three: a level in the settings, header byte 204 set, and a query
  // bar run. The checks below take away one of the last two at a time.
  gSettings.fuzzyLevel = 1;
  SetHeaderByte(204, 1);
  EXPECT_EQ(Matches("hunt", nullptr, 1), std::vector<DWORD>{1});
  EXPECT_EQ(Matches("hunt", nullptr, 0), std::vector<DWORD>{});
  SetHeaderByte(204, 0);
  EXPECT_EQ(Matches("hunt", nullptr, 1), std::vector<DWORD>{});
  // {FUZZY} acts on the next term only.
  EXPECT_EQ(Matches("{FUZZY} hunt bellt"), std::vector<DWORD>{1});
  EXPECT_EQ(Matches("{FUZZY} bellt hunt"), std::vector<DWORD>{});
}

TEST_F(QueryEvalTest, DateComparisonOnAFieldWithoutADateMatchesNothing) {
  SetQuery("{CAL} NAME[ >= 5");
  ASSERT_EQ(StartQuery(0), 1u);
  RewindSearch();
  EXPECT_EQ(FindNextMatch().kind, MatchKind::Nothing);
  // The query is accepted and the values Schmidt and Meier simply fail the comparison, without a
  // message box.
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(QueryEvalTest, CountingModeCannotTellWithoutAnIndex) {
  SetQuery("hund");
  // 0xFFFFFFFF means that the count is unknown, as distinct from 0 for a refused query.
  EXPECT_EQ(StartQuery(1), 0xFFFFFFFFu);
  SetQuery("\"\"Frage\" hund");
  EXPECT_EQ(StartQuery(1), 0xFFFFFFFFu);
}

TEST_F(QueryEvalTest, StopRequestEndsTheLoop) {
  SetQuery("katze");
  ASSERT_EQ(StartQuery(0), 1u);
  RewindSearch();
  ASSERT_EQ(FindNextMatch().kind, MatchKind::Document);
  UserBreak = 1;
  // Document 3 would be the next match for katze; the flag ends the search before it is reported.
  EXPECT_EQ(FindNextMatch().kind, MatchKind::Nothing);
  UserBreak = 0;
}

}  // namespace
