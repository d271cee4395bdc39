// Pre-selection through the word index (see index_preselect.h).
//
// The collected terms form chains: '&' joins a term to the next one by
// AND, '+' by OR, 0 ends a chain, and the chains are ANDed. The index
// answers a whole word and a word with a trailing "*" through the tree;
// "?", a leading "*" and fuzzy terms by testing every index word. Terms it
// cannot answer (noise words, words with separators, compared fields,
// terms too long or too short for the index) never make the candidates
// fewer: they leave their AND chain, and an OR chain holding one goes.
#include "search/index_preselect.h"

#include <array>
#include <cstring>
#include <string>

#include "search/engine_internal.h"
#include "search/hit_sets.h"
#include "search/word_index.h"
#include "shell/startup_tables.h"
#include "shell/statusline.h"
#include "store/charutil.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/navigation.h"
#include "store/record_cache.h"

namespace {

// Match-flag bits of a stacked term.
constexpr BYTE kFlagQuestion = 0x10, kFlagSubstring = 0x20;
constexpr int kFuzzyShift = 6;

struct IndexTerm {
  LPCSTR start = nullptr;
  WORD length = 0;
  BYTE negate = 0;
  char link = 0;  // '&', '+', 0; while evaluating also 'x' dropped, '#' consumed
  BYTE flags = 0;
  HitSet set;
};

std::array<IndexTerm, kTermStackSize> TermStack;
int TermCount = 0;

// 0 the index is not used; 1 collecting; 2 stopped by {SORT}; 3 skipping the
// rest of an OR chain the index cannot answer.
BYTE IndexUse = 0;
// A term followed by {IN} waits for its field to learn the connector
// that follows the whole group: 1 pushed, 2 dropped.
BYTE PendingInTerm = 0;
BYTE PendingInPrev = 0;

// The noise words of the file, or those of the settings.
char NoiseWords[kNoiseWordListSize] = {};

BYTE IndexFlags() { return HeaderByte(index_field::kFlags); }

BYTE Upper(char c) { return static_cast<BYTE>(UpperChar(static_cast<BYTE>(c))); }

void LoadIndexNoiseWords() {
  NoiseWords[0] = 0;
  const DWORD pos = HeaderDword(index_field::kNoiseWordListPos);
  if (pos != 0) {
    BYTE list[kNoiseWordListSize] = {};
    if (ReadDocFileAt(pos, list, sizeof list) == static_cast<int>(sizeof list)) {
      list[sizeof list - 1] = 0;
      std::memcpy(NoiseWords, list, sizeof list);
      return;
    }
  }
  std::strncpy(NoiseWords, NoiseWordList, sizeof NoiseWords - 1);
  NoiseWords[sizeof NoiseWords - 1] = 0;
}

// Calls `each` with every noise word until it returns true.
template <typename F>
bool AnyNoiseWord(F&& each) {
  const char* p = NoiseWords;
  const char* end = NoiseWords + strnlen(NoiseWords, sizeof NoiseWords);
  while (p < end) {
    while (p < end && static_cast<BYTE>(*p) <= 32) ++p;
    const char* w = p;
    while (p < end && static_cast<BYTE>(*p) > 32) ++p;
    if (p > w && each(std::string_view(w, static_cast<std::size_t>(p - w)))) return true;
  }
  return false;
}

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

std::string_view CurrentTerm() { return std::string_view(ScanPos, TermLength); }

// A term that is not a plain whole word could also match a word the index
// leaves out (a noise word, a one-character word): the index cannot
// answer it, for it would lose the documents of that word.
bool PatternMayMatchUnindexed(BYTE mask, BYTE flags) {
  const std::string_view term = CurrentTerm();
  if (flags >> kFuzzyShift) {
    const int errors = FuzzyErrors();
    if (!(IndexFlags() & 0x40) && static_cast<int>(term.size()) - errors <= 1) return true;
    // Any noise word within the allowed differences in length.
    return AnyNoiseWord([&](std::string_view w) {
      const int d = static_cast<int>(w.size()) - static_cast<int>(term.size());
      return d <= errors && -d <= errors;
    });
  }
  return AnyNoiseWord([&](std::string_view w) {
    std::string key(w);
    for (char& c : key) c = static_cast<char>(Upper(c));
    return IndexPatternMatches(term, mask, key);
  });
}

IndexTerm* Top() { return TermCount ? &TermStack[static_cast<std::size_t>(TermCount - 1)] : nullptr; }
char TopLink() { return TermCount ? Top()->link : 0; }

void Push(LPCSTR start, WORD length, char link) {
  IndexTerm& t = TermStack[static_cast<std::size_t>(TermCount)];
  t.start = start;
  t.length = length;
  t.link = link;
  ++TermCount;
}

// The term that cannot be looked up leaves the candidates' conditions.
void DropTerm(char prev, char link) {
  if (prev == '&') {
    if (IndexTerm* t = Top()) t->link = link;
  } else if (link == '&') {
    // It was to be ANDed with the next term: the next one stands alone.
  } else {
    if (prev == '+')
      while (TermCount && Top()->link != 0) {
        Top()->set.Clear();
        --TermCount;
      }
    if (link == '+') IndexUse = 3;
  }
}

// The index is given up for this query: every document is scanned.
void Abandon() {
  FreeIndexTerms();
  IndexUse = 0;
  PendingInTerm = 0;
}

struct TermStateSave {
  LPCSTR scanPos = ScanPos;
  WORD length = TermLength;
  BYTE mask = WildcardMask, question = QuestionMark, fuzzy = FuzzyLevel, negate = NegateNext;
  ~TermStateSave() {
    ScanPos = scanPos;
    TermLength = length;
    WildcardMask = mask;
    QuestionMark = question;
    FuzzyLevel = fuzzy;
    NegateNext = negate;
  }
};

// Pushes the words of a bracketed phrase that the index can answer, ANDed;
// false when none can be.
bool PushPhraseWords(const IndexTermSnapshot& term, char link) {
  const int before = TermCount;
  LPCSTR p = term.start;
  const LPCSTR end = term.start + term.length;
  for (int guard = 0; p < end && guard <= term.length; ++guard) {
    while (p < end && static_cast<BYTE>(*p) <= 32) ++p;
    if (p >= end) break;
    ScanPos = p;
    LPCSTR next = ParseIndexTerm();
    if (ScanPos + TermLength > end) TermLength = static_cast<WORD>(end - ScanPos);
    if (TermLength && AddIndexTerm()) Push(ScanPos, TermLength, '&');
    p = next > p ? next : p + 1;
  }
  if (TermCount == before) return false;
  Top()->link = link;
  return true;
}

}  // namespace

