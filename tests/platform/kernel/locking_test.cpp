// Byte-range locks against another station: a child process that holds
// its own read-write descriptor of the file and takes write locks or probes
// ranges on command.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "files_test_support.h"

namespace {

// The other station. Commands go through one pipe, answers (0 = done,
// else errno) come back through another.
class Station {
 public:
  enum Op : int { kLock = 1, kUnlock = 2, kProbe = 3, kQuit = 4 };

  // Forks the station. The child stays in Serve and never returns to the test code. If a pipe or
  // the fork fails, pid_ is not positive and Started() says so, which a test must check before
  // sending commands.
  explicit Station(const std::string& path) {
    int toChild[2], toParent[2];
    if (pipe(toChild) != 0 || pipe(toParent) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild[1]);
      close(toParent[0]);
      Serve(path, toChild[0], toParent[1]);
      _exit(0);
    }
    close(toChild[0]);
    close(toParent[1]);
    out_ = toChild[1];
    in_ = toParent[0];
  }
  ~Station() {
    if (pid_ > 0) {
      // The station answers kQuit before it exits, so Send returns normally. waitpid then collects
      // the child and leaves no zombie.
      Send(kQuit, 0, 0);
      close(out_);
      close(in_);
      int status;
      waitpid(pid_, &status, 0);
    }
  }
  bool Started() const { return pid_ > 0; }

  // Write lock held by the station on [start, start + len).
  int Lock(long start, long len) { return Send(kLock, start, len); }
  int Unlock(long start, long len) { return Send(kUnlock, start, len); }
  // 0 when the station could take a write lock on the range now (it does
  // not keep it).
  int Probe(long start, long len) { return Send(kProbe, start, len); }

 private:
  struct Command {
    int op;
    long start;
    long len;
  };

