// Group output commands: TALLY counts the documents per group level and
// writes the counts in the group-end passes, FOOT writes a text at the end
// of a group of its level, DET asks for each document's own values, and a
// quoted literal writes its text for each document.
//
// The counters of each TALLY live in a slot numbered by its place in the
// query, reserved in the allocation pass. BREAK and TOTAL (which need the
// field keys) are not built yet and are refused as command errors.
#include <array>
#include <cstdio>
#include <cstring>

#include "report/report_output.h"
#include "search/engine_internal.h"
#include "store/docfile.h"
#include "store/navigation.h"
#include "store/record_cache.h"

namespace {

constexpr int kMaxSlots = 64;
constexpr int kLevels = 11;  // levels 1..9, the grand total and one spare

struct OutputSlot {
  std::array<long, kLevels> counters{};
};
std::array<OutputSlot, kMaxSlots> Slots;

// The slot of the command being run, or null when the query has more
// output commands than slots.
OutputSlot* NextSlot() {
  const WORD index = OutputCommandIndex++;
  return index < kMaxSlots ? &Slots[index] : nullptr;
}

// The next occurrence of the quote character at p on the same line.
LPCSTR FindClosingQuote(LPCSTR p) {
  const char quote = *p;
  for (LPCSTR q = p + 1;; ++q) {
    const BYTE c = static_cast<BYTE>(*q);
    if (c == 0 || c == 28) return q;
    if (c == 27 && q[1] != 0) {
      ++q;
      continue;
    }
    if (*q == quote) return q;
  }
}

WORD ReadLevelDigit() {
  LPCSTR p = ScanPos;
  while (static_cast<BYTE>(*p) > 32 && *p != '}' && (*p < '0' || *p > '9')) ++p;
  if (*p >= '0' && *p <= '9') {
    ScanPos = p + 1;
    return *p == '0' ? 1 : static_cast<WORD>(*p - '0');
  }
  LPCSTR q = SkipBlanks(p);
  if (*q >= '0' && *q <= '9' && (static_cast<BYTE>(q[1]) <= 32 || q[1] == '}')) {
    ScanPos = q + 1;
    return *q == '0' ? 1 : static_cast<WORD>(*q - '0');
  }
  ScanPos = p;
  return 1;
}

void WriteLiteral(LPCSTR open, LPCSTR close) {
  LPCSTR end = close;
  if (end > open + 1 && end[-1] == ' ') --end;
  const int length = static_cast<int>(end - (open + 1));
  if (length > 0) {
    char text[256];
    const int n = length < 255 ? length : 255;
    std::memcpy(text, open + 1, static_cast<std::size_t>(n));
    text[n] = 0;
    AppendReportText(text, n, 0);
  }
  LineHasOutput = 1;
}

}  // namespace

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
    slot->counters[level] += slot->counters[level - 1];
    slot->counters[level - 1] = 0;
  }
}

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
  ScanPos = *close ? close : close - 1;
}

void LiteralCommand() {
  const LPCSTR close = FindClosingQuote(ScanPos);
  if (DocumentPass) WriteLiteral(ScanPos, close);
  ScanPos = *close ? close : close - 1;
}

void DetailCommand() {
  DetailMode = 1;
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
  WildcardMask = 7;
  QuestionMark = PhraseTerm = 0;
  FieldKind = 0;
  LPCSTR start = p;
  LPCSTR end;
  if (*start == '[') {
    PhraseTerm = 1;
    ++start;
    end = start;
    while (*end != 0 && *end != 1 && *end != 28 && *end != ']' && *end != '}') ++end;
  } else {
    end = start;
    while (static_cast<BYTE>(*end) > 32 && *end != '}') ++end;
  }
  for (LPCSTR q = start; q < end; ++q)
    if (*q == '?') QuestionMark = 1;
  LPCSTR termEnd = end;
  if (!PhraseTerm && termEnd - start > 1 && termEnd[-1] == '*') {
    WildcardMask = 3;
    --termEnd;
  } else if (!PhraseTerm && termEnd - start > 1 && static_cast<BYTE>(termEnd[-1]) == FieldChar()) {
    WildcardMask = 3;
  }
  if (!PhraseTerm && *start == '*' && termEnd - start > 1) {
    WildcardMask &= 5;
    ++start;
  }
  if (termEnd <= start) {
    CommandError = kCmdSyntax;
    return;
  }
  ScanPos = start;
  TermLength = static_cast<WORD>(termEnd - start);
  if (DocumentPass) {
    const BYTE showAll = HeaderByte(20);
    SetHeaderByte(20, documents ? 0 : 1);
    GoToDocumentStart();
    int count = 0;
    if (PhraseTerm) {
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
    NoteOccurrences(0, documents, true);
    CommandError = kCmdStopDocument;
  }
  ScanPos = end;
  PhraseTerm = 0;
  FieldKind = 0;
}
