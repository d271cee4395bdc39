// The search engine's own state and routines, shared by its files but not
// by other folders (they use search/search_engine.h).
//
// The query language is read straight from QueryText: the scanner steps
// term by term through the text once per document, and the brace-command
// interpreter runs the commands it meets on the way. All positions are
// pointers into the command text; record text is searched through
// pointers into the current record (its text starts kRecordHeadSize bytes
// after the record's start).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "search/doc_history.h"
#include "search/interpreter.h"
#include "search/search_engine.h"
#include "windows.h"

// ---------------------------------------------------------------------------
// Interpreter state
//
// The three command-error flags of search/interpreter.h, by name: the error
// flag (a command error has been shown: the query gives up), SyntaxError
// (an error box about the query was shown) and CommandError, the control
// byte the commands leave for the document loop.
inline BYTE& ErrorFlag = CommandErrorFlags[0];
inline BYTE& SyntaxError = CommandErrorFlags[1];
inline BYTE& CommandError = CommandErrorFlags[2];
// The start of the current term or command (the interpreter's position).
inline LPCSTR& ScanPos = CommandTextPos;

// CommandError values.
enum : BYTE {
  kCmdNone = 0,
  kCmdSyntax = 1,
  kCmdNotQualified = 3,
  kCmdNextDocument = 4,
  kCmdPageFull = 5,
  kCmdSortTaken = 6,
  kCmdGroupBreak = 7,
  kCmdStopDocument = 8,
  kCmdShowMatched = 9,
};

extern LPCSTR CommandStart;
extern BYTE DocumentPass;
extern BYTE QueryPhase;  // 1 collection, 2 allocation, 0 documents
extern WORD BreakLevel;
extern BYTE PageResume;

// Query options set by commands.
extern BYTE FuzzyLevel;
extern BYTE RunFuzzyLevel;
extern BYTE AggregateKind;
extern BYTE AnyOccurrence;
extern BYTE TimeValues;
extern BYTE OptionalField;
extern BYTE NegateNext;
extern BYTE InFieldMode;  // 1 IN, 2 NOT IN
extern BYTE CalendarState;
// Today as a date key (YYYYMMDD), taken when {CAL} is met in the
// collection pass: the date "[]" of the date terms.
extern char CalendarToday[9];
extern BYTE DetailMode;
extern BYTE SuppressDocument;

// Report cursor (the output commands move it).
extern WORD OutputColumn;
extern WORD OutputRow;
extern WORD RecordFirstRow;
extern BYTE RowSet;
extern BYTE LineHasOutput;
extern BYTE ColumnMode;
extern BYTE JustifyNext;
extern WORD SavedRow;
extern BYTE LineMargins[2];

// The lines of the current window's output (0 when it has none).
int WindowLineCount();
// How many separator characters `c` fill a line of the report's margins
// in `window` (the smallest count whose width reaches the usable width; 0
// when one is already as wide; at most 254). Leaves the window without
// lines.
int SeparatorCount(HWND window, BYTE c, BYTE font);
// The separation after one document's output lines: gap lines 255 with
// 'P' a hard page break on the last line, 255 with another character
// above 31 a line of `separatorCount` of them, else `gapLines` empty lines.
void WriteSeparation(BYTE gapLines, BYTE separator, int separatorCount, BYTE font);

// ---------------------------------------------------------------------------
// Scanner state: the current term and what follows it.
extern LPCSTR NextTermPos;
extern LPCSTR EvalStart;
extern WORD TermLength;
extern BYTE WildcardMask;
extern BYTE QuestionMark;
extern BYTE PhraseTerm;
extern BYTE FieldKind;
extern BYTE SuffixMode;
extern BYTE NumberTerm;
extern BYTE AndFollows;
extern BYTE OrFollows;
extern BYTE LinkFollows;  // 1 {IN}, 2 {VIC}
extern BYTE OperatorCode;
extern BYTE CalendarFollows;

// The term before an {IN} or {VIC}, saved when the connector is read.
struct LinkedTermSave {
  LPCSTR start = nullptr;
  WORD length = 0;
  BYTE wildcardMask = 0;
  BYTE questionMark = 0;
  BYTE fuzzyLevel = 0;
};
extern LinkedTermSave LinkedTerm;

// The field character (header byte 154, "[" when 0) and the second
// special character (header byte 155, "=" when 0).
BYTE FieldChar();
BYTE SecondSpecialChar();

