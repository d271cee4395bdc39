// The clause model of the query dialogs, as pure text: building each
// dialog's clause from the values of its controls, reading a clause back
// into those values, the connector prefixes of the search list, the
// display text of a search-list entry, and the four text forms of the
// search list. Nothing here touches a window, a file or a global, so every
// rule can be tested as a table; the dialog procedures are thin layers over
// it (query_common.h, the dialog files).
//
// Texts are Windows-1252 bytes, as everywhere in the program. Where a
// clause buffer of the program is smaller than a built text, the text is
// cut by the caller that copies it into the buffer.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// --- Search-list entries ---------------------------------------------------

constexpr int kSearchListEntries = 20;
// An entry holds at most 199 characters and its NUL.
constexpr int kSearchClauseSize = 200;
using SearchClauseText = std::array<char, kSearchClauseSize>;
using SearchListTable = std::array<SearchClauseText, kSearchListEntries>;

// The connector prefix in front of an entry's body, as it is recognised by
// its first characters alone (a body beginning "{A", "{O" or "{N" is taken
// for a prefix too).
enum class Connector { None, And, Or, Not, AndNot, OrNot };
Connector ConnectorOf(std::string_view entry);
// "", "{AND} ", "{OR} ", "{NOT} ", "{AND} {NOT} ", "{OR} {NOT} ".
std::string_view ConnectorText(Connector connector);

// The kind of an entry's clause, by its markers (vicinity, in-field, date,
// run-time prompt, numeric, word, tested in that order).
enum class ClauseKind { Vicinity, InField, Date, Prompt, Numeric, Word };
ClauseKind ClassifyClause(std::string_view entry);
// An option entry: "{TALLY}", a sort clause ("{SORT") or "{DELETE}".
bool IsOptionEntry(std::string_view entry);

// The six comparison operators, four characters each, in the order the
// dialogs list them.
constexpr std::array<std::string_view, 6> kComparisonOperators = {" <  ", " <= ", " =  ",
                                                                   " >= ", " >  ", " <> "};
// The first comparison operator in `text`, or npos.
std::size_t FindComparisonOperator(std::string_view text);

// An entry taken apart: the connector prefix (at most 12 characters) and
// the body (at most 255).
struct SplitEntry {
  std::string connector;
  std::string body;
};
SplitEntry SplitClauseText(std::string_view entry);

// The connector buttons of the combined query. The first entry takes only
// NOT; `first` says whether the entry is the list's first.
std::string ToggleAndConnector(std::string_view entry, bool first);
std::string ToggleOrConnector(std::string_view entry, bool first);
std::string ToggleNotConnector(std::string_view entry);
// An entry that comes to the first place loses an "{AND} " or "{OR} ".
std::string DropAndOrPrefix(std::string_view entry);

// --- Display text of an entry ----------------------------------------------

struct ClauseDisplay {
  std::string text;    // at most 199 characters
  bool tally = false;  // a "{TALLY}" entry: box 454 is checked, the text empty
};
// `fieldChar` is the file's field character (0 reads as "[").
ClauseDisplay FormatClauseText(std::string_view entry, char fieldChar);

// --- The search list's text forms -------------------------------------------

// The entries in use: those before the first empty one.
int SearchListCount(const SearchListTable& list);
// Asks a run-time prompt (the text after the entry's second quote up to the
// next double quote); nullopt when it was cancelled.
using PromptAnswerer = std::function<std::optional<std::string>(std::string_view prompt)>;
// Run form: the entries separated by byte 28; a prompt entry gives its
// answer, a cancelled prompt gives nothing for its entry.
std::string SearchListRunForm(const SearchListTable& list, const PromptAnswerer& ask);
// Count form: every entry followed by one blank, prompts as they stand.
std::string SearchListCountForm(const SearchListTable& list);
// Command-text form: every entry followed by a line feed.
std::string SearchListCommandText(const SearchListTable& list);
// Stored form (a report's selection): one entry per line, each line ended
// by CR LF.
std::string SearchListStoredForm(const SearchListTable& list);
// Reads the stored form back: one entry per line (CR, LF or both end a
// line; blank lines are skipped); at most 20 entries of 199 characters.
SearchListTable ParseSearchListStored(std::string_view text);

// Copies `text` into an entry, cut at 199 characters.
void SetSearchClause(SearchClauseText& entry, std::string_view text);
std::string_view ClauseOf(const SearchClauseText& entry);
// List operations that keep the table free of holes. Insert returns false
// when the list is full (20 entries) or `at` lies beyond the end.
bool InsertSearchClause(SearchListTable& list, int at, std::string_view text);
void RemoveSearchClause(SearchListTable& list, int at);
// Takes entry `from` out and puts it in at `to` (an index of the list
// after the removal). The entry then first loses an "{AND} " or "{OR} ".
void MoveSearchClause(SearchListTable& list, int from, int to);

// --- Word dialog -------------------------------------------------------------

// The clause of the word dialog's OK: trailing blanks dropped; a text with
// a blank is a phrase ("[" and "] " added where missing); one word ending
// with the field character gets "*"; "{FUZZY} " in front when fuzzy.
std::string BuildWordClause(std::string_view text, bool fuzzy, char fieldChar);
// The estimate's query: empty when fuzzy or empty; a phrase always gets
// both brackets and a blank.
std::string BuildWordCountQuery(std::string_view text, bool fuzzy, char fieldChar);
// The text with its trailing blanks removed.
std::string TrimTrailingBlanks(std::string_view text);
struct WordClauseValues {
  std::string text;
  bool fuzzy = false;
};
// Reopening: a clause beginning "{FU" is fuzzy, its text follows the first
// blank.
WordClauseValues ParseWordClause(std::string_view clause);

