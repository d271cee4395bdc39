// The one path function and the drive model behind it.
//
// Paths inside the system are ANSI bytes, in POSIX form ("/home/me/x.qel")
// or in DOS form ("C:\DATEN\X.QEL", "\DATEN", "DATEN\X.QEL"). A path with a
// drive letter or a backslash is a DOS path, except that one beginning
// with "/" is a POSIX path (the Windows or program directory) to which the
// system appended names with backslashes. The drive letter is mapped
// through the [Drives] section of ZADEVOZ.INI in the Windows directory
// ("C=/home/me/dos"); an unmapped letter names the whole file system. The
// components are then applied to the drive's root one by one, so ".."
// stops at the root and no path leaves the tree the user gave the drive.
// Any component that does not exist as written is looked up in its
// directory without regard to case (Windows-1252 case folding), because
// the system upper-cases paths and documents name files in any case.
//
// The drive map is read here with a small reader of its own rather than
// through the profile functions, since those call NativePath themselves.
// It is cached and read again when the file changes.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "kernel_files.h"
#include "layer_log.h"
#include "regular_file.h"

namespace platform {
namespace {

constexpr const char* kDriveMapFile = "ZADEVOZ.INI";
constexpr std::size_t kMaxDriveMapBytes = 1 << 20;

struct DriveMapCache {
  bool valid = false;
  std::string file;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{};
  std::array<std::string, 26> roots;
};

DriveMapCache gDriveMap;
char gCurrentDrive = 0;

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Windows-1252 lower case: A-Z and the accented capitals 0xC0-0xDE except
// the multiplication sign 0xD7.
unsigned char FoldAnsi(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  return c;
}

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAnsi(static_cast<unsigned char>(a[i])) != FoldAnsi(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The entry of `dir` (native) whose name matches the ANSI component
// `component` without regard to case; the component itself, converted, when
// no entry matches. Several matches give the smallest name, so the answer
// does not depend on the order of the directory.
std::string ResolveComponent(const std::string& dir, std::string_view component) {
  std::string asWritten = AnsiToUtf8(component);
  if (Exists(Join(dir.empty() ? "." : dir, asWritten))) return asWritten;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return asWritten;
  std::string best;
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string ansi = Utf8ToAnsi(name);
    if (AnsiToUtf8(ansi) != name) continue;
    if (EqualFolded(ansi, component) && (best.empty() || name < best)) best = name;
  }
  closedir(d);
  return best.empty() ? asWritten : best;
}

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/";
}

// A root from the drive map: absolute, "~" for the home directory, no
// trailing slash. Written by the user, in UTF-8 or in ANSI as the whole
// file is.
std::string ParseRoot(std::string_view value, bool utf8File) {
  value = Trim(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value.remove_prefix(1);
    value.remove_suffix(1);
  }
  std::string root = utf8File ? std::string(value) : AnsiToUtf8(value);
  if (root == "~" || root.starts_with("~/")) root = HomeDirectory() + root.substr(1);
  if (root.empty() || root.front() != '/') return {};
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

void ReadDriveMap(const std::string& file, std::array<std::string, 26>& roots) {
  roots = {};
  std::string text;
  bool complete = true;
  const files::WholeRead r = files::ReadRegularFile(file, kMaxDriveMapBytes, text, complete);
  if (r == files::WholeRead::kNotRegular || r == files::WholeRead::kFailed)
    LayerLog("drive map: %s cannot be read", file.c_str());
  if (r != files::WholeRead::kOk) return;
  if (!complete) LayerLog("drive map: only the first %zu bytes of %s are read", kMaxDriveMapBytes,
                          file.c_str());
  const bool utf8File = IsValidUtf8(text);
  bool inDrives = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = Trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      inDrives =
          close != std::string_view::npos && EqualFolded(Trim(line.substr(1, close - 1)), "Drives");
      continue;
    }
    if (!inDrives) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, eq));
    if (key.size() == 2 && key[1] == ':') key.remove_suffix(1);
    if (key.size() != 1 || !IsLetter(key[0])) continue;
    std::size_t index = static_cast<std::size_t>(UpperAscii(key[0]) - 'A');
    if (!roots[index].empty()) continue;
    roots[index] = ParseRoot(line.substr(eq + 1), utf8File);
    if (roots[index].empty()) LayerLog("drive map: unusable root for drive %c", UpperAscii(key[0]));
  }
}

const std::array<std::string, 26>& DriveRoots() {
  std::string dir = AnsiToUtf8(WindowsDirectory());
  std::string file = Join(dir, ResolveComponent(dir, kDriveMapFile));
  struct stat st;
  bool present = stat(file.c_str(), &st) == 0;
  if (gDriveMap.valid && gDriveMap.file == file) {
    bool same = present ? gDriveMap.size == st.st_size && gDriveMap.dev == st.st_dev &&
                              gDriveMap.ino == st.st_ino &&
                              gDriveMap.mtime.tv_sec == st.st_mtim.tv_sec &&
                              gDriveMap.mtime.tv_nsec == st.st_mtim.tv_nsec
                        : gDriveMap.size == -1;
    if (same) return gDriveMap.roots;
  }
  gDriveMap.valid = true;
  gDriveMap.file = file;
  if (present) {
    gDriveMap.dev = st.st_dev;
    gDriveMap.ino = st.st_ino;
    gDriveMap.size = st.st_size;
    gDriveMap.mtime = st.st_mtim;
    ReadDriveMap(file, gDriveMap.roots);
  } else {
    gDriveMap.size = -1;
    gDriveMap.roots = {};
  }
  return gDriveMap.roots;
}

