// Least bodies of the search engine's per-document state (see
// doc_history.h).
#include "search/doc_history.h"

HitListTable HitList;
WORD RecordMatchCount = 0;
WORD EngineHitTableCount = 0;
DWORD DocHistoryResets = 0;

void ResetDocHistory() {
  ++DocHistoryResets;
}

void FreeIndexTerms() {}

const BYTE* NextHitInRecord() {
  return nullptr;
}

void RefindShowAllMatches() {}
