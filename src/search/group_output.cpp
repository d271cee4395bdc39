// Group output commands: TALLY counts the documents per group level and
// writes the counts in the group-end passes, FOOT writes a text at the end
// of a group of its level, DET asks for each document's own values, and a
// quoted literal writes its text for each document.
//
// The counters of each TALLY live in a slot numbered by its place in the
// query, reserved in the allocation pass; so do the sums of each TOTAL and
// the group key of each BREAK.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "report/report_output.h"
#include "search/engine_internal.h"
#include "search/number_text.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "shell/startup_tables.h"
#include "store/linestore.h"
#include "store/charutil.h"
#include "store/dates.h"
#include "store/docfile.h"
#include "store/navigation.h"
#include "store/record_cache.h"

namespace {

// Each command is run again in every pass and acts by the pass it finds: QueryPhase 2 clears its
// slot, DocumentPass gathers from the current document, and the group-end passes write results and
// carry them one level up. Slots are found through OutputCommandIndex, which must advance in the
// same order each time. BREAK compares the key of each document with the stored one and raises
// kCmdGroupBreak on a change; BreakLevel and GroupEndLevel then steer what the other commands
// write. BREAK and TOTAL share Key, which ParseColonOptions fills anew for each command.
constexpr int kMaxSlots = 64;
constexpr int kLevels = 11;  // levels 1..9, the grand total and one spare

struct OutputSlot {
  // counters[0] is the innermost open group; counters[n] collects the groups of level n closed
  // since level n+1 last ended.
  std::array<long, kLevels> counters{};
};
std::array<OutputSlot, kMaxSlots> Slots;

// The slot of the command being run, or null when the query has more
// output commands than slots.
OutputSlot* NextSlot() {
  // Counted on even beyond the last slot, so the numbering stays the same in each pass.
  const WORD index = OutputCommandIndex++;
  return index < kMaxSlots ? &Slots[index] : nullptr;
}

// The next occurrence of the quote character at p on the same line.
LPCSTR FindClosingQuote(LPCSTR p) {
  const char quote = *p;
  for (LPCSTR q = p + 1;; ++q) {
    const BYTE c = static_cast<BYTE>(*q);
    // An unclosed quote ends at the line end or the text end, and that position is returned, so
    // callers get no null but must look for the 0.
    if (c == 0 || c == 28) return q;
    // Byte 27 and the byte after it form a pair; a quote character as its second byte does not
    // close the literal.
    if (c == 27 && q[1] != 0) {
      ++q;
      continue;
    }
    if (*q == quote) return q;
  }
}

// Looks for a digit in the rest of the command word, then for one standing alone after blanks.
// Without either the level is 1, and 0 counts as 1 too.
WORD ReadLevelDigit() {
  LPCSTR p = ScanPos;
  while (static_cast<BYTE>(*p) > 32 && *p != '}' && (*p < '0' || *p > '9')) ++p;
  if (*p >= '0' && *p <= '9') {
    ScanPos = p + 1;
    return *p == '0' ? 1 : static_cast<WORD>(*p - '0');
  }
  LPCSTR q = SkipBlanks(p);
  // The digit must stand alone, or a term starting with digits would lose its first one: " 2
  // NAME[" is level 2, " 1996[" is level 1 with the term left unread.
  if (*q >= '0' && *q <= '9' && (static_cast<BYTE>(q[1]) <= 32 || q[1] == '}')) {
    ScanPos = q + 1;
    return *q == '0' ? 1 : static_cast<WORD>(*q - '0');
  }
  ScanPos = p;
  return 1;
}

void WriteLiteral(LPCSTR open, LPCSTR close) {
  LPCSTR end = close;
  // One blank before the closing quote is dropped, so "Total " is written as "Total".
  if (end > open + 1 && end[-1] == ' ') --end;
  const int length = static_cast<int>(end - (open + 1));
  if (length > 0) {
    char text[256];
    const int n = length < 255 ? length : 255;
    std::memcpy(text, open + 1, static_cast<std::size_t>(n));
    text[n] = 0;
    AppendReportText(text, n, 0);
  }
  // Set for an empty literal as well, so it still counts as output on its line.
  LineHasOutput = 1;
}

}  // namespace

