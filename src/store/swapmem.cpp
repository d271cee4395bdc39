// The swap memory manager: block table, first-fit sub-allocation with
// merging of free neighbours, the current block's extra lock, and the swap
// file that keeps discarded blocks outside enhanced mode.
//
// Every walk over the sub-blocks of a block is bounded by the block: a
// header whose size would reach past the end is treated as memory damage
// (the fatal error of the operation), never followed.
#include "store/swapmem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "user.h"

SwapBlockRow SwapBlockTable[kSwapBlockRows];
WORD SwapBlockCount = 1;
BOOL SwapFailed = FALSE;
void (*gSwapFatalPrologue)() = nullptr;

namespace {

enum SwapString : UINT {
  kStrSwapTemplate = 133,
  kStrCreateSwapFile = 134,
  kStrAllocLock = 135,
  kStrAllocTableFull = 136,
  kStrAllocNoMemory = 137,
  kStrReAllocBadHandle = 138,
  kStrReAllocLock = 139,
  kStrReAllocNoMemory = 140,
  kStrFreeBadHandle = 141,
  kStrFreeVacant = 142,
  kStrFreeLock = 143,
  kStrFreeNotAllocated = 144,
  kStrFreeDamage = 145,
  kStrFreeLogic = 146,
  kStrQuickBadHandle = 147,
  kStrQuickLock = 148,
  kStrQuickNotAllocated = 149,
  kStrFixLock = 150,
  kStrFixDamage = 151,
  kStrFixLogic = 152,
  kStrLockBadHandle = 153,
  kStrLockLock = 154,
  kStrLockNotAllocated = 155,
  kStrSwapInBadRow = 156,
  kStrSwapInFree = 157,
  kStrSwapInNoMemory = 158,
  kStrSwapInOpen = 159,
  kStrSwapInSeek = 160,
  kStrSwapInRead = 161,
  kStrSwapOutLock = 162,
  kStrSwapOutOpen = 163,
  kStrSwapOutSeek = 164,
  kStrSwapOutWrite = 165,
  kStrUnlockBadHandle = 169,
  kStrCaption = 170,
};

constexpr WORD kMaxDataSize = kSwapBlockSize - kSubBlockHeaderSize;  // 65,521

UINT gAllocFlags = GMEM_MOVEABLE;
WORD gCurrentRow = 0;
std::string gSwapPath;
const int* gRecoveryPoint = nullptr;
HINSTANCE gInstance;
bool gEnhanced = true;

// The room index: for every row an upper bound of the largest free
// sub-block that a first-fit walk of its block can find (free neighbours
// joined), and over the rows a tree of maxima, so that sAlloc goes only to
// the rows that could serve a request, lowest first, instead of visiting
// every row and walking blocks that have no piece large enough. A walk
// that finds no fit makes its row's bound exact; a merge pass does too.
// Beside it, a bound for the whole block: when the firstFree hint is lost
// and walks start at offset 0 again, that one stands for the row.
constexpr int kRoomLeaves = 512;
static_assert(kRoomLeaves >= kSwapBlockRows);
WORD gRoom[2 * kRoomLeaves] = {};
WORD gRoomInBlock[kSwapBlockRows] = {};

void SetRoom(WORD row, DWORD room) {
  int i = kRoomLeaves + row;
  gRoom[i] = static_cast<WORD>(std::min<DWORD>(room, kSwapBlockSize - kSubBlockHeaderSize));
  for (i /= 2; i >= 1; i /= 2) gRoom[i] = std::max(gRoom[2 * i], gRoom[2 * i + 1]);
}

WORD RoomOf(WORD row) {
  return gRoom[kRoomLeaves + row];
}

// Both bounds of a row: from its hint on, and over the whole block.
void SetRooms(WORD row, DWORD fromHint, DWORD inBlock) {
  SetRoom(row, fromHint);
  gRoomInBlock[row] =
      static_cast<WORD>(std::min<DWORD>(inBlock, kSwapBlockSize - kSubBlockHeaderSize));
}

// The hint of the row is gone: the next walk starts at offset 0.
void HintLost(WORD row) {
  SetRoom(row, gRoomInBlock[row]);
}

// The lowest row from `from` on whose bound is at least `size`, or 0.
WORD FindRoom(int node, int lo, int hi, WORD from, WORD size) {
  if (hi < from || gRoom[node] < size) return 0;
  if (lo == hi) return static_cast<WORD>(lo);
  int mid = (lo + hi) / 2;
  if (WORD row = FindRoom(2 * node, lo, mid, from, size)) return row;
  return FindRoom(2 * node + 1, mid + 1, hi, from, size);
}

WORD FindRoom(WORD from, WORD size) {
  return FindRoom(1, 0, kRoomLeaves - 1, from, size);
}

void ClearRooms() {
  std::fill(std::begin(gRoom), std::end(gRoom), WORD{0});
  std::fill(std::begin(gRoomInBlock), std::end(gRoomInBlock), WORD{0});
}

WORD RowOf(SwapHandle h) {
  return HIWORD(h);
}
WORD OffsetOf(SwapHandle h) {
  return LOWORD(h);
}

struct SubBlock {
  WORD size;
  BYTE tag;
  BYTE flags;
};

SubBlock ReadHeader(const BYTE* base, WORD offset) {
  return {static_cast<WORD>(base[offset] | (base[offset + 1] << 8)), base[offset + 2],
          base[offset + 3]};
}

void WriteHeader(BYTE* base, WORD offset, SubBlock sb) {
  base[offset] = LOBYTE(sb.size);
  base[offset + 1] = HIBYTE(sb.size);
  base[offset + 2] = sb.tag;
  base[offset + 3] = sb.flags;
}

// A header at `offset` lies wholly inside the block, and so do its data.
bool FitsInBlock(WORD offset, WORD size) {
  return static_cast<DWORD>(offset) + kSubBlockHeaderSize + size <= kSwapBlockSize;
}

bool IsLivePiece(const BYTE* base, WORD offset) {
  SubBlock sb = ReadHeader(base, offset);
  return (sb.flags & kSubBlockAllocated) && sb.tag == kSubBlockTag && FitsInBlock(offset, sb.size);
}

WORD SaturatingSub(WORD a, DWORD b) {
  return a > b ? static_cast<WORD>(a - b) : 0;
}

// A handle names a row in use and an offset whose header fits the block.
bool ValidHandle(SwapHandle h) {
  WORD row = RowOf(h);
  return row >= 1 && row < SwapBlockCount && OffsetOf(h) <= kMaxDataSize;
}

void UnlockCompletely(SwapBlockRow& r) {
  for (int i = 0; i < 256 && r.block && (GlobalFlags(r.block) & GMEM_LOCKCOUNT); ++i)
    GlobalUnlock(r.block);
  r.base = nullptr;
  r.lockCount = 0;
}

// Brings a swapped-out row back and locks the block when the manager holds
// no lock on it. Returns true when this call took the lock ("locked
// here"); runs the fatal path with `lockError` when the lock fails.
bool PrepareRow(WORD row, UINT lockError) {
  SwapBlockRow& r = SwapBlockTable[row];
  if (r.flags & kRowSwappedOut) SwapIn(row);
  if (r.lockCount > 0 && r.base) return false;
  BYTE* p = r.block ? static_cast<BYTE*>(GlobalLock(r.block)) : nullptr;
  if (!p) SwapFatalError(lockError);
  r.base = p;
  return true;
}

// Undoes a lock that an operation took itself, with one GlobalUnlock.
void UndoLock(SwapBlockRow& r) {
  GlobalUnlock(r.block);
  if (r.lockCount <= 0) {
    r.base = nullptr;
    r.lockCount = 0;
  }
}

// Joins the free sub-block at `offset` with the free sub-blocks that
// follow it. Returns its size afterwards, or -1 when a header reaches past
// the block or the allocated sub-block that ends the run lacks its tag.
long JoinFollowingFree(BYTE* base, WORD offset) {
  SubBlock sb = ReadHeader(base, offset);
  if (!FitsInBlock(offset, sb.size)) return -1;
  DWORD size = sb.size;
  bool last = sb.flags & kSubBlockLast;
  DWORD next = offset + kSubBlockHeaderSize + sb.size;
  bool joined = false;
  while (!last && next <= kMaxDataSize) {
    SubBlock nb = ReadHeader(base, static_cast<WORD>(next));
    if (!FitsInBlock(static_cast<WORD>(next), nb.size)) return -1;
    if (nb.flags & kSubBlockAllocated) {
      if (nb.tag != kSubBlockTag) return -1;
      break;
    }
    size += kSubBlockHeaderSize + nb.size;
    last = nb.flags & kSubBlockLast;
    next += kSubBlockHeaderSize + nb.size;
    joined = true;
  }
  if (joined)
    WriteHeader(base, offset,
                {static_cast<WORD>(size), 0, static_cast<BYTE>(last ? kSubBlockLast : 0)});
  return static_cast<long>(size);
}

// Joins every run of free sub-blocks and recounts freeBytes and firstFree.
// Returns false when the block is damaged (a bad tag, a header past the
// end, or no last sub-block).
bool MergeBlock(SwapBlockRow& r) {
  BYTE* base = r.base;
  r.firstFree = kNoFreeHint;
  DWORD freeTotal = 0;
  DWORD largest = 0;
  WORD offset = 0;
  for (;;) {
    if (offset > kMaxDataSize) return false;
    SubBlock sb = ReadHeader(base, offset);
    if (!FitsInBlock(offset, sb.size)) return false;
    if (sb.flags & kSubBlockAllocated) {
      if (sb.tag != kSubBlockTag) return false;
      if (sb.flags & kSubBlockLast) break;
      offset = static_cast<WORD>(offset + kSubBlockHeaderSize + sb.size);
      continue;
    }
    long run = JoinFollowingFree(base, offset);
    if (run < 0) return false;
    sb = ReadHeader(base, offset);
    WriteHeader(base, offset, {sb.size, 0, static_cast<BYTE>(sb.flags & kSubBlockLast)});
    if (r.firstFree == kNoFreeHint) r.firstFree = offset;
    freeTotal += static_cast<DWORD>(run) + kSubBlockHeaderSize;
    largest = std::max(largest, static_cast<DWORD>(run));
    if (sb.flags & kSubBlockLast) break;
    offset = static_cast<WORD>(offset + kSubBlockHeaderSize + sb.size);
  }
  r.freeBytes = static_cast<WORD>(freeTotal);
  SetRooms(static_cast<WORD>(&r - SwapBlockTable), largest, largest);
  return true;
}

// Frees the Windows block of a row that has become empty.
void ReleaseEmptyRow(WORD row) {
  SwapBlockRow& r = SwapBlockTable[row];
  UnlockCompletely(r);
  GlobalFree(r.block);
  r.block = HGLOBAL();
  r.freeBytes = 0;
  r.firstFree = kNoFreeHint;
  r.lockCount = 0;
  r.flags = kRowVacant;
  SetRooms(row, 0, 0);
  if (gCurrentRow == row) gCurrentRow = 0;
}

bool BlockIsOneFreeLast(const SwapBlockRow& r) {
  SubBlock first = ReadHeader(r.base, 0);
  return !(first.flags & kSubBlockAllocated) && (first.flags & kSubBlockLast) &&
         first.size == kMaxDataSize;
}

// First fit in the block of `row`, from its firstFree hint. Free
// neighbours that a release left apart are joined as the walk meets them,
// so the walk sees the runs a merge pass would have made. Returns the
// offset of a free sub-block with at least `size` data bytes, or -1; then
// the row's room bound becomes the largest free sub-block the walk met.
long FindFit(SwapBlockRow& r, WORD row, WORD size) {
  const bool wholeBlock = r.firstFree == kNoFreeHint;
  WORD offset = wholeBlock ? 0 : r.firstFree;
  DWORD largest = 0;
  for (int steps = 0; steps < kSwapBlockSize / kSubBlockHeaderSize + 1; ++steps) {
    if (offset > kMaxDataSize) return -1;
    SubBlock sb = ReadHeader(r.base, offset);
    if (!FitsInBlock(offset, sb.size)) return -1;
    if (!(sb.flags & kSubBlockAllocated)) {
      // While pieces freed by sFreeQuick wait for sFix, free sub-blocks are
      // taken one by one, as they lie.
      long joined =
          (r.flags & kRowNeedsFix) ? static_cast<long>(sb.size) : JoinFollowingFree(r.base, offset);
      if (joined < 0) return -1;
      if (joined >= size) return offset;
      largest = std::max<DWORD>(largest, static_cast<DWORD>(joined));
      sb = ReadHeader(r.base, offset);
    }
    if (sb.flags & kSubBlockLast) {
      if (wholeBlock) {
        SetRooms(row, largest, largest);
      } else {
        SetRoom(row, largest);
      }
      return -1;
    }
    offset = static_cast<WORD>(offset + kSubBlockHeaderSize + sb.size);
  }
  return -1;
}

HGLOBAL NewBlock(BYTE** base) {
  HGLOBAL h = GlobalAlloc(gAllocFlags, kSwapBlockSize);
  if (!h) return h;
  *base = static_cast<BYTE*>(GlobalLock(h));
  if (!*base) {
    GlobalFree(h);
    return HGLOBAL();
  }
  return h;
}

WORD TakeNewRow() {
  for (WORD row = 1; row < SwapBlockCount; ++row) {
    const SwapBlockRow& r = SwapBlockTable[row];
    if ((r.flags & kRowVacant) && r.freeBytes == 0) return row;
  }
  if (SwapBlockCount >= kSwapBlockRows) SwapFatalError(kStrAllocTableFull);
  return SwapBlockCount;
}

std::string LoadSwapString(UINT id) {
  char buffer[256] = {};
  LoadString(gInstance, id, buffer, sizeof buffer);
  return buffer;
}

void SwapFileTransfer(WORD row, bool write) {
  SwapBlockRow& r = SwapBlockTable[row];
  HFILE f = _lopen(gSwapPath.c_str(), write ? (OF_READWRITE | OF_SHARE_EXCLUSIVE) : OF_READ);
  if (f == HFILE_ERROR) SwapFatalError(write ? kStrSwapOutOpen : kStrSwapInOpen);
  LONG pos = static_cast<LONG>(row) * kSwapBlockSize;
  if (_llseek(f, pos, FILE_BEGIN) != pos) {
    _lclose(f);
    SwapFatalError(write ? kStrSwapOutSeek : kStrSwapInSeek);
  }
  int done = write ? _lwrite(f, reinterpret_cast<LPCSTR>(r.base), kSwapBlockSize)
                   : _lread(f, r.base, kSwapBlockSize);
  _lclose(f);
  if (done != kSwapBlockSize) SwapFatalError(write ? kStrSwapOutWrite : kStrSwapInRead);
}

}  // namespace

