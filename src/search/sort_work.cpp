// The sort engine's temporary files and their output buffers (see
// sort_work.h).
#include "search/sort_work.h"

#include <algorithm>
#include <cstring>

#include "search/engine_internal.h"
#include "search/sort_engine.h"
#include "shell/message_helpers.h"
#include "store/record_cache.h"
#include "windows.h"

HFILE SortWorkFile = 0;
HFILE SortRunFiles[2] = {0, 0};
char SortWorkFileNames[3][kSortFileNameSize] = {};
DWORD SortPosition = 0;
DWORD FarSortBlockSize = 32768;
DWORD FarSortAreaStart = 32768;

DWORD DiskBudget = 0;
DWORD (*MeasureSortDiskSpace)(LPCSTR directory) = MeasureFreeDiskSpace;

std::size_t WorkBufferFill = 0;
HFILE RunOutputFile = 0;

namespace {

BYTE gWorkBuffer[kSortIoBufferSize];
BYTE gRunBuffer[kSortIoBufferSize];
std::size_t gRunBufferFill = 0;

void FailDiskFull() {
  SetMessageText(kSortDiskFull);
  CommandError = kCmdSyntax;
}

// The bytes of the full 1,600-byte buffers, already charged, on their way
// to one file: they reach it in writes of up to kSortStageSize bytes, and
// always before the file is read, sought or measured.
struct Stage {
  HFILE file = 0;
  std::size_t fill = 0;
  BYTE bytes[kSortStageSize];

  // Writes what the stage holds; a short write is the disk-full failure.
  int Drain() {
    const std::size_t n = fill;
    fill = 0;
    if (n == 0) return 1;
    if (!file || file == HFILE_ERROR || _lwrite(file, bytes, static_cast<UINT>(n)) != n) {
      FailDiskFull();
      return 0;
    }
    return 1;
  }
  void Discard() {
    file = 0;
    fill = 0;
  }
  int Put(HFILE to, const BYTE* data, std::size_t n) {
    if (to != file && !Drain()) return 0;
    file = to;
    if (fill + n > sizeof bytes && !Drain()) return 0;
    std::memcpy(bytes + fill, data, n);
    fill += n;
    return 1;
  }
};

Stage gWorkStage;
Stage gRunStage;

// Charges `n` bytes against DiskBudget and passes them on to the file
// through `stage`; a budget too small or a failed write is the disk-full
// failure.
int ChargedWrite(Stage& stage, HFILE file, const BYTE* bytes, std::size_t n) {
  if (n == 0) return 1;
  if (DiskBudget < n || !file || file == HFILE_ERROR) {
    FailDiskFull();
    return 0;
  }
  if (!stage.Put(file, bytes, n)) return 0;
  DiskBudget -= static_cast<DWORD>(n);
  return 1;
}

int WriteWorkBuffer() {
  if (!ChargedWrite(gWorkStage, SortWorkFile, gWorkBuffer, WorkBufferFill)) return 0;
  WorkBufferFill = 0;
  return 1;
}

int WriteRunBuffer() {
  if (UserBreak) {
    // A cancel is no error to report: no progress text stays either.
    ClearMessageText();
    CommandError = kCmdSyntax;
    return 0;
  }
  if (!ChargedWrite(gRunStage, RunOutputFile, gRunBuffer, gRunBufferFill)) return 0;
  gRunBufferFill = 0;
  return 1;
}

}  // namespace

DWORD MeasureFreeDiskSpace(LPCSTR directory) {
  const std::uint64_t bytes = platform::FreeDiskBytes(directory ? directory : "");
  return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(bytes);
}

HFILE CreateWorkFile(LPSTR name) {
  name[0] = 0;
  HFILE file = HFILE_ERROR;
  char made[kSortFileNameSize];
  if (GetTempFileName(0, "qel", 0, made) != 0) {
    _unlink(made);
    lstrcpyn(name, made, kSortFileNameSize);
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(made, drive, dir, fname, ext);
    platform::FormatBounded(WorkDirectory, sizeof WorkDirectory, "%s%s", drive, dir);
    HFILE created = _lcreat(name, 0);
    if (created != HFILE_ERROR) {
      _lclose(created);
      file = _lopen(name, OF_READWRITE | OF_SHARE_EXCLUSIVE);
    }
  }
  if (file == HFILE_ERROR || file == 0) {
    if (name[0]) _unlink(name);
    name[0] = 0;
    SetMessageText(kSortFileOpenError);
    CommandError = kCmdSyntax;
    return HFILE_ERROR;
  }
  DiskBudget = MeasureSortDiskSpace(WorkDirectory);
  return file;
}

void DeleteWorkFile(HFILE& handle, LPSTR name) {
  if (handle && handle != HFILE_ERROR) _lclose(handle);
  handle = 0;
  if (name[0]) _unlink(name);
  name[0] = 0;
}

int FlushWorkBuffer() { return WriteWorkBuffer() && gWorkStage.Drain(); }

int AppendWorkBytes(const BYTE* bytes, std::size_t n) {
  while (n) {
    if (WorkBufferFill == kSortIoBufferSize && !WriteWorkBuffer()) return 0;
    const std::size_t take = std::min(n, kSortIoBufferSize - WorkBufferFill);
    std::memcpy(gWorkBuffer + WorkBufferFill, bytes, take);
    WorkBufferFill += take;
    bytes += take;
    n -= take;
  }
  return 1;
}

void EmptyRunBuffer() {
  gRunBufferFill = 0;
  gRunStage.Discard();
}

int FlushRunBuffer() { return WriteRunBuffer() && gRunStage.Drain(); }

int AppendRunBytes(const BYTE* bytes, std::size_t n) {
  while (n) {
    if (gRunBufferFill == kSortIoBufferSize && !WriteRunBuffer()) return 0;
    const std::size_t take = std::min(n, kSortIoBufferSize - gRunBufferFill);
    std::memcpy(gRunBuffer + gRunBufferFill, bytes, take);
    gRunBufferFill += take;
    bytes += take;
    n -= take;
  }
  return 1;
}

void CloseSortFiles() {
  DeleteWorkFile(SortWorkFile, SortWorkFileNames[0]);
  for (int i = 0; i < 2; ++i) DeleteWorkFile(SortRunFiles[i], SortWorkFileNames[1 + i]);
  WorkBufferFill = 0;
  gRunBufferFill = 0;
  gWorkStage.Discard();
  gRunStage.Discard();
  RunOutputFile = 0;
}
