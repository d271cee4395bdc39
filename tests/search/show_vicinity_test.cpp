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
    std::vector<std::string> lists = DelimitedLists(query);
    if (lists != std::vector<std::string>{"refused"}) {
      EXPECT_TRUE(OutputFlags & kListOutput);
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

TEST_F(ShowVicinityTest, AReportItemEndsAtItsSeparator) {
  // A report's layout code has no closing brace: each SHOW item ends at
  // its byte 28 and the next item runs.
  EXPECT_EQ(Lists("{SHOW NAME[\x1cOPT SHOW ORT[\x1c"), (Lines{"\"Schmidt\",\"Berlin\""}));
  EXPECT_EQ(Lists("{SHOW :1WA haus\x1cOPT SHOW :1WB haus\x1c"),
            (Lines{"\"Haus vier\",\"drei Haus\"", "\"Haus stehen\",\"und Haus\""}));
}

TEST_F(ShowVicinityTest, AFieldCountBecomesTheOutputWidth) {
  // The width makes the collected values a character page, not a list.
  EXPECT_EQ(Lists("{SHOW :12[ ORT[}"), (Lines{"Berlin"}));
  EXPECT_EQ(HeaderByte(29), 12);
  SetHeaderByte(29, 0);
  EXPECT_EQ(Lists("{SHOW :[ ORT[}"), (Lines{"\"Berlin\""}));
  EXPECT_EQ(HeaderByte(29), 0);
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

TEST_F(ShowVicinityTest, MissingTermsAreCommandErrors) {
  const char* const queries[] = {"{SHOW :2W}", "{SHOW}", "alpha {VIC :3W}"};
  for (const char* q : queries) {
    SCOPED_TRACE(q);
    boxes_.Clear();
    SetQuery(q);
    EXPECT_EQ(StartQuery(0), 0u);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().text.substr(0, 20), "Befehls-Fehler bei: ");
  }
}

// A document of two records (each record ends its line) and a short one
// after it.
class ContextAcrossRecordsTest : public ShowVicinityTest {
 protected:
  void SetUp() override {
    ShowVicinityTest::SetUp();
    OpenFile(
        "set caseOption 1\n"
        "document\n"
        "record\ntext \"Hier ist das Ziel der Reise, sonst nichts. ORT[Berlin Mitte]\\n"
        "Zeile zwei mit Text\\nDritte Zeile am\"\n"
        "record\ntext \"Ende weiter\\nVierte Zeile\"\n"
        "document\ntext \"Kurz. Noch was\"\n");
    CommaListMode = 1;
  }
};

struct ListCase {
  const char* query;
  Lines lists;
};

TEST_F(ContextAcrossRecordsTest, UnitsUpToACharacterAndTheFieldBefore) {
  const ListCase cases[] = {
      {"{SHOW :T. ziel}", {"\"Ziel der Reise, sonst nichts\""}},
      {"{SHOW :T, ziel}", {"\"Ziel der Reise\""}},
      {"{SHOW :Tx ziel}", {"\"Ziel der Reise, sonst nichts. ORT[Berlin Mitte] Zeile zwei mit Te\""}},
      {"{SHOW :] mitte}", {"\"Berlin Mitte\""}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Lists(c.query), c.lists);
    EXPECT_EQ(boxes_.Count(), 0u);
  }
}

TEST_F(ContextAcrossRecordsTest, FirstTextAndPositions) {
  const ListCase cases[] = {
      // F with an end character: the first text up to it; F with a unit:
      // counted from the start of the document.
      {"{SHOW :F.}", {"\"Hier ist das Ziel der Reise, sonst nichts\"", "\"Kurz\""}},
      {"{SHOW :F}", {"\"Hier\"", "\"Kurz.\""}},
      {"{SHOW :2FW}", {"\"Hier ist\"", "\"Kurz. Noch\""}},
      {"{SHOW :FS}", {"\"Hier ist das Ziel der Reise, sonst nichts.\"", "\"Kurz.\""}},
      // R and C: from a line and column of the current record.
      {"{SHOW :10R2C5}", {"\"e zwei mit\""}},
      {"{SHOW :4R3}", {"\"Drit\""}},
      // A line range continues into the document's next record.
      {"{SHOW :R2-3}", {"\"Zeile zwei mit Text Dritte Zeile am\""}},
      {"{SHOW :R2-4}", {"\"Zeile zwei mit Text Dritte Zeile am Ende weiter\""}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Lists(c.query), c.lists);
    EXPECT_EQ(boxes_.Count(), 0u);
  }
}

TEST_F(ContextAcrossRecordsTest, ContextsCrossRecordsButNotDocuments) {
  const ListCase cases[] = {
      {"{SHOW :3WA dritte}", {"\"Dritte Zeile am Ende\""}},
      {"{SHOW :2WB ende}", {"\"Zeile am Ende\""}},
      {"{SHOW :L ende}", {"\"Ende weiter\""}},
      {"{SHOW :1LB vierte}", {"\"Ende weiter Vierte\""}},
      {"{SHOW :2LB vierte}", {"\"Dritte Zeile am Ende weiter Vierte\""}},
      {"{SHOW :5LA vierte}", {"\"Vierte Zeile\""}},
      {"{SHOW :9WA noch}", {"\"Noch was\""}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Lists(c.query), c.lists);
  }
  // With "Show All" every hit gives its stretch, the search going on
  // behind the last one in whichever record it ended.
  SetHeaderByte(20, 1);
  EXPECT_EQ(Lists("{SHOW :1WA zeile}"), (Lines{"\"Zeile zwei\",\"Zeile am\",\"Zeile\""}));
  EXPECT_EQ(Lists("{SHOW :2WA am}"), (Lines{"\"am Ende weiter\""}));
  SetHeaderByte(20, 0);
  CommaListMode = 0;
  EXPECT_EQ(Matches("dritte {VIC :4WB weiter}"), std::vector<DWORD>{1});
  EXPECT_EQ(Matches("dritte {VIC :3WB weiter}"), std::vector<DWORD>{});
  EXPECT_EQ(Matches("weiter {VIC :2WA zeile}"), std::vector<DWORD>{});
  EXPECT_EQ(Matches("weiter {VIC :3WA zeile}"), std::vector<DWORD>{1});
  EXPECT_EQ(Matches("noch {VIC :9WB vierte}"), std::vector<DWORD>{});
}

TEST_F(ContextAcrossRecordsTest, AVicinityHitInTheNextRecordIsMarkedThere) {
  CommaListMode = 0;
  std::vector<std::vector<search_test::Hit>> hits;
  ASSERT_EQ(Matches("ende {VIC :3WA dritte}", &hits), std::vector<DWORD>{1});
  ASSERT_EQ(hits.size(), 1u);
  // The hit of "dritte" (record 0) and of "ende" at the start of record 1.
  EXPECT_EQ(hits[0], (std::vector<search_test::Hit>{{0, 81, 6}, {1, 0, 4}}));
}

}  // namespace
