// The query text scanner: the small token routines every reader of query
// text uses, the term reader with the whole term state (wildcards,
// phrases, field and "=" suffixes, numbers), and the readers of what may
// follow a term (connectors in braces, comparison and arithmetic
// operators). Brace commands met at a term position are handed to the
// interpreter.
//
// Packed blank runs (a count byte 2..26, or ESC 27 and a count byte) are
// stepped over as one unit by every routine here.
#include <cstring>

#include "search/engine_internal.h"
#include "shell/settings.h"
#include "store/charutil.h"
#include "store/dates.h"
#include "store/docfile.h"

LPCSTR NextTermPos = nullptr;
LPCSTR EvalStart = nullptr;
WORD TermLength = 0;
BYTE WildcardMask = 0;
BYTE QuestionMark = 0;
BYTE PhraseTerm = 0;
BYTE FieldKind = 0;
BYTE SuffixMode = 0;
BYTE NumberTerm = 0;
BYTE AndFollows = 0;
BYTE OrFollows = 0;
BYTE LinkFollows = 0;
BYTE OperatorCode = 0;
BYTE CalendarFollows = 0;
LinkedTermSave LinkedTerm;
BYTE HypertextSearchFlag = 0;

namespace {

BYTE U(char c) {
  return static_cast<BYTE>(UpperChar(static_cast<BYTE>(c)));
}
BYTE B(char c) {
  return static_cast<BYTE>(c);
}

// One step over a byte, or over an ESC pair whole (never over the NUL).
LPCSTR StepUnit(LPCSTR p) {
  if (B(*p) == 27 && p[1] != 0) return p + 2;
  return p + 1;
}

void SaveLinkedTerm() {
  LinkedTerm.start = ScanPos;
  LinkedTerm.length = TermLength;
  LinkedTerm.wildcardMask = WildcardMask;
  LinkedTerm.questionMark = QuestionMark;
  LinkedTerm.fuzzyLevel = FuzzyLevel;
}

// "{IN LONG} word" becomes "{VIC :T] word}" in place: the byte after the
// old "}" is dropped and a "}" and a blank go behind the next word (at the
// end of the text only the "}", so the terminator stays). The text never
// grows.
void RewriteInLong(LPSTR brace, LPSTR closing) {
  LPSTR word = closing + 1;
  if (*word != 0) ++word;
  LPSTR wordEnd = word;
  while (B(*wordEnd) > 32) ++wordEnd;
  LPSTR rest = wordEnd;
  const bool atEnd = *rest == 0;
  if (!atEnd) ++rest;
  char rebuilt[512];
  std::size_t n = 0;
  const char prefix[] = "{VIC :T] ";
  const std::size_t wordLength = static_cast<std::size_t>(wordEnd - word);
  const std::size_t oldLength = static_cast<std::size_t>(rest - brace);
  if (sizeof prefix - 1 + wordLength + 2 > sizeof rebuilt) return;
  std::memcpy(rebuilt, prefix, sizeof prefix - 1);
  n = sizeof prefix - 1;
  if (wordLength == 0) --n;  // "{VIC :T]}" when no word follows
  std::memcpy(rebuilt + n, word, wordLength);
  n += wordLength;
  rebuilt[n++] = '}';
  if (!atEnd) rebuilt[n++] = ' ';
  if (n > oldLength) return;
  std::memcpy(brace, rebuilt, n);
  if (n < oldLength) std::memmove(brace + n, rest, std::strlen(rest) + 1);
}

// Behind a command group: past its "}" and the blanks; the position of a
// further group's "{", or the text after the groups.
LPCSTR PastGroup(LPCSTR p) {
  p = SkipToCommandEnd(p);
  if (*p == '}') p = SkipBlanks(p + 1);
  return p;
}

}  // namespace

BYTE FieldChar() {
  BYTE c = HeaderByte(154);
  return c ? c : '[';
}

BYTE SecondSpecialChar() {
  BYTE c = HeaderByte(155);
  if (c) return c;
  return FieldChar() == '=' ? ':' : '=';
}

