// The scan's prefilter (see prefilter.h).
//
// The word is searched with SSE2 by its first two bytes in every case form
// the folding table gives them, each candidate checked through the table;
// a hit marks its 64-byte block of the file. A document may match when a
// marked block overlaps the text of one of its records (the record heads
// are read from the same mapping). Scrambled files and files of the old
// record format are not prefiltered: their bytes on disk are not the text.
#include "search/prefilter.h"

#include <emmintrin.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "search/engine_internal.h"
#include "store/charutil.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/open_file.h"
#include "store/record_cache.h"

namespace {

constexpr std::size_t kBlockShift = 6;  // 64-byte blocks
constexpr std::size_t kMaxRecordBytes = kRecordHeadSize + 1620;
constexpr int kMaxVariants = 4;

DWORD ParallelThreshold = 4u << 20;
bool Enabled = true;

struct Prefilter {
  bool active = false;
  std::string word;
  const BYTE* map = nullptr;
  std::size_t length = 0;
  std::vector<std::uint64_t> blocks;  // one bit per 64-byte block
};
Prefilter P;

void Unmap() {
  if (P.map) munmap(const_cast<BYTE*>(P.map), P.length);
  P.map = nullptr;
  P.length = 0;
}

// The literal word every match of the query needs, or "" when the query
// is not made of plain words joined by blanks or {AND}: the longest one.
std::string RequiredWord(BYTE& mask) {
  if (!QueryText) return {};
  const char field = static_cast<char>(FieldChar()), special = static_cast<char>(SecondSpecialChar());
  std::string best;
  const char* p = QueryText;
  const char* end = QueryText + std::strlen(QueryText);
  while (p < end) {
    while (p < end && static_cast<BYTE>(*p) <= 32) {
      if (*p == 1) return best;
      ++p;
    }
    if (p >= end) break;
    const char* q = p;
    while (q < end && static_cast<BYTE>(*q) > 32) ++q;
    std::string token(p, q);
    p = q;
    std::string upper = token;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "{AND}") continue;
    // A leading or trailing "*" leaves the rest a literal part.
    BYTE m = 7;
    if (!token.empty() && token.front() == '*') {
      token.erase(0, 1);
      m &= 5;
    }
    if (!token.empty() && token.back() == '*') {
      token.pop_back();
      m &= 3;
    }
    if (token.size() < 2 || token.starts_with("->") || token.starts_with("<-")) return {};
    for (char c : token)
      if (c == '{' || c == '}' || c == '[' || c == ']' || c == '?' || c == '*' || c == '"' || c == field ||
          c == special || c == ':')
        return {};
    if (token.size() > best.size()) {
      best = token;
      mask = m;
    }
  }
  return best;
}

// The bytes that fold like `c`.
int Variants(BYTE c, std::array<BYTE, kMaxVariants>& out) {
  int n = 0;
  const BYTE f = CaseFoldTable[c];
  for (int b = 0; b < 256; ++b)
    if (CaseFoldTable[static_cast<std::size_t>(b)] == f) {
      if (n == kMaxVariants) return -1;
      out[static_cast<std::size_t>(n++)] = static_cast<BYTE>(b);
    }
  return n;
}

struct Needle {
  std::vector<BYTE> folded;
  bool start = false, end = false;  // must begin / end at a word boundary
  std::array<bool, 256> separator{};
  std::array<BYTE, kMaxVariants> v0{}, v1{};
  int n0 = 0, n1 = 0;
};

Needle N;

bool Matches(const BYTE* p, const Needle& n) {
  for (std::size_t i = 2; i < n.folded.size(); ++i)
    if (CaseFoldTable[p[i]] != n.folded[i]) return false;
  return true;
}

bool BoundaryByte(BYTE c, const Needle& n) { return c <= 32 || n.separator[c]; }

// The word boundaries as the evaluation tests them. Before the word: a
// blank, control or separator byte, or the count byte of a blank run; the
// start of a record's text is tested apart (the byte before it is the
// record's flags). After it: a blank, control or separator byte (the
// text's terminator included).
bool Bounded(const BYTE* p, const Needle& n) {
  if (n.end && !BoundaryByte(p[n.folded.size()], n)) return false;
  return !n.start || BoundaryByte(p[-1], n) || p[-2] == 27;
}

void Mark(std::size_t at) {
  std::atomic_ref<std::uint64_t> word(P.blocks[at >> (kBlockShift + 6)]);
  word.fetch_or(std::uint64_t{1} << ((at >> kBlockShift) & 63), std::memory_order_relaxed);
}

// Marks the word's occurrences that begin in [from, to).
void ScanRange(const Needle& n, std::size_t from, std::size_t to) {
  const BYTE* base = P.map;
  const std::size_t len = n.folded.size();
  if (P.length < len + 1) return;
  const std::size_t lastStart = P.length - len - 1;  // the byte after it is read
  to = std::min(to, lastStart + 1);
  std::size_t i = from;
  __m128i a[kMaxVariants] = {}, b[kMaxVariants] = {};
  for (int k = 0; k < n.n0; ++k) a[k] = _mm_set1_epi8(static_cast<char>(n.v0[static_cast<std::size_t>(k)]));
  for (int k = 0; k < n.n1; ++k) b[k] = _mm_set1_epi8(static_cast<char>(n.v1[static_cast<std::size_t>(k)]));
  // 17 bytes are read from i: the block and the byte after it.
  while (i + 16 < to && i + 17 <= P.length) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i + 1));
    __m128i m0 = _mm_cmpeq_epi8(x, a[0]), m1 = _mm_cmpeq_epi8(y, b[0]);
    for (int k = 1; k < n.n0; ++k) m0 = _mm_or_si128(m0, _mm_cmpeq_epi8(x, a[k]));
    for (int k = 1; k < n.n1; ++k) m1 = _mm_or_si128(m1, _mm_cmpeq_epi8(y, b[k]));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(m0, m1)));
    while (mask) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      mask &= mask - 1;
      const std::size_t at = i + bit;
      if (at <= lastStart && Matches(base + at, n) && Bounded(base + at, n)) Mark(at);
    }
    i += 16;
  }
  for (; i < to; ++i)
    if (CaseFoldTable[base[i]] == n.folded[0] && CaseFoldTable[base[i + 1]] == n.folded[1] && Matches(base + i, n) &&
        Bounded(base + i, n))
      Mark(i);
}

