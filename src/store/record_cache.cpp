// Record reading, the record cache and the byte-range locks (see
// record_cache.h).
#include "store/record_cache.h"

#include <algorithm>
#include <cstring>

#include "kernel.h"
#include "search/doc_history.h"
#include "search/sort_engine.h"
#include "search/sort_work.h"
#include "shell/file_errors.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/open_file.h"
#include "view/docwindow.h"

// Keeps one record of the open document current, read through a window of file bytes that shares
// its block with QueryText. A fetch takes the position from the header, finds it in the window or
// refills that, and lets ParseRecord measure the record and set CurrentRecord and its lengths.
// CurrentRecord points into the window or into SingleRecordBuffer, so a refill or a shift of the
// cache start makes older pointers stale. File reads seek first and note LastReadPos, because the
// second try under a lock starts there again. The lock wait, the busy probe and the sort engine's
// work file names build on the same state.
RecordCacheState RecordCache;
char* QueryText = nullptr;
std::array<BYTE, kSingleRecordBufferSize> SingleRecordBuffer{};
BYTE* CurrentRecord = SingleRecordBuffer.data();
WORD CurrentTextLength = 0;
WORD CurrentDataLength = 0;
WORD CurrentTrailerLength = 0;
DWORD DocumentStartPos = 0;
DWORD DocumentStartOrdinal = 0;
BOOL DocumentBusyElsewhere = 0;
DWORD LastReadPos = 0;
RecordProbeBytes RecordProbe;
char WorkDirectory[kWorkPathSize] = {};
char WorkFilePath[kWorkPathSize] = {};

