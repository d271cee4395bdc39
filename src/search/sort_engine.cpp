// The sort engine (see sort_engine.h): records collected in the work file,
// a batch sorted in memory by a Shell sort over record offsets, sorted runs
// written when the batch outgrows the sort area, the runs merged pairwise
// through two windows of kSortWindowSize bytes, and the sorted delivery.
#include "search/sort_engine.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "search/engine_internal.h"
#include "search/sort_work.h"
#include "shell/message_helpers.h"
#include "shell/startup_tables.h"
#include "shell/statusline.h"
#include "store/docformat.h"
#include "store/navigation.h"
#include "store/record_cache.h"
#include "windows.h"

BYTE SortFlags = 0;
DWORD SortAreaSize = kDefaultSortAreaSize;
DWORD SortCount = 0;
DWORD SortMemUsed = 0;
WORD SortRunCount = 0;
DWORD RunRecordsLeft = 0;
DWORD EndOfRuns = 0;
LPCSTR QueryAfterSort = nullptr;

namespace {

// The current batch as read back from the work file, and the offsets of
// its records' key parts in sorted order.
std::vector<BYTE> gArea;
std::vector<DWORD> gKeys;
std::vector<DWORD> gKeyLengths;
DWORD gDeliverIndex = 0;
// Bytes of the current batch in the work file and its buffer.
DWORD gWorkBytes = 0;
// The record being built: its length so far, its key count and whether the
// last key was descending.
std::size_t gRecordLength = 0;
int gRecordKeys = 0;
bool gLastDescending = false;
// The position in the run output file of the next byte appended.
DWORD gRunOutPos = 0;

void PutLe(BYTE* p, DWORD v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
DWORD GetLe(const BYTE* p, int n) {
  DWORD v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The order of two records (each `length` bytes with its NUL) by their
// key parts; both end in a NUL, so they compare up to the shorter one's.
int CompareRecords(const BYTE* a, std::size_t lengthA, const BYTE* b, std::size_t lengthB) {
  a += kSortRecordHeadSize;
  b += kSortRecordHeadSize;
  const std::size_t n = std::min(lengthA, lengthB) - kSortRecordHeadSize;
  if (n > 8) {
    // The first eight bytes of both keys as big-endian numbers.
    std::uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if constexpr (std::endian::native == std::endian::little) {
      x = __builtin_bswap64(x);
      y = __builtin_bswap64(y);
    }
    if (x != y) return x < y ? -1 : 1;
    return std::memcmp(a + 8, b + 8, n - 8);
  }
  return std::memcmp(a, b, n);
}

void FailFileAccess() {
  SetMessageText(kSortFileOpenError);
  CommandError = kCmdSyntax;
}

int WorkAppend(const BYTE* bytes, std::size_t n) {
  if (!AppendWorkBytes(bytes, n)) return 0;
  gWorkBytes += static_cast<DWORD>(n);
  gRecordLength += n;
  return 1;
}

int RunAppend(const BYTE* bytes, std::size_t n) {
  if (!AppendRunBytes(bytes, n)) return 0;
  gRunOutPos += static_cast<DWORD>(n);
  return 1;
}

// Appends the u32 placeholder of a run; its position in `start`.
int WriteRunHeader(DWORD* start) {
  *start = gRunOutPos;
  const BYTE zero[4] = {};
  return RunAppend(zero, 4);
}

// The run that began at `start` ends here: its u32 gets the position after
// it. The run buffer has been flushed.
int PatchRunLength(DWORD start) {
  BYTE end[4];
  PutLe(end, gRunOutPos, 4);
  if (_llseek(RunOutputFile, static_cast<LONG>(start), FILE_BEGIN) != static_cast<LONG>(start) ||
      _lwrite(RunOutputFile, end, 4) != 4 ||
      _llseek(RunOutputFile, static_cast<LONG>(gRunOutPos), FILE_BEGIN) !=
          static_cast<LONG>(gRunOutPos)) {
    FailFileAccess();
    return 0;
  }
  EndOfRuns = gRunOutPos;
  return 1;
}

// One run of a run file read through a window: a record counts as present
// only when its NUL lies within kSortWindowSize bytes of its start;
// otherwise the window is refilled from the record's start with up to
// kSortReadSize bytes of the run.
struct RunReader {
  HFILE file = 0;
  DWORD next = 0;  // file offset of the current record
  DWORD end = 0;   // file offset after the run
  DWORD windowStart = 0;
  std::size_t windowLength = 0;
  std::size_t currentLength = 0;  // of the record at `next`, 0: not found yet
  std::vector<BYTE> window;

  // Reads the run's u32 at `start`; 0 when it does not lie within the runs.
  int Open(HFILE f, DWORD start) {
    file = f;
    windowLength = 0;
    currentLength = 0;
    window.resize(kSortReadSize);
    BYTE head[4];
    if (_llseek(file, static_cast<LONG>(start), FILE_BEGIN) != static_cast<LONG>(start) ||
        _lread(file, head, 4) != 4)
      return 0;
    end = GetLe(head, 4);
    next = windowStart = start + 4;
    return end >= next && end <= EndOfRuns;
  }

  // The length (with its NUL) of a record starting at window offset `off`,
  // or 0 when its NUL is not within the window and the record's bytes.
  std::size_t FindEnd(std::size_t off) const {
    const std::size_t limit = std::min(windowLength, off + kSortWindowSize);
    if (off + kSortRecordHeadSize >= limit) return 0;
    const BYTE* start = window.data() + off;
    const void* nul = std::memchr(start + kSortRecordHeadSize, 0, limit - off - kSortRecordHeadSize);
    return nul ? static_cast<std::size_t>(static_cast<const BYTE*>(nul) - start) + 1 : 0;
  }

  // 1 with the current record, 0 at the run's end, -1 when it cannot be
  // read.
  int Current(const BYTE** record, std::size_t* length) {
    if (next >= end) return 0;
    if (!currentLength) {
      std::size_t off = next - windowStart;
      currentLength = next >= windowStart ? FindEnd(off) : 0;
      if (!currentLength) {
        const std::size_t n = std::min<std::size_t>(kSortReadSize, end - next);
        windowStart = next;
        windowLength = 0;
        if (_llseek(file, static_cast<LONG>(next), FILE_BEGIN) != static_cast<LONG>(next) ||
            _lread(file, window.data(), static_cast<UINT>(n)) != n)
          return -1;
        windowLength = n;
        // Records are cut to the window when they are built, so a record
        // without its NUL in a full window is damage, never a reason to
        // loop.
        currentLength = FindEnd(0);
        if (!currentLength) return -1;
      }
    }
    *record = window.data() + (next - windowStart);
    *length = currentLength;
    return 1;
  }
  void Advance(std::size_t length) {
    next += static_cast<DWORD>(length);
    currentLength = 0;
  }
};

RunReader gRuns[2];
bool gDeliverFromRun = false;
bool gCollectionEnded = false;

int MergeFailed() {
  if (CommandError != kCmdSyntax) FailFileAccess();
  return 1;
}

}  // namespace

int BeginSortRecord(DWORD position, DWORD number, WORD length) {
  if (SortCount && SortMemUsed + kSortBatchHeadroom > SortAreaSize) {
    if (FlushSortedRun(0)) return 0;
    SortFlags |= kSortRunMode;
    SortMemUsed = 0;
    WorkBufferFill = 0;
  } else if (SortCount == 0 && !(SortFlags & kSortRunMode)) {
    SortMemUsed = 0;
    WorkBufferFill = 0;
    gWorkBytes = 0;
    if (!SortWorkFile) {
      SortWorkFile = CreateWorkFile(SortWorkFileNames[0]);
      if (SortWorkFile == HFILE_ERROR) {
        SortWorkFile = 0;
        return 0;
      }
    }
  }
  ++SortCount;
  BYTE head[kSortRecordHeadSize];
  PutLe(head, position, 4);
  PutLe(head + 4, number, 4);
  PutLe(head + 8, length, 2);
  gRecordLength = 0;
  gRecordKeys = 0;
  gLastDescending = false;
  if (!WorkAppend(head, sizeof head)) return 0;
  SortMemUsed += kSortRecordOverhead;
  return 1;
}

int AppendSortKey(const BYTE* key, std::size_t length, BOOL descending) {
  // The NUL always fits: a record never grows beyond the merge window.
  auto room = [] { return kSortWindowSize - 1 - gRecordLength; };
  if (gRecordKeys > 0) {
    if (room() == 0) return 1;
    const BYTE separator = gLastDescending ? 0xFF : 0x01;
    if (!WorkAppend(&separator, 1)) return 0;
    ++SortMemUsed;
  }
  ++gRecordKeys;
  gLastDescending = descending != 0;
  length = std::min(length, room());
  const bool collate = CollationTable[0] != 0;
  if (!collate && !descending && LeadingBytesFrom(key, length, 32, 0) == length) {
    // The key's bytes as they stand.
    if (!WorkAppend(key, length)) return 0;
    SortMemUsed += static_cast<DWORD>(length);
    return 1;
  }
  BYTE chunk[256];
  while (length) {
    const std::size_t n = std::min(length, sizeof chunk);
    for (std::size_t i = 0; i < n; ++i) {
      BYTE c = std::max<BYTE>(key[i], 32);
      if (collate) c = CollationTable[c - 32];
      if (descending) {
        c ^= 0xFF;
        if (c == 0) c = 1;
      }
      chunk[i] = c;
    }
    if (!WorkAppend(chunk, n)) return 0;
    SortMemUsed += static_cast<DWORD>(n);
    key += n;
    length -= n;
  }
  return 1;
}

int EndSortRecord() {
  // A descending last key is closed by 0xFF as a descending key before a
  // later key is, so that it sorts after its own extensions too (Abc
  // before Ab); no complemented key byte is above 0xFE.
  if (gLastDescending && gRecordLength < kSortWindowSize - 1) {
    const BYTE close = 0xFF;
    if (!WorkAppend(&close, 1)) return 0;
    ++SortMemUsed;
  }
  const BYTE nul = 0;
  return WorkAppend(&nul, 1);
}

namespace {

// A record of the batch as the sort sees it: the first eight key bytes as
// a big-endian number (zero-filled after the key's end), the offset of the
// key part in the area, the key's length without its NUL and the
// record's place in the batch.
struct BatchKey {
  std::uint64_t prefix;
  DWORD key;
  DWORD length;
  DWORD arrival;  // the record's place in the batch
};
std::vector<BatchKey> gBatch;
std::vector<BatchKey> gSpare;  // the other half of the prefix passes
std::vector<std::uint64_t> gRanked;

// The key-part order: negative, 0 or positive as `a` sorts before, equal
// to or after `b` (the unsigned byte-string order of the NUL-terminated
// key parts).
int CompareBatchKeys(const BYTE* base, const BatchKey& a, const BatchKey& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
  // Equal prefixes that hold a key's end hold both ends: key bytes are
  // never 0.
  if (a.length < 8) return 0;
  return std::memcmp(base + a.key + 8, base + b.key + 8, std::min(a.length, b.length) - 8 + 1);
}

// The batch's Shell sort over `items`: the first gap is 1 up to five
// items, otherwise half the smallest power of two not below the count,
// minus 1, then halved down to 1; an item moves down while its
// predecessor at distance gap is strictly greater by `greater`.
template <typename T, typename Greater>
void ShellSort(std::vector<T>& items, Greater greater) {
  const std::size_t n = items.size();
  std::size_t gap = 1;
  if (n > 5) {
    std::size_t power = 1;
    while (power < n) power <<= 1;
    gap = power / 2 - 1;
  }
  for (;;) {
    for (std::size_t i = gap; i < n; ++i) {
      for (std::size_t j = i; j >= gap && greater(items[j - gap], items[j]); j -= gap)
        std::swap(items[j - gap], items[j]);
    }
    if (gap <= 1) break;
    gap /= 2;
  }
}

// Puts `keys` in key order: by their prefixes, a digit at a time from the
// lowest (each pass keeps the order of the one before, and a digit that
// all prefixes share needs none), then each group of equal prefixes by
// the rest of its keys.
void SortByKey(const BYTE* base, std::vector<BatchKey>& keys) {
  const std::size_t n = keys.size();
  if (n < 64) {
    std::sort(keys.begin(), keys.end(), [base](const BatchKey& a, const BatchKey& b) {
      return CompareBatchKeys(base, a, b) < 0;
    });
    return;
  }
  // Six passes of 11 bits each (the last one of 9).
  constexpr int kDigitBits = 11;
  constexpr int kPasses = (64 + kDigitBits - 1) / kDigitBits;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  const auto digit = [](std::uint64_t prefix, int pass) {
    return static_cast<std::size_t>((prefix >> (kDigitBits * pass)) & (kDigits - 1));
  };
  std::vector<BatchKey>& spare = gSpare;
  spare.resize(n);
  std::vector<DWORD> counts(kPasses * kDigits, 0);
  for (const BatchKey& k : keys)
    for (int pass = 0; pass < kPasses; ++pass) ++counts[pass * kDigits + digit(k.prefix, pass)];
  for (int pass = 0; pass < kPasses; ++pass) {
    DWORD* c = counts.data() + pass * kDigits;
    if (c[digit(keys[0].prefix, pass)] == n) continue;
    DWORD sum = 0;
    for (std::size_t d = 0; d < kDigits; ++d) {
      const DWORD here = c[d];
      c[d] = sum;
      sum += here;
    }
    for (const BatchKey& k : keys) spare[c[digit(k.prefix, pass)]++] = k;
    keys.swap(spare);
  }
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && keys[j].prefix == keys[i].prefix) ++j;
    if (j - i > 1 && keys[i].length >= 8)
      std::sort(keys.begin() + static_cast<std::ptrdiff_t>(i),
                keys.begin() + static_cast<std::ptrdiff_t>(j),
                [base](const BatchKey& a, const BatchKey& b) {
                  return CompareBatchKeys(base, a, b) < 0;
                });
    i = j;
  }
}

}  // namespace

