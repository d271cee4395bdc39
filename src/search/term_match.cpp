// Term matching: finds the current query term in the packed text of the
// current record, in all records of the current document, as a phrase of
// several words (across records), and inside the field named by the term
// after an {IN}. The case rule is the file's (header byte 31: nonzero
// ignores case through the case-folding table); "*" and "?" wildcards and
// the whole-word rule apply; with a fuzzy level the search goes to the
// fuzzy matcher.
//
// Record text is searched in its stored form: a blank run is one count
// byte (2..26) or the pair 27, n, so a match may never begin on such a
// count byte.
#include <cstring>

#include "search/engine_internal.h"
#include "shell/settings.h"
#include "store/charutil.h"
#include "store/docfile.h"
#include "store/navigation.h"
#include "store/record_cache.h"

namespace {

// Serves through its address: kNoTermSearched points here, which gives a pointer that is neither
// null nor a position in a record's text.
const BYTE kNoTermSearchedByte = 0;

BYTE Fold(BYTE c) {
  return CaseFoldTable[c];
}

// The byte at p is the count byte of an ESC blank run (base is the first
// byte of the text: nothing before it is looked at).
bool IsEscCount(const BYTE* p, const BYTE* base) {
  if (p - 1 < base || p[-1] != 27) return false;
  // Two 27s in a row are a blank run whose count is 27, so the byte after them is text again: in
  // 27 40 the 40 is a count, in 27 27 40 it is a character.
  return p - 2 < base || p[-2] != 27;
}

// The first byte of a candidate is found by memchr (exact) or through a
// table of the bytes that fold like the needle's first byte; only there is
// the whole needle compared.
const BYTE* FindText(const BYTE* needle, std::size_t length, const BYTE* start, const BYTE* last,
                     const BYTE* base, bool fold) {
  // `last` is the last position where a match may start, not the end of the text; the compare
  // reads up to length - 1 bytes beyond it, so callers pass end - length.
  if (!needle || !start || !last || length == 0 || start > last) return nullptr;
  if (!fold) {
    const BYTE* p = start;
    while (p <= last) {
      p = static_cast<const BYTE*>(std::memchr(p, needle[0], static_cast<std::size_t>(last - p) + 1));
      if (!p) return nullptr;
      if (std::memcmp(p, needle, length) == 0 && !IsEscCount(p, base)) return p;
      ++p;
    }
    return nullptr;
  }
  const BYTE first = Fold(needle[0]);
  // The table outlives the call and is rebuilt when the folded first byte differs from the one it
  // was built for; -1 equals no byte, so the first call builds it. The key is that byte alone, so
  // the table holds good only while CaseFoldTable keeps its contents.
  static bool candidate[256];
  static int candidateFor = -1;
  if (candidateFor != first) {
    for (int c = 0; c < 256; ++c) candidate[c] = Fold(static_cast<BYTE>(c)) == first;
    candidateFor = first;
  }
  for (const BYTE* p = start; p <= last; ++p) {
    if (!candidate[*p]) continue;
    std::size_t i = 1;
    while (i < length && Fold(p[i]) == Fold(needle[i])) ++i;
    if (i == length && !IsEscCount(p, base)) return p;
  }
  return nullptr;
}

bool CaseIgnored() {
  return HeaderByte(31) != 0;
}

const BYTE* TermText() {
  return reinterpret_cast<const BYTE*>(ScanPos);
}

// True for equal bytes too. Case is bridged for A-Z and a-z alone; unlike Fold it does not consult
// CaseFoldTable, so bytes above 127 match just themselves here.
bool SameLetterOtherCase(BYTE a, BYTE b) {
  if (a == b) return true;
  auto lower = [](BYTE c) -> BYTE { return (c >= 'A' && c <= 'Z') ? static_cast<BYTE>(c + 32) : c; };
  bool letters = ((a >= 'A' && a <= 'Z') || (a >= 'a' && a <= 'z')) &&
                 ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'));
  return letters && lower(a) == lower(b);
}

// The "?" wildcard search: each "?" stands for one byte above blank.
const BYTE* FindWithQuestionMarks(const BYTE* start, const BYTE* last, const BYTE* base) {
  const BYTE* term = TermText();
  const std::size_t length = TermLength;
  std::size_t k = 0;
  while (k < length && term[k] == '?') ++k;
  std::size_t literalEnd = k;
  while (literalEnd < length && term[literalEnd] != '?') ++literalEnd;
  const std::size_t literalLength = literalEnd - k;
  const bool fold = CaseIgnored();
  const BYTE* from = start + k;
  const BYTE* to = last + k;
  while (from <= to) {
    const BYTE* m;
    // A term of question marks alone has no literal to look for, so each position in the window is
    // tried.
    if (literalLength == 0) {
      m = from;
    } else {
      // With case ignored the whole literal run is compared here through CaseFoldTable; in an
      // exact search just its first byte is, and the loop below compares the rest. That is why the
      // loop starts at a different index in the two cases.
      m = FindText(term + k, fold ? literalLength : 1, from, to, base, fold);
      if (!m) return nullptr;
    }
    bool ok = true;
    for (std::size_t i = 1; i <= k && ok; ++i)
      if (m - i < base || m[-static_cast<std::ptrdiff_t>(i)] <= 32) ok = false;
    // FindText checked m for being a count byte, but with leading question marks the match starts
    // k bytes earlier. For "?ab" on the bytes 27 40 a b, the "?" would fall on the count 40.
    if (ok && k > 0 && m - k - 1 >= base && m[-static_cast<std::ptrdiff_t>(k) - 1] == 27) ok = false;
    for (std::size_t i = k + (fold ? literalLength : 1); ok && i < length; ++i) {
      const BYTE t = m[i - k];
      if (term[i] == '?') {
        if (t <= 32) ok = false;
      } else if (fold ? !SameLetterOtherCase(term[i], t) : term[i] != t) {
        ok = false;
      }
    }
    if (ok) return m - k;
    from = m + 1;
  }
  return nullptr;
}


}  // namespace

