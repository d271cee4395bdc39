// The word index reader (see word_index.h).
#include "search/word_index.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "byte_reader.h"
#include "kernel_files.h"
#include "search/engine_internal.h"
#include "shell/command_table.h"
#include "shell/frame.h"
#include "store/docfile.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "user_msgbox.h"

// Looks words up in a tree of sorted keys kept in one file, reads posting data from a second file,
// and finds document positions through a table in the tree file. Opening checks both files against
// a stamp in the document header before lookups may run. A search or step loads nodes through
// ReadIndexNode, from the root buffer or a small cache, and decodes them again each time. The
// caller's cursor keeps the path as one node position and one entry index per level. Damage found
// on the way closes the files and clears the header's index flag, so a result of -1 must end the
// walk.
BOOL IndexReopened = 0;
BOOL IndexFilesOpen = 0;
HFILE PostingFileHandle = 0;
HFILE IndexTreeHandle = 0;
DWORD BitmapBlockSize = 0;
DWORD PostingFileLength = 0;
char PostingFilePath[260] = {};
char IndexTreePath[260] = {};

namespace {

constexpr char kProduct[] = "Noctil";
constexpr char kOpenFailed[] = "Fehler beim \xD6" "ffnen der Indexdatei";
constexpr char kNotCorrect[] = "Der Index f\xFCr diese Datei ist nicht korrekt";
constexpr int kCacheSlots = 60;
constexpr DWORD kEmptySlot = 0xFFFFFFFF;

std::array<BYTE, kIndexRootSize> RootBuffer{};
std::array<std::array<BYTE, kIndexNodeSize>, kCacheSlots> NodeCache{};
// Starting at the last slot makes the first miss fill slot 0, since (59 + 1) % 60 is 0.
int LastUsedSlot = kCacheSlots - 1;
// Points into RootBuffer or a slot of NodeCache, so its contents hold only until that buffer is
// refilled.
const BYTE* CurrentNode = nullptr;
DWORD TreeFileLength = 0;

// One entry of a node, decoded and checked.
struct Entry {
  DWORD rightChild;
  DWORD posting;
  BYTE type;
  // A view into the node's own bytes, not a copy. Use CopyEntry before another node is loaded,
  // because the cache slot may be overwritten.
  std::string_view key;
};

// A node as the cursor walks it: the leftmost child and the entries.
struct Node {
  DWORD leftmost = kNoChild;
  std::vector<Entry> entries;
  // A node with n entries has n + 1 children, numbered from -1 to n - 1. With entries d and m,
  // Child(-1) leads to words before d, Child(0) to those between d and m, and Child(1) to those
  // after m.
  DWORD Child(int index) const {
    return index < 0 ? leftmost : entries[static_cast<std::size_t>(index)].rightChild;
  }
  int Count() const { return static_cast<int>(entries.size()); }
};

// Keys compare byte by byte as unsigned characters; a prefix sorts first.
int CompareKeys(std::string_view a, std::string_view b) {
  int cmp = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (cmp != 0) return cmp;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

index_testing::ReadHook TreeReadHook = nullptr;

// A short read counts as failure, but `out` may already be partly overwritten by then.
bool ReadAt(HFILE file, DWORD position, std::span<BYTE> out) {
  if (_llseek(file, static_cast<LONG>(position), 0) != static_cast<LONG>(position)) return false;
  return _lread(file, out.data(), static_cast<UINT>(out.size())) == out.size();
}

// Another station may hold the tree while it rewrites it: in network mode
// a short read of the tree is tried again at once, up to 1,000 more times.
constexpr int kNetworkReadRetries = 1000;
constexpr char kTimeoutText[] = "Index ist gesperrt -- Zeit\xFC" "berschreitung";

bool ReadTree(DWORD position, std::span<BYTE> out) {
  if (TreeReadHook && !TreeReadHook(position)) return false;
  return ReadAt(IndexTreeHandle, position, out);
}

// 1 read; 0 short outside network mode; -1 still short after the retries
// (the timeout box has been shown).
int ReadTreeRetrying(DWORD position, std::span<BYTE> out) {
  if (ReadTree(position, out)) return 1;
  if (!NetworkLocking) return 0;
  for (int i = 0; i < kNetworkReadRetries; ++i)
    if (ReadTree(position, out)) return 1;
  MessageBox(nullptr, kTimeoutText, kProduct, MB_OK);
  return -1;
}

// Leaves the file pointer at the end, which does no harm because ReadAt seeks before it reads. A
// failed seek gives 0, and the range checks then refuse all positions.
DWORD FileLength(HFILE file) {
  LONG end = _llseek(file, 0, 2);
  return end < 0 ? 0 : static_cast<DWORD>(end);
}

// Decodes the current node; false when an entry overruns the area in use,
// a key is empty, unterminated or longer than 60, or keys do not ascend.
bool DecodeNode(const BYTE* bytes, Node& node) {
  // The node head takes 12 bytes: own position, leftmost child, bytes in use, and two bytes not
  // read here. Entries follow, packed without gaps: an entry for "ab" takes 4 + 4 + 1 + 3 = 12
  // bytes.
  ByteReader head(std::span<const BYTE>(bytes, 12));
  head.U32();
  node.leftmost = head.U32();
  WORD used = head.U16();
  if (used > kIndexEntryArea) return false;
  node.entries.clear();
  ByteReader r(std::span<const BYTE>(bytes + 12, used));
  std::string_view previous;
  while (!r.AtEnd()) {
    Entry e{};
    e.rightChild = r.U32();
    e.posting = r.U32();
    e.type = r.U8();
    // Taken before Sz moves the reader on, because the key view must start at the key's first byte
    // in the node. The local string `key` dies with this pass and cannot back the view.
    auto rest = std::span<const BYTE>(bytes + 12 + r.Position(), used - std::min<std::size_t>(used, r.Position()));
    std::string key = r.Sz();
    if (r.Failed() || key.empty() || key.size() > kIndexKeyMax) return false;
    e.key = std::string_view(reinterpret_cast<const char*>(rest.data()), key.size());
    // Equal neighbours are refused too, so a key occurs at most once in a node.
    if (!node.entries.empty() && CompareKeys(previous, e.key) >= 0) return false;
    previous = e.key;
    node.entries.push_back(e);
  }
  return true;
}

void CopyEntry(const Entry& e, IndexEntryRecord& out) {
  out.rightChild = e.rightChild;
  out.posting = e.posting;
  out.type = e.type;
  std::memcpy(out.key, e.key.data(), e.key.size());
  out.key[e.key.size()] = 0;
}

// A child pointer that can name a node: not the root or the trailer, not the
// node itself, and a whole node before the position table.
bool ChildValid(DWORD child, DWORD parent) {
  // Each limit is compared before it is used in a subtraction, as the unsigned difference would
  // otherwise wrap to a huge value and pass.
  DWORD tree = HeaderDword(index_field::kTableOffset);
  return child != 0 && child != parent && child >= kIndexRootSize && child <= tree &&
         tree - child >= kIndexNodeSize && child <= TreeFileLength &&
         TreeFileLength - child >= kIndexNodeSize;
}

// Makes the node of the cursor's `level` current and decodes it.
int LoadLevel(IndexCursor& cursor, int level, Node& node) {
  // At level 0 the stored position is ignored and the root buffer is used, so a fresh cursor needs
  // no root position.
  if (ReadIndexNode(cursor, level, cursor.node[static_cast<std::size_t>(level)]) != 1) return -1;
  if (!DecodeNode(CurrentNode, node)) return IndexDamaged();
  return 1;
}

// Goes down from the cursor's `level` through child `child`, taking the
// leftmost (first) or the last entry's right child at each node, until a
// leaf. `last` selects the rightmost path.
int DescendEdge(IndexCursor& cursor, int level, DWORD child, bool last) {
  Node node;
  while (child != kNoChild) {
    // The level limit also ends a chain of child pointers that runs in a circle.
    if (!ChildValid(child, cursor.node[static_cast<std::size_t>(level)]) || level + 1 >= kIndexMaxLevels)
      return IndexDamaged();
    ++level;
    cursor.node[static_cast<std::size_t>(level)] = child;
    if (LoadLevel(cursor, level, node) != 1) return -1;
    // An empty node gives -1 on both paths, so the descent goes on through its leftmost child.
    SHORT at = last ? static_cast<SHORT>(node.Count() - 1) : -1;
    cursor.entry[static_cast<std::size_t>(level)] = at;
    child = node.Child(at);
  }
  cursor.level = static_cast<WORD>(level);
  return 1;
}

// Common exit for failed opens, and the last step of IndexDamaged, which passes null because its
// box has already been shown. Clearing bit 0 of the flags makes IndexAvailable answer 0 at once,
// so the same message does not return with each query.
bool OpenFailed(const char* message) {
  if (message) MessageBox(nullptr, message, kProduct, MB_OK);
  if (PostingFileHandle > 0) _lclose(PostingFileHandle);
  if (IndexTreeHandle > 0) _lclose(IndexTreeHandle);
  PostingFileHandle = 0;
  IndexTreeHandle = 0;
  IndexFilesOpen = 0;
  SetHeaderByte(index_field::kFlags, HeaderByte(index_field::kFlags) & ~1u);
  SetHeaderDword(index_field::kTableOffset, 0);
  UpdateCommandStates();
  return false;
}

// Outside network mode the files are opened exclusively, so an index still open must be closed
// before it is opened again.
int OpenMode() {
  return NetworkLocking ? (OF_READ | OF_SHARE_DENY_NONE) : (OF_READWRITE | OF_SHARE_EXCLUSIVE);
}

}  // namespace

void index_testing::SetTreeReadHook(ReadHook hook) { TreeReadHook = hook; }

// Fills the position field of each slot with 0xFFFFFFFF, which marks it empty. CurrentNode is
// dropped as well, and a cursor gets its node back through LoadLevel.
void InitNodeCache() {
  for (auto& slot : NodeCache) std::memset(slot.data(), 0xFF, 4);
  LastUsedSlot = kCacheSlots - 1;
  CurrentNode = nullptr;
}

void MakeIndexFileNames() {
  char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
  _splitpath(DocFilePath, drive, dir, name, ext);
  _makepath(PostingFilePath, drive, dir, name, "dta");
  _makepath(IndexTreePath, drive, dir, name, "idx");
}

int ReadIndexRoot() {
  RootBuffer.fill(0);
  return ReadTreeRetrying(0, RootBuffer) == 1 ? 1 : -1;
}

int OpenIndexFiles() {
  IndexFilesOpen = 0;
  PostingFileHandle = _lopen(PostingFilePath, OpenMode());
  if (PostingFileHandle <= 0) return OpenFailed(kOpenFailed);
  PostingFileLength = FileLength(PostingFileHandle);
  std::array<BYTE, 12> head{};
  if (!ReadAt(PostingFileHandle, 0, head)) return OpenFailed(kOpenFailed);
  ByteReader r(head);
  r.U32();
  DWORD stamp = r.U32();
  BitmapBlockSize = r.U32();
  DWORD want = HeaderDword(index_field::kStamp);
  // The stamp ties the index to this state of the document file. The tree carries the same stamp
  // behind the root node and is checked further down, so a mixed pair of files is refused too.
  if (stamp != want) return OpenFailed(kNotCorrect);
  IndexTreeHandle = _lopen(IndexTreePath, OpenMode());
  if (IndexTreeHandle <= 0) return OpenFailed(kOpenFailed);
  TreeFileLength = FileLength(IndexTreeHandle);
  if (ReadIndexRoot() != 1) return OpenFailed(kOpenFailed);
  InitNodeCache();
  ByteReader trailer(std::span<const BYTE>(RootBuffer).subspan(kIndexNodeSize));
  if (trailer.U32() != want) return OpenFailed(kNotCorrect);
  IndexFilesOpen = 1;
  IndexReopened = 1;
  return 1;
}

// Reopens even when the index is already open, and builds the names anew from the current
// DocFilePath.
int EnsureIndexOpen() {
  if (IndexFilesOpen) CloseIndexFiles();
  MakeIndexFileNames();
  return OpenIndexFiles();
}

BOOL IndexAvailable() {
  if (!(HeaderByte(index_field::kFlags) & 1)) return 0;
  if (!IndexFilesOpen) EnsureIndexOpen();
  return IndexFilesOpen;
}

// Leaves the header's index flag alone, unlike OpenFailed, so IndexAvailable can open the files
// again later.
void CloseIndexFiles() {
  SeparatorSet[0] = 0;
  if (IndexFilesOpen) {
    IndexFilesOpen = 0;
    if (PostingFileHandle > 0) _lclose(PostingFileHandle);
    InitNodeCache();
    if (IndexTreeHandle > 0 && _lclose(IndexTreeHandle) != 0) ShowIndexFileError(2, 0);
    PostingFileHandle = 0;
    IndexTreeHandle = 0;
  }
}

void CloseIndexIfOpen() {
  if (IndexFilesOpen) CloseIndexFiles();
}

int IndexDamaged() {
  // The test keeps nested failures to one message box. CloseIndexFiles must run before OpenFailed,
  // which clears IndexFilesOpen and would turn the close, with its cache reset, into a no-op.
  if (IndexFilesOpen) {
    MessageBox(nullptr, kNotCorrect, kProduct, MB_OK);
    CloseIndexFiles();
    OpenFailed(nullptr);
  }
  return -1;
}

void ShowIndexFileError(int kind, long position) {
  static const char* const kKinds[] = {
      "FEHLER - DATEI KANN NICHT GE\xD6" "FFNET/GESCHLOSSEN WERDEN", "FEHLER BEIM LESEN DER DATEI",
      "FEHLER BEIM SCHREIBEN DER DATEI"};
  char text[128];
  // A kind outside 0 to 2 falls back to the text for reading.
  std::snprintf(text, sizeof text, "%s - Datensatznummer %ld\n", kKinds[kind < 0 || kind > 2 ? 1 : kind],
                position);
  MessageBox(FrameWindow, text, "Noctil Index", MB_OK | MB_ICONHAND);
}

int ReadIndexNode(IndexCursor& cursor, int level, DWORD position) {
  if (!IndexFilesOpen) return -1;
  if (level < 0 || level >= kIndexMaxLevels) return IndexDamaged();
  if (level == 0) {
    CurrentNode = RootBuffer.data();
  } else {
    int found = -1;
    for (int i = 0; i < kCacheSlots; ++i) {
      ByteReader id(NodeCache[static_cast<std::size_t>(i)]);
      if (id.U32() == position) {
        found = i;
        break;
      }
    }
    if (found < 0) {
      // The slot after the last one used is replaced, so the node just visited survives the next
      // miss. After a hit in slot 7, a miss loads into slot 8.
      found = (LastUsedSlot + 1) % kCacheSlots;
      auto& slot = NodeCache[static_cast<std::size_t>(found)];
      const int read = ReadTreeRetrying(position, slot);
      if (read == -1) {
        // The failed read may have left half a node behind, so the slot is marked empty. A timeout
        // leaves the index open, while a wrong node below counts as damage.
        std::memset(slot.data(), 0xFF, 4);
        return -1;
      }
      ByteReader id(slot);
      // A node starts with its own file position, which shows whether the bytes read really are
      // the node asked for.
      if (read != 1 || id.U32() != position) {
        std::memset(slot.data(), 0xFF, 4);
        return IndexDamaged();
      }
    }
    LastUsedSlot = found;
    CurrentNode = NodeCache[static_cast<std::size_t>(found)].data();
  }
  ByteReader own(std::span<const BYTE>(CurrentNode, 4));
  cursor.node[static_cast<std::size_t>(level)] = own.U32();
  return 1;
}

// Returns a token for UnlockIndex, or 0 on failure; outside network mode the token is a plain 1.
// Cached nodes are dropped and the root is read again under the lock, because another station may
// have changed the tree since.
DWORD LockIndex() {
  if (!NetworkLocking) return 1;
  DWORD length = HeaderDword(index_field::kTableOffset);
  InitNodeCache();
  if (!LockIndexRange(IndexTreeHandle, length)) {
    MessageBox(nullptr, "Index kann nicht gesperrt werden - Index m\xF6glicherweise fehlerhaft", kProduct,
               MB_OK);
    return 0;
  }
  if (ReadIndexRoot() != 1) {
    UnlockIndex(length);
    return 0;
  }
  return length ? length : 1;
}

void UnlockIndex(DWORD token) {
  if (!NetworkLocking || IndexTreeHandle <= 0) return;
  // _locking works from the current file position, so the pointer must go back to the start first.
  _llseek(IndexTreeHandle, 0, 0);
  _locking(IndexTreeHandle, LK_UNLCK, static_cast<long>(token));
}

bool ReadPosting(DWORD position, std::span<BYTE> out) {
  // Positions below 12 lie in the file head. With a length of 100, ten bytes at 90 are read and
  // eleven are refused. A refusal does not mark the index as damaged.
  if (!IndexFilesOpen || position < 12 || position > PostingFileLength ||
      PostingFileLength - position < out.size())
    return false;
  return ReadAt(PostingFileHandle, position, out);
}

int ReadDocumentPosition(DWORD number, DWORD& position) {
  if (!IndexFilesOpen && EnsureIndexOpen() != 1) return -1;
  DWORD count = HeaderDword(index_field::kDocCount);
  DWORD table = HeaderDword(index_field::kTableOffset);
  if (number == 0 || number > count) return IndexDamaged();
  // Document numbers start at 1: with the table at 5000, number 3 is read at 5008. The 64-bit sum
  // cannot wrap past the length check below.
  std::uint64_t at = static_cast<std::uint64_t>(table) + 4ull * (number - 1);
  std::array<BYTE, 4> bytes{};
  if (at + 4 > TreeFileLength || !ReadAt(IndexTreeHandle, static_cast<DWORD>(at), bytes))
    return IndexDamaged();
  ByteReader r(bytes);
  position = r.U32();
  return 1;
}

int GetHitDocumentPosition(DWORD number) {
  DWORD position = 0;
  if (ReadDocumentPosition(number, position) != 1) return -1;
  SetHeaderDword(header_field::kCurrentRecordPos, position);
  return 1;
}

// The cursor's entry index names the word last delivered; -1 stands before the first and Count()
// past the last. The next word is the first one in the subtree right of the current entry, or else
// the next entry here or further up. Returns 1, -2 at the end, or -1 on failure.
int IndexNext(IndexEntryRecord& out, IndexCursor& cursor) {
  int level = cursor.level;
  Node node;
  if (LoadLevel(cursor, level, node) != 1) return -1;
  int at = cursor.entry[static_cast<std::size_t>(level)];
  if (at < node.Count()) {
    if (DescendEdge(cursor, level, node.Child(at), false) != 1) return -1;
    level = cursor.level;
  }
  for (;;) {
    if (LoadLevel(cursor, level, node) != 1) return -1;
    // A parent's index names the entry left of the child just finished, so adding 1 gives the
    // following word. With d and m in the root and leaf f, k between them, the step after k finds
    // the leaf used up, goes up to index 0 and delivers m.
    int next = cursor.entry[static_cast<std::size_t>(level)] + 1;
    if (next < node.Count()) {
      cursor.entry[static_cast<std::size_t>(level)] = static_cast<SHORT>(next);
      cursor.level = static_cast<WORD>(level);
      CopyEntry(node.entries[static_cast<std::size_t>(next)], out);
      return 1;
    }
    // The cursor stays past the end, so IndexPrev can turn round and deliver the last word.
    cursor.entry[static_cast<std::size_t>(level)] = static_cast<SHORT>(node.Count());
    if (level == 0) {
      cursor.level = 0;
      return -2;
    }
    --level;
  }
}

int IndexPrev(IndexEntryRecord& out, IndexCursor& cursor) {
  int level = cursor.level;
  Node node;
  if (LoadLevel(cursor, level, node) != 1) return -1;
  // The clamp turns the oversized index set by IndexLast into the root's real entry count.
  int at = std::min<int>(cursor.entry[static_cast<std::size_t>(level)], node.Count());
  if (at >= 0) {
    // The subtree left of entry `at` hangs on entry at - 1, so the index moves back before the
    // descent. In a leaf there is no child, and the move alone reaches the previous word.
    cursor.entry[static_cast<std::size_t>(level)] = static_cast<SHORT>(at - 1);
    if (DescendEdge(cursor, level, node.Child(at - 1), true) != 1) return -1;
    level = cursor.level;
  }
  // An index of -1 means nothing is left at this level. Going back from f in leaf f, k leads up to
  // the root's index 0, which is d.
  while (cursor.entry[static_cast<std::size_t>(level)] < 0) {
    if (level == 0) {
      cursor.level = 0;
      return -2;
    }
    --level;
  }
  if (LoadLevel(cursor, level, node) != 1) return -1;
  int e = cursor.entry[static_cast<std::size_t>(level)];
  if (e >= node.Count()) return IndexDamaged();
  cursor.level = static_cast<WORD>(level);
  CopyEntry(node.entries[static_cast<std::size_t>(e)], out);
  return 1;
}

int IndexFirst(IndexEntryRecord& out, IndexCursor& cursor) {
  cursor = IndexCursor{};
  // Stands before the root's first entry, so IndexNext takes the leftmost path down.
  cursor.entry[0] = -1;
  return IndexNext(out, cursor);
}

int IndexLast(IndexEntryRecord& out, IndexCursor& cursor) {
  cursor = IndexCursor{};
  cursor.entry[0] = 0x7FFF;
  return IndexPrev(out, cursor);
}

namespace {

// The lower-bound descent: stops at an entry equal to the key (1), or at a
// leaf with the cursor just before the smallest word greater than the key
// (0), so that IndexNext yields that word.
int Descend(const std::string_view key, IndexCursor& cursor) {
  cursor = IndexCursor{};
  Node node;
  int level = 0;
  for (;;) {
    if (LoadLevel(cursor, level, node) != 1) return -1;
    int i = 0;
    int cmp = 1;
    for (; i < node.Count(); ++i) {
      const auto& k = node.entries[static_cast<std::size_t>(i)].key;
      cmp = CompareKeys(k, key);
      if (cmp >= 0) break;
    }
    cursor.level = static_cast<WORD>(level);
    if (i < node.Count() && cmp == 0) {
      cursor.entry[static_cast<std::size_t>(level)] = static_cast<SHORT>(i);
      return 1;
    }
    // With d and m here and "e" wanted, the scan stops at m, the index becomes 0 and the search
    // goes on right of d. In leaf f, k it stops at once with -1, and IndexNext then yields f.
    cursor.entry[static_cast<std::size_t>(level)] = static_cast<SHORT>(i - 1);
    DWORD child = node.Child(i - 1);
    if (child == kNoChild) return 0;
    if (!ChildValid(child, cursor.node[static_cast<std::size_t>(level)]) || level + 1 >= kIndexMaxLevels)
      return IndexDamaged();
    ++level;
    cursor.node[static_cast<std::size_t>(level)] = child;
  }
}

int CopyCurrent(IndexEntryRecord& out, IndexCursor& cursor) {
  Node node;
  if (LoadLevel(cursor, cursor.level, node) != 1) return -1;
  CopyEntry(node.entries[static_cast<std::size_t>(cursor.entry[cursor.level])], out);
  return 1;
}

}  // namespace

// The key is read from `entry`, which is overwritten only on a match. Without `exact`, a word that
// merely begins with the key also matches: "haus" finds "hausen" if "haus" itself is missing.
// Checking one successor is enough, since words sharing the prefix sort directly after it. An
// empty key matches the first word.
int IndexFind(IndexEntryRecord& entry, IndexCursor& cursor, bool exact) {
  const std::string key(entry.key, strnlen(entry.key, sizeof entry.key));
  int r = Descend(key, cursor);
  if (r == 1) return CopyCurrent(entry, cursor);
  if (r < 0 || exact) return r;
  IndexCursor before = cursor;
  IndexEntryRecord next;
  int n = IndexNext(next, cursor);
  if (n == 1 && std::strncmp(next.key, key.c_str(), key.size()) == 0) {
    entry = next;
    return 1;
  }
  if (n == -1) return -1;
  // Undoes the trial step, so the cursor again stands just before the greater word, as
  // IndexFindOrNext needs.
  cursor = before;
  return 0;
}

// Returns 1 for a match, 0 with the next greater word in `entry`, -2 when no greater word exists,
// and -1 on failure.
int IndexFindOrNext(IndexEntryRecord& entry, IndexCursor& cursor, bool exact) {
  int r = IndexFind(entry, cursor, exact);
  if (r != 0) return r;
  int n = IndexNext(entry, cursor);
  return n == 1 ? 0 : n;
}
