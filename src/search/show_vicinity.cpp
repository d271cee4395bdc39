// The brace commands SHOW and VIC: a stretch of text around a hit of the
// command's term, measured in context units. SHOW writes the stretch to
// the output (one per hit with "Show All"); VIC lets the document qualify
// only when the term before the command occurs in the stretch.
//
// The units are words, sentences, paragraphs, lines, the field after or
// before the hit, or up to a character (T); F measures from the start of
// the document instead of a hit, R and C from a line and column of the
// current record. Contexts run over the records of the document, never
// beyond it: the document's texts are taken one after the other (each up
// to its end byte, a record's end ending its line as on the screen) and
// the units walk that text.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "search/engine_internal.h"
#include "shell/message_helpers.h"
#include "store/docfile.h"
#include "store/navigation.h"
#include "store/record_cache.h"

namespace {

enum class Unit { Word, Sentence, Paragraph, Line, Field, FieldBefore, ToChar };

struct ShowOptions {
  WORD count = 0;
  Unit unit = Unit::Word;
  bool after = true;
  bool before = true;
  bool directionGiven = false;
  bool output = false;  // VIC with "O"
  bool fuzzy = false;   // "Z"
  bool unitGiven = false;
  char toChar = ' ';     // T
  bool first = false;    // F
  char firstEnd = 0;     // F with an end character (0: F with a unit)
  WORD line = 0;         // R n (1-based; 0 none)
  WORD lastLine = 0;     // R n-m
  WORD column = 0;       // C m (1-based; 0 none)
  LPCSTR end = nullptr;    // behind the options
  LPCSTR token = nullptr;  // the options' token (":..."), none without
};

// Where the scan continues after the command: on its last token (the term,
// or the options of the forms that read no term). A command that ends with
// a control state leaves the scan there, and the next dispatch steps over
// that token to whatever follows, a "}" or the next item of a report's
// layout code after its byte 28.
LPCSTR CommandEnd = nullptr;

WORD ReadOptionNumber(LPCSTR& p, WORD maximum) {
  DWORD value = 0;
  while (p[1] >= '0' && p[1] <= '9') {
    value = value * 10 + static_cast<DWORD>(p[1] - '0');
    if (value > maximum) value = maximum;
    ++p;
  }
  return static_cast<WORD>(value);
}

// Reads the options after the command word.
void ReadShowOptions(LPCSTR& p, ShowOptions& o) {
  p = SkipToNextToken(p);
  if (*p != ':') return;
  o.token = p;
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
      case ']': o.unit = Unit::FieldBefore; o.unitGiven = true; o.after = false; o.before = true; o.directionGiven = true; break;
      case 'A': case 'a': o.after = true; o.before = false; o.directionGiven = true; break;
      case 'B': case 'b': o.before = true; o.after = false; o.directionGiven = true; break;
      case 'E': case 'e': o.before = o.after = true; o.directionGiven = true; break;
      case 'I': case 'i': if (DocumentPass) SetHeaderByte(29, 1); break;
      case 'O': case 'o': o.output = true; break;
      case 'Z': case 'z': o.fuzzy = true; break;
      case 'T': case 't':
        o.unit = Unit::ToChar;
        o.unitGiven = true;
        o.after = true;
        o.before = false;
        o.directionGiven = true;
        if (static_cast<BYTE>(p[1]) > 32 && p[1] != '}') o.toChar = *++p;
        break;
      case 'F': case 'f': {
        o.first = true;
        o.firstEnd = 0;
        const char next = static_cast<char>(p[1]);
        switch (next) {
          case 'W': case 'w': o.unit = Unit::Word; ++p; break;
          case 'S': case 's': o.unit = Unit::Sentence; ++p; break;
          case 'P': case 'p': o.unit = Unit::Paragraph; ++p; break;
          case 'L': case 'l': o.unit = Unit::Line; ++p; break;
          default:
            // A "}" or a control byte counts as a blank.
            o.firstEnd = (static_cast<BYTE>(next) > 32 && next != '}') ? next : ' ';
            if (static_cast<BYTE>(next) > 32 && next != '}') ++p;
            break;
        }
        break;
      }
      case 'R': case 'r':
        o.line = std::max<WORD>(1, ReadOptionNumber(p, 200));
        if (p[1] == '-') {
          ++p;
          o.lastLine = ReadOptionNumber(p, 10000);
        }
        break;
      case 'C': case 'c':
        o.column = std::max<WORD>(1, ReadOptionNumber(p, 255));
        if (!o.line) o.line = 1;
        break;
      default: break;
    }
  }
  o.end = p;
  p = SkipBlanks(p);
}