LPCSTR SkipBlanks(LPCSTR p) {
  while (*p != 0 && B(*p) <= 32) p = StepUnit(p);
  return p;
}

LPCSTR NextWord(LPCSTR p) {
  while (B(*p) > 32) ++p;
  return SkipBlanks(p);
}

LPCSTR SkipBlanksUntil(LPCSTR p, LPCSTR end) {
  while (p < end && *p != 0 && B(*p) <= 32) {
    LPCSTR next = StepUnit(p);
    if (next > end) return end;
    p = next;
  }
  return p;
}

LPCSTR FindBracketEnd(LPCSTR p) {
  for (;;) {
    BYTE c = B(*p);
    if (c == ']' || c == 28 || c == 0 || c == 1) return p;
    p = StepUnit(p);
  }
}

LPCSTR SkipToNextToken(LPCSTR p) {
  while (B(*p) > 32 && *p != '}') ++p;
  return SkipBlanks(p);
}

BOOL IsRightArrowToken(LPCSTR p) {
  return p[0] == '-' && p[1] == '>' && B(p[2]) <= 32;
}

BOOL IsLeftArrowToken(LPCSTR p) {
  return p[0] == '<' && p[1] == '-' && B(p[2]) <= 32;
}

const BYTE* FindBracketEndInText(const BYTE* p, const BYTE* end) {
  while (p < end) {
    p += LeadingTextBytes(p, static_cast<std::size_t>(end - p), ']');
    if (p >= end) break;
    BYTE c = *p;
    if (c == ']' || c == 28 || c == 0 || c == 1) return p;
    p += (c == 27 && p + 1 < end) ? 2 : 1;
  }
  return end;
}

const BYTE* SkipMatchedWord() {
  const BYTE* p = MatchPtr + TermLength;
  const BYTE* end = CurrentRecordTextEnd();
  while (p < end && *p > 32) ++p;
  while (p < end && *p != 0 && *p != 1 && *p <= 32) p += (*p == 27 && p + 1 < end) ? 2 : 1;
  return p;
}

BYTE ReadNextTerm() {
  NegateNext = 0;
  return ScanTerm();
}

