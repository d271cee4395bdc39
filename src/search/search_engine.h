// The search engine as the rest of the program calls it: running a query
// from QueryText (the query bar, the query dialogs, the hypertext
// searches), preparing a query and stepping through its matches (printing
// and export do so themselves), the search state other areas test, and
// the text matchers.
//
// A query runs synchronously inside RunQuery: it returns when the first
// matching document is shown (the result navigator then steps on), when a
// results window has been filled, or when the absence of matches has been
// reported.
#pragma once

#include <cstddef>

#include "windows.h"

// Where the next document of a search comes from.
enum : BYTE {
  kSourceNone = 0,
  kSourceFileOrder = 1,
  kSourceSorted = 3,
  kSourceHistory = 4,
  kSourceSortPending = 6,
  kSourceIndex = 16,
};

// OutputFlags bit 0: the query writes output lines into a results window.
constexpr BYTE kListOutput = 0x01;

extern BYTE QueryBarRun;
extern WORD SearchRunning;
extern WORD ShowFirstHit;
extern BYTE OutputFlags;
extern BYTE DocumentSource;
extern HWND ResultsWindow;
extern HWND ResultsSourceWindow;
extern BYTE ReportOutputMode;
extern WORD MultiFileSearch;
extern BYTE OutputRedirection;
// Set by the hypertext searches just before RunQuery: the query is read as
// plain words (no field terms, options, braces or operators). The engine
// clears it when the search finds nothing or its navigator goes.
extern BYTE HypertextSearchFlag;

// 1 when the shown document was reached through the word index (by the
// search, or in the result history of a search that used the index).
BOOL ShownThroughWordIndex();
// The candidate documents the word index gave the query; it goes down as
// candidates fail.
DWORD IndexCandidateCount();

// Normalises QueryText (blank runs packed into count bytes; from the query
// bar also the bare connector words) and runs the search.
void RunQuery();
void RunSearch();
// Finishes the output line a group break left open; nonzero when it did.
int CloseReportLine();

// The packing and connector rewrite of RunQuery on a NUL-terminated text
// of `capacity` bytes, in place. `queryBar` selects the rewrite. A text
// that the rewrite would make longer than the buffer keeps the words that
// do not fit unrewritten.
void PackQueryText(LPSTR text, std::size_t capacity, BOOL queryBar);

// What FindNextMatch found.
enum class MatchKind { Nothing, Document, OutputOnly, TotalsShown };
struct MatchResult {
  MatchKind kind = MatchKind::Nothing;
  // The matching document's record text (kind Document), else null.
  const BYTE* text = nullptr;
  explicit operator bool() const { return kind != MatchKind::Nothing; }
};

// Prepares QueryText. countOnly 0: 1 when ready, 0 when refused (the
// syntax error has been shown). countOnly 1: the word index's count of
// documents, or 0xFFFFFFFF when it cannot tell.
DWORD StartQuery(BOOL countOnly);
// Positions at the start of the file; 1 when there is a first document.
int RewindSearch();
// The next matching document (it is then the current document), output
// written without a document, the field totals shown at the end, or
// nothing (and nothing on every later call).
MatchResult FindNextMatch();

// Case-insensitive (through the case-folding table) and exact searches of
// `length` bytes of `needle` at positions start..last of a record text. A
// match may not begin on the count byte of an ESC blank run. Null when
// there is none.
const BYTE* FindTextNoCase(const BYTE* needle, std::size_t length, const BYTE* start,
                           const BYTE* last);
const BYTE* FindTextExact(const BYTE* needle, std::size_t length, const BYTE* start,
                          const BYTE* last);
// The n-th line break (28) of a record text, or its end byte (0 or 1).
const BYTE* FindNthLineEnd(const BYTE* text, int n);

// The document window services the engine calls when it shows a found
// document. The defaults work on the active document window's line store
// (free its lines, load the current document with its hits); tests of the
// engine replace them to run on fixture files without a window.
struct SearchWindowServices {
  void (*freeLines)();
  int (*loadDocument)();
  void (*refreshEditMode)();
  // Puts the caret on a display line and column and scrolls it into view.
  void (*updateCaret)(WORD line, WORD column);
  // Repaints the document window.
  void (*invalidate)();
  // The top line of the document window (the navigator's hit steps stop
  // when it changes).
  int (*topLine)();
};
extern SearchWindowServices SearchWindow;
// The services as the program starts with them.
SearchWindowServices DefaultSearchWindowServices();
