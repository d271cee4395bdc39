// The program as a process: without a display it says so and ends with a
// non-zero status; in a headless run it starts, runs its message loop,
// ends as at a normal exit and leaves its log and settings behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::string(NOCTIL_BINARY_DIR) + "/src/program/noctil";
    if (!std::filesystem::exists(program_)) GTEST_SKIP() << "noctil is not built";
    std::string tmpl = (std::filesystem::temp_directory_path() / "noctil-program-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  // Runs the program with `environment` in front; returns its exit status.
  // A sanitizer build of the program reports the caches of fontconfig as
  // leaks unless it gets the project's suppressions.
  int Run(const std::string& environment) {
    std::string command = "cd '" + dir_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                          "XDG_CONFIG_HOME='" + dir_.string() + "' LSAN_OPTIONS=suppressions='" +
                          NOCTIL_SOURCE_DIR + "/tests/lsan.supp' " + environment + " '" + program_ +
                          "' >'" + (dir_ / "out.txt").string() + "' 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() const { return ReadFile(dir_ / "out.txt"); }

  std::string program_;
  std::filesystem::path dir_;
};

TEST_F(ProgramTest, WithoutADisplayItSaysSoAndEndsWithAFailure) {
  EXPECT_EQ(Run(""), 1);
  EXPECT_NE(Output().find("no display"), std::string::npos) << Output();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "noctil" / "Noctil.log"));
}

TEST_F(ProgramTest, AHeadlessRunStartsLoopsAndEndsAsAtANormalExit) {
  EXPECT_EQ(Run("NOCTIL_DISPLAY=headless"), 0) << Output();
  std::string log = ReadFile(dir_ / "noctil" / "Noctil.log");
  EXPECT_NE(log.find("gestartet\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("beendet\r\n"), std::string::npos) << log;
  EXPECT_LT(log.find("gestartet"), log.find("beendet"));
  std::string settings = ReadFile(dir_ / "noctil" / "ZADEVOZ.INI");
  EXPECT_NE(settings.find("Main Window Maximized="), std::string::npos) << settings;
}

}  // namespace
