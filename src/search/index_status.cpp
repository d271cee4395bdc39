// What the status line asks of the search about the shown document: was it
// reached through the word index, and how many candidates did the index
// give the query.
#include "search/engine_internal.h"
#include "search/search_engine.h"

BOOL ShownThroughWordIndex() {
  return DocumentSource == kSourceIndex ||
         (DocumentSource == kSourceHistory && SavedSource == kSourceIndex);
}

DWORD IndexCandidateCount() { return CandidateCount; }
