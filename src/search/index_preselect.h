// Pre-selection through the word index: while a query is prepared, the
// words the index can answer are collected with the connectors between
// them, looked up, and combined into the set of candidate documents; the
// document loop then evaluates only those, in document order.
//
// The candidates are never fewer than the documents the full evaluation
// matches: a term the index cannot answer leaves its AND chain, an OR
// chain holding one is dropped whole, and a query the index cannot narrow
// at all (or a damaged index) is scanned document by document.
#pragma once

#include <string_view>

#include "wintypes.h"

// The most terms a query hands to the index.
constexpr int kTermStackSize = 50;
// The longest term the index holds.
constexpr WORD kIndexTermMax = 60;

// The collection pass (driven by StartQuery): Begin before the first term;
// after each term is read, Snapshot takes its state, the caller passes a
// compared field's operands, and Collect decides about the term with the
// connector that then follows.
struct IndexTermSnapshot {
  LPCSTR start = nullptr;
  WORD length = 0;
  BYTE wildcardMask = 7;
  BYTE questionMark = 0;
  BYTE fuzzyLevel = 0;
  BYTE negate = 0;
  BYTE phrase = 0;
  BYTE fieldKind = 0;
  BYTE operatorCode = 0;
  BYTE inFieldMode = 0;
  BYTE linkFollows = 0;
  BYTE calendar = 0;
  BYTE sortSeen = 0;
  BYTE arrow = 0;
};
void BeginIndexCollection();
IndexTermSnapshot SnapshotIndexTerm();
void CollectIndexTerm(const IndexTermSnapshot& term);

// What the evaluation of the collected terms gave.
enum class IndexNarrowing {
  NotUsed,    // no term collected: every document is scanned
  CannotTell, // every term dropped, or an OR overflowed
  Failed,     // a lookup failed (its message was shown)
  Narrowed,   // the candidates are installed
};
struct IndexEvaluation {
  IndexNarrowing result = IndexNarrowing::NotUsed;
  DWORD count = 0;
};
IndexEvaluation EvaluateIndexTerms();

// Whether the current term can be looked up (the term state of the
// scanner: ScanPos, TermLength, WildcardMask, QuestionMark, FuzzyLevel).
int AddIndexTerm();
BOOL IsNoiseWord();
int IndexTermCount();

// Makes the next candidate document current (its first record fetched,
// DocumentStartPos set, the document number counted); false when none is
// left. Deleted documents are passed over.
bool TakeIndexCandidate();
// The candidates from the first again.
void RewindIndexCandidates();

// Whether `key` (an index word) matches the term: "?" stands for one
// character, a missing start or end anchor lets the term lie inside the
// word. Both are compared folded.
bool IndexPatternMatches(std::string_view term, BYTE wildcardMask, std::string_view key);