WORD CurrentSwapBlock() {
  return gCurrentRow;
}
LPCSTR SwapFilePath() {
  return gSwapPath.c_str();
}

void SwapFatalError(UINT stringId, LPCSTR arg) {
  if (gSwapFatalPrologue) gSwapFatalPrologue();
  std::string text = LoadSwapString(stringId);
  if (arg) {
    std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, arg);
  }
  std::string caption = LoadSwapString(kStrCaption);
  MessageBox(HWND(), text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
  SwapFailed = TRUE;
  if (!platform::RecoveryPointIsSet(gRecoveryPoint)) {
    // Start-up has not set the recovery point yet: nothing could catch the
    // throw, so the program ends here, leaving no swap file behind.
    if (!gSwapPath.empty()) _unlink(gSwapPath.c_str());
    std::exit(EXIT_FAILURE);
  }
  Throw(gRecoveryPoint, -1);
}

void InitSwapMemory(LPCSTR swapDir, HINSTANCE instance, const int* recoveryPoint, int) {
  gRecoveryPoint = recoveryPoint;
  gInstance = instance;
  SwapBlockCount = 1;
  gCurrentRow = 0;
  gSwapPath.clear();
  for (SwapBlockRow& r : SwapBlockTable) r = SwapBlockRow{HGLOBAL(), 0, kNoFreeHint, 0, nullptr, 0};
  ClearRooms();
  gEnhanced = (GetWinFlags() & WF_ENHANCED) != 0;
  if (gEnhanced) {
    gAllocFlags = GMEM_MOVEABLE;
    return;
  }
  gAllocFlags = GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_NOTIFY;

  std::string path = swapDir ? swapDir : "";
  if (path.empty()) {
    char cwd[1024];
    if (getcwd(cwd, sizeof cwd)) path = cwd;
  }
  if (path.empty() || (path.back() != '\\' && path.back() != '/'))
    path +=
        path.find('\\') != std::string::npos || path.find(':') != std::string::npos ? "\\" : "/";
  path += LoadSwapString(kStrSwapTemplate);
  std::string name = path;
  bool unique = _mktemp(name.data()) != nullptr;
  gSwapPath = name;
  HFILE f = unique ? _lcreat(name.c_str(), 0) : HFILE_ERROR;
  if (f != HFILE_ERROR) _lclose(f);
  f = f != HFILE_ERROR ? _lopen(name.c_str(), OF_READWRITE | OF_SHARE_EXCLUSIVE) : HFILE_ERROR;
  if (f == HFILE_ERROR) {
    gSwapPath.clear();
    SwapFatalError(kStrCreateSwapFile, name.c_str());
  }
  _lclose(f);
  GlobalNotify(SWAPOUT);
}

