// Sets of indexed documents that query terms select: a sorted list of
// document numbers (up to 1,000 from one posting, up to 15,999 from an OR)
// or a bitmap over all IndexedDocCount documents (document d is bit
// (d - 1) mod 8 of byte (d - 1) div 8). Lists run ascending, or descending
// when the "LIFO" setting is 1, so that they can be merged.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "search/word_index.h"
#include "wintypes.h"

struct HitSet {
  enum Kind : WORD { kList = 0, kBitmap = 1 };
  Kind kind = kList;
  DWORD count = 0;
  std::vector<DWORD> list;  // kList: `count` numbers
  std::vector<BYTE> bits;   // kBitmap: 4 x ceil(IndexedDocCount / 32) bytes
  void Clear() {
    kind = kList;
    count = 0;
    list = {};
    bits = {};
  }
};

constexpr DWORD kMaxPostingList = 1000;   // a longer posting becomes a bitmap
constexpr DWORD kMaxOrList = 15999;       // a longer OR of lists overflows
constexpr DWORD kMaxListBlockCount = 16000;

// Lists descend ("LIFO" = 1).
extern BOOL HitListsDescending;
// The document the candidate stepping produced last (0 before the first).
extern DWORD CurrentHitNumber;

// The documents of one term: a whole word (exact) or every word that begins
// with `term` (prefix). 1 done (the set may be empty), 0 the word is not in
// the index, -1 an error (the index is then closed after its message).
int LookupIndexTerm(std::string_view term, bool exact, HitSet& out);

// The documents of every index word that `match` accepts (walking all
// words under one lock), ORed into one bitmap: 1 done (the set may be
// empty), -1 an error.
int ScanIndexWords(const std::function<bool(const char* key)>& match, HitSet& out);

// The number of documents of one index word's posting, from the block
// heads (the bitmap blocks' and list blocks' own counts); -1 when the
// posting is damaged.
long PostingDocumentCount(const IndexEntryRecord& entry);

// AND and OR leave the result in b and consume a. OR of lists returns false
// on overflow (b is then empty): the index cannot answer that query.
void AndHitSets(HitSet& a, HitSet& b);
bool OrHitSets(HitSet& a, HitSet& b);
// The complement relative to all IndexedDocCount documents.
void NegateHitSet(HitSet& set);

void SortDocNumbersUp(DWORD n, DWORD* list);
void SortDocNumbersDown(DWORD n, DWORD* list);

// The pre-selection's result, through which the query steps.
void InstallCandidates(HitSet&& result);
const HitSet& Candidates();
// Next/previous set bit of the installed bitmap from CurrentHitNumber.
BOOL NextBitmapHit();
BOOL PrevBitmapHit();
// Makes the i-th candidate current; 0 past the last.
BOOL NextCandidateDocument(DWORD i);
void FreeWorkBitmap();
