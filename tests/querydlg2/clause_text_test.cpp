// The texts the date, vicinity, in-field and sort dialogs write, as
// tables: a date in every order, separator and style letter, the century
// split, the normalised date key, and each dialog's clause forms with the
// in-field dialog's reading back of its own clause.
#include <gtest/gtest.h>

#include <string>

#include "querydlg/date_dialogs.h"
#include "querydlg/infield_dialog.h"
#include "querydlg/sort_dialog.h"
#include "querydlg/vicinity_dialog.h"
#include "store/dates.h"

namespace {

// Goes through the three setters, so the tests start from a date stored the way the setters store
// it, with the rest of DateSide as its default construction leaves it.
DateSide MakeDate(int day, int month, int year) {
  DateSide d;
  SetDateDay(d, day);
  SetDateMonth(d, month);
  SetDateYear(d, year);
  return d;
}

// The order codes follow from the rows: 1 puts the day first, 2 the month, 3 the year. A separator
// of 0 means that none is written, so 1 March 2001 in order 1 becomes 010301.
struct DateTextCase {
  int day, month, year;
  char letter;
  int order;
  char separator;
  const char* text;
};

// Order and separator shape the numeric text alone. The word styles ignore them: 'S' gives the
// same text for order 1 with a dot and for order 3 with a slash. The umlauts are single bytes of
// the Windows code page, written as hex escapes.
TEST(DateText, EveryOrderSeparatorAndStyleLetter) {
  const DateTextCase cases[] = {
      {5, 3, 2001, 'N', 3, '/', "01/03/05"},
      {5, 3, 2001, 'N', 1, '.', "05.03.01"},
      {5, 3, 2001, 'N', 2, '-', "03-05-01"},
      {1, 3, 2001, 'N', 1, 0, "010301"},
      {1, 3, 2001, 'N', 2, 0, "030101"},
      {31, 12, 1999, 'N', 3, 0, "991231"},
      {5, 3, 2001, 'E', 1, '.', "5 M\xe4rz 2001"},
      {15, 10, 1993, 'E', 2, '-', "15 Oktober 1993"},
      {5, 3, 2001, 'S', 1, '.', "M\xc4R 05, 2001"},
      {5, 3, 2001, 'S', 3, '/', "M\xc4R 05, 2001"},
      {5, 3, 2001, 'C', 1, '.', "MON"},
      {5, 3, 2001, 'D', 2, '-', "Montag"},
      {4, 3, 2001, 'D', 3, 0, "Sonntag"},
      {7, 11, 1993, 'M', 1, '.', "07 NOV 93"},
      {1, 5, 1993, 'L', 2, '/', "Mai 1, 1993"},
      {24, 12, 2026, 'L', 1, 0, "Dezember 24, 2026"},
      // A letter outside the styles keeps the numeric text.
      {5, 3, 2001, 'X', 1, '.', "05.03.01"},
  };
  for (const DateTextCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatDateText(MakeDate(c.day, c.month, c.year), c.letter, c.order, c.separator), c.text);
  }
}

// Both functions take order and separator from gDateSettings and write into gDateFields. The
// settings are global, so they are saved here and put back on the last line for the tests that
// follow.
TEST(DateText, FirstAndSecondValueTextsFollowTheFileSettingsAndReportUnknownLetters) {
  const DateSettings saved = gDateSettings;
  gDateSettings.order = 1;
  gDateSettings.separator = '.';
  gDateFields.first = MakeDate(1, 5, 1993);
  gDateFields.second = MakeDate(31, 5, 1993);
  LPSTR end = FormatFirstDateText('N');
  EXPECT_STREQ(gDateFields.firstValue, "01.05.93");
  // The returned pointer stands on the terminating null, so a caller can go on writing there:
  // "01.05.93" has 8 characters, hence firstValue + 8.
  EXPECT_EQ(end, gDateFields.firstValue + 8);
  ASSERT_NE(FormatSecondDateText('E'), nullptr);
  EXPECT_STREQ(gDateFields.secondValue, "31 Mai 1993");
  // Null reports the unknown letter, but the buffer is still rewritten: the text of style 'E'
  // gives way to the numeric form checked next.
  EXPECT_EQ(FormatSecondDateText('Q'), nullptr);
  EXPECT_STREQ(gDateFields.secondValue, "31.05.93");
  gDateSettings = saved;
}