// The slot is taken before the pass is looked at, so the slots of later commands do not shift. At
// a group end the count one level down is written and carried up: two level 1 groups of 3 and 5
// documents give 8 at level 2.
void TallyCommand() {
  ReadColonLetter();
  OutputSlot* slot = NextSlot();
  if (!slot) return;
  if (QueryPhase == 2) {
    slot->counters.fill(0);
    return;
  }
  if (DocumentPass) {
    ++slot->counters[0];
    return;
  }
  if (BreakLevel && GroupEndLevel >= 1 && GroupEndLevel < kLevels) {
    const int level = GroupEndLevel;
    char text[32];
    std::snprintf(text, sizeof text, "%ld", slot->counters[level - 1]);
    if (OutputActive()) AppendOutputText(text);
    // Carried even when output is off, so that the higher levels stay complete.
    slot->counters[level] += slot->counters[level - 1];
    slot->counters[level - 1] = 0;
  }
}

// The text is parsed in each pass to move ScanPos behind it, but written only in the group-end
// pass of exactly its level. A missing quote puts ScanPos back and reports a syntax error.
void FootCommand() {
  const LPCSTR start = ScanPos;
  const WORD level = ReadLevelDigit();
  LPCSTR p = SkipBlanks(ScanPos);
  if (*p != '"' && *p != '\'') {
    ScanPos = start;
    CommandError = kCmdSyntax;
    return;
  }
  const LPCSTR close = FindClosingQuote(p);
  if (!DocumentPass && BreakLevel && GroupEndLevel == level) WriteLiteral(p, close);
  // ScanPos is left on the closing quote or, if the text ended first, on the last character, so it
  // does not rest on the terminating 0.
  ScanPos = *close ? close : close - 1;
}

void LiteralCommand() {
  const LPCSTR close = FindClosingQuote(ScanPos);
  if (DocumentPass) WriteLiteral(ScanPos, close);
  ScanPos = *close ? close : close - 1;
}

void DetailCommand() {
  // BREAK and TOTAL read this: with it they write the key and the values with the documents,
  // without it BREAK writes its key at the group end.
  DetailMode = 1;
}

// Reads the term at ScanPos (one leading blank skipped); null and a
// command error for an empty term.
LPCSTR ParseSearchTerm() {
  if (*ScanPos == ' ') ++ScanPos;
  LPCSTR end;
  if (*ScanPos == '[') {
    PhraseTerm = 1;
    ++ScanPos;
    end = ScanPos;
    while (*end != 0 && *end != 1 && *end != 28 && *end != ']' && *end != '}') ++end;
  } else {
    PhraseTerm = 0;
    end = ScanPos;
    while (static_cast<BYTE>(*end) > 32 && *end != '}') ++end;
  }
  QuestionMark = 0;
  for (LPCSTR q = ScanPos; q < end; ++q)
    if (*q == '?') QuestionMark = 1;
  // The field character stays part of the name, and a kind chosen earlier by an option is kept; 4
  // is only the default.
  if (end > ScanPos && static_cast<BYTE>(end[-1]) == FieldChar()) {
    if (!FieldKind) FieldKind = 4;
    WildcardMask = 3;
  } else if (end > ScanPos && end[-1] == '*') {
    WildcardMask = 3;
    --end;
  }
  if (!FieldKind) FieldKind = 1;
  // A lone "*" is not a wildcard prefix. "*HAUS*" goes from mask 7 to 3 and then to 1, with
  // ScanPos on the H and TermLength 4.
  if (*ScanPos == '*' && end - ScanPos > 1) {
    WildcardMask &= 5;
    ++ScanPos;
  }
  TermLength = static_cast<WORD>(end > ScanPos ? end - ScanPos : 0);
  if (TermLength == 0) {
    CommandError = kCmdSyntax;
    return nullptr;
  }
  // The last character of the term, not its end; callers add 1.
  return end - 1;
}