int SortBatch() {
  if (!FlushWorkBuffer()) return 0;
  gArea.resize(gWorkBytes);
  gKeys.clear();
  gKeyLengths.clear();
  gBatch.clear();
  gDeliverIndex = 0;
  if (_llseek(SortWorkFile, 0, FILE_BEGIN) != 0 ||
      _lread(SortWorkFile, gArea.data(), gWorkBytes) != gWorkBytes) {
    FailFileAccess();
    return 0;
  }
  const BYTE* base = gArea.data();
  gBatch.reserve(SortCount);
  std::size_t off = 0;
  for (DWORD i = 0; i < SortCount; ++i) {
    if (off + kSortRecordHeadSize >= gArea.size()) break;
    const BYTE* key = base + off + kSortRecordHeadSize;
    const BYTE* nul =
        static_cast<const BYTE*>(std::memchr(key, 0, gArea.size() - off - kSortRecordHeadSize));
    if (!nul) break;
    const auto length = static_cast<DWORD>(nul - key);
    std::uint64_t prefix = 0;
    for (DWORD b = 0; b < 8; ++b) prefix = (prefix << 8) | (b < length ? key[b] : 0);
    gBatch.push_back({prefix, static_cast<DWORD>(off + kSortRecordHeadSize), length, i});
    off = static_cast<std::size_t>(nul - base) + 1;
  }
  if (gBatch.size() != SortCount) {
    FailFileAccess();
    return 0;
  }
  // The order is the Shell sort's. Where all keys differ, that is the one
  // key order, which a faster sort finds as well. Where some are equal,
  // the Shell sort decides how they come out: it runs again over the keys'
  // ranks in arrival order, which compare as the keys do.
  const std::size_t n = gBatch.size();
  SortByKey(base, gBatch);
  gKeys.resize(n);
  gKeyLengths.resize(n);
  std::size_t equal = 1;
  while (equal < n && CompareBatchKeys(base, gBatch[equal - 1], gBatch[equal]) != 0) ++equal;
  if (equal >= n) {
    for (std::size_t i = 0; i < n; ++i) {
      gKeys[i] = gBatch[i].key;
      gKeyLengths[i] = gBatch[i].length;
    }
    return 1;
  }
  // Per record in arrival order: its rank (high half) and its place in the
  // key order (low half).
  gRanked.resize(n);
  std::uint64_t rank = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && CompareBatchKeys(base, gBatch[i - 1], gBatch[i]) != 0) ++rank;
    gRanked[gBatch[i].arrival] = (rank << 32) | i;
  }
  ShellSort(gRanked, [](std::uint64_t a, std::uint64_t b) { return (a >> 32) > (b >> 32); });
  for (std::size_t i = 0; i < n; ++i) {
    const BatchKey& k = gBatch[static_cast<DWORD>(gRanked[i])];
    gKeys[i] = k.key;
    gKeyLengths[i] = k.length;
  }
  return 1;
}