// --- Count-words dialog ------------------------------------------------------

std::string BuildCountWordsClause(std::string_view text, bool documents);
struct CountWordsValues {
  std::string text;
  bool documents = false;
};
CountWordsValues ParseCountWordsClause(std::string_view clause);

// --- Numeric dialog ----------------------------------------------------------

// The typed value as the clause writes it: the thousands character
// removed, "," read as ".", the number printed with up to 14 significant
// digits without trailing zeros, and "." written as `decimalChar`. The
// value is kept exactly as typed up to those digits (0,05 stays 0,05).
std::string NormaliseNumericValue(std::string_view value, char decimalChar, char thousandsChar);
// Whether a value may be typed: digits, "." and ",", "+" or "-" first.
bool IsNumericValueText(std::string_view value);
std::string BuildNumericClause(std::string_view field, std::string_view op, std::string_view value);
struct NumericClauseValues {
  bool found = false;  // a field character followed by an operator was found
  std::string field;   // up to and including the field character
  std::string op;      // the four operator characters
  std::string value;   // "0" in place of a run-time prompt
  bool promptReplaced = false;
};
NumericClauseValues ParseNumericClause(std::string_view clause, char fieldChar);

// --- Show dialog -------------------------------------------------------------

enum class ShowDirection { Before, Either, After, Contains };
struct ShowValues {
  bool allHits = true;
  bool reformat = false;
  bool firstUnit = false;
  std::string count = "1";  // at most 2 digits
  char unit = 'W';          // W, L, S or P
  ShowDirection direction = ShowDirection::After;
  bool fuzzy = false;
  std::string word;
};
std::string BuildShowClause(const ShowValues& values);
// The presets of a previous clause; the word is the clause's word.
ShowValues ParseShowClause(std::string_view clause);

// --- Reloading an entry into its dialog --------------------------------------

// Which dialog an entry's body goes back to (rules in the order of the
// reload).
enum class ReloadTarget { Date, Vicinity, InField, Prompt, Numeric, Sort, Tally, Delete, Word };
ReloadTarget ReloadTargetOf(std::string_view body);

// A date of a date clause as the date dialogs show it.
struct DateReloadValue {
  enum class Kind { None, Today, Prompt, Numbers } kind = Kind::None;
  std::string text;  // the prompt text (with its quotes), or the date as written
  int day = 0, month = 0, year = 0;
};
struct DateReloadValues {
  std::string field;
  bool comparison = false;  // " {TO} " follows the field name
  // Comparison form: the second field (or prompt), operator, count, unit
  // (1 days, 2 months, 3 years).
  std::string secondField;
  std::string op;  // the first (or the comparison's) operator
  std::string count;
  int unit = 1;
  DateReloadValue first;
  bool range = false;  // a second "{CAL} " follows
  std::string secondOp;
  DateReloadValue second;
};
// `dateCode` is the file's date code letter; it decides between day and
// month when both of the first two numbers are 12 or less.
DateReloadValues ParseDateClause(std::string_view body, char dateCode);

struct VicinityReloadValues {
  bool firstFuzzy = false;
  std::string first;  // phrase text (brackets dropped), prompt or word
  bool firstLine = false;
  std::string distance;
  char direction = 0;  // 'A', 'B', 'E' or 0 (the same unit)
  char unit = 'W';
  bool output = false;
  bool secondFuzzy = false;
  std::string second;
};
VicinityReloadValues ParseVicinityClause(std::string_view body);

constexpr int kSortKeyCount = 10;
struct SortKeyText {
  std::string field;    // at most 30 characters
  std::string options;  // at most 11 characters
};
// The keys of a "{SORT ..." clause, at most 10.
std::array<SortKeyText, kSortKeyCount> ParseSortClause(std::string_view clause, int* count);

// --- Boolean list ------------------------------------------------------------------

constexpr int kBooleanRows = 10;
constexpr std::size_t kBooleanClauseLimit = 180;
// One row of the boolean list: its prefix words ("{AND} " or "{OR} ", then
// "{NOT} ", then "{FUZZY} ") and the word or phrase as typed.
struct BooleanRow {
  std::string prefix;  // at most 20 characters
  std::string text;    // at most 30 characters
};
// The prefix buttons. AND and OR do nothing on the first row.
std::string ToggleBooleanAnd(std::string_view prefix, bool first);
std::string ToggleBooleanOr(std::string_view prefix, bool first);
std::string ToggleBooleanNot(std::string_view prefix);
std::string ToggleBooleanFuzzy(std::string_view prefix);
// The list line: prefix, a tab and the text (a "*" at its end left out
// when `hideStar`).
std::string BooleanListLine(const BooleanRow& row, bool hideStar);
// What the rows need: each its prefix, its text and 4.
std::size_t BooleanRowsLength(const std::vector<BooleanRow>& rows);
// The clause of the rows, each after a blank but the first: prefix and the
// text as a phrase ("[" text "] "), a field name (its first field
// character is its last: "*" added) or as it is. `tooLong` is set (and the
// clause left short) when a row would bring it to 180 characters; with
// `skipTooLong` such rows are left out instead (the estimate).
std::string BuildBooleanClause(const std::vector<BooleanRow>& rows, char fieldChar, bool skipTooLong,
                               bool* tooLong);