// OCCURS [:D] term: counts the term's matches in each document (":D":
// whether it occurs) into the field totals, which the end of the search
// reports.
void OccursCommand() {
  LPCSTR p = SkipToNextToken(ScanPos);
  bool documents = false;
  if (*p == ':') {
    documents = p[1] == 'D' || p[1] == 'd';
    p = SkipToNextToken(p);
  }
  ScanPos = p;
  // Set before parsing because ParseSearchTerm only takes bits away for wildcards and chooses a
  // kind only when it is 0.
  WildcardMask = 7;
  FieldKind = 0;
  LPCSTR last = ParseSearchTerm();
  if (!last) return;
  const LPCSTR end = last + 1;
  if (DocumentPass) {
    const BYTE showAll = HeaderByte(20);
    // The "Show All" byte is borrowed so that all matches are looked for, or just one with ":D".
    // It is put back right after the count, since other terms read it too.
    SetHeaderByte(20, documents ? 0 : 1);
    GoToDocumentStart();
    int count = 0;
    if (PhraseTerm) {
      // For a phrase the search result is itself the count; words are counted by searching again
      // from one byte behind each match.
      count = FindTermInDocument(CurrentRecordText());
      if (documents && count) count = 1;
    } else {
      const BYTE* from = CurrentRecordText();
      for (int guard = 0; guard < 100000 && FindTermInDocument(from); ++guard) {
        ++count;
        if (documents) break;
        from = MatchPtr + 1;
      }
    }
    SetHeaderByte(20, showAll);
    NoteOccurrences(count, documents, false);
  } else if (QueryPhase == 1) {
    // The first phase only registers the term's place in the query and then stops the document, so
    // nothing is counted twice.
    NoteOccurrences(0, documents, true);
    CommandError = kCmdStopDocument;
  }
  ScanPos = end;
  PhraseTerm = 0;
  FieldKind = 0;
}

// ---------------------------------------------------------------------------
// Field keys and the commands BREAK and TOTAL.

namespace {

struct KeyOptions {
  bool date = false, descending = false, upper = false, asNumber = false;
  BYTE wordMode = 0;  // 1 last word, 2 skip a leading article
  BYTE width = 0;
  char decimals = 0;  // TOTAL: a digit character
  bool thousands = false, currency = false;  // TOTAL :C and :D
  bool blankLine = false, pageBreak = false, emptyRow = false;  // BREAK :S :T :D
  bool fromStart = false;  // F: the document's first text is the key
  WORD length = 0;         // its length (at MatchPtr)
};

// Holds the options of the BREAK or TOTAL parsed last; BuildFieldKey, KeyDescending and
// FormatTotal depend on it and must run before the next one is parsed.
KeyOptions Key;
std::array<std::array<double, kLevels>, kMaxSlots> Sums;
std::array<std::array<char, 258>, kMaxSlots> StoredKeys;  // [0] == 1: no key yet
std::array<BYTE, 10> KeyPrinted{};
// With DET, a BREAK writes its key only if its level is not above this. The start value 9 lets all
// keys through, and TOTAL sets it to 0 once a document has been added.
WORD NewGroupLevel = 9;

int FinishFieldKey();

}  // namespace

