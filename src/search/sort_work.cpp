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

void FailDiskFull() {
  SetMessageText(kSortDiskFull);
  CommandError = kCmdSyntax;
}

// The output to one of the files: the 1,600-byte buffer being filled
// follows the full buffers already charged, which reach their file
// together in one write when kSortStageSize bytes would be exceeded, and
// always before the file is read, sought or measured.
struct Output {
  HFILE stagedFile = 0;
  std::size_t staged = 0;  // charged bytes in front of the buffer
  BYTE bytes[kSortStageSize];

  BYTE* Buffer() { return bytes + staged; }

  // Writes the charged bytes and moves the `keep` bytes of the buffer to
  // the front; a short write is the disk-full failure.
  int Drain(std::size_t keep) {
    const std::size_t n = staged;
    staged = 0;
    if (n && (!stagedFile || stagedFile == HFILE_ERROR ||
              _lwrite(stagedFile, bytes, static_cast<UINT>(n)) != n)) {
      FailDiskFull();
      return 0;
    }
    if (keep) std::memmove(bytes, bytes + n, keep);
    return 1;
  }
  void Discard() {
    stagedFile = 0;
    staged = 0;
  }
  // Charges the `fill` bytes of the buffer against DiskBudget for `file`;
  // a budget too small is the disk-full failure.
  int Charge(HFILE file, std::size_t fill) {
    if (fill == 0) return 1;
    if (DiskBudget < fill || !file || file == HFILE_ERROR) {
      FailDiskFull();
      return 0;
    }
    if (staged && file != stagedFile && !Drain(fill)) return 0;
    stagedFile = file;
    DiskBudget -= static_cast<DWORD>(fill);
    staged += fill;
    return staged + kSortIoBufferSize > sizeof bytes ? Drain(0) : 1;
  }
};
static_assert(kSortStageSize >= 2 * kSortIoBufferSize);

Output gWork;
Output gRun;
std::size_t gRunBufferFill = 0;

int WriteWorkBuffer() {
  if (!gWork.Charge(SortWorkFile, WorkBufferFill)) return 0;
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
  if (!gRun.Charge(RunOutputFile, gRunBufferFill)) return 0;
  gRunBufferFill = 0;
  return 1;
}

// Appends to the 1,600-byte buffer of `out` holding `fill` bytes; a full
// buffer is passed on by `write` first.
int AppendBytes(Output& out, std::size_t& fill, int (*write)(), const BYTE* bytes,
                std::size_t n) {
  while (n) {
    if (fill == kSortIoBufferSize && !write()) return 0;
    const std::size_t take = std::min(n, kSortIoBufferSize - fill);
    std::memcpy(out.Buffer() + fill, bytes, take);
    fill += take;
    bytes += take;
    n -= take;
  }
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

int FlushWorkBuffer() { return WriteWorkBuffer() && gWork.Drain(0); }

int AppendWorkBytes(const BYTE* bytes, std::size_t n) {
  return AppendBytes(gWork, WorkBufferFill, WriteWorkBuffer, bytes, n);
}

void EmptyRunBuffer() {
  gRunBufferFill = 0;
  gRun.Discard();
}

int FlushRunBuffer() { return WriteRunBuffer() && gRun.Drain(0); }

int AppendRunBytes(const BYTE* bytes, std::size_t n) {
  return AppendBytes(gRun, gRunBufferFill, WriteRunBuffer, bytes, n);
}

void CloseSortFiles() {
  DeleteWorkFile(SortWorkFile, SortWorkFileNames[0]);
  for (int i = 0; i < 2; ++i) DeleteWorkFile(SortRunFiles[i], SortWorkFileNames[1 + i]);
  WorkBufferFill = 0;
  gRunBufferFill = 0;
  gWork.Discard();
  gRun.Discard();
  RunOutputFile = 0;
}
