// The texts of the date dialogs (see date_dialogs.h): a date record
// printed in the file's order, separator and style letter, the century
// split of a year, the normalised date key of a date text, and the three
// clause forms. Nothing here touches a window.
#include <cstdio>
#include <cstring>

#include "querydlg/date_dialogs.h"
#include "store/dates.h"

// Turns dates into display texts and query clauses, and reads written dates back into an
// eight-character key: four places for the year, two for the month, two for the day. The setters
// store a date twice, as plain numbers and as a record whose year normally keeps two digits, with
// its century in a buffer beside it. FormatDateText prints the record as digits and, for the named
// styles, sends them through NormalizeDateText to get the full key. Both work through the shared
// DateKeyBuffer and gDateSettings, so a key must be copied before the next date is read. The
// clause builders just join the strings they are given.
DateDialogFields gDateFields;

namespace {

// The position is the month number less one. The umlaut is a single ANSI byte, so the first three
// bytes of a name are also its first three letters, which UpperThree and NameIndex rely on.
constexpr const char* kMonthNames[12] = {"Januar", "Februar", "M\xe4rz",  "April",
                                         "Mai",    "Juni",    "Juli",     "August",
                                         "September", "Oktober", "November", "Dezember"};
// Sunday comes first, so weekday 1 is "Sonntag" and 7 is "Samstag".
constexpr const char* kWeekdayNames[7] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                          "Donnerstag", "Freitag", "Samstag"};

char UpperAnsi(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  // In the ANSI set the accented small letters stand 32 above their capitals, so 0xE4 becomes
  // 0xC4. 0xF7 is the division sign and keeps its value.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  return c;
}

std::string UpperThree(const char* name) {
  std::string s(name, 3);
  for (char& c : s) c = UpperAnsi(c);
  return s;
}

// Bytes from 0xC0 up count as letters, so a month name with an umlaut is read as one word and does
// not break in the middle.
bool IsLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0;
}

// The number (1..12 or 1..7) of a month or weekday word by its first three
// letters, or 0.
int NameIndex(const std::string& word, const char* const* names, int count) {
  if (word.size() < 3) return 0;
  std::string head = word.substr(0, 3);
  for (char& c : head) c = UpperAnsi(c);
  for (int i = 0; i < count; ++i)
    if (head == UpperThree(names[i])) return i + 1;
  // "MAR" written without the umlaut.
  if (names == kMonthNames && head == "MAR") return 3;
  return 0;
}

// Writes exactly two digits and no terminator, so it can overwrite one field inside a key. Higher
// places are dropped: 1995 would give "95".
void PutTwo(char* at, int value) {
  at[0] = static_cast<char>('0' + (value / 10) % 10);
  at[1] = static_cast<char>('0' + value % 10);
}

// The day without a leading '0'.
std::string ShortDay(const char* key) {
  std::string s;
  // The key's "05" gives "5", while "10" keeps both digits.
  if (key[6] != '0') s += key[6];
  s += key[7];
  return s;
}

}  // namespace

// Splits 1995 into the century text "19" and the result 95. A year from 3000 up comes back whole
// and leaves the century buffer as it was. The buffer needs room for three characters; with null
// the caller just gets the year within the century.
int SplitCentury(LPSTR century, int year) {
  if (year >= 3000) return year;
  if (century) {
    const int c = year / 100;
    century[0] = static_cast<char>('0' + (c / 10) % 10);
    century[1] = static_cast<char>('0' + c % 10);
    century[2] = 0;
  }
  return year % 100;
}

// A two-digit year gives the same length as the full one, because 100 is divisible by 4: 96 and
// 1996 both give February 29 days. A month outside 1 to 12 gives 0.
int MonthLength(int month, int year) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return year % 4 == 0 ? 29 : 28;
    default: return 0;
  }
}

