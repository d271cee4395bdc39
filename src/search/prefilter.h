// The scan's prefilter: for a query whose every match needs the bytes of
// one literal word (plain words joined by blanks or {AND}), the raw bytes
// of the document file are searched once for that word, case-folded, in
// parallel over ranges of the file; the file-order walk then passes over
// every document none of whose records holds it, without reading or
// evaluating it. What the query finds, and in which order, stays exactly
// that of evaluating every document.
#pragma once

#include "wintypes.h"

// Prepares the prefilter for QueryText on the open file, or switches it
// off when the query or the file does not allow one.
void PreparePrefilter();
void ClearPrefilter();
bool PrefilterActive();
// Whether the document whose first record is at `pos` may match. When it
// cannot, `after` is the first record of the next document (0 at the end
// of the chain) and `deleted` tells whether it was a deleted document.
bool PrefilterPasses(DWORD pos, DWORD& after, bool& deleted);

namespace prefilter_testing {
// The literal word the prepared prefilter searches ("" when none).
const char* Word();
// Files smaller than this are searched by one thread (default 4 MB).
void SetParallelThreshold(DWORD bytes);
// Off: every query scans every document (the plain evaluation).
void SetEnabled(bool enabled);
}  // namespace prefilter_testing