// Rejects links into the file head, past the data and to the record itself. Longer loops pass this
// test, so code that walks the chain also needs a step limit.
bool ChainLinkValid(DWORD next, DWORD pos) {
  return next > kChainHeadPos && next != pos && next < ChainEndOfData();
}

// Start of the latest match, null after a search without one. It points into the record's text, so
// take what is needed from it before another record is fetched.
const BYTE* MatchPtr = nullptr;
const BYTE* const kNoTermSearched = &kNoTermSearchedByte;
char SeparatorSet[75] = {};

const BYTE* CurrentRecordText() {
  return CurrentRecord + kRecordHeadSize;
}

const BYTE* CurrentRecordTextEnd() {
  return CurrentRecord + kRecordHeadSize + CurrentTextLength;
}

BOOL IsSeparatorChar(BYTE c) {
  if (c == 0) return 0;
  return std::memchr(SeparatorSet, c, strnlen(SeparatorSet, sizeof SeparatorSet)) != nullptr;
}

void LoadWordCharsAndNoiseWords() {
  // A nonempty set counts as loaded and is kept; its first byte must be cleared before another
  // list can be read.
  if (SeparatorSet[0]) return;
  const DWORD pos = HeaderDword(197);
  if (pos != 0) {
    BYTE list[75] = {};
    // The file's list is taken only when all 75 bytes could be read and it is not empty. The
    // forced NUL limits it to 74 separators.
    if (ReadDocFileAt(pos, list, 75) == 75) {
      list[74] = 0;
      if (list[0]) {
        std::memcpy(SeparatorSet, list, sizeof list);
        return;
      }
    }
  }
  // Hyphen, apostrophe and underscore are absent, so with this set they belong to words.
  static const char kDefaultSeparators[] = "!@#$%^&*()+=~`{}[]|\\:;\"<>?,./";
  std::memcpy(SeparatorSet, kDefaultSeparators, sizeof kDefaultSeparators);
}

