// Dates: the parser from dates written in document text (digits with
// separators, a day with a German month name, a weekday name) to DateKey
// texts, the formatter from a DateKey to the printed styles, the day of
// the week, and today's date from the system clock.
//
// The parse and format results live in the program-wide buffers below, as
// every caller (searching, sorting, report output, page headers) expects.
#pragma once

#include <cstddef>

#include "wintypes.h"

// 8 ASCII digits YYYYMMDD and a NUL; "00000000" is no date. A weekday
// parsed on its own gives the weekday digit 1..7 and a blank in front.
using DateKey = char[9];

struct DateRecord {
  WORD year;
  WORD month;
  WORD day;
};

// The file's date settings (header bytes 35 to 37): the separator (0 =
// none), the order (1 day-month-year, 2 month-day-year, 3 year-month-day)
// and the date code letter. ApplyFileDateSettings (docfile.h) copies them
// from the header buffer whenever a header is read or built; the values
// here stand until the first file is opened.
struct DateSettings {
  BYTE separator = '-';
  BYTE order = 2;
  BYTE code = 'N';
};

constexpr std::size_t kDateTextSize = 64;

extern DateKey DateKeyBuffer;   // filled by ParseDateKey, read by FormatDate
extern DateKey DefaultDateKey;  // "19880201" at start
extern DateRecord gDateRecord;  // what FormatShortDate writes
extern char DateText[kDateTextSize];
extern DateSettings gDateSettings;

// Today's date from the system clock (platform::CurrentTime).
void GetDosDate(DateRecord* date);

// gDateRecord into DateText as digits in the file's order and separator;
// the century digits go into DefaultDateKey.
void FormatShortDate();

// DateKeyBuffer into DateText in the style of `letter` (C, D, E, L, M, N,
// S); other letters write nothing.
void FormatDate(char letter);

// Today's date in that style into DateText; returns the end of the text.
LPSTR FormatTodayDate(char letter);

// The date written at the start of `text` into DateKeyBuffer. 1, or 0 when
// a word where a month name belongs is no month (the key then holds what
// was parsed so far).
int ParseDateKey(LPCSTR text);
// The same; `end` (when not null) gets where the parse stopped.
int ParseDateKey(LPCSTR text, LPCSTR* end);

// 1 Sunday .. 7 Saturday of the key's date; the digit and a NUL are
// written over the first two characters of `key`.
int DayOfWeek(LPSTR key);

// The n-th word (from 1) of a blank-separated list into `out` (words end at
// any byte of 32 or less), cut to `length` characters and upper-cased when
// `length` is not 0, and always to the `outSize` bytes of `out`. Returns
// the end of the text written.
LPSTR GetNthName(int n, LPCSTR list, int length, LPSTR out, std::size_t outSize);

// The decimal value of the first n characters; the value ends early at a
// character that is not a digit.
int ParseDecimalN(LPCSTR text, int n);

// Restores the start values of the buffers (tests and a new run).
void ResetDates();