// F with a unit, F with an end character, or R/C: no term is read.
bool PositionMode(const ShowOptions& o) {
  return o.first || o.line != 0;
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
  CommandEnd = p;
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

// The document's texts one after the other, with where each record's
// text begins.
struct DocumentText {
  struct Record {
    DWORD pos;
    std::size_t start;
    std::size_t length;
  };
  std::vector<BYTE> text;
  std::vector<Record> records;

  // From the document's first record; the current record stays.
  void Load() {
    const DWORD current = CurrentRecordPos();
    GoToDocumentStart();
    const DWORD limit = ChainWalkLimit();
    for (DWORD step = 0; step <= limit; ++step) {
      const BYTE* p = CurrentRecordText();
      const BYTE* end = CurrentRecordTextEnd();
      const BYTE* q = p;
      while (q < end && *q > 1) q += (*q == 27 && q + 1 < end) ? 2 : 1;
      if (q > end) q = end;
      // A record ends its line, as the document shows it.
      if (!records.empty()) text.push_back(28);
      records.push_back({CurrentRecordPos(), text.size(), static_cast<std::size_t>(q - p)});
      text.insert(text.end(), p, q);
      if (!NextDocumentRecord()) break;
    }
    text.push_back(0);
    MakeRecordCurrent(current);
  }
  const BYTE* Begin() const { return text.data(); }
  const BYTE* End() const { return text.data() + text.size() - 1; }

  // The record whose text holds the offset (at a boundary: the later one).
  std::size_t IndexAt(std::size_t offset) const {
    std::size_t i = 0;
    while (i + 1 < records.size() && records[i + 1].start <= offset) ++i;
    return i;
  }
  std::size_t IndexOf(DWORD pos) const {
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i].pos == pos) return i;
    return 0;
  }
  const BYTE* RecordBegin(std::size_t i) const { return Begin() + records[i].start; }
  const BYTE* RecordEnd(std::size_t i) const {
    return Begin() + records[i].start + records[i].length;
  }
  static void MakeRecordCurrent(DWORD pos) {
    if (pos && CurrentRecordPos() != pos) {
      SetCurrentRecordPos(pos);
      FetchRecord();
    }
  }
  // Makes the record of `p` (in this text) current; the same place in the
  // record's own text.
  const BYTE* ToRecord(const BYTE* p) const {
    if (records.empty()) return CurrentRecordText();
    const std::size_t i = IndexAt(static_cast<std::size_t>(p - Begin()));
    MakeRecordCurrent(records[i].pos);
    return CurrentRecordText() + (p - RecordBegin(i));
  }
  // The place in this text of a pointer into the current record.
  const BYTE* FromRecord(const BYTE* p) const {
    const std::size_t i = IndexOf(CurrentRecordPos());
    const std::size_t offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, p - CurrentRecordText()));
    return RecordBegin(i) + std::min(offset, records[i].length);
  }
};

const BYTE* ForwardToChar(const BYTE* p, const BYTE* end, char c) {
  while (!IsTextEnd(p, end) && *p != static_cast<BYTE>(c)) p = Step(p, end);
  return p;
}

// The field before the hit: from behind the field character, a line break
// or the record's start (with field names: from the name's start).
const BYTE* BackToFieldStart(const BYTE* p, const BYTE* recordStart, bool names) {
  const BYTE fc = FieldChar();
  while (p > recordStart && p[-1] != fc && p[-1] != 28) --p;
  if (names && p > recordStart && p[-1] == fc) {
    --p;
    while (p > recordStart && p[-1] > 32) --p;
  }
  return p;
}