// The century goes into the caller's buffer as two digits and the rest is returned as a number, so
// 2001 splits into "20" and 1, and a year below 100 gives "00".
TEST(DateText, SplitCenturyGivesTheCenturyDigitsBelow3000) {
  struct Case {
    int year;
    const char* century;
    int within;
  } const cases[] = {{1993, "19", 93}, {2001, "20", 1}, {2099, "20", 99}, {1900, "19", 0},
                     {99, "00", 99},   {5, "00", 5},    {2999, "29", 99}};
  for (const Case& c : cases) {
    // Three bytes hold two digits and the null. The filler "xx" shows that both digits are really
    // written, even for a year such as 5.
    char century[3] = "xx";
    EXPECT_EQ(SplitCentury(century, c.year), c.within) << c.year;
    EXPECT_STREQ(century, c.century) << c.year;
  }
  char century[3] = "19";
  // From 3000 on nothing is split: the year comes back whole and the buffer keeps what it held.
  EXPECT_EQ(SplitCentury(century, 3000), 3000);
  EXPECT_STREQ(century, "19");
}

// The century argument completes a two-digit year and gives way to a four-digit one: "010301" with
// "19" becomes 19010301, while "31.12.1999" with "20" stays in 1999. The key is year, month, day
// whatever the order of the text, so keys sort by date.
TEST(DateText, NormalizeDateTextReadsNumbersAndNamesInTheFileOrder) {
  const DateSettings saved = gDateSettings;
  struct Case {
    int order;
    const char* text;
    const char* century;
    const char* key;
  } const cases[] = {
      {1, "05.03.01", "20", "20010305"}, {2, "03-05-01", "20", "20010305"},
      {3, "01/03/05", "20", "20010305"}, {1, "010301", "19", "19010301"},
      {1, "5 M\xe4rz 2001", "19", "20010305"}, {2, "M\xc4R 05, 2001", "19", "20010305"},
      {1, "31.12.1999", "20", "19991231"},
  };
  for (const Case& c : cases) {
    gDateSettings.order = static_cast<BYTE>(c.order);
    EXPECT_EQ(NormalizeDateText(c.text, c.century), 1) << c.text;
    // The comparison takes exactly the 8 characters of the key and so does not depend on what
    // follows them in the buffer.
    EXPECT_EQ(std::string(DateKeyBuffer, 8), c.key) << c.text;
  }
  gDateSettings.order = 1;
  // A month name that is not known makes the result 0, so callers have to test it before they use
  // DateKeyBuffer.
  EXPECT_EQ(NormalizeDateText("5 Brumaire 2001", "20"), 0);
  gDateSettings = saved;
}

// A month outside 1 to 12 has length 0, which leaves no day that could be valid in it.
TEST(DateText, MonthLengthsCountEveryFourthYearAsLeap) {
  EXPECT_EQ(MonthLength(1, 2001), 31);
  EXPECT_EQ(MonthLength(4, 2001), 30);
  EXPECT_EQ(MonthLength(2, 2000), 29);
  EXPECT_EQ(MonthLength(2, 2001), 28);
  EXPECT_EQ(MonthLength(2, 1900), 29);  // only the division by 4 counts
  EXPECT_EQ(MonthLength(13, 2001), 0);
  EXPECT_EQ(MonthLength(0, 2001), 0);
}

