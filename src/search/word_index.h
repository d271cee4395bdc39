// The word index of the current document file: the tree file ("idx", a
// B-tree of the indexed words in 1,024-byte nodes followed by the table of
// document positions) and the posting file ("dta", the documents of each
// word). An outside indexer writes both; this reader only reads them.
//
// Every count, offset, child pointer and document number read from the
// files is checked against what the files can hold; a damaged index shows
// "Der Index für diese Datei ist nicht korrekt" once, is closed and
// switched off for the window (bit 0 of the header copy's index flags), and
// the query then runs without it.
#pragma once

#include <array>
#include <span>
#include <string>

#include "wintypes.h"

// Header fields of the index.
namespace index_field {
constexpr std::size_t kTableOffset = 169, kDocCount = 173, kStamp = 189;
constexpr std::size_t kNoiseWordListPos = 193, kSeparatorListPos = 197, kFlags = 212;
}  // namespace index_field

constexpr DWORD kNoChild = 0xFFFFFFFF;
constexpr std::size_t kIndexNodeSize = 1024, kIndexRootSize = 1046;
constexpr std::size_t kIndexEntryArea = 1012, kIndexKeyMax = 60;
constexpr int kIndexMaxLevels = 8;

// 1 while the index files of the current file are open.
extern BOOL IndexFilesOpen;
// Set each time the index files are opened (the word list then starts
// again at "A").
extern BOOL IndexReopened;
extern HFILE PostingFileHandle;
extern HFILE IndexTreeHandle;
extern DWORD BitmapBlockSize;
extern DWORD PostingFileLength;
extern char PostingFilePath[260];
extern char IndexTreePath[260];

// A copy of one IndexEntry; its key also carries the search key into the
// finds.
struct IndexEntryRecord {
  DWORD rightChild = kNoChild;
  DWORD posting = 0;  // document number (type 1) or first posting block
  BYTE type = 0;      // 1 single document, 2 bitmap, 3 and up list
  char key[kIndexKeyMax + 1] = {};
};

// The path from the root to the current entry: per level the node's
// position and the current entry's number in it (-1 before the first, the
// node's entry count after the last).
struct IndexCursor {
  WORD level = 0;
  std::array<DWORD, kIndexMaxLevels> node{};
  std::array<SHORT, kIndexMaxLevels> entry{};
};

void MakeIndexFileNames();
// Opens and checks both files; 1, or 0 after the message (the window's
// header copy then loses its index).
int OpenIndexFiles();
// Closes an open index, rebuilds the names and opens it again.
int EnsureIndexOpen();
// Opens the index when the header says there is one and it is not open.
BOOL IndexAvailable();
// Closes both index files when they are open, drops the node cache, and
// clears the word-separator set.
void CloseIndexFiles();
// CloseIndexFiles when the index files are open, otherwise nothing.
void CloseIndexIfOpen();

int ReadIndexRoot();
// Makes the node at `position` current for `level`; 1, or -1 after the
// damaged-index message.
int ReadIndexNode(IndexCursor& cursor, int level, DWORD position);
void InitNodeCache();

// Bracket every lookup; the token is 0 when the lock was not obtained.
DWORD LockIndex();
void UnlockIndex(DWORD token);

// The document file position of document `number` (1..IndexedDocCount),
// read from the position table; 1, or -1 (damaged or out of range).
int ReadDocumentPosition(DWORD number, DWORD& position);
// Sets the header's current record position to that of document `number`.
int GetHitDocumentPosition(DWORD number);

// Reads `out.size()` bytes of the posting file at `position`; false when
// they are not all inside the file past its header.
bool ReadPosting(DWORD position, std::span<BYTE> out);

// The tree cursor. First/Last/Next/Prev: 1, -2 at the end (empty tree),
// -1 on a failure. Find: 1 found, 0 not found, -1. In prefix mode the
// found word is the smallest one that begins with the key (a plain
// lower-bound search, right at any depth). FindOrNext: 1 found; else 0 with
// the next greater word in the record, or -2 when there is none.
int IndexFirst(IndexEntryRecord& entry, IndexCursor& cursor);
int IndexLast(IndexEntryRecord& entry, IndexCursor& cursor);
int IndexNext(IndexEntryRecord& entry, IndexCursor& cursor);
int IndexPrev(IndexEntryRecord& entry, IndexCursor& cursor);
int IndexFind(IndexEntryRecord& entry, IndexCursor& cursor, bool exact);
int IndexFindOrNext(IndexEntryRecord& entry, IndexCursor& cursor, bool exact);

// The damaged-index path: the message (once), then the index is closed and
// switched off for the window. Returns -1 for the caller to pass on.
int IndexDamaged();
// "%s - Datensatznummer %ld" in the "Noctil Index" box.
void ShowIndexFileError(int kind, long position);

namespace index_testing {
// Called before every read of the tree file with its position; a false
// answer makes the read short, as a read of a tree another station holds.
using ReadHook = bool (*)(DWORD position);
void SetTreeReadHook(ReadHook hook);
}  // namespace index_testing