bool MapFile() {
  const int fd = ::open(DocFilePath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && st.st_size > 0;
  if (ok) {
    P.length = std::min<std::size_t>(static_cast<std::size_t>(st.st_size), ChainEndOfData());
    void* m = P.length ? mmap(nullptr, P.length, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    ok = m != MAP_FAILED;
    if (ok) {
      P.map = static_cast<const BYTE*>(m);
      madvise(m, P.length, MADV_SEQUENTIAL | MADV_WILLNEED);
    } else {
      P.length = 0;
    }
  }
  ::close(fd);
  return ok;
}

// Whether a marked block overlaps [from, to).
bool AnyMarked(std::size_t from, std::size_t to) {
  if (from >= to) return false;
  for (std::size_t b = from >> kBlockShift, last = (to - 1) >> kBlockShift; b <= last; ++b)
    if (P.blocks[b >> 6] >> (b & 63) & 1) return true;
  return false;
}

}  // namespace

void ClearPrefilter() {
  Unmap();
  P.active = false;
  P.word.clear();
  P.blocks = {};
}

bool PrefilterActive() { return P.active; }

void PreparePrefilter() {
  ClearPrefilter();
  if (!Enabled || DocumentSource != kSourceFileOrder || RunFuzzyLevel || FuzzyLevel || HypertextSearchFlag) return;
  if (HeaderByte(header_field::kScrambled) || UsesOldRecordFormat(DocVersion())) return;
  BYTE mask = 7;
  std::string word = RequiredWord(mask);
  if (word.empty() || word.size() > 255) return;
  N = Needle{};
  Needle& n = N;
  n.start = mask & 2;
  n.end = mask & 4;
  for (int c = 0; c < 256; ++c) n.separator[static_cast<std::size_t>(c)] = IsSeparatorChar(static_cast<BYTE>(c));
  for (char c : word) n.folded.push_back(CaseFoldTable[static_cast<BYTE>(c)]);
  n.n0 = Variants(static_cast<BYTE>(word[0]), n.v0);
  n.n1 = Variants(static_cast<BYTE>(word[1]), n.v1);
  if (n.n0 <= 0 || n.n1 <= 0) return;
  if (!MapFile()) return;
  P.blocks.assign(((P.length >> kBlockShift) >> 6) + 1, 0);
  const std::size_t start = kChainHeadPos;
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = P.length < ParallelThreshold ? 1 : std::min<std::size_t>(8, hw);
  if (threads == 1) {
    ScanRange(n, start, P.length);
  } else {
    std::vector<std::thread> workers;
    const std::size_t span = (P.length - start) / threads + 1;
    for (std::size_t t = 0; t < threads; ++t) {
      const std::size_t from = start + t * span;
      const std::size_t to = std::min(P.length, from + span);
      if (from >= to) break;
      workers.emplace_back([&n, from, to] { ScanRange(n, from, to); });
    }
    for (auto& w : workers) w.join();
  }
  P.word = word;
  P.active = true;
}

bool PrefilterPasses(DWORD pos, DWORD& after, bool& deleted) {
  if (!P.active) return true;
  after = 0;
  deleted = false;
  const DWORD limit = ChainWalkLimit();
  DWORD r = pos;
  for (DWORD step = 0; step <= limit; ++step) {
    if (static_cast<std::size_t>(r) + kRecordHeadSize > P.length) return true;
    const BYTE* head = P.map + r;
    const DWORD next = static_cast<DWORD>(head[0]) | static_cast<DWORD>(head[1]) << 8 |
                       static_cast<DWORD>(head[2]) << 16 | static_cast<DWORD>(head[3]) << 24;
    const BYTE flags = head[8];
    if (step == 0) deleted = (flags & kRecordDeleted) != 0;
    const std::size_t text = static_cast<std::size_t>(r) + kRecordHeadSize;
    if (AnyMarked(text, std::min(P.length, static_cast<std::size_t>(r) + kMaxRecordBytes))) return true;
    // The word at the very start of the text.
    const std::size_t len = N.folded.size();
    if (text + len < P.length && CaseFoldTable[P.map[text]] == N.folded[0] &&
        CaseFoldTable[P.map[text + 1]] == N.folded[1] && Matches(P.map + text, N) &&
        (!N.end || BoundaryByte(P.map[text + len], N)))
      return true;
    if (flags & kRecordLast) {
      after = ChainLinkValid(next, r) ? next : 0;
      return false;
    }
    // A damaged link: the document is left to the evaluation, which
    // reports it.
    if (!ChainLinkValid(next, r)) return true;
    r = next;
  }
  return true;
}

const char* prefilter_testing::Word() { return P.active ? P.word.c_str() : ""; }
void prefilter_testing::SetParallelThreshold(DWORD bytes) { ParallelThreshold = bytes; }
void prefilter_testing::SetEnabled(bool enabled) { Enabled = enabled; }