BYTE FuzzyErrors() {
  // Clamped before the cast to BYTE, since 256 would otherwise become 0: a level of 0 gives 1, 300
  // gives 255.
  int level = gSettings.fuzzyLevel;
  if (level < 1) level = 1;
  if (level > 255) level = 255;
  return static_cast<BYTE>(level);
}

const BYTE* FindTextNoCase(const BYTE* needle, std::size_t length, const BYTE* start,
                           const BYTE* last) {
  // `start` doubles as the base, so a match on the first byte is accepted without a look at what
  // precedes it.
  return FindText(needle, length, start, last, start, true);
}

const BYTE* FindTextExact(const BYTE* needle, std::size_t length, const BYTE* start,
                          const BYTE* last) {
  return FindText(needle, length, start, last, start, false);
}

const BYTE* FindNthLineEnd(const BYTE* text, int n) {
  int seen = 0;
  for (const BYTE* p = text;; ++p) {
    if (*p == 0 || *p == 1) return p;
    // Steps over the count of a blank run, so that a count of 28 is not taken for a line end. A 0
    // or 1 after the 27 is left for the next round, which ends there; the loop has no other bound,
    // so the text must contain such a terminator.
    if (*p == 27 && p[1] != 0 && p[1] != 1) {
      ++p;
      continue;
    }
    if (*p == 28 && ++seen >= n) return p;
  }
}

BYTE GetMatchBoundaryFlags() {
  const BYTE* p = MatchPtr;
  const BYTE* base = CurrentRecordText();
  BYTE flags = 1;
  const bool inRecord = p >= base && p <= CurrentRecordTextEnd();
  // Bit 2 says that a word may begin here. The last test covers a count byte above 32: in 27 50 a,
  // the 50 would otherwise look like the digit 2 joined to the word.
  if (!inRecord || p == base || p[-1] <= 32 || IsSeparatorChar(p[-1]) ||
      (p - 2 >= base && p[-2] == 27 && (p - 3 < base || p[-3] != 27)))
    flags |= 2;
  // Reads the byte right behind the match, even if the searched range ends there; the flags thus
  // describe the text and not the range.
  const BYTE after = p[TermLength];
  if (after <= 32 || IsSeparatorChar(after)) flags |= 4;
  return flags;
}

const BYTE* FindTermInRange(const BYTE* start, const BYTE* end) {
  MatchPtr = nullptr;
  const BYTE* base = CurrentRecordText();
  // The base is the record's start where possible, so that a search starting in mid-text still
  // sees a 27 or a letter just before `start`.
  if (start < base || start > CurrentRecordTextEnd()) base = start;
  // The fuzzy matcher sets TermLength to the length of the word it found, so MatchPtr + TermLength
  // is the end of the match on this path as well.
  if (FuzzyLevel) {
    const BYTE* m = FuzzyFindWord(start, end);
    MatchPtr = m;
    return m;
  }
  if (TermLength == 0 || end - start < TermLength) return nullptr;
  const BYTE* last = end - TermLength;
  // A lone "*" matches at the start of any range that holds at least one byte, with no boundary
  // test.
  if (TermLength == 1 && ScanPos[0] == '*') {
    MatchPtr = start;
    return start;
  }
  while (start <= last) {
    const BYTE* m;
    if (QuestionMark)
      m = FindWithQuestionMarks(start, last, base);
    else
      m = FindText(TermText(), TermLength, start, last, base, CaseIgnored());
    if (!m) return MatchPtr = nullptr;
    MatchPtr = m;
    BYTE f = GetMatchBoundaryFlags();
    // Each boundary bit in WildcardMask must be present in the flags. "haus" in "hausboot" yields
    // flags 3: mask 7 lacks bit 4 and the search goes on, while mask 3, as for "haus*", accepts
    // it.
    if ((WildcardMask & ~f & WildcardMask) == 0) return m;
    start = m + 1;
  }
  MatchPtr = nullptr;
  return nullptr;
}