int FlushSortedRun(BOOL final) {
  if (!SortBatch()) return 1;
  if (!SortRunFiles[0]) {
    SortRunCount = 0;
    RunRecordsLeft = 0;
    EndOfRuns = 0;
    const HFILE run = CreateWorkFile(SortWorkFileNames[1]);
    if (run == HFILE_ERROR) return 1;
    SortRunFiles[0] = run;
    gRunOutPos = 0;
    EmptyRunBuffer();
  }
  RunOutputFile = SortRunFiles[0];
  DWORD start = 0;
  if (!WriteRunHeader(&start)) return 1;
  RunRecordsLeft += SortCount;
  SetMessageText(kSortSavingRun);
  // The records lie in arrival order: the ones a few places ahead in key
  // order are fetched early.
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < gKeys.size(); ++i) {
    if (i + kAhead < gKeys.size())
      __builtin_prefetch(gArea.data() + gKeys[i + kAhead] - kSortRecordHeadSize);
    const BYTE* record = gArea.data() + gKeys[i] - kSortRecordHeadSize;
    if (!RunAppend(record, kSortRecordHeadSize + gKeyLengths[i] + 1)) return 1;
  }
  if (!FlushRunBuffer()) return 1;
  SortCount = 0;
  ++SortRunCount;
  if (!PatchRunLength(start)) return 1;
  gArea.clear();
  gKeys.clear();
  gKeyLengths.clear();
  if (final) return MergeRuns();
  DeleteWorkFile(SortWorkFile, SortWorkFileNames[0]);
  gWorkBytes = 0;
  const HFILE work = CreateWorkFile(SortWorkFileNames[0]);
  if (work == HFILE_ERROR) return 1;
  SortWorkFile = work;
  return 0;
}