// Token routines; none changes global state.
LPCSTR SkipBlanks(LPCSTR p);
LPCSTR NextWord(LPCSTR p);
LPCSTR SkipBlanksUntil(LPCSTR p, LPCSTR end);
LPCSTR FindBracketEnd(LPCSTR p);
LPCSTR SkipToNextToken(LPCSTR p);
BOOL IsRightArrowToken(LPCSTR p);
BOOL IsLeftArrowToken(LPCSTR p);
// The same walks over record text.
const BYTE* SkipMatchedWord();
const BYTE* FindBracketEndInText(const BYTE* p, const BYTE* end);
// The number of leading bytes of p[0..n) that are at least `lowest` and
// not `stop` (0 for none; `lowest` at most 128). Looks at eight bytes at a
// time.
inline std::size_t LeadingBytesFrom(const BYTE* p, std::size_t n, BYTE lowest, BYTE stop) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + i, 8);
    const std::uint64_t low = (x - kOnes * lowest) & ~x & kHighs;  // a byte below lowest
    const std::uint64_t y = x ^ (kOnes * stop);
    const std::uint64_t hit = (y - kOnes) & ~y & kHighs;  // a byte equal to stop
    if (low | hit) break;
  }
  while (i < n && p[i] >= lowest && p[i] != stop) ++i;
  return i;
}
// The leading plain text: bytes above 28 (no blank run, escape, line
// break or record end) that are not `stop`.
inline std::size_t LeadingTextBytes(const BYTE* p, std::size_t n, BYTE stop) {
  return LeadingBytesFrom(p, n, 29, stop);
}

BYTE ReadNextTerm();
BYTE ScanTerm();
int ReadOperators(LPCSTR p);
LPCSTR ReadConnectorKeywords(LPSTR p);
LPCSTR SkipShowOptions(LPCSTR p);
void SkipConnectorGroup();
void SkipComparisonOperands();
BYTE IsNumberTerm();
LPCSTR ParseIndexTerm();
// Set by the hypertext searches: terms are read without their connectors
// and only a trailing field character is a suffix.
extern BYTE HypertextSearchFlag;

// ---------------------------------------------------------------------------
// Interpreter
BYTE RunBraceCommands();
BYTE DispatchBraceCommand();
WORD ParseBoundedNumber(WORD maximum);
char ReadColonLetter();
void FuzzyCommand();
void TallyCommand();
void FootCommand();
void LiteralCommand();
void DetailCommand();
// SHOW (true) and VIC (false).
void ShowOrVicinityCommand(bool show);
// The precision digit of the totals format ("%.2lf"), set by {DEC}.
char TotalsDecimalDigit();
void ResetTotalsDecimals();
// The list mode of RunSearch: the results window and its output.
void RunListOutput();
// The line count of the window the output goes to.
WORD ResultsLineCount();

// ---------------------------------------------------------------------------
// Term matching over the current record's text.
extern const BYTE* MatchPtr;
// MatchPtr before a document is taken: no term searched yet.
extern const BYTE* const kNoTermSearched;
// The word-separator characters of the current file (at most 74).
extern char SeparatorSet[75];
BOOL IsSeparatorChar(BYTE c);
void LoadWordCharsAndNoiseWords();
// The setting "Fuzzy ": the errors a fuzzy match may have (at least 1).
BYTE FuzzyErrors();

const BYTE* CurrentRecordText();
const BYTE* CurrentRecordTextEnd();
const BYTE* FindTermInRange(const BYTE* start, const BYTE* end);
BYTE GetMatchBoundaryFlags();
int FindTermInDocument(const BYTE* textStart);
int MatchPhrase();
int MatchWithinTerm();
const BYTE* FuzzyFindWord(const BYTE* start, const BYTE* end);
// The next record of the current document made current; 0 at its end.
int NextDocumentRecord();
// A next link the walks may follow from the record at pos: past the
// chain head, not to itself, inside the data.
bool ChainLinkValid(DWORD next, DWORD pos);

// ---------------------------------------------------------------------------
// Evaluation
extern BYTE SearchEnded;
extern DWORD LastMatchPos;
extern BYTE NoSkipNext;
extern DWORD NextDocPos;  // the file-order loop's next position
extern BYTE OutputProduced;
extern WORD OutputCommandIndex;
extern WORD DeepestBreakLevel;
extern WORD GroupEndLevel;
extern DWORD CandidateCount;
extern DWORD CandidateIndex;