BYTE ScanTerm() {
  if (CommandError) {
    // The term of the command that set the state (a SHOW's or VIC's field)
    // is no part of the term that may follow.
    NumberTerm = QuestionMark = AnyOccurrence = PhraseTerm = FieldKind = SuffixMode = 0;
    RunBraceCommands();
  } else {
    ScanPos = NextTermPos;
    NumberTerm = QuestionMark = AnyOccurrence = PhraseTerm = FieldKind = SuffixMode = 0;
    while (*ScanPos == '{') {
      RunBraceCommands();
      if (SyntaxError) return 0;
      if (CommandError) break;
    }
  }
  if (CommandError) return ErrorFlag ? 0 : WildcardMask;
  ScanPos = SkipBlanks(ScanPos);
  if (*ScanPos == 0 || *ScanPos == 1) {
    NextTermPos = ScanPos;
    AndFollows = OrFollows = OperatorCode = 0;
    return 0;
  }
  WildcardMask = 7;
  if (*ScanPos == '*' && B(ScanPos[1]) > 32) {
    ++ScanPos;
    WildcardMask &= 5;
  }
  LPCSTR e = nullptr;  // the term's last byte
  const LPCSTR open = ScanPos;
  if (*open == '[' && !(open[1] == '*' && B(open[2]) <= 32)) {
    PhraseTerm = 1;
    LPCSTR s = open + 1;
    if (*s != 0 && B(*s) <= 32) s = StepUnit(s);
    LPCSTR end = FindBracketEnd(s);
    NextTermPos = end;
    if (*end == ']') {
      if (end[1] == ']') ++end;
      if (QueryPhase != 1 &&
          ((end[1] == '-' && end[2] == '>') || (B(end[1]) <= 32 && end[2] == '-' && end[3] == '>')))
        PhraseTerm = 0;
      NextTermPos = end + 1;
    }
    if (end == s) {
      // "[]": the bracket itself is the term.
      PhraseTerm = 0;
      ScanPos = open;
      e = open;
    } else {
      bool hasBlank = false;
      for (LPCSTR q = s; q < end; ++q)
        if (B(*q) <= 32) hasBlank = true;
      if (!hasBlank) PhraseTerm = 0;
      ScanPos = s;
      e = end - 1;
      for (LPCSTR q = s; q < end; ++q)
        if (*q == '?') QuestionMark = 1;
    }
  } else {
    LPCSTR q = ScanPos;
    while (B(*q) > 32) {
      if (*q == '?') QuestionMark = 1;
      ++q;
    }
    NextTermPos = q;
    e = q - 1;
  }
  if (e > ScanPos) {
    const char fc = static_cast<char>(FieldChar());
    const char sc = static_cast<char>(SecondSpecialChar());
    if (*e == '*' && !PhraseTerm) {
      --e;
      WildcardMask &= 3;
    } else if (HypertextSearchFlag) {
      if (*e == fc) WildcardMask &= 3;
    } else if (*e == fc) {
      WildcardMask &= 3;
      FieldKind = 4;
    } else if (*e == sc) {
      FieldKind = 1;
      --e;
      WildcardMask &= 3;
      if (e >= ScanPos && *e == sc) {
        --e;
        if (e >= ScanPos && *e == sc) {
          --e;
          SuffixMode = 1;
        } else {
          SuffixMode = 2;
          if (e >= ScanPos && *e == '*') --e;
        }
      } else {
        SuffixMode = DetailMode ? 1 : 3;
      }
      if (e >= ScanPos && *e == fc) FieldKind = 4;
    }
  }
  TermLength = static_cast<WORD>(e - ScanPos + 1);
  NumberTerm = IsNumberTerm();
  NextTermPos = SkipBlanks(NextTermPos);
  if (!HypertextSearchFlag) ReadOperators(NextTermPos);
  return WildcardMask;
}

int ReadOperators(LPCSTR p) {
  CalendarFollows = LinkFollows = AndFollows = OrFollows = OperatorCode = 0;
  while (*p == ':') p = NextWord(p);
  if (*p == '{') {
    p = ReadConnectorKeywords(const_cast<LPSTR>(p));
    if (!p) return 0;
  }
  if (!FieldKind && !CalendarState) return 0;
  BYTE c = B(*p);
  switch (c) {
    case '<': OperatorCode = 1; break;
    case '=': OperatorCode = 2; break;
    case '>': OperatorCode = 4; break;
    case '+': OperatorCode = 8; break;
    case '-': OperatorCode = 16; break;
    case '*': OperatorCode = 32; break;
    case '/': OperatorCode = 64; break;
    case '\\': OperatorCode = 128; break;
    default: return c;
  }
  BYTE next = B(p[1]);
  if (next <= 32) return c;
  if (OperatorCode >= 8) {
    OperatorCode = AggregateKind ? 255 : 0;
  } else if (next == '<' || next == '=' || next == '>') {
    OperatorCode ^= (next == '<' ? 1 : next == '=' ? 2 : 4);
  } else {
    OperatorCode = 0;
  }
  return c;
}