int IndexTermCount() { return TermCount; }

bool IndexPatternMatches(std::string_view term, BYTE wildcardMask, std::string_view key) {
  const bool anchoredStart = wildcardMask & 2, anchoredEnd = wildcardMask & 4;
  if (term.size() > key.size()) return false;
  const std::size_t lastStart = anchoredStart ? 0 : key.size() - term.size();
  for (std::size_t at = 0; at <= lastStart; ++at) {
    if (anchoredEnd && at + term.size() != key.size()) continue;
    bool ok = true;
    for (std::size_t i = 0; i < term.size() && ok; ++i) {
      const BYTE k = Upper(key[at + i]);
      ok = term[i] == '?' ? k > 32 : Upper(term[i]) == k;
    }
    if (ok) return true;
  }
  return false;
}

BOOL IsNoiseWord() {
  if (QuestionMark || FuzzyLevel || WildcardMask != 7) return 0;
  const std::string_view term = CurrentTerm();
  return AnyNoiseWord([&](std::string_view w) { return EqualFolded(w, term); });
}

int AddIndexTerm() {
  if (!(IndexFlags() & 1)) return 0;
  if (TermLength == 0 || TermLength > kIndexTermMax) return 0;
  if (TermLength == 1 && !(IndexFlags() & 0x40)) return 0;
  if (TermCount >= kTermStackSize || OperatorCode) return 0;
  IndexTerm& t = TermStack[static_cast<std::size_t>(TermCount)];
  t = IndexTerm{};
  t.negate = NegateNext;
  BYTE flags = static_cast<BYTE>(WildcardMask & 7);
  if (FuzzyLevel) {
    flags = static_cast<BYTE>(flags | (std::min<BYTE>(FuzzyLevel, 3) << kFuzzyShift));
  } else {
    const std::string_view term = CurrentTerm();
    const BYTE first = static_cast<BYTE>(term[0]);
    if (!(first >= '0' && first <= '9') && IsSeparatorChar(first)) return 0;
    bool digits = first >= '0' && first <= '9';
    for (std::size_t i = 1; i < term.size(); ++i) {
      const BYTE c = static_cast<BYTE>(term[i]);
      const bool digit = c >= '0' && c <= '9';
      if (c == '?') {
        digits = false;
        continue;
      }
      if (IsSeparatorChar(c)) {
        const bool decimal = digits && (c == '.' || c == ',') && i + 1 < term.size() &&
                             term[i + 1] >= '0' && term[i + 1] <= '9';
        if (!decimal) return 0;
        continue;
      }
      if (!digit) digits = false;
    }
    if (QuestionMark) flags |= kFlagQuestion;
    if (!(WildcardMask & 2)) flags |= kFlagSubstring;
    if (IsNoiseWord()) return 0;
  }
  // Anything but a plain whole word must not be able to match a word the
  // index leaves out; a negated term must be answered exactly, so the file
  // must compare without regard to case as the index does.
  if (flags != 7 && PatternMayMatchUnindexed(WildcardMask, flags)) return 0;
  if (t.negate && ((flags & 0xF0) || HeaderByte(31) == 0)) return 0;
  t.flags = flags;
  return 1;
}

