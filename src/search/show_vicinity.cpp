// The brace commands SHOW and VIC: a stretch of text around a hit of the
// command's term, measured in context units. SHOW writes the stretch to
// the output (one per hit with "Show All"); VIC lets the document qualify
// only when the term before the command occurs in the stretch.
//
// Built here: the units W (words), S (sentences), P (paragraphs), L
// (lines) and the field ("[", or a field term without options), the
// directions A, B and E, a count, and the options I, O and Z, within the
// record that holds the hit. The unit T, the F mode and the R and C
// positions are refused as command errors until they are built, so that
// no query runs with them ignored.
#include <cstring>

#include "search/engine_internal.h"
#include "shell/message_helpers.h"
#include "store/docfile.h"
#include "store/navigation.h"
#include "store/record_cache.h"

namespace {

enum class Unit { Word, Sentence, Paragraph, Line, Field };

struct ShowOptions {
  WORD count = 0;
  Unit unit = Unit::Word;
  bool after = true;
  bool before = true;
  bool directionGiven = false;
  bool output = false;  // VIC with "O"
  bool fuzzy = false;   // "Z"
  bool unitGiven = false;
};

LPCSTR CommandEnd = nullptr;

// Reads the options after the command word. False for an option that is
// not built.
bool ReadShowOptions(LPCSTR& p, ShowOptions& o) {
  p = SkipToNextToken(p);
  if (*p != ':') return true;
  ++p;
  DWORD count = 0;
  while (*p >= '0' && *p <= '9') {
    count = count * 10 + static_cast<DWORD>(*p - '0');
    if (count > 65534) count = 65534;
    ++p;
  }
  o.count = static_cast<WORD>(count);
  for (; static_cast<BYTE>(*p) > 32 && *p != '}'; ++p) {
    switch (*p) {
      case 'W': case 'w': o.unit = Unit::Word; o.unitGiven = true; break;
      case 'L': case 'l': o.unit = Unit::Line; o.unitGiven = true; break;
      case 'S': case 's': o.unit = Unit::Sentence; o.unitGiven = true; break;
      case 'P': case 'p': o.unit = Unit::Paragraph; o.unitGiven = true; break;
      case '[': o.unit = Unit::Field; o.unitGiven = true; o.after = true; o.before = false; o.directionGiven = true; break;
      case 'A': case 'a': o.after = true; o.before = false; o.directionGiven = true; break;
      case 'B': case 'b': o.before = true; o.after = false; o.directionGiven = true; break;
      case 'E': case 'e': o.before = o.after = true; o.directionGiven = true; break;
      case 'I': case 'i': if (DocumentPass) SetHeaderByte(29, 1); break;
      case 'O': case 'o': o.output = true; break;
      case 'Z': case 'z': o.fuzzy = true; break;
      case 'T': case 't':
      case 'F': case 'f': case 'R': case 'r': case 'C': case 'c': case ']':
        return false;
      default: break;
    }
  }
  p = SkipBlanks(p);
  return true;
}

// Makes the text from p up to a blank or "}" the current term.
bool TakeCommandTerm(LPCSTR p) {
  if (*p == 0 || *p == '}') return false;
  WildcardMask = 7;
  QuestionMark = 0;
  FieldKind = 0;
  PhraseTerm = 0;
  if (*p == '*' && static_cast<BYTE>(p[1]) > 32 && p[1] != '}') {
    WildcardMask &= 5;
    ++p;
  }
  LPCSTR e = p;
  while (static_cast<BYTE>(*e) > 32 && *e != '}') {
    if (*e == '?') QuestionMark = 1;
    ++e;
  }
  CommandEnd = e;
  while (*CommandEnd != 0 && *CommandEnd != '}') ++CommandEnd;
  if (e - p > 1 && e[-1] == '*') {
    WildcardMask &= 3;
    --e;
  } else if (e - p > 1 && static_cast<BYTE>(e[-1]) == FieldChar()) {
    WildcardMask &= 3;
    FieldKind = 4;
  }
  ScanPos = p;
  TermLength = static_cast<WORD>(e - p);
  return TermLength > 0;
}

bool IsTextEnd(const BYTE* p, const BYTE* end) {
  return p >= end || *p == 0 || *p == 1;
}

const BYTE* Step(const BYTE* p, const BYTE* end) {
  return (*p == 27 && p + 1 < end) ? p + 2 : p + 1;
}

const BYTE* ForwardWords(const BYTE* p, const BYTE* end, WORD n) {
  while (!IsTextEnd(p, end) && *p > 32) ++p;  // the rest of the hit's word
  for (WORD i = 0; i < n; ++i) {
    const BYTE* q = p;
    bool paragraph = false;
    while (!IsTextEnd(q, end) && *q <= 32) {
      if (*q == 28 && !IsTextEnd(q + 1, end) && q[1] == 28) paragraph = true;
      q = Step(q, end);
    }
    if (paragraph || IsTextEnd(q, end)) break;
    while (!IsTextEnd(q, end) && *q > 32) ++q;
    p = q;
  }
  return p;
}

const BYTE* BackWords(const BYTE* p, const BYTE* text, WORD n) {
  while (p > text && p[-1] > 32 && !(p - 2 >= text && p[-2] == 27)) --p;
  for (WORD i = 0; i < n; ++i) {
    const BYTE* q = p;
    while (q > text && (q[-1] <= 32 || (q - 2 >= text && q[-2] == 27))) --q;
    if (q == text) break;
    while (q > text && q[-1] > 32 && !(q - 2 >= text && q[-2] == 27)) --q;
    p = q;
  }
  return p;
}

const BYTE* ForwardLines(const BYTE* p, const BYTE* end, WORD n) {
  for (WORD i = 0; i <= n; ++i) {
    while (!IsTextEnd(p, end) && *p != 28) p = Step(p, end);
    if (IsTextEnd(p, end) || i == n) break;
    ++p;
  }
  return p;
}

const BYTE* BackLines(const BYTE* p, const BYTE* text, WORD n) {
  for (WORD i = 0; i <= n; ++i) {
    while (p > text && p[-1] != 28) --p;
    if (p == text || i == n) break;
    --p;
  }
  return p;
}

bool EndsSentence(BYTE c) {
  return c == '.' || c == '!' || c == '?';
}

const BYTE* ForwardSentences(const BYTE* p, const BYTE* end, WORD n) {
  DWORD ends = 0;
  for (;;) {
    while (!IsTextEnd(p, end) && *p > 32) ++p;
    const bool sentence = EndsSentence(p[-1]) || ((p[-1] == '"' || p[-1] == ']') && EndsSentence(p[-2]));
    if (sentence && ++ends == static_cast<DWORD>(n) + 1) return p;
    const BYTE* q = p;
    while (!IsTextEnd(q, end) && *q <= 32) q = Step(q, end);
    if (IsTextEnd(q, end)) return p;
    p = q;
  }
}

const BYTE* BackSentences(const BYTE* p, const BYTE* text, WORD n) {
  DWORD passed = 0;
  while (p > text) {
    if (p[-1] <= 32 && p - 2 >= text && EndsSentence(p[-2])) {
      if (passed == n) break;
      ++passed;
    }
    --p;
  }
  return p;
}

bool ParagraphEndAt(const BYTE* p, const BYTE* end) {
  return *p == 28 && (IsTextEnd(p + 1, end) || p[1] == 28);
}

const BYTE* ForwardParagraphs(const BYTE* p, const BYTE* end, WORD n) {
  for (WORD i = 0; i <= n; ++i) {
    while (!IsTextEnd(p, end) && !ParagraphEndAt(p, end)) p = Step(p, end);
    if (IsTextEnd(p, end) || i == n) break;
    while (!IsTextEnd(p, end) && *p == 28) ++p;
  }
  return p;
}

const BYTE* BackParagraphs(const BYTE* p, const BYTE* text, WORD n) {
  for (WORD i = 0; i <= n; ++i) {
    while (p > text && !(p[-1] == 28 && (p - 2 < text || p[-2] == 28))) --p;
    if (p == text || i == n) break;
    while (p > text && p[-1] == 28) --p;
  }
  return p;
}

// The stretch around the hit at MatchPtr.
void ContextAround(const ShowOptions& o, const BYTE*& start, const BYTE*& end) {
  const BYTE* text = CurrentRecordText();
  const BYTE* textEnd = CurrentRecordTextEnd();
  const BYTE* hit = MatchPtr;
  const BYTE* hitEnd = MatchPtr + TermLength;
  const bool names = HeaderByte(30) != 0;
  if (o.unit == Unit::Field) {
    start = names ? hit : hitEnd;
    end = FindBracketEndInText(hitEnd, textEnd);
    if (names && end < textEnd && *end == ']') ++end;
    if (!names)
      while (end > start && end[-1] <= 32) --end;
    return;
  }
  if (!o.after) {
    end = hitEnd;
  } else if (o.unit == Unit::Word) {
    end = ForwardWords(hitEnd, textEnd, o.count);
  } else if (o.unit == Unit::Sentence) {
    end = ForwardSentences(hitEnd, textEnd, o.count);
  } else if (o.unit == Unit::Paragraph) {
    end = ForwardParagraphs(hitEnd, textEnd, o.count);
  } else {
    end = ForwardLines(hitEnd, textEnd, o.count);
  }
  if (!o.before) {
    start = hit;
  } else if (o.unit == Unit::Word) {
    start = BackWords(hit, text, o.count);
  } else if (o.unit == Unit::Sentence) {
    start = BackSentences(hit, text, o.count);
  } else if (o.unit == Unit::Paragraph) {
    start = BackParagraphs(hit, text, o.count);
  } else {
    start = BackLines(hit, text, o.count);
  }
  if (o.unit != Unit::Word)
    while (end > start && end[-1] <= 32) --end;
  while (start < end && *start <= 32) start = Step(start, end);
  if (end > start && end[-1] == ' ') --end;
}

void OutputContext(const BYTE* start, const BYTE* end, int hitIndex, WORD column, BYTE columnMode) {
  if (start >= end) return;
  if (hitIndex > 0) {
    ++OutputRow;
    OutputColumn = column;
  }
  ColumnMode = columnMode;
  ExpandBlankRuns(start, end);
  if (OutputActive()) {
    AppendOutputText(MessageText);
    OutputProduced = 1;
  }
  MessageText[0] = 0;
  LineHasOutput = 1;
}

void ShowOrVicinityInDocument(bool show) {
  CommandError = kCmdStopDocument;
  const WORD column = OutputColumn;
  const BYTE columnMode = ColumnMode;
  const BYTE showAll = HeaderByte(20);
  const BYTE fuzzy = FuzzyLevel;
  const LinkedTermSave first = LinkedTerm;
  const bool haveFirst = !show && first.start != nullptr;
  if (!show && haveFirst && RecordMatchCount) --RecordMatchCount;
  FuzzyLevel = 0;
  ShowOptions o;
  LPCSTR p = ScanPos;
  if (!ReadShowOptions(p, o) || !TakeCommandTerm(p)) {
    CommandError = kCmdSyntax;
    return;
  }
  if (!o.unitGiven && FieldKind == 4) {
    o.unit = Unit::Field;
    o.after = true;
    o.before = false;
  } else if (!o.directionGiven) {
    o.after = o.before = true;
  }
  if (o.fuzzy) FuzzyLevel = FuzzyErrors();
  const LPCSTR termStart = ScanPos;
  const WORD termLength = TermLength;
  const BYTE termMask = WildcardMask, termQuestion = QuestionMark, termKind = FieldKind;
  const BYTE termFuzzy = FuzzyLevel;
  GoToDocumentStart();
  const BYTE* from = CurrentRecordText();
  for (int hit = 0; hit < 10000; ++hit) {
    ScanPos = termStart;
    TermLength = termLength;
    WildcardMask = termMask;
    QuestionMark = termQuestion;
    FieldKind = termKind;
    FuzzyLevel = termFuzzy;
    SetHeaderByte(20, 0);
    const int found = FindTermInDocument(from);
    SetHeaderByte(20, showAll);
    if (!found) break;
    const BYTE before = RecordMatchCount;
    AddMatchEntry();
    const BYTE* start = nullptr;
    const BYTE* end = nullptr;
    ContextAround(o, start, end);
    from = end > MatchPtr ? end : MatchPtr + 1;
    if (show) {
      CommandError = kCmdShowMatched;
      OutputContext(start, end, hit, column, columnMode);
      if (!showAll || CommandError == kCmdPageFull) break;
      continue;
    }
    if (!haveFirst) {
      CommandError = kCmdShowMatched;
      break;
    }
    ScanPos = first.start;
    TermLength = first.length;
    WildcardMask = first.wildcardMask;
    QuestionMark = first.questionMark;
    FuzzyLevel = fuzzy;
    if (FindTermInRange(start, end)) {
      CommandError = kCmdShowMatched;
      if (o.output)
        OutputContext(start, end, hit, column, columnMode);
      else
        AddMatchEntry();
      if (!showAll) break;
    } else {
      RecordMatchCount = before;
    }
  }
  SetHeaderByte(20, showAll);
  ScanPos = CommandEnd;
}

}  // namespace

void ShowOrVicinityCommand(bool show) {
  if (show) SavedRow = OutputRow;
  if (DocumentPass) {
    ShowOrVicinityInDocument(show);
    return;
  }
  ShowOptions o;
  LPCSTR p = ScanPos;
  const bool built = ReadShowOptions(p, o);
  if (!built) {
    CommandError = kCmdSyntax;
    return;
  }
  if (show || o.output) OutputFlags |= kListOutput;
  const BYTE kind = FieldKind;
  const WORD length = TermLength;
  const BYTE mask = WildcardMask, question = QuestionMark;
  const LPCSTR scan = ScanPos;
  if (!TakeCommandTerm(p)) {
    ScanPos = scan;
    CommandError = kCmdSyntax;
    return;
  }
  if (QueryPhase == 1 && o.fuzzy) FuzzyLevel = FuzzyErrors();
  if (!show) InFieldMode = 1;
  FieldKind = kind;
  TermLength = length;
  WildcardMask = mask;
  QuestionMark = question;
  if (QueryPhase == 2) CommandError = kCmdNone;
  ScanPos = CommandEnd;
}
