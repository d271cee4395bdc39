// The date dialogs: the single-date search (CAL_SRCH, CAL_SRCH_M,
// CAL_SRCH_Y), the date range (CALENDAR, CALENDAR_M, CALENDAR_Y), the
// comparison of two date fields or of a field with today (CAL_TO), and the
// small chooser DATE_SEARCH that the combined query opens to pick one of
// the three.
//
// The three dialogs share one set of values from start to exit: the clause
// buffer and the reloaded values live in gDateDialogState (query_common.h,
// written also by the reload of a stored clause); the rest of what the
// boxes show lives in gDateFields below. The text of a date, the century
// split and the normalised date key are plain functions over these values.
#pragma once

#include <string>
#include <string_view>

#include "store/dates.h"
#include "windows.h"

// One date of the dialogs: the numbers the day, month and year boxes show
// (the year in full), and the date record with the year inside its century
// and the century's two digits beside it.
struct DateSide {
  int day = 0;
  int month = 0;
  int year = 0;
  DateRecord record{0, 0, 0};  // record.year: 0..99 (or the year itself from 3000 on)
  char century[3] = "19";
};

// The values of the date dialogs that are not part of the clause model.
struct DateDialogFields {
  char fieldName[40] = {};
  char firstOp[5] = {};
  char secondOp[5] = {};
  char firstValue[81] = {};  // "[] ", a date text, a second field or a prompt
  char secondValue[81] = {};
  DateSide first;
  DateSide second;
  char count[7] = {};  // the comparison's count
  int unit = 1;        // 1 days, 2 months, 3 years
  bool promptField = false;  // never switched on in this system
  bool promptFirst = false;
  bool promptSecond = false;
};
extern DateDialogFields gDateFields;

// The two century digits of `year` into `century` ("19" for 1900..1999,
// "20" for 2000..2099, "00" below 100) and the year within its century;
// from 3000 on the year comes back unchanged and `century` is left as it
// was.
int SplitCentury(LPSTR century, int year);

// Parses a date text in the file's date order (two-digit numbers with or
// without the separator, or a month or weekday name) into DateKeyBuffer as
// CCYYMMDD, the century digits taken from `century` when the year has two
// digits. 0 when a word is neither a month nor a weekday name, else 1.
int NormalizeDateText(LPCSTR text, LPCSTR century);

// The text of a date in the file's order, separator and style letter: the
// numeric text "%02d-%02d-%02d" (the '-' being the separator, none when it
// is 0), rewritten with names for the letters C, D, E, L, M and S.
std::string FormatDateText(const DateSide& date, char letter, int order, char separator);
// The first (second) value text of gDateFields written from its date in
// the file's settings; the end of the text, or null for a letter outside
// N, C, D, E, M, L and S (the numeric text is then written).
LPSTR FormatFirstDateText(char letter);
LPSTR FormatSecondDateText(char letter);

// The length of a month: 31, 30, 29 or 28 (February by the year divisible
// by 4 alone); 0 for a month outside 1..12.
int MonthLength(int month, int year);
// Fills a date with today's date (the system clock).
void SetDateToday(DateSide& date);
// Sets one number of a date and renews its record (the year through
// SplitCentury).
void SetDateDay(DateSide& date, int day);
void SetDateMonth(DateSide& date, int month);
void SetDateYear(DateSide& date, int year);

// The clauses. A value written as a run-time prompt gets two double quotes
// before it and one after, unless it already begins with two.
std::string DatePromptValue(std::string_view value, bool prompt);
std::string BuildDateRangeClause(std::string_view field, std::string_view firstOp,
                                 std::string_view firstValue, bool firstPrompt, bool withSecond,
                                 std::string_view secondOp, std::string_view secondValue,
                                 bool secondPrompt);
std::string BuildSingleDateClause(std::string_view field, std::string_view op,
                                  std::string_view value, bool prompt);
// value: the second field name, or "[]" for today.
std::string BuildDateCompareClause(std::string_view field, std::string_view value, bool prompt,
                                   std::string_view op, std::string_view count, int unit);

// The dialog procedures; each ends its dialog with 1 after OK (the clause
// is in gDateDialogState.clause) or 0 after Cancel.
BOOL CALENDARMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALSINGLEMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CAL_TOMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DATE_SEARCHMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The chooser DATE_SEARCH owned by `owner`: 1 when the chosen date dialog
// ended with OK (its clause in gDateDialogState.clause), else 0.
int RunDateSearchChooser(HWND owner);

// Writes the clause buffer anew from the reloaded values in the date
// dialogs' own form (the reload of a stored clause calls it).
void RebuildDateClauseFromValues();