// Returns the last character of the term, or null with a syntax error. ScanPos and TermLength then
// describe the term.
LPCSTR ParseColonOptions(char command) {
  Key = KeyOptions{};
  FieldKind = 0;
  // BuildFieldKey takes a null here as "no first text", so a match left by an earlier term must
  // not remain.
  MatchPtr = nullptr;
  WildcardMask = 3;
  if (*ScanPos == ':') {
    for (++ScanPos; static_cast<BYTE>(*ScanPos) > 32 && !(Key.fromStart && *ScanPos == '}');
         ++ScanPos) {
      const char c = static_cast<char>(UpperChar(static_cast<BYTE>(*ScanPos)));
      if (c == 'F') {
        // The character after the F ends the first text; "}" or a blank
        // there counts as a blank and stays.
        const BYTE next = static_cast<BYTE>(ScanPos[1]);
        char endChar = ' ';
        if (next > 32 && next != '}') {
          endChar = static_cast<char>(next);
          ++ScanPos;
        }
        Key.fromStart = true;
        // Measured only while a document is current; FirstTextLength also points MatchPtr at the
        // text.
        if (DocumentPass) Key.length = FirstTextLength(endChar);
        continue;
      }
      // These tests must come before the switch, where the same letters mean something else: ":D"
      // is an empty row for BREAK and currency for TOTAL, but descending order for other commands.
      if (command == 'B' && c == 'S') { Key.blankLine = true; continue; }
      if (command == 'B' && c == 'T') { Key.pageBreak = true; continue; }
      if (command == 'B' && c == 'D') { Key.emptyRow = true; continue; }
      if (command == 'T' && c == 'C') { Key.thousands = true; continue; }
      if (command == 'T' && c == 'D') { Key.thousands = Key.currency = true; continue; }
      switch (c) {
        case 'A': WildcardMask = 7; FieldKind |= 2; break;
        case 'C': Key.date = true; break;
        case 'D': Key.descending = true; break;
        case 'R': Key.asNumber = true; break;
        case 'U': Key.upper = true; break;
        case 'T': Key.pageBreak = true; break;
        case 'I': Key.wordMode = 2; break;
        case 'L': Key.wordMode = 1; FieldKind = 4; break;
        case '[': WildcardMask = 7; FieldKind = 6; break;
        default:
          if (c >= '0' && c <= '9') {
            // TOTAL keeps one digit as its number of decimals. Elsewhere up to two digits form the
            // key width, so ":12" is width 12.
            if (command == 'T') {
              Key.decimals = c;
            } else {
              Key.width = static_cast<BYTE>(c - '0');
              if (ScanPos[1] >= '0' && ScanPos[1] <= '9') {
                ++ScanPos;
                Key.width = static_cast<BYTE>(Key.width * 10 + (*ScanPos - '0'));
              }
            }
          } else if (c > '9') {
            CommandError = kCmdSyntax;
            return nullptr;
          }
          break;
      }
    }
    if (Key.fromStart) {
      // No term follows: the options end at their last character.
      TermLength = 0;
      return ScanPos - 1;
    }
    ScanPos = SkipBlanks(ScanPos);
  }
  // The word modes need the whole field up to its bracket, which bit 4 asks for in BuildFieldKey.
  if (Key.wordMode) FieldKind = 6;
  return ParseSearchTerm();
}

// Leaves MatchPtr on the first non-blank text and returns its length. With "," as end character
// "Meyer, Hans" gives 5, or 6 when header byte 30 is set and the comma is included; with a blank
// it is the first word.
WORD FirstTextLength(char endChar) {
  GoToDocumentStart();
  const BYTE* p = CurrentRecordText();
  const BYTE* end = CurrentRecordTextEnd();
  while (p < end && *p <= 32 && *p > 1) p += (*p == 27 && p + 1 < end) ? 2 : 1;
  MatchPtr = p;
  const BYTE* q = p;
  if (static_cast<BYTE>(endChar) > 32) {
    while (q < end && *q > 1 && *q != 28 && *q != static_cast<BYTE>(endChar))
      q += (*q == 27 && q + 1 < end) ? 2 : 1;
    if (q < end && *q == static_cast<BYTE>(endChar) && HeaderByte(30)) ++q;
  } else {
    while (q < end && *q > 32) ++q;
  }
  // Capped so that a long text does not wrap around in the 16-bit result.
  return static_cast<WORD>(std::min<std::ptrdiff_t>(q - p, 0xFFFF));
}