// Returns 0 when a word is neither a month nor a weekday, otherwise 1. The key is left in
// DateKeyBuffer, and places the text does not mention keep the characters of DefaultDateKey. In
// day-month-year order "12. Mai 1995" collects the numbers 12 and 1995 and month 5, and ends as
// 19950512.
int NormalizeDateText(LPCSTR text, LPCSTR century) {
  std::memcpy(DateKeyBuffer, DefaultDateKey, sizeof(DateKey));
  // The century goes in before the text is read, so a four-digit year in the text can still
  // replace it.
  if (century && century[0] && century[1]) {
    DateKeyBuffer[0] = century[0];
    DateKeyBuffer[1] = century[1];
  }
  if (!text) return 1;
  const int order = gDateSettings.order;
  // The three places in the file's order: 'd', 'm', 'y'.
  const char* places = order == 3 ? "ymd" : order == 1 ? "dmy" : "mdy";
  // -1 marks a place the text did not give, which keeps it apart from a written 0.
  int values[3] = {-1, -1, -1};
  int yearDigits = 2;
  int monthByName = 0;
  std::string numbers[3];
  int numberCount = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p && numberCount < 3) {
    if (*p >= '0' && *p <= '9') {
      // A run keeps its first eight digits; the rest are skipped so that they do not start another
      // number.
      std::string run;
      while (*p >= '0' && *p <= '9' && run.size() < 8) run += static_cast<char>(*p++);
      while (*p >= '0' && *p <= '9') ++p;
      if (run.size() == 6 && numberCount == 0 && !monthByName) {
        // A date written without a separator: three pairs.
        for (int i = 0; i < 3; ++i) numbers[numberCount++] = run.substr(2 * i, 2);
      } else if (run.size() == 8 && numberCount == 0 && !monthByName) {
        // Eight digits hold a four-digit year, which stands first in order 3 and last otherwise:
        // 19950512 or 12051995.
        if (order == 3) {
          numbers[0] = run.substr(0, 4), numbers[1] = run.substr(4, 2), numbers[2] = run.substr(6, 2);
        } else {
          numbers[0] = run.substr(0, 2), numbers[1] = run.substr(2, 2), numbers[2] = run.substr(4, 4);
        }
        numberCount = 3;
      } else {
        numbers[numberCount++] = run;
      }
    } else if (IsLetter(*p)) {
      std::string word;
      while (IsLetter(*p)) word += static_cast<char>(*p++);
      const int month = NameIndex(word, kMonthNames, 12);
      if (month) {
        monthByName = month;
        // The name does not use up one of the three numbers, and reading goes on behind the word.
        continue;
      }
      const int weekday = NameIndex(word, kWeekdayNames, 7);
      if (!weekday) return 0;
      // A weekday before any number makes a key of its own: a blank and the weekday digit replace
      // the century, so "Montag" puts " 2" there. After a number the weekday is passed over.
      if (numberCount == 0) {
        DateKeyBuffer[0] = ' ';
        DateKeyBuffer[1] = static_cast<char>('0' + weekday);
        return 1;
      }
    } else {
      ++p;
    }
  }
  // The numbers fill the places in order; a month given by name takes the
  // month's place, and a name first means day then year follow it.
  const char* fill = places;
  char namedPlaces[4] = {};
  // Taking 'm' out of the order leaves "dy" or "yd", so the numbers around a month name fill the
  // day and the year. A third number then finds no place and is ignored.
  if (monthByName) {
    values[1] = monthByName;
    int n = 0;
    for (const char* c = places; *c; ++c)
      if (*c != 'm') namedPlaces[n++] = *c;
    fill = namedPlaces;
  }
  for (int i = 0; i < numberCount && fill[i]; ++i) {
    const int v = std::atoi(numbers[i].c_str());
    const int slot = fill[i] == 'd' ? 0 : fill[i] == 'm' ? 1 : 2;
    values[slot] = v;
    if (slot == 2) yearDigits = static_cast<int>(numbers[i].size());
  }
  if (values[0] >= 0) PutTwo(DateKeyBuffer + 6, values[0]);
  if (values[1] >= 0) PutTwo(DateKeyBuffer + 4, values[1]);
  if (values[2] >= 0) {
    // The count of written digits decides, not the value. With "1995" both halves of the year are
    // set; with "95" the century already in the key stays.
    if (yearDigits > 2) {
      PutTwo(DateKeyBuffer, values[2] / 100);
      PutTwo(DateKeyBuffer + 2, values[2] % 100);
    } else {
      PutTwo(DateKeyBuffer + 2, values[2]);
    }
  }
  return 1;
}

// The numeric text is the result for 'N' and for unknown letters. For 5 March 1995 the named
// styles give "5 März 1995" for 'E', "05 MÄR 95" for 'M', "März 5, 1995" for 'L' and "MÄR 05,
// 1995" for 'S'.
std::string FormatDateText(const DateSide& date, char letter, int order, char separator) {
  const int day = date.record.day, month = date.record.month, year = date.record.year;
  int a = month, b = day, c = year;
  if (order == 3) a = year, b = month, c = day;
  else if (order == 1) a = day, b = month, c = year;
  char numeric[48];
  // The widths are minimums: a two-digit year of 5 prints as "05", while a year kept whole from
  // 3000 up prints all its digits. Without a separator a two-digit year gives six digits, which
  // NormalizeDateText splits into pairs.
  if (separator)
    std::snprintf(numeric, sizeof numeric, "%02d%c%02d%c%02d", a, separator, b, separator, c);
  else
    std::snprintf(numeric, sizeof numeric, "%02d%02d%02d", a, b, c);
  if (letter == 'N') return numeric;
  if (letter != 'C' && letter != 'D' && letter != 'E' && letter != 'M' && letter != 'L' &&
      letter != 'S')
    return numeric;
  // The names need the whole date: the text is normalised in the order it
  // was written in.
  const DateSettings saved = gDateSettings;
  // NormalizeDateText takes its order from the global settings, so the caller's order is put there
  // for this one call and the old settings come back straight after it.
  gDateSettings.order = static_cast<BYTE>(order);
  NormalizeDateText(numeric, date.century);
  gDateSettings = saved;
  DateKey key;
  std::memcpy(key, DateKeyBuffer, sizeof key);
  int monthNumber = (key[4] == '1' ? 10 : 0) + (key[5] - '0');
  // An unusable month falls back to January, which keeps the table index in range. The weekday
  // below is bounded the same way and falls back to Sunday.
  if (monthNumber < 1 || monthNumber > 12) monthNumber = 1;
  const char* monthName = kMonthNames[monthNumber - 1];
  const std::string fullYear(key, 4);
  const std::string twoDay(key + 6, 2);
  switch (letter) {
    case 'C':
    case 'D': {
      DateKey copy;
      std::memcpy(copy, key, sizeof copy);
      int weekday = DayOfWeek(copy);
      if (weekday < 1 || weekday > 7) weekday = 1;
      return letter == 'C' ? UpperThree(kWeekdayNames[weekday - 1]) : kWeekdayNames[weekday - 1];
    }
    case 'E': return ShortDay(key) + " " + monthName + " " + fullYear;
    case 'M': return twoDay + " " + UpperThree(monthName) + " " + std::string(key + 2, 2);
    case 'L': return std::string(monthName) + " " + ShortDay(key) + ", " + fullYear;
    default: return UpperThree(monthName) + " " + twoDay + ", " + fullYear;  // 'S'
  }
}

