// Date terms: after {CAL} a term compares dates on YYYYMMDD keys. Each side
// is a date field of the document (its first occurrence that holds a
// date), a written date, or "[]" for today; offsets such as "+ 30 D",
// "- 2 M" or "+ 1 Y" move a date; "A[ {TO} B[" is the span between two
// dates, compared with a count of days, months or years
// ("{CAL} START[ {TO} ENDE[ < 30 D" holds when the span is shorter) or,
// without a comparison, left in CurrentValue as days. A weekday name
// compares with the weekday of the other date.
//
// Date arithmetic keeps to the calendar: leap years count, and a month
// added to the 31st lands on the last day of a shorter month.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "search/engine_internal.h"
#include "shell/message_helpers.h"
#include "store/charutil.h"
#include "store/dates.h"
#include "store/navigation.h"
#include "store/record_cache.h"

namespace {

constexpr char kWrongDate[] = "Falsches Datum";

struct Civil {
  int year, month, day;
};

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

int Digits(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + (p[i] >= '0' && p[i] <= '9' ? p[i] - '0' : 0);
  return v;
}

// The key's date, brought into the calendar (month 1..12, day within it).
Civil FromKey(const char* key) {
  Civil c{Digits(key, 4), std::clamp(Digits(key + 4, 2), 1, 12), Digits(key + 6, 2)};
  c.day = std::clamp(c.day, 1, DaysInMonth(c.year, c.month));
  return c;
}

void ToKey(Civil c, char* key) {
  c.year = std::clamp(c.year, 0, 9999);
  std::snprintf(key, 9, "%04d%02d%02d", c.year, c.month, c.day);
}

// Days since 1 March of year 0 (proleptic Gregorian calendar).
long DayNumber(Civil c) {
  long y = c.month <= 2 ? c.year - 1 : c.year;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long mp = (c.month + 9) % 12;
  const long doy = (153 * mp + 2) / 5 + c.day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

Civil FromDayNumber(long z) {
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  Civil c;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2 ? 1 : 0));
  return c;
}

bool IsWeekdayKey(const char* key) {
  return key[1] == ' ';
}

bool IsToday(LPCSTR p) {
  return p[0] == '[' && p[1] == ']';
}

// A document field holds a date only where a digit or a letter stands
// before its end.
bool FieldHoldsDate(const BYTE* p, const BYTE* end) {
  for (; p < end; ++p) {
    const BYTE c = *p;
    if (c == 0 || c == 1 || c == 28 || c == ']') return false;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  }
  return false;
}

// The date of the current term into `key`. A field gives its first
// occurrence in the document that holds a date, each occurrence noted as
// a hit; a written date or "[]" is read from the query, and the next term
// then begins behind it. Without `evaluate` nothing of the document is
// read and only the query is stepped. False when there is no date.
bool ParseDateTerm(char* key, bool evaluate) {
  std::memcpy(key, CalendarToday, 9);
  key[8] = 0;
  if (FieldKind == 4 || FieldKind == 2) {
    if (!evaluate) return true;
    GoToDocumentStart();
    const BYTE* from = CurrentRecordText();
    const std::size_t limit = kMaxRecordData;
    for (std::size_t guard = 0; guard < limit && FindTermInDocument(from); ++guard) {
      AddMatchEntry();
      const BYTE* value = MatchPtr + TermLength;
      if (FieldHoldsDate(value, CurrentRecordTextEnd()) &&
          ParseDateKey(reinterpret_cast<LPCSTR>(value))) {
        std::memcpy(key, DateKeyBuffer, 8);
        return true;
      }
      from = MatchPtr + 1;
    }
    return false;
  }
  if (IsToday(ScanPos)) return true;
  LPCSTR end = ScanPos;
  const int parsed = ParseDateKey(ScanPos, &end);
  // The next term begins behind the word in which the date ended.
  LPCSTR wordEnd = end;
  while (static_cast<BYTE>(*wordEnd) > 32 && *wordEnd != '{') ++wordEnd;
  if (wordEnd > NextTermPos) NextTermPos = SkipBlanks(wordEnd);
  ReadOperators(NextTermPos);
  if (!parsed) {
    if (evaluate) {
      SetMessageText(kWrongDate);
      CommandError = kCmdSyntax;
    }
    return false;
  }
  std::memcpy(key, DateKeyBuffer, 8);
  return true;
}

bool IsOffsetOperator() {
  return OperatorCode == 8 || OperatorCode == 16;
}