// From the start of the record text, `lines` line breaks (not past the
// record's end) and then `columns` character positions.
const BYTE* LineColumnPosition(const BYTE* p, const BYTE* end, WORD lines, WORD columns);

// Over n character positions, a blank run counting with its length, never
// past a line break or the end.
const BYTE* AdvanceCharacters(const BYTE* p, const BYTE* end, DWORD n) {
  DWORD taken = 0;
  while (taken < n && p < end && *p > 1 && *p != 28) {
    const BYTE c = *p;
    DWORD width = 1;
    if (c == 27 && p + 1 < end)
      width = p[1];
    else if (c >= 2 && c <= 26)
      width = c;
    if (taken + width > n && width > 1) break;
    taken += width;
    p = Step(p, end);
  }
  return p;
}

const BYTE* LineColumnPosition(const BYTE* p, const BYTE* end, WORD lines, WORD columns) {
  for (WORD i = 0; i < lines && p < end && *p > 1; ++i) {
    while (p < end && *p > 1 && *p != 28) p = Step(p, end);
    if (p < end && *p == 28) ++p;
  }
  return AdvanceCharacters(p, end, columns);
}

// The stretch around the hit [hit, hitEnd) of the document text; the
// record of the hit bounds the field units.
void ContextAround(const ShowOptions& o, const DocumentText& doc, const BYTE* hit,
                   const BYTE* hitEnd, const BYTE*& start, const BYTE*& end) {
  const BYTE* text = doc.Begin();
  const BYTE* textEnd = doc.End();
  const std::size_t record = doc.IndexAt(static_cast<std::size_t>(hit - text));
  const BYTE* recordStart = doc.RecordBegin(record);
  const BYTE* recordEnd = doc.RecordEnd(record);
  const bool names = HeaderByte(30) != 0;
  if (o.unit == Unit::Field) {
    start = names ? hit : hitEnd;
    end = FindBracketEndInText(hitEnd, recordEnd);
    if (names && end < recordEnd && *end == ']') ++end;
    if (!names)
      while (end > start && end[-1] <= 32) --end;
    while (start < end && *start <= 32) start = Step(start, end);
    return;
  }
  if (o.unit == Unit::FieldBefore) {
    start = BackToFieldStart(hit, recordStart, names);
    end = hitEnd;
    while (start < end && *start <= 32) start = Step(start, end);
    return;
  }
  if (!o.after) {
    end = hitEnd;
  } else if (o.unit == Unit::ToChar) {
    end = ForwardToChar(hitEnd, textEnd, o.toChar);
    while (end > hitEnd && end[-1] <= 32) --end;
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

// Searches the current term in the context, record by record; the match
// is left in its record (MatchPtr).
bool FindInContext(const DocumentText& doc, const BYTE* start, const BYTE* end) {
  const std::size_t first = doc.IndexAt(static_cast<std::size_t>(start - doc.Begin()));
  const std::size_t last = doc.IndexAt(static_cast<std::size_t>(std::max(start, end - 1) - doc.Begin()));
  for (std::size_t i = first; i <= last && i < doc.records.size(); ++i) {
    const BYTE* s = std::max(start, doc.RecordBegin(i));
    const BYTE* e = std::min(end, doc.RecordEnd(i));
    if (s >= e) continue;
    const BYTE* rs = doc.ToRecord(s);
    const BYTE* re = rs + (e - s);
    if (FindTermInRange(rs, re)) return true;
  }
  return false;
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
  ReadShowOptions(p, o);
  const bool positioned = PositionMode(o);
  if (positioned) {
    CommandEnd = o.token ? o.token : o.end;
  } else if (!TakeCommandTerm(p)) {
    CommandError = kCmdSyntax;
    return;
  }
  if (!positioned && !o.unitGiven && FieldKind == 4) {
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

  DocumentText doc;
  doc.Load();
  if (doc.records.empty()) {
    ScanPos = CommandEnd;
    return;
  }
  // The stretch of the positioned forms, measured once.
  const BYTE* fixedStart = nullptr;
  const BYTE* fixedEnd = nullptr;
  bool measured = true;  // the positioned stretch is complete as it stands
  if (o.first && o.firstEnd) {
    const WORD length = FirstTextLength(o.firstEnd);
    fixedStart = doc.FromRecord(MatchPtr);
    fixedEnd = std::min(fixedStart + length, doc.RecordEnd(0));
  } else if (o.first) {
    o.after = true;
    o.before = false;
    if (o.count) --o.count;
    fixedStart = doc.Begin();
    while (fixedStart < doc.End() && *fixedStart <= 32) fixedStart = Step(fixedStart, doc.End());
    measured = false;
  } else if (o.line) {
    const std::size_t record = doc.IndexOf(CurrentRecordPos());
    fixedStart = LineColumnPosition(doc.RecordBegin(record), doc.RecordEnd(record),
                                    static_cast<WORD>(o.line - 1),
                                    static_cast<WORD>(o.column ? o.column - 1 : 0));
    if (o.lastLine) {
      o.unit = Unit::Line;
      o.count = o.lastLine > o.line ? static_cast<WORD>(o.lastLine - o.line) : 0;
      o.after = true;
      o.before = false;
      measured = false;
    } else {
      fixedEnd = AdvanceCharacters(fixedStart, doc.RecordEnd(record), o.count ? o.count : 255);
    }
  }

  // The positioned forms search no term: their start stands for the hit.
  if (positioned) MatchPtr = doc.ToRecord(fixedStart);

  const BYTE* from = nullptr;  // in the document text: where the next search begins
  for (int hit = 0; hit < 10000; ++hit) {
    ScanPos = termStart;
    TermLength = termLength;
    WildcardMask = termMask;
    QuestionMark = termQuestion;
    FieldKind = termKind;
    FuzzyLevel = termFuzzy;
    const BYTE before = RecordMatchCount;
    const BYTE* start = nullptr;
    const BYTE* end = nullptr;
    if (positioned) {
      start = fixedStart;
      if (measured) {
        end = fixedEnd;
      } else {
        ContextAround(o, doc, fixedStart, fixedStart, start, end);
        start = std::max(start, fixedStart);
      }
      if (end < start) end = start;
    } else {
      SetHeaderByte(20, 0);
      int found;
      if (!from) {
        GoToDocumentStart();
        found = FindTermInDocument(CurrentRecordText());
      } else {
        found = FindTermInDocument(doc.ToRecord(from));
      }
      SetHeaderByte(20, showAll);
      if (!found) break;
      AddMatchEntry();
      // A field width: the report output reads values above 1 as the
      // width of the output.
      if (o.unit == Unit::Field && o.count > 0 && o.count < 255)
        SetHeaderByte(29, static_cast<BYTE>(o.count));
      const BYTE* hitStart = doc.FromRecord(MatchPtr);
      ContextAround(o, doc, hitStart, hitStart + TermLength, start, end);
      from = end > hitStart ? end : hitStart + 1;
      if (from > doc.End()) from = doc.End();
    }
    if (show) {
      CommandError = kCmdShowMatched;
      OutputContext(start, end, hit, column, columnMode);
      if (positioned || !showAll || CommandError == kCmdPageFull) break;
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
    FieldKind = 0;
    FuzzyLevel = fuzzy;
    if (FindInContext(doc, start, end)) {
      CommandError = kCmdShowMatched;
      if (o.output) {
        OutputContext(start, end, hit, column, columnMode);
      } else {
        SetHeaderByte(20, 0);
        AddMatchEntry();
        SetHeaderByte(20, showAll);
      }
      if (!showAll || positioned) break;
    } else {
      RecordMatchCount = before;
      if (positioned) break;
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
  ReadShowOptions(p, o);
  if (show || o.output) OutputFlags |= kListOutput;
  const BYTE kind = FieldKind;
  const WORD length = TermLength;
  const BYTE mask = WildcardMask, question = QuestionMark;
  const LPCSTR scan = ScanPos;
  if (PositionMode(o)) {
    CommandEnd = o.token ? o.token : o.end;
  } else if (!TakeCommandTerm(p)) {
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