// The operators carry their own blanks and are four characters wide, so " <  " leaves two blanks
// before the value. The builders join the pieces as they come; a changed width would change the
// clause text.
TEST(DateClauses, TheThreeFormsWithPromptsAndToday) {
  EXPECT_EQ(BuildDateRangeClause("DATUM[", " >= ", "01.05.93", false, true, " <= ", "31.05.93", false),
            "{CAL} DATUM[ >= 01.05.93 {CAL} DATUM[ <= 31.05.93");
  EXPECT_EQ(BuildDateRangeClause("DATUM[", " <  ", "[] ", false, false, "", "", false), "{CAL} DATUM[ <  [] ");
  EXPECT_EQ(BuildSingleDateClause("DATUM[", " >  ", "12-05-93", false), "{CAL} DATUM[ >  12-05-93");
  // A prompt is wrapped in two quotes before and one after. The next line passes a text that is
  // already wrapped, which must not be wrapped again.
  EXPECT_EQ(BuildSingleDateClause("DATUM[", " =  ", "Datum?", true), "{CAL} DATUM[ =  \"\"Datum?\"");
  EXPECT_EQ(BuildSingleDateClause("DATUM[", " =  ", "\"\"Datum?\"", true), "{CAL} DATUM[ =  \"\"Datum?\"");
  // The last argument picks the unit, 1 for days, 2 for months, 3 for years. The word stays in the
  // plural even for a count of 1.
  EXPECT_EQ(BuildDateCompareClause("DATUM[", "[]", false, " <= ", "30", 1), "{CAL} DATUM[ {TO} [] <= 30 days");
  EXPECT_EQ(BuildDateCompareClause("VON[", "BIS[", false, " >  ", "2", 2), "{CAL} VON[ {TO} BIS[ >  2 months");
  EXPECT_EQ(BuildDateCompareClause("VON[", "BIS[", false, " =  ", "1", 3), "{CAL} VON[ {TO} BIS[ =  1 years");
}

// Sets the words, distance, unit and direction; the fuzzy, output and first-line flags keep their
// defaults until a test sets them.
VicinityReloadValues Vic(std::string first, std::string distance, char unit, char direction,
                         std::string second) {
  VicinityReloadValues v;
  v.first = std::move(first);
  v.distance = std::move(distance);
  v.unit = unit;
  v.direction = direction;
  v.second = std::move(second);
  return v;
}

// Brackets go around a text of several words and are left off a single one. After the colon come
// distance, unit and direction, then O for output and Z for a fuzzy second word, while a fuzzy
// first word is marked by {FUZZY} in front.
TEST(VicinityClause, WordsDistancesUnitsDirectionsAndChoices) {
  EXPECT_EQ(BuildVicinityClause(Vic("Peter Meier", "5", 'W', 'B', "Vertrag")),
            "[Peter Meier] {VIC :5WB Vertrag}");
  EXPECT_EQ(BuildVicinityClause(Vic("a", "3", 'W', 'E', "Haus Tor")), "a {VIC :3WE [Haus Tor]}");
  // The distance is written as one digit, the leading one: "07" comes out as 0, not as 7.
  EXPECT_EQ(BuildVicinityClause(Vic("Meier", "07", 'L', 'A', "Bonn")), "Meier {VIC :0LA Bonn}");
  EXPECT_EQ(BuildVicinityClause(Vic("Meier", "0", 'S', 0, "Bonn")), "Meier {VIC :0S Bonn}");
  VicinityReloadValues v = Vic("Meier", "2", 'P', 'A', "Bonn");
  v.secondFuzzy = true;
  v.output = true;
  EXPECT_EQ(BuildVicinityClause(v), "Meier {VIC :2PAOZ Bonn}");
  v.firstFuzzy = true;
  v.output = false;
  EXPECT_EQ(BuildVicinityClause(v), "{FUZZY} Meier {VIC :2PAZ Bonn}");
  // The first-line form needs neither distance nor second word. FL takes the place of distance,
  // unit and direction, and the clause closes right after it.
  VicinityReloadValues first = Vic("Meier", "", 'L', 0, "");
  first.firstLine = true;
  first.output = true;
  EXPECT_EQ(BuildVicinityClause(first), "Meier {VIC :FLO}");
  first.output = false;
  EXPECT_EQ(BuildVicinityClause(first), "Meier {VIC :FL}");
}

