// Files, drives, directories, byte-range locks, temporary files, the DOS
// date and time, and starting outside programs.
//
// Every path argument is an ANSI path as the system holds it (POSIX or DOS
// form) and goes through platform::NativePath. HFILE values are small
// integers from a table of open files; each maps to a POSIX descriptor.
// The _l* calls keep the Win16 return conventions: HFILE_ERROR (-1) on
// failure, 0 at end of file, short reads and writes visible as counts.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel_paths.h"
#include "wintypes.h"

// Open modes of _lopen and OpenFile. Share modes are accepted and ignored:
// Linux has no share modes, so an open is refused only for permissions.
constexpr int OF_READ = 0x0000;
constexpr int OF_WRITE = 0x0001;
constexpr int OF_READWRITE = 0x0002;
constexpr int OF_SHARE_COMPAT = 0x0000;
constexpr int OF_SHARE_EXCLUSIVE = 0x0010;
constexpr int OF_SHARE_DENY_WRITE = 0x0020;
constexpr int OF_SHARE_DENY_READ = 0x0030;
constexpr int OF_SHARE_DENY_NONE = 0x0040;
constexpr int OF_PARSE = 0x0100;
constexpr int OF_DELETE = 0x0200;
constexpr int OF_VERIFY = 0x0400;
constexpr int OF_CANCEL = 0x0800;
constexpr int OF_CREATE = 0x1000;
constexpr int OF_PROMPT = 0x2000;
constexpr int OF_EXIST = 0x4000;
constexpr int OF_REOPEN = 0x8000;

constexpr int OFS_MAXPATHNAME = 128;

// nErrCode holds the DOS error code of a failed call (2 file not found,
// 3 path not found, 4 too many open files, 5 access denied); szPathName the
// full path of the file in DOS form.
struct OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  BYTE reserved[4];
  char szPathName[OFS_MAXPATHNAME];
};
using LPOFSTRUCT = OFSTRUCT*;

// _llseek origins.
constexpr int FILE_BEGIN = 0;
constexpr int FILE_CURRENT = 1;
constexpr int FILE_END = 2;

HFILE _lopen(LPCSTR path, int mode);
// Creates or truncates; the attribute (0 normal, 1 read-only) is ignored
// apart from read-only, which creates the file without write permission.
HFILE _lcreat(LPCSTR path, int attribute);
// Bytes read (fewer than asked near the end), 0 at end of file,
// (UINT)HFILE_ERROR on error, as in Win16: compare the result with the
// count wanted, or with (UINT)HFILE_ERROR.
UINT _lread(HFILE file, LPVOID buffer, UINT count);
// Bytes written or (UINT)HFILE_ERROR. A count of 0 writes nothing and
// returns 0; DOS truncated the file at the current position instead, which
// would silently cut a file written in pieces.
UINT _lwrite(HFILE file, LPCVOID buffer, UINT count);
long _hread(HFILE file, LPVOID buffer, long count);
long _hwrite(HFILE file, LPCVOID buffer, long count);
// The new position, or -1 (bad handle, bad origin, a position before the
// start or beyond what a LONG holds).
LONG _llseek(HFILE file, LONG offset, int origin);
// 0, or HFILE_ERROR for a handle that is not open.
HFILE _lclose(HFILE file);
// OF_EXIST: opens and closes, returning a non-negative value when the file
// exists. OF_DELETE: deletes, returning 1. OF_PARSE: fills the structure
// only. OF_CREATE: creates or truncates. OF_REOPEN takes the path from the
// structure. Otherwise opens like _lopen. HFILE_ERROR on failure, with
// nErrCode set.
HFILE OpenFile(LPCSTR path, LPOFSTRUCT info, UINT style);

// 0 when the file exists (mode 0) and allows reading (4), writing (2) or
// both (6); -1 with errno otherwise.
int _access(LPCSTR path, int mode);
// Deletes a file: 0, or -1 with errno. The system deletes through this
// (or OpenFile with OF_DELETE), never through the C library's remove.
int _unlink(LPCSTR path);
// Replaces the trailing "XXXXXX" of the template with characters that make
// a name no file has; returns the template, or NULL when it has no such
// tail or no name is free.
char* _mktemp(char* nameTemplate);

// Splitting and joining paths, with "\\" and "/" both separators. The parts
// are bounded by the buffer sizes below (longer parts are cut); NULL part
// pointers are skipped. `dir` keeps its trailing separator, `ext` its dot;
// the extension is looked for in the last component only.
constexpr int _MAX_PATH = 260;
constexpr int _MAX_DRIVE = 3;
constexpr int _MAX_DIR = 256;
constexpr int _MAX_FNAME = 256;
constexpr int _MAX_EXT = 256;
void _splitpath(LPCSTR path, char* drive, char* dir, char* fname, char* ext);
// Joins into `path` (at least _MAX_PATH bytes): the drive letter gets ":"
// when it lacks one, the directory a "\\" when it ends in no separator, the
// extension a "." when it lacks one.
void _makepath(char* path, LPCSTR drive, LPCSTR dir, LPCSTR fname, LPCSTR ext);

// Creates a unique empty file "~<prefix>NNNN.TMP" (prefix cut to three
// characters, NNNN hexadecimal) in $TMPDIR (default /tmp) and writes its
// name in DOS form, e.g. "C:\\tmp\\~qel1A2F.TMP", into `tempFileName` (at
// least 144 bytes); the file calls open that name again. Returns the
// unique number, or 0 when no file could be created (the buffer then holds
// an empty string). A non-zero `unique` makes the name only, as in Windows.
// The drive argument is ignored.
UINT GetTempFileName(BYTE drive, LPCSTR prefix, UINT unique, LPSTR tempFileName);

