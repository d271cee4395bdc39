// Starting outside programs: splitting the command line, finding the
// program, the result codes, and what is recorded for tests.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "files_test_support.h"

namespace {

// The dry-run switch and the lists of requests and started programs are shared by the whole
// process, so they are reset around each test. A dry run left on would keep later tests from
// starting anything.
class WinExecTest : public files_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    platform::testing::ClearStartedPrograms();
  }
  void TearDown() override {
    platform::testing::SetWinExecDryRun(false);
    platform::testing::ClearStartedPrograms();
    TempDirTest::TearDown();
  }
  void WriteScript(const std::string& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body);
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  // The started program runs detached; wait a bounded time for its output.
  bool WaitForFile(const std::string& path) {
    // Waits at most 500 times 10 ms, about 5 seconds. An existing but empty file does not count,
    // since the program may have created it without having written yet.
    for (int i = 0; i < 500; ++i) {
      if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST_F(WinExecTest, StartsAProgramWithItsArgumentsAndNoShell) {
  std::filesystem::create_directory(At("Bin"));
  WriteScript(
      At("Bin/mark.sh"),
      "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"\n");
  WriteDriveMap("[Drives]\nC=" + dir_ + "\n");
  std::string marker = At("out.txt");
  std::string line = "C:\\BIN\\MARK.SH " + marker + " \"two words\" $HOME;x `y` *";
  UINT r = WinExec(line.c_str(), 1);
  EXPECT_GE(r, 32u);
  ASSERT_TRUE(WaitForFile(marker));
  EXPECT_EQ(ReadFile(marker), "[" + marker + "][two words][$HOME;x][`y`][*]");

  const auto& started = platform::testing::StartedPrograms();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0][0], At("Bin/mark.sh"));
  EXPECT_EQ(started[0].size(), 6u);
  ASSERT_EQ(platform::testing::WinExecRequests().size(), 1u);
  EXPECT_EQ(platform::testing::WinExecRequests()[0], line);
}

TEST_F(WinExecTest, FindsBareNamesThroughPath) {
  EXPECT_GE(WinExec("true", 1), 32u);
  ASSERT_EQ(platform::testing::StartedPrograms().size(), 1u);
  EXPECT_TRUE(platform::testing::StartedPrograms()[0][0].ends_with("/true"));
}

TEST_F(WinExecTest, FailuresGiveCodesBelow32) {
  WriteFile(At("plain.txt"), "not a program");
  std::filesystem::create_directory(At("dir"));
  struct Case {
    std::string line;
    UINT code;
  };
  // Code 2 means the file is missing from an existing directory or from the search path, 3 that
  // the directory itself is missing, and 5 that the path exists but cannot be run.
  const Case cases[] = {
      {"", 2},
      {"   ", 2},
      {"noctil-no-such-program-anywhere arg", 2},
      {At("missing.exe"), 2},
      {At("nodir/missing.exe"), 3},
      {"C:\\WINDOWS\\NOTEPAD.EXE readme.txt", 3},
      {At("plain.txt"), 5},
      {At("dir"), 5},
  };
  for (const Case& c : cases) EXPECT_EQ(WinExec(c.line.c_str(), 1), c.code) << c.line;
  EXPECT_TRUE(platform::testing::StartedPrograms().empty());
  // Requests are recorded even when they fail, the empty lines included, while the list of started
  // programs stays empty.
  EXPECT_EQ(platform::testing::WinExecRequests().size(), std::size(cases));
  EXPECT_EQ(WinExec(nullptr, 1), 2u);
}

TEST_F(WinExecTest, ExecFailureOfAnExecutableFileIsReported) {
  WriteFile(At("garbage"), std::string("\x7f"
                                       "ELF garbage",
                                       12));
  // With the executable bit set the file passes the lookup, so the failure comes from exec itself
  // and still has to reach the caller as code 11.
  ASSERT_EQ(chmod(At("garbage").c_str(), 0755), 0);
  EXPECT_EQ(WinExec(At("garbage").c_str(), 1), 11u);
  EXPECT_TRUE(platform::testing::StartedPrograms().empty());
}

TEST_F(WinExecTest, DryRunRecordsWithoutStarting) {
  WriteScript(At("mark.sh"), "echo ran > \"$1\"\n");
  platform::testing::SetWinExecDryRun(true);
  // The line is still split as for a real start: the quotes around the program's path are removed
  // and the argument is kept. Only the start is left out, so the script's output file must not
  // appear.
  std::string line = "\"" + At("mark.sh") + "\" " + At("out.txt");
  EXPECT_GE(WinExec(line.c_str(), 1), 32u);
  ASSERT_EQ(platform::testing::StartedPrograms().size(), 1u);
  EXPECT_EQ(platform::testing::StartedPrograms()[0],
            (std::vector<std::string>{At("mark.sh"), At("out.txt")}));
  EXPECT_FALSE(std::filesystem::exists(At("out.txt")));
}

}  // namespace
