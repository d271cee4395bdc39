// A temporary directory for the file, path and drive tests: it becomes the
// Windows directory while the test runs, the current directory is put back
// afterwards, and everything inside is removed.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel.h"

namespace files_test {

// Runs `work` in a child process and tells whether it ended by itself
// within `seconds`; a child that blocks or loops is killed, so a test of
// "never waits" fails instead of hanging. `work` returns the child's exit
// status (0 for success).
inline bool EndsWithin(double seconds, const std::function<int()>& work) {
  const pid_t child = fork();
  if (child == 0) _exit(work());
  if (child < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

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