void BeginIndexCollection() {
  FreeIndexTerms();
  PendingInTerm = 0;
  IndexUse = 0;
  HitListsDescending = LifoOrder;
  if ((IndexFlags() & 1) && IndexAvailable()) {
    IndexUse = 1;
    LoadIndexNoiseWords();
  }
}

IndexTermSnapshot SnapshotIndexTerm() {
  IndexTermSnapshot s;
  s.start = ScanPos;
  s.length = TermLength;
  s.wildcardMask = WildcardMask;
  s.questionMark = QuestionMark;
  s.fuzzyLevel = FuzzyLevel;
  s.negate = NegateNext;
  s.phrase = PhraseTerm;
  s.fieldKind = FieldKind;
  s.operatorCode = OperatorCode;
  s.inFieldMode = InFieldMode;
  s.linkFollows = LinkFollows;
  s.calendar = static_cast<BYTE>(CalendarState || CalendarFollows);
  s.sortSeen = DocumentSource == kSourceSortPending;
  s.arrow = static_cast<BYTE>(IsRightArrowToken(ScanPos) || IsLeftArrowToken(ScanPos) ||
                              IsRightArrowToken(NextTermPos) || IsLeftArrowToken(NextTermPos));
  return s;
}

void CollectIndexTerm(const IndexTermSnapshot& term) {
  if (IndexUse == 0 || IndexUse == 2) return;
  if (term.sortSeen) {
    IndexUse = 2;
    return;
  }
  // Date terms, arrows and vicinities tie terms together in ways the chains
  // do not hold: such a query is scanned in full.
  if (term.calendar || term.arrow || term.linkFollows == 2 || (term.operatorCode && term.fieldKind != 4)) {
    Abandon();
    return;
  }
  const char link = AndFollows ? '&' : OrFollows ? '+' : 0;
  TermStateSave save;
  if (term.fieldKind == 4) {
    if (term.inFieldMode) {
      // The field of "word {IN} FIELD[": the group joins on as the word.
      if (!PendingInTerm) {
        Abandon();
        return;
      }
      if (PendingInTerm == 1) Top()->link = link;
      else DropTerm(PendingInPrev, link);
      PendingInTerm = 0;
      if (IndexUse == 3 && !link) IndexUse = 1;
      return;
    }
    if (PendingInTerm) {
      Abandon();
      return;
    }
    if (IndexUse == 3) {
      if (!link) IndexUse = 1;
      return;
    }
    DropTerm(TopLink(), link);
    return;
  }
  if (PendingInTerm) {
    Abandon();
    return;
  }
  if (IndexUse == 3) {
    if (!link && !term.linkFollows) IndexUse = 1;
    return;
  }
  const char prev = TopLink();
  const bool skip = term.negate && (term.phrase || term.linkFollows);
  ScanPos = term.start;
  TermLength = term.length;
  WildcardMask = term.wildcardMask;
  QuestionMark = term.questionMark;
  FuzzyLevel = term.fuzzyLevel;
  NegateNext = term.negate;
  const char stackedLink = term.linkFollows == 1 ? 0 : link;
  bool pushed = false;
  if (!skip) {
    if (term.phrase)
      pushed = PushPhraseWords(term, stackedLink);
    else if (AddIndexTerm()) {
      Push(term.start, term.length, stackedLink);
      pushed = true;
    }
  }
  if (term.linkFollows == 1) {
    PendingInTerm = pushed ? 1 : 2;
    PendingInPrev = static_cast<BYTE>(prev);
    return;
  }
  if (!pushed) DropTerm(prev, link);
}

namespace {

// 1 looked up (the set may be empty), -1 a failure.
int LookUp(IndexTerm& t) {
  const std::string_view text(t.start, t.length);
  const BYTE mask = t.flags & 7;
  if (!(t.flags & 0xF0)) return LookupIndexTerm(text, (mask & 4) != 0, t.set) == -1 ? -1 : 1;
  if (t.flags >> kFuzzyShift) {
    // Fuzzy words are compared as the document evaluation compares them.
    TermStateSave save;
    ScanPos = t.start;
    TermLength = t.length;
    WildcardMask = mask;
    FuzzyLevel = static_cast<BYTE>(t.flags >> kFuzzyShift);
    return ScanIndexWords(
        [](const char* key) {
          const BYTE* k = reinterpret_cast<const BYTE*>(key);
          return FuzzyFindWord(k, k + std::strlen(key)) != nullptr;
        },
        t.set);
  }
  std::string term(text);
  for (char& c : term) c = static_cast<char>(Upper(c));
  return ScanIndexWords([&](const char* key) { return IndexPatternMatches(term, mask, key); }, t.set);
}

}  // namespace