// The key of the current document in MessageText; 0 (and the document
// does not qualify) when the term is not found or its date does not parse.
int BuildFieldKey() {
  if (Key.fromStart) {
    // Without a match there is nothing to build a key from, so the document is left out.
    if (!MatchPtr || MatchPtr == kNoTermSearched) {
      CommandError = kCmdNotQualified;
      return 0;
    }
    const BYTE* end = MatchPtr + std::min<WORD>(Key.length, 255);
    if (end > CurrentRecordTextEnd()) end = CurrentRecordTextEnd();
    ExpandBlankRuns(MatchPtr, end);
    return FinishFieldKey();
  }
  GoToDocumentStart();
  if (!FindTermInDocument(CurrentRecordText())) {
    CommandError = kCmdNotQualified;
    return 0;
  }
  const BYTE* textEnd = CurrentRecordTextEnd();
  const BYTE* v = MatchPtr + TermLength;
  const BYTE* fieldEnd = FindBracketEndInText(v, textEnd);
  const BYTE* start = v;
  const BYTE* end = v;
  // A date key is the eight bytes ParseDateKey leaves in DateKeyBuffer. It returns directly, so
  // width, case and word modes do not touch it.
  if (Key.date) {
    char value[256];
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(fieldEnd - v), 255);
    std::memcpy(value, v, n);
    value[n] = 0;
    if (!ParseDateKey(value)) {
      CommandError = kCmdNotQualified;
      return 0;
    }
    std::memcpy(MessageText, DateKeyBuffer, 8);
    MessageText[8] = 0;
    return 1;
  }
  // Bit 4 takes the field up to its bracket without outer blanks, "Meyer Hans" from " Meyer Hans
  // ]". Bit 2 alone takes the next word after blanks; without both, only text directly behind the
  // name counts.
  if (FieldKind & 4) {
    while (start < fieldEnd && *start <= 32) ++start;
    end = fieldEnd;
    while (end > start && end[-1] <= 32) --end;
  } else {
    if (FieldKind & 2)
      while (start < textEnd && *start <= 32 && *start > 1) ++start;
    end = start;
    while (end < textEnd && *end > 32) ++end;
  }
  ExpandBlankRuns(start, end);
  return FinishFieldKey();
}

namespace {

// Steps 4 to 7 of a key in MessageText: the word modes, the empty key, the
// width and the case.
int FinishFieldKey() {
  // Walks back to the last blank or field character, so "Hans Meyer" becomes "Meyer". The move
  // includes the terminating 0.
  if (Key.wordMode == 1) {
    const std::size_t n = std::strlen(MessageText);
    std::size_t w = n;
    while (w > 0 && static_cast<BYTE>(MessageText[w - 1]) > 32 &&
           static_cast<BYTE>(MessageText[w - 1]) != FieldChar())
      --w;
    std::memmove(MessageText, MessageText + w, n - w + 1);
  }
  if (Key.wordMode == 2) {
    LPCSTR s = SkipLeadingArticle(MessageText, MessageText + std::strlen(MessageText));
    std::memmove(MessageText, s, std::strlen(s) + 1);
  }
  // An empty key becomes one blank, which BREAK recognises and writes without marking the line as
  // used.
  if (!MessageText[0]) std::strcpy(MessageText, " ");
  std::size_t length = std::strlen(MessageText);
  // A key at least as long as the width is cut. A shorter number is padded with zeros so that text
  // order equals number order: 12.5 with width 8 and 2 decimals becomes "00012.50".
  if (Key.width && length >= Key.width) {
    MessageText[Key.width] = 0;
  } else if (Key.width && Key.asNumber) {
    ParseNumberOrTime(reinterpret_cast<const BYTE*>(MessageText));
    const BYTE d = HeaderByte(34);
    const int decimals = (d >= '0' && d <= '9') ? d - '0' : 2;
    std::snprintf(MessageText, kMessageTextSize, "%0*.*f", Key.width, decimals, CurrentValue);
  }
  // Control characters become blanks; the bytes before the first are
  // passed over eight at a time.
  length = std::strlen(MessageText);
  for (std::size_t i = LeadingBytesFrom(reinterpret_cast<const BYTE*>(MessageText), length, 32, 0);
       i < length; ++i)
    if (static_cast<BYTE>(MessageText[i]) < 32) MessageText[i] = ' ';
  if (Key.upper) UpperString(MessageText);
  return 1;
}

}  // namespace

