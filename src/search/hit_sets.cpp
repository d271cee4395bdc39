// Hit sets of the word index (see hit_sets.h). Every posting read is
// checked: blocks inside the posting file, list counts within their block,
// bitmap pieces within the bitmap, chains bounded by the blocks the file
// can hold, document numbers within 1..IndexedDocCount. A damaged posting
// ends in the damaged-index message and an error result.
#include "search/hit_sets.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "byte_reader.h"
#include "search/word_index.h"
#include "store/charutil.h"
#include "store/docfile.h"

// Turns index postings into document sets, combines them and steps through the result. Lookups and
// scans hold the index lock while they read postings; short exact postings stay sorted lists,
// while long ones, prefixes and scans are built in a bitmap and counted at the end. AND, OR and
// NOT then work on the sets in memory, moving storage between them instead of copying.
// InstallCandidates takes the final set, and the stepping functions walk it from CurrentHitNumber.
// The sort direction must stay the same from building to stepping, because list merges and the
// bitmap walk both depend on it.
BOOL HitListsDescending = 0;
// For a bitmap this is also the cursor: the next step searches from here, so changing it moves the
// walk.
DWORD CurrentHitNumber = 0;

namespace {

HitSet CandidateSet;
// The one bitmap in which sets are built; its storage is reused.
std::vector<BYTE> WorkBitmap;

DWORD DocCount() { return HeaderDword(index_field::kDocCount); }
// Rounded up to whole 32-bit groups: 33 documents give (33 + 31) / 32 = 2 groups, so 8 bytes. The
// spare bits at the end must stay clear, or CountBits would count them.
std::size_t BitmapBytes() { return 4 * ((static_cast<std::size_t>(DocCount()) + 31) / 32); }

bool Before(DWORD a, DWORD b) { return HitListsDescending ? a > b : a < b; }

// A fresh zeroed bitmap for all documents, taking the work storage.
std::vector<BYTE> TakeWorkBitmap() {
  // Moving the storage out means that a second bitmap taken meanwhile gets its own memory, not a
  // shared one.
  std::vector<BYTE> out = std::move(WorkBitmap);
  WorkBitmap = {};
  out.assign(BitmapBytes(), 0);
  return out;
}
void GiveBackStorage(std::vector<BYTE>&& bits) {
  // Only the larger buffer is kept. When the test fails, `bits` is not moved from and stays with
  // the caller.
  if (WorkBitmap.capacity() < bits.capacity()) WorkBitmap = std::move(bits);
}

bool TestBit(const std::vector<BYTE>& bits, DWORD d) {
  // Zero is ruled out first because d - 1 would wrap; numbers past the bitmap count as not set.
  return d >= 1 && (d - 1) / 8 < bits.size() && (bits[(d - 1) / 8] >> ((d - 1) % 8)) & 1;
}
// 1 when the bit was clear before.
int SetBit(std::vector<BYTE>& bits, DWORD d) {
  // No range check here: callers make sure that d is at least 1 and inside the bitmap. Document 10
  // is byte 9 / 8 = 1, mask 1 << 1 = 2.
  BYTE& b = bits[(d - 1) / 8];
  BYTE m = static_cast<BYTE>(1u << ((d - 1) % 8));
  if (b & m) return 0;
  b |= m;
  return 1;
}

DWORD CountBits(const std::vector<BYTE>& bits) {
  DWORD n = 0;
  for (BYTE b : bits) n += static_cast<DWORD>(std::popcount(b));
  return n;
}

// The most blocks a chain can have: one per 8 bytes of the posting file.
DWORD ChainLimit() { return PostingFileLength / 8 + 1; }

// Reads a list chain from `position`, calling `each` for every document
// number; false on damage.
template <typename F>
bool ReadListChain(DWORD position, F&& each) {
  // Numbers before the damaged spot have already been passed to `each` when this returns false, so
  // callers must throw away what they gathered. Position 0 is an empty chain and succeeds.
  std::vector<BYTE> block;
  for (DWORD steps = 0; position != 0; ++steps) {
    if (steps > ChainLimit()) return false;
    std::array<BYTE, 8> head{};
    if (!ReadPosting(position, head)) return false;
    ByteReader r(head);
    DWORD next = r.U32();
    WORD capacity = r.U16();
    WORD count = r.U16();
    // Checked before the resize, so a damaged count cannot ask for more than 4 x 16000 bytes.
    if (count > capacity || count > kMaxListBlockCount) return false;
    block.resize(4u * count);
    if (!ReadPosting(position + 8, block)) return false;
    ByteReader numbers(block);
    for (WORD i = 0; i < count; ++i) {
      DWORD d = numbers.U32();
      if (d == 0 || d > DocCount()) return false;
      each(d);
    }
    if (next == position) return false;
    position = next;
  }
  return true;
}

// ORs a bitmap chain into `bits`; false on damage.
bool OrBitmapChain(DWORD position, std::vector<BYTE>& bits) {
  // `at` is where the current block's bytes begin in the whole bitmap; each block continues where
  // the one before ended.
  std::size_t at = 0;
  std::vector<BYTE> data;
  for (DWORD steps = 0; position != 0; ++steps) {
    if (steps > ChainLimit()) return false;
    std::array<BYTE, 12> head{};
    if (!ReadPosting(position, head)) return false;
    ByteReader r(head);
    DWORD next = r.U32();
    r.U32();  // the stored set-bit count; the bits themselves are counted
    DWORD size = r.U32();
    // `at` never exceeds bits.size(), so the subtraction cannot wrap, and the OR loop below stays
    // inside `bits`.
    if (size > bits.size() - at) return false;
    if (steps == 0 && next != 0 && size != BitmapBlockSize) return false;
    data.resize(size);
    if (!ReadPosting(position + 12, data)) return false;
    for (DWORD i = 0; i < size; ++i) bits[at + i] |= data[i];
    at += size;
    if (next == position) return false;
    position = next;
  }
  // Bits past the last document are not documents.
  DWORD n = DocCount();
  for (DWORD d = n + 1; d <= bits.size() * 8; ++d) bits[(d - 1) / 8] &= static_cast<BYTE>(~(1u << ((d - 1) % 8)));
  return true;
}

void SortList(std::vector<DWORD>& list) {
  if (HitListsDescending) SortDocNumbersDown(static_cast<DWORD>(list.size()), list.data());
  else SortDocNumbersUp(static_cast<DWORD>(list.size()), list.data());
  // unique only removes neighbours, so it has to follow the sort. Callers take the count
  // afterwards.
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

void MakeBitmap(HitSet& set, std::vector<BYTE>&& bits) {
  set.Clear();
  // The count comes from the bits, so a document set by several words counts once. An empty result
  // becomes an empty list set and its storage returns to the work bitmap.
  set.count = CountBits(bits);
  if (set.count == 0) {
    GiveBackStorage(std::move(bits));
    return;
  }
  set.kind = HitSet::kBitmap;
  set.bits = std::move(bits);
}

// ORs one word's posting into `bits`; false on damage.
bool OrPosting(const IndexEntryRecord& e, std::vector<BYTE>& bits) {
  if (e.type == 1) {
    if (e.posting == 0 || e.posting > DocCount()) return false;
    SetBit(bits, e.posting);
    return true;
  }
  if (e.type == 2) return OrBitmapChain(e.posting, bits);
  return ReadListChain(e.posting, [&](DWORD d) { SetBit(bits, d); });
}

int LookupLocked(std::string_view term, bool exact, HitSet& out) {
  IndexEntryRecord e;
  std::size_t n = std::min(term.size(), kIndexKeyMax);
  for (std::size_t i = 0; i < n; ++i) e.key[i] = static_cast<char>(UpperChar(static_cast<BYTE>(term[i])));
  e.key[n] = 0;
  // IndexNext overwrites e while walking, so the folded key is copied here for the prefix
  // comparison.
  const std::string key(e.key);
  IndexCursor cursor;
  int r = IndexFind(e, cursor, exact);
  if (r != 1) return r;
  if (exact) {
    if (e.type == 1) {
      if (e.posting == 0 || e.posting > DocCount()) return IndexDamaged();
      out.list = {e.posting};
      out.count = 1;
      return 1;
    }
    if (e.type >= 3) {
      std::vector<DWORD> list;
      bool ok = ReadListChain(e.posting, [&](DWORD d) { list.push_back(d); });
      if (!ok) return IndexDamaged();
      // The limit applies to the numbers as read, before duplicates are removed; above it the
      // bitmap absorbs the duplicates.
      if (list.size() <= kMaxPostingList) {
        SortList(list);
        out.count = static_cast<DWORD>(list.size());
        out.list = std::move(list);
        return 1;
      }
      std::vector<BYTE> bits = TakeWorkBitmap();
      for (DWORD d : list) SetBit(bits, d);
      MakeBitmap(out, std::move(bits));
      return 1;
    }
  }
  // A bitmap posting, or every word that begins with the key.
  std::vector<BYTE> bits = TakeWorkBitmap();
  for (;;) {
    if (!OrPosting(e, bits)) {
      GiveBackStorage(std::move(bits));
      return IndexDamaged();
    }
    if (exact) break;
    int next = IndexNext(e, cursor);
    if (next == -1) {
      GiveBackStorage(std::move(bits));
      return -1;
    }
    // The walk relies on words with a common beginning standing together in the index: the first
    // word that does not begin with the key ends it.
    if (next != 1 || std::strncmp(e.key, key.c_str(), key.size()) != 0) break;
  }
  MakeBitmap(out, std::move(bits));
  return 1;
}

// Keeps the numbers of `list` whose bit is set; order kept.
void FilterList(std::vector<DWORD>& list, const std::vector<BYTE>& bits) {
  std::erase_if(list, [&](DWORD d) { return !TestBit(bits, d); });
}

}  // namespace

int LookupIndexTerm(std::string_view term, bool exact, HitSet& out) {
  out.Clear();
  if (!IndexAvailable()) return -1;
  DWORD token = LockIndex();
  if (token == 0) return -1;
  // All the returns of LookupLocked come back through here, so the lock is released on each path.
  int r = LookupLocked(term, exact, out);
  UnlockIndex(token);
  if (r != 1) out.Clear();
  return r;
}

long PostingDocumentCount(const IndexEntryRecord& e) {
  if (e.type == 1) return e.posting >= 1 && e.posting <= DocCount() ? 1 : -1;
  const bool bitmap = e.type == 2;
  DWORD position = e.posting;
  long total = 0;
  for (DWORD steps = 0; position != 0; ++steps) {
    if (steps > ChainLimit()) return -1;
    std::array<BYTE, 8> head{};
    if (!ReadPosting(position, head)) return -1;
    ByteReader r(head);
    const DWORD next = r.U32();
    DWORD count;
    if (bitmap) {
      // In a bitmap block the second dword is the set-bit count; a list block holds two words
      // there, capacity and count.
      count = r.U32();
    } else {
      const WORD capacity = r.U16();
      count = r.U16();
      if (count > capacity) return -1;
    }
    total += count;
    if (total > static_cast<long>(DocCount()) * (steps + 1) || next == position) return -1;
    position = next;
  }
  return total;
}

int ScanIndexWords(const std::function<bool(const char* key)>& match, HitSet& out) {
  out.Clear();
  if (!IndexAvailable()) return -1;
  DWORD token = LockIndex();
  if (token == 0) return -1;
  std::vector<BYTE> bits = TakeWorkBitmap();
  IndexEntryRecord e;
  IndexCursor cursor;
  int r = IndexFirst(e, cursor);
  int result = 1;
  // Every word is visited once: the walk cannot be longer than the words
  // the tree file can hold.
  const std::size_t limit = static_cast<std::size_t>(HeaderDword(index_field::kTableOffset)) / 6 + 2;
  for (std::size_t steps = 0; r == 1 && steps < limit; ++steps) {
    // `match` runs first, so postings of rejected words are never read.
    if (match(e.key) && !OrPosting(e, bits)) {
      result = IndexDamaged();
      break;
    }
    r = IndexNext(e, cursor);
  }
  if (r == -1) result = -1;
  UnlockIndex(token);
  if (result != 1) {
    GiveBackStorage(std::move(bits));
    return -1;
  }
  MakeBitmap(out, std::move(bits));
  return 1;
}

void AndHitSets(HitSet& a, HitSet& b) {
  if (a.count == 0 || b.count == 0) {
    a.Clear();
    b.Clear();
    return;
  }
  if (a.kind == HitSet::kBitmap && b.kind == HitSet::kBitmap) {
    // The result is built in b's own storage; it stays a bitmap however few documents remain.
    for (std::size_t i = 0; i < b.bits.size() && i < a.bits.size(); ++i) b.bits[i] &= a.bits[i];
    b.count = CountBits(b.bits);
  } else if (a.kind == HitSet::kBitmap) {
    FilterList(b.list, a.bits);
    b.count = static_cast<DWORD>(b.list.size());
  } else if (b.kind == HitSet::kBitmap) {
    FilterList(a.list, b.bits);
    // b has to change from bitmap to list, so a fresh set replaces it whole, kind included.
    HitSet result;
    result.list = std::move(a.list);
    result.count = static_cast<DWORD>(result.list.size());
    b = std::move(result);
  } else {
    std::vector<DWORD> out;
    std::size_t i = 0, j = 0;
    // Both lists must be sorted in the direction Before uses. Ascending {2, 5, 9} and {5, 7, 9}
    // skip 2 and 7 and give {5, 9}.
    while (i < a.list.size() && j < b.list.size()) {
      if (a.list[i] == b.list[j]) {
        out.push_back(a.list[i]);
        ++i, ++j;
      } else if (Before(a.list[i], b.list[j])) {
        ++i;
      } else {
        ++j;
      }
    }
    b.list = std::move(out);
    b.count = static_cast<DWORD>(b.list.size());
  }
  a.Clear();
  if (b.count == 0) b.Clear();
}

bool OrHitSets(HitSet& a, HitSet& b) {
  if (a.count == 0) {
    a.Clear();
    return true;
  }
  if (b.count == 0) {
    b = std::move(a);
    a.Clear();
    return true;
  }
  if (a.kind == HitSet::kBitmap || b.kind == HitSet::kBitmap) {
    HitSet& map = a.kind == HitSet::kBitmap ? a : b;
    HitSet& other = a.kind == HitSet::kBitmap ? b : a;
    // The bits are moved out before a and b are cleared, since `map` may be either of them.
    std::vector<BYTE> bits = std::move(map.bits);
    if (other.kind == HitSet::kBitmap) {
      for (std::size_t i = 0; i < bits.size() && i < other.bits.size(); ++i) bits[i] |= other.bits[i];
    } else {
      for (DWORD d : other.list)
        if (d >= 1 && (d - 1) / 8 < bits.size()) SetBit(bits, d);
    }
    a.Clear();
    MakeBitmap(b, std::move(bits));
    return true;
  }
  std::vector<DWORD> out;
  out.reserve(std::min<std::size_t>(a.list.size() + b.list.size(), kMaxOrList));
  std::size_t i = 0, j = 0;
  while (i < a.list.size() || j < b.list.size()) {
    DWORD next;
    if (j == b.list.size() || (i < a.list.size() && Before(a.list[i], b.list[j]))) {
      next = a.list[i++];
    } else if (i == a.list.size() || Before(b.list[j], a.list[i])) {
      next = b.list[j++];
    } else {
      next = a.list[i++];
      // Equal numbers advance both lists but are stored once: {2, 5} and {2, 7} give {2, 5, 7}.
      ++j;
    }
    // Tested before the push, so exactly kMaxOrList distinct numbers still fit and one more
    // overflows.
    if (out.size() >= kMaxOrList) {
      a.Clear();
      b.Clear();
      return false;
    }
    out.push_back(next);
  }
  a.Clear();
  b.Clear();
  b.count = static_cast<DWORD>(out.size());
  b.list = std::move(out);
  return true;
}

void NegateHitSet(HitSet& set) {
  std::vector<BYTE> bits;
  if (set.kind == HitSet::kBitmap) {
    bits = std::move(set.bits);
  } else {
    bits = TakeWorkBitmap();
    for (DWORD d : set.list)
      if (d >= 1 && d <= DocCount()) SetBit(bits, d);
  }
  bits.resize(BitmapBytes(), 0);
  for (BYTE& b : bits) b = static_cast<BYTE>(~b);
  DWORD n = DocCount();
  // Inverting also sets the spare bits. With 10 documents the bitmap has 32 bits, so 11 to 32 are
  // cleared; otherwise the complement of {3} would count 31 instead of 9.
  for (std::size_t d = static_cast<std::size_t>(n) + 1; d <= bits.size() * 8; ++d)
    bits[(d - 1) / 8] &= static_cast<BYTE>(~(1u << ((d - 1) % 8)));
  MakeBitmap(set, std::move(bits));
}

namespace {

template <typename Less>
void ShellSort(DWORD n, DWORD* list, Less less) {
  DWORD gap = 1;
  if (n >= 6) {
    DWORD p = 1;
    while (p < n) p <<= 1;
    // Gaps have the form 2^k - 1 and halve down to 1: n = 20 gives p = 32 and gaps 15, 7, 3, 1.
    // The last pass, with gap 1, is a plain insertion sort and completes the order.
    gap = p / 2 - 1;
  }
  for (; gap >= 1; gap /= 2) {
    for (DWORD i = gap; i < n; ++i) {
      for (DWORD j = i; j >= gap && less(list[j], list[j - gap]); j -= gap) std::swap(list[j], list[j - gap]);
    }
  }
}

}  // namespace

void SortDocNumbersUp(DWORD n, DWORD* list) { ShellSort(n, list, [](DWORD a, DWORD b) { return a < b; }); }
void SortDocNumbersDown(DWORD n, DWORD* list) { ShellSort(n, list, [](DWORD a, DWORD b) { return a > b; }); }

void InstallCandidates(HitSet&& result) {
  CandidateSet = std::move(result);
  // The move leaves the old count and kind in `result`; clearing makes it a proper empty set.
  result.Clear();
  // Starts just outside the range on the side the walk begins: with 50 documents a descending walk
  // starts at 51 and tests 50 first.
  CurrentHitNumber = HitListsDescending ? DocCount() + 1 : 0;
}

const HitSet& Candidates() { return CandidateSet; }

BOOL NextBitmapHit() {
  const auto& bits = CandidateSet.bits;
  DWORD n = DocCount();
  for (DWORD d = CurrentHitNumber + 1; d <= n && (d - 1) / 8 < bits.size();) {
    // At the first document of a byte whose bits are all clear, the whole byte is skipped.
    if ((d - 1) % 8 == 0 && bits[(d - 1) / 8] == 0) {
      d += 8;
      continue;
    }
    if (TestBit(bits, d)) {
      CurrentHitNumber = d;
      return 1;
    }
    ++d;
  }
  return 0;
}

BOOL PrevBitmapHit() {
  const auto& bits = CandidateSet.bits;
  if (CurrentHitNumber == 0) return 0;
  for (DWORD d = std::min<DWORD>(CurrentHitNumber - 1, DocCount()); d >= 1; --d) {
    if (d % 8 == 0 && (d - 1) / 8 < bits.size() && bits[(d - 1) / 8] == 0) {
      // With the loop's own --d this makes 8: from 16 on to 8, the last document of the byte
      // below.
      d -= 7;
      continue;
    }
    if (TestBit(bits, d)) {
      CurrentHitNumber = d;
      return 1;
    }
  }
  return 0;
}

BOOL NextCandidateDocument(DWORD i) {
  if (i >= CandidateSet.count) return 0;
  // For a bitmap, i only bounds the number of steps; the position comes from CurrentHitNumber, so
  // calls must run in sequence. A list is indexed by i directly.
  if (CandidateSet.kind == HitSet::kBitmap) return HitListsDescending ? PrevBitmapHit() : NextBitmapHit();
  if (i >= CandidateSet.list.size()) return 0;
  CurrentHitNumber = CandidateSet.list[i];
  return 1;
}

void FreeWorkBitmap() {
  WorkBitmap = {};
  CandidateSet.Clear();
}