TEST(VicinityClause, TheEstimateLeavesOutFuzzyWords) {
  VicinityReloadValues v = Vic("Peter Meier", "5", 'W', 'B', "Vertrag");
  EXPECT_EQ(BuildVicinityCountQuery(v), "[Peter Meier] Vertrag");
  v.firstFuzzy = true;
  // The blank that joins the two words stays when the first is left out; with both left out the
  // query is empty, without a blank.
  EXPECT_EQ(BuildVicinityCountQuery(v), " Vertrag");
  v.secondFuzzy = true;
  EXPECT_EQ(BuildVicinityCountQuery(v), "");
  EXPECT_EQ(BuildVicinityCountQuery(Vic("", "1", 'W', 'A', "")), "");
}

TEST(VicinityClause, ButtonTextsFollowTheUnitKeptVerbatim) {
  EXPECT_EQ(FirstUnitButtonText('W'), "1. Wort ");
  EXPECT_EQ(FirstUnitButtonText('P'), "1. Absatz ");
  EXPECT_EQ(SameUnitButtonText('W'), "&Im gleichen Wort");
  EXPECT_EQ(SameUnitButtonText('L'), "Beides &in:  Zeile ");
  EXPECT_EQ(SelectedUnitButtonText('S', false), "Aus&gew\xe4hlt: Satz");
  // The flag adds an "s" and a blank to the unit name, whatever the unit.
  EXPECT_EQ(SelectedUnitButtonText('W', true), "Aus&gew\xe4hlt: Worts ");
  EXPECT_EQ(SelectedUnitButtonText('L', true), "Aus&gew\xe4hlt: Zeiles ");
}