IndexEvaluation EvaluateIndexTerms() {
  IndexEvaluation out;
  if (IndexUse == 0 || TermCount == 0) {
    FreeIndexTerms();
    return out;
  }
  const int n = TermCount;
  auto term = [](int i) -> IndexTerm& { return TermStack[static_cast<std::size_t>(i)]; };
  TermStack[static_cast<std::size_t>(n - 1)].link = 0;
  bool anyOr = false;
  for (int i = 0; i < n; ++i) anyOr |= term(i).link == '+';
  if (!anyOr)
    for (int i = 0; i < n; ++i) term(i).link = 0;

  for (int i = 0; i < n; ++i) {
    IndexTerm& t = term(i);
    if (t.link == 'x') continue;
    if (LookUp(t) == -1) {
      FreeIndexTerms();
      out.result = IndexNarrowing::Failed;
      return out;
    }
    if (t.set.count) {
      if (t.negate) NegateHitSet(t.set);
      continue;
    }
    const char prevLink = i > 0 ? term(i - 1).link : 0;
    if (t.link == '&' || prevLink == '&') {
      // The empty term leaves its AND chain.
      for (int j = i - 1; j >= 0; --j)
        if (term(j).link != 'x') {
          term(j).link = t.link;
          break;
        }
      t.link = 'x';
    } else {
      // Its whole OR chain goes.
      for (int j = i - 1; j >= 0 && (term(j).link == '&' || term(j).link == '+'); --j) {
        term(j).link = 'x';
        term(j).set.Clear();
      }
      for (int j = i; j < n; ++j) {
        const bool end = term(j).link == 0;
        term(j).link = 'x';
        term(j).set.Clear();
        if (end) break;
      }
    }
  }
  bool any = false;
  for (int i = 0; i < n; ++i) any |= term(i).link != 'x';
  if (!any) {
    FreeIndexTerms();
    out.result = IndexNarrowing::CannotTell;
    return out;
  }
  for (int i = 0; i + 1 < n; ++i) {
    if (term(i).link != '&') continue;
    AndHitSets(term(i).set, term(i + 1).set);
    term(i).link = '#';
  }
  for (int i = 0; i < n; ++i) {
    if (term(i).link != '+') continue;
    int j = i + 1;
    while (j < n && term(j).link == '#') ++j;
    if (j >= n) break;
    if (!OrHitSets(term(i).set, term(j).set)) {
      FreeIndexTerms();
      out.result = IndexNarrowing::CannotTell;
      return out;
    }
    term(i).link = '#';
  }
  int first = -1;
  for (int i = 0; i < n; ++i) {
    const char l = term(i).link;
    if (l == '#' || l == 'x') continue;
    if (first < 0) {
      first = i;
      continue;
    }
    AndHitSets(term(i).set, term(first).set);
    term(i).link = '#';
  }
  if (first < 0) {
    FreeIndexTerms();
    out.result = IndexNarrowing::CannotTell;
    return out;
  }
  out.count = term(first).set.count;
  out.result = IndexNarrowing::Narrowed;
  InstallCandidates(std::move(term(first).set));
  FreeIndexTerms();
  return out;
}

void FreeIndexTerms() {
  for (int i = 0; i < TermCount; ++i) TermStack[static_cast<std::size_t>(i)].set.Clear();
  TermCount = 0;
}

bool TakeIndexCandidate() {
  const DWORD limit = Candidates().count + 1;
  for (DWORD step = 0; step < limit; ++step) {
    if (!NextCandidateDocument(CandidateIndex)) return false;
    ++CandidateIndex;
    DWORD pos = 0;
    if (ReadDocumentPosition(CurrentHitNumber, pos) != 1) return false;
    if (pos <= kChainHeadPos || pos >= ChainEndOfData()) continue;
    SetCurrentRecordPos(pos);
    if (!FetchRecord()) return false;
    DocumentStartPos = pos;
    if (CurrentRecordFlags() & kRecordDeleted) continue;
    ++CurrentDocNumber;
    SearchProgressTick();
    return true;
  }
  return false;
}

void RewindIndexCandidates() {
  CandidateIndex = 0;
  CurrentHitNumber = HitListsDescending ? HeaderDword(index_field::kDocCount) + 1 : 0;
}