void ShutdownSwapMemory() {
  for (WORD row = 1; row < SwapBlockCount; ++row) UnlockCompletely(SwapBlockTable[row]);
  gCurrentRow = 0;
  for (WORD row = 1; row < SwapBlockCount; ++row) {
    SwapBlockRow& r = SwapBlockTable[row];
    if (r.block) GlobalFree(r.block);
    r = SwapBlockRow{HGLOBAL(), 0, kNoFreeHint, kRowVacant, nullptr, 0};
  }
  if (!gEnhanced && !gSwapPath.empty()) _unlink(gSwapPath.c_str());
  gSwapPath.clear();
  SwapBlockCount = 1;
  ClearRooms();
}

void SetCurrentSwapBlock(WORD row) {
  if (row == gCurrentRow) return;
  if (gCurrentRow != 0) {
    SwapBlockRow& prev = SwapBlockTable[gCurrentRow];
    prev.lockCount--;
    if (prev.block && (GlobalFlags(prev.block) & GMEM_LOCKCOUNT)) GlobalUnlock(prev.block);
    if (prev.lockCount <= 0) UnlockCompletely(prev);
  }
  gCurrentRow = row;
  if (row != 0) SwapBlockTable[row].lockCount++;
}

SwapHandle sAlloc(WORD size) {
  // A request the block layout cannot hold would never fit; the callers
  // make none, and it is treated as running out of memory.
  if (size > kMaxDataSize) SwapFatalError(kStrAllocNoMemory);
  DWORD need = static_cast<DWORD>(size) + kSubBlockHeaderSize;
  WORD row = 0;
  long offset = -1;
  bool lockedHere = false;
  // Rows in order, as first fit goes, but only those whose room bound
  // could hold the piece: the others would be walked in vain.
  for (WORD i = FindRoom(1, size); i != 0 && i < SwapBlockCount && offset < 0;
       i = FindRoom(static_cast<WORD>(i + 1), size)) {
    SwapBlockRow& r = SwapBlockTable[i];
    if (r.flags & kRowVacant) continue;
    if (r.freeBytes < need) {
      const DWORD most = SaturatingSub(r.freeBytes, kSubBlockHeaderSize);
      SetRooms(i, std::min<DWORD>(RoomOf(i), most), std::min<DWORD>(gRoomInBlock[i], most));
      continue;
    }
    if ((r.flags & kRowSwappedOut) && r.freeBytes < 5 * need) continue;
    lockedHere = PrepareRow(i, kStrAllocLock);
    offset = FindFit(r, i, size);
    if (offset >= 0) {
      row = i;
    } else if (lockedHere) {
      UndoLock(r);
      lockedHere = false;
    }
  }
  if (offset < 0) {
    row = TakeNewRow();
    // The row is filled only once its block exists, so that a failure (or
    // a fatal error inside a discard notification) leaves it vacant.
    BYTE* base = nullptr;
    HGLOBAL h = NewBlock(&base);
    if (!h) SwapFatalError(kStrAllocNoMemory);
    if (row == SwapBlockCount) SwapBlockCount++;
    SwapBlockRow& r = SwapBlockTable[row];
    r = SwapBlockRow{h, kSwapBlockSize, kNoFreeHint, 0, base, 0};
    WriteHeader(base, 0, {kMaxDataSize, 0, kSubBlockLast});
    SetRooms(row, kMaxDataSize, kMaxDataSize);
    offset = 0;
    lockedHere = true;
  }

  SwapBlockRow& r = SwapBlockTable[row];
  WORD at = static_cast<WORD>(offset);
  SubBlock chosen = ReadHeader(r.base, at);
  if (at == r.firstFree) r.firstFree = kNoFreeHint;
  WORD remainder = static_cast<WORD>(chosen.size - size);
  WORD pieceSize = size;
  if (remainder < kSubBlockHeaderSize) {
    pieceSize = chosen.size;
    remainder = 0;
  }
  bool wasLast = chosen.flags & kSubBlockLast;
  BYTE pieceFlags = kSubBlockAllocated;
  if (wasLast && remainder == 0) pieceFlags |= kSubBlockLast;
  WriteHeader(r.base, at, {pieceSize, kSubBlockTag, pieceFlags});
  r.freeBytes = SaturatingSub(r.freeBytes, static_cast<DWORD>(pieceSize) + kSubBlockHeaderSize);
  if (remainder >= kSubBlockHeaderSize) {
    WORD rest = static_cast<WORD>(at + kSubBlockHeaderSize + pieceSize);
    WriteHeader(r.base, rest,
                {static_cast<WORD>(remainder - kSubBlockHeaderSize), 0,
                 static_cast<BYTE>(wasLast ? kSubBlockLast : 0)});
    if (r.firstFree == kNoFreeHint || r.firstFree > rest) r.firstFree = rest;
  }
  // Without a hint the next walk starts at offset 0 and may meet free
  // sub-blocks the bound did not count.
  if (r.firstFree == kNoFreeHint) HintLost(row);
  if (lockedHere) SetCurrentSwapBlock(row);
  return MAKELONG(at, row);
}