LPCSTR ReadConnectorKeywords(LPSTR p) {
  for (;;) {
    LPCSTR q = SkipBlanks(p + 1);
    const BYTE c0 = U(q[0]);
    const BYTE c1 = c0 ? U(q[1]) : 0;
    const BYTE c2 = c1 ? U(q[2]) : 0;
    if (c0 == 'A' && c1 == 'N' && c2 == 'D') {
      AndFollows = 1;
      return q;
    }
    if (c0 == 'C' && c1 == 'A' && c2 == 'L') {
      CalendarFollows = 1;
      return q;
    }
    if (c0 == 'I' && c1 == 'N') {
      if (B(q[2]) > 32) {
        SaveLinkedTerm();
        LinkFollows = 1;
        return q;
      }
      LPCSTR w = SkipBlanks(q + 2);
      if (q[2] != 0 && U(w[0]) == 'L' && U(w[1]) == 'O' && U(w[2]) == 'N' && U(w[3]) == 'G' &&
          w[4] == '}') {
        RewriteInLong(p, const_cast<LPSTR>(w + 4));
        continue;  // now "{VIC :T] ...}"
      }
      return q;
    }
    if (c0 == 'O' && c1 == 'R') {
      OrFollows = 1;
      return q;
    }
    if (c0 == 'S' && c1 == 'H') {
      LPCSTR next = PastGroup(SkipShowOptions(q));
      if (*next != '{') return next;
      p = const_cast<LPSTR>(next);
      continue;
    }
    if (c0 == 'T' && c1 == 'O' && c2 != 'P') {
      OperatorCode = 7;
      return q;
    }
    if (c0 == 'V') {
      SaveLinkedTerm();
      LinkFollows = 2;
      LPCSTR next = PastGroup(SkipShowOptions(q));
      if (*next != '{') return next;
      p = const_cast<LPSTR>(next);
      continue;
    }
    return q;
  }
}

LPCSTR SkipShowOptions(LPCSTR p) {
  p = SkipToNextToken(p);
  if (*p == ':') {
    ++p;
    while (B(*p) > 32) {
      BYTE c = U(*p);
      if (c == 'C' || c == 'F' || c == 'R') return p;
      ++p;
    }
    p = SkipBlanks(p);
  }
  if (*p == '[') {
    while (*p != 0 && *p != ']' && *p != '}') ++p;
  }
  return p;
}

void SkipConnectorGroup() {
  DocumentPass = 0;
  ReadNextTerm();
  if (LinkFollows == 2) {
    // A vicinity is passed over as its own group: run outside the document
    // pass it sets no state that ends the chain, so the groups after it
    // (the next clause, a report's layout) would run, and be lost, too.
    LPCSTR p = SkipBlanks(NextTermPos);
    if (*p == '{') {
      p = SkipToCommandEnd(p);
      if (*p == '}') ++p;
    }
    NextTermPos = SkipBlanks(p);
    InFieldMode = 0;
  } else if (LinkFollows) {
    ReadNextTerm();
    if (InFieldMode)
      InFieldMode = 0;
    else
      NextTermPos = ScanPos;
  }
  if (CalendarState) {
    SkipComparisonOperands();
    CalendarState = 0;
  } else {
    while (OperatorCode && *NextTermPos) {
      ReadNextTerm();
      ReadNextTerm();
    }
  }
  DocumentPass = 1;
}

void SkipComparisonOperands() {
  SkipDateOperands();
}

BYTE IsNumberTerm() {
  LPCSTR p = ScanPos;
  if (*p == '-') ++p;
  if (*p == NumberFormat.decimalChar) ++p;
  if (*p < '0' || *p > '9') return 0;
  for (; B(*p) > 32; ++p) {
    char c = *p;
    if (c >= '0' && c <= '9') continue;
    if (c == ',' || c == '.') continue;
    if (c == 'E' || c == 'e') {
      if (p[1] == '-') ++p;
      continue;
    }
    if (c == ':' && TimeValues) continue;
    return 0;
  }
  return 1;
}

LPCSTR ParseIndexTerm() {
  WildcardMask = 7;
  QuestionMark = 0;
  LPCSTR p = ScanPos;
  if (*p == '*') {
    WildcardMask &= 5;
    ++p;
    ScanPos = p;
  }
  LPCSTR q = p;
  while (B(*q) > 32 && *q != ']') {
    if (*q == '?') QuestionMark = 1;
    ++q;
  }
  LPCSTR end = q;
  if (end > p && end[-1] == '*') {
    WildcardMask &= 3;
    --end;
  }
  TermLength = static_cast<WORD>(end - p);
  return *q == ']' ? q + 1 : q;
}
