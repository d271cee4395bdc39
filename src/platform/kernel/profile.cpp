// The profile (INI) engine: reading, listing and writing "[section]" and
// "key=value" lines with the Windows rules, WIN.INI with its [intl] section
// made from the locale while the file does not exist, and the places of
// bare file names in the Windows directory.
//
// A file is held as its lines, each with its own line ending, so that a
// write changes only the lines it must and keeps the rest byte for byte.
// Nothing is cached between calls.
//
// Files are edited by people with Linux editors, so a file is read in the
// encoding it is found in: one that is well-formed UTF-8 is UTF-8 (its
// lines are turned into Windows-1252 for the system), any other is
// Windows-1252. A rewrite keeps the file's encoding; a new file, and one
// of plain ASCII, gets UTF-8.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel_paths.h"
#include "kernel_profile.h"
#include "kernel_text.h"
#include "layer_log.h"
#include "regular_file.h"

namespace {

// A settings file is a few kilobytes; anything past this is not read, and a
// file that large is never rewritten (it would be cut).
constexpr std::size_t kMaxProfileBytes = 16u << 20;
constexpr const char* kWinIni = "WIN.INI";
constexpr const char* kCrLf = "\r\n";

enum class Encoding { kAnsi, kUtf8 };

struct Line {
  std::string text;  // Windows-1252
  std::string eol;   // "\r\n", "\n" or "" for a last line without one
  // The line's bytes as read from a UTF-8 file, written back as they were
  // while the line is unchanged, so that characters Windows-1252 lacks
  // survive a rewrite; none for a changed or a new line.
  std::optional<std::string> stored;
};

struct Profile {
  std::vector<Line> lines;
  std::string newline = kCrLf;
  Encoding encoding = Encoding::kUtf8;
  bool byteOrderMark = false;
};

enum class LineKind { kOther, kBlank, kSection, kKey };

struct LineInfo {
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section name or key, trimmed
  std::string_view value;  // trimmed value of a key line
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (platform::AnsiLowerChar(static_cast<BYTE>(a[i])) !=
        platform::AnsiLowerChar(static_cast<BYTE>(b[i])))
      return false;
  return true;
}

LineInfo Classify(std::string_view text) {
  LineInfo info;
  // A file saved by an editor that marks UTF-8 starts with a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::string_view t = Trim(text);
  if (t.empty()) {
    info.kind = LineKind::kBlank;
  } else if (t.front() == '[') {
    const std::size_t close = t.find(']');
    if (close != std::string_view::npos) {
      info.kind = LineKind::kSection;
      info.name = Trim(t.substr(1, close - 1));
    }
  } else if (t.front() != ';') {
    const std::size_t eq = t.find('=');
    if (eq != std::string_view::npos && !Trim(t.substr(0, eq)).empty()) {
      info.kind = LineKind::kKey;
      info.name = Trim(t.substr(0, eq));
      info.value = Trim(t.substr(eq + 1));
    }
  }
  return info;
}

// Windows removes one pair of matching quotes around a value.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Plain ASCII reads the same in both encodings; what is later written into
// such a file goes in UTF-8, as into a new one.
Encoding DetectEncoding(std::string_view bytes) {
  return platform::IsValidUtf8(bytes) ? Encoding::kUtf8 : Encoding::kAnsi;
}

Profile SplitLines(std::string_view bytes, Encoding encoding) {
  Profile p;
  p.encoding = encoding;
  if (encoding == Encoding::kUtf8 && bytes.starts_with(kByteOrderMark)) {
    bytes.remove_prefix(kByteOrderMark.size());
    p.byteOrderMark = true;
  }
  bool newlineSeen = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    Line line;
    if (lf == std::string_view::npos) {
      line.text = std::string(bytes.substr(start));
      start = bytes.size();
    } else {
      std::size_t end = lf;
      line.eol = "\n";
      if (end > start && bytes[end - 1] == '\r') {
        --end;
        line.eol = kCrLf;
      }
      line.text = std::string(bytes.substr(start, end - start));
      start = lf + 1;
      if (!newlineSeen) {
        p.newline = line.eol;
        newlineSeen = true;
      }
    }
    if (encoding == Encoding::kUtf8) {
      line.stored = std::move(line.text);
      line.text = platform::Utf8ToAnsi(*line.stored);
    }
    p.lines.push_back(std::move(line));
  }
  return p;
}

Profile ParseProfile(std::string_view bytes) {
  return SplitLines(bytes, DetectEncoding(bytes));
}

