// Byte-range locks on open files (_locking).
//
// DOS locks are exclusive and mandatory. Here they are open-file-
// description read locks: the system opens its documents and indexes
// read-only, and a read lock on such a handle conflicts with a write lock
// that another station holds on the same range, which is how "being edited
// elsewhere" shows. Open-file-description locks belong to the handle, not
// to the process, so closing another descriptor of the same file does not
// drop them. A handle opened write-only takes a write lock instead. The
// range starts at the handle's current position; a length of 0 locks
// nothing (fcntl would read it as "to the end of the file").
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>

#include "kernel_files.h"

namespace {

constexpr int kBlockingTries = 10;
int gRetryDelayMs = 1000;
std::function<void(int)> gRetryHook;

enum class LockResult { kDone, kBusy, kError };

LockResult TryLock(int fd, short type, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  fl.l_pid = 0;
  int rc;
  do {
    rc = fcntl(fd, F_OFD_SETLK, &fl);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return LockResult::kDone;
  return (errno == EAGAIN || errno == EACCES) ? LockResult::kBusy : LockResult::kError;
}

void Wait(int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

int _locking(HFILE file, int mode, long count) {
  int fd = platform::FileDescriptor(file);
  if (fd < 0) {
    errno = EBADF;
    return -1;
  }
  if (count < 0 || mode < LK_UNLCK || mode > LK_NBRLCK) {
    errno = EINVAL;
    return -1;
  }
  off_t start = lseek(fd, 0, SEEK_CUR);
  if (start < 0) return -1;
  if (count == 0) return 0;

  if (mode == LK_UNLCK) {
    LockResult r = TryLock(fd, F_UNLCK, start, count);
    return r == LockResult::kDone ? 0 : -1;
  }
  int accessMode = fcntl(fd, F_GETFL) & O_ACCMODE;
  short type = accessMode == O_WRONLY ? F_WRLCK : F_RDLCK;
  int tries = (mode == LK_LOCK || mode == LK_RLCK) ? kBlockingTries : 1;
  for (int attempt = 1;; ++attempt) {
    LockResult r = TryLock(fd, type, start, count);
    if (r == LockResult::kDone) return 0;
    if (r == LockResult::kError) return -1;
    if (attempt >= tries) break;
    if (gRetryHook) gRetryHook(attempt);
    Wait(gRetryDelayMs);
  }
  errno = tries > 1 ? EDEADLOCK : EACCES;
  return -1;
}

namespace platform::testing {
void SetLockRetryDelayMs(int ms) {
  gRetryDelayMs = ms < 0 ? 1000 : ms;
}
void SetLockRetryHook(std::function<void(int)> hook) {
  gRetryHook = std::move(hook);
}
}  // namespace platform::testing