int NextDocumentRecord() {
  if (CurrentRecordFlags() & kRecordLast) return 0;
  const DWORD pos = CurrentRecordPos();
  const DWORD next = CurrentRecordNext();
  if (!ChainLinkValid(next, pos)) return 0;
  // The position has already moved when the fetch fails, so a caller that needs the old record
  // must go back itself.
  SetCurrentRecordPos(next);
  if (!FetchRecord()) return 0;
  if ((CurrentRecordFlags() & kRecordLast) && !NoSkipNext) {
    NextDocPos = CurrentRecordNext();
    NoSkipNext = 1;
  }
  return 1;
}

int FindTermInDocument(const BYTE* textStart) {
  // MatchPhrase sets PhraseTerm to 2 while it calls back here for its first word, which keeps the
  // two from recursing without end. On this path `textStart` is ignored and the result is the
  // number of phrases found.
  if (PhraseTerm == 1) return MatchPhrase();
  if (FindTermInRange(textStart, CurrentRecordTextEnd())) return 1;
  const DWORD limit = ChainWalkLimit();
  bool noted = false;
  // After a hit the current record is the one holding the match; the walk does not return to where
  // it began. The step limit ends it if the links form a loop.
  for (DWORD step = 0; step <= limit; ++step) {
    if (CurrentRecordFlags() & kRecordLast) break;
    const DWORD pos = CurrentRecordPos();
    const DWORD next = CurrentRecordNext();
    if (!ChainLinkValid(next, pos)) break;
    SetCurrentRecordPos(next);
    if (!FetchRecord()) return 0;
    if ((CurrentRecordFlags() & kRecordLast) && !noted) {
      NextDocPos = CurrentRecordNext();
      NoSkipNext = 1;
      noted = true;
    }
    if (FindTermInRange(CurrentRecordText(), CurrentRecordTextEnd())) return 1;
  }
  // Covers a search that began in the document's last record, where the loop stops before it can
  // note the link.
  if (!noted && (CurrentRecordFlags() & kRecordLast)) {
    NextDocPos = CurrentRecordNext();
    NoSkipNext = 1;
  }
  return 0;
}

namespace {

// Makes the phrase word at `w` (before phraseEnd) the current term;
// returns where the next word starts, or null when no word is left.
LPCSTR TakePhraseWord(LPCSTR w, LPCSTR phraseEnd) {
  while (w < phraseEnd && static_cast<BYTE>(*w) <= 32) w += (*w == 27 && w + 1 < phraseEnd) ? 2 : 1;
  if (w >= phraseEnd) return nullptr;
  WildcardMask = 7;
  QuestionMark = 0;
  // A leading "*" drops bit 2, the word-start condition. A "*" standing alone stays a word of its
  // own.
  if (*w == '*' && w + 1 < phraseEnd && static_cast<BYTE>(w[1]) > 32) {
    WildcardMask &= 5;
    ++w;
  }
  LPCSTR e = w;
  while (e < phraseEnd && static_cast<BYTE>(*e) > 32) {
    if (*e == '?') QuestionMark = 1;
    ++e;
  }
  // Taken before a trailing "*" is cut off, so that the next word is looked for behind it.
  // "*haus*" leaves the term "haus" with mask 7 & 5 & 3 = 1: no boundary required.
  LPCSTR next = e;
  if (e - w > 1 && e[-1] == '*') {
    WildcardMask &= 3;
    --e;
  }
  ScanPos = w;
  TermLength = static_cast<WORD>(e - w);
  return next;
}

// Where the word after the one ending at p begins, going on into the
// document's next record at the end of this one; null when the phrase
// cannot go on there.
const BYTE* NextTextWord(const BYTE* p) {
  bool lineBreak = false;
  if (*p == ' ') ++p;
  if (*p == 28) {
    ++p;
    lineBreak = true;
  }
  if (*p == 0 || *p == 1) {
    // A phrase may cross one line break or one record end, but not a line break directly followed
    // by the record end.
    if (lineBreak || !NextDocumentRecord()) return nullptr;
    p = CurrentRecordText();
  }
  if (*p == 27 && p[1] != 0 && p[1] != 1)
    p += 2;
  else if (*p >= 2 && *p <= 26)
    ++p;
  // A second line break, as an empty line makes it, ends the phrase.
  if (*p == 28) return nullptr;
  return p;
}

}  // namespace

