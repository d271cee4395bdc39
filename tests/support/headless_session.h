// The headless test harness: a session of the layer with the headless
// display backend, a temporary Windows directory (settings files), the
// test clock, and helpers to act as the user (clicks, keys, typing), to
// pump the queue until nothing is left to do, and to read what the
// windows show (their tree, texts, pixels, a PNG screenshot).
//
// One session at a time; its destructor destroys every window and resets
// USER, so tests do not see each other's windows.
#pragma once

#include <string>
#include <vector>

#include "windows.h"

namespace support {

class HeadlessSession {
 public:
  HeadlessSession();
  ~HeadlessSession();
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

  // The temporary Windows directory (settings, log) of the session.
  const std::string& WindowsDirectory() const { return windowsDir_; }

  // Starting the program (InitApplication) in the session will go here
  // once the application shell exists.

  // Mouse, in client coordinates of `hwnd`. Each call queues the input;
  // pump to deliver it.
  void MouseMove(HWND hwnd, int x, int y);
  void MouseDown(HWND hwnd, int x, int y, bool right = false);
  void MouseUp(HWND hwnd, int x, int y, bool right = false);
  void Click(HWND hwnd, int x, int y, bool right = false);
  void DoubleClick(HWND hwnd, int x, int y);
  // The same at a screen point.
  void ClickScreen(POINT screen, bool right = false);

  // Keyboard: a key down and up; a key with modifiers held
  // (e.g. KeyCombo({VK_CONTROL}, 'C')); Windows-1252 text typed key by key.
  void Key(int vk);
  void KeyDown(int vk, BYTE ansiChar = 0);
  void KeyUp(int vk);
  void KeyCombo(std::initializer_list<int> modifiers, int vk);
  void Type(const std::string& ansiText);

  // Dispatches (with TranslateMessage) every waiting message, paint
  // included, until the queue is empty; timers fire only when due. Returns
  // the number of messages dispatched, or stops at `limit`.
  int PumpUntilIdle(int limit = 10000);
  // Moves the test clock on by `ms`, pumping at every timer on the way.
  int AdvanceTime(DWORD ms);

  // Reading windows
  static std::string Text(HWND hwnd);
  static std::string ClassName(HWND hwnd);
  // One line per window below `root` (0: all top-level windows), indented
  // by depth: class "text" #id [hidden] [disabled].
  static std::string Tree(HWND root = HWND());
  static std::vector<HWND> Children(HWND parent);
  // The colour of a pixel of a window's client area as drawn now.
  static COLORREF ClientPixel(HWND hwnd, int x, int y);
  // Writes the top-level window of `hwnd` to a PNG file.
  static bool Screenshot(HWND hwnd, const std::string& path);

 private:
  std::string windowsDir_;
};

}  // namespace support
