// The scan's prefilter against the plain evaluation on generated files:
// the same documents match, in the same order, with the same numbers and
// hits, with one thread and with several; and the queries it may narrow.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/prefilter.h"
#include "search/search_test_support.h"

namespace {

using search_test::Hit;
using search_test::SearchFixture;

class PrefilterTest : public SearchFixture {
 protected:
  void TearDown() override {
    prefilter_testing::SetEnabled(true);
    prefilter_testing::SetParallelThreshold(4u << 20);
    ClearPrefilter();
    SearchFixture::TearDown();
  }
  struct Run {
    std::vector<DWORD> numbers;
    std::vector<std::vector<Hit>> hits;
    std::string word;
  };
  Run RunQuery(const std::string& query, bool prefilter) {
    prefilter_testing::SetEnabled(prefilter);
    Run r;
    r.numbers = Matches(query, &r.hits);
    r.word = prefilter_testing::Word();
    return r;
  }
  void ExpectSame(const std::string& query, const std::string& word) {
    SCOPED_TRACE(query);
    const Run plain = RunQuery(query, false);
    const Run fast = RunQuery(query, true);
    EXPECT_EQ(fast.word, word);
    EXPECT_EQ(fast.numbers, plain.numbers);
    EXPECT_EQ(fast.hits, plain.hits);
  }
};

// Documents of German-like words, some in several records, some deleted,
// with runs of blanks, case forms and umlauts.
std::string Generated(unsigned seed, int documents) {
  const char* words[] = {"Haus", "haus", "HAUS", "Hausmeister", "Gartenhaus", "garten", "Garten",
                         "Stra\xDF" "e", "STRASSE", "und", "der", "M\xFC" "ller", "M\xDC" "LLER",
                         "3,5", "ha", "aus", "Bahaus", "h", "Auto"};
  std::mt19937 rng(seed);
  std::string d = "set caseOption 1\n";
  for (int i = 0; i < documents; ++i) {
    d += rng() % 13 == 0 ? "document deleted\n" : "document\n";
    const int records = 1 + static_cast<int>(rng() % 3);
    for (int r = 0; r < records; ++r) {
      d += "record\ntext \"";
      const int n = 1 + static_cast<int>(rng() % 12);
      for (int w = 0; w < n; ++w) {
        if (w) d += rng() % 7 == 0 ? "      " : " ";
        d += words[rng() % std::size(words)];
      }
      d += "\"\n";
    }
  }
  return d;
}

TEST_F(PrefilterTest, FindsWhatThePlainEvaluationFinds) {
  for (unsigned seed : {1u, 2u}) {
    OpenFile(Generated(seed, 400));
    for (DWORD threshold : {4u << 20, 1u}) {
      prefilter_testing::SetParallelThreshold(threshold);
      ExpectSame("haus", "haus");
      ExpectSame("HAUS", "HAUS");
      ExpectSame("hau*", "hau");
      ExpectSame("*aus", "aus");
      ExpectSame("haus garten", "garten");
      ExpectSame("haus {AND} garten", "garten");
      ExpectSame("stra\xDF" "e", "stra\xDF" "e");
      ExpectSame("m\xFCller", "m\xFCller");
      ExpectSame("3,5", "3,5");
      ExpectSame("ha", "ha");
      ExpectSame("auto", "auto");
      ExpectSame("nirgends", "nirgends");
    }
    DocFileFixture::TearDown();
    DocFileFixture::SetUp();
  }
}

TEST_F(PrefilterTest, QueriesWithoutOneRequiredWordAreScannedInFull) {
  OpenFile(Generated(3, 120));
  for (const char* q : {"haus {OR} garten", "{NOT} haus", "h?us", "NAME[", "haus=", "h", "*",
                        "{FUZZY} haus", "[haus garten]", "haus {IN} NAME["})
    ExpectSame(q, "");
}

TEST_F(PrefilterTest, ACaseSensitiveFileKeepsItsCaseRule) {
  OpenFile(Generated(4, 200));
  SetHeaderByte(31, 0);
  ExpectSame("Haus", "Haus");
  ExpectSame("HAUS", "HAUS");
}

}  // namespace
