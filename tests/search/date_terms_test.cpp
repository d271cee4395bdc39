// Date terms after {CAL}: fields against written dates, today, weekdays,
// offsets in days, months and years with leap years and month lengths,
// spans between two dates, and the error for a date that does not parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel_files.h"
#include "search/search_test_support.h"
#include "shell/shell_test_support.h"
#include "store/dates.h"

namespace {

using search_test::SearchFixture;

// Date order 1 (day, month, year) with the separator ".".
const char kFile[] =
    "document\ntext \"NAME[Anna] DATUM[31.01.2024] ENDE[15.02.2024]\"\n"
    "document\ntext \"NAME[Bert] DATUM[29.02.2024] ENDE[31.03.2024]\"\n"
    "document\ntext \"NAME[Carl] DATUM[5 März 2001] ENDE[05.03.2001]\"\n"
    "document\ntext \"NAME[Dora] DATUM[] ENDE[10.06.2026]\"\n"
    "document\ntext \"NAME[Emil] DATUM[kein] DATUM[20.06.2026] ENDE[01.01.2027]\"\n";

// Runs date queries over the five documents above with the clock held at one day, so that terms
// with [], which stands for today, have a fixed answer. A query goes through Matches, which gives
// the numbers of the matching documents, counted from 1, while boxes_ shows whether the search put
// up an error. The DateArithmetic test at the end needs no file or query and calls the date key
// functions directly.
class DateTermsTest : public SearchFixture {
 protected:
  void SetUp() override {
    SearchFixture::SetUp();
    ResetDates();
    // The expected lists depend on this day: DATUM[20.06.2026] lies after [] and ENDE[10.06.2026]
    // before it.
    platform::testing::SetCurrentTime(shelltest::LocalTimeOf(2026, 6, 15, 12, 0, 0));  // a Monday
    OpenFile(kFile);
  }
  void TearDown() override {
    // The clock is set through a free function and not held by the fixture, so without this call
    // the fixed day would stay in force for later tests.
    platform::testing::ClearCurrentTime();
    ResetDates();
    SearchFixture::TearDown();
  }
};

struct QueryCase {
  const char* query;
  std::vector<DWORD> documents;
};

// Document 5 matches through its second DATUM, since "kein" in the first is no date. Document 4
// has an empty DATUM and fails even the <> comparison. In document 3 "5 März 2001" equals
// "05.03.2001", so the dates are compared and not their spelling.
TEST_F(DateTermsTest, ComparisonsOfFieldsWithDatesTodayAndOtherFields) {
  const QueryCase cases[] = {
      {"{CAL} DATUM[ = 29.02.2024", {2}},
      {"{CAL} DATUM[ < 01.02.2024", {1, 3}},
      {"{CAL} DATUM[ >= 31.01.2024", {1, 2, 5}},
      {"{CAL} DATUM[ <> 29.02.2024", {1, 3, 5}},
      {"{CAL} DATUM[ = 5 M\xE4rz 2001", {3}},
      {"{CAL} DATUM[ = ENDE[", {3}},
      {"{CAL} DATUM[ < ENDE[", {1, 2, 5}},
      {"{CAL} DATUM[ > []", {5}},
      {"{CAL} ENDE[ <= []", {1, 2, 3, 4}},
      {"{CAL} DATUM[ >= 01.01.2024 {CAL} DATUM[ <= 31.12.2024", {1, 2}},
      {"{CAL} DATUM[ < 01.01.2020 {OR} NAME[ = Anna", {1, 3}},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Matches(c.query), c.documents);
    EXPECT_EQ(boxes_.Count(), 0u);
  }
}

TEST_F(DateTermsTest, WeekdaysCompareWithTheWeekdayOfTheDate) {
  // 31.01.2024 Wednesday, 29.02.2024 Thursday, 05.03.2001 Monday,
  // 20.06.2026 Saturday.
  const QueryCase cases[] = {
      {"{CAL} DATUM[ = Donnerstag", {2}},
      {"{CAL} DATUM[ = Montag", {3}},
      {"{CAL} DATUM[ = Samstag", {5}},
      {"{CAL} DATUM[ = Dienstag", {}},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Matches(c.query), c.documents);
  }
}

