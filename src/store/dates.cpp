// Dates: parsing written dates into DateKey texts, formatting keys in the
// printed styles, the day of the week and today's date.
//
// The parser walks the text with one pointer that never passes the end of
// its field: a NUL, the line-end byte 28 or a "]" ends it, and an ESC pair
// is stepped over only when the ESC is not the last byte. A word is read as
// a weekday rather than a month when the weekday table matches more of it
// (so "Dienstag" and "Donnerstag" are weekdays, not December, while "März"
// and "Mai" stay months although the table's prefix of Wednesday is the
// single letter "M").
#include "store/dates.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel.h"
#include "store/charutil.h"

DateKey DateKeyBuffer = "19880201";
DateKey DefaultDateKey = "19880201";
DateRecord gDateRecord = {1988, 2, 1};
char DateText[kDateTextSize] = {};
DateSettings gDateSettings;

namespace {

constexpr UINT kStrMonthNames = 9029;
constexpr UINT kStrMonthTable = 9030;
constexpr UINT kStrWeekdayTable = 9031;
constexpr UINT kStrWeekdayNames = 9032;
constexpr UINT kStrDayPoint = 25066;
constexpr int kTableEntrySize = 7;  // 4-byte prefix, 2-byte value, separator

std::string LoadDateString(UINT id) {
  char buffer[256] = {};
  LoadString(platform::ProgramInstance(), id, buffer, sizeof buffer);
  return buffer;
}

bool IsDigit(BYTE c) {
  return c >= '0' && c <= '9';
}
bool IsAsciiLetter(BYTE c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct NameMatch {
  int length = 0;  // characters of the prefix that agreed; 0 = no match
  char value[2] = {};
};

// Compares the first four characters of the word, folded, with the
// entries of a parse table; the first entry whose prefix agrees up to its
// first blank matches.
NameMatch MatchTable(const std::string& table, const BYTE* word) {
  BYTE folded[4] = {};
  for (int i = 0; i < 4 && word[i]; ++i) folded[i] = static_cast<BYTE>(UpperChar(word[i]));
  NameMatch m;
  for (std::size_t at = 1; at + 6 <= table.size(); at += kTableEntrySize) {
    const BYTE* entry = reinterpret_cast<const BYTE*>(table.data() + at);
    int len = 0;
    while (len < 4 && entry[len] != ' ') ++len;
    if (len == 0) continue;
    if (std::equal(entry, entry + len, folded)) {
      m.length = len;
      m.value[0] = static_cast<char>(entry[4]);
      m.value[1] = static_cast<char>(entry[5]);
      return m;
    }
  }
  return m;
}

struct WordReading {
  NameMatch month;
  NameMatch weekday;
};

// A month only when the month table matches more of the word than the
// weekday table does.
WordReading ReadWord(const BYTE* word) {
  WordReading r;
  r.month = MatchTable(LoadDateString(kStrMonthTable), word);
  r.weekday = MatchTable(LoadDateString(kStrWeekdayTable), word);
  if (r.weekday.length >= r.month.length) r.month = NameMatch{};
  return r;
}

class DateParser {
 public:
  explicit DateParser(const BYTE* text) : p_(text) {}

  // True at the end of the field; steps over ESC pairs first.
  bool AtEnd() {
    for (;;) {
      if (ended_) return true;
      BYTE c = *p_;
      if (c == 0 || c == 28) {
        ended_ = true;
      } else if (c == ']') {
        ++p_;
        ended_ = true;
      } else if (c == 27) {
        ++p_;
        if (*p_) ++p_;
        continue;
      }
      return ended_;
    }
  }

  // 1 at a digit, 2 at an ASCII letter, 0 at the end of the field.
  int FindStart() {
    while (!AtEnd()) {
      if (IsDigit(*p_)) return 1;
      if (IsAsciiLetter(*p_)) return 2;
      ++p_;
    }
    return 0;
  }

  // Two digits, or "0" and one; nothing when the pointer is at no digit.
  void TwoDigits(char* dst) {
    if (ended_ || !IsDigit(*p_)) return;
    if (IsDigit(p_[1])) {
      dst[0] = static_cast<char>(p_[0]);
      dst[1] = static_cast<char>(p_[1]);
      p_ += 2;
    } else {
      dst[0] = '0';
      dst[1] = static_cast<char>(p_[0]);
      p_ += 1;
    }
  }

  // Moves to the next digit when one follows before the field ends, with
  // a blank allowed only right before it; otherwise the pointer stays.
  bool FollowingDigits() {
    const BYTE* saved = p_;
    bool savedEnded = ended_;
    while (!AtEnd()) {
      if (IsDigit(*p_)) return true;
      if (*p_ == ' ') {
        if (IsDigit(p_[1])) {
          ++p_;
          return true;
        }
        break;
      }
      ++p_;
    }
    p_ = saved;
    ended_ = savedEnded;
    return false;
  }

  // Up to `most` leading digits, right-aligned into the year field.
  void Year(char* key, int most) {
    int n = 0;
    while (n < most && IsDigit(p_[n])) ++n;
    std::memcpy(key + 4 - n, p_, n);
    p_ += n;
  }

  // Length of the token at the pointer, up to a blank, a control byte or
  // the "]" that ends the field.
  int TokenLength() const {
    int n = 0;
    while (p_[n] > 32 && p_[n] != ']') ++n;
    return n;
  }

  const BYTE* Here() const { return p_; }

 private:
  const BYTE* p_;
  bool ended_ = false;
};

void AppendBounded(char* out, std::size_t size, const std::string& text) {
  std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

std::string Name(UINT listId, int n, int length) {
  char out[64];
  GetNthName(n, LoadDateString(listId).c_str(), length, out, sizeof out);
  return out;
}

}  // namespace

void ResetDates() {
  std::memcpy(DateKeyBuffer, "19880201", sizeof(DateKey));
  std::memcpy(DefaultDateKey, "19880201", sizeof(DateKey));
  gDateRecord = {1988, 2, 1};
  DateText[0] = 0;
  gDateSettings = DateSettings{};
}

void GetDosDate(DateRecord* date) {
  std::tm t = platform::LocalTime(platform::CurrentTime());
  date->year = static_cast<WORD>(t.tm_year + 1900);
  date->month = static_cast<WORD>(t.tm_mon + 1);
  date->day = static_cast<WORD>(t.tm_mday);
}

void FormatShortDate() {
  int year = gDateRecord.year;
  const char* century = "19";
  if (year > 1999) {
    century = "20";
    year -= 2000;
  } else {
    year -= 1900;
  }
  DefaultDateKey[0] = century[0];
  DefaultDateKey[1] = century[1];
  int a = gDateRecord.month, b = gDateRecord.day, c = year;
  if (gDateSettings.order == 3) {
    a = year;
    b = gDateRecord.month;
    c = gDateRecord.day;
  } else if (gDateSettings.order == 1) {
    a = gDateRecord.day;
    b = gDateRecord.month;
    c = year;
  }
  char sep = static_cast<char>(gDateSettings.separator);
  if (sep)
    std::snprintf(DateText, sizeof DateText, "%02d%c%02d%c%02d", a, sep, b, sep, c);
  else
    std::snprintf(DateText, sizeof DateText, "%02d%02d%02d", a, b, c);
}

void FormatDate(char letter) {
  const char* k = DateKeyBuffer;
  int month = ((k[4] - '0') & 1 ? 10 : 0) + (k[5] - '0');
  std::string point = LoadDateString(kStrDayPoint);
  std::string day1 = k[6] > '0' ? std::string(1, k[6]) : std::string();
  std::string day2(1, k[7]);
  std::string year4(k, 4);
  std::string text;
  switch (letter) {
    case 'C':
    case 'D': {
      DateKey copy;
      std::memcpy(copy, DateKeyBuffer, sizeof copy);
      int dow = DayOfWeek(copy);
      text = Name(kStrWeekdayNames, dow, letter == 'C' ? 3 : 0);
      break;
    }
    case 'E':
      text = day1 + day2 + point + " " + Name(kStrMonthNames, month, 0) + " " + year4;
      break;
    case 'M':
      text = std::string(1, k[6]) + day2 + point + " " + Name(kStrMonthNames, month, 3) + " " +
             std::string(k + 2, 2);
      break;
    case 'N':
      gDateRecord = {static_cast<WORD>(ParseDecimalN(k, 4)),
                     static_cast<WORD>(ParseDecimalN(k + 4, 2)),
                     static_cast<WORD>(ParseDecimalN(k + 6, 2))};
      FormatShortDate();
      return;
    case 'L':
      text = Name(kStrMonthNames, month, 0) + " " + day1 + day2 + point + ", " + year4;
      break;
    case 'S':
      text =
          Name(kStrMonthNames, month, 3) + " " + std::string(1, k[6]) + day2 + point + ", " + year4;
      break;
    default:
      return;
  }
  AppendBounded(DateText, sizeof DateText, text);
}

LPSTR FormatTodayDate(char letter) {
  GetDosDate(&gDateRecord);
  FormatShortDate();
  if (letter != 'N') {
    ParseDateKey(DateText);
    FormatDate(letter);
  }
  return DateText + strnlen(DateText, sizeof DateText - 1);
}

int ParseDateKey(LPCSTR text) {
  return ParseDateKey(text, nullptr);
}

int ParseDateKey(LPCSTR text, LPCSTR* end) {
  if (end) *end = text;
  std::memcpy(DateKeyBuffer, DefaultDateKey, sizeof(DateKey));
  if (!text) return 1;
  char* key = DateKeyBuffer;
  DateParser ps(reinterpret_cast<const BYTE*>(text));
  // Where the parse stopped, for callers that read on behind the date.
  struct NoteEnd {
    DateParser& ps;
    LPCSTR* end;
    ~NoteEnd() {
      if (end) *end = reinterpret_cast<LPCSTR>(ps.Here());
    }
  } noteEnd{ps, end};
  int kind = ps.FindStart();
  if (kind == 0) return 1;

  // A month name where the date's month belongs: 0 when the word is none,
  // otherwise whether the date goes on (digits follow).
  auto monthWord = [&](bool* goOn) {
    WordReading w = ReadWord(ps.Here());
    if (!w.month.length) return false;
    key[4] = w.month.value[0];
    key[5] = w.month.value[1];
    *goOn = ps.FollowingDigits();
    return true;
  };

  bool goOn = true;
  if (kind == 1 && gDateSettings.order == 3) {
    ps.Year(key, ps.TokenLength() == 6 ? 2 : 4);
    kind = ps.FindStart();
    if (kind == 0) return 1;
    if (kind == 2) {
      if (!monthWord(&goOn)) return 0;
      if (!goOn) return 1;
    } else {
      ps.TwoDigits(key + 4);
    }
    if (ps.FindStart() != 0) ps.TwoDigits(key + 6);
  } else if (kind == 1) {
    ps.TwoDigits(key + 6);
    kind = ps.FindStart();
    if (kind == 0) return 1;
    if (kind == 2) {
      if (!monthWord(&goOn)) return 0;
      if (!goOn) return 1;
    } else if (gDateSettings.order == 1) {
      ps.TwoDigits(key + 4);
    } else {
      key[4] = key[6];
      key[5] = key[7];
      ps.TwoDigits(key + 6);
    }
  } else {
    WordReading w = ReadWord(ps.Here());
    if (!w.month.length) {
      if (!w.weekday.length) return 0;
      key[0] = w.weekday.value[0];
      key[1] = w.weekday.value[1];
      return 1;
    }
    key[4] = w.month.value[0];
    key[5] = w.month.value[1];
    if (!ps.FollowingDigits()) return 1;
    ps.TwoDigits(key + 6);
  }
  if (ps.FollowingDigits()) ps.Year(key, 4);
  return 1;
}

int DayOfWeek(LPSTR key) {
  std::size_t len = strnlen(key, 8);
  int y = ParseDecimalN(key, static_cast<int>(std::min<std::size_t>(len, 4)));
  int m = len >= 6 ? ParseDecimalN(key + 4, 2) : 0;
  int d = len >= 8 ? ParseDecimalN(key + 6, 2) : 0;
  if (m < 3) {
    y -= 1;
    m += 12;
  }
  int w = (d + 2 * m + (6 * m + 6) / 10 + y + y / 4 + y / 400 - y / 100 + 2) % 7;
  if (w < 0) w += 7;
  if (w == 0) w = 7;
  key[0] = static_cast<char>('0' + w);
  key[1] = 0;
  return w;
}

LPSTR GetNthName(int n, LPCSTR list, int length, LPSTR out, std::size_t outSize) {
  if (outSize == 0) return out;
  out[0] = 0;
  if (!list || n < 1) return out;
  auto p = reinterpret_cast<const BYTE*>(list);
  for (int word = 1;; ++word) {
    while (*p && *p <= 32) ++p;
    if (!*p) return out;
    if (word == n) break;
    while (*p > 32) ++p;
  }
  std::size_t limit = outSize - 1;
  if (length > 0) limit = std::min<std::size_t>(limit, static_cast<std::size_t>(length));
  std::size_t i = 0;
  while (i < limit && p[i] > 32) {
    out[i] = static_cast<char>(p[i]);
    ++i;
  }
  out[i] = 0;
  if (length != 0) UpperString(out);
  return out + i;
}

int ParseDecimalN(LPCSTR text, int n) {
  int value = 0;
  for (int i = 0; i < n && IsDigit(static_cast<BYTE>(text[i])); ++i)
    value = value * 10 + (text[i] - '0');
  return value;
}