BOOL KeyDescending() {
  return Key.descending;
}

namespace {

void FormatTotal(double value, char* text, std::size_t size) {
  const char digit = TotalsDecimalDigit();
  std::snprintf(text, size, "%.*f", digit >= '0' && digit <= '9' ? digit - '0' : 2, value);
  if (Key.thousands) {
    // FormatWithThousands works from the plain "." text; without it only the point is exchanged
    // for the decimal character of the number format.
    FormatWithThousands(text, size, Key.currency ? 1 : 0);
  } else if (char* point = std::strchr(text, '.')) {
    *point = NumberFormat.decimalChar;
  }
}

}  // namespace

LPCSTR SkipLeadingArticle(LPCSTR start, LPCSTR end) {
  while (start < end && static_cast<BYTE>(*start) <= 32) ++start;
  char list[kArticleListSize + 1];
  // strtok writes into its text, so it works on a copy and leaves ArticleList intact.
  lstrcpyn(list, ArticleList[0] ? ArticleList : "DER DIE DAS DEM DES EINER EINES EINE EINEM",
           sizeof list);
  for (char* word = std::strtok(list, " "); word; word = std::strtok(nullptr, " ")) {
    const std::size_t n = std::strlen(word);
    // An article with nothing behind it is the key itself and stays; otherwise "Die" alone would
    // become empty.
    if (static_cast<std::size_t>(end - start) <= n + 1) continue;
    bool same = true;
    for (std::size_t i = 0; i < n && same; ++i)
      same = UpperChar(static_cast<BYTE>(start[i])) == static_cast<BYTE>(word[i]);
    // The blank is required, so "DERBY" keeps its DER while "Die Welt" becomes "Welt".
    if (same && static_cast<BYTE>(start[n]) <= 32) return start + n + 1;
  }
  return start;
}

// sum[0] gathers the open innermost group. At a group end the sum one level down is written, added
// to the level above and cleared, as TALLY does with its counts.
void TotalCommand() {
  const WORD index = OutputCommandIndex++;
  ScanPos = SkipToNextToken(ScanPos);
  LPCSTR last = ParseColonOptions('T');
  if (!last) return;
  if (Key.decimals) SetTotalsDecimalDigit(Key.decimals);
  const LPCSTR termEnd = last + 1;
  if (index < kMaxSlots) {
    std::array<double, kLevels>& sum = Sums[index];
    if (QueryPhase == 2) {
      sum.fill(0);
    } else if (DocumentPass) {
      GoToDocumentStart();
      if (FindTermInDocument(CurrentRecordText())) {
        AddMatchEntry();
        WildcardMask = 3;
        int count = FieldKind == 1 ? 1 : 0;
        const BYTE* v = MatchPtr + TermLength;
        // Kind 1 takes the one number behind the word; other kinds fold the words up to the
        // bracket by AggregateKind.
        if (FieldKind == 1)
          ParseNumberOrTime(v);
        else
          count = FoldValuesInTextRange(v, FindBracketEndInText(v, CurrentRecordTextEnd()));
        (void)count;
        sum[0] += CurrentValue;
        if (DetailMode && OutputActive()) {
          char text[64];
          FormatTotal(CurrentValue, text, sizeof text);
          AppendOutputText(text);
        }
      } else if (!OptionalField) {
        CommandError = kCmdNotQualified;
      }
      NewGroupLevel = 0;
      OptionalField = 0;
    } else if (BreakLevel && GroupEndLevel >= 1 && GroupEndLevel < kLevels) {
      const int level = GroupEndLevel;
      char text[64];
      FormatTotal(sum[level - 1], text, sizeof text);
      if (OutputActive()) AppendOutputText(text);
      sum[level] += sum[level - 1];
      sum[level - 1] = 0;
    }
  }
  // After a syntax error ScanPos stays where it is instead of moving past the term.
  if (CommandError != kCmdSyntax) ScanPos = termEnd;
  FieldKind = 0;
}

