// The Windows directory and the program directory, and the Windows-1252 to
// UTF-8 conversion used wherever a path or a text leaves the system.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kernel_paths.h"

namespace platform {
namespace {

// Paths and texts are held as Windows-1252 and turned into UTF-8 for the system. Each directory
// function takes its override if one is set, then the environment, then a fallback, and trims
// trailing slashes. The choice is made anew on each call, so a changed override or variable takes
// effect at once. Setting an override to an empty string turns it off.
std::string gWindowsDirOverride;
std::string gProgramDirOverride;

// Unicode code points of Windows-1252 bytes 0x80..0x9F (0 = undefined).
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes is the longest form written, so c must stay below 0x10000, as the Windows-1252
// characters and U+FFFD do. The euro sign, 0x20AC, becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// mkdir makes one level at a time, so "/a/b" is built as "/a", then "/a/b". Starting at 1 skips
// the empty prefix before a leading slash. An existing level is accepted; another error ends the
// walk without telling the caller.
void MakeDirectories(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
  }
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (unsigned char b : ansi) {
    char32_t c = b;
    // An undefined byte such as 0x81 becomes U+FFFD and does not survive a round trip: Utf8ToAnsi
    // turns it into '?'.
    if (b >= 0x80 && b < 0xA0) c = kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : 0xFFFD;
    AppendUtf8(out, c);
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    char32_t c;
    std::size_t len;
    if (b < 0x80) {
      c = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      len = 4;
    } else {
      out += '?';
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text gives a single '?' for all its bytes.
    if (i + len > utf8.size()) {
      out += '?';
      break;
    }
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      unsigned char cont = static_cast<unsigned char>(utf8[i + k]);
      if ((cont & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (cont & 0x3F);
    }
    // After a broken sequence only the lead byte is skipped, so the bytes behind it are read
    // afresh: C3 41 gives "?A".
    i += ok ? len : 1;
    if (!ok) {
      out += '?';
      continue;
    }
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    // Code points 0x80 to 0x9F also come here, because Windows-1252 uses those bytes for other
    // characters; they end as '?'.
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (kCp1252High[k] == c) mapped = static_cast<char>(0x80 + k);
    out += mapped;
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    char32_t c;
    // The smallest code point that needs this length. It rejects overlong forms: C0 AF decodes to
    // 0x2F, which is below 0x80.
    char32_t least;
    if ((b & 0xE0) == 0xC0) {
      len = 2, c = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, c = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, c = b & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (bytes.size() - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char cont = static_cast<unsigned char>(bytes[i + k]);
      if ((cont & 0xC0) != 0x80) return false;
      c = (c << 6) | (cont & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::string WindowsDirectory() {
  std::string dir;
  if (!gWindowsDirOverride.empty()) {
    dir = gWindowsDirOverride;
  } else {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) {
      dir = std::string(xdg) + "/noctil";
    } else {
      const char* home = std::getenv("HOME");
      dir = std::string(home && *home ? home : "/tmp") + "/.config/noctil";
    }
    // Environment values are UTF-8, while an override is taken as Windows-1252 already.
    dir = Utf8ToAnsi(dir);
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // The directory is created on every call, overrides included, and the path is returned even if
  // that fails.
  MakeDirectories(AnsiToUtf8(dir));
  return dir;
}

std::string ProgramDirectory() {
  std::string dir;
  if (!gProgramDirOverride.empty()) {
    dir = gProgramDirOverride;
  } else if (const char* env = std::getenv("NOCTIL_PROGRAM_DIR"); env && *env) {
    dir = Utf8ToAnsi(env);
  } else {
    dir = Utf8ToAnsi(NOCTIL_DEFAULT_PROGRAM_DIR);
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

namespace testing {
void SetWindowsDirectory(const std::string& dir) { gWindowsDirOverride = dir; }
void SetProgramDirectory(const std::string& dir) { gProgramDirOverride = dir; }
}  // namespace testing

}  // namespace platform

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
  std::string dir = platform::WindowsDirectory();
  // Too small a buffer gets the size needed with the terminator, success the length without it.
  // For a path of 7 characters, size 7 returns 8 and copies nothing; size 8 copies and returns 7.
  if (!buffer || size <= dir.size()) return static_cast<UINT>(dir.size() + 1);
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return static_cast<UINT>(dir.size());
}
