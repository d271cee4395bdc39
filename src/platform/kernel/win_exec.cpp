// WinExec: starting an outside program without a shell.
//
// The command line is split into words at blanks and tabs; double quotes
// group blanks into a word and are removed. The first word is the program:
// a word with a directory part (a slash, a backslash or a drive letter)
// goes through NativePath, a bare name is searched in PATH. The program is
// started detached (it is not a child the system would have to wait for),
// with its standard input from /dev/null. Every request and every start is
// recorded for tests; a test switch records the start without running it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "kernel_files.h"
#include "layer_log.h"

namespace {

constexpr UINT kStarted = 33;
constexpr UINT kFileNotFound = 2;
constexpr UINT kPathNotFound = 3;
constexpr UINT kAccessDenied = 5;
constexpr UINT kNoMemory = 8;
constexpr UINT kInvalidProgram = 11;

std::vector<std::vector<std::string>> gStarted;
std::vector<std::string> gRequests;
bool gDryRun = false;

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

// 0 when `path` names a program that may be run, else the WinExec code.
UINT CheckProgram(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOTDIR) return kPathNotFound;
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && stat(path.substr(0, slash).c_str(), &st) != 0)
      return kPathNotFound;
    return kFileNotFound;
  }
  if (!S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return kAccessDenied;
  return 0;
}

bool HasDirectoryPart(std::string_view word) {
  return word.find('/') != std::string_view::npos || word.find('\\') != std::string_view::npos ||
         (word.size() >= 2 && word[1] == ':');
}

UINT FindProgram(const std::string& word, std::string& path) {
  if (HasDirectoryPart(word)) {
    path = platform::NativePath(word);
    return CheckProgram(path);
  }
  const char* env = std::getenv("PATH");
  std::string_view dirs = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
  std::string name = platform::AnsiToUtf8(word);
  UINT result = kFileNotFound;
  while (!dirs.empty()) {
    std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty() || dir.front() != '/') continue;
    std::string candidate = std::string(dir) + "/" + name;
    UINT r = CheckProgram(candidate);
    if (r == 0) {
      path = candidate;
      return 0;
    }
    if (r == kAccessDenied) result = r;
  }
  return result;
}

UINT ErrnoToResult(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
      return kAccessDenied;
    case ENOEXEC:
      return kInvalidProgram;
    default:
      return kNoMemory;
  }
}

// Starts the program in a grandchild, so nobody has to reap it; the exec
// error, if any, comes back through a close-on-exec pipe.
UINT Launch(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) return kNoMemory;
  pid_t child = fork();
  if (child < 0) {
    close(errPipe[0]);
    close(errPipe[1]);
    return kNoMemory;
  }
  if (child == 0) {
    pid_t grandchild = fork();
    if (grandchild != 0) {
      if (grandchild < 0) {
        int err = errno;
        (void)!write(errPipe[1], &err, sizeof err);
      }
      _exit(0);
    }
    setsid();
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
      dup2(devNull, 0);
      if (devNull != 0) close(devNull);
    }
    execv(argv[0], argv.data());
    int err = errno;
    (void)!write(errPipe[1], &err, sizeof err);
    _exit(127);
  }
  close(errPipe[1]);
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  do {
    n = read(errPipe[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(errPipe[0]);
  return n == static_cast<ssize_t>(sizeof err) ? ErrnoToResult(err) : kStarted;
}

}  // namespace

UINT WinExec(LPCSTR commandLine, UINT) {
  std::string line = commandLine ? commandLine : "";
  gRequests.push_back(line);
  std::vector<std::string> words = SplitCommandLine(line);
  if (words.empty()) return kFileNotFound;
  std::string program;
  if (UINT r = FindProgram(words[0], program); r != 0) {
    platform::LayerLog("WinExec: cannot start \"%s\" (%u)", words[0].c_str(), r);
    return r;
  }
  std::vector<std::string> args{program};
  for (std::size_t i = 1; i < words.size(); ++i) args.push_back(platform::AnsiToUtf8(words[i]));
  UINT result = gDryRun ? kStarted : Launch(args);
  if (result >= 32) gStarted.push_back(args);
  return result;
}

bool platform::ProgramOnPath(std::string_view program) {
  std::string path;
  return !program.empty() && FindProgram(std::string(program), path) == 0;
}

namespace platform::testing {
const std::vector<std::vector<std::string>>& StartedPrograms() {
  return gStarted;
}
const std::vector<std::string>& WinExecRequests() {
  return gRequests;
}
void ClearStartedPrograms() {
  gStarted.clear();
  gRequests.clear();
}
void SetWinExecDryRun(bool dryRun) {
  gDryRun = dryRun;
}
}  // namespace platform::testing