std::string CurrentDirectoryNative() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return "/";
  return buf;
}

// The part of `path` below `root` ("" for the root itself), or false when
// the path is not under the root.
bool Below(const std::string& path, const std::string& root, std::string& rest) {
  if (root == "/") {
    if (path.empty() || path.front() != '/') return false;
    rest = path.substr(1);
    return true;
  }
  if (!path.starts_with(root)) return false;
  if (path.size() == root.size()) {
    rest.clear();
    return true;
  }
  if (path[root.size()] != '/') return false;
  rest = path.substr(root.size() + 1);
  return true;
}

// The mapped drive whose root holds `path` (the longest root wins), or 0.
char MappedDriveOf(const std::string& path) {
  const auto& roots = DriveRoots();
  char best = 0;
  std::size_t bestLen = 0;
  std::string rest;
  for (int i = 0; i < 26; ++i) {
    if (roots[i].empty() || !Below(path, roots[i], rest)) continue;
    if (best == 0 || roots[i].size() > bestLen) {
      best = static_cast<char>('A' + i);
      bestLen = roots[i].size();
    }
  }
  return best;
}

// The letter used for a path outside every mapped root: the current drive
// when it is unmapped, else the first unmapped letter from C on.
char UnmappedLetter(char preferred) {
  const auto& roots = DriveRoots();
  if (preferred && roots[preferred - 'A'].empty()) return preferred;
  for (int i = 2; i < 26; ++i)
    if (roots[i].empty()) return static_cast<char>('A' + i);
  for (int i = 0; i < 2; ++i)
    if (roots[i].empty()) return static_cast<char>('A' + i);
  return 0;
}

void SplitComponents(std::string_view text, std::vector<std::string_view>& out) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string NativePosixPath(std::string_view ansiPath) {
  std::string asWritten = AnsiToUtf8(ansiPath);
  if (Exists(asWritten)) return asWritten;
  std::vector<std::string_view> parts;
  SplitComponents(ansiPath, parts);
  std::string out = ansiPath.front() == '/' ? "/" : "";
  for (std::string_view part : parts) {
    std::string name =
        (part == "." || part == "..") ? std::string(part) : ResolveComponent(out, part);
    out = Join(out, name);
  }
  if (out.empty()) return asWritten;
  if (!ansiPath.empty() && ansiPath.back() == '/' && out.back() != '/') out += '/';
  return out;
}

std::string NativeDosPath(std::string_view ansiPath) {
  bool hasDrive = ansiPath.size() >= 2 && IsLetter(ansiPath[0]) && ansiPath[1] == ':';
  char drive = hasDrive ? UpperAscii(ansiPath[0]) : CurrentDriveLetter();
  std::string rest(hasDrive ? ansiPath.substr(2) : ansiPath);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  std::string root = DriveRoot(drive);
  if (root.empty()) root = "/";

  // The directory built so far, and where each component starts in it, so
  // that ".." cuts the text back instead of building it again.
  std::string dir = root;
  std::vector<std::size_t> starts;
  auto push = [&](const std::string& name) {
    starts.push_back(dir.size());
    dir = Join(dir, name);
  };
  bool rooted = !rest.empty() && rest.front() == '/';
  if (!rooted && drive == CurrentDriveLetter()) {
    std::string below;
    if (Below(CurrentDirectoryNative(), root, below)) {
      std::vector<std::string_view> cwdParts;
      SplitComponents(below, cwdParts);
      for (std::string_view p : cwdParts) push(std::string(p));
    }
  }

  std::vector<std::string_view> parts;
  SplitComponents(rest, parts);
  for (std::string_view part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!starts.empty()) {
        dir.resize(starts.back());
        starts.pop_back();
      }
      continue;
    }
    push(ResolveComponent(dir, part));
  }
  return dir;
}

// The current directory named on the current drive, so that _getdrive
// and _getcwd agree after _chdrive; DosPath's choice of letter otherwise.
std::string CurrentDirectoryDos() {
  std::string cwd = CurrentDirectoryNative();
  if (gCurrentDrive) {
    std::string root = DriveRoot(gCurrentDrive);
    std::string rest;
    if (Below(cwd, root.empty() ? "/" : root, rest)) {
      std::string dos = Utf8ToAnsi(rest);
      std::replace(dos.begin(), dos.end(), '/', '\\');
      return std::string(1, gCurrentDrive) + ":\\" + dos;
    }
  }
  return DosPath(cwd);
}

}  // namespace