int MatchPhrase() {
  PhraseTerm = 2;
  const LPCSTR phraseStart = ScanPos;
  const LPCSTR phraseEnd = ScanPos + TermLength;
  const WORD phraseLength = TermLength;
  const BYTE phraseMask = WildcardMask;
  const BYTE phraseQuestion = QuestionMark;
  // Entries up to this count belong to complete phrases. Words are entered as they are found, and
  // setting RecordMatchCount back to it discards those of a failed attempt.
  BYTE committed = RecordMatchCount;
  int found = 0;
  const BYTE* searchFrom = CurrentRecordText();
  const DWORD limit = 4u * ChainWalkLimit() + 64;
  for (DWORD round = 0; round <= limit; ++round) {
    LPCSTR nextWord = TakePhraseWord(phraseStart, phraseEnd);
    if (!nextWord || !FindTermInDocument(searchFrom)) break;
    const DWORD firstRecord = CurrentRecordPos();
    // Kept as an offset because the following words may fetch another record. It lies one byte
    // behind the start of the first word, so a retry cannot find the same place again.
    const std::ptrdiff_t firstOffset = (MatchPtr + 1) - CurrentRecordText();
    AddMatchEntry();
    const BYTE* prevEnd = MatchPtr + TermLength;
    bool ok = true;
    while ((nextWord = TakePhraseWord(nextWord, phraseEnd)) != nullptr) {
      const BYTE* w = NextTextWord(prevEnd);
      if (!w) {
        ok = false;
        break;
      }
      const BYTE* wordEnd = w;
      const BYTE* textEnd = CurrentRecordTextEnd();
      while (wordEnd < textEnd && *wordEnd > 32) ++wordEnd;
      // The word is searched for within the text up to the next blank, not compared at its start,
      // so "(bar)" satisfies the word "bar" when the parentheses are separators.
      if (!FindTermInRange(w, wordEnd)) {
        ok = false;
        break;
      }
      AddMatchEntry();
      prevEnd = MatchPtr + TermLength;
    }
    if (ok) {
      ++found;
      committed = RecordMatchCount;
      // With header byte 20 at zero one phrase is enough; otherwise the search goes on behind it
      // and collects further ones.
      if (!HeaderByte(20)) break;
      searchFrom = prevEnd;
      continue;
    }
    // A failed attempt may have run into a later record; the offset is valid only in the record of
    // the first word.
    if (CurrentRecordPos() != firstRecord) {
      SetCurrentRecordPos(firstRecord);
      if (!FetchRecord()) break;
    }
    RecordMatchCount = committed;
    searchFrom = CurrentRecordText() + firstOffset;
  }
  RecordMatchCount = committed;
  // TakePhraseWord overwrote the term globals word by word; they must describe the whole phrase
  // again, and PhraseTerm must be 1, for the next search with this term.
  ScanPos = phraseStart;
  TermLength = phraseLength;
  WildcardMask = phraseMask;
  QuestionMark = phraseQuestion;
  PhraseTerm = 1;
  return found;
}

// Finds the field's name first, then replaces the term globals with LinkedTerm and searches from
// the end of that name to the field's closing bracket. The globals stay on the linked term
// afterwards.
int MatchWithinTerm() {
  DropLastMatchEntry();
  OptionalField = 0;
  GoToDocumentStart();
  int result = 0;
  if (FindTermInDocument(CurrentRecordText())) {
    AddMatchEntry();
    // Set only once the field was found, so a document without the field is not negated here.
    if (InFieldMode & 2) NegateNext = 1;
    // Must be computed before TermLength is overwritten with the linked term's length.
    const BYTE* fieldStart = MatchPtr + TermLength;
    const BYTE* fieldEnd = FindBracketEndInText(fieldStart, CurrentRecordTextEnd());
    ScanPos = LinkedTerm.start;
    WildcardMask = LinkedTerm.wildcardMask;
    TermLength = LinkedTerm.length;
    QuestionMark = LinkedTerm.questionMark;
    FuzzyLevel = LinkedTerm.fuzzyLevel;
    if (FindTermInRange(fieldStart, fieldEnd)) {
      AddMatchEntry();
      result = 1;
    } else {
      DropLastMatchEntry();
    }
  }
  InFieldMode = 0;
  return result;
}