WORD sFree(SwapHandle handle) {
  if (handle == 0) return 0;
  if (!ValidHandle(handle)) SwapFatalError(kStrFreeBadHandle);
  WORD row = RowOf(handle), at = OffsetOf(handle);
  SwapBlockRow& r = SwapBlockTable[row];
  if (r.flags & kRowVacant) SwapFatalError(kStrFreeVacant);
  bool lockedHere = PrepareRow(row, kStrFreeLock);
  if (!IsLivePiece(r.base, at)) SwapFatalError(kStrFreeNotAllocated);
  SubBlock sb = ReadHeader(r.base, at);
  WriteHeader(r.base, at, {sb.size, 0, static_cast<BYTE>(sb.flags & kSubBlockLast)});
  // The handle says where the piece is: it is joined with the free
  // sub-blocks behind it without a walk over the block. A free one before
  // it is joined by the next walk that meets them; a block that has become
  // empty gets the whole merge pass.
  if (r.flags & kRowNeedsFix) {
    // Pieces freed by sFreeQuick lie about unjoined: the whole merge pass.
    if (!MergeBlock(r)) SwapFatalError(kStrFreeDamage);
    if (r.freeBytes == kSwapBlockSize) {
      if (!BlockIsOneFreeLast(r)) SwapFatalError(kStrFreeLogic);
      ReleaseEmptyRow(row);
    } else if (lockedHere) {
      SetCurrentSwapBlock(row);
    }
    return sb.size;
  }
  long joined = JoinFollowingFree(r.base, at);
  if (joined < 0) SwapFatalError(kStrFreeDamage);
  r.freeBytes = static_cast<WORD>(std::min<DWORD>(
      static_cast<DWORD>(r.freeBytes) + sb.size + kSubBlockHeaderSize, kSwapBlockSize));
  if (r.firstFree != kNoFreeHint && at < r.firstFree) r.firstFree = at;
  // A free neighbour in front may join the piece later.
  const DWORD grows = kSubBlockHeaderSize + static_cast<DWORD>(joined);
  SetRooms(row, RoomOf(row) + grows, gRoomInBlock[row] + grows);
  if (r.freeBytes == kSwapBlockSize) {
    if (!MergeBlock(r)) SwapFatalError(kStrFreeDamage);
    if (r.freeBytes != kSwapBlockSize || !BlockIsOneFreeLast(r)) SwapFatalError(kStrFreeLogic);
    ReleaseEmptyRow(row);
  } else if (lockedHere) {
    SetCurrentSwapBlock(row);
  }
  return sb.size;
}

