// SHOW and VIC: the stretch of text around the hits of the command's term,
// written to the delimited list here, and the vicinity test of two terms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/search_test_support.h"

namespace {

using search_test::SearchFixture;

class ShowVicinityTest : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    OpenFile(
        "set caseOption 1\n"
        "document\ntext \"eins zwei drei Haus vier fuenf sechs\\nzweite Zeile Haus am Ende\"\n"
        "document\ntext \"NAME[Schmidt ] ORT[Berlin]\"\n"
        "document\ntext \"Garten und Haus stehen weit auseinander hier\"\n"
        "document\ntext \"Erster Satz. Zweiter Satz mit Dach! Dritter Satz.\\n\\nNeuer Absatz hier.\"\n");
    CommaListMode = 1;
    SetHeaderByte(29, 0);
  }
  void TearDown() override {
    CommaListMode = 0;
    SearchFixture::TearDown();
  }
  // The delimited lines written for each document, in order.
  std::vector<std::string> Lists(const std::string& query) {
    std::vector<std::string> lists;
    SetQuery(query);
    PackQueryText(QueryText, QueryTextCapacity(), 0);
    if (!StartQuery(0)) return {"refused"};
    EXPECT_TRUE(OutputFlags & kListOutput);
    RewindSearch();
    for (int guard = 0; guard < 20; ++guard) {
      MatchResult r = FindNextMatch();
      if (!r) break;
      lists.push_back(PageFill < 0 ? "" : std::string(reinterpret_cast<const char*>(
                                                          ReportPageBuffer.data()),
                                                      PageFill));
    }
    return lists;
  }
};

using Lines = std::vector<std::string>;

TEST_F(ShowVicinityTest, ShowUnitsAndDirections) {
  EXPECT_EQ(Lists("{SHOW :2WA haus}"), (Lines{"\"Haus vier fuenf\"", "\"Haus stehen weit\""}));
  EXPECT_EQ(Lists("{SHOW :1WB haus}"), (Lines{"\"drei Haus\"", "\"und Haus\""}));
  EXPECT_EQ(Lists("{SHOW :1W haus}"), (Lines{"\"drei Haus vier\"", "\"und Haus stehen\""}));
  EXPECT_EQ(Lists("{SHOW :E haus}"), (Lines{"\"Haus\"", "\"Haus\""}));
  EXPECT_EQ(Lists("{SHOW :L haus}"),
            (Lines{"\"eins zwei drei Haus vier fuenf sechs\"",
                   "\"Garten und Haus stehen weit auseinander hier\""}));
  EXPECT_EQ(Lists("{SHOW NAME[}"), (Lines{"\"Schmidt\""}));
  EXPECT_EQ(Lists("{SHOW :[ ORT[}"), (Lines{"\"Berlin\""}));
}

TEST_F(ShowVicinityTest, SentencesAndParagraphs) {
  EXPECT_EQ(Lists("{SHOW :S dach}"), (Lines{"\"Zweiter Satz mit Dach!\""}));
  EXPECT_EQ(Lists("{SHOW :1SA dach}"), (Lines{"\"Dach! Dritter Satz.\""}));
  EXPECT_EQ(Lists("{SHOW :1SB dach}"), (Lines{"\"Erster Satz. Zweiter Satz mit Dach\""}));
  EXPECT_EQ(Lists("{SHOW :P dach}"),
            (Lines{"\"Erster Satz. Zweiter Satz mit Dach! Dritter Satz.\""}));
  EXPECT_EQ(Lists("{SHOW :1PA dach}"),
            (Lines{"\"Dach! Dritter Satz.  Neuer Absatz hier.\""}));
}

TEST_F(ShowVicinityTest, ShowAllWritesOneStretchPerHit) {
  SetHeaderByte(20, 1);
  EXPECT_EQ(Lists("{SHOW :1WA haus}"), (Lines{"\"Haus vier\",\"Haus am\"", "\"Haus stehen\""}));
  SetHeaderByte(20, 0);
}

TEST_F(ShowVicinityTest, VicinityOfTwoTerms) {
  CommaListMode = 0;
  EXPECT_EQ(Matches("drei {VIC :2W haus}"), std::vector<DWORD>{1});
  EXPECT_EQ(Matches("garten {VIC :2W haus}"), std::vector<DWORD>{3});
  EXPECT_EQ(Matches("hier {VIC :2W haus}"), std::vector<DWORD>{});
  EXPECT_EQ(Matches("hier {VIC :3WA haus}"), std::vector<DWORD>{});
  EXPECT_EQ(Matches("hier {VIC :4WA haus}"), std::vector<DWORD>{3});
  EXPECT_EQ(Matches("zeile {VIC :L haus}"), std::vector<DWORD>{1});
}

TEST_F(ShowVicinityTest, UnbuiltOptionsAndMissingTermsAreCommandErrors) {
  const char* const queries[] = {"{SHOW :2TB haus}", "{SHOW :10R2C5 x}", "{SHOW :F. x}", "{SHOW :2W}"};
  for (const char* q : queries) {
    SCOPED_TRACE(q);
    boxes_.Clear();
    SetQuery(q);
    EXPECT_EQ(StartQuery(0), 0u);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().text.substr(0, 20), "Befehls-Fehler bei: ");
  }
}

}  // namespace
