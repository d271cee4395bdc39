// The brace-command interpreter: finds the command groups at the scan
// position, recognises each command word by its first three characters
// (folded through the case table) and runs its handler; the scan position
// ends behind the groups, where the evaluator reads on.
//
// Commands that change file settings write the window's in-memory header
// copy only; the changes hold for later queries in that window. The
// text-style commands (FON, SIZ, HUE, BG, STY and their group forms) are
// the report output's.
#include <cstdio>
#include <cstring>

#include "search/engine_internal.h"
#include "search/sort_engine.h"
#include "shell/message_helpers.h"
#include "report/report_output.h"
#include "shell/settings.h"
#include "store/charutil.h"
#include "store/dates.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/record_cache.h"

// Handlers share global state instead of passing results: each reads its arguments at ScanPos and
// signals trouble or a stop through CommandError. RunBraceCommands walks adjacent groups,
// DispatchBraceCommand walks the words of a group, and RunHandler maps three folded characters to
// a handler. The same text can be run in several passes, so DocumentPass, BreakLevel and
// QueryPhase decide whether many commands take effect or just have their arguments checked. After
// a handler returns, the dispatcher skips the rest of the word, so a handler may leave ScanPos
// inside its last argument.
LPCSTR CommandStart = nullptr;
BYTE DocumentPass = 0;
BYTE QueryPhase = 0;
WORD BreakLevel = 0;
BYTE PageResume = 0;

BYTE FuzzyLevel = 0;
BYTE RunFuzzyLevel = 0;
// Holds a character code: 'A', 'C', 'S', '>' or '<' as set by the AV, COU, SU, MAX and MI words, 0
// at the start.
BYTE AggregateKind = 0;
BYTE AnyOccurrence = 0;
BYTE TimeValues = 0;
BYTE OptionalField = 0;
BYTE NegateNext = 0;
// 1 after IN, 2 after NOT followed by IN.
BYTE InFieldMode = 0;
// CAL sets 1, and a following TO raises it to 2; TO is refused while this is 0.
BYTE CalendarState = 0;
BYTE DetailMode = 0;
BYTE SuppressDocument = 0;

WORD OutputColumn = 0;
WORD OutputRow = 0;
WORD RecordFirstRow = 0;
BYTE RowSet = 0;
BYTE LineHasOutput = 0;
BYTE ColumnMode = 1;
BYTE JustifyNext = 0;
WORD SavedRow = 0;
BYTE LineMargins[2] = {0, 96};

// Eight date characters plus the terminator; CAL overwrites the first eight in query phase 1.
char CalendarToday[9] = "19880201";

