// The search engine's per-document state as the document store sees it:
// the hit list of the shown document, the match table from which the
// loader draws it (record by record, left to right), the history ring of
// retrieved documents and the index term stack.
//
// The loader, for each record of the document it lays out, calls
// RefindShowAllMatches and then NextHitInRecord; when its output reaches
// the returned text address it fills in HitList.hits[HitList.count] (whose
// length NextHitInRecord has stored), raises HitList.count and asks again.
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
// The number of entries in use in the match table of the current document
// (at most kMaxMatchEntries).
constexpr int kMaxMatchEntries = 100;
extern BYTE RecordMatchCount;
// The count at the start of the engine's hit table.
extern WORD EngineHitTableCount;
// How often the history was emptied (for the callers' tests).
extern DWORD DocHistoryResets;

// Empties the ring of retrieved documents.
void ResetDocHistory();

// The address in the current record's text of its next hit, or null when
// it has no further hit (or the hit list is full: 200 hits). The hit's
// length is stored in HitList.hits[HitList.count].
const BYTE* NextHitInRecord();
// Finds, in the current record, the first occurrence of every term that
// "Show All" noted for re-finding. Called before the first NextHitInRecord
// of each record.
void RefindShowAllMatches();

// The ring of the last 41 retrieved documents.
constexpr int kDocHistorySize = 41;
void PushDocHistory();
void StoreDocHistoryEntry();
void RetreatDocHistoryIndex();
void StepDocHistoryBack();
int StepDocHistoryForward();
// The navigator's "<< Vorige" and "Naechste >>" steps.
int RetrievePreviousDocument();
// 1 when a document was shown.
int RetrieveNextDocument();
// Frees the index term stack with the hit set of each term.
void FreeIndexTerms();
