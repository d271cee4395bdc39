// The display backends: the headless backend writes a window's surface to
// PNG; the SDL backend shows a window on a real X server (Xvfb), checked
// with a screenshot taken through the server. The SDL test skips when Xvfb
// or xwd (x11-apps) is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/display/display.h"
#include "platform/display/sdl_backend.h"
#include "support/headless_session.h"
#include "windows.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// SDL's video start-up loads D-Bus and X libraries that keep allocations
// for the life of the process; those are not ours to free.
using SystemLibraryAllocations = __lsan::ScopedDisabler;
#else
struct SystemLibraryAllocations {};
#endif

namespace {

LRESULT DemoProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r{10, 10, 110, 60};
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 10, 70, "Noctil Anzeige", 14);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

HWND DemoWindow() {
  WNDCLASS wc{};
  wc.lpfnWndProc = DemoProc;
  wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "NoctilDisplayDemo";
  RegisterClass(&wc);
  HWND w = CreateWindow("NoctilDisplayDemo", "Anzeige", WS_OVERLAPPEDWINDOW, 20, 20, 300, 200,
                        HWND(), HMENU(), HINSTANCE(), nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  UpdateWindow(w);
  return w;
}

TEST(HeadlessDisplay, SaveWindowImageWritesAPng) {
  support::HeadlessSession session;
  HWND w = DemoWindow();
  session.PumpUntilIdle();
  EXPECT_EQ(support::HeadlessSession::ClientPixel(w, 20, 20), RGB(200, 0, 0));
  std::string path = session.WindowsDirectory() + "/demo.png";
  ASSERT_TRUE(platform::display::SaveWindowImage(w, path));
  std::ifstream in(path, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
  DestroyWindow(w);
}

bool OnPath(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(SdlDisplay, AWindowShowsOnAnXServer) {
  if (!OnPath("Xvfb") || !OnPath("xwd")) GTEST_SKIP() << "Xvfb or xwd (x11-apps) is not installed";
  int display = 90 + getpid() % 100;
  std::string name = ":" + std::to_string(display);
  pid_t xvfb = fork();
  if (xvfb == 0) {
    execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(xvfb, 0);
  std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
  struct stat st;
  for (int i = 0; i < 100 && stat(socket.c_str(), &st) != 0; ++i) usleep(50000);
  const char* oldDisplay = std::getenv("DISPLAY");
  std::string saved = oldDisplay ? oldDisplay : "";
  setenv("DISPLAY", name.c_str(), 1);
  {
    [[maybe_unused]] SystemLibraryAllocations libraries;
    support::HeadlessSession session;
    std::string error;
    auto backend = platform::display::CreateSdlBackend(&error);
    if (!backend) {
      kill(xvfb, SIGTERM);
      waitpid(xvfb, nullptr, 0);
      GTEST_SKIP() << error;
    }
    platform::display::SetBackend(std::move(backend));
    HWND w = DemoWindow();
    session.PumpUntilIdle();
    for (int i = 0; i < 10; ++i) platform::display::CurrentBackend().WaitForInput(30);
    std::string shot = session.WindowsDirectory() + "/screen.xwd";
    std::string cmd = "xwd -root -silent -display " + name + " > '" + shot + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(shot, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 640u * 480u);
    std::set<std::string> colours;
    for (std::size_t i = bytes.size() - 640 * 480 * 4; i + 4 <= bytes.size(); i += 4)
      colours.insert(bytes.substr(i, 3));
    EXPECT_GE(colours.size(), 3u) << "the screen shows the window's white, red and text";
    bool red = colours.count(std::string("\x00\x00\xC8", 3)) ||
               colours.count(std::string("\xC8\x00\x00", 3));
    EXPECT_TRUE(red) << "the red rectangle of the window is on the screen";
    DestroyWindow(w);
    platform::display::SetBackend(nullptr);
  }
  if (saved.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", saved.c_str(), 1);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
}

TEST(SdlDisplay, NoDisplayIsAClearError) {
  const char* oldDisplay = std::getenv("DISPLAY");
  std::string saved = oldDisplay ? oldDisplay : "";
  unsetenv("DISPLAY");
  const char* oldWayland = std::getenv("WAYLAND_DISPLAY");
  std::string savedWayland = oldWayland ? oldWayland : "";
  unsetenv("WAYLAND_DISPLAY");
  std::string error;
  EXPECT_FALSE(platform::display::CreateSdlBackend(&error));
  EXPECT_NE(error.find("no display"), std::string::npos);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(platform::display::ChooseDisplayBackend());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot show windows"), std::string::npos);
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  if (!savedWayland.empty()) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

}  // namespace