// Byte-range locks on the range of `count` bytes that starts at the
// handle's current position. They are open-file-description read locks, so
// they conflict with another process's write lock on the same range.
constexpr int LK_UNLCK = 0;   // unlock the range
constexpr int LK_LOCK = 1;    // lock, 10 tries one second apart
constexpr int LK_NBLCK = 2;   // lock, one try
constexpr int LK_RLCK = 3;    // same as LK_LOCK
constexpr int LK_NBRLCK = 4;  // same as LK_NBLCK
// 0, or -1 with errno EACCES (held elsewhere, one try), EDEADLOCK (held
// elsewhere after every try), EBADF or EINVAL.
int _locking(HFILE file, int mode, long count);

// Drives. Drive numbers count from 1 (A:) in _getdrive, _chdrive and
// _dos_getdiskfree (0 there means the current drive); from 0 (A:) in
// GetDriveType.
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
UINT GetDriveType(int drive);

struct diskfree_t {
  unsigned total_clusters;
  unsigned avail_clusters;
  unsigned sectors_per_cluster;
  unsigned bytes_per_sector;
};
// 0, or an errno value. Counts beyond what an unsigned holds are capped;
// platform::FreeDiskBytes gives the exact figure.
unsigned _dos_getdiskfree(unsigned drive, diskfree_t* info);

// The current drive (1 = A:) and directory. The directory is given in DOS
// form, "C:\HOME\DATA": the letter of the drive whose mapped root holds the
// directory, or else an unmapped letter, which names the whole file system.
int _getdrive();
// 0, or -1 for a drive outside A..Z or a mapped drive whose root is
// missing. Entering a mapped drive moves to its root unless the current
// directory is already on it.
int _chdrive(int drive);
// The current directory in DOS form into `buffer` (at most size - 1
// characters); NULL with errno ERANGE when it does not fit. A NULL buffer
// gets a malloc'ed one of at least `size` bytes, which the caller frees.
char* _getcwd(char* buffer, int size);
// Changes the directory (and, for a path with a drive letter, the current
// drive). 0, or -1 with errno.
int _chdir(LPCSTR path);

// Critical-error handling has no meaning on Linux; the mode is kept and the
// previous one returned.
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
UINT SetErrorMode(UINT mode);

// "<program directory>/NOCTIL.EXE"; the instance is ignored. Returns the
// length copied, cut to size - 1.
int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size);

// The DOS date and time from the clock below.
struct dosdate_t {
  unsigned char day;
  unsigned char month;
  unsigned short year;
  unsigned char dayofweek;  // 0 = Sunday
};
struct dostime_t {
  unsigned char hour;
  unsigned char minute;
  unsigned char second;
  unsigned char hsecond;
};
void _dos_getdate(dosdate_t* date);
void _dos_gettime(dostime_t* time);
// "mm/dd/yy" and "hh:mm:ss" (24 hours) into a buffer of at least 9 bytes.
char* _strdate(char* buffer);
char* _strtime(char* buffer);

// Starts a program without a shell. The command line is split at blanks,
// double quotes grouping; the first word is the program, found through
// NativePath, or through PATH when it has no directory part. Returns 33 on
// success, 2 when the program is missing, 5 when it may not be run, 8 when
// it could not be started for lack of resources. `show` is ignored.
UINT WinExec(LPCSTR commandLine, UINT show);

namespace platform {

// The native root mapped to a drive letter in the [Drives] section of
// ZADEVOZ.INI in the Windows directory, or "" when the letter is unmapped.
std::string DriveRoot(char letter);
// The DOS form of a native (UTF-8) path, as ANSI: "C:\DATEN\X.QEL".
std::string DosPath(std::string_view nativePath);
// The current drive letter ('A'..'Z').
char CurrentDriveLetter();

// Whether WinExec would find `program` (a bare name is searched in PATH, a
// name with a directory part through NativePath) and may run it.
bool ProgramOnPath(std::string_view program);

// The POSIX descriptor behind a file handle, or -1.
int FileDescriptor(HFILE file);

// Free bytes on the file system that holds the path (or its nearest
// existing parent); 0 when it cannot be measured.
std::uint64_t FreeDiskBytes(std::string_view ansiPath);

// The clock of the system: time(), unless a test has set it.
std::time_t CurrentTime();
// Local time of a clock value.
std::tm LocalTime(std::time_t t);

namespace testing {
// Forget the cached drive map and the current drive, so that the next
// call reads ZADEVOZ.INI and the current directory again.
void ResetDrives();
void SetCurrentTime(std::time_t t);
void ClearCurrentTime();
// The wait between two tries of a blocking lock (1000 ms by default; a
// negative value restores it), and a procedure called with the number of
// the failed try before each wait (an empty one removes it).
void SetLockRetryDelayMs(int ms);
void SetLockRetryHook(std::function<void(int)> hook);
// The argument vectors (native, program path first) of the programs
// WinExec started, and the command lines of every WinExec call, oldest
// first; ClearStartedPrograms empties both.
const std::vector<std::vector<std::string>>& StartedPrograms();
const std::vector<std::string>& WinExecRequests();
void ClearStartedPrograms();
// When set, WinExec finds the program and records the start but runs
// nothing.
void SetWinExecDryRun(bool dryRun);
// Number of file handles open.
int OpenFileCount();
}  // namespace testing

}  // namespace platform