const BYTE* FuzzyFindWord(const BYTE* start, const BYTE* end) {
  const int e0 = FuzzyErrors();
  BYTE pattern[256];
  int p = 0;
  bool prefix = false;
  bool patternHasSeparator = false;
  // The pattern is read from ScanPos up to a blank, "}" or "*", not by TermLength, which an
  // earlier hit may have changed to the length of a text word.
  for (LPCSTR q = ScanPos; p < 255; ++q) {
    const BYTE c = static_cast<BYTE>(*q);
    if (c <= 32 || c == '}') break;
    if (c == '*') {
      prefix = true;
      break;
    }
    pattern[p++] = Fold(c);
    // A pattern containing a separator, such as "a/b", needs text words that run across separators
    // too.
    if (IsSeparatorChar(c)) patternHasSeparator = true;
  }
  if (p == 0) return nullptr;
  const bool leadingSeparator = IsSeparatorChar(static_cast<BYTE>(ScanPos[0]));
  const BYTE* w = start;
  while (w < end) {
    if (!leadingSeparator)
      while (w < end && *w > 1 && IsSeparatorChar(*w)) ++w;
    while (w < end && *w <= 32 && *w > 1) w += (*w == 27 && w + 1 < end) ? 2 : 1;
    if (w >= end || *w <= 1) break;
    const BYTE* we = w;
    while (we < end && *we > 32 && (patternHasSeparator || !IsSeparatorChar(*we))) ++we;
    const int wl = static_cast<int>(we - w);
    bool candidate = true;
    // The length difference alone can exceed the allowed errors. With 1 error, "haus" is not tried
    // against "hausboot" when the word end is required, but it is when mask bit 4 is off.
    if (p >= wl && p - wl > e0) candidate = false;
    if (p < wl && (WildcardMask & 4) && wl - p > e0) candidate = false;
    if (candidate) {
      int errors = e0;
      int i = 0, j = 0;
      bool failed = false;
      while (i < p && j < wl) {
        const BYTE q = pattern[i];
        const BYTE t = Fold(w[j]);
        if (q != t) {
          if (errors == 0) {
            failed = true;
            break;
          }
          --errors;
          // The text has the next pattern byte already: either two bytes are swapped ("huas" for
          // "haus") or one is missing ("hus"). Each costs one error.
          if (i + 1 < p && pattern[i + 1] == t) {
            if (j + 1 < wl && Fold(w[j + 1]) == q) {
              // Two swapped characters: both go on by one more, unless
              // the pattern repeats q right after, when only it does.
              ++i;
              if (!(i + 1 < p && q == pattern[i + 1])) ++j;
            } else {
              ++i;
            }
          } else if (j + 1 < wl && Fold(w[j + 1]) == q) {
            // One extra byte in the text, as in "hxaus"; if neither case applies, the byte counts
            // as replaced and both sides advance.
            ++j;
          }
        }
        ++i;
        ++j;
      }
      bool match = false;
      if (!failed) {
        if (i >= p) {
          // `errors` is what remains of the allowance; each leftover byte of the word costs one,
          // unless the pattern ended in "*". Leftover pattern bytes are charged the same way
          // below.
          match = j >= wl || prefix || (wl - j) <= errors;
        } else {
          match = (p - i) <= errors;
        }
      }
      if (match) {
        MatchPtr = w;
        TermLength = static_cast<WORD>(wl);
        return w;
      }
    }
    // After a blank, w can stand on a separator and the word is empty; the step of one byte keeps
    // the loop moving.
    w = we > w ? we : w + 1;
  }
  return nullptr;
}
