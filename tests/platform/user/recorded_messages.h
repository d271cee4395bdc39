// The record that the recording window procedures of the USER tests keep:
// one entry for every message a recording window got, in the order the
// messages arrived. Each test fixture clears it.
#pragma once

#include <vector>

#include "windows.h"

namespace usertest {

struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}

}  // namespace usertest