int MergeRuns() {
  if (!SortRunFiles[1]) {
    const HFILE target = CreateWorkFile(SortWorkFileNames[2]);
    if (target == HFILE_ERROR) return 1;
    SortRunFiles[1] = target;
  }
  int total = 0;
  for (int runs = SortRunCount; runs > 1;) {
    runs = (runs + 1) / 2;
    total += runs;
  }
  int merge = 0;
  int runsInSource = SortRunCount;
  while (runsInSource > 1) {
    RunOutputFile = SortRunFiles[1];
    gRunOutPos = 0;
    EmptyRunBuffer();
    if (_llseek(RunOutputFile, 0, FILE_BEGIN) != 0) return MergeFailed();
    int runsWritten = 0;
    DWORD readPos = 0;
    while (readPos < EndOfRuns) {
      char text[64];
      platform::FormatBounded(text, sizeof text, "Verbunden: %d von %d", ++merge, total);
      SetMessageText(text);
      DWORD start = 0;
      if (!WriteRunHeader(&start)) return 1;
      RunReader& one = gRuns[0];
      RunReader& two = gRuns[1];
      if (!one.Open(SortRunFiles[0], readPos)) return MergeFailed();
      const bool pair = one.end < EndOfRuns;
      if (pair && !two.Open(SortRunFiles[0], one.end)) return MergeFailed();
      const BYTE* a = nullptr;
      const BYTE* b = nullptr;
      std::size_t lengthA = 0, lengthB = 0;
      int hasA = one.Current(&a, &lengthA);
      int hasB = pair ? two.Current(&b, &lengthB) : 0;
      for (;;) {
        if (hasA < 0 || hasB < 0) return MergeFailed();
        if (!hasA && !hasB) break;
        const bool takeA = hasA && (!hasB || CompareRecords(a, lengthA, b, lengthB) <= 0);
        if (takeA) {
          if (!RunAppend(a, lengthA)) return 1;
          one.Advance(lengthA);
          hasA = one.Current(&a, &lengthA);
        } else {
          if (!RunAppend(b, lengthB)) return 1;
          two.Advance(lengthB);
          hasB = two.Current(&b, &lengthB);
        }
      }
      if (!FlushRunBuffer()) return 1;
      const DWORD endOfPass = EndOfRuns;
      if (!PatchRunLength(start)) return 1;
      EndOfRuns = endOfPass;
      ++runsWritten;
      readPos = pair ? two.end : one.end;
    }
    // The pass is complete: the target becomes the source.
    EndOfRuns = gRunOutPos;
    std::swap(SortRunFiles[0], SortRunFiles[1]);
    char name[kSortFileNameSize];
    lstrcpyn(name, SortWorkFileNames[1], sizeof name);
    lstrcpyn(SortWorkFileNames[1], SortWorkFileNames[2], kSortFileNameSize);
    lstrcpyn(SortWorkFileNames[2], name, kSortFileNameSize);
    DiskBudget = MeasureSortDiskSpace(WorkDirectory);
    runsInSource = runsWritten;
  }
  if (!gRuns[0].Open(SortRunFiles[0], 0)) return MergeFailed();
  gDeliverFromRun = true;
  SortCount = 1;
  return 0;
}

