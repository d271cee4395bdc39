// Tests of the dates: parsing written dates in each order, month and
// weekday names, the end of a field, every FormatDate style, the short
// digits form with its century, today's date from the clock, the day of the
// week, and the small helpers.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "kernel.h"
#include "store/dates.h"

namespace {

// The date code works on Windows-1252 text while this source is UTF-8, so inputs and expected
// texts with umlauts go through here.
std::string Ansi(const char* utf8) {
  return platform::Utf8ToAnsi(utf8);
}

class DatesTest : public ::testing::Test {
 protected:
  // The settings, the current date, the key and text buffers and the default key are globals.
  // Resetting them on both sides keeps a century or order set by one test out of the next.
  void SetUp() override { ResetDates(); }
  void TearDown() override {
    ResetDates();
    platform::testing::ClearCurrentTime();
  }
  // Order 1 is day, month, year; 2 is month, day, year; 3 is year, month, day. Separator 0 writes
  // the parts with nothing between them.
  void Settings(BYTE order, BYTE separator) {
    gDateSettings.order = order;
    gDateSettings.separator = separator;
  }
};

struct ParseCase {
  BYTE order;
  const char* text;  // UTF-8 here, Windows-1252 for the parser
  int result;
  const char* key;
};

// Parts not given come from the default key 19880201, so "5.3." gives 19880305. A weekday puts its
// digit and a blank over the century, with Sunday as 1. An unknown word gives 0 but keeps what was
// read before it: "5. Xyz 96" leaves 19880205. The characters ], code 28 and a double blank end
// the field, while an ESC is skipped together with the character after it.
TEST_F(DatesTest, ParseDateKey) {
  const ParseCase cases[] = {
      {1, "5.3.96", 1, "19960305"},
      {1, "5.3.", 1, "19880305"},
      {2, "3/5/96", 1, "19960305"},
      {3, "960305", 1, "19960305"},
      {3, "19960305", 1, "19960305"},
      {3, "96-03-05", 1, "19960305"},
      {3, "1996 März 5", 1, "19960305"},
      {1, "5. märz 1996", 1, "19960305"},
      {2, "5. MÄRZ 1996", 1, "19960305"},
      {1, "05.03.1996", 1, "19960305"},
      {1, "24.12.2004 Heiligabend", 1, "20041224"},
      {1, "März 5., 1996", 1, "19960305"},
      {1, "Dezember", 1, "19881201"},
      {1, "Okt. 3, 1990", 1, "19901003"},
      {1, "Mittwoch", 1, "4 880201"},
      {1, "Montag", 1, "2 880201"},
      {1, "Dienstag", 1, "3 880201"},
      {1, "Donnerstag, 7.", 1, "5 880201"},
      {1, "Samstag", 1, "7 880201"},
      {1, "Mai", 1, "19880501"},
      {1, "Xyz", 0, "19880201"},
      {1, "5. Xyz 96", 0, "19880205"},
      {1, "", 1, "19880201"},
      {1, "  -- ", 1, "19880201"},
      {1, "5.3.] 1999", 1, "19880305"},
      {1, "5]3.96", 1, "19880205"},
      {1,
       "5.\x1b"
       "73.96",
       1, "19960305"},
      {1, "5.3\x1b", 1, "19880305"},
      {1,
       "5.3\x1c"
       "96",
       1, "19880305"},
      {1, "März  1996", 1, "19880301"},
      {1, "März, den 5.", 1, "19880301"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The order and the default century persist between calls, so each case starts from the
    // defaults.
    ResetDates();
    gDateSettings.order = c.order;
    std::string text = Ansi(c.text);
    EXPECT_EQ(ParseDateKey(text.c_str()), c.result);
    EXPECT_STREQ(DateKeyBuffer, c.key);
  }
}

TEST_F(DatesTest, AParseWithoutYearTakesTheCenturyOfTheLastShortDate) {
  Settings(1, '.');
  gDateRecord = {2005, 3, 5};
  // Formatting a 2005 date also stores its century in the default key. The parses below therefore
  // take 20 from there and the month and day, where missing, from the unchanged rest.
  FormatShortDate();
  EXPECT_STREQ(DateText, "05.03.05");
  EXPECT_EQ(ParseDateKey("5.3."), 1);
  EXPECT_STREQ(DateKeyBuffer, "20880305");
  EXPECT_EQ(ParseDateKey("1.2.99"), 1);
  EXPECT_STREQ(DateKeyBuffer, "20990201");
}

TEST_F(DatesTest, FormatDateStyles) {
  struct Case {
    const char* key;
    char letter;
    const char* text;
  };
  const Case cases[] = {
      {"19960305", 'C', "DIE"},
      {"19960305", 'D', "Dienstag"},
      {"19960305", 'E', "5. März 1996"},
      {"19960305", 'M', "05. MÄR 96"},
      {"19960305", 'L', "März 5., 1996"},
      {"19960305", 'S', "MÄR 05., 1996"},
      {"19960305", 'N', "03-05-96"},
      {"19961224", 'E', "24. Dezember 1996"},
      {"19961224", 'L', "Dezember 24., 1996"},
      {"20000101", 'D', "Samstag"},
      {"20000101", 'C', "SAM"},
      {"20001010", 'M', "10. OKT 00"},
      {"20001010", 'N', "10-10-00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.letter);
    ResetDates();
    // The literals have 9 bytes with their terminator; DateKey must not be larger, or the copy
    // would read past them.
    std::memcpy(DateKeyBuffer, c.key, sizeof(DateKey));
    FormatDate(c.letter);
    EXPECT_EQ(DateText, Ansi(c.text));
    EXPECT_STREQ(DateKeyBuffer, c.key);  // the weekday styles leave the key alone
  }
  // An unknown style letter must leave the text buffer as it was, which the marker text shows.
  std::strcpy(DateText, "vorher");
  FormatDate('X');
  EXPECT_STREQ(DateText, "vorher");
}

TEST_F(DatesTest, ShortDatesFollowTheFilesOrderAndSeparator) {
  struct Case {
    BYTE order;
    BYTE separator;
    DateRecord date;
    const char* text;
    const char* century;
  };
  const Case cases[] = {
      {1, '.', {1996, 3, 5}, "05.03.96", "19"},   {2, '/', {1996, 3, 5}, "03/05/96", "19"},
      {3, '-', {1996, 3, 5}, "96-03-05", "19"},   {3, 0, {2011, 12, 24}, "111224", "20"},
      {2, ' ', {1999, 12, 31}, "12 31 99", "19"}, {1, 0, {2000, 1, 1}, "010100", "20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ResetDates();
    Settings(c.order, c.separator);
    gDateRecord = c.date;
    FormatShortDate();
    EXPECT_STREQ(DateText, c.text);
    // The short text drops the century, so it is kept in the first two characters of the default
    // key: 19 for 1996, 20 for 2011.
    EXPECT_EQ(std::string(DefaultDateKey, 2), c.century);
  }
}

// Noon keeps the local date clear of clock changes around midnight, and tm_isdst = -1 lets the C
// library work out daylight saving. struct tm counts years from 1900 and months from 0.
std::time_t LocalNoon(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST_F(DatesTest, TodayComesFromTheClock) {
  platform::testing::SetCurrentTime(LocalNoon(2005, 3, 5));
  DateRecord today{};
  GetDosDate(&today);
  EXPECT_EQ(today.year, 2005);
  EXPECT_EQ(today.month, 3);
  EXPECT_EQ(today.day, 5);

  struct Case {
    BYTE order;
    BYTE separator;
    char letter;
    const char* text;
  };
  const Case cases[] = {
      {2, '-', 'N', "03-05-05"},    {1, '.', 'E', "5. März 2005"}, {2, '-', 'D', "Samstag"},
      {3, 0, 'S', "MÄR 05., 2005"}, {2, 0, 'L', "März 5., 2005"},  {1, ' ', 'M', "05. MÄR 05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ResetDates();
    Settings(c.order, c.separator);
    LPSTR end = FormatTodayDate(c.letter);
    EXPECT_EQ(DateText, Ansi(c.text));
    // The returned pointer is the terminator of DateText, so a caller can append there.
    EXPECT_EQ(end, DateText + std::strlen(DateText));
    // The century is stored for every style tried here, even for the weekday name, which shows no
    // year.
    EXPECT_EQ(std::string(DefaultDateKey, 2), "20");
  }
}

TEST_F(DatesTest, DayOfWeekWritesTheDigitOverTheKey) {
  struct Case {
    const char* key;
    int day;
  };
  const Case cases[] = {{"20000101", 7}, {"19960305", 3}, {"19960303", 1}, {"20240229", 5},
                        {"19000101", 2}, {"20991231", 5}, {"19880201", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // DayOfWeek overwrites its argument with the digit and a terminator, so it needs a writable
    // copy. 20000101, a Saturday, becomes "7".
    DateKey key;
    std::memcpy(key, c.key, sizeof key);
    EXPECT_EQ(DayOfWeek(key), c.day);
    EXPECT_EQ(key[0], '0' + c.day);
    EXPECT_EQ(key[1], 0);
  }
  // With month and day missing the result has no fixed meaning here; the test asks only that it
  // stays between 1 and 7.
  char shortKey[] = "19";
  int w = DayOfWeek(shortKey);
  EXPECT_GE(w, 1);
  EXPECT_LE(w, 7);
}

TEST_F(DatesTest, GetNthName) {
  const std::string months = Ansi("Januar Februar März");
  char out[16];
  EXPECT_EQ(std::string(out, GetNthName(3, months.c_str(), 0, out, sizeof out)), Ansi("März"));
  // A limit of 3 cuts the name and puts it in capitals; 0 returns the whole name as written.
  EXPECT_EQ(std::string(out, GetNthName(3, months.c_str(), 3, out, sizeof out)), Ansi("MÄR"));
  EXPECT_EQ(std::string(out, GetNthName(2, months.c_str(), 0, out, sizeof out)), "Februar");
  // Numbers past the last name, and 0 below, give an empty result: the returned end equals the
  // start of the buffer. Names count from 1.
  EXPECT_EQ(GetNthName(4, months.c_str(), 0, out, sizeof out), out);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(GetNthName(0, months.c_str(), 0, out, sizeof out), out);
  // Blanks, tabs and code 28 separate names, and leading blanks do not count as an empty first
  // name.
  EXPECT_EQ(std::string(out, GetNthName(2,
                                        "  eins\tzwei\x1c"
                                        "drei",
                                        0, out, sizeof out)),
            "zwei");
  char small[4];
  // The size includes the terminator, so 4 bytes leave room for three characters.
  EXPECT_EQ(std::string(small, GetNthName(2, months.c_str(), 0, small, sizeof small)), "Feb");
}

TEST_F(DatesTest, ParseDecimalN) {
  EXPECT_EQ(ParseDecimalN("1996", 4), 1996);
  EXPECT_EQ(ParseDecimalN("0305", 2), 3);
  EXPECT_EQ(ParseDecimalN("19960305", 8), 19960305);
  // Reading stops at the first character that is not a digit, or at the end of the text, even if
  // fewer than the allowed digits were read.
  EXPECT_EQ(ParseDecimalN("12x4", 4), 12);
  EXPECT_EQ(ParseDecimalN("7", 4), 7);
  EXPECT_EQ(ParseDecimalN("99", 0), 0);
}

}  // namespace
