// Field terms with values: comparisons and arithmetic, numbers in the
// German and another number format, clock times, aggregates and the field
// totals reported at the end of a search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/search_test_support.h"

namespace {

using search_test::SearchFixture;

// Runs field queries over four small documents and checks the matching document numbers, the
// message boxes and the totals dialog. The documents are chosen for their edges: the first has
// German number signs and clock times, the second a zero and a number after a plain word, the
// third two KOSTEN fields, and the fourth no field. Number parsing and formatting are also called
// directly; they work through the globals TimeValues, NumberFormat and CurrentValue, so these must
// be set before a call or read after it.
const char kFile[] =
    "set caseOption 1\n"
    "document\ntext \"KOSTEN[1.234,50] MENGE[2] START[1:30 P] ENDE[11:00 A]\"\n"
    "document\ntext \"KOSTEN[99] MENGE[0] Preis 20\"\n"
    "document\ntext \"KOSTEN[30] MENGE[3] KOSTEN[200]\"\n"
    "document\ntext \"ohne Felder\"\n";

class FieldValuesTest : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    OpenFile(kFile);
  }
};

struct ValueCase {
  const char* query;
  std::vector<DWORD> documents;
};

// A plain comparison takes the first KOSTEN of document 3, which is 30; {ANY} also reaches the
// 200. A document without the field fails the comparison unless {OPT} is given, and then it passes
// as a value below 1. A plain word needs a closing "=" to be read as a value, so "preis = 20"
// finds nothing and "preis= = 20" finds document 2.
TEST_F(FieldValuesTest, ComparisonsOnFieldValues) {
  const ValueCase cases[] = {
      {"KOSTEN[ > 100", {1}},
      {"KOSTEN[ >= 99", {1, 2}},
      {"KOSTEN[ < 99", {3}},
      {"KOSTEN[ = 99", {2}},
      {"KOSTEN[ <> 99", {1, 3}},
      {"KOSTEN[ <= 30", {3}},
      {"{ANY} KOSTEN[ > 100", {1, 3}},
      {"KOSTEN[ > MENGE[", {1, 2, 3}},
      {"KOSTEN[ + MENGE[ > 1000", {1}},
      {"KOSTEN[ * MENGE[ = 0", {2}},
      {"preis = 20", {}},
      {"preis= = 20", {2}},
      {"FEHLT[ > 1", {}},
      {"{OPT} FEHLT[ < 1", {1, 2, 3, 4}},
      {"{MAX} KOSTEN[ > 150", {1}},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Matches(c.query), c.documents);
    EXPECT_EQ(boxes_.Count(), 0u);
  }
}

TEST_F(FieldValuesTest, ShowAllFoldsEveryOccurrence) {
  // With this byte set, both KOSTEN of document 3 count: their sum 230 passes > 220, and {MAX} now
  // sees the 200.
  SetHeaderByte(20, 1);
  EXPECT_EQ(Matches("KOSTEN[ > 220"), (std::vector<DWORD>{1, 3}));
  EXPECT_EQ(Matches("{MAX} KOSTEN[ > 150"), (std::vector<DWORD>{1, 3}));
}

