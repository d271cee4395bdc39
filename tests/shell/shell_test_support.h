// Helpers of the shell tests: a temporary settings directory that is the
// Windows directory too, the fixed test clock, and whole-file reads and
// writes.
#pragma once

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel.h"
#include "shell/settings.h"

namespace shelltest {

// A temporary directory used as Windows and settings directory, with the
// clock fixed at 5 March 2024, 14:07:09 local time.
class TempSettingsDir {
 public:
  TempSettingsDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "noctil-shell-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    platform::testing::SetWindowsDirectory(dir_);
    SetSettingsDirectory(dir_.c_str());
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 14;
    tm.tm_min = 7;
    tm.tm_sec = 9;
    tm.tm_isdst = -1;
    platform::testing::SetCurrentTime(std::mktime(&tm));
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

}  // namespace shelltest