std::string NativePath(std::string_view ansiPath) {
  if (std::size_t nul = ansiPath.find('\0'); nul != std::string_view::npos)
    ansiPath = ansiPath.substr(0, nul);
  if (ansiPath.empty()) return {};
  bool hasDrive = ansiPath.size() >= 2 && IsLetter(ansiPath[0]) && ansiPath[1] == ':';
  if (!hasDrive && ansiPath.front() == '/' && ansiPath.find('\\') != std::string_view::npos) {
    std::string posix(ansiPath);
    std::replace(posix.begin(), posix.end(), '\\', '/');
    return NativePosixPath(posix);
  }
  if (hasDrive || ansiPath.find('\\') != std::string_view::npos) return NativeDosPath(ansiPath);
  return NativePosixPath(ansiPath);
}

std::string DriveRoot(char letter) {
  letter = UpperAscii(letter);
  if (letter < 'A' || letter > 'Z') return {};
  return DriveRoots()[letter - 'A'];
}

char CurrentDriveLetter() {
  if (gCurrentDrive) return gCurrentDrive;
  char mapped = MappedDriveOf(CurrentDirectoryNative());
  if (mapped) return mapped;
  char unmapped = UnmappedLetter('C');
  return unmapped ? unmapped : 'C';
}

std::string DosPath(std::string_view nativePath) {
  std::string path(nativePath);
  if (path.empty() || path.front() != '/') path = Join(CurrentDirectoryNative(), path);
  char letter = MappedDriveOf(path);
  std::string rest;
  if (letter) {
    Below(path, DriveRoot(letter), rest);
  } else {
    letter = UnmappedLetter(CurrentDriveLetter());
    if (!letter) return Utf8ToAnsi(path);
    rest = path.substr(1);
  }
  std::string dos = Utf8ToAnsi(rest);
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return std::string(1, letter) + ":\\" + dos;
}

namespace testing {
void ResetDrives() {
  gDriveMap = DriveMapCache{};
  gCurrentDrive = 0;
}
}  // namespace testing

}  // namespace platform

int _getdrive() {
  return platform::CurrentDriveLetter() - 'A' + 1;
}

int _chdrive(int drive) {
  if (drive < 1 || drive > 26) {
    errno = EINVAL;
    return -1;
  }
  char letter = static_cast<char>('A' + drive - 1);
  std::string root = platform::DriveRoot(letter);
  std::string below;
  if (!root.empty() && !platform::Below(platform::CurrentDirectoryNative(), root, below) &&
      chdir(root.c_str()) != 0)
    return -1;
  platform::gCurrentDrive = letter;
  return 0;
}

char* _getcwd(char* buffer, int size) {
  std::string dos = platform::CurrentDirectoryDos();
  if (!buffer) {
    std::size_t n =
        std::max<std::size_t>(dos.size() + 1, size > 0 ? static_cast<std::size_t>(size) : 0);
    buffer = static_cast<char*>(std::malloc(n));
    if (!buffer) {
      errno = ENOMEM;
      return nullptr;
    }
  } else if (size <= 0 || dos.size() >= static_cast<std::size_t>(size)) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(buffer, dos.c_str(), dos.size() + 1);
  return buffer;
}

int _chdir(LPCSTR path) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  std::string native = platform::NativePath(path);
  if (chdir(native.c_str()) != 0) return -1;
  std::string_view p = path;
  bool hasDrive = p.size() >= 2 && platform::IsLetter(p[0]) && p[1] == ':';
  if (hasDrive)
    platform::gCurrentDrive = platform::UpperAscii(p[0]);
  else if (p.find('\\') == std::string_view::npos)
    platform::gCurrentDrive = 0;
  return 0;
}

namespace {

void CopyPart(char* out, std::string_view part, std::size_t size) {
  if (!out) return;
  std::size_t n = std::min(part.size(), size - 1);
  if (n > 0) std::memcpy(out, part.data(), n);
  out[n] = '\0';
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

void _splitpath(LPCSTR path, char* drive, char* dir, char* fname, char* ext) {
  std::string_view p = path ? path : "";
  std::string_view d;
  if (p.size() >= 2 && p[1] == ':') {
    d = p.substr(0, 2);
    p.remove_prefix(2);
  }
  std::size_t lastSep = std::string_view::npos;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (IsSeparator(p[i])) lastSep = i;
  std::string_view directory = lastSep == std::string_view::npos ? "" : p.substr(0, lastSep + 1);
  std::string_view name = lastSep == std::string_view::npos ? p : p.substr(lastSep + 1);
  std::size_t dot = name.rfind('.');
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  CopyPart(drive, d, _MAX_DRIVE);
  CopyPart(dir, directory, _MAX_DIR);
  CopyPart(fname, name, _MAX_FNAME);
  CopyPart(ext, extension, _MAX_EXT);
}

void _makepath(char* path, LPCSTR drive, LPCSTR dir, LPCSTR fname, LPCSTR ext) {
  if (!path) return;
  std::string out;
  if (drive && *drive) {
    out += drive[0];
    out += ':';
  }
  if (dir && *dir) {
    out += dir;
    if (!IsSeparator(out.back())) out += '\\';
  }
  if (fname) out += fname;
  if (ext && *ext) {
    if (*ext != '.') out += '.';
    out += ext;
  }
  CopyPart(path, out, _MAX_PATH);
}
