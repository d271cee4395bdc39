// A temporary directory for the file, path and drive tests: it becomes the
// Windows directory while the test runs, the current directory is put back
// afterwards, and everything inside is removed.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel.h"

namespace files_test {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/noctil-kfiles-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    savedCwd_ = cwd;
    std::filesystem::create_directory(dir_ + "/win");
    platform::testing::SetWindowsDirectory(dir_ + "/win");
    platform::testing::ResetDrives();
  }
  void TearDown() override {
    ASSERT_EQ(chdir(savedCwd_.c_str()), 0);
    platform::testing::SetWindowsDirectory("");
    platform::testing::ResetDrives();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Path of a name inside the temporary directory.
  std::string At(const std::string& name) const { return dir_ + "/" + name; }

  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void WriteDriveMap(const std::string& body) { WriteFile(dir_ + "/win/ZADEVOZ.INI", body); }

  std::string dir_;
  std::string savedCwd_;
};

}  // namespace files_test