namespace {

constexpr UINT kIdsTempPrefix = 9;
constexpr UINT kIdsEditLockTemplate = 25020;
constexpr UINT kIdsIndexLockTemplate = 25211;
constexpr UINT kIdsReadLockTemplate = 25232;
constexpr UINT kIdsProbeFailed = 32002;
constexpr UINT kIdsHeaderLockFailed = 32004;
constexpr UINT kIdsHeaderUnlockFailed = 32006;
constexpr UINT kIdsEditedElsewhere = 32007;
constexpr UINT kHelpNetworkWait = 8250;
constexpr UINT kUmHelp = WM_USER + 2;

// Valid bytes of the single-record buffer, so that parsing it never looks
// past what the read gave.
std::size_t gSingleValid = 0;
// Tells which buffer CurrentRecord points into. It has to change together with CurrentRecord,
// because AvailableFrom subtracts the start of the buffer named here.
bool gCurrentInSingle = true;
BOOL gWaitCancelled = 0;
void (*gLockWaitHook)(int) = nullptr;
// The time between two tries of the lock wait, and how often it tries
// when there is no box to cancel it: the rule of a waiting lock.
constexpr UINT kLockWaitIntervalMs = 1000;
constexpr int kLockWaitTriesWithoutBox = 10;
UINT gLockWaitIntervalMs = kLockWaitIntervalMs;

bool Scrambled() {
  return HeaderByte(header_field::kScrambled) != 0;
}

DWORD LoadDword(const BYTE* p) {
  // Put together byte by byte, low byte first, so `p` needs no alignment: the bytes 16, 39, 0, 0
  // give 16 + 39 * 256 = 10,000.
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
         (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

void LoadTextInto(UINT id, char* out, int size) {
  if (LoadString(platform::ProgramInstance(), id, out, size) <= 0 && size > 0) out[0] = 0;
}

void ShowStringError(UINT id) {
  char text[256];
  LoadTextInto(id, text, sizeof text);
  ShowErrorBox(text);
}

BYTE* CacheBase() {
  return RecordCache.block.data() + RecordCache.cacheStart;
}

// Bytes available from `p` on, in whichever buffer holds it.
std::size_t AvailableFrom(const BYTE* p) {
  if (gCurrentInSingle) {
    std::size_t offset = static_cast<std::size_t>(p - SingleRecordBuffer.data());
    return offset < gSingleValid ? gSingleValid - offset : 0;
  }
  std::size_t offset = static_cast<std::size_t>(p - CacheBase());
  return offset < RecordCache.cachedBytes ? RecordCache.cachedBytes - offset : 0;
}

// The damaged current record becomes an empty one-record document, so
// that a caller going on after an already reported error has a sound one.
void MakeEmptyCurrentRecord() {
  // The two zero bytes behind the head are the end of an empty text and a one-byte trailer. The
  // data length counts text, terminator and trailer: 0 + 1 + 1 = 2.
  std::memset(SingleRecordBuffer.data(), 0, kRecordHeadSize + 2);
  SingleRecordBuffer[8] = kOneRecordDocument;
  gSingleValid = kRecordHeadSize + 2;
  gCurrentInSingle = true;
  CurrentRecord = SingleRecordBuffer.data();
  CurrentTextLength = 0;
  CurrentTrailerLength = 1;
  CurrentDataLength = 2;
}

void LogDamage(FormatCheck check, DWORD pos) {
  (void)check;
  (void)pos;
  // Comes before FileErrorAbort, which returns when the file's error was already reported; the
  // caller then goes on with this record.
  MakeEmptyCurrentRecord();
  FileErrorAbort();
}

void FillSingleBuffer(DWORD pos) {
  int got =
      ReadDocFileAt(pos, SingleRecordBuffer.data(), static_cast<int>(kSingleRecordBufferSize));
  if (got <= 0) ReadErrorAbort();
  // A short read near the end of the file is accepted; this count is what keeps parsing within the
  // bytes really read.
  gSingleValid = static_cast<std::size_t>(got);
  gCurrentInSingle = true;
  CurrentRecord = SingleRecordBuffer.data();
}

DWORD gCacheFills = 0;

// Leaves CurrentRecord alone although the bytes under it change, so a caller has to point it into
// the new window before parsing.
void FillCache(DWORD pos) {
  ++gCacheFills;
  // Emptied before the read, so that the old window position never stands beside partly
  // overwritten bytes if the read fails.
  RecordCache.cachedBytes = 0;
  int got = ReadDocFileAt(pos, CacheBase(), static_cast<int>(RecordCache.capacity));
  if (got <= 0) ReadErrorAbort();
  RecordCache.cachedBytes = static_cast<std::size_t>(got);
  RecordCache.windowStart = pos;
  RecordCacheValid = 1;
}

// Parses the current record in the single-record buffer; an incomplete
// record there is a damaged file.
void ParseSingle() {
  if (!ParseRecord()) LogDamage(FormatCheck::RecordIncomplete, CurrentRecordPos());
}

// Pumps waiting messages for the lock wait box.
void PumpWaitMessages(HWND box) {
  MSG msg;
  while (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PeekMessage has taken the quit message out of the queue; posting it again lets the outer
      // message loop end too, while the wait counts as cancelled.
      PostQuitMessage(static_cast<int>(msg.wParam));
      gWaitCancelled = 1;
      return;
    }
    if (box && IsDialogMessage(box, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// Handles waiting messages until the next try of the lock wait is due or
// the user has cancelled. A timer marks the moment of the next try, so
// that waiting for a message also ends then.
void PumpUntilNextTry(HWND box) {
  const DWORD start = GetTickCount();
  // The callback does nothing: the timer message only has to wake WaitMessage below.
  UINT timer = SetTimer(HWND(), 0, gLockWaitIntervalMs, [](HWND, UINT, UINT, DWORD) {});
  for (;;) {
    PumpWaitMessages(box);
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32.
    if (gWaitCancelled || GetTickCount() - start >= gLockWaitIntervalMs) break;
    // Without the timer nothing might wake a wait for a message: the next
    // try then comes at once.
    if (!timer) break;
    WaitMessage();
  }
  if (timer) KillTimer(HWND(), timer);
}

// Reads the head from the file and not from the cache window, since the flag is changed by another
// station. A head that cannot be read in full counts as not edited, which ends the wait.
bool DocumentStillEdited() {
  BYTE head[kRecordHeadSize] = {};
  DWORD pos = DocumentStartPos ? DocumentStartPos : CurrentRecordPos();
  if (ReadDocFileAt(pos, head, sizeof head) < static_cast<int>(sizeof head)) return false;
  return (head[8] & kRecordEditedElsewhere) != 0;
}

}  // namespace

namespace store_testing {
void SetLockWaitHook(void (*hook)(int)) {
  gLockWaitHook = hook;
}
DWORD CacheFillCount() {
  return gCacheFills;
}
void SetLockWaitInterval(UINT ms) {
  gLockWaitIntervalMs = ms ? ms : kLockWaitIntervalMs;
}
}  // namespace store_testing

DWORD CurrentRecordPos() {
  return HeaderDword(header_field::kCurrentRecordPos);
}

void SetCurrentRecordPos(DWORD pos) {
  SetHeaderDword(header_field::kCurrentRecordPos, pos);
}

DWORD NextRecordPos() {
  return HeaderDword(header_field::kNextRecordPos);
}

DWORD ChainEndOfData() {
  return std::min(NextRecordPos(), DocFileLength);
}

DWORD ChainWalkLimit() {
  return MaxChainSteps(ChainEndOfData());
}

DWORD CurrentRecordNext() {
  return LoadDword(CurrentRecord);
}

DWORD CurrentRecordPrevious() {
  return LoadDword(CurrentRecord + 4);
}

BYTE CurrentRecordFlags() {
  return CurrentRecord[8];
}

BOOL CurrentRecordIsEmpty() {
  // The length test comes first because with an empty text the byte behind the head is no text
  // byte.
  return CurrentTextLength > 0 && CurrentRecord[kRecordHeadSize] == 1;
}

std::size_t QueryTextCapacity() {
  return QueryText ? RecordCache.queryCapacity : 0;
}

void AppendQueryText(LPCSTR text) {
  if (!QueryText || !text) return;
  std::size_t have = strnlen(QueryText, RecordCache.queryCapacity);
  // The capacity leaves out the terminator, which has its own byte before the cache. With a
  // capacity of 180 and 170 characters present, a text of 25 adds 10 and the zero goes to index
  // 180.
  std::size_t room = RecordCache.queryCapacity - have;
  std::size_t add = std::min(room, std::strlen(text));
  std::memcpy(QueryText + have, text, add);
  QueryText[have + add] = 0;
}

void SeekDocFile(DWORD pos) {
  // Turns off the system's own critical error box, so that the user sees only DriveRetryBox. The
  // old mode is put back on both ways out, before SeekErrorAbort too.
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  while (_llseek(DocFileHandle, static_cast<LONG>(pos), FILE_BEGIN) == -1) {
    if (DriveRetryBox(DocFilePath) != IDRETRY) {
      SetErrorMode(previous);
      SeekErrorAbort();
    }
  }
  SetErrorMode(previous);
}

// Reads at the current file position, but the second try seeks to LastReadPos, so both must name
// the same place; ReadDocFileRawAt sees to that. After a second try the file stands near the
// re-lock byte and not behind the data, so the next read has to seek.
int ReadDocFile(BYTE* buffer, int count) {
  if (count <= 0) count = 0;
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  int got = static_cast<int>(_lread(DocFileHandle, buffer, static_cast<UINT>(count)));
  // With network locking a read of 0 bytes is tried again as well, so a read at the end of the
  // file also takes this way.
  if ((got == -1 || got == 0) && NetworkLocking) {
    auto secondRead = [&] {
      SeekDocFile(LastReadPos);
      got = static_cast<int>(_lread(DocFileHandle, buffer, static_cast<UINT>(count)));
      // _locking works from the current file position, which the read has moved; without this seek
      // the unlock would name another byte than the lock.
      SeekDocFile(kRelockPos);
      _locking(DocFileHandle, LK_UNLCK, 1);
    };
    SeekDocFile(kRelockPos);
    // LK_LOCK itself tries for about ten seconds before it fails; only then does the wait box
    // appear.
    if (_locking(DocFileHandle, LK_LOCK, 1) == 0) {
      secondRead();
    } else {
      // WaitForNetworkLock takes the byte to lock from the current file position.
      SeekDocFile(kRelockPos);
      if (WaitForNetworkLock(DocFileHandle, LockWaitKind::ReadRelock) == 0) {
        secondRead();
      } else {
        SetErrorMode(previous);
        ReadErrorAbort();
      }
    }
  }
  SetErrorMode(previous);
  return got;
}

int ReadDocFileRawAt(DWORD pos, BYTE* buffer, int count) {
  SeekDocFile(pos);
  // Set before the read, because ReadDocFile goes back to it for its second try.
  LastReadPos = pos;
  return ReadDocFile(buffer, count);
}

int ReadDocFileAt(DWORD pos, BYTE* buffer, int count) {
  int got = ReadDocFileRawAt(pos, buffer, count);
  if (got > 0 && Scrambled()) {
    // Covers only the bytes that were read and gets their file position along with them.
    UnscrambleFileBytes(std::span<BYTE>(buffer, static_cast<std::size_t>(got)), pos);
  }
  return got;
}

void AllocRecordCache(std::size_t blockSize) {
  // The minimum of 180 + 16 = 196 bytes leaves room for the default QueryText and a cache of 12
  // bytes (182 up to 194).
  RecordCache.block.assign(std::max<std::size_t>(blockSize, kQueryTextDefaultCapacity + 16), 0);
  RecordCache.queryCapacity = kQueryTextDefaultCapacity;
  ResetRecordCache();
  if (QueryText) QueryText[0] = 0;
}

void FreeRecordCache() {
  // No pointer into the freed block may stay: the current record becomes
  // an empty one in the single-record buffer.
  if (!gCurrentInSingle) MakeEmptyCurrentRecord();
  RecordCache.block.clear();
  RecordCache.block.shrink_to_fit();
  RecordCache.capacity = 0;
  RecordCache.cachedBytes = 0;
  RecordCache.cacheStart = 0;
  QueryText = nullptr;
  RecordCacheValid = 0;
}

// Lays the block out again from queryCapacity and empties the window, but keeps the characters in
// QueryText. A caller that wants the default layout sets queryCapacity first, as
// ResetQueryAndRecordCache does.
void ResetRecordCache() {
  if (RecordCache.block.empty()) return;
  RecordCache.block[0] = 0;
  QueryText = reinterpret_cast<char*>(RecordCache.block.data() + 1);
  // Room for the leading zero, the text and its closing zero, made even: 180 gives 183, rounded
  // down to 182, which leaves exactly 180 characters.
  RecordCache.cacheStart = (1 + RecordCache.queryCapacity + 2) & ~std::size_t{1};
  ShiftRecordCacheStart(0);
}

// Moves the border between QueryText and the cache: a positive `n` gives room to the text, a
// negative one to the cache. In the default block of 19,952 bytes, a shift of 100 from 182 gives
// start 282, 280 characters and a cache of 19,668 bytes. Returns the new cache capacity.
std::size_t ShiftRecordCacheStart(std::ptrdiff_t n) {
  if (RecordCache.block.empty()) return 0;
  const std::size_t usableEnd = RecordCache.block.size() - 2;
  const std::size_t minStart = 2;
  std::ptrdiff_t start = static_cast<std::ptrdiff_t>(RecordCache.cacheStart) + n;
  // At the lower end QueryText has no room left; at the upper end the cache has none, and
  // FetchRecord then reads through the single-record buffer.
  start = std::clamp<std::ptrdiff_t>(start, minStart, static_cast<std::ptrdiff_t>(usableEnd));
  RecordCache.cacheStart = static_cast<std::size_t>(start);
  // Closes QueryText at its new end, which also cuts a text that was longer than a reduced area.
  RecordCache.block[RecordCache.cacheStart - 1] = 0;
  RecordCache.queryCapacity = RecordCache.cacheStart - 2;
  RecordCache.capacity = usableEnd - RecordCache.cacheStart;
  // The bytes read before lie at offsets from the old start, so the window cannot be used any
  // more.
  EmptyRecordCache();
  return RecordCache.capacity;
}

void ResetQueryAndRecordCache() {
  RecordCache.windowStart = kChainHeadPos;
  CurrentDataLength = 0;
  RecordCache.queryCapacity = kQueryTextDefaultCapacity;
  ResetRecordCache();
  if (QueryText) QueryText[0] = 0;
}

BOOL RecordCacheEmpty() {
  return RecordCache.cachedBytes == 0 || !RecordCacheValid;
}

void EmptyRecordCache() {
  RecordCache.cachedBytes = 0;
  RecordCacheValid = 0;
}

// Promises only the one byte at `pos`; a caller that needs more has to test the last byte too or
// measure what follows. A window at 1,000 with 500 bytes covers 1,499 but not 1,500.
BYTE* RecordCachePointer(DWORD pos) {
  if (RecordCacheEmpty()) return nullptr;
  if (pos < RecordCache.windowStart) return nullptr;
  DWORD offset = pos - RecordCache.windowStart;
  if (offset >= RecordCache.cachedBytes) return nullptr;
  return CacheBase() + offset;
}

// Returns 0 when the buffer ends before the record does, so that the caller can refill and try
// again, and 1 when the measures are set, also for the empty record put in place of a damaged one.
// May move CurrentRecord to the single-record buffer, so callers must read it again afterwards.
int ParseRecord() {
  const DWORD pos = CurrentRecordPos();
  std::size_t avail = AvailableFrom(CurrentRecord);
  if (avail < kRecordHeadSize) {
    if (!gCurrentInSingle) {
      EmptyRecordCache();
      return 0;
    }
    if (pos != kChainHeadPos) return 0;
  }
  // The chain head position holds no record to decode; it gets fixed measures whatever its bytes
  // are.
  if (pos == kChainHeadPos) {
    CurrentTextLength = 0;
    CurrentTrailerLength = 0;
    CurrentDataLength = 1;
    return 1;
  }
  std::size_t limit = std::min(avail, kMaxRecordSize);
  if (UsesOldRecordFormat(DocVersion())) {
    std::span<const BYTE> bytes(CurrentRecord, limit);
    const BYTE* text = CurrentRecord + kRecordHeadSize;
    const BYTE* end = CurrentRecord + limit;
    // An old record ends at the first zero byte. If the window stops before one and holds less
    // than the longest record, a refill may still bring it; otherwise the conversion decides.
    bool ended = std::find(text, end, BYTE{0}) != end;
    if (!ended && !gCurrentInSingle && avail < kMaxRecordSize) {
      EmptyRecordCache();
      return 0;
    }
    // A separate target, because the source may be SingleRecordBuffer itself. The window keeps the
    // old bytes, so the next fetch of this record converts it again.
    std::array<BYTE, kSingleRecordBufferSize> converted{};
    std::size_t length = 0;
    FormatDamage d = ConvertOldRecord(bytes, pos, converted, length);
    if (d) {
      LogDamage(d.check, pos);
      return 1;
    }
    std::memcpy(SingleRecordBuffer.data(), converted.data(), length);
    gSingleValid = length;
    gCurrentInSingle = true;
    CurrentRecord = SingleRecordBuffer.data();
    limit = length;
  }
  DocRecord record;
  FormatDamage d = DecodeDocRecord(std::span<const BYTE>(CurrentRecord, limit), pos, record);
  if (d.check == FormatCheck::RecordIncomplete && limit >= kMaxRecordSize &&
      record.textLength == 0 && record.dataLength == 0) {
    // No terminator within the longest record there can be.
    d.check = FormatCheck::RecordDataTooLong;
    record.textLength = static_cast<WORD>(kMaxRecordData);
    record.trailerLength = 1;
    record.dataLength = static_cast<WORD>(kMaxRecordData + 2);
  }
  // An incomplete record in the window returns 0 and gets its refill; in the single-record buffer
  // there is nothing more to read, so it is damage.
  if (d.check == FormatCheck::RecordIncomplete || d.check == FormatCheck::TrailerLengthInvalid) {
    if (!gCurrentInSingle && avail < kMaxRecordSize && d.check == FormatCheck::RecordIncomplete) {
      EmptyRecordCache();
      return 0;
    }
    if (!gCurrentInSingle && d.check == FormatCheck::RecordIncomplete) {
      EmptyRecordCache();
      return 0;
    }
    LogDamage(d.check, pos);
    return 1;
  }
  CurrentTextLength = record.textLength;
  CurrentTrailerLength = record.trailerLength;
  CurrentDataLength = record.dataLength;
  if (d.check == FormatCheck::RecordDataTooLong) {
    // FileErrorAbort returns only when the file's error was reported
    // already; the record then keeps its text and loses its format.
    FileErrorAbort();
    CurrentDataLength = static_cast<WORD>(CurrentDataLength - CurrentTrailerLength);
    std::size_t trailerAt = kRecordHeadSize + CurrentTextLength + 1;
    if (CurrentDataLength <= kMaxRecordData && trailerAt < avail) CurrentRecord[trailerAt] = 0;
    // The text itself is too long: it is cut so that text, terminator and a one-byte trailer make
    // kMaxRecordData together. Only the bytes in memory change, not the file.
    if (CurrentDataLength > kMaxRecordData && avail >= kMaxRecordSize) {
      CurrentRecord[kMaxRecordSize - 2] = 0;
      CurrentRecord[kMaxRecordSize - 1] = 0;
      CurrentTextLength = static_cast<WORD>(kMaxRecordData - 2);
      CurrentDataLength = static_cast<WORD>(kMaxRecordData);
    } else if (CurrentDataLength > kMaxRecordData) {
      MakeEmptyCurrentRecord();
    }
    CurrentTrailerLength = 1;
  }
  // Walking onto a document's first record thus updates the start that the busy probe and the edit
  // wait use.
  if (CurrentRecordFlags() & kRecordFirst) DocumentStartPos = pos;
  return 1;
}

namespace {

// Makes the record at `p` in the cache current. A record cut off at the
// end of the cache is read again from the start of a cache refilled at
// `pos`; one that is still incomplete then is logged as damage.
BYTE* ParseFromCache(DWORD pos, BYTE* p) {
  // Both are set before ParseRecord, which measures the bytes left in the buffer they name.
  gCurrentInSingle = false;
  CurrentRecord = p;
  // CurrentRecord and not `p` is returned, since a converted or damaged record has moved to the
  // single-record buffer.
  if (ParseRecord()) return CurrentRecord;
  FillCache(pos);
  gCurrentInSingle = false;
  CurrentRecord = CacheBase();
  if (ParseRecord()) return CurrentRecord;
  LogDamage(FormatCheck::RecordIncomplete, pos);
  return CurrentRecord;
}

}  // namespace

BYTE* FetchRecord(WalkDirection direction) {
  const DWORD pos = CurrentRecordPos();
  BYTE* p = RecordCachePointer(pos);
  if (!p) {
    if (RecordCache.capacity == 0) return FetchRecordDirect();
    DWORD start = pos;
    if (direction == WalkDirection::Backward) {
      // The window ends where the longest record at `pos` could end, so
      // that the records before it come from the same window.
      DWORD reach =
          static_cast<DWORD>(RecordCache.capacity - std::min(RecordCache.capacity, kMaxRecordSize));
      // Never before the chain head, and the subtraction cannot go below zero. With a capacity of
      // 19,768 and `pos` 50,000, the window starts at 30,232 + kMaxRecordSize and so ends at
      // 50,000 + kMaxRecordSize.
      start = pos - std::min(reach, pos > kChainHeadPos ? pos - kChainHeadPos : 0);
    }
    FillCache(start);
    p = RecordCachePointer(pos);
    if (!p) {
      // The file ended before `pos`: the read from the record itself says so.
      FillCache(pos);
      p = CacheBase();
    }
  }
  return ParseFromCache(pos, p);
}

BYTE* FetchRecordDirect() {
  const DWORD pos = CurrentRecordPos();
  if (NetworkLocking || RecordCache.capacity == 0) {
    FillSingleBuffer(pos);
    // With network locking the record comes fresh from the file, and the window is dropped so that
    // a later fetch does not find older bytes of it there.
    EmptyRecordCache();
    ParseSingle();
    return CurrentRecord;
  }
  if (BYTE* p = RecordCachePointer(pos)) return ParseFromCache(pos, p);
  // The window stays as it is here, so a single jump to a far record does not cost a walk its
  // cached neighbours.
  FillSingleBuffer(pos);
  ParseSingle();
  return CurrentRecord;
}

// Looks at a head without making the record current, so a walk can test links first. The chain
// head fills RecordProbe too but returns 0, as it is no record; only an unreadable head behind it
// replaces the current record and reports an error.
BOOL ReadRecordHead(DWORD pos) {
  if (pos == 0) return 0;
  BYTE probe[11] = {};
  BYTE* cached = RecordCachePointer(pos);
  // The window is one unbroken run, so if the first and the eleventh byte are in it, those between
  // are too.
  if (cached && RecordCachePointer(pos + 10)) {
    std::memcpy(probe, cached, sizeof probe);
  } else {
    int got = ReadDocFileAt(pos, probe, sizeof probe);
    // The nine head bytes are enough; text bytes the file no longer has stay 0 from the
    // initialisation.
    if (got < static_cast<int>(kRecordHeadSize)) {
      if (pos > kChainHeadPos) {
        MakeEmptyCurrentRecord();
        FileErrorAbort();
      }
      RecordProbe = RecordProbeBytes{};
      return 0;
    }
  }
  RecordProbe.next = LoadDword(probe);
  RecordProbe.previous = LoadDword(probe + 4);
  RecordProbe.flags = probe[8];
  RecordProbe.text0 = probe[9];
  RecordProbe.text1 = probe[10];
  if (UsesOldRecordFormat(DocVersion())) {
    // Old records carry their flags at the start of the text, as byte 27 and a value below 27: 27,
    // 3 gives flags 3, while 27, 65 is ordinary text and makes a one-record document.
    RecordProbe.flags = (probe[9] == 27 && probe[10] < 27) ? probe[10] : kOneRecordDocument;
  }
  return pos > kChainHeadPos;
}

void LockDocHeader() {
  if (!NetworkLocking) return;
  // _locking counts from the file position, so lock and unlock both start at 0 with the same
  // length.
  SeekDocFile(0);
  if (_locking(DocFileHandle, LK_LOCK, kHeaderLockLength) != 0)
    ShowStringError(kIdsHeaderLockFailed);
}

void UnlockDocHeader() {
  if (!NetworkLocking) return;
  SeekDocFile(0);
  if (_locking(DocFileHandle, LK_UNLCK, kHeaderLockLength) != 0) {
    ShowStringError(kIdsHeaderUnlockFailed);
  }
}

// Starts at the shown document's first record and steps over records whose text begins with byte
// 1, following their next links until one with content shows the edited flag or its absence. The
// step limit ends a walk whose links form a ring.
void CheckDocumentBusy() {
  if (DocFileHandle <= 0) return;
  DWORD start = DocumentStartPos;
  DWORD steps = ChainWalkLimit();
  for (DWORD step = 0; step <= steps && start > kChainHeadPos; ++step) {
    SeekDocFile(start);
    if (_locking(DocFileHandle, LK_LOCK, kBusyProbeLockLength) != 0) {
      ShowStringError(kIdsProbeFailed);
      return;
    }
    // One byte more than the head, to see the first text byte as well.
    BYTE head[kRecordHeadSize + 1] = {};
    int got = ReadDocFileAt(start, head, sizeof head);
    // The read has moved the file position; the unlock has to begin where the lock did.
    SeekDocFile(start);
    _locking(DocFileHandle, LK_UNLCK, kBusyProbeLockLength);
    if (got < static_cast<int>(sizeof head)) return;
    if (head[kRecordHeadSize] == 1) {
      DWORD next = LoadDword(head);
      // A link of 0, back to the chain head, to itself or past the end of data ends the probe and
      // leaves DocumentBusyElsewhere as it was.
      if (next == 0 || next <= kChainHeadPos || next == start || next >= ChainEndOfData()) return;
      start = next;
      // The next probe then starts here and need not step over the same records again.
      DocumentStartPos = next;
      continue;
    }
    if (head[8] & kRecordEditedElsewhere) {
      char text[256];
      LoadTextInto(kIdsEditedElsewhere, text, sizeof text);
      SetStatusMessage(text);
      DocumentBusyElsewhere = 1;
    } else {
      POINT pt;
      GetCursorPos(&pt);
      if (CurrentDocWindow && WindowFromPoint(pt) == CurrentDocWindow) ShowReadyMessage();
      DocumentBusyElsewhere = 0;
    }
    return;
  }
}

void StopNetworkTimers() {
  if (!FrameWindow) return;
  KillTimer(FrameWindow, kBusyProbeTimer);
  KillTimer(FrameWindow, kNetworkTimer4);
}

BOOL NET_ABORTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CenterOverFrameWindow(dialog);
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDCANCEL) {
        // Only notes the wish: the loop in WaitForNetworkLock sees it and destroys the box.
        gWaitCancelled = 1;
        return TRUE;
      }
      break;
    case WM_CLOSE:
      PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case kUmHelp:
      WinHelp(dialog, HelpFilePath, HELP_CONTEXT, kHelpNetworkWait);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

// For the two lock kinds the caller must have placed the file on the first byte of the range; each
// try and the end go back there. The kind DocumentEdited takes no lock but reads the flag until it
// is gone, and leaves the file position moved.
int WaitForNetworkLock(HFILE file, LockWaitKind kind) {
  UINT templateId = kind == LockWaitKind::DocumentEdited ? kIdsEditLockTemplate
                    : kind == LockWaitKind::IndexRange   ? kIdsIndexLockTemplate
                                                         : kIdsReadLockTemplate;
  char name[64];
  LoadTextInto(templateId, name, sizeof name);
  HWND box = CreateDialog(platform::ProgramInstance(), name, FrameWindow, NET_ABORTMSGPROC);
  // The loop dispatches messages while it waits, so the disabled frame keeps the user from
  // starting another command in the middle of this one.
  if (FrameWindow) EnableWindow(FrameWindow, FALSE);
  if (box) ShowWindow(box, SW_SHOW);
  gWaitCancelled = 0;
  LONG at = _llseek(file, 0, FILE_CURRENT);
  int tries = 0;
  bool obtained = false;
  // Each try takes the lock at once or not at all; the retry rhythm of a
  // waiting lock (one try a second) is kept here, between tries, where the
  // box's messages flow, so that Cancel ends the wait at once instead of
  // after the ten seconds a waiting lock would block.
  while (!gWaitCancelled && !obtained) {
    switch (kind) {
      case LockWaitKind::DocumentEdited:
        obtained = !DocumentStillEdited();
        break;
      case LockWaitKind::IndexRange:
        _llseek(file, at, FILE_BEGIN);
        obtained = _locking(file, LK_NBLCK, static_cast<long>(HeaderDword(169))) == 0;
        break;
      case LockWaitKind::ReadRelock:
        _llseek(file, at, FILE_BEGIN);
        obtained = _locking(file, LK_NBLCK, 1) == 0;
        break;
    }
    ++tries;
    if (obtained) {
      MessageBeep(0);
      break;
    }
    // Without a box nothing could cancel the wait: after the tries of a
    // waiting lock it gives up as a cancel.
    if (!box && tries >= kLockWaitTriesWithoutBox) gWaitCancelled = 1;
    if (gLockWaitHook) gLockWaitHook(tries);
    if (!gWaitCancelled) PumpUntilNextTry(box);
  }
  // Enabled before the box goes, since Windows would otherwise activate another program's window
  // when the box is destroyed.
  if (FrameWindow) EnableWindow(FrameWindow, TRUE);
  if (box) DestroyWindow(box);
  if (kind != LockWaitKind::DocumentEdited) _llseek(file, at, FILE_BEGIN);
  return obtained ? 0 : 1;
}

BOOL LockIndexRange(HFILE indexFile, DWORD length) {
  if (!NetworkLocking) return 1;
  _llseek(indexFile, 0, FILE_BEGIN);
  // A single try at once, so the box appears only when another station holds the range. The file
  // already stands at 0, where the wait repeats the try.
  if (_locking(indexFile, LK_NBLCK, static_cast<long>(length)) == 0) return 1;
  return WaitForNetworkLock(indexFile, LockWaitKind::IndexRange) == 0;
}

void InitWorkDirectory(LPSTR out, int size) {
  char name[144];
  char prefix[16];
  LoadTextInto(kIdsTempPrefix, prefix, sizeof prefix);
  if (GetTempFileName(0, prefix[0] ? prefix : "qel", 0, name) == 0) {
    WorkDirectory[0] = 0;
    if (size > 0) out[0] = 0;
    return;
  }
  _unlink(name);
  char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
  _splitpath(name, drive, dir, fname, ext);
  platform::FormatBounded(WorkDirectory, sizeof WorkDirectory, "%s%s", drive, dir);
  if (size > 0) platform::FormatBounded(out, static_cast<std::size_t>(size), "%s%s", fname, ext);
}

LPSTR MakeWorkFilePath(LPCSTR name) {
  // WorkDirectory ends with its backslash, so the name follows directly; when it is empty the path
  // is relative. The result lies in one shared buffer and lasts until the next call.
  platform::FormatBounded(WorkFilePath, sizeof WorkFilePath, "%s%s", WorkDirectory,
                          name ? name : "");
  return WorkFilePath;
}

void CloseWorkFiles() {
  FreeIndexTerms();
  ClearSortState();
  SortPosition = 0;
  ResetRecordCache();
}

void ReserveFarSortArea(DWORD bytes) {
  // The area takes the last `bytes` of the block: 20,000 of 60,000 start at 40,000. A request
  // larger than the block starts at 0, which also keeps the unsigned subtraction from wrapping.
  FarSortAreaStart = bytes <= FarSortBlockSize ? FarSortBlockSize - bytes : 0;
}