WORD sFreeQuick(SwapHandle handle) {
  if (handle == 0) return 0;
  if (!ValidHandle(handle)) SwapFatalError(kStrQuickBadHandle);
  WORD row = RowOf(handle), at = OffsetOf(handle);
  SwapBlockRow& r = SwapBlockTable[row];
  if (r.flags & kRowVacant) SwapFatalError(kStrQuickLock);
  bool lockedHere = PrepareRow(row, kStrQuickLock);
  if (!IsLivePiece(r.base, at)) SwapFatalError(kStrQuickNotAllocated);
  SubBlock sb = ReadHeader(r.base, at);
  WriteHeader(r.base, at, {sb.size, 0, static_cast<BYTE>(sb.flags & kSubBlockLast)});
  r.flags |= kRowNeedsFix;
  SetRooms(row, kMaxDataSize, kMaxDataSize);
  if (lockedHere) UndoLock(r);
  return sb.size;
}

void sFix() {
  for (WORD row = 1; row < SwapBlockCount; ++row) {
    SwapBlockRow& r = SwapBlockTable[row];
    if ((r.flags & kRowVacant) || !(r.flags & kRowNeedsFix)) continue;
    bool lockedHere = PrepareRow(row, kStrFixLock);
    if (!MergeBlock(r)) SwapFatalError(kStrFixDamage);
    r.flags &= static_cast<BYTE>(~kRowNeedsFix);
    if (r.freeBytes == kSwapBlockSize) {
      if (!BlockIsOneFreeLast(r)) SwapFatalError(kStrFixLogic);
      ReleaseEmptyRow(row);
    } else if (lockedHere) {
      UndoLock(r);
    }
  }
}