int FinishSortCollection() {
  int result = 0;
  if (SortFlags & kSortRunMode) {
    result = FlushSortedRun(1);
  } else {
    gDeliverFromRun = false;
    result = SortBatch() ? 0 : 1;
  }
  // The progress texts go; a failure's message stays for the end of the
  // search.
  if (result == 0) ClearMessageText();
  return result;
}

int NextSortedRecord(SortedDocument* out) {
  const BYTE* record = nullptr;
  if (gDeliverFromRun) {
    if (RunRecordsLeft == 0) return 0;
    --RunRecordsLeft;
    std::size_t length = 0;
    if (gRuns[0].Current(&record, &length) != 1) {
      RunRecordsLeft = 0;
      return 0;
    }
    gRuns[0].Advance(length);
  } else {
    if (SortCount == 0 || gDeliverIndex >= gKeys.size()) return 0;
    --SortCount;
    record = gArea.data() + gKeys[gDeliverIndex++] - kSortRecordHeadSize;
  }
  out->position = GetLe(record, 4);
  out->number = GetLe(record + 4, 4);
  out->length = static_cast<WORD>(GetLe(record + 8, 2));
  return 1;
}

void ClearSortState() {
  CloseSortFiles();
  gArea.clear();
  gArea.shrink_to_fit();
  gKeys.clear();
  gKeys.shrink_to_fit();
  gKeyLengths.clear();
  gKeyLengths.shrink_to_fit();
  gBatch.clear();
  gBatch.shrink_to_fit();
  gSpare.clear();
  gSpare.shrink_to_fit();
  gRanked.clear();
  gRanked.shrink_to_fit();
  gDeliverIndex = 0;
  gWorkBytes = 0;
  gRecordLength = 0;
  gRecordKeys = 0;
  gRunOutPos = 0;
  for (RunReader& run : gRuns) {
    run.window.clear();
    run.window.shrink_to_fit();
    run.windowLength = run.currentLength = 0;
  }
  gDeliverFromRun = false;
  gCollectionEnded = false;
  SortFlags = 0;
  SortCount = 0;
  SortMemUsed = 0;
  SortRunCount = 0;
  RunRecordsLeft = 0;
  EndOfRuns = 0;
  QueryAfterSort = nullptr;
}