std::string JoinLines(const Profile& p) {
  std::string out;
  if (p.encoding == Encoding::kUtf8 && p.byteOrderMark) out += kByteOrderMark;
  for (const Line& line : p.lines) {
    if (p.encoding == Encoding::kAnsi)
      out += line.text;
    else
      out += line.stored ? *line.stored : platform::AnsiToUtf8(line.text);
    out += line.eol;
  }
  return out;
}

// --- Files -------------------------------------------------------------------

using platform::files::WholeRead;

// Reads a regular file only (never a FIFO or a device, which could block
// or never end), at most kMaxProfileBytes of it; `complete` tells whether
// the whole file was read.
WholeRead ReadFileBytes(const std::string& nativePath, std::string& out, bool& complete) {
  const WholeRead r = platform::files::ReadRegularFile(nativePath, kMaxProfileBytes, out, complete);
  if (r == WholeRead::kNotRegular)
    platform::LayerLog("profile: %s is not a regular file", nativePath.c_str());
  return r;
}

bool WriteAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Replaces the file through a temporary file in its directory and a rename,
// so that a failed write leaves the old file whole; where the directory
// cannot take the temporary file, the file is rewritten in place.
bool ReplaceFile(const std::string& nativePath, const std::string& content) {
  std::string target = nativePath;
  if (char* real = realpath(nativePath.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  struct stat st;
  const bool existed = stat(target.c_str(), &st) == 0;

  std::string temp = target + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd >= 0) {
    bool ok = WriteAll(fd, content);
    if (ok && existed) ok = fchmod(fd, st.st_mode & 07777) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), target.c_str()) == 0) return true;
    unlink(temp.c_str());
  }
  const int direct = platform::files::OpenRegular(target, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (direct < 0) return false;
  const bool ok = WriteAll(direct, content);
  return close(direct) == 0 && ok;
}

// --- Where a profile file is ---------------------------------------------------

struct Target {
  std::string nativePath;
  bool winIni = false;
};

bool IsBareName(std::string_view name) {
  return name.find_first_of("/\\:") == std::string_view::npos;
}

// The file of that name in the Windows directory; an existing file whose
// name differs only in case is taken (the one that sorts first when there
// are several), else the name as given.
std::string FindInWindowsDirectory(std::string_view ansiName) {
  const std::string dir = platform::AnsiToUtf8(platform::WindowsDirectory());
  const std::string exact = dir + "/" + platform::AnsiToUtf8(ansiName);
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) return exact;
  std::string best;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string entry = e->d_name;
      if (SameName(platform::Utf8ToAnsi(entry), ansiName) && (best.empty() || entry < best))
        best = entry;
    }
    closedir(d);
  }
  return best.empty() ? exact : dir + "/" + best;
}

// The path function may read its drive map from a profile file; a profile
// call made from inside it takes its path as written, so that the two never
// call each other without end.
bool gInPathFunction = false;

std::string MapPath(std::string_view ansiPath) {
  if (gInPathFunction) {
    std::string p(ansiPath);
    std::replace(p.begin(), p.end(), '\\', '/');
    return platform::AnsiToUtf8(p);
  }
  struct Guard {
    Guard() { gInPathFunction = true; }
    ~Guard() { gInPathFunction = false; }
  } guard;
  return platform::NativePath(ansiPath);
}

// No file name means WIN.INI, as in Windows; an empty one names no file.
std::optional<Target> Resolve(LPCSTR fileName) {
  const std::string_view name = fileName ? std::string_view(fileName) : kWinIni;
  if (name.empty()) return std::nullopt;
  Target t;
  if (IsBareName(name)) {
    t.winIni = SameName(name, kWinIni);
    t.nativePath = FindInWindowsDirectory(name);
  } else {
    t.nativePath = MapPath(name);
  }
  if (t.nativePath.empty()) return std::nullopt;
  return t;
}

// The text WIN.INI shows while it does not exist: [intl] from the locale.
// A value with blanks at either end is quoted so that trimming keeps them.
std::string SyntheticWinIni() {
  std::string text = "[intl]\r\n";
  for (const auto& [key, value] : platform::CurrentIntlValues()) {
    const bool quote = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    text += key + "=" + (quote ? "\"" + value + "\"" : value) + kCrLf;
  }
  return text;
}

// The file's lines; nullopt when it does not exist or cannot be read.
std::optional<Profile> LoadForReading(const Target& t) {
  std::string bytes;
  bool complete = true;
  const WholeRead r = ReadFileBytes(t.nativePath, bytes, complete);
  if (r == WholeRead::kMissing && t.winIni) return SplitLines(SyntheticWinIni(), Encoding::kAnsi);
  if (r != WholeRead::kOk) return std::nullopt;
  return ParseProfile(bytes);
}

// --- Reading -------------------------------------------------------------------

