// The sort engine of {SORT}: while the document loop runs over the
// candidates, one SortRecord is collected per document; when they are
// exhausted the records are sorted in memory when they fit the sort area,
// otherwise as sorted runs in temporary files merged pairwise; then the
// documents are delivered in sorted order.
//
// SortRecord (the same bytes in the work file, in memory and in the runs):
//   offset  size  meaning
//   0       4     file position of the document's first record (LE)
//   4       4     document number (LE)
//   8       2     length of that first record without its 9-byte head (LE)
//   10      n     the keys, each translated by the collation table when it
//                 is in force and complemented when descending; between two
//                 keys 0x01 (after an ascending key) or 0xFF (after a
//                 descending one)
//   10+n    1     NUL
// Records compare by their key parts as NUL-terminated unsigned byte
// strings. A record is cut to the merge window (kSortWindowSize bytes).
//
// A run in a run file is a u32 holding the file offset after the run,
// followed by its records in sorted order.
#pragma once

#include <cstddef>

#include "wintypes.h"

// Bit 1: run mode (at least one run has been written). A failed file
// access clears the whole byte, so that no later step uses the runs.
extern BYTE SortFlags;
constexpr BYTE kSortRunMode = 0x02;

constexpr std::size_t kSortRecordHeadSize = 10;
constexpr std::size_t kSortWindowSize = 2000;
// The merge reads its runs in pieces of up to this many bytes; a record is
// taken only when it ends within kSortWindowSize bytes of its start.
constexpr std::size_t kSortReadSize = 64 * 1024;
// Bytes of headroom the batch test keeps, and what a record costs in the
// batch besides its keys (head, NUL and pointer).
constexpr std::size_t kSortBatchHeadroom = 256;
constexpr std::size_t kSortRecordOverhead = 13;
// The sort area a sort may fill before it writes a run (a setting of the
// program; tests make it small to force runs).
constexpr DWORD kDefaultSortAreaSize = 4u * 1024 * 1024;
extern DWORD SortAreaSize;

extern DWORD SortCount;     // records in the batch; in delivery: not yet delivered
extern DWORD SortMemUsed;   // bytes the batch needs in the sort area
extern WORD SortRunCount;   // runs written
extern DWORD RunRecordsLeft;
extern DWORD EndOfRuns;
extern LPCSTR QueryAfterSort;

// One document of the sorted delivery.
struct SortedDocument {
  DWORD position = 0;
  DWORD number = 0;
  WORD length = 0;
};

// Building the records. BeginSortRecord starts the record of a document
// (the batch-full test, a run written when it is full, the work file made
// for the first record); AppendSortKey adds one key (collation, descending
// complement, separator after the previous key); EndSortRecord ends it with
// the NUL. Each returns 1, or 0 when the sort failed (message text and
// CommandError set).
int BeginSortRecord(DWORD position, DWORD number, WORD length);
int AppendSortKey(const BYTE* key, std::size_t length, BOOL descending);
int EndSortRecord();

// Sorts the current batch in memory (Shell sort over the record offsets).
int SortBatch();
// Sorts the batch and writes it as one run; with `final` set it then merges
// all runs. 0 on success.
int FlushSortedRun(BOOL final);
// Merges the runs of the run file into one. 0 on success.
int MergeRuns();
// Ends the collection: SortBatch, or the final run and merge in run mode.
// 0 on success.
int FinishSortCollection();
// The next record in sorted order; 0 when the sort is exhausted (or a run
// could not be read).
int NextSortedRecord(SortedDocument* out);

// The brace command {SORT keys}: outside the document pass it marks the
// query as sorted; in the document pass it takes the document's record
// (CommandError 6) and hides the document. Each key is a field term with
// its colon options, as the field keys read them (D: descending).
void SortCommand();
// Called by the document loop when the candidates are exhausted: sorts
// the collected records and switches the loop to the sorted delivery,
// the query going on after the command. 0 when there is nothing to
// deliver or the sort failed (its message stays in the message text).
int StartSortedDelivery();
// Makes the next document in sorted order current (position, number,
// its first record fetched); 0 when the sort is exhausted.
int NextSortedDocument();

// Frees the sort area and clears the sort state (the files included).
void ClearSortState();