namespace {

// Kept as a character, not a number; DEC writes it together with header byte 34.
char TotalsDecimals = '2';

BYTE U(char c) {
  return static_cast<BYTE>(UpperChar(static_cast<BYTE>(c)));
}

bool InDocumentPass() {
  return DocumentPass != 0;
}
// Wider than InDocumentPass: commands that place or format output, such as COL, ROW and DEC, also
// work at a break level.
bool InOutputPass() {
  return DocumentPass != 0 || BreakLevel != 0;
}

// Only sets the code. RunHandler still returns true, and the dispatcher reacts to CommandError by
// going back to the command word.
void Refuse() {
  CommandError = kCmdSyntax;
}

void SetAggregate(BYTE kind) {
  AggregateKind = kind;
}

void CalendarCommand() {
  if (InDocumentPass()) {
    CalendarState = 1;
    CalendarFollows = 0;
  } else if (QueryPhase == 1) {
    CalendarState = 1;
    FormatTodayDate('N');
    // When today's text does not parse, the previous key stays. Copying eight bytes leaves the
    // terminator in the ninth.
    if (ParseDateKey(DateText)) std::memcpy(CalendarToday, DateKeyBuffer, 8);
  }
}

void ToCommand() {
  // Outside these two passes CAL leaves CalendarState alone, so TO must not be judged there; it
  // would be refused for lack of a CAL.
  if (!InDocumentPass() && QueryPhase != 1) return;
  if (CalendarState)
    CalendarState = 2;
  else
    Refuse();
}

void NumberByteCommand(std::size_t offset, WORD maximum, bool documentPass) {
  // Parsed before the pass is checked, so a missing or too large number is an error in whatever
  // pass the command runs. The maximum must fit a byte because of the cast below.
  WORD n = ParseBoundedNumber(maximum);
  if (CommandError) return;
  if (documentPass ? InDocumentPass() : InOutputPass())
    SetHeaderByte(offset, static_cast<BYTE>(n));
}

void LineCommand() {
  LPCSTR p = SkipToNextToken(ScanPos);
  BYTE c = static_cast<BYTE>(*p);
  // A closing brace, a blank or the end of the text means no character was given, so 196 is used.
  // ScanPos then stays put and the dispatcher still finds the brace.
  if (c == '}' || c <= 32) {
    c = 196;
  } else {
    ScanPos = p;
  }
  if (InDocumentPass()) {
    // SK writes this same byte with 0 to 99, so 255 cannot come from a skip count.
    SetHeaderByte(27, 255);
    SetHeaderByte(28, c);
  }
}

void FieldCharCommand() {
  ScanPos = SkipToNextToken(ScanPos);
  BYTE c = static_cast<BYTE>(*ScanPos);
  // A closing brace is not taken as the character; it stays at ScanPos to end the group.
  if (InDocumentPass() && c > 32 && c != '}') SetHeaderByte(154, c);
}

void DecimalsCommand() {
  WORD n = ParseBoundedNumber(9);
  if (CommandError) return;
  if (InOutputPass()) {
    // Stored as a digit character: DEC 3 writes '3', not the value 3.
    SetHeaderByte(34, static_cast<BYTE>('0' + n));
    TotalsDecimals = static_cast<char>('0' + n);
  }
}

// MAR and PMA: two numbers 0..255, the first below the second.
void MarginPairCommand(bool reportMargins) {
  WORD a = ParseBoundedNumber(255);
  if (CommandError) return;
  LPCSTR first = ScanPos;
  // ParseBoundedNumber leaves ScanPos on the first digit, so without this step the second call
  // would read the first number again.
  ScanPos = SkipToNextToken(ScanPos);
  WORD b = ParseBoundedNumber(255);
  if (CommandError) return;
  // Equal values are refused too: 5 and 5 fail, 5 and 6 pass.
  if (a >= b) {
    ScanPos = first;
    Refuse();
    return;
  }
  if (!InDocumentPass()) return;
  if (reportMargins) {
    SetHeaderByte(39, static_cast<BYTE>(a));
    SetHeaderByte(40, static_cast<BYTE>(b));
  } else {
    LineMargins[0] = static_cast<BYTE>(a);
    LineMargins[1] = static_cast<BYTE>(b);
  }
}

void ColumnCommand() {
  WORD n = ParseBoundedNumber(255);
  // Column 0 is accepted but moves nothing.
  if (CommandError || n == 0) return;
  if (InOutputPass()) {
    OutputColumn = n;
    ColumnMode = 1;
  }
}

void JustifyCommand() {
  ColumnCommand();
  if (!CommandError && InOutputPass()) JustifyNext = 1;
}

void TabCommand() {
  if (!InDocumentPass()) return;
  BYTE w = HeaderByte(23);
  // A tab width outside 1 to 32 falls back to 5, which also keeps the modulo below from dividing
  // by zero.
  if (w < 1 || w > 32) w = 5;
  // With width 5 and column 12 the step is 5 - 2 = 3, giving column 15. At column 10 the step is a
  // full 5, which is dropped when the line already has output, since that output stands on a stop.
  WORD step = static_cast<WORD>(w - (OutputColumn % w));
  if (LineHasOutput && step == w) step = 0;
  // A stop at 160 or beyond is ignored: from column 158 with width 5 the target is 160, so the
  // column stays at 158.
  if (OutputColumn + step < 160) OutputColumn = static_cast<WORD>(OutputColumn + step);
}

void RowCommand() {
  LPCSTR before = ScanPos;
  WORD n = ParseBoundedNumber(10000);
  if (CommandError || n == 0) return;
  if (!InOutputPass()) return;
  // ScanPos is on the first digit here, so a plus sign is looked for directly before it or with
  // one character between. The comparisons with the start keep the look back inside this command's
  // own text.
  const bool relative = (ScanPos - 1 >= before && ScanPos[-1] == '+') ||
                        (ScanPos - 2 >= before && ScanPos[-2] == '+');
  if (relative) {
    if (n > 1) {
      // On a line without output the current line counts as the first one. From row 10, +3 leads
      // to row 12 here, but to row 13 when the line has output.
      if (!LineHasOutput) --n;
      // Set just to let the next test pass; it is cleared again at the end of the command.
      LineHasOutput = 1;
    }
    if (PageResume || LineHasOutput) {
      // A resumed page takes one more line off the distance; PageResume is cleared below so that
      // the next ROW does not subtract it again.
      if (PageResume) --n;
      if (RowSet)
        OutputRow = static_cast<WORD>(OutputRow + n);
      else
        OutputRow = static_cast<WORD>(ResultsLineCount() + n - 1);
    }
  } else {
    // Absolute rows count from 1 within the record: with a first row of 40, ROW 1 gives 40 and ROW
    // 3 gives 42.
    OutputRow = static_cast<WORD>(RecordFirstRow + n - 1);
    RowSet = 1;
  }
  // At a break level the current text style carries over to the new row.
  if (BreakLevel == 0) ResetTextStyle();
  PageResume = 0;
  OutputColumn = 0;
  LineHasOutput = 0;
  ColumnMode = 1;
}

void NopCommand() {
  if (!InDocumentPass()) return;
  SuppressDocument = 9;
  ClearReportPageBuffer();
}

void DateCommand() {
  const char c = ReadColonLetter();
  const char letter = c ? static_cast<char>(U(c)) : 'N';
  // The separate test for 0 is needed because strchr also matches the terminator of the list. The
  // letter is checked before the pass, so a wrong one is refused even where no date is written.
  if (!std::strchr("CDELMNS", letter) || letter == 0) {
    Refuse();
    return;
  }
  if (!InDocumentPass() || !OutputActive()) return;
  FormatTodayDate(letter);
  AppendOutputText(DateText);
}

void ClockCommand() {
  ReadColonLetter();
  // Nothing in the program fills a clock text: the output is empty.
  if (InDocumentPass() && OutputActive()) AppendOutputText("");
}

void NumberCommand() {
  // The output counter is not advanced anywhere: it stays 0.
  if (InOutputPass() && OutputActive()) AppendOutputText("0");
}

// NEXT: this document's report code ends here; when a further document
// follows in file order it continues the output record.
void NextCommand() {
  if (!InDocumentPass()) return;
  // Set first as the default result; each early return below keeps it, and only finding a further
  // live document replaces it.
  CommandError = kCmdStopDocument;
  if (DocumentSource != kSourceFileOrder) return;
  DWORD pos = CurrentRecordPos();
  const DWORD endOfData = NextRecordPos();
  // Bounds the walk, so a chain that runs in a circle still ends.
  const DWORD limit = MaxChainSteps(endOfData);
  bool pastEnd = false;
  for (DWORD step = 0; pos > kChainHeadPos && pos < endOfData && step <= limit; ++step) {
    if (!ReadRecordHead(pos)) return;
    // Tested before the last-record flag is looked at, so the current document's own last record
    // is never taken. With 200 as that last record, 300 deleted and 400 live, NextDocPos becomes
    // 400.
    if (pastEnd && !(RecordProbe.flags & kRecordDeleted)) {
      CommandError = kCmdNextDocument;
      NextDocPos = pos;
      NoSkipNext = 1;
      return;
    }
    if (RecordProbe.flags & kRecordLast) pastEnd = true;
    const DWORD next = RecordProbe.next;
    if (next == pos) return;
    pos = next;
  }
}

// SPA n: after output on the line, the next output moves on by n - 1
// blanks of the report font and the column mode becomes n.
void SpaceCommand() {
  const WORD n = ParseBoundedNumber(9);
  if (CommandError || !InDocumentPass() || !LineHasOutput || n <= 1) return;
  ColumnMode = static_cast<BYTE>(n);
  const int ppi = ReportPixelsPerInch > 0 ? ReportPixelsPerInch : 96;
  // Pixels are converted to sixteenths of an inch, multiplying first so that little is lost to
  // truncation. With n = 4, a blank of 5 pixels and 96 pixels per inch: 3 * 5 * 16 / 96 = 2
  // columns.
  OutputColumn = static_cast<WORD>(OutputColumn + (n - 1) * BlankWidth * 16 / ppi);
}

void InCommand() {
  if (NegateNext) {
    InFieldMode = 2;
    // IN uses up the NOT, so it does not carry over to a later IN.
    NegateNext = 0;
  } else {
    InFieldMode = 1;
  }
}

// The handler of one command word; false when the table has none built.
bool RunHandler(BYTE c0, BYTE c1, BYTE c2) {
  switch (c0) {
    case '"':
    case '\'':
      LiteralCommand();
      return true;
    case 'A':
      if (c1 == 'L') {
        SetHeaderByte(20, 1);
        return true;
      }
      // AND, like OR below, is accepted as a connecting word and changes no state here.
      if (c1 == 'N' && c2 == 'D') return true;
      if (c1 == 'N' && c2 == 'Y') {
        if (InDocumentPass()) AnyOccurrence = 1;
        return true;
      }
      if (c1 == 'V') {
        if (InDocumentPass()) SetAggregate('A');
        return true;
      }
      break;
    case 'B':
      if (c1 == 'R') {
        BreakCommand();
        return true;
      }
      if (c1 == 'G') {
        StyleValueCommand(StyleField::Background, FALSE);
        return true;
      }
      break;
    case 'C':
      if (c1 == 'A' && c2 == 'L') {
        CalendarCommand();
        return true;
      }
      if (c1 == 'A' && (c2 == 'P' || c2 == 'S')) {
        // This also acts in query phase 1, unlike most header switches, which wait for the
        // document pass.
        if (InDocumentPass() || QueryPhase == 1) SetHeaderByte(31, c2 == 'P' ? 1 : 0);
        return true;
      }
      if (c1 == 'O' && c2 == 'L') {
        ColumnCommand();
        return true;
      }
      if (c1 == 'L') {
        ClockCommand();
        return true;
      }
      if (c1 == 'O' && c2 == 'U') {
        if (InDocumentPass()) SetAggregate('C');
        return true;
      }
      break;
    case 'D':
      if (c1 == 'A') {
        DateCommand();
        return true;
      }
      if (c1 == 'E' && c2 == 'L') {
        // DEL is recognised but always ends in a syntax error.
        Refuse();
        return true;
      }
      if (c1 == 'E' && c2 == 'C') {
        DecimalsCommand();
        return true;
      }
      if (c1 == 'E' && c2 == 'T') {
        DetailCommand();
        return true;
      }
      break;
    case 'F':
      if (c1 == 'I' && c2 == 'E') {
        FieldCharCommand();
        return true;
      }
      if (c1 == 'I' && c2 == 'R') {
        if (InDocumentPass()) SetHeaderByte(20, 0);
        return true;
      }
      if (c1 == 'U') {
        FuzzyCommand();
        return true;
      }
      if (c1 == 'O' && c2 == 'O') {
        FootCommand();
        return true;
      }
      if (c1 == 'O' && c2 == 'N') {
        StyleValueCommand(StyleField::Font, FALSE);
        return true;
      }
      break;
    case 'G':
      if (c1 == 'H') {
        StyleValueCommand(StyleField::Colour, TRUE);
        return true;
      }
      if (c1 == 'F') {
        StyleValueCommand(StyleField::Font, TRUE);
        return true;
      }
      if (c1 == 'S' && c2 == 'I') {
        StyleValueCommand(StyleField::Size, TRUE);
        return true;
      }
      if (c1 == 'S' && c2 == 'T') {
        StyleLettersCommand(TRUE);
        return true;
      }
      if (c1 == 'B') {
        StyleValueCommand(StyleField::Background, TRUE);
        return true;
      }
      break;
    case 'H':
      StyleValueCommand(StyleField::Colour, FALSE);
      return true;
    case 'I':
      if (c1 == 'M') {
        if (InDocumentPass()) SetHeaderByte(29, 1);
        return true;
      }
      if (c1 == 'N') {
        InCommand();
        return true;
      }
      break;
    case 'J':
      JustifyCommand();
      return true;
    case 'L':
      LineCommand();
      return true;
    case 'M':
      if (c1 == 'A' && c2 == 'R') {
        MarginPairCommand(true);
        return true;
      }
      if (c1 == 'A' && c2 == 'X') {
        SetAggregate('>');
        return true;
      }
      if (c1 == 'I') {
        SetAggregate('<');
        return true;
      }
      break;
    case 'N':
      if (c1 == 'A') {
        if (InDocumentPass()) SetHeaderByte(30, 1);
        return true;
      }
      if (c1 == 'O' && c2 == 'P') {
        NopCommand();
        return true;
      }
      if (c1 == 'E') {
        NextCommand();
        return true;
      }
      if (c1 == 'U') {
        NumberCommand();
        return true;
      }
      if (c1 == 'O' && c2 == 'T') {
        if (DocumentPass || QueryPhase) NegateNext = 1;
        return true;
      }
      break;
    case 'O':
      if (c1 == 'C') {
        OccursCommand();
        return true;
      }
      if (c1 == 'P') {
        if (InDocumentPass()) OptionalField = 1;
        return true;
      }
      if (c1 == 'R') return true;
      break;
    case 'P':
      MarginPairCommand(false);
      return true;
    case 'R':
      if (c1 == 'O') {
        RowCommand();
        return true;
      }
      if (c1 == 'R') {
        if (InDocumentPass()) OutputRow = SavedRow;
        return true;
      }
      break;
    case 'S':
      if (c1 == 'O') {
        SortCommand();
        return true;
      }
      if (c1 == 'H') {
        // A report's output is streamed: its SHOW contexts are not placed.
        if (ReportOutputMode) SetHeaderByte(29, 0);
        ShowOrVicinityCommand(true);
        // A fuzzy level set before SHOW is used up by it, except in query phase 1, where it stays.
        // VI follows the same rule.
        if (QueryPhase != 1) FuzzyLevel = 0;
        return true;
      }
      if (c1 == 'K') {
        NumberByteCommand(27, 99, true);
        return true;
      }
      if (c1 == 'T' && c2 == 'R') {
        if (InDocumentPass()) SetHeaderByte(29, 0);
        return true;
      }
      if (c1 == 'T' && c2 == 'Y') {
        StyleLettersCommand(FALSE);
        return true;
      }
      if (c1 == 'I') {
        StyleValueCommand(StyleField::Size, FALSE);
        return true;
      }
      if (c1 == 'P') {
        SpaceCommand();
        return true;
      }
      if (c1 == 'U') {
        if (InDocumentPass()) SetAggregate('S');
        return true;
      }
      break;
    case 'T':
      if (c1 == 'A' && c2 == 'B') {
        TabCommand();
        return true;
      }
      if (c1 == 'A' && c2 == 'L') {
        TallyCommand();
        return true;
      }
      if (c1 == 'I') {
        if (InDocumentPass()) TimeValues = 1;
        return true;
      }
      if (c1 == 'O' && c2 == 'T') {
        TotalCommand();
        return true;
      }
      // The third character may be the blank or brace behind a plain TO. TOP is shut out and ends
      // as a syntax error.
      if (c1 == 'O' && c2 != 'T' && c2 != 'P') {
        ToCommand();
        return true;
      }
      break;
    case 'V':
      if (c1 == 'A') {
        if (InDocumentPass()) SetHeaderByte(30, 0);
        return true;
      }
      if (c1 == 'I') {
        ShowOrVicinityCommand(false);
        if (QueryPhase != 1) FuzzyLevel = 0;
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace

// Searches forward for the first digit in the current group, stepping over an escape byte (27)
// together with the byte after it. Because 0 is also a valid number, callers must check
// CommandError, not the result.
WORD ParseBoundedNumber(WORD maximum) {
  LPCSTR p = ScanPos;
  while (*p != 0 && *p != '}' && (*p < '0' || *p > '9')) p += (*p == 27 && p[1]) ? 2 : 1;
  if (*p == 0 || *p == '}') {
    CommandError = kCmdSyntax;
    return 0;
  }
  // Left on the first digit, not behind the number: ROW looks back from here for a plus sign, and
  // the dispatcher skips the digits later.
  ScanPos = p;
  DWORD value = 0;
  bool tooLarge = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<DWORD>(*p - '0');
    // The flag stays set once raised, so a long number that wraps around is still refused: with
    // maximum 255, 4294967297 would wrap to 1 but is caught at 429.
    if (value > maximum) tooLarge = true;
  }
  if (tooLarge) {
    CommandError = kCmdSyntax;
    return 0;
  }
  return static_cast<WORD>(value);
}

// Accepts the colon directly after the word or behind blanks. Without a colon it returns 0 and
// leaves ScanPos alone, so the next word is read as a command.
char ReadColonLetter() {
  LPCSTR p = ScanPos;
  while (static_cast<BYTE>(*p) > 32 && *p != '}' && *p != ':') ++p;
  if (*p != ':') p = SkipBlanks(p);
  if (*p != ':') return 0;
  ScanPos = p + 1;
  return *ScanPos;
}

void FuzzyCommand() {
  LPCSTR p = ScanPos;
  while (static_cast<BYTE>(*p) > 32 && *p != '}' && *p != ':') ++p;
  p = SkipBlanks(p);
  // Without a colon the level comes from FuzzyErrors, and ScanPos stays on the command word.
  if (*p != ':') {
    FuzzyLevel = FuzzyErrors();
    return;
  }
  ScanPos = p + 1;
  char c = *ScanPos;
  if (c < '0' || c > '9') {
    CommandError = kCmdSyntax;
    return;
  }
  // One digit sets the level; the loop below passes over whatever else is attached to it.
  FuzzyLevel = static_cast<BYTE>(c - '0');
  while (static_cast<BYTE>(*ScanPos) > 32 && *ScanPos != '}') ++ScanPos;
}

BYTE RunBraceCommands() {
  if (*ScanPos == '{') ++ScanPos;
  for (;;) {
    ScanPos = SkipBlanks(ScanPos);
    // Text that ends inside a group counts as a normal end, and a pending code is cleared.
    if (*ScanPos == 0) {
      CommandError = kCmdNone;
      return 0;
    }
    DispatchBraceCommand();
    if (CommandError) return CommandError;
    // Blanks between groups are skipped, so "{A} {B}" runs as one sequence. They are consumed even
    // when no further group follows.
    if (*ScanPos == '}') ScanPos = SkipBlanks(ScanPos + 1);
    if (*ScanPos != '{') return 0;
    ++ScanPos;
  }
}

BYTE DispatchBraceCommand() {
  // A code left from an earlier call means a command stopped there. Normally the scan moves on
  // past it; with PageResume at 2 ScanPos stays, so the same command runs again.
  if (CommandError) {
    if (PageResume != 2) {
      ScanPos = SkipToNextToken(ScanPos);
      PageResume = 0;
    }
    CommandError = kCmdNone;
  }
  while (*ScanPos != 0 && *ScanPos != '}') {
    const BYTE c0 = U(ScanPos[0]);
    const BYTE c1 = ScanPos[1] ? U(ScanPos[1]) : 0;
    // Each look ahead depends on the character before it being nonzero, so the text is never read
    // beyond its terminator.
    const BYTE c2 = (ScanPos[1] && ScanPos[2]) ? U(ScanPos[2]) : 0;
    CommandStart = ScanPos;
    if (!RunHandler(c0, c1, c2)) CommandError = kCmdSyntax;
    if (CommandError == kCmdSyntax) {
      // The scan goes back to the start of the word before the error is reported, whatever the
      // handler had read by then.
      ScanPos = CommandStart;
      CommandSyntaxError();
      return CommandError;
    }
    // Other codes, such as the document stop from NEXT, leave at once with ScanPos where the
    // handler put it.
    if (CommandError) return CommandError;
    while (static_cast<BYTE>(*ScanPos) > 32 && *ScanPos != '}') ++ScanPos;
    ScanPos = SkipBlanks(ScanPos);
    // An opening brace between words is passed over, so its commands continue in this same loop.
    if (*ScanPos == '{') ScanPos = SkipBlanks(ScanPos + 1);
  }
  return CommandError;
}

char TotalsDecimalDigit() {
  return TotalsDecimals;
}
void ResetTotalsDecimals() {
  TotalsDecimals = '2';
}
void SetTotalsDecimalDigit(char digit) {
  // A character that is not a digit is ignored and the previous setting stays.
  if (digit >= '0' && digit <= '9') TotalsDecimals = digit;
}