// ---------------------------------------------------------------------------
// The brace command and the delivery through the document loop.

void SortCommand() {
  LPCSTR p = ScanPos;
  while (static_cast<BYTE>(*p) > 32 && *p != '}') ++p;
  if (!DocumentPass || DocumentSource == kSourceSorted) {
    ScanPos = SkipToCommandEnd(p);
    if (QueryPhase == 1) DocumentSource = kSourceSortPending;
    return;
  }
  CommandError = kCmdSortTaken;
  ScanPos = SkipBlanks(p);
  GoToDocumentStart();
  const DWORD position = DocumentStartPos ? DocumentStartPos : CurrentRecordPos();
  const WORD length = CurrentDataLength;
  int stored = 0;
  while (static_cast<BYTE>(*ScanPos) > 32 && *ScanPos != '}') {
    LPCSTR last = ParseColonOptions('S');
    if (!last) return;
    const BOOL descending = KeyDescending();
    if (!BuildFieldKey()) {
      // The document lacks this key: a record keeps the keys before it;
      // without its first key the document gets none.
      ScanPos = SkipToCommandEnd(last + 1);
      break;
    }
    // The key is saved: writing a run uses the message text.
    char key[kMessageTextSize];
    const std::size_t keyLength = strnlen(MessageText, sizeof key - 1);
    std::memcpy(key, MessageText, keyLength);
    key[keyLength] = 0;
    if (stored == 0) {
      if (SortCount == 0 && !(SortFlags & kSortRunMode)) {
        LPCSTR close = SkipToCommandEnd(last + 1);
        QueryAfterSort = SkipBlanks(*close == '}' ? close + 1 : close);
      }
      if (!BeginSortRecord(position, CurrentDocNumber, length)) return;
    }
    if (!AppendSortKey(reinterpret_cast<const BYTE*>(key), keyLength, descending))
      return;
    ++stored;
    ScanPos = SkipBlanks(last + 1);
  }
  if (stored && !EndSortRecord()) return;
  // The key buffer is the message text: it is emptied again.
  MessageText[0] = 0;
  ScanPos = SkipToCommandEnd(ScanPos);
}

int StartSortedDelivery() {
  // Only the candidates of a collecting query end the collection, once.
  if ((DocumentSource != kSourceFileOrder && DocumentSource != kSourceIndex) || SortCount == 0 ||
      gCollectionEnded)
    return 0;
  gCollectionEnded = true;
  if (FinishSortCollection() != 0) return 0;
  DocumentSource = kSourceSorted;
  NextTermPos = EvalStart = QueryAfterSort ? QueryAfterSort : EvalStart;
  return 1;
}

int NextSortedDocument() {
  SortedDocument d;
  while (NextSortedRecord(&d)) {
    if (d.position <= kChainHeadPos || d.position >= ChainEndOfData()) continue;
    SetCurrentRecordPos(d.position);
    DocumentStartPos = d.position;
    CurrentDocNumber = d.number;
    if (!FetchRecord()) return 0;
    // An empty first record steps on to the next non-empty record.
    for (DWORD step = 0; CurrentRecordIsEmpty() && step <= ChainWalkLimit(); ++step)
      if (!NextDocumentRecord()) break;
    return 1;
  }
  // Past the last sorted document no record is current.
  SetCurrentRecordPos(0);
  return 0;
}