std::optional<std::string> FindValue(const Profile& p, std::string_view section,
                                     std::string_view key) {
  bool inSection = false;
  for (const Line& line : p.lines) {
    const LineInfo info = Classify(line.text);
    if (info.kind == LineKind::kSection) {
      inSection = SameName(info.name, section);
    } else if (inSection && info.kind == LineKind::kKey && SameName(info.name, key)) {
      return std::string(Unquote(info.value));
    }
  }
  return std::nullopt;
}

void AddDistinct(std::vector<std::string>& names, std::string_view name) {
  for (const std::string& n : names)
    if (SameName(n, name)) return;
  names.emplace_back(name);
}

std::vector<std::string> ListKeys(const Profile& p, std::string_view section) {
  std::vector<std::string> keys;
  bool inSection = false;
  for (const Line& line : p.lines) {
    const LineInfo info = Classify(line.text);
    if (info.kind == LineKind::kSection) {
      inSection = SameName(info.name, section);
    } else if (inSection && info.kind == LineKind::kKey) {
      AddDistinct(keys, info.name);
    }
  }
  return keys;
}

std::vector<std::string> ListSections(const Profile& p) {
  std::vector<std::string> sections;
  for (const Line& line : p.lines) {
    const LineInfo info = Classify(line.text);
    if (info.kind == LineKind::kSection && !info.name.empty()) AddDistinct(sections, info.name);
  }
  return sections;
}

int CopyString(LPSTR buffer, int size, std::string_view text) {
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

// Each name with its NUL, then one more NUL; cut so that two NULs still end
// the buffer, as Windows does.
int CopyList(LPSTR buffer, int size, const std::vector<std::string>& names) {
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  std::string list;
  for (const std::string& n : names) {
    list += n;
    list += '\0';
  }
  if (list.empty()) {
    buffer[0] = buffer[1] = 0;
    return 0;
  }
  list += '\0';
  if (list.size() <= static_cast<std::size_t>(size)) {
    std::memcpy(buffer, list.data(), list.size());
    return static_cast<int>(list.size() - 1);
  }
  std::memcpy(buffer, list.data(), static_cast<std::size_t>(size) - 2);
  buffer[size - 2] = buffer[size - 1] = 0;
  return size - 2;
}

std::optional<std::string> ReadValue(LPCSTR section, LPCSTR key, LPCSTR fileName) {
  const std::optional<Target> t = Resolve(fileName);
  if (!t) return std::nullopt;
  const std::optional<Profile> p = LoadForReading(*t);
  if (!p) return std::nullopt;
  return FindValue(*p, section, key);
}

// Leading decimal digits with an optional minus, clamped to the int range.
int ParseLeadingInt(std::string_view v) {
  std::size_t i = 0;
  const bool negative = !v.empty() && v[0] == '-';
  if (negative) ++i;
  long long value = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
    value = std::min<long long>(value * 10 + (v[i] - '0'), static_cast<long long>(INT_MAX) + 1);
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// --- Writing -------------------------------------------------------------------

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

bool ValidSection(std::string_view s) {
  return !Trim(s).empty() && !HasLineBreak(s) && s.find(']') == std::string_view::npos;
}

bool ValidKey(std::string_view k) {
  const std::string_view t = Trim(k);
  return !t.empty() && !HasLineBreak(k) && k.find('=') == std::string_view::npos &&
         t.front() != '[' && t.front() != ';';
}

void DeleteSection(Profile& p, std::string_view section) {
  std::vector<Line> kept;
  bool inSection = false;
  for (Line& line : p.lines) {
    const LineInfo info = Classify(line.text);
    if (info.kind == LineKind::kSection) inSection = SameName(info.name, section);
    if (!inSection) kept.push_back(std::move(line));
  }
  p.lines = std::move(kept);
}

void DeleteKey(Profile& p, std::string_view section, std::string_view key) {
  std::vector<Line> kept;
  bool inSection = false;
  for (Line& line : p.lines) {
    const LineInfo info = Classify(line.text);
    if (info.kind == LineKind::kSection) inSection = SameName(info.name, section);
    const bool match = inSection && info.kind == LineKind::kKey && SameName(info.name, key);
    if (!match) kept.push_back(std::move(line));
  }
  p.lines = std::move(kept);
}

// A new line takes the ending of the line before it, or the file's.
void InsertLine(Profile& p, std::size_t at, std::string text) {
  std::string eol = p.newline;
  if (at > 0) {
    if (p.lines[at - 1].eol.empty()) p.lines[at - 1].eol = p.newline;
    eol = p.lines[at - 1].eol;
  }
  p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), eol, std::nullopt});
}

