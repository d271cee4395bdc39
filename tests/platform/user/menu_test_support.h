// Helpers of the menu, accelerator, message-box and clipboard tests: a
// top-level window that records every message it gets and lets a test
// answer some of them, a pump, and a builder of small resource images
// (menus and accelerator tables written out from readable descriptions).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/user/user_input.h"
#include "recorded_messages.h"
#include "resource_formats.h"
#include "windows.h"

namespace menutest {

using usertest::Log;
using usertest::Seen;

// Returns true when it handled the message (the result in `result`).
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT& result)>;
inline Handler& CurrentHandler() {
  static Handler handler;
  return handler;
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().push_back({hwnd, message, wParam, lParam});
  LRESULT result = 0;
  if (CurrentHandler() && CurrentHandler()(hwnd, message, wParam, lParam, result)) return result;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The messages of one kind, in order.
inline std::vector<Seen> Messages(UINT message) {
  std::vector<Seen> found;
  for (const Seen& s : Log())
    if (s.message == message) found.push_back(s);
  return found;
}

// The position of the first `message` in the log at or after `from`, or -1.
inline int IndexOf(UINT message, int from = 0) {
  for (int i = from; i < static_cast<int>(Log().size()); ++i)
    if (Log()[i].message == message) return i;
  return -1;
}

inline HWND MakeWindow(const char* title = "Frame", HMENU menu = HMENU(),
                       DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "MenuTestWindow";
  wc.hInstance = HINSTANCE();
  RegisterClass(&wc);  // fails harmlessly once registered
  return CreateWindow("MenuTestWindow", title, style, 40, 30, 600, 400, HWND(), menu, HINSTANCE(),
                      nullptr);
}

// Dispatches what is queued, as the program's main loop does.
inline void Pump() {
  MSG msg;
  for (int guard = 0; guard < 10000 && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE); ++guard) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::ResetUserState();
    Log().clear();
    CurrentHandler() = nullptr;
  }
  void TearDown() override {
    CurrentHandler() = nullptr;
    platform::testing::ResetUserState();
    Log().clear();
  }
};

// A menu item description; a kMenuPopup item lists its own items.
struct MenuSpec {
  MenuSpec(WORD f, WORD i, std::string t, std::vector<MenuSpec> sub = {})
      : flags(f), id(i), text(std::move(t)), items(std::move(sub)) {}
  WORD flags;
  WORD id;
  std::string text;
  std::vector<MenuSpec> items;
};

inline void PutWord(std::vector<BYTE>& out, unsigned v) {
  out.push_back(static_cast<BYTE>(v & 0xFF));
  out.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
}
inline void PutDword(std::vector<BYTE>& out, unsigned v) {
  PutWord(out, v & 0xFFFF);
  PutWord(out, (v >> 16) & 0xFFFF);
}

inline void PutMenuList(std::vector<BYTE>& out, const std::vector<MenuSpec>& items) {
  PutWord(out, static_cast<unsigned>(items.size()));
  for (const MenuSpec& item : items) {
    PutWord(out, item.flags);
    PutWord(out, item.id);
    out.insert(out.end(), item.text.begin(), item.text.end());
    out.push_back(0);
    if (item.flags & platform::kMenuPopup) PutMenuList(out, item.items);
  }
}

inline std::vector<BYTE> MenuBody(const std::vector<MenuSpec>& items) {
  std::vector<BYTE> out;
  PutMenuList(out, items);
  return out;
}

inline std::vector<BYTE> AcceleratorBody(const std::vector<platform::AccelEntry>& entries) {
  std::vector<BYTE> out;
  PutWord(out, static_cast<unsigned>(entries.size()));
  for (const platform::AccelEntry& e : entries) {
    out.push_back(e.flags);
    PutWord(out, e.key);
    PutWord(out, e.cmd);
  }
  return out;
}

// A resource image with named resources of the given types.
struct NamedResource {
  WORD type;
  std::string name;
  std::vector<BYTE> body;
};

inline std::vector<BYTE> ResourceImage(const std::vector<NamedResource>& resources) {
  std::vector<BYTE> out{'N', 'X', 'R', 'S'};
  PutWord(out, platform::kResourceImageVersion);
  PutDword(out, 0);  // no strings
  PutDword(out, static_cast<unsigned>(resources.size()));
  for (const NamedResource& r : resources) {
    out.push_back(platform::kNameIsId);
    PutWord(out, r.type);
    out.push_back(platform::kNameIsText);
    PutWord(out, static_cast<unsigned>(r.name.size()));
    out.insert(out.end(), r.name.begin(), r.name.end());
    PutDword(out, static_cast<unsigned>(r.body.size()));
    out.insert(out.end(), r.body.begin(), r.body.end());
  }
  return out;
}

}  // namespace menutest
