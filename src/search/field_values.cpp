// Field terms and their values: every term of a query is evaluated here.
// A plain word or phrase only has to occur in the document; a field term
// (a name ending in the field character, as in COST[) also gives its
// value, the text after the name up to the next "]" or line end. Values
// take part in comparisons and arithmetic (COST[ > 100, COST[ * QTY[), in
// the aggregates {SUM}, {MAX}, {MIN}, {AVG} and {COUNT}, and in the field
// totals that the "=" suffixes collect and the end of the search reports.
//
// Numbers are read with the decimal and thousands characters of the
// number format ("Example money"); with {TIME} values are clock times.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "search/engine_internal.h"
#include "search/number_text.h"
#include "shell/frame.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "store/docfile.h"
#include "store/navigation.h"
#include "store/record_cache.h"

// Each term is tested against the current document through shared globals: ScanPos, TermLength and
// FieldKind describe the term, FindTermInDocument leaves the hit in MatchPtr, and the value read
// there goes to CurrentValue. Values that follow are folded into CurrentValue by AggregateKind,
// and ApplyAggregate then turns the fold into the final result. EvaluateFieldTerm writes or totals
// one value, while EvaluateExpression keeps a running result in ExprValue and reads operators and
// operands through ReadNextTerm. Totals gather in FieldTotals at TotalsCursor until
// ShowFieldTotals reports them; ClearFieldTotals empties the table and its counters.
double CurrentValue = 0;
double ExprValue = 0;
BYTE TotalsFilled = 0;
BYTE TotalsCount = 0;
BYTE TotalsCursor = 0;

