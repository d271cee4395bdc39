// The search engine's per-document state that the document store resets:
// the history of retrieved documents, the index term stack, the hit list of
// the shown document and the match counts. The engine comes with the
// search; until then these are the plain state and least bodies.
#pragma once

#include <array>

#include "wintypes.h"

constexpr int kMaxSearchHits = 200;

struct SearchHit {
  WORD line = 0;
  WORD column = 0;  // only the low byte counts
  WORD length = 0;
};

struct HitListTable {
  WORD count = 0;
  std::array<SearchHit, kMaxSearchHits> hits{};
};

// The hits of the shown document, highlighted by the renderer.
extern HitListTable HitList;
// The number of search matches of the current record.
extern WORD RecordMatchCount;
// The count at the start of the engine's hit table.
extern WORD EngineHitTableCount;
// How often the history was emptied (for the callers' tests).
extern DWORD DocHistoryResets;

// Empties the ring of retrieved documents.
void ResetDocHistory();
// Frees the index term stack with the hit set of each term.
void FreeIndexTerms();

// The next search hit in the text of the current record: a pointer into
// the record's text at which it begins, its length written into the
// HitList entry at index count; null when there is none or the list holds
// 200 entries. The loader calls it while it decodes a record.
const BYTE* NextHitInRecord();
// Finds again the matches the engine recorded for the current record; the
// loader calls it at the start of every record.
void RefindShowAllMatches();
