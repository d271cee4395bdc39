// The match table of the document being evaluated and the hits drawn from
// it when the document is loaded (see doc_history.h).
//
// Each term match is noted as a plain entry (record position, offset in the
// record text, length). With "Show All" (header byte 20) a term is noted
// as re-findable instead: its place in the query and its match rules, so
// that every occurrence in every record of the document becomes a hit.
#include <algorithm>
#include <array>

#include "search/engine_internal.h"
#include "store/docfile.h"
#include "store/record_cache.h"

HitListTable HitList;
BYTE RecordMatchCount = 0;
WORD EngineHitTableCount = 0;

namespace {

constexpr SHORT kUsedUp = 10000;

struct MatchEntry {
  BYTE refind = 0;
  // Plain entry: the record that holds the match.
  DWORD recordPos = 0;
  // Re-findable entry: the term in the query and its rules at the time.
  WORD termPos = 0;
  BYTE caseRule = 0;
  BYTE wildcardMask = 7;
  BYTE questionFlags = 0;  // bit 0 "?", bit 7 a fuzzy level was in force
  SHORT offset = -1;       // in the record text; kUsedUp: no (further) hit
  BYTE length = 0;
};

std::array<MatchEntry, kMaxMatchEntries> MatchTable;

bool Qualifies(const MatchEntry& e, DWORD record) {
  if (e.offset == kUsedUp || e.offset < 0) return false;
  return e.refind || e.recordPos == record;
}

}  // namespace

void AddMatchEntry() {
  if ((OutputFlags & kListOutput) || RecordMatchCount >= kMaxMatchEntries) return;
  if (TermLength == 1 && ScanPos && ScanPos[0] == '*') return;
  if (!MatchPtr || MatchPtr == kNoTermSearched) return;
  MatchEntry& e = MatchTable[RecordMatchCount];
  e = MatchEntry{};
  if (HeaderByte(20) && !PhraseTerm && QueryText && ScanPos >= QueryText &&
      ScanPos + TermLength <= QueryText + QueryTextCapacity()) {
    e.refind = 1;
    e.caseRule = HeaderByte(31);
    e.wildcardMask = WildcardMask;
    e.questionFlags = static_cast<BYTE>((QuestionMark ? 1 : 0) | (FuzzyLevel ? 0x80 : 0));
    e.termPos = static_cast<WORD>(ScanPos - QueryText);
    e.offset = -1;
  } else {
    e.refind = 0;
    e.recordPos = CurrentRecordPos();
    e.offset = static_cast<SHORT>(MatchPtr - CurrentRecordText());
  }
  e.length = static_cast<BYTE>(std::min<WORD>(TermLength, 255));
  ++RecordMatchCount;
}

void DropLastMatchEntry() {
  if (RecordMatchCount > 0) --RecordMatchCount;
}

namespace {

void RefindMatchEntry(const BYTE* textPos, int index) {
  MatchEntry& e = MatchTable[index];
  const BYTE savedCase = HeaderByte(31);
  const LPCSTR savedScan = ScanPos;
  const WORD savedLength = TermLength;
  const BYTE savedMask = WildcardMask;
  const BYTE savedQuestion = QuestionMark;
  const BYTE savedFuzzy = FuzzyLevel;
  const BYTE* savedMatch = MatchPtr;
  SetHeaderByte(31, e.caseRule);
  ScanPos = QueryText + e.termPos;
  TermLength = e.length;
  WildcardMask = e.wildcardMask;
  QuestionMark = e.questionFlags & 1;
  FuzzyLevel = 0;
  const BYTE* m = FindTermInRange(textPos, CurrentRecordTextEnd());
  e.offset = m ? static_cast<SHORT>(m - CurrentRecordText()) : kUsedUp;
  SetHeaderByte(31, savedCase);
  ScanPos = savedScan;
  TermLength = savedLength;
  WildcardMask = savedMask;
  QuestionMark = savedQuestion;
  FuzzyLevel = savedFuzzy;
  MatchPtr = savedMatch;
}

}  // namespace

void RefindShowAllMatches() {
  if (!QueryText) return;
  for (int i = 0; i < RecordMatchCount; ++i) {
    if (!MatchTable[i].refind) continue;
    RefindMatchEntry(CurrentRecordText(), i);
  }
}

const BYTE* NextHitInRecord() {
  if (HitList.count >= kMaxSearchHits) {
    RecordMatchCount = 0;
    return nullptr;
  }
  const DWORD record = CurrentRecordPos();
  int chosen = -1;
  for (int i = 0; i < RecordMatchCount; ++i) {
    if (!Qualifies(MatchTable[i], record)) continue;
    if (chosen < 0 || MatchTable[i].offset < MatchTable[chosen].offset) chosen = i;
  }
  if (chosen < 0) return nullptr;
  int start = MatchTable[chosen].offset;
  int end = start + MatchTable[chosen].length;
  // Merge the entries that overlap the hit; repeat while the hit grows.
  // A re-findable entry that is merged looks for its next occurrence
  // behind the hit instead of being used up, so that its later hits stay.
  std::array<bool, kMaxMatchEntries> merged{};
  merged[chosen] = true;
  for (bool grew = true; grew;) {
    grew = false;
    for (int i = 0; i < RecordMatchCount; ++i) {
      if (merged[i] || !Qualifies(MatchTable[i], record)) continue;
      const int s = MatchTable[i].offset;
      const int e = s + MatchTable[i].length;
      if (s >= start && s < end) {
        merged[i] = true;
        if (e > end) {
          end = e;
          grew = true;
        }
      } else if (s < start && e > start) {
        merged[i] = true;
        start = s;
        end = std::max(end, e);
        grew = true;
      }
    }
  }
  HitList.hits[HitList.count].length = static_cast<WORD>(end - start);
  const BYTE* text = CurrentRecordText();
  for (int i = 0; i < RecordMatchCount; ++i) {
    if (!merged[i]) continue;
    if (MatchTable[i].refind)
      RefindMatchEntry(text + end, i);
    else
      MatchTable[i].offset = kUsedUp;
  }
  return text + start;
}