int EvaluateDocument();
// The most terms a walk over the query text can read (each takes a byte).
std::size_t QueryWalkLimit();
int EvaluateFieldTerm();
int EvaluateExpression(int continuing);
// Date terms after {CAL}: the current term and its operands (a written
// date, a field, today "[]", offsets, {TO} spans); 1 when the comparison
// holds. A span without a comparison leaves its days in CurrentValue and
// ExprValue for an arithmetic chain that follows.
int CompareDateTerm();
// Reads over a date term's operands as CompareDateTerm would, without
// looking at the document, with an arithmetic chain after a span;
// FieldKind and CalendarState are cleared.
void SkipDateOperands();
// Date arithmetic on a YYYYMMDD key with leap years and month lengths:
// `amount` days ('D'), months ('M', the day kept where the month has it,
// else its last day) or years ('Y').
void AddToDateKey(char* key, int amount, char unit);
// The days from `from` to `to` (both YYYYMMDD keys).
long DateDifferenceInDays(const char* from, const char* to);
// Field values and totals.
extern double CurrentValue;
extern double ExprValue;
extern BYTE TotalsFilled;  // entries filled by the current evaluation
extern BYTE TotalsCount;   // the most any evaluation filled: the entries shown
extern BYTE TotalsCursor;  // the entry the next totals term fills
void ParseNumberOrTime(const BYTE* text);
// The number with `decimals` places in the number format, its digits
// grouped in threes (FormatWithThousands); exponent form when too large.
void FormatNumberText(double value, int decimals, char* out, std::size_t size);
void ClearFieldTotals();
// OCCURS: the collection pass names the current totals entry's term
// (documents: it counts documents); a document pass adds `count` to it.
// The next entry becomes current.
void NoteOccurrences(int count, bool documents, bool collection);
void OccursCommand();
// The term of a command at ScanPos (one leading blank skipped): the term
// state is set; the position of its last character, or null (a command
// error) for an empty term.
LPCSTR ParseSearchTerm();
// Reads every number of a field's value; the count of values.
int FoldValuesInTextRange(const BYTE* start, const BYTE* end);
void TotalCommand();
void BreakCommand();
// The levels whose keys a detail listing prints again after a group end.
void SetNewGroupLevel(WORD level);
// The empty line or page break the last closing BREAK asked for.
void SetGroupEndRequests(bool blankLine, bool pageBreak);
LPCSTR SkipLeadingArticle(LPCSTR start, LPCSTR end);
// The term at ScanPos, with the colon options before it for the command
// ('S' SORT, 'T' TOTAL, 'B' BREAK): the position of the term's last
// character, or null after a syntax error. BuildFieldKey puts the current
// document's key into MessageText (0 and CommandError 3 when the document
// has none). KeyDescending: the option D of the last options read.
LPCSTR ParseColonOptions(char command);
int BuildFieldKey();
// The option F: from the first record of the current document, MatchPtr
// at its first byte above blank and the length of the text from there up
// to `endChar` (included when field names go with values), a byte 0 or
// 1 or a line break; up to the first blank when `endChar` is a blank.
WORD FirstTextLength(char endChar);
BOOL KeyDescending();
void SetTotalsDecimalDigit(char digit);
// 2 when totals were shown, else 0.
int ShowFieldTotals();

// ---------------------------------------------------------------------------
// Output of values (the report lines, the delimited list, the character
// page).
constexpr int kReportPageRows = 20;
constexpr int kMaxPageRowWidth = 160;
constexpr std::size_t kReportPageBufferSize = kReportPageRows * kMaxPageRowWidth + 2;
// The export's mode: 0 output goes to the report lines; 1 to the page
// buffer (header byte 29: 0 the delimited list, else the character page).
extern WORD CommaListMode;
extern WORD PageRowWidth;
extern std::array<BYTE, kReportPageBufferSize> ReportPageBuffer;
// The offset behind the last byte written; -1 while the buffer is empty.
extern int PageFill;
void ClearReportPageBuffer();
BOOL IsOutputPageFull();
// Characters taken (0 for an empty text or a full page).
int AppendOutputText(LPCSTR text);
// Groups the number text in place (FormatWithThousands) and outputs it.
void AppendFormattedNumber(LPSTR numberText, std::size_t size);
// Record text from `text` (up to end, or its end byte) into MessageText in
// plain characters, at most 255; returns the length.
WORD ExpandBlankRuns(const BYTE* text, const BYTE* end);
int AppendFieldValue(const BYTE* start, const BYTE* end);
int OutputFieldValue();
void AppendDelimitedValue(const BYTE* start, const BYTE* end);
void AppendListSeparator();
void OutputAggregate(double value, WORD count);
const BYTE* GetRecordTextEnd();
// Output is written only while a query writes output lines or the export
// collects values.
inline bool OutputActive() {
  return (OutputFlags & kListOutput) || CommaListMode;
}

// ---------------------------------------------------------------------------
// Hits and history (the loader's side is in search/doc_history.h).
void AddMatchEntry();
void DropLastMatchEntry();
extern BYTE SavedSource;
extern DWORD SavedNextPos;
extern BYTE SavedNoSkipNext;

// ---------------------------------------------------------------------------
// Progress and navigator.
void SearchProgressTick();
void OpenRetrieveWindow();
void EndSearchProgress();
WORD FirstDocumentHit();
void ShowDocumentHitCount();
extern WORD CurrentHit;
// Enables or disables the navigator's document steps (200 and 300).
void NavigatorEnableSteps(BOOL enable);