LPVOID sLock(SwapHandle handle) {
  if (handle == 0) return nullptr;
  if (!ValidHandle(handle)) SwapFatalError(kStrLockBadHandle);
  WORD row = RowOf(handle), at = OffsetOf(handle);
  SwapBlockRow& r = SwapBlockTable[row];
  if (r.flags & kRowVacant) SwapFatalError(kStrLockLock);
  PrepareRow(row, kStrLockLock);
  r.lockCount++;
  if (!IsLivePiece(r.base, at)) SwapFatalError(kStrLockNotAllocated);
  return r.base + at + kSubBlockHeaderSize;
}

void sUnlock(SwapHandle handle) {
  if (handle == 0) return;
  if (!ValidHandle(handle)) SwapFatalError(kStrUnlockBadHandle);
  WORD row = RowOf(handle);
  SwapBlockRow& r = SwapBlockTable[row];
  r.lockCount--;
  if (r.lockCount > 0) return;
  UnlockCompletely(r);
  if (gCurrentRow == row) gCurrentRow = 0;
}

SwapHandle sReAlloc(SwapHandle handle, WORD size) {
  if (handle == 0 || !ValidHandle(handle)) SwapFatalError(kStrReAllocBadHandle);
  if (size > kMaxDataSize) SwapFatalError(kStrReAllocNoMemory);
  WORD row = RowOf(handle), at = OffsetOf(handle);
  SwapBlockRow& r = SwapBlockTable[row];
  if (r.flags & kRowVacant) SwapFatalError(kStrReAllocBadHandle);
  bool lockedHere = PrepareRow(row, kStrReAllocLock);
  if (!IsLivePiece(r.base, at)) SwapFatalError(kStrReAllocBadHandle);
  SubBlock piece = ReadHeader(r.base, at);
  WORD oldSize = piece.size;
  bool pieceLast = piece.flags & kSubBlockLast;

  if (size <= oldSize) {
    if (static_cast<DWORD>(size) + kSubBlockHeaderSize < oldSize) {
      WriteHeader(r.base, at, {size, kSubBlockTag, kSubBlockAllocated});
      WORD tail = static_cast<WORD>(at + kSubBlockHeaderSize + size);
      WriteHeader(r.base, tail,
                  {static_cast<WORD>(oldSize - size - kSubBlockHeaderSize), kSubBlockTag,
                   static_cast<BYTE>(kSubBlockAllocated | (pieceLast ? kSubBlockLast : 0))});
      sFree(MAKELONG(tail, row));
    }
    if (lockedHere) UndoLock(r);
    return handle;
  }

  WORD next = static_cast<WORD>(at + kSubBlockHeaderSize + oldSize);
  if (!pieceLast && next <= kMaxDataSize) {
    if (!(r.flags & kRowNeedsFix) && !(ReadHeader(r.base, next).flags & kSubBlockAllocated) &&
        JoinFollowingFree(r.base, next) < 0)
      SwapFatalError(kStrReAllocBadHandle);
    SubBlock nb = ReadHeader(r.base, next);
    DWORD available = static_cast<DWORD>(oldSize) + nb.size + kSubBlockHeaderSize;
    if (!(nb.flags & kSubBlockAllocated) && FitsInBlock(next, nb.size) && size <= available) {
      if (r.firstFree == next) r.firstFree = kNoFreeHint;
      DWORD leftover = available - size;
      bool nextLast = nb.flags & kSubBlockLast;
      if (leftover <= kSubBlockHeaderSize) {
        WriteHeader(r.base, at,
                    {static_cast<WORD>(available), kSubBlockTag,
                     static_cast<BYTE>(kSubBlockAllocated | (nextLast ? kSubBlockLast : 0))});
        r.freeBytes = SaturatingSub(r.freeBytes, available - oldSize);
      } else {
        WriteHeader(r.base, at, {size, kSubBlockTag, kSubBlockAllocated});
        WORD rest = static_cast<WORD>(at + kSubBlockHeaderSize + size);
        WriteHeader(r.base, rest,
                    {static_cast<WORD>(leftover - kSubBlockHeaderSize), 0,
                     static_cast<BYTE>(nextLast ? kSubBlockLast : 0)});
        if (r.firstFree == kNoFreeHint) r.firstFree = rest;
        r.freeBytes = SaturatingSub(r.freeBytes, static_cast<DWORD>(size) - oldSize);
        SetRooms(row, std::max<DWORD>(RoomOf(row), leftover - kSubBlockHeaderSize),
                 std::max<DWORD>(gRoomInBlock[row], leftover - kSubBlockHeaderSize));
      }
      if (r.firstFree == kNoFreeHint) HintLost(row);
      if (lockedHere) UndoLock(r);
      return handle;
    }
  }

  // Moved: the old data go through a separate block, because the new
  // piece may be carved where the old one was.
  HGLOBAL temp;
  BYTE* copy = nullptr;
  if (oldSize != 0) {
    temp = GlobalAlloc(GMEM_MOVEABLE, oldSize);
    copy = temp ? static_cast<BYTE*>(GlobalLock(temp)) : nullptr;
    if (!copy) {
      if (temp) GlobalFree(temp);
      SwapFatalError(kStrReAllocNoMemory);
    }
    // The allocation may have swapped blocks out; the one locked here or
    // held as current is locked and stays in place.
    std::memcpy(copy, r.base + at + kSubBlockHeaderSize, oldSize);
  }
  if (lockedHere) UndoLock(r);
  sFree(handle);
  SwapHandle moved = sAlloc(size);
  BYTE* dest = static_cast<BYTE*>(sLock(moved));
  if (copy) {
    std::memcpy(dest, copy, oldSize);
    GlobalUnlock(temp);
    GlobalFree(temp);
  }
  sUnlock(moved);
  return moved;
}