TEST(FieldSearchClause, TheThreeFormsAndTheirReadingBack) {
  struct Case {
    FieldSearchValues values;
    const char* clause;
  };
  // The flags are positional: fuzzy, empty, not empty, multi-line.
  auto values = [](std::string word, std::string field, bool fuzzy, bool empty, bool notEmpty, bool multi) {
    FieldSearchValues v;
    v.word = std::move(word);
    v.field = std::move(field);
    v.fuzzy = fuzzy;
    v.empty = empty;
    v.notEmpty = notEmpty;
    v.multiLine = multi;
    return v;
  };
  // The two count tests carry no word. In the word forms ":T] " stands for multi-line, and the
  // brackets around "Peter Meier" belong to the clause, so reading back has to strip them.
  const Case cases[] = {
      {values("", "NAME[", false, true, false, false), "{COU} NAME[ = 0"},
      {values("", "NAME[", false, false, true, false), "{COU} NAME[ > 0"},
      {values("Meier", "NAME[", false, false, false, false), "Meier {VIC NAME[}"},
      {values("Peter Meier", "NAME[", false, false, false, true), "[Peter Meier] {VIC :T] NAME[}"},
      {values("Meier", "NAME[", true, false, false, false), "{FUZZY} Meier {VIC NAME[}"},
      {values("Bonn", "ORT[", true, false, false, true), "{FUZZY} Bonn {VIC :T] ORT[}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clause);
    EXPECT_EQ(BuildFieldSearchClause(c.values), c.clause);
    const FieldSearchValues back = ParseFieldSearchClause(c.clause);
    EXPECT_EQ(back.word, c.values.word);
    EXPECT_EQ(back.field, c.values.field);
    EXPECT_EQ(back.fuzzy, c.values.fuzzy);
    EXPECT_EQ(back.empty, c.values.empty);
    EXPECT_EQ(back.notEmpty, c.values.notEmpty);
    EXPECT_EQ(back.multiLine, c.values.multiLine);
  }
}

// An empty result means that there is nothing to look up. The field is required but does not
// appear in the query, which therefore counts the word anywhere in a document.
TEST(FieldSearchClause, TheEstimateNeedsAFieldAndAPlainWord) {
  FieldSearchValues v;
  v.word = "Peter Meier";
  v.field = "NAME[";
  EXPECT_EQ(BuildFieldSearchCountQuery(v), "[Peter Meier]");
  v.fuzzy = true;
  EXPECT_EQ(BuildFieldSearchCountQuery(v), "");
  v.fuzzy = false;
  v.field.clear();
  EXPECT_EQ(BuildFieldSearchCountQuery(v), "");
  v.field = "NAME[";
  v.word.clear();
  v.empty = true;
  EXPECT_EQ(BuildFieldSearchCountQuery(v), "");
}

SortKeyText Key(std::string field, std::string options) { return SortKeyText{std::move(field), std::move(options)}; }

// D opens both "DC[" and "DF", so reading back must look at the letters after it: the first is a
// descending key of type 1, the second a descending key with sortBy 2. A number key without a
// width gets 9.
TEST(SortClause, OptionLettersInTheirOrder) {
  struct Case {
    SortKeySettings settings;
    const char* options;
  };
  SortKeySettings plain;
  SortKeySettings lastWord;
  lastWord.lastWord = true;
  SortKeySettings dateDown;
  dateDown.type = 1;
  dateDown.descending = true;
  SortKeySettings documentDown;
  documentDown.sortBy = 2;
  documentDown.descending = true;
  SortKeySettings number;
  number.type = 2;
  number.sortBy = 1;
  SortKeySettings numberWide = number;
  numberWide.width = "12";
  numberWide.matchCase = true;
  numberWide.articles = true;
  const Case cases[] = {{plain, "["},         {lastWord, "L["},         {dateDown, "DC["},
                        {documentDown, "DF"}, {number, "AR9"},          {numberWide, "AUIR12"}};
  for (const Case& c : cases) {
    // Width, case and articles are checked through the written text; the reading back is compared
    // for the four settings below.
    EXPECT_EQ(BuildSortOptions(c.settings), c.options);
    const SortKeySettings back = ParseSortOptions(c.options);
    EXPECT_EQ(back.sortBy, c.settings.sortBy) << c.options;
    EXPECT_EQ(back.type, c.settings.type) << c.options;
    EXPECT_EQ(back.descending, c.settings.descending) << c.options;
    EXPECT_EQ(back.lastWord, c.settings.lastWord) << c.options;
  }
}

TEST(SortClause, KeysJoinIntoOneClauseCutAtTheLimit) {
  const SortKeyText one[] = {Key("NAME[", "[")};
  EXPECT_EQ(BuildSortClause(one, 1, '[').text, "{SORT :[ NAME[}");
  const SortKeyText document[] = {Key("", "DF")};
  EXPECT_EQ(BuildSortClause(document, 1, '[').text, "{SORT :DF }");
  const SortKeyText two[] = {Key("NAME[", "L["), Key("DATE[", "DC[")};
  EXPECT_EQ(BuildSortClause(two, 2, '[').text, "{SORT :L[ NAME[ :DC[ DATE[}");
  // Without options the colon is left out too. A field name that lacks the closing field sign is
  // put in brackets and followed by a blank.
  const SortKeyText bare[] = {Key("NAME[", ""), Key("Mein Feld", "[")};
  EXPECT_EQ(BuildSortClause(bare, 2, '[').text, "{SORT NAME[ :[ [Mein Feld] }");

  SortKeyText many[10];
  // Each key takes 36 characters: 9 for the options with their blanks and colon, 27 for the field.
  // Four keys with "{SORT" and the closing brace make 150, five would make 186.
  for (int i = 0; i < 10; ++i) many[i] = Key(std::string(26, static_cast<char>('A' + i)) + "[", "AUIR12");
  const SortClauseText cut = BuildSortClause(many, 10, '[');
  EXPECT_TRUE(cut.cut);
  EXPECT_LE(cut.text.size(), kSortClauseLimit);
  EXPECT_EQ(cut.keysWritten, 4);
  EXPECT_EQ(cut.text.back(), '}');
  // The fifth key is the one named with E. A key that does not fit is dropped whole, so no part of
  // its name may remain.
  EXPECT_EQ(cut.text.find("EEEE"), std::string::npos);
}

// The tab separates the two columns of the list; a key without a field shows a fixed text in place
// of the name.
TEST(SortClause, ListLinesShowOptionsATabAndTheField) {
  EXPECT_EQ(SortKeyListLine(Key("NAME[", "L[")), "L[\tNAME[");
  EXPECT_EQ(SortKeyListLine(Key("", "DF")), "DF\t(Erstes Wort)");
}

}  // namespace