// Offsets apply from left to right: 31.01.2024 + 2 days - 1 D gives 02.02. and then 01.02.2024. On
// the right side [] - 30 D is 16.05.2026, which only document 5 exceeds.
TEST_F(DateTermsTest, OffsetsMoveTheDocumentDateAndTheOperand) {
  const QueryCase cases[] = {
      // 31.01.2024 + 1 M is the last day of February of the leap year.
      {"{CAL} DATUM[ + 1 M = 29.02.2024", {1}},
      {"{CAL} DATUM[ + 1 D = 01.03.2024", {2}},
      {"{CAL} DATUM[ + 1 Y = 28.02.2025", {2}},
      {"{CAL} DATUM[ - 1 M = 31.12.2023", {1}},
      {"{CAL} DATUM[ + 2 days - 1 D = 01.02.2024", {1}},
      {"{CAL} DATUM[ > [] - 30 D", {5}},
      {"{CAL} ENDE[ >= [] - 1 months", {4, 5}},
      {"{CAL} DATUM[ + 25 years < []", {3}},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Matches(c.query), c.documents);
    EXPECT_EQ(boxes_.Count(), 0u);
  }
}

// A compared span has no sign: ENDE[ {TO} DATUM[ < 16 D leaves out documents 2 and 5, whose spans
// of -31 and -195 days would otherwise be below 16. The 31 days of document 2 count as more than 1
// M.
TEST_F(DateTermsTest, SpansBetweenTwoDates) {
  const QueryCase cases[] = {
      // Spans: 15 days, 31 days, 0 days, -, 195 days.
      {"{CAL} DATUM[ {TO} ENDE[ < 30 D", {1, 3}},
      {"{CAL} DATUM[ {TO} ENDE[ <= 31 days", {1, 2, 3}},
      {"{CAL} DATUM[ {TO} ENDE[ > 1 M", {2, 5}},
      {"{CAL} ENDE[ {TO} DATUM[ < 16 D", {1, 3}},
      {"{CAL} DATUM[ {TO} [] <= 30 days", {5}},
      {"{CAL} DATUM[ {TO} [] > 20 years", {3}},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Matches(c.query), c.documents);
    EXPECT_EQ(boxes_.Count(), 0u);
  }
}

// The factor 1 makes the span a plain number, so the right side is written without a unit.
TEST_F(DateTermsTest, SpanInDaysGoesIntoArithmetic) {
  // Without a comparison the span's days are the value of the chain.
  EXPECT_EQ(Matches("{CAL} DATUM[ {TO} ENDE[ * 1 > 30"), (std::vector<DWORD>{2, 5}));
  EXPECT_EQ(Matches("{CAL} DATUM[ {TO} ENDE[ * 1 = 195"), std::vector<DWORD>{5});
}

// The error ends the whole search, so there is one box and not one for each of the five documents.
TEST_F(DateTermsTest, AWrongWrittenDateStopsTheSearch) {
  EXPECT_EQ(Matches("{CAL} DATUM[ = 12 Foo 2020"), std::vector<DWORD>{});
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().caption, "Fehler");
  // Tests only how the text begins; the full text is printed on failure.
  EXPECT_EQ(boxes_.Last().text.rfind("Falsches Datum", 0), 0u) << boxes_.Last().text;
}

// Both dates are keys of eight digits, year, month and day; a negative amount goes back in time.
struct OffsetCase {
  const char* key;
  int amount;
  char unit;
  const char* result;
};

// A day missing in the target month becomes that month's last day, and months carry over into
// years: 20240115 - 13 M is 20221215. The year 1900 has no 29 February, 2000 has one.
TEST(DateArithmetic, LeapYearsAndMonthLengths) {
  const OffsetCase cases[] = {
      {"20240131", 1, 'M', "20240229"}, {"20230131", 1, 'M', "20230228"},
      {"20240331", -1, 'M', "20240229"}, {"20240229", 1, 'Y', "20250228"},
      {"20240229", 4, 'Y', "20280229"}, {"20230228", 1, 'D', "20230301"},
      {"20240228", 1, 'D', "20240229"}, {"19000228", 1, 'D', "19000301"},
      {"20000228", 1, 'D', "20000229"}, {"20241231", 1, 'D', "20250101"},
      {"20250101", -1, 'D', "20241231"}, {"20240115", -13, 'M', "20221215"},
      {"20241130", 14, 'M', "20260130"}, {"20240101", 366, 'D', "20250101"},
  };
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.amount) + c.unit);
    // AddToDateKey changes the key in place, so it gets a writable copy of the eight digits and
    // the closing zero.
    char key[9];
    std::memcpy(key, c.key, 9);
    AddToDateKey(key, c.amount, c.unit);
    EXPECT_STREQ(key, c.result);
  }
  EXPECT_EQ(DateDifferenceInDays("20240101", "20250101"), 366);
  EXPECT_EQ(DateDifferenceInDays("20230101", "20240101"), 365);
  // The result is the second date minus the first and keeps its sign, unlike a span compared in a
  // query. It is -2 because 29 February lies between.
  EXPECT_EQ(DateDifferenceInDays("20240301", "20240228"), -2);
  EXPECT_EQ(DateDifferenceInDays("19991231", "20000301"), 61);
}

}  // namespace