BOOL SWAPOUT(HGLOBAL block) {
  WORD row = 0;
  for (WORD i = 1; i < SwapBlockCount; ++i)
    if (SwapBlockTable[i].block == block && !(SwapBlockTable[i].flags & kRowVacant)) {
      row = i;
      break;
    }
  if (row == 0) return 1;
  SwapBlockRow& r = SwapBlockTable[row];
  // Only an unlocked block may go; one the manager holds stays.
  if (r.lockCount > 0) return 0;
  BYTE* p = static_cast<BYTE*>(GlobalLock(block));
  if (!p) SwapFatalError(kStrSwapOutLock);
  r.base = p;
  SwapFileTransfer(row, true);
  GlobalUnlock(block);
  r.flags |= kRowSwappedOut;
  r.lockCount = 0;
  r.base = nullptr;
  if (gCurrentRow == row) gCurrentRow = 0;
  return 1;
}

void SwapIn(WORD row) {
  if (row < 1 || row >= SwapBlockCount) SwapFatalError(kStrSwapInBadRow);
  SwapBlockRow& r = SwapBlockTable[row];
  if (r.block && GlobalFree(r.block)) SwapFatalError(kStrSwapInFree);
  r.block = HGLOBAL();
  BYTE* base = nullptr;
  HGLOBAL h = NewBlock(&base);
  if (!h) SwapFatalError(kStrSwapInNoMemory);
  r.block = h;
  r.base = base;
  SwapFileTransfer(row, false);
  r.flags &= static_cast<BYTE>(~kRowSwappedOut);
  SetCurrentSwapBlock(row);
}
