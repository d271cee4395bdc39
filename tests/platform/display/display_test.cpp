// The display backends: the headless backend writes a window's surface to
// PNG; the SDL backend shows a window on a real X server (Xvfb, on a free
// display number it picks itself), checked with a screenshot taken through
// the server, without loading OpenGL, and with menu popups that never take
// the activation. The SDL tests skip when Xvfb or xwd (x11-apps) is
// missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include <SDL.h>

#include "platform/display/display.h"
#include "platform/display/sdl_backend.h"
#include "support/headless_session.h"
#include "support/xvfb_server.h"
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

using support::OnPath;
using support::XvfbServer;

// A test on an X server with the SDL backend installed; skipped when Xvfb
// is missing or SDL cannot open it.
class SdlDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    server_ = std::make_unique<XvfbServer>();
    if (!server_->Running()) GTEST_SKIP() << "Xvfb did not start";
    session_ = std::make_unique<support::HeadlessSession>();
    std::string error;
    auto backend = platform::display::CreateSdlBackend(&error);
    if (!backend) GTEST_SKIP() << error;
    platform::display::SetBackend(std::move(backend));
  }
  void TearDown() override {
    platform::display::SetBackend(nullptr);
    session_.reset();
    server_.reset();
  }
  // Hands SDL's events to the layer a few times.
  static void Settle() {
    for (int i = 0; i < 10; ++i) platform::display::CurrentBackend().WaitForInput(30);
  }

  [[maybe_unused]] SystemLibraryAllocations libraries_;
  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<support::HeadlessSession> session_;
};

TEST_F(SdlDisplayTest, AWindowShowsOnAnXServer) {
  if (!OnPath("xwd")) GTEST_SKIP() << "xwd (x11-apps) is not installed";
  HWND w = DemoWindow();
  session_->PumpUntilIdle();
  Settle();
  std::string shot = session_->WindowsDirectory() + "/screen.xwd";
  std::string cmd = "xwd -root -silent -display " + server_->Name() + " > '" + shot + "'";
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
}

// The window surfaces are plain framebuffers: showing a window loads no
// OpenGL library (SDL would otherwise probe a software GL stack for them).
TEST_F(SdlDisplayTest, WindowsAreShownWithoutOpenGl) {
  HWND w = DemoWindow();
  session_->PumpUntilIdle();
  Settle();
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const bool gl = line.find("/libGL") != std::string::npos ||
                    line.find("/libEGL") != std::string::npos ||
                    line.find("_dri.so") != std::string::npos;
    EXPECT_FALSE(gl) << line;
  }
  DestroyWindow(w);
}

LRESULT MenuFrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

struct MenuFrameState {
  int closes = 0;
  bool checked = false;
  std::function<void(HWND popup)> onIdle;
};
MenuFrameState gMenuFrame;

LRESULT MenuFrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    ++gMenuFrame.closes;
    return 0;
  }
  if (msg == WM_ENTERIDLE && wp == MSGF_MENU && gMenuFrame.onIdle) {
    auto idle = std::move(gMenuFrame.onIdle);
    gMenuFrame.onIdle = nullptr;
    idle(HWND(static_cast<WORD>(lp)));
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

// The SDL window that shows a layer window: the one at its place with its
// size (SDL numbers its windows from 1).
SDL_Window* SdlWindowOf(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  for (Uint32 id = 1; id < 256; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (!w) continue;
    int x = 0, y = 0, cx = 0, cy = 0;
    SDL_GetWindowPosition(w, &x, &y);
    SDL_GetWindowSize(w, &cx, &cy);
    if (x == r.left && y == r.top && cx == r.right - r.left && cy == r.bottom - r.top) return w;
  }
  return nullptr;
}

// A menu popup is a popup menu of the desktop, and neither the desktop's
// focus nor its quit request moves to it: the frame stays active and gets
// the WM_CLOSE.
TEST_F(SdlDisplayTest, MenuPopupsNeverTakeTheActivation) {
  WNDCLASS wc{};
  wc.lpfnWndProc = MenuFrameProc;
  wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "NoctilDisplayMenuFrame";
  RegisterClass(&wc);
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 1200, "\xD6&ffnen...");
  AppendMenu(bar, MF_POPUP, static_cast<UINT>(static_cast<WORD>(file)), "&Datei");
  HWND frame = CreateWindow("NoctilDisplayMenuFrame", "Rahmen", WS_OVERLAPPEDWINDOW, 20, 20, 300,
                            200, HWND(), bar, HINSTANCE(), nullptr);
  ShowWindow(frame, SW_SHOWNORMAL);
  SetActiveWindow(frame);
  session_->PumpUntilIdle();
  Settle();
  gMenuFrame = MenuFrameState{};
  gMenuFrame.onIdle = [&](HWND popup) {
    gMenuFrame.checked = true;
    ASSERT_NE(popup, frame);
    SDL_Window* shown = SdlWindowOf(popup);
    ASSERT_NE(shown, nullptr);
    const Uint32 flags = SDL_GetWindowFlags(shown);
    EXPECT_TRUE(flags & SDL_WINDOW_POPUP_MENU);
    EXPECT_TRUE(flags & SDL_WINDOW_SKIP_TASKBAR);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    focus.window.windowID = SDL_GetWindowID(shown);
    SDL_PushEvent(&focus);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    platform::display::CurrentBackend().WaitForInput(100);
    EXPECT_EQ(GetActiveWindow(), frame);
    PostMessage(frame, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessage(frame, WM_KEYDOWN, VK_ESCAPE, 1);
  };
  SendMessage(frame, WM_SYSCOMMAND, SC_KEYMENU, 'd');
  EXPECT_TRUE(gMenuFrame.checked);
  EXPECT_FALSE(platform::InMenuLoop());
  session_->PumpUntilIdle();
  EXPECT_EQ(gMenuFrame.closes, 1);
  EXPECT_EQ(GetActiveWindow(), frame);
  // The popup may have had the keyboard: the frame has it back.
  Settle();
  EXPECT_EQ(SDL_GetKeyboardFocus(), SdlWindowOf(frame));
  DestroyWindow(frame);
  DestroyMenu(bar);
}

// Without a window manager nothing moves the keyboard when a window goes
// away: the window that the layer activates next takes it, so that keys
// typed after a dialog closes reach the program.
TEST_F(SdlDisplayTest, TheKeyboardFollowsTheActivationWhenAPopupCloses) {
  HWND frame = DemoWindow();
  SetActiveWindow(frame);
  session_->PumpUntilIdle();
  Settle();
  HWND dialog = CreateWindow("NoctilDisplayDemo", "Dialog", WS_POPUP | WS_CAPTION, 60, 260, 200,
                             100, frame, HMENU(), HINSTANCE(), nullptr);
  ShowWindow(dialog, SW_SHOWNORMAL);
  SetActiveWindow(dialog);
  session_->PumpUntilIdle();
  Settle();
  ASSERT_NE(SdlWindowOf(dialog), nullptr);
  EXPECT_EQ(SDL_GetKeyboardFocus(), SdlWindowOf(dialog));
  DestroyWindow(dialog);
  session_->PumpUntilIdle();
  Settle();
  EXPECT_EQ(GetActiveWindow(), frame);
  EXPECT_EQ(SDL_GetKeyboardFocus(), SdlWindowOf(frame));
  DestroyWindow(frame);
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
