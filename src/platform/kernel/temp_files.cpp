// Temporary file names: GetTempFileName, which creates a unique file in
// the temporary directory, and _mktemp, which fills in a name template.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kernel_files.h"

namespace {

// Counts the terminator, so the longest name CopyName hands out is 143 bytes. GetTempFileName is
// not told its caller's buffer size and relies on room for this much.
constexpr std::size_t kTempNameBuffer = 144;

// $TMPDIR when it names a directory whose name survives the trip to ANSI
// and back (the system gets the name in ANSI), else /tmp.
std::string TempDirectory() {
  const char* env = std::getenv("TMPDIR");
  if (env && *env == '/' && platform::AnsiToUtf8(platform::Utf8ToAnsi(env)) == env) {
    struct stat st;
    if (stat(env, &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string dir = env;
      while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
      return dir;
    }
  }
  return "/tmp";
}

// Number 0x1A with prefix "ab" in /tmp gives "/tmp/~ab001A.TMP". The root directory is dropped
// from the join, as it would otherwise give two slashes.
std::string TempName(const std::string& dir, const std::string& prefix, unsigned number) {
  char tail[16];
  std::snprintf(tail, sizeof tail, "%04X.TMP", number & 0xFFFFu);
  return (dir == "/" ? "" : dir) + "/~" + platform::AnsiToUtf8(prefix) + tail;
}

bool CopyName(const std::string& native, LPSTR out) {
  std::string dos = platform::DosPath(native);
  if (dos.size() >= kTempNameBuffer) return false;
  std::memcpy(out, dos.c_str(), dos.size() + 1);
  return true;
}

unsigned gNextTempNumber = 0;

}  // namespace

UINT GetTempFileName(BYTE, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
  if (!tempFileName) return 0;
  tempFileName[0] = '\0';
  std::string pre(prefix ? prefix : "");
  if (pre.size() > 3) pre.resize(3);
  for (char c : pre)
    if (c == '/' || c == '\\') return 0;
  std::string dir = TempDirectory();

  // A number from the caller only forms a name: no file is created or looked for. 0x10000 is
  // masked to 0 and then becomes 1, because a return of 0 means failure.
  if (unique != 0) {
    unique &= 0xFFFFu;
    if (unique == 0) unique = 1;
    return CopyName(TempName(dir, pre, unique), tempFileName) ? unique : 0;
  }

  if (gNextTempNumber == 0)
    gNextTempNumber = static_cast<unsigned>(std::time(nullptr) ^ (getpid() << 4));
  for (unsigned tries = 0; tries < 0x10000u; ++tries) {
    unsigned number = gNextTempNumber++ & 0xFFFFu;
    if (number == 0) continue;
    std::string native = TempName(dir, pre, number);
    // O_EXCL makes the test for an existing file and its creation one step, so two processes
    // cannot both get the same name. A taken name moves on to the next number; another error ends
    // the search.
    int fd = open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return 0;
    }
    close(fd);
    // The file exists by now, so a name too long for the caller is unlinked rather than left
    // behind.
    if (!CopyName(native, tempFileName)) {
      unlink(native.c_str());
      return 0;
    }
    return number;
  }
  return 0;
}

// Fills the six X in place and creates nothing, so a second call before the file is made can
// return the same name.
char* _mktemp(char* nameTemplate) {
  if (!nameTemplate) return nullptr;
  std::size_t len = std::strlen(nameTemplate);
  if (len < 6 || std::strcmp(nameTemplate + len - 6, "XXXXXX") != 0) return nullptr;
  char* tail = nameTemplate + len - 6;
  unsigned base = static_cast<unsigned>(getpid()) % 100000u;
  for (unsigned round = 0; round < 40; ++round) {
    unsigned digits = (base + round * 7919u) % 100000u;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      char candidate[7];
      std::snprintf(candidate, sizeof candidate, "%c%05u", letter, digits);
      std::memcpy(tail, candidate, 6);
      // Only ENOENT counts as a free name; a failure for another reason does not show that the
      // file is absent.
      if (_access(nameTemplate, 0) != 0 && errno == ENOENT) return nameTemplate;
    }
  }
  std::memcpy(tail, "XXXXXX", 6);
  return nullptr;
}