// One offset at the next term: an optional sign token, the number and
// the unit word (D days, M months, Y years; another word counts as days
// and is read again as the next term). `subtract` gives the sign when no
// sign token stands. False when no number stands there.
bool ReadOneOffset(char* key, bool subtract, bool evaluate) {
  if (!ReadNextTerm() || CommandError) return false;
  if (TermLength == 1 && (ScanPos[0] == '-' || ScanPos[0] == '+')) {
    subtract = ScanPos[0] == '-';
    if (!ReadNextTerm() || CommandError) return false;
  }
  if (!NumberTerm) return false;
  const long amount = std::clamp(std::strtol(ScanPos, nullptr, 10), -1000000L, 1000000L);
  char unit = 'D';
  LPCSTR numberEnd = NextTermPos;
  const BYTE operatorAfterNumber = OperatorCode;
  if (ReadNextTerm() && !CommandError) {
    const char u = static_cast<char>(UpperChar(static_cast<BYTE>(ScanPos[0])));
    if (u == 'D' || u == 'M' || u == 'Y') {
      unit = u;
    } else {
      NextTermPos = numberEnd;
      OperatorCode = operatorAfterNumber;
      ReadOperators(NextTermPos);
    }
  }
  if (evaluate && !IsWeekdayKey(key))
    AddToDateKey(key, static_cast<int>(subtract ? -amount : amount), unit);
  return true;
}

// The offsets after a date while "+" or "-" follows it.
void ApplyDateOffsets(char* key, bool evaluate) {
  const std::size_t limit = QueryWalkLimit();
  for (std::size_t i = 0; i < limit && IsOffsetOperator() && !CommandError; ++i) {
    const bool subtract = OperatorCode == 16;
    ReadNextTerm();  // the sign
    if (CommandError || !ReadOneOffset(key, subtract, evaluate)) break;
  }
}

// 1 when `a` is earlier, 2 equal, 4 later; a weekday key compares with
// the other date's weekday.
int CompareKeys(const char* a, const char* b) {
  char left[9], right[9];
  std::memcpy(left, a, 9);
  std::memcpy(right, b, 9);
  std::size_t n = 8;
  if (IsWeekdayKey(left) || IsWeekdayKey(right)) {
    if (!IsWeekdayKey(left)) DayOfWeek(left);
    if (!IsWeekdayKey(right)) DayOfWeek(right);
    n = 1;
  }
  const int c = std::strncmp(left, right, n);
  return c < 0 ? 1 : c == 0 ? 2 : 4;
}

// The walk of one date term over the query from its first date; with
// `evaluate` the dates are read and compared. 1 when the term holds.
int WalkDateTerm(bool evaluate) {
  char first[9], second[9];
  bool ok = ParseDateTerm(first, evaluate);
  if (CommandError) return 0;
  ApplyDateOffsets(first, evaluate && ok);
  if (CommandError) return 0;
  if (OperatorCode == 7) {
    // {TO}: the span between two dates.
    if (!ReadNextTerm() || CommandError) return 0;
    ok = ParseDateTerm(second, evaluate) && ok;
    if (CommandError) return 0;
    char* later = CompareKeys(first, second) == 4 ? first : second;
    char* earlier = later == first ? second : first;
    if (OperatorCode >= 1 && OperatorCode <= 6) {
      const BYTE op = OperatorCode;
      ReadNextTerm();  // the comparison
      if (CommandError || !ReadOneOffset(earlier, false, evaluate && ok)) return 0;
      return ok && (CompareKeys(later, earlier) & op) != 0;
    }
    if (ok && evaluate && !IsWeekdayKey(first) && !IsWeekdayKey(second)) {
      CurrentValue = static_cast<double>(DateDifferenceInDays(earlier, later));
      ExprValue = CurrentValue;
    }
    return ok;
  }
  if (OperatorCode >= 1 && OperatorCode <= 6) {
    const BYTE op = OperatorCode;
    ReadNextTerm();  // the comparison
    if (CommandError) return 0;
    if (!ReadNextTerm() || CommandError) return 0;
    ok = ParseDateTerm(second, evaluate) && ok;
    if (CommandError) return 0;
    ApplyDateOffsets(second, evaluate && ok);
    if (CommandError) return 0;
    return ok && (CompareKeys(first, second) & op) != 0;
  }
  return ok;
}

}  // namespace

void AddToDateKey(char* key, int amount, char unit) {
  Civil c = FromKey(key);
  switch (unit) {
    case 'M':
    case 'Y': {
      const long months = static_cast<long>(c.year) * 12 + (c.month - 1) +
                          (unit == 'M' ? amount : static_cast<long>(amount) * 12);
      const long y = months >= 0 ? months / 12 : (months - 11) / 12;
      c.year = static_cast<int>(std::clamp(y, 0L, 9999L));
      c.month = static_cast<int>(months - y * 12) + 1;
      c.day = std::min(c.day, DaysInMonth(c.year, c.month));
      break;
    }
    default:
      c = FromDayNumber(DayNumber(c) + amount);
      break;
  }
  ToKey(c, key);
}

long DateDifferenceInDays(const char* from, const char* to) {
  return DayNumber(FromKey(to)) - DayNumber(FromKey(from));
}

int CompareDateTerm() {
  return WalkDateTerm(true);
}

void SkipDateOperands() {
  const BYTE pass = DocumentPass;
  DocumentPass = 0;
  WalkDateTerm(false);
  // An arithmetic chain on a span and what it is compared with.
  const std::size_t limit = QueryWalkLimit();
  for (std::size_t i = 0; i < limit && OperatorCode && OperatorCode != 255 && *NextTermPos; ++i) {
    ReadNextTerm();
    ReadNextTerm();
  }
  DocumentPass = pass;
  FieldKind = 0;
  CalendarState = 0;
}