  // Sends one command and waits for its answer, so a lock is already in place, or refused, when
  // the call returns. -1 means the pipe failed, while errno values from the station are positive.
  int Send(int op, long start, long len) {
    Command c{op, start, len};
    if (write(out_, &c, sizeof c) != static_cast<ssize_t>(sizeof c)) return -1;
    int answer = -1;
    if (read(in_, &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) return -1;
    return answer;
  }

  static int SetLock(int fd, short type, long start, long len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    // This kind of lock belongs to the open file description, not to the process, and the call
    // returns at once on a conflict. The structure is zeroed above because the kernel demands an
    // l_pid of 0 here. A length of 0 reaches to the end of the file.
    return fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
  }

  static void Serve(const std::string& path, int in, int out) {
    // A station of its own: drop the descriptors inherited from the test,
    // which share our open file descriptions and so our locks.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != in && fd != out) close(fd);
    int fd = open(path.c_str(), O_RDWR);
    Command c;
    // The loop also ends when the test's end of the pipe closes, since read then returns 0.
    while (read(in, &c, sizeof c) == static_cast<ssize_t>(sizeof c)) {
      int answer = 0;
      switch (c.op) {
        case kLock:
          answer = SetLock(fd, F_WRLCK, c.start, c.len);
          break;
        case kUnlock:
          answer = SetLock(fd, F_UNLCK, c.start, c.len);
          break;
        case kProbe: {
          // A fresh description conflicts even with locks the station holds through fd, and
          // closing it drops the probe's own lock.
          int probe = open(path.c_str(), O_RDWR);
          answer = SetLock(probe, F_WRLCK, c.start, c.len);
          close(probe);
          break;
        }
        default:
          answer = 0;
      }
      if (write(out, &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) break;
      if (c.op == kQuit) break;
    }
    _exit(0);
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
};

class LockTest : public files_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    WriteFile(At("doc.qel"), std::string(1000, 'x'));
    platform::testing::SetLockRetryDelayMs(1);
    // Opened for reading only, so the tests also show that such a handle can take locks.
    handle_ = _lopen(At("doc.qel").c_str(), OF_READ | OF_SHARE_DENY_NONE);
    ASSERT_NE(handle_, HFILE_ERROR);
  }
  void TearDown() override {
    if (handle_ != HFILE_ERROR) _lclose(handle_);
    platform::testing::SetLockRetryDelayMs(-1);
    // The hooks capture locals of the test by reference, so none may outlive it.
    platform::testing::SetLockRetryHook({});
    TempDirTest::TearDown();
  }
  // _locking starts at the current file position, so the seek selects the range. -2 keeps a failed
  // seek apart from a failed lock, which gives -1.
  int LockAt(long pos, int mode, long count) {
    if (_llseek(handle_, pos, FILE_BEGIN) != pos) return -2;
    return _locking(handle_, mode, count);
  }
  HFILE handle_ = HFILE_ERROR;
};

TEST_F(LockTest, NonBlockingLockFailsAtOnceOnAnotherStationsWriteLock) {
  Station other(At("doc.qel"));
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(other.Lock(100, 10), 0);

  int tries = 0;
  platform::testing::SetLockRetryHook([&](int) { ++tries; });
  EXPECT_EQ(LockAt(105, LK_NBLCK, 1), -1);
  EXPECT_EQ(errno, EACCES);
  // Bytes 0 to 100 overlap the station's range, 100 to 109, by a single byte, which is enough to
  // fail.
  EXPECT_EQ(LockAt(0, LK_NBRLCK, 101), -1);
  EXPECT_EQ(tries, 0);

  // These ranges end at byte 99 and start at byte 110, so they touch the station's lock without
  // overlapping it.
  EXPECT_EQ(LockAt(0, LK_NBLCK, 100), 0);
  EXPECT_EQ(LockAt(110, LK_NBLCK, 50), 0);
  EXPECT_EQ(_llseek(handle_, 0, FILE_CURRENT), 110);
}

TEST_F(LockTest, BlockingLockGivesUpAfterTenTries) {
  Station other(At("doc.qel"));
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(other.Lock(0, 256), 0);
  std::vector<int> failedTries;
  platform::testing::SetLockRetryHook([&](int n) { failedTries.push_back(n); });
  EXPECT_EQ(LockAt(0, LK_LOCK, 256), -1);
  EXPECT_EQ(errno, EDEADLOCK);
  // The hook runs after failed tries 1 to 9, each followed by another attempt. The tenth failure
  // ends the call and is not reported.
  EXPECT_EQ(failedTries, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(LockTest, BlockingLockSucceedsWhenTheOtherStationLetsGo) {
  Station other(At("doc.qel"));
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(other.Lock(0, 256), 0);
  platform::testing::SetLockRetryHook([&](int n) {
    // Releasing the range after the third failure lets a later try succeed. The probes then show
    // the lock covering exactly bytes 0 to 255.
    if (n == 3) other.Unlock(0, 256);
  });
  EXPECT_EQ(LockAt(0, LK_LOCK, 256), 0);
  EXPECT_NE(other.Probe(0, 1), 0);
  EXPECT_NE(other.Probe(255, 1), 0);
  EXPECT_EQ(other.Probe(256, 1), 0);
}

TEST_F(LockTest, OurLockBlocksTheOtherStationUntilUnlocked) {
  Station other(At("doc.qel"));
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(LockAt(9, LK_NBLCK, 1), 0);
  EXPECT_NE(other.Probe(9, 1), 0);
  EXPECT_EQ(other.Probe(0, 9), 0);
  EXPECT_EQ(other.Probe(10, 100), 0);

  // Closing another descriptor of the same file keeps the lock.
  HFILE second = _lopen(At("doc.qel").c_str(), OF_READ);
  ASSERT_NE(second, HFILE_ERROR);
  EXPECT_EQ(_lclose(second), 0);
  EXPECT_NE(other.Probe(9, 1), 0);

  EXPECT_EQ(LockAt(9, LK_UNLCK, 1), 0);
  EXPECT_EQ(other.Probe(9, 1), 0);
}

TEST_F(LockTest, ZeroLengthLocksNothingAndBadCallsFail) {
  Station other(At("doc.qel"));
  ASSERT_TRUE(other.Started());
  EXPECT_EQ(LockAt(0, LK_NBLCK, 0), 0);
  // Length 0 probes to the end of the file, so this would notice a zero-length request that had
  // locked everything from the start.
  EXPECT_EQ(other.Probe(0, 0), 0);
  EXPECT_EQ(other.Probe(500, 1), 0);

  EXPECT_EQ(LockAt(0, LK_NBLCK, -1), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(LockAt(0, 9, 1), -1);
  EXPECT_EQ(_locking(4711, LK_NBLCK, 1), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_F(LockTest, ClosingTheHandleReleasesItsLocks) {
  Station other(At("doc.qel"));
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(LockAt(0, LK_NBLCK, 256), 0);
  EXPECT_NE(other.Probe(0, 256), 0);
  ASSERT_EQ(_lclose(handle_), 0);
  // Keeps TearDown from closing the handle a second time.
  handle_ = HFILE_ERROR;
  EXPECT_EQ(other.Probe(0, 256), 0);
}

}  // namespace
