// Helpers of the window-manager tests: a class whose procedure records
// every message it gets, and filters over the record.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "recorded_messages.h"
#include "support/headless_session.h"
#include "windows.h"

namespace wmtest {

using usertest::Log;
using usertest::Seen;

// Per-window reactions: return true to answer with `result` instead of
// DefWindowProc.
using Reaction = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT& result)>;
// Routes every message of a recording window through one procedure that logs it, offers it to the
// test's reactions in order and otherwise leaves it to DefWindowProc. The log and the reactions
// are shared by the whole process, so the WmTest fixture clears both before and after each test.
// Messages, Pairs and Count only read the log.
inline std::vector<Reaction>& Reactions() {
  static std::vector<Reaction> r;
  return r;
}

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged before any reaction runs, so the entry exists even if a reaction throws, and messages
  // that a reaction causes come after it.
  Log().push_back(Seen{hwnd, message, wParam, lParam});
  // Runs over a copy, because a reaction may change the list or send messages that enter this
  // procedure again.
  for (auto& react : std::vector<Reaction>(Reactions())) {
    LRESULT result = 0;
    if (react(hwnd, message, wParam, lParam, result)) return result;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

inline void RegisterRecordingClass(const char* name, UINT style = 0, int wndExtra = 0,
                                   HBRUSH background = HBRUSH(WORD(COLOR_WINDOW + 1))) {
  WNDCLASS wc{};
  wc.style = style;
  wc.lpfnWndProc = RecordingProc;
  wc.cbWndExtra = wndExtra;
  wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  // A failed ASSERT leaves only this helper; the caller goes on.
  ASSERT_NE(RegisterClass(&wc), 0);
}

// The messages of `hwnd` (or of all windows) in the record, optionally
// only those in `only`.
inline std::vector<UINT> Messages(HWND hwnd = HWND(), std::vector<UINT> only = {}) {
  std::vector<UINT> out;
  for (const Seen& s : Log()) {
    if (hwnd && s.hwnd != hwnd) continue;
    if (!only.empty() && std::find(only.begin(), only.end(), s.message) == only.end()) continue;
    out.push_back(s.message);
  }
  return out;
}

// (window, message) pairs, for orders across windows.
inline std::vector<std::pair<HWND, UINT>> Pairs(std::vector<UINT> only) {
  // Unlike in Messages, an empty filter matches nothing here.
  std::vector<std::pair<HWND, UINT>> out;
  for (const Seen& s : Log())
    if (std::find(only.begin(), only.end(), s.message) != only.end())
      out.emplace_back(s.hwnd, s.message);
  return out;
}

inline int Count(HWND hwnd, UINT message) {
  int n = 0;
  for (const Seen& s : Log())
    if (s.hwnd == hwnd && s.message == message) ++n;
  return n;
}

class WmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    Reactions().clear();
    RegisterRecordingClass("Rec");
  }
  void TearDown() override {
    // Reactions may refer to locals of the test body, which are gone by now. They are dropped
    // before the session member is destroyed.
    Reactions().clear();
    Log().clear();
  }
  HWND Top(const char* title = "Top", DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
           HWND owner = HWND()) {
    return CreateWindow("Rec", title, style, 10, 10, 300, 200, owner, HMENU(), HINSTANCE(),
                        nullptr);
  }
  HWND Child(HWND parent, int id, int x = 0, int y = 0, int cx = 50, int cy = 40,
             DWORD style = WS_CHILD | WS_VISIBLE) {
    // For a child window the menu argument carries the control number.
    return CreateWindow("Rec", "", style, x, y, cx, cy, parent, HMENU(WORD(id)), HINSTANCE(),
                        nullptr);
  }
  support::HeadlessSession session;
};

}  // namespace wmtest