// The first phase checks the levels, the second marks the stored key as empty, the document pass
// detects a change of key, and the group-end passes write the old key and take over the new one.
void BreakCommand() {
  const WORD index = OutputCommandIndex++;
  const LPCSTR start = ScanPos;
  const WORD level = ReadLevelDigit();
  ScanPos = SkipToNextToken(ScanPos);
  if (*ScanPos != ':' && static_cast<BYTE>(*ScanPos) <= 32) ScanPos = SkipBlanks(ScanPos);
  LPCSTR last = ParseColonOptions('B');
  if (!last) return;
  if (Key.width == 0) Key.width = 40;
  const LPCSTR termEnd = last + 1;
  if (QueryPhase == 1) {
    if (level < KeyPrinted.size()) KeyPrinted[level] = 0;
    // The first BREAK fixes the deepest level and a later one may not exceed it: level 2 followed
    // by 1 is accepted, 1 followed by 2 is a syntax error.
    if (level > DeepestBreakLevel) {
      if (DeepestBreakLevel == 0) {
        DeepestBreakLevel = level;
      } else {
        ScanPos = start;
        CommandError = kCmdSyntax;
        return;
      }
    }
  } else if (index < kMaxSlots) {
    std::array<char, 258>& stored = StoredKeys[index];
    if (QueryPhase == 2) {
      stored.fill(0);
      stored[0] = 1;
    } else if (DocumentPass) {
      if (BuildFieldKey()) {
        // The first document supplies the key, so it can never cause a break itself.
        if (stored[0] == 1) lstrcpyn(stored.data(), MessageText, static_cast<int>(stored.size()));
        if (std::strcmp(stored.data(), MessageText) != 0) {
          // The stored key is left unchanged here, because the group-end passes still have to
          // write the key of the group that is closing.
          BreakLevel = level;
          CommandError = kCmdGroupBreak;
        } else if (DetailMode) {
          // The group's first document, or one more of it.
          if (level <= NewGroupLevel && OutputActive()) {
            AppendOutputText(MessageText);
            LineHasOutput = 1;
          }
          if (std::strcmp(MessageText, " ") == 0) LineHasOutput = 0;
        } else {
          // The group's lines come from its last document.
          GroupResultSourcePos = DocumentStartPos;
        }
      }
      MessageText[0] = 0;
    } else if (BreakLevel && GroupEndLevel >= 1) {
      if (Key.emptyRow && OutputRow < kLastLineIndex) ++OutputRow;
      // Without DET the key is written once, in the level 1 pass. KeyPrinted holds it back at
      // later level 1 ends until a group of its own level or a higher one has closed.
      if (!DetailMode && GroupEndLevel == 1 && level < KeyPrinted.size() && !KeyPrinted[level]) {
        KeyPrinted[level] = 1;
        LineHasOutput = 1;
        if (OutputActive() && stored[0] != 1) AppendOutputText(stored.data());
      }
      if (level == GroupEndLevel) {
        if (BreakLevel != DeepestBreakLevel && BuildFieldKey())
          lstrcpyn(stored.data(), MessageText, static_cast<int>(stored.size()));
        // A break closes all levels up to BreakLevel, so their keys may be written again for the
        // groups that follow.
        for (WORD l = 1; l <= BreakLevel && l < KeyPrinted.size(); ++l) KeyPrinted[l] = 0;
        // Only the BREAK whose level is ending passes on its blank line and page break.
        SetGroupEndRequests(Key.blankLine, Key.pageBreak);
      }
      MessageText[0] = 0;
    }
  }
  if (CommandError != kCmdSyntax) ScanPos = termEnd;
  FieldKind = 0;
}

// Lets BREAK write the keys of levels up to this one with the next document when DET is on.
void SetNewGroupLevel(WORD level) {
  NewGroupLevel = level;
}