void SetKey(Profile& p, std::string_view section, std::string_view key, std::string_view value) {
  std::string text = std::string(key) + "=" + std::string(value);
  bool inSection = false;
  std::optional<std::size_t> insertAt;
  for (std::size_t i = 0; i < p.lines.size(); ++i) {
    const LineInfo info = Classify(p.lines[i].text);
    if (info.kind == LineKind::kSection) {
      inSection = SameName(info.name, section);
      if (inSection && !insertAt) insertAt = i + 1;
    } else if (inSection && info.kind == LineKind::kKey && SameName(info.name, key)) {
      p.lines[i].text = std::move(text);
      p.lines[i].stored.reset();
      return;
    }
  }
  if (insertAt) {
    // After the last line of the first such section that is not blank.
    std::size_t at = *insertAt;
    for (std::size_t i = at; i < p.lines.size(); ++i) {
      const LineInfo info = Classify(p.lines[i].text);
      if (info.kind == LineKind::kSection) break;
      if (info.kind != LineKind::kBlank) at = i + 1;
    }
    InsertLine(p, at, std::move(text));
    return;
  }
  if (!p.lines.empty() && !Trim(p.lines.back().text).empty())
    InsertLine(p, p.lines.size(), std::string());
  InsertLine(p, p.lines.size(), "[" + std::string(section) + "]");
  InsertLine(p, p.lines.size(), std::move(text));
}

BOOL WriteProfile(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  // Windows flushes its cache for an all-NULL call; there is no cache here.
  if (!section) return (!key && !value) ? TRUE : FALSE;
  if (!ValidSection(section) || (key && !ValidKey(key))) {
    platform::LayerLog("WritePrivateProfileString: refused section or key name");
    return FALSE;
  }
  const std::optional<Target> t = Resolve(fileName);
  if (!t) return FALSE;

  std::string bytes;
  bool complete = true;
  const WholeRead r = ReadFileBytes(t->nativePath, bytes, complete);
  if (r == WholeRead::kFailed || r == WholeRead::kNotRegular || !complete) {
    platform::LayerLog("WritePrivateProfileString: cannot rewrite %s", t->nativePath.c_str());
    return FALSE;
  }
  Profile p;
  if (r == WholeRead::kMissing) {
    // A new WIN.INI starts from what it showed so far, so that writing one
    // key does not hide the [intl] values of the locale. A new file is
    // UTF-8.
    if (t->winIni) p = SplitLines(SyntheticWinIni(), Encoding::kAnsi);
    p.encoding = Encoding::kUtf8;
  } else {
    p = ParseProfile(bytes);
  }

  if (!key) {
    DeleteSection(p, section);
  } else if (!value) {
    DeleteKey(p, section, key);
  } else {
    std::string_view v = value;
    v = v.substr(0, std::min(v.size(), v.find_first_of("\r\n")));
    SetKey(p, section, key, v);
  }
  if (!ReplaceFile(t->nativePath, JoinLines(p))) {
    platform::LayerLog("WritePrivateProfileString: cannot write %s", t->nativePath.c_str());
    return FALSE;
  }
  return TRUE;
}

}  // namespace

namespace platform {

std::optional<std::string> ReadProfileValueAt(const std::string& nativePath,
                                              const std::string& section, const std::string& key) {
  std::string bytes;
  bool complete = true;
  if (ReadFileBytes(nativePath, bytes, complete) != WholeRead::kOk) return std::nullopt;
  return FindValue(ParseProfile(bytes), section, key);
}

}  // namespace platform

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR fileName) {
  if (!buffer || size <= 0) return 0;
  if (!defaultValue) defaultValue = "";
  const std::optional<Target> t = Resolve(fileName);
  const std::optional<Profile> p = t ? LoadForReading(*t) : std::nullopt;
  if (!section) return CopyList(buffer, size, p ? ListSections(*p) : std::vector<std::string>{});
  if (!key) return CopyList(buffer, size, p ? ListKeys(*p, section) : std::vector<std::string>{});
  const std::optional<std::string> v = p ? FindValue(*p, section, key) : std::nullopt;
  return CopyString(buffer, size, v ? std::string_view(*v) : std::string_view(defaultValue));
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  const std::optional<std::string> v = ReadValue(section, key, fileName);
  if (!v || v->empty()) return static_cast<UINT>(defaultValue);
  return static_cast<UINT>(ParseLeadingInt(*v));
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  return WriteProfile(section, key, value, fileName);
}

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size) {
  return GetPrivateProfileString(section, key, defaultValue, buffer, size, kWinIni);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue) {
  return GetPrivateProfileInt(section, key, defaultValue, kWinIni);
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WriteProfile(section, key, value, kWinIni);
}
