// Every access to the open document file: positioning with the drive retry
// box, reading with a second try under a lock, unscrambling, the record
// cache (a window of file bytes that shares its block with QueryText), the
// single-record buffer, fetching and measuring the current record, record
// head probes, the byte-range locks a reader takes among editing stations,
// the busy probe on frame timer 3, the lock wait box, and the work files of
// the sort engine.
//
// Record cache block (kRecordCacheBlockSize bytes):
//   0                 a zero byte
//   1                 QueryText, its reserved capacity (180 after a reset)
//   1 + capacity      a zero byte
//   even offset       the cache proper, up to the block's end less 2 bytes
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "store/docformat.h"
#include "windows.h"

// The size of the block the cache and QueryText share: what 24,048 bytes
// of local heap less the 4,096 kept free gave the program.
constexpr std::size_t kRecordCacheBlockSize = 24048 - 4096;
constexpr std::size_t kQueryTextDefaultCapacity = 180;
constexpr DWORD kRelockPos = 0;
constexpr long kHeaderLockLength = 256;
constexpr long kBusyProbeLockLength = 9;
constexpr UINT kBusyProbeTimer = 3;
constexpr UINT kBusyProbeInterval = 5000;
constexpr UINT kNetworkTimer4 = 4;

struct RecordCacheState {
  std::vector<BYTE> block;
  std::size_t cacheStart = 0;  // offset of the cache proper in the block
  std::size_t capacity = 0;
  DWORD windowStart = kChainHeadPos;
  std::size_t cachedBytes = 0;  // 0: empty
  std::size_t queryCapacity = kQueryTextDefaultCapacity;
};
extern RecordCacheState RecordCache;

// The program's one command text, inside the cache block; null before the
// block is allocated.
extern char* QueryText;
std::size_t QueryTextCapacity();
// Appends as much of `text` as fits into QueryText's area.
void AppendQueryText(LPCSTR text);

extern std::array<BYTE, kSingleRecordBufferSize> SingleRecordBuffer;

// The current record: where it lies (cache or single-record buffer) and
// its measures.
extern BYTE* CurrentRecord;
extern WORD CurrentTextLength;
extern WORD CurrentDataLength;
extern WORD CurrentTrailerLength;
// The file position of the current document's first record (0: not known).
extern DWORD DocumentStartPos;
// Counts every document start from the beginning of the file, deleted
// documents included.
extern DWORD DocumentStartOrdinal;
// Set while the busy probe finds the shown document edited elsewhere.
extern BOOL DocumentBusyElsewhere;
// The position of the last ReadDocFileAt.
extern DWORD LastReadPos;

struct RecordProbeBytes {
  DWORD next = 0;
  DWORD previous = 0;
  BYTE flags = 0;
  BYTE text0 = 0, text1 = 0;
};
extern RecordProbeBytes RecordProbe;

// CurrentRecordPos lives in the header buffer (offset 213).
DWORD CurrentRecordPos();
void SetCurrentRecordPos(DWORD pos);
// Header fields the readers check links against.
DWORD NextRecordPos();
// The end of what a link may name: the smaller of the header's end of data
// and the length of the file taken at open.
DWORD ChainEndOfData();
// The most steps a walk over a chain of the open file may take: the
// records that fit before ChainEndOfData. Every chain walk stops there.
DWORD ChainWalkLimit();

// The current record's head, text and flags.
DWORD CurrentRecordNext();
DWORD CurrentRecordPrevious();
BYTE CurrentRecordFlags();
BOOL CurrentRecordIsEmpty();  // its text begins with byte 1

void SeekDocFile(DWORD pos);
int ReadDocFile(BYTE* buffer, int count);
int ReadDocFileAt(DWORD pos, BYTE* buffer, int count);
// Reads without unscrambling (header bytes, hyperlink entries).
int ReadDocFileRawAt(DWORD pos, BYTE* buffer, int count);

BYTE* RecordCachePointer(DWORD pos);
// Which way a walk goes, for where a refilled cache window is placed: a
// forward walk fills it from the record on, a backward walk so that it
// ends just behind the record, holding the records the walk meets next.
enum class WalkDirection { Forward, Backward };
BYTE* FetchRecord(WalkDirection direction = WalkDirection::Forward);
BYTE* FetchRecordDirect();
int ParseRecord();
BOOL ReadRecordHead(DWORD pos);

void AllocRecordCache(std::size_t blockSize = kRecordCacheBlockSize);
void FreeRecordCache();
void ResetRecordCache();
std::size_t ShiftRecordCacheStart(std::ptrdiff_t n);
void ResetQueryAndRecordCache();
BOOL RecordCacheEmpty();
void EmptyRecordCache();

void LockDocHeader();
void UnlockDocHeader();
void CheckDocumentBusy();
void StopNetworkTimers();

// Kinds of the lock wait: 1 the document edited elsewhere, 2 the index
// range, 3 the re-lock byte after a failed read.
enum class LockWaitKind { DocumentEdited = 1, IndexRange = 2, ReadRelock = 3 };
// 0 when the lock was obtained, 1 when the user cancelled.
int WaitForNetworkLock(HFILE file, LockWaitKind kind);
BOOL NET_ABORTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The index tree file's lock of IndexTableOffset bytes from position 0
// (mode 2, then the wait box); 1 when held.
BOOL LockIndexRange(HFILE indexFile, DWORD length);

// The sort engine's work files.
constexpr int kWorkPathSize = 144;
extern char WorkDirectory[kWorkPathSize];
extern char WorkFilePath[kWorkPathSize];
void InitWorkDirectory(LPSTR out, int size);
LPSTR MakeWorkFilePath(LPCSTR name);
void CloseWorkFiles();
void ReserveFarSortArea(DWORD bytes);

// For tests: the lock wait runs this after each try (empty to remove),
// and waits `ms` between two tries instead of a second (0 restores it).
namespace store_testing {
void SetLockWaitHook(void (*hook)(int tries));
void SetLockWaitInterval(UINT ms);
// How often the record cache window has been filled from the file.
DWORD CacheFillCount();
}  // namespace store_testing