namespace {

constexpr int kTotalsEntries = 8;
constexpr char kDivisionByZero[] = "Division durch Null.";

// One line of the final report. The name is kept as a place in QueryText, not as a copy, and
// TermAsWritten reads it back. An entry whose sum is 0 is reported as an occurrence count.
struct TotalsEntry {
  double sum = 0;
  WORD termPos = 0;
  SHORT termLength = 0;  // negative: the entry counts documents
  WORD count = 0;
};
TotalsEntry FieldTotals[kTotalsEntries];

bool IsDigit(BYTE c) {
  return c >= '0' && c <= '9';
}

// Reads one or two digits; -1 when there is none.
int TwoDigits(const BYTE*& p) {
  if (!IsDigit(*p)) return -1;
  int v = *p++ - '0';
  // The pointer moves past what was read, and a third digit stays unread: "123" gives 12 and
  // leaves p at the 3.
  if (IsDigit(*p)) v = v * 10 + (*p++ - '0');
  return v;
}

// The result is in hours with a fraction, so times can be compared and subtracted like numbers:
// "2:30 PM" becomes 14.5. Text that does not start with a digit gives 0.
void ParseTime(const BYTE* p) {
  int hours = TwoDigits(p);
  if (hours < 0) {
    CurrentValue = 0;
    return;
  }
  int minutes = 0, seconds = 0;
  // A colon counts only with a digit behind it, so TwoDigits cannot return -1 for minutes or
  // seconds; "9:" is read as 9.
  if (*p == ':' && IsDigit(p[1])) {
    ++p;
    minutes = TwoDigits(p);
    if (*p == ':' && IsDigit(p[1])) {
      ++p;
      seconds = TwoDigits(p);
    }
  }
  if (*p == ' ') ++p;
  const BYTE letter = *p;
  if (letter == 'A' || letter == 'a') {
    // 12 AM is hour 0, and 12 PM stays 12 because only hours up to 11 are raised. An hour already
    // above 12 is left alone too.
    if (hours == 12) hours = 0;
  } else if (letter == 'P' || letter == 'p') {
    if (hours <= 11) hours += 12;
  }
  CurrentValue = hours + (minutes + seconds / 60.0) / 60.0;
}

// The start of the next word after the one at p, not past end; null when
// none is left.
const BYTE* NextValueWord(const BYTE* p, const BYTE* end) {
  while (p < end && *p > 32) ++p;
  while (p < end && *p <= 32 && *p > 1 && *p != 28) p += (*p == 27 && p + 1 < end) ? 2 : 1;
  // The blanks loop takes byte 27 together with the byte after it and stops at 0, 1 or 28.
  // Stopping there gives null, which ends the folding loops.
  return (p < end && *p > 32) ? p : nullptr;
}

// ParseNumberOrTime overwrites CurrentValue, so the result so far is saved first. The caller must
// have put a real first value there: with '<', a start value of 0 would beat every positive value.
void FoldValue(const BYTE* text) {
  const double before = CurrentValue;
  ParseNumberOrTime(text);
  const double value = CurrentValue;
  switch (AggregateKind) {
    case '>':
      CurrentValue = std::max(before, value);
      break;
    case '<':
      CurrentValue = std::min(before, value);
      break;
    // Sum, average and count all add up here; ApplyAggregate makes the difference between them
    // later.
    default:
      CurrentValue = before + value;
      break;
  }
}

const BYTE* SkipValueBlanks(const BYTE* p, const BYTE* end) {
  while (p < end && *p <= 32 && *p > 1 && *p != 28) p += (*p == 27 && p + 1 < end) ? 2 : 1;
  return p;
}

// The first word sets CurrentValue and the others are folded into it, so "10 20 30" adds up to 60
// and returns 3. A word that is no number is worth 0 but still counts. An empty range gives value
// 0 and count 0.
int FoldValuesInRange(const BYTE* start, const BYTE* end) {
  start = SkipValueBlanks(start, end);
  if (start >= end || *start <= 32) {
    CurrentValue = 0;
    return 0;
  }
  ParseNumberOrTime(start);
  int count = 1;
  for (const BYTE* w = NextValueWord(start, end); w && count < 10000; w = NextValueWord(w, end)) {
    FoldValue(w);
    ++count;
  }
  return count;
}

// Goes on from the count and CurrentValue of earlier occurrences, so unlike FoldValuesInRange it
// folds the first word as well instead of starting over with it.
int FoldMoreValuesInRange(int count, const BYTE* start, const BYTE* end) {
  start = SkipValueBlanks(start, end);
  for (const BYTE* w = (start < end && *start > 32) ? start : nullptr; w && count < 10000;
       w = NextValueWord(w, end)) {
    FoldValue(w);
    ++count;
  }
  return count;
}

// The value of the field whose name was matched at MatchPtr, by the
// term's kind; returns the number of values read. "Show All" adds the
// further occurrences unless `firstOnly`.
int ReadMatchedValue(bool firstOnly) {
  // The first occurrence stays the current match (its value is the one
  // written when only one was read).
  const DWORD firstRecord = CurrentRecordPos();
  // Kept as an offset because the search for further occurrences can make another record current.
  // The pointer is rebuilt from CurrentRecordText() once the first record is back.
  const std::ptrdiff_t firstOffset = MatchPtr - CurrentRecordText();
  const WORD firstLength = TermLength;
  struct Restore {
    DWORD record;
    std::ptrdiff_t offset;
    WORD length;
    // Runs on leaving the function, after the last fold. The record has to be fetched before
    // MatchPtr is computed, or the offset would be applied to another record's text.
    ~Restore() {
      if (CurrentRecordPos() != record) {
        SetCurrentRecordPos(record);
        FetchRecord();
      }
      MatchPtr = CurrentRecordText() + offset;
      TermLength = length;
    }
  } restore{firstRecord, firstOffset, firstLength};
  const BYTE* valuePos = MatchPtr + TermLength;
  const BYTE* textEnd = CurrentRecordTextEnd();
  const bool showAll = HeaderByte(20) && !firstOnly;
  int count = 0;
  switch (FieldKind) {
    case 1: {
      ParseNumberOrTime(SkipValueBlanks(valuePos, textEnd));
      count = 1;
      // With {ANY} only the first occurrence is read here; CompareFieldValues tries the later ones
      // singly, which a folded value would make impossible.
      if (showAll && !AnyOccurrence) {
        for (int guard = 0; guard < 10000 && FindTermInDocument(MatchPtr + TermLength); ++guard) {
          AddMatchEntry();
          // The search started behind the previous match, so MatchPtr is now a later occurrence,
          // possibly in another record; the text end is therefore asked for again.
          FoldValue(SkipValueBlanks(MatchPtr + TermLength, CurrentRecordTextEnd()));
          ++count;
        }
      }
      break;
    }
    // A plain word has no value: 0 is left in CurrentValue and the count stays 0.
    case 0:
      CurrentValue = 0;
      break;
    default: {
      const BYTE* fieldEnd = FindBracketEndInText(valuePos, textEnd);
      count = FoldValuesInRange(valuePos, fieldEnd);
      // Clock times of further occurrences are not folded; with TimeValues only the first field's
      // text is read.
      if (showAll && !AnyOccurrence && !TimeValues) {
        for (int guard = 0; guard < 10000 && FindTermInDocument(MatchPtr + TermLength); ++guard) {
          AddMatchEntry();
          const BYTE* v = MatchPtr + TermLength;
          count = FoldMoreValuesInRange(count, v, FindBracketEndInText(v, CurrentRecordTextEnd()));
        }
      }
      break;
    }
  }
  return count;
}

// Adds to the entry at the cursor and moves the cursor on, so the terms of a query must come here
// in the same order for each document.
void FillTotalsEntry(double value, int count) {
  if (TotalsFilled >= kTotalsEntries || TotalsCursor >= kTotalsEntries) return;
  // The name is stored as a 16-bit offset and read back from QueryText, so a term lying outside
  // that buffer gets no entry.
  if (!QueryText || ScanPos < QueryText || ScanPos + TermLength > QueryText + QueryTextCapacity())
    return;
  TotalsEntry& e = FieldTotals[TotalsCursor];
  e.termPos = static_cast<WORD>(ScanPos - QueryText);
  e.termLength = static_cast<SHORT>(TermLength);
  e.sum += value;
  e.count = static_cast<WORD>(e.count + count);
  ++TotalsCursor;
  ++TotalsFilled;
}

// Completes the fold once all values are read. Setting count to 1 makes the result go into the
// totals as a single value: 10, 20 and 60 arrive as 90 with count 3 and leave as 30 with count 1.
void ApplyAggregate(int& count) {
  switch (AggregateKind) {
    case 'A':
      // With no value the count stays 0 and nothing is divided.
      if (count > 1) {
        CurrentValue /= count;
        count = 1;
      }
      break;
    case 'S':
    case '<':
    case '>':
      count = 1;
      break;
    case 'C':
      CurrentValue = count;
      count = 1;
      break;
    default:
      break;
  }
  // Cleared so that the aggregate applies to one term and not to the next operand.
  AggregateKind = 0;
}

// The current term as an operand: a number, the stored number for "?",
// or the value of a field (a plain word counts as a word whose value
// follows it). False when a field is missing and not {OPTIONAL}.
bool ReadOperandValue() {
  bool ok = true;
  if (TermLength == 1 && ScanPos[0] == '?') {
    double stored = 0;
    // Copied bytewise, since offset 57 gives no alignment for a double. A stored value that is not
    // finite is read as 0.
    std::memcpy(&stored, HeaderBuffer() + 57, sizeof stored);
    CurrentValue = std::isfinite(stored) ? stored : 0;
  } else if (NumberTerm) {
    ParseNumberOrTime(reinterpret_cast<const BYTE*>(ScanPos));
  } else {
    if (FieldKind == 0) {
      FieldKind = 1;
      // Clears the bit that a trailing "*" also clears in ParseSearchTerm, so the number may
      // follow the word directly.
      WildcardMask &= 3;
    }
    GoToDocumentStart();
    if (FindTermInDocument(CurrentRecordText())) {
      AddMatchEntry();
      int count = ReadMatchedValue(false);
      ApplyAggregate(count);
    } else if (OptionalField) {
      // A missing optional field is worth 0, so it leaves a sum unchanged but as a divisor ends in
      // the division error.
      CurrentValue = 0;
    } else {
      ok = false;
    }
  }
  // Used up by this operand whether or not it was found; the next one needs its own {OPTIONAL}.
  OptionalField = 0;
  return ok;
}

// The codes combine bits: 1 is less, 2 equal, 4 greater, so 3 is "less or equal" and 5 "not
// equal". Equality is exact, without a tolerance.
bool Compare(int code, double left, double right) {
  switch (code) {
    case 1: return left < right;
    case 2: return left == right;
    case 3: return left <= right;
    case 4: return left > right;
    case 5: return left != right;
    case 6: return left >= right;
    default: return false;
  }
}

// The left field of a comparison, kept so that {ANY} can try its further
// occurrences.
struct LeftField {
  BYTE any = 0;  // {ANY} stood before the comparison
  // Null when there is no left field to search again, as after arithmetic, whose result belongs to
  // no single occurrence.
  LPCSTR start = nullptr;
  WORD length = 0;
  BYTE mask = 7, question = 0, kind = 0;
  DWORD record = 0;
  std::ptrdiff_t offset = -1;
};

// Compares ExprValue with CurrentValue and, under {ANY}, puts each later occurrence of the left
// field in place of ExprValue until one fits. With COST[ values 50 and 120, "> 100" fails on the
// first and holds on the second.
bool CompareFieldValues(int code, const LeftField& left) {
  if (Compare(code, ExprValue, CurrentValue)) return true;
  if (!left.any || !left.start || left.offset < 0) return false;
  const LPCSTR rs = ScanPos;
  const WORD rl = TermLength;
  const BYTE rm = WildcardMask, rq = QuestionMark, rk = FieldKind;
  const double right = CurrentValue;
  // FindTermInDocument takes its term from these globals, so the left term is put in place for the
  // search; the right one is put back before returning.
  ScanPos = left.start;
  TermLength = left.length;
  WildcardMask = left.mask;
  QuestionMark = left.question;
  FieldKind = left.kind;
  if (CurrentRecordPos() != left.record) {
    SetCurrentRecordPos(left.record);
    FetchRecord();
  }
  bool result = false;
  const BYTE* from = CurrentRecordText() + left.offset + 1;
  for (int guard = 0; guard < 10000 && FindTermInDocument(from); ++guard) {
    AddMatchEntry();
    // Reads this occurrence alone, since folding in the others would hide which one fits. MatchPtr
    // is restored inside, so the next search can start one byte behind it.
    ReadMatchedValue(true);
    if (Compare(code, CurrentValue, right)) {
      result = true;
      break;
    }
    from = MatchPtr + 1;
  }
  ScanPos = rs;
  TermLength = rl;
  WildcardMask = rm;
  QuestionMark = rq;
  FieldKind = rk;
  // The caller goes on from the right operand, and the values tried on the left have overwritten
  // it.
  CurrentValue = right;
  return result;
}

std::string TermAsWritten(const TotalsEntry& e) {
  if (!QueryText) return "";
  const std::size_t length = static_cast<std::size_t>(e.termLength < 0 ? -e.termLength : e.termLength);
  // A negative length only marks a document count, so its absolute value is used; strnlen stops at
  // the end of the query text.
  return std::string(QueryText + e.termPos, strnlen(QueryText + e.termPos, length));
}

int TotalsDecimals() {
  const char d = TotalsDecimalDigit();
  return (d >= '0' && d <= '9') ? d - '0' : 2;
}

// The modeless totals box TTL_OUT with its own message loop; its four
// texts are set while it initialises.
struct TotalsTexts {
  std::string term, sum, count, average;
};
HWND TotalsBox;

BOOL TTL_DLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      CenterOverFrameWindow(dialog);
      const auto* texts = reinterpret_cast<const TotalsTexts*>(lParam);
      if (texts) {
        SetDlgItemText(dialog, 10100, texts->term.c_str());
        SetDlgItemText(dialog, 10200, texts->sum.c_str());
        SetDlgItemText(dialog, 10300, texts->count.c_str());
        SetDlgItemText(dialog, 10400, texts->average.c_str());
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        DestroyWindow(dialog);
        // The box is modeless, so it is destroyed rather than ended, and the null handle is what
        // stops the loop in ShowTotalsBox.
        TotalsBox = HWND();
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void ShowTotalsBox(const std::string& term, const TotalsEntry& e) {
  char sum[64], count[32], average[64];
  FormatNumberText(e.sum, TotalsDecimals(), sum, sizeof sum);
  FormatNumberText(e.count, 0, count, sizeof count);
  FormatNumberText(e.count ? e.sum / e.count : 0, TotalsDecimals(), average, sizeof average);
  // A local is enough: CreateDialogParam sends WM_INITDIALOG before it returns, and the texts are
  // read only there.
  TotalsTexts texts{"\"" + term + "\"", sum, count, average};
  TotalsBox = CreateDialogParam(platform::ProgramInstance(), "TTL_OUT", FrameWindow, TTL_DLGPROC,
                                reinterpret_cast<LPARAM>(&texts));
  if (!TotalsBox) return;
  ShowWindow(TotalsBox, SW_SHOW);
  MSG msg;
  for (int guard = 0; guard < 1000000 && TotalsBox && IsWindow(TotalsBox); ++guard) {
    if (!GetMessage(&msg, HWND(), 0, 0)) {
      // WM_QUIT was taken from the queue here; posting it again lets the outer message loop end
      // too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Handles the dialog keys such as Tab, Enter and Esc. A message it has processed must not be
    // dispatched a second time.
    if (IsDialogMessage(TotalsBox, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // The box still exists when the loop was left by WM_QUIT or by the pass limit.
  if (TotalsBox && IsWindow(TotalsBox)) DestroyWindow(TotalsBox);
  TotalsBox = HWND();
}

}  // namespace

// Leaves its result in CurrentValue. With "," as decimal and "." as thousands character,
// "1.234,50" is copied as "1234.50" and gives 1234.5; letters after the number are ignored, and
// text without a number gives 0.
void ParseNumberOrTime(const BYTE* text) {
  if (!text) {
    CurrentValue = 0;
    return;
  }
  if (TimeValues) {
    ParseTime(text);
    return;
  }
  const BYTE* p = text;
  // The whole currency symbol is passed over ("DM12,50" is 12.5).
  const std::size_t symbol = strnlen(NumberFormat.currencySymbol, sizeof NumberFormat.currencySymbol);
  if (symbol && std::memcmp(p, NumberFormat.currencySymbol, symbol) == 0) p += symbol;
  char copy[80];
  std::size_t n = 0;
  if (*p == static_cast<BYTE>(NumberFormat.decimalChar)) copy[n++] = '0';
  // Reading stops at the first blank or control character, or after 79 copied characters.
  for (; *p > 32 && n < sizeof copy - 1; ++p) {
    const char c = static_cast<char>(*p);
    if (c == NumberFormat.thousandsChar) continue;
    copy[n++] = c == NumberFormat.decimalChar ? '.' : c;
  }
  copy[n] = 0;
  const double v = std::strtod(copy, nullptr);
  CurrentValue = std::isfinite(v) ? v : 0;
}

// Decimals outside 0 to 9 become 2. At least 8 bytes of the buffer are kept spare, because
// FormatWithThousands lengthens the text in place.
void FormatNumberText(double value, int decimals, char* out, std::size_t size) {
  if (!out || size == 0) return;
  if (decimals < 0 || decimals > 9) decimals = 2;
  char plain[64];
  const int n = std::snprintf(plain, sizeof plain, "%.*f", decimals, value);
  // A value whose fixed-point text would not fit is written in exponent
  // form.
  if (std::fabs(value) > 1e13 || n < 0 || static_cast<std::size_t>(n) + 8 >= size ||
      static_cast<std::size_t>(n) >= sizeof plain) {
    std::snprintf(out, size, "%.*e", decimals, value);
    return;
  }
  std::snprintf(out, size, "%s", plain);
  FormatWithThousands(out, size, 0);
}

// Returns 1 when the document satisfies the term, otherwise 0. What is written or totalled depends
// on SuffixMode, on a linked term and on FieldKind, tested in that order.
int EvaluateFieldTerm() {
  GoToDocumentStart();
  const int found = FindTermInDocument(CurrentRecordText());
  if (!found) {
    // An entry of 0 values still moves TotalsCursor on, so the suffix terms after this one keep
    // their own entries.
    if ((SuffixMode == 2 || SuffixMode == 3) && HeaderByte(30) != 3) FillTotalsEntry(0, 0);
    // An optional field the document lacks keeps its place in a
    // comma-separated row.
    if (OptionalField && CommaListMode && FieldKind != 0) {
      AppendListSeparator();
      OutputProduced = 1;
    }
    if (LinkFollows) {
      // The linked term is read even though the first one failed, so that scanning goes on behind
      // it.
      ReadNextTerm();
      InFieldMode = 0;
      if (CommandError == kCmdShowMatched) return 1;
    }
    return 0;
  }
  if (!PhraseTerm) AddMatchEntry();
  if (SuffixMode) {
    int count = ReadMatchedValue(false);
    // Output has to come before ApplyAggregate, which clears AggregateKind and sets the count to
    // 1; afterwards several values could not be told from one.
    if ((SuffixMode == 1 || SuffixMode == 3 || AggregateKind) && OutputActive()) {
      if (count > 1)
        OutputAggregate(CurrentValue, static_cast<WORD>(count));
      else if (OutputFieldValue())
        OutputProduced = 1;
    }
    ApplyAggregate(count);
    if (SuffixMode == 2 || SuffixMode == 3) FillTotalsEntry(CurrentValue, count);
    return 1;
  }
  if (LinkFollows) {
    ReadNextTerm();
    if (CommandError == kCmdStopDocument || CommandError == kCmdShowMatched ||
        CommandError == kCmdPageFull)
      return CommandError == kCmdShowMatched;
    return MatchWithinTerm();
  }
  // For a plain word the occurrence was all that was asked; there is no value to write.
  if (FieldKind == 0) return 1;
  if (IsRightArrowToken(NextTermPos)) return 1;
  if (OutputActive() && OutputFieldValue()) OutputProduced = 1;
  return 1;
}

// Works strictly from left to right without precedence: 2 + 3 * 4 gives 20. With `continuing` set,
// CurrentValue already holds the left side, and {ANY} has no field to search again.
int EvaluateExpression(int continuing) {
  LeftField left;
  if (!continuing) {
    // Noted before ReadOperandValue, which may change the mask and the kind of a plain word.
    left.start = ScanPos;
    left.length = TermLength;
    left.mask = WildcardMask;
    left.question = QuestionMark;
    left.kind = FieldKind ? FieldKind : 1;
    left.any = AnyOccurrence;
    if (!ReadOperandValue()) return 0;
    if (MatchPtr && MatchPtr != kNoTermSearched && !NumberTerm) {
      left.record = CurrentRecordPos();
      left.offset = MatchPtr - CurrentRecordText();
    }
  }
  ExprValue = CurrentValue;
  bool arithmetic = false;
  const std::size_t limit = QueryWalkLimit();
  for (std::size_t i = 0; i < limit && OperatorCode && OperatorCode != 255; ++i) {
    // OperatorCode belongs to the term just read and is replaced by the reads below, so it is
    // saved first.
    const BYTE op = OperatorCode;
    ReadNextTerm();             // the operator
    if (!ReadNextTerm()) break;  // the operand
    if (CommandError) return 0;
    if (!ReadOperandValue()) return 0;
    // Codes up to 7 are comparisons, higher ones arithmetic. A comparison leaves ExprValue alone,
    // so a second one in the chain tests the same left value.
    if (op > 7) {
      double v = CurrentValue;
      switch (op) {
        case 8:
          ExprValue += v;
          break;
        case 16:
          ExprValue -= v;
          // A time difference wraps at midnight: 6:00 minus 22:00 is -16, which becomes 8 hours.
          if (TimeValues && ExprValue < 0) ExprValue += 24;
          break;
        case 32:
          ExprValue *= v;
          break;
        case 64:
        case 128: {
          // Code 128 divides the other way round, the new operand by the result so far, so the
          // divisor to test depends on the code.
          const double divisor = op == 64 ? v : ExprValue;
          if (divisor == 0) {
            SetMessageText(kDivisionByZero);
            CommandError = kCmdSyntax;
            return 0;
          }
          ExprValue = op == 64 ? ExprValue / v : v / ExprValue;
          break;
        }
        default:
          break;
      }
      CurrentValue = ExprValue;
      left.start = nullptr;
      arithmetic = true;
    } else if (!CompareFieldValues(op, left)) {
      return 0;
    }
  }
  // Only a computed result is written, and only after the comparisons have held, since a failed
  // one has already returned.
  if (arithmetic && OutputActive()) {
    char text[64];
    if (std::fabs(ExprValue) > 1e13) {
      std::snprintf(text, sizeof text, "%e", ExprValue);
      AppendOutputText(text);
    } else {
      std::snprintf(text, sizeof text, "%.*f", TotalsDecimals(), ExprValue);
      AppendFormattedNumber(text, sizeof text);
    }
    OutputProduced = 1;
  }
  return 1;
}

int FoldValuesInTextRange(const BYTE* start, const BYTE* end) {
  return FoldValuesInRange(start, end);
}

// With `collection` set it notes which term an entry belongs to, otherwise it adds to that entry's
// count. Both ways move the cursor on, so the entry is found by the order of the OCCURS commands.
// A negative length marks a count of documents.
void NoteOccurrences(int count, bool documents, bool collection) {
  if (TotalsCursor >= kTotalsEntries) return;
  TotalsEntry& e = FieldTotals[TotalsCursor];
  if (collection) {
    if (QueryText && ScanPos >= QueryText && ScanPos + TermLength <= QueryText + QueryTextCapacity()) {
      e.termPos = static_cast<WORD>(ScanPos - QueryText);
      e.termLength = static_cast<SHORT>(documents ? -TermLength : TermLength);
    }
  } else {
    e.count = static_cast<WORD>(e.count + count);
    if (TotalsFilled < kTotalsEntries) ++TotalsFilled;
  }
  if (TotalsCursor < kTotalsEntries - 1) ++TotalsCursor;
}

void ClearFieldTotals() {
  for (TotalsEntry& e : FieldTotals) e = TotalsEntry{};
  TotalsFilled = 0;
  TotalsCount = 0;
  TotalsCursor = 0;
}

// Returns 0 when nothing was reported and 2 after showing the entries. A user break throws the
// totals away, since they would cover only part of the documents.
int ShowFieldTotals() {
  if (TotalsCount == 0) return 0;
  if (UserBreak) {
    ClearFieldTotals();
    return 0;
  }
  EndSearchProgress();
  ClearReportPageBuffer();
  for (int i = 0; i < TotalsCount && i < kTotalsEntries; ++i) {
    TotalsEntry& e = FieldTotals[i];
    const std::string term = TermAsWritten(e);
    std::string text = e.sum != 0 ? "Feld - " : "";
    text += "\"" + term + "\" ";
    char number[64];
    // A sum of 0 is reported as occurrences or documents. Otherwise one value gets a single
    // sentence, and several get the box with sum, count and average.
    if (e.sum == 0) {
      if (e.count) {
        FormatNumberText(e.count, 0, number, sizeof number);
        text += "existiert ";
        if (e.termLength < 0) text += "in ";
        text += number;
        text += e.termLength < 0 ? " Dokumente" : " mal";
      } else {
        text += "Nicht vorhanden";
      }
      ShowResultBox(text.c_str());
    } else if (e.count == 1) {
      FormatNumberText(e.sum, TotalsDecimals(), number, sizeof number);
      text += "hat einen Wert von ";
      text += number;
      ShowResultBox(text.c_str());
    } else {
      ShowTotalsBox(term, e);
    }
    e.sum = 0;
    e.count = 0;
  }
  return 2;
}
