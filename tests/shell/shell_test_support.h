// Helpers of the shell tests: a temporary settings directory that is the
// Windows directory too, the fixed test clock, whole-file reads and
// writes, and window classes of the program instance.
#pragma once

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel.h"
#include "user.h"
#include "shell/settings.h"

namespace shelltest {

// The moment of a local date (month 1 to 12) and time.
inline std::time_t LocalTimeOf(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// A temporary directory used as Windows and settings directory, with the
// clock fixed at 5 March 2024, 14:07:09 local time.
class TempSettingsDir {
 public:
  TempSettingsDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "noctil-shell-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    platform::testing::SetWindowsDirectory(dir_);
    SetSettingsDirectory(dir_.c_str());
    platform::testing::SetCurrentTime(LocalTimeOf(2024, 3, 5, 14, 7, 9));
  }
  ~TempSettingsDir() {
    platform::testing::ClearCurrentTime();
    platform::testing::SetWindowsDirectory("");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempSettingsDir(const TempSettingsDir&) = delete;
  TempSettingsDir& operator=(const TempSettingsDir&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Registers a window class of the program instance over `proc`; 0 when
// the name is taken already.
inline ATOM RegisterTestClass(LPCSTR name, WNDPROC proc = PlainProc) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = platform::ProgramInstance();
  wc.lpszClassName = name;
  return RegisterClass(&wc);
}

}  // namespace shelltest