namespace {

// The text is written for any letter, cut to the buffer's size if need be. A known style letter
// returns the address of the closing zero, where a caller can append; an unknown one returns null
// although the numeric text stands in the buffer.
LPSTR WriteValueText(char* value, std::size_t size, const DateSide& date, char letter) {
  const std::string text =
      FormatDateText(date, letter, gDateSettings.order, static_cast<char>(gDateSettings.separator));
  std::snprintf(value, size, "%s", text.c_str());
  // strchr also finds the string's own terminator, so letter 0 needs its separate test.
  if (std::strchr("NCDEMLS", letter) == nullptr || letter == 0) return nullptr;
  return value + std::strlen(value);
}

}  // namespace

LPSTR FormatFirstDateText(char letter) {
  return WriteValueText(gDateFields.firstValue, sizeof gDateFields.firstValue, gDateFields.first,
                        letter);
}

LPSTR FormatSecondDateText(char letter) {
  return WriteValueText(gDateFields.secondValue, sizeof gDateFields.secondValue,
                        gDateFields.second, letter);
}

void SetDateDay(DateSide& date, int day) {
  date.day = day;
  date.record.day = static_cast<WORD>(day);
}

void SetDateMonth(DateSide& date, int month) {
  date.month = month;
  date.record.month = static_cast<WORD>(month);
}

// The side keeps the full year while the record gets what SplitCentury returns, so 1995 is stored
// as 1995, "19" and 95. The century and the record's year must change together, since
// FormatDateText joins them again.
void SetDateYear(DateSide& date, int year) {
  date.year = year;
  date.record.year = static_cast<WORD>(SplitCentury(date.century, year));
}

void SetDateToday(DateSide& date) {
  DateRecord today{};
  GetDosDate(&today);
  SetDateDay(date, today.day);
  SetDateMonth(date, today.month);
  SetDateYear(date, today.year);
}

// A prompted value gets two quotes in front and one behind. One that already starts with two
// quotes is returned unchanged, so repeated use does not wrap it again.
std::string DatePromptValue(std::string_view value, bool prompt) {
  if (!prompt || value.substr(0, 2) == "\"\"") return std::string(value);
  return "\"\"" + std::string(value) + "\"";
}

// No blanks are added around the operators; they must come with the operator text. Field DATUM
// with ">=" and "<=" gives "{CAL} DATUM>=a {CAL} DATUM<=b" for the values a and b.
std::string BuildDateRangeClause(std::string_view field, std::string_view firstOp,
                                 std::string_view firstValue, bool firstPrompt, bool withSecond,
                                 std::string_view secondOp, std::string_view secondValue,
                                 bool secondPrompt) {
  std::string clause = "{CAL} " + std::string(field) + std::string(firstOp) +
                       DatePromptValue(firstValue, firstPrompt);
  if (withSecond)
    clause += " {CAL} " + std::string(field) + std::string(secondOp) +
              DatePromptValue(secondValue, secondPrompt);
  return clause;
}

std::string BuildSingleDateClause(std::string_view field, std::string_view op,
                                  std::string_view value, bool prompt) {
  return "{CAL} " + std::string(field) + std::string(op) + DatePromptValue(value, prompt);
}

std::string BuildDateCompareClause(std::string_view field, std::string_view value, bool prompt,
                                   std::string_view op, std::string_view count, int unit) {
  // Any unit other than 2 or 3 counts as days.
  const char* unitWord = unit == 2 ? " months" : unit == 3 ? " years" : " days";
  return "{CAL} " + std::string(field) + " {TO} " + DatePromptValue(value, prompt) +
         std::string(op) + std::string(count) + unitWord;
}
