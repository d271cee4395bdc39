// libFuzzer entry point for the word index reader: one input holds the
// header fields the document file gives the index (position table offset,
// document count, stamp, index flags, and a byte of run options) and is
// then split into the tree file (".idx") and the posting file (".dta") of
// the work folder's document file. The index is opened as a query opens it
// and walked: the tree cursor both ways, exact and prefix finds of words
// the walk met and of fixed terms, AND/OR/NOT of the hit sets, the
// candidate stepping over the result and the position table. A damaged
// index must end in its message box (and the index switched off), never in
// a crash, a read outside a buffer or a hang (libFuzzer's -timeout).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kernel_files.h"
#include "search/hit_sets.h"
#include "search/word_index.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/open_file.h"
#include "store/swapmem.h"

namespace {

// The input's head: split point, table offset, document count, stamp (4
// bytes each), the index flags and the option byte (bit 0: lists descend).
constexpr std::size_t kHead = 18;
// Steps of each walk: enough to cross nodes of a small tree, few enough
// that one input stays quick.
constexpr int kSteps = 40;

DWORD Dword(const std::uint8_t* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

// Walks the tree from one end, keeping the keys it meets.
void Walk(bool forward, std::vector<std::string>& keys) {
  IndexEntryRecord e;
  IndexCursor c;
  int r = forward ? IndexFirst(e, c) : IndexLast(e, c);
  for (int i = 0; r == 1 && i < kSteps && IndexFilesOpen; ++i) {
    if (keys.size() < 8) keys.emplace_back(e.key);
    r = forward ? IndexNext(e, c) : IndexPrev(e, c);
  }
}

void Finds(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    for (bool exact : {true, false}) {
      if (!IndexFilesOpen) return;
      IndexEntryRecord e;
      lstrcpyn(e.key, key.c_str(), sizeof e.key);
      IndexCursor c;
      IndexFind(e, c, exact);
      lstrcpyn(e.key, key.c_str(), sizeof e.key);
      IndexCursor c2;
      if (IndexFindOrNext(e, c2, exact) >= 0 && IndexFilesOpen) {
        for (int i = 0; i < 3 && IndexNext(e, c2) == 1; ++i) {
        }
      }
    }
  }
}

// Looks a term up; true with a set.
bool Lookup(const std::string& term, bool exact, HitSet& out) {
  out.Clear();
  return IndexFilesOpen && LookupIndexTerm(term, exact, out) == 1;
}

void Step(HitSet&& result) {
  InstallCandidates(std::move(result));
  DWORD n = Candidates().count;
  for (DWORD i = 0; i < n && i < kSteps; ++i) {
    if (!NextCandidateDocument(i)) break;
    DWORD position = 0;
    if (IndexFilesOpen) ReadDocumentPosition(CurrentHitNumber, position);
  }
  if (Candidates().kind == HitSet::kBitmap) {
    for (int i = 0; i < kSteps && PrevBitmapHit(); ++i) {
    }
  }
}

void Combine(const std::vector<std::string>& keys) {
  std::vector<std::string> terms = keys;
  terms.insert(terms.end(), {"A", "W", "X"});
  for (std::size_t i = 0; i + 1 < terms.size() && IndexFilesOpen; ++i) {
    HitSet a, b;
    if (!Lookup(terms[i], i % 2 == 0, a) || !Lookup(terms[i + 1], false, b)) continue;
    HitSet a2 = a, b2 = b;
    AndHitSets(a, b);
    Step(std::move(b));
    if (OrHitSets(a2, b2)) {
      HitSet c = b2;
      NegateHitSet(c);
      Step(std::move(c));
      Step(std::move(b2));
    }
  }
  // Every word that begins with its first letter, as a pattern term scans.
  if (IndexFilesOpen && !keys.empty()) {
    HitSet all;
    char first = keys.front().empty() ? 'A' : keys.front()[0];
    if (ScanIndexWords([first](const char* key) { return key[0] == first; }, all) == 1) Step(std::move(all));
  }
  for (const std::string& key : keys) {
    if (!IndexFilesOpen) break;
    IndexEntryRecord e;
    IndexCursor c;
    lstrcpyn(e.key, key.c_str(), sizeof e.key);
    if (IndexFind(e, c, true) == 1 && IndexFilesOpen) PostingDocumentCount(e);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHead) return 0;
  fuzz::StartFileEngine();
  fuzz::ForgetRecordedBoxes();
  std::size_t rest = size - kHead;
  std::size_t split = rest == 0 ? 0 : Dword(data) % (rest + 1);
  const std::uint8_t* body = data + kHead;
  fuzz::WriteWorkFile("input.idx", body, split);
  fuzz::WriteWorkFile("input.dta", body + split, rest - split);
  std::string doc = fuzz::WorkDirectory() + "input.qel";
  fuzz::BeginDocumentFile(doc);
  SetHeaderDword(index_field::kTableOffset, Dword(data + 4));
  SetHeaderDword(index_field::kDocCount, Dword(data + 8));
  SetHeaderDword(index_field::kStamp, Dword(data + 12));
  SetHeaderByte(index_field::kFlags, data[16]);
  HitListsDescending = data[17] & 1;
  Catch(RecoveryPoint);
  try {
    if (IndexAvailable()) {
      std::vector<std::string> keys;
      Walk(true, keys);
      Walk(false, keys);
      Finds(keys);
      Combine(keys);
    }
  } catch (const platform::ThrowSignal&) {
    // A failure that ends at the program's recovery point ends here.
  }
  CloseIndexIfOpen();
  FreeWorkBitmap();
  HitListsDescending = 0;
  return 0;
}
