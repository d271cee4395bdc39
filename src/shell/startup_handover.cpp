// The hand-over to the running instance (see startup_handover.h).
#include "shell/startup_handover.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "platform/display/display.h"
#include "shell/frame.h"

namespace {

// Lets a later start tell the running process, over a Unix-domain socket, to bring its frame
// forward. Both sides derive the same path from the environment and the settings directory. The
// later start connects, sends one fixed request and closes without waiting for a reply; the
// running one keeps its socket in gListenSocket and empties the queue on each timer tick.
// ListenForLaterStarts has to succeed before StartHandOverTimer sets a timer, and StopListening
// undoes both.
constexpr char kSocketPrefix[] = "noctil-";
constexpr char kSocketSuffix[] = ".socket";
constexpr char kHandOverRequest[] = "ACTIVATE\n";
constexpr UINT kHandOverPollMs = 500;

int gListenSocket = -1;
// The path that was bound, kept so that StopListening removes that very file even if the
// environment has changed since.
std::string gListenPath;
UINT gTimer = 0;

bool FillAddress(const std::string& path, sockaddr_un& address) {
  // The path must leave room for its closing zero. An empty path is refused too, so callers may
  // pass on the empty result of HandOverSocketPath.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A connection to the socket at `path`; -1 when nobody listens there.
int Connect(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return -1;
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(s);
    return -1;
  }
  return s;
}

void BringToFront(HWND frame) {
  if (!frame || !IsWindow(frame)) return;
  if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
  BringWindowToTop(frame);
  SetFocus(frame);
}

void HandOverTimerProc(HWND, UINT, UINT, DWORD) { AcceptHandOvers(FrameWindow); }

}  // namespace

std::string HandOverSocketPath() {
  std::string dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    dir = runtime;
  } else {
    dir = platform::AnsiToUtf8(platform::WindowsDirectory());
  }
  if (dir.empty()) return {};
  if (dir.back() != '/') dir += '/';
  // One instance per settings directory: its name is part of the socket's.
  std::uint32_t hash = 2166136261u;
  // FNV-1a, wrapping at 32 bits; the cast keeps characters above 127 from being sign-extended.
  for (char c : platform::WindowsDirectory()) hash = (hash ^ static_cast<BYTE>(c)) * 16777619u;
  char name[32];
  platform::FormatBounded(name, sizeof name, "%s%08x%s", kSocketPrefix, hash, kSocketSuffix);
  std::string path = dir + name;
  sockaddr_un address;
  return FillAddress(path, address) ? path : std::string();
}

bool HandOverToRunningInstance() {
  int s = Connect(HandOverSocketPath());
  if (s < 0) return false;
  // MSG_NOSIGNAL turns a peer that has gone into a failed send instead of a SIGPIPE, which would
  // end this process by default.
  ssize_t sent = send(s, kHandOverRequest, sizeof kHandOverRequest - 1, MSG_NOSIGNAL);
  close(s);
  return sent == static_cast<ssize_t>(sizeof kHandOverRequest - 1);
}

bool ListenForLaterStarts() {
  if (gListenSocket >= 0) return true;
  std::string path = HandOverSocketPath();
  sockaddr_un address;
  if (!FillAddress(path, address)) return false;
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return false;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // A socket file that nobody answers is a crashed instance's: it goes.
    // Anything else of that name (a live instance, a foreign file) stays.
    struct stat st{};
    // errno is tested first because lstat may overwrite the value bind left.
    bool stale = errno == EADDRINUSE && lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
    if (stale) {
      // The probe sends nothing, so a live instance reads an end of stream and does not count it
      // as a hand-over.
      int probe = Connect(path);
      if (probe >= 0) {
        close(probe);
        stale = false;
      }
    }
    if (!stale || unlink(path.c_str()) != 0 ||
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(s);
      return false;
    }
  }
  if (listen(s, 4) != 0) {
    close(s);
    unlink(path.c_str());
    return false;
  }
  gListenSocket = s;
  gListenPath = path;
  return true;
}

int AcceptHandOvers(HWND frame) {
  if (gListenSocket < 0) return 0;
  int taken = 0;
  for (;;) {
    // The listening socket is non-blocking, so an empty queue ends the loop instead of stalling
    // the timer. The accepted socket does not inherit that on Linux, hence the receive timeout
    // below.
    int c = accept4(gListenSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) break;
    char request[sizeof kHandOverRequest] = {};
    // The later start writes its request before it closes; a peer that
    // sends nothing within a moment is ignored.
    timeval wait{0, 200000};
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ssize_t got = recv(c, request, sizeof request - 1, 0);
    close(c);
    if (got == static_cast<ssize_t>(sizeof kHandOverRequest - 1) &&
        std::memcmp(request, kHandOverRequest, sizeof kHandOverRequest - 1) == 0) {
      BringToFront(frame);
      ++taken;
    }
  }
  return taken;
}

void StopListening() {
  if (gTimer) KillTimer(HWND(), gTimer);
  gTimer = 0;
  // A process that never got the socket leaves the file alone, as it may belong to another
  // instance.
  if (gListenSocket < 0) return;
  close(gListenSocket);
  gListenSocket = -1;
  unlink(gListenPath.c_str());
  gListenPath.clear();
}

void StartHandOverTimer() {
  if (gListenSocket < 0 || gTimer) return;
  if (!platform::display::CurrentBackend().CanReceiveInput()) return;
  gTimer = SetTimer(HWND(), 0, kHandOverPollMs, HandOverTimerProc);
}
