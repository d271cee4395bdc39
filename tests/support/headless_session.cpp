// The headless test harness (see headless_session.h).
#include "support/headless_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "kernel_paths.h"
#include "platform/display/display.h"
#include "platform/display/surface.h"
#include "platform/user/user_input.h"
#include "platform/user/user_internal.h"

namespace support {

namespace {

// Injected mouse events take screen points, while the tests give client coordinates, so the mouse
// helpers that name a window convert here first.
POINT ToScreen(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}

void TreeLines(HWND hwnd, int depth, std::ostringstream& out) {
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << HeadlessSession::ClassName(hwnd)
      << " \"" << HeadlessSession::Text(hwnd) << "\"";
  LONG_PTR style = GetWindowLong(hwnd, GWL_STYLE);
  if (style & WS_CHILD) out << " #" << GetDlgCtrlID(hwnd);
  // Reads the window's own style bit, so a visible child of a hidden parent is not marked hidden.
  if (!(style & WS_VISIBLE)) out << " hidden";
  if (style & WS_DISABLED) out << " disabled";
  out << "\n";
  for (HWND c : HeadlessSession::Children(hwnd)) TreeLines(c, depth + 1, out);
}

// Shift is needed for these characters on the layer's US table.
bool ShiftedChar(char c, int& vk) {
  // The index of a character is the digit that types it: '!' is at 1 and gives '1', ')' is at 0
  // and gives '0'.
  static const char kDigits[] = ")!@#$%^&*(";
  if (c >= 'A' && c <= 'Z') {
    vk = c;
    return true;
  }
  for (int i = 0; i < 10; ++i)
    if (kDigits[i] == c) {
      vk = '0' + i;
      return true;
    }
  return false;
}

}  // namespace

HeadlessSession::HeadlessSession() {
  platform::display::SetBackend(nullptr);
  // Leftovers of an earlier session go before the clock and the directory are set up for this one.
  platform::testing::ResetUserState();
  platform::testing::UseManualClock(true);
  std::string tmpl = (std::filesystem::temp_directory_path() / "noctil-session-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so it needs a writable buffer with its own
  // terminating 0. If it fails, windowsDir_ stays empty and the destructor removes nothing.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (mkdtemp(buf.data())) windowsDir_ = buf.data();
  platform::testing::SetWindowsDirectory(windowsDir_);
}

HeadlessSession::~HeadlessSession() {
  // USER is reset while the temporary directory still exists and is still set; the files go last.
  platform::testing::ResetUserState();
  platform::testing::SetWindowsDirectory("");
  if (!windowsDir_.empty()) {
    // The error_code form reports a failed removal without throwing, and an exception leaving a
    // destructor would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(windowsDir_, ec);
  }
}

void HeadlessSession::MouseMove(HWND hwnd, int x, int y) {
  platform::user::InjectMouseMove(ToScreen(hwnd, x, y));
}

void HeadlessSession::MouseDown(HWND hwnd, int x, int y, bool right) {
  POINT p = ToScreen(hwnd, x, y);
  // The pointer is moved to the point before the button goes down. MouseUp injects no move of its
  // own, so a drag needs MouseMove calls in between.
  platform::user::InjectMouseMove(p);
  platform::user::InjectMouseButton(
      right ? platform::user::MouseButton::Right : platform::user::MouseButton::Left, true, p);
}

void HeadlessSession::MouseUp(HWND hwnd, int x, int y, bool right) {
  platform::user::InjectMouseButton(
      right ? platform::user::MouseButton::Right : platform::user::MouseButton::Left, false,
      ToScreen(hwnd, x, y));
}

void HeadlessSession::Click(HWND hwnd, int x, int y, bool right) {
  MouseDown(hwnd, x, y, right);
  MouseUp(hwnd, x, y, right);
}

// The manual clock stands still between the two clicks, so they are no time apart.
void HeadlessSession::DoubleClick(HWND hwnd, int x, int y) {
  Click(hwnd, x, y);
  Click(hwnd, x, y);
}

void HeadlessSession::ClickScreen(POINT screen, bool right) {
  auto button = right ? platform::user::MouseButton::Right : platform::user::MouseButton::Left;
  platform::user::InjectMouseMove(screen);
  platform::user::InjectMouseButton(button, true, screen);
  platform::user::InjectMouseButton(button, false, screen);
}

void HeadlessSession::Key(int vk) {
  KeyDown(vk);
  KeyUp(vk);
}

void HeadlessSession::KeyDown(int vk, BYTE ansiChar) {
  platform::user::InjectKey(vk, true, ansiChar);
}
void HeadlessSession::KeyUp(int vk) {
  platform::user::InjectKey(vk, false);
}

void HeadlessSession::KeyCombo(std::initializer_list<int> modifiers, int vk) {
  for (int m : modifiers) KeyDown(m);
  Key(vk);
  // Modifiers come up in reverse order: {VK_CONTROL, VK_SHIFT} with 'C' gives Ctrl, Shift and C
  // down, then C, Shift and Ctrl up. An empty list skips both loops.
  for (auto it = modifiers.end(); it != modifiers.begin();) KeyUp(*--it);
}

void HeadlessSession::Type(const std::string& ansiText) {
  for (char c : ansiText) {
    // char may be signed, so a Windows-1252 byte such as 0xE4 is turned into 228 before it travels
    // with the key.
    auto b = static_cast<BYTE>(c);
    int vk;
    if (ShiftedChar(c, vk)) {
      KeyDown(VK_SHIFT);
      KeyDown(vk, b);
      KeyUp(vk);
      KeyUp(VK_SHIFT);
      continue;
    }
    if (c >= 'a' && c <= 'z')
      vk = std::toupper(static_cast<unsigned char>(c));
    else if (c >= '0' && c <= '9')
      vk = c;
    else if (c == ' ')
      vk = VK_SPACE;
    else if (c == '\r' || c == '\n')
      vk = VK_RETURN;
    else if (c == '\t')
      vk = VK_TAB;
    else if (c == '\b')
      vk = VK_BACK;
    else
      vk = 0xE5;  // a key of no meaning, carrying the character
    KeyDown(vk, b);
    KeyUp(vk);
  }
}

int HeadlessSession::PumpUntilIdle(int limit) {
  int n = 0;
  MSG msg;
  while (n < limit && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
    // The quit message is posted again so that an outer loop or a later pump still sees it. The
    // break is needed: a reposted WM_QUIT does not raise n, so the loop would fetch it forever.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ++n;
  }
  return n;
}

int HeadlessSession::AdvanceTime(DWORD ms) {
  // Messages already waiting are handled at the old time, before the clock moves.
  int n = PumpUntilIdle();
  DWORD end = GetTickCount() + ms;
  // Steps from one due time to the next. With ms = 250 and a 100 ms timer the clock stops at +100
  // and +200; the next due time, +300, lies past the end, so the last step is 50.
  for (;;) {
    DWORD due;
    DWORD now = GetTickCount();
    // The signed difference keeps the comparison right when the tick count wraps: due 0x10 and end
    // 0xFFFFFFF0 differ by +32, so due is later. A timer due exactly at the end still gets its
    // turn.
    if (!platform::testing::NextTimerDue(due) || static_cast<int32_t>(due - end) > 0) {
      platform::testing::AdvanceClock(end - now);
      n += PumpUntilIdle();
      return n;
    }
    // A timer already overdue needs no clock step, just another pump.
    if (static_cast<int32_t>(due - now) > 0) platform::testing::AdvanceClock(due - now);
    n += PumpUntilIdle();
  }
}

std::string HeadlessSession::Text(HWND hwnd) {
  // Longer texts are cut to 1023 characters plus the terminator.
  char buf[1024];
  int n = GetWindowText(hwnd, buf, sizeof buf);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string HeadlessSession::ClassName(HWND hwnd) {
  char buf[256];
  int n = GetClassName(hwnd, buf, sizeof buf);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::vector<HWND> HeadlessSession::Children(HWND parent) {
  std::vector<HWND> out;
  // Siblings come in z-order, topmost first, which is also the order of the lines in Tree().
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

std::string HeadlessSession::Tree(HWND root) {
  std::ostringstream out;
  if (root) {
    TreeLines(root, 0, out);
  } else {
    for (HWND h : Children(GetDesktopWindow())) TreeLines(h, 0, out);
  }
  return out.str();
}

COLORREF HeadlessSession::ClientPixel(HWND hwnd, int x, int y) {
  platform::user::DrawTarget t;
  // The failure value 0xFFFFFFFF cannot be mistaken for a colour, because RGB leaves the top byte
  // 0.
  if (!platform::user::GetDrawTarget(hwnd, false, t) || !t.surface)
    return static_cast<COLORREF>(-1);
  // The surface may cover more than the client area, hence the origin. Red sits in bits 16 to 23
  // of a surface pixel but in the low byte of a COLORREF: 0xFF8000 becomes 0x0080FF.
  std::uint32_t p = t.surface->Pixel(x + t.origin.x, y + t.origin.y);
  return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

bool HeadlessSession::Screenshot(HWND hwnd, const std::string& path) {
  return platform::display::SaveWindowImage(hwnd, path);
}

}  // namespace support
