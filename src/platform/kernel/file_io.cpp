// The _l* file calls, OpenFile, existence tests and deletion, with the
// Win16 return conventions.
//
// HFILE values come from a table of open files; each entry holds the POSIX
// descriptor. Values start at 5, above the DOS standard handles, and a
// closed value goes to the back of the free list, so a stale handle is not
// soon given to another file and a call with it fails instead. Descriptors
// are close-on-exec, so programs started by WinExec inherit none.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <vector>

#include "kernel_files.h"
#include "layer_log.h"
#include "regular_file.h"

namespace {

constexpr int kFirstHandle = 5;
constexpr int kMaxOpenFiles = 250;

struct FileTable {
  std::vector<int> fds;  // indexed by handle - kFirstHandle; -1 = free
  std::deque<int> free;  // free handle values, oldest first
  int open = 0;
};

FileTable& Table() {
  static FileTable table = [] {
    FileTable t;
    t.fds.assign(kMaxOpenFiles, -1);
    for (int i = 0; i < kMaxOpenFiles; ++i) t.free.push_back(kFirstHandle + i);
    return t;
  }();
  return table;
}

HFILE AddFile(int fd) {
  FileTable& t = Table();
  if (t.free.empty()) {
    close(fd);
    errno = EMFILE;
    return HFILE_ERROR;
  }
  HFILE h = t.free.front();
  t.free.pop_front();
  t.fds[h - kFirstHandle] = fd;
  ++t.open;
  return h;
}

int Descriptor(HFILE h) {
  if (h < kFirstHandle || h >= kFirstHandle + kMaxOpenFiles) return -1;
  return Table().fds[h - kFirstHandle];
}

// A bad handle is the caller's fault: log it once per call and fail.
int CheckedDescriptor(HFILE h, const char* call) {
  int fd = Descriptor(h);
  if (fd < 0) {
    platform::LayerLog("%s: file handle %d is not open", call, h);
    errno = EBADF;
  }
  return fd;
}

int AccessFlags(int mode) {
  switch (mode & 3) {
    case OF_READ:
      return O_RDONLY;
    case OF_WRITE:
      return O_WRONLY;
    case OF_READWRITE:
      return O_RDWR;
    default:
      return -1;
  }
}

HFILE OpenPath(LPCSTR path, int flags, mode_t perm) {
  if (!path) {
    errno = EINVAL;
    return HFILE_ERROR;
  }
  std::string native = platform::NativePath(path);
  if (native.empty()) {
    errno = ENOENT;
    return HFILE_ERROR;
  }
  int fd = platform::files::OpenRegular(native, flags, perm);
  if (fd < 0) return HFILE_ERROR;
  return AddFile(fd);
}

long ReadAll(int fd, char* buffer, long count) {
  long done = 0;
  while (done < count) {
    ssize_t n = read(fd, buffer + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

long WriteAll(int fd, const char* buffer, long count) {
  long done = 0;
  while (done < count) {
    ssize_t n = write(fd, buffer + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? done : -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

// The DOS error code for an errno value.
WORD DosError(int err, const std::string& native) {
  switch (err) {
    case ENOENT: {
      std::size_t slash = native.rfind('/');
      if (slash != std::string::npos && slash > 0) {
        struct stat st;
        if (stat(native.substr(0, slash).c_str(), &st) != 0) return 3;
      }
      return 2;
    }
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return 5;
    default:
      return 31;
  }
}

void FillStruct(LPOFSTRUCT info, const std::string& native) {
  info->cBytes = static_cast<BYTE>(sizeof(OFSTRUCT));
  info->fFixedDisk = 1;
  info->nErrCode = 0;
  std::memset(info->reserved, 0, sizeof info->reserved);
  std::string dos = native.empty() ? std::string() : platform::DosPath(native);
  std::size_t n = std::min(dos.size(), static_cast<std::size_t>(OFS_MAXPATHNAME - 1));
  std::memcpy(info->szPathName, dos.data(), n);
  info->szPathName[n] = '\0';
}

}  // namespace

HFILE _lopen(LPCSTR path, int mode) {
  int flags = AccessFlags(mode);
  if (flags < 0) {
    errno = EINVAL;
    return HFILE_ERROR;
  }
  return OpenPath(path, flags, 0);
}

HFILE _lcreat(LPCSTR path, int attribute) {
  mode_t perm = (attribute & 1) ? 0444 : 0666;
  return OpenPath(path, O_RDWR | O_CREAT | O_TRUNC, perm);
}

UINT _lread(HFILE file, LPVOID buffer, UINT count) {
  return static_cast<UINT>(_hread(file, buffer, static_cast<long>(std::min<UINT>(count, INT_MAX))));
}

UINT _lwrite(HFILE file, LPCVOID buffer, UINT count) {
  return static_cast<UINT>(
      _hwrite(file, buffer, static_cast<long>(std::min<UINT>(count, INT_MAX))));
}

long _hread(HFILE file, LPVOID buffer, long count) {
  int fd = CheckedDescriptor(file, "_hread");
  if (fd < 0) return HFILE_ERROR;
  if (count < 0 || (!buffer && count > 0)) {
    errno = EINVAL;
    return HFILE_ERROR;
  }
  return ReadAll(fd, static_cast<char*>(buffer), count);
}

long _hwrite(HFILE file, LPCVOID buffer, long count) {
  int fd = CheckedDescriptor(file, "_hwrite");
  if (fd < 0) return HFILE_ERROR;
  if (count < 0 || (!buffer && count > 0)) {
    errno = EINVAL;
    return HFILE_ERROR;
  }
  return WriteAll(fd, static_cast<const char*>(buffer), count);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  int fd = CheckedDescriptor(file, "_llseek");
  if (fd < 0) return HFILE_ERROR;
  off_t base;
  switch (origin) {
    case FILE_BEGIN:
      base = 0;
      break;
    case FILE_CURRENT:
      base = lseek(fd, 0, SEEK_CUR);
      break;
    case FILE_END: {
      struct stat st;
      base = fstat(fd, &st) == 0 ? st.st_size : -1;
      break;
    }
    default:
      errno = EINVAL;
      return HFILE_ERROR;
  }
  if (base < 0) return HFILE_ERROR;
  off_t target = base + offset;
  if (target < 0 || target > INT32_MAX) {
    errno = EINVAL;
    return HFILE_ERROR;
  }
  if (lseek(fd, target, SEEK_SET) < 0) return HFILE_ERROR;
  return static_cast<LONG>(target);
}

HFILE _lclose(HFILE file) {
  int fd = CheckedDescriptor(file, "_lclose");
  if (fd < 0) return HFILE_ERROR;
  FileTable& t = Table();
  t.fds[file - kFirstHandle] = -1;
  t.free.push_back(file);
  --t.open;
  return close(fd) == 0 ? 0 : HFILE_ERROR;
}

HFILE OpenFile(LPCSTR path, LPOFSTRUCT info, UINT style) {
  OFSTRUCT scratch{};
  if (!info) info = &scratch;
  std::string given = (style & OF_REOPEN) ? std::string(info->szPathName,
                                                        strnlen(info->szPathName, OFS_MAXPATHNAME))
                                          : std::string(path ? path : "");
  std::string native = platform::NativePath(given);
  FillStruct(info, native);
  auto fail = [&](int err) {
    info->nErrCode = DosError(err, native);
    errno = err;
    return HFILE_ERROR;
  };
  if (native.empty()) return fail(ENOENT);
  if (style & OF_PARSE) return 0;
  if (style & OF_DELETE) return unlink(native.c_str()) == 0 ? 1 : fail(errno);

  int flags = AccessFlags(static_cast<int>(style));
  if (flags < 0) return fail(EINVAL);
  if (style & OF_CREATE) flags = (flags == O_RDONLY ? O_RDWR : flags) | O_CREAT | O_TRUNC;
  int fd = platform::files::OpenRegular(native, flags, 0666);
  if (fd < 0) return fail(errno);
  HFILE h = AddFile(fd);
  if (h == HFILE_ERROR) return fail(errno);
  if (style & OF_EXIST) _lclose(h);
  return h;
}

int _access(LPCSTR path, int mode) {
  if (!path || (mode & ~6) != 0) {
    errno = EINVAL;
    return -1;
  }
  std::string native = platform::NativePath(path);
  if (native.empty()) {
    errno = ENOENT;
    return -1;
  }
  int how = F_OK;
  if (mode & 2) how |= W_OK;
  if (mode & 4) how |= R_OK;
  return access(native.c_str(), how) == 0 ? 0 : -1;
}

int _unlink(LPCSTR path) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  return unlink(platform::NativePath(path).c_str()) == 0 ? 0 : -1;
}

namespace platform {

namespace files {

int OpenRegular(const std::string& nativePath, int flags, mode_t perm) {
  // Directories are refused as DOS refuses them; FIFOs and devices so that
  // neither the open nor a read can wait for a writer that never comes.
  struct stat st;
  if (stat(nativePath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = EACCES;
    return -1;
  }
  // The name may change between the test and the open: O_NONBLOCK keeps
  // the open itself from waiting, and the open file is checked again.
  int fd;
  do {
    fd = open(nativePath.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, perm);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  const int status = fcntl(fd, F_GETFL);
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

WholeRead ReadRegularFile(const std::string& nativePath, std::size_t cap, std::string& out,
                          bool& complete) {
  out.clear();
  complete = true;
  struct stat st;
  if (stat(nativePath.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? WholeRead::kMissing : WholeRead::kFailed;
  if (!S_ISREG(st.st_mode)) return WholeRead::kNotRegular;
  const int fd = OpenRegular(nativePath, O_RDONLY, 0);
  if (fd < 0) return errno == ENOENT ? WholeRead::kMissing : WholeRead::kFailed;
  // One byte past the cap tells a file of exactly `cap` bytes from a
  // longer one; the loop ends at the cap whatever the file does.
  char chunk[8192];
  while (out.size() <= cap) {
    const std::size_t want = std::min(sizeof chunk, cap + 1 - out.size());
    const ssize_t n = read(fd, chunk, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      out.clear();
      return WholeRead::kFailed;
    }
    if (n == 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  if (out.size() > cap) {
    out.resize(cap);
    complete = false;
  }
  return WholeRead::kOk;
}

}  // namespace files

int FileDescriptor(HFILE file) {
  return Descriptor(file);
}

namespace testing {
int OpenFileCount() {
  return Table().open;
}
}  // namespace testing

}  // namespace platform
