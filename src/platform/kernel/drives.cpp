// Drive types, free disk space, the error mode and the module file name.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "kernel_files.h"

namespace {

// The disk figures come from statvfs on the native path behind a drive or file, given as DOS
// clusters or as plain bytes. The error mode is only stored, so that SetErrorMode can return the
// previous value; nothing here acts on it.
UINT gErrorMode = 0;

// statvfs of the path or of its nearest existing parent.
bool StatFileSystem(std::string path, struct statvfs& out) {
  if (path.empty()) path = ".";
  for (;;) {
    if (statvfs(path.c_str(), &out) == 0) return true;
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return statvfs(".", &out) == 0;
    if (slash == 0) return statvfs("/", &out) == 0;
    // Drops the last component and tries again: "/a/b" falls back to "/a", then to "/". A relative
    // path ends at ".".
    path.resize(slash);
  }
}

unsigned Capped(unsigned long long v) {
  return static_cast<unsigned>(std::min<unsigned long long>(v, UINT_MAX));
}

}  // namespace

UINT GetDriveType(int drive) {
  // Drives count from 0 here, so 2 is C; _dos_getdiskfree counts from 1 and keeps 0 for the
  // current drive.
  return (drive >= 0 && drive < 26) ? DRIVE_FIXED : 0;
}

unsigned _dos_getdiskfree(unsigned drive, diskfree_t* info) {
  if (!info || drive > 26) return EINVAL;
  char letter = drive == 0 ? platform::CurrentDriveLetter() : static_cast<char>('A' + drive - 1);
  std::string root = platform::DriveRoot(letter);
  if (root.empty()) {
    char cwd[4096];
    root = (letter == platform::CurrentDriveLetter() && getcwd(cwd, sizeof cwd)) ? cwd : "/";
  }
  struct statvfs fs;
  if (!StatFileSystem(root, fs)) return static_cast<unsigned>(errno ? errno : EIO);
  unsigned long long unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  info->bytes_per_sector = 512;
  // A 4096-byte unit gives 8 sectors per cluster. A unit below 512 still counts as one sector, so
  // the cluster totals below are rescaled from units to clusterBytes.
  info->sectors_per_cluster = Capped(std::max<unsigned long long>(unit / 512, 1));
  unsigned long long clusterBytes = 512ull * info->sectors_per_cluster;
  info->avail_clusters = Capped(fs.f_bavail * unit / clusterBytes);
  info->total_clusters = Capped(fs.f_blocks * unit / clusterBytes);
  return 0;
}

UINT SetErrorMode(UINT mode) {
  UINT previous = gErrorMode;
  gErrorMode = mode;
  return previous;
}

int GetModuleFileName(HINSTANCE, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::string native = platform::AnsiToUtf8(platform::ProgramDirectory());
  native += native.ends_with('/') ? "NOCTIL.EXE" : "/NOCTIL.EXE";
  std::string dos = platform::DosPath(native);
  // One byte is kept for the terminator, so a long name is cut and the return value is the length
  // copied.
  std::size_t n = std::min(dos.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, dos.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

namespace platform {

std::uint64_t FreeDiskBytes(std::string_view ansiPath) {
  struct statvfs fs;
  // A failed query returns 0, which callers cannot tell from a full disk.
  if (!StatFileSystem(NativePath(ansiPath), fs)) return 0;
  unsigned long long unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  return static_cast<std::uint64_t>(fs.f_bavail) * unit;
}

}  // namespace platform