TEST_F(FieldValuesTest, DivisionByZeroStopsTheSearch) {
  // Document 1 gives 1234,5 / 2 and matches before document 2 divides by 0. Document 3 would give
  // 10, but the search has already stopped.
  EXPECT_EQ(Matches("KOSTEN[ / MENGE[ > 1"), std::vector<DWORD>{1});
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Division durch Null.MENGE[ > 1");
  EXPECT_EQ(boxes_.Last().caption, "Fehler");
}

// 1:30 P is 13:30, so minus 11:00 it leaves 2:30. The other way round the result falls below zero
// and wraps round the day to 21:30.
TEST_F(FieldValuesTest, ClockTimes) {
  EXPECT_EQ(Matches("{TIME} START[ - ENDE[ = 2:30"), std::vector<DWORD>{1});
  EXPECT_EQ(Matches("{TIME} ENDE[ - START[ = 21:30"), std::vector<DWORD>{1});
}

struct NumberCase {
  const char* text;
  BYTE timeValues;
  double value;
};

TEST_F(FieldValuesTest, NumbersInTwoNumberFormats) {
  const NumberCase german[] = {
      {"1.234,50", 0, 1234.5}, {",5", 0, 0.5},     {"DM12,5", 0, 12.5}, {"-3", 0, -3},
      {"1E3", 0, 1000},        {"x", 0, 0},        {"7]", 0, 7},        {"1:30", 1, 1.5},
      {"12:00 A", 1, 0},       {"1:30:36 p", 1, 13.51}, {"11 P", 1, 23},
  };
  for (const NumberCase& c : german) {
    SCOPED_TRACE(c.text);
    // Decides how the next parse reads the text; times come out in hours, so 1:30:36 p is 13 +
    // 30/60 + 36/3600 = 13.51.
    TimeValues = c.timeValues;
    ParseNumberOrTime(reinterpret_cast<const BYTE*>(c.text));
    EXPECT_NEAR(CurrentValue, c.value, 1e-9);
  }
  // The last German case left time reading on, and the texts below are plain numbers.
  TimeValues = 0;
  NumberFormat.decimalChar = '.';
  NumberFormat.thousandsChar = ',';
  std::strcpy(NumberFormat.currencySymbol, "$");
  const NumberCase english[] = {{"1,234.50", 0, 1234.5}, {".5", 0, 0.5}, {"$12.5", 0, 12.5}};
  for (const NumberCase& c : english) {
    SCOPED_TRACE(c.text);
    ParseNumberOrTime(reinterpret_cast<const BYTE*>(c.text));
    EXPECT_NEAR(CurrentValue, c.value, 1e-9);
  }
  char out[64];
  FormatNumberText(1234567.891, 2, out, sizeof out);
  EXPECT_STREQ(out, "1,234,567.89");
  // The default format is the German one, as the next result shows.
  NumberFormat = MoneyFormat{};
  FormatNumberText(1234567.891, 2, out, sizeof out);
  EXPECT_STREQ(out, "1.234.567,89");
  FormatNumberText(-999, 0, out, sizeof out);
  EXPECT_STREQ(out, "-999");
  FormatNumberText(0.2, 1, out, sizeof out);
  EXPECT_STREQ(out, "0,2");
  // A value this large comes out in exponent form, with a point even though the format's decimal
  // sign is a comma.
  FormatNumberText(1e20, 2, out, sizeof out);
  EXPECT_STREQ(out, "1.00e+20");
}

// A query ending in "==" matches no document and reports at the end of the search. The word "ohne"
// has no number after it, so its occurrences are counted instead.
TEST_F(FieldValuesTest, TotalsOfOneValueAndMissingFields) {
  EXPECT_EQ(Matches("preis=="), std::vector<DWORD>{});
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Feld - \"preis\" hat einen Wert von 20,00");
  EXPECT_EQ(boxes_.Last().caption, "Ergebnis");
  boxes_.Clear();
  EXPECT_EQ(Matches("FEHLT[=="), std::vector<DWORD>{});
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "\"FEHLT[\" Nicht vorhanden");
  boxes_.Clear();
  EXPECT_EQ(Matches("ohne=="), std::vector<DWORD>{});
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "\"ohne\" existiert 1 mal");
}

// Several values open a dialog instead of a message box. The sum is 1234,50 + 99 + 30 = 1363,50
// over 3 values; the second KOSTEN of document 3 is left out.
TEST_F(FieldValuesTest, TotalsBoxShowsSumCountAndAverage) {
  dialogs_.On("TTL_OUT").Press(IDOK);
  SetQuery("KOSTEN[==");
  // The search is stepped by hand here to see that the totals come as one result of their own,
  // followed by Nothing.
  ASSERT_EQ(StartQuery(0), 1u);
  RewindSearch();
  EXPECT_EQ(FindNextMatch().kind, MatchKind::TotalsShown);
  EXPECT_EQ(FindNextMatch().kind, MatchKind::Nothing);
  ASSERT_EQ(dialogs_.Opened().size(), 1u);
  const auto& view = dialogs_.Opened()[0].atInit;
  EXPECT_EQ(view.caption, "Total Field");
  EXPECT_EQ(view.Text(10100), "\"KOSTEN[\"");
  EXPECT_EQ(view.Text(10200), "1.363,50");
  EXPECT_EQ(view.Text(10300), "3");
  EXPECT_EQ(view.Text(10400), "454,50");
}

}  // namespace

namespace {

// Unlike the totals, this counts both KOSTEN of document 3, which makes 4; with :D that document
// counts once, which makes 3.
TEST_F(FieldValuesTest, OccursCountsMatchesOrDocuments) {
  EXPECT_EQ(Matches("{OCCURS KOSTEN[}"), std::vector<DWORD>{});
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "\"KOSTEN[\" existiert 4 mal");
  boxes_.Clear();
  EXPECT_EQ(Matches("{OCCURS :D KOSTEN[}"), std::vector<DWORD>{});
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "\"KOSTEN[\" existiert in 3 Dokumente");
}

}  // namespace
