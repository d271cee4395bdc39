// The log file: the exact line format, the start and end lines, the size
// limit at start and a log deleted while the program runs.
#include "shell/logfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell_test_support.h"

namespace {

using shelltest::ReadWholeFile;
using shelltest::WriteWholeFile;

// Windows-1252 bytes of the start and end texts.
const std::string kStartLine = "03/05/24 | 14:07:09 | Noctil f\xFCr Windows gestartet\r\n";
const std::string kEndLine = "03/05/24 | 14:07:09 | Noctil f\xFCr Windows beendet\r\n";

class LogFileTest : public ::testing::Test {
 protected:
  std::string LogPath() const { return dir_.PathOf("Noctil.log"); }
  void OpenLog() { OpenLogFile(platform::ProgramInstance()); }
  shelltest::TempSettingsDir dir_;
};

TEST_F(LogFileTest, FirstStartCreatesTheLogWithTheStartLine) {
  OpenLog();
  EXPECT_EQ(LogState, 1);
  EXPECT_EQ(ReadWholeFile(LogPath()), kStartLine);
}

TEST_F(LogFileTest, LinesCarryDateTimeAndTextAndTheEndLineIsLast) {
  OpenLog();
  WriteLogLine(
      "Datei besch\xE4"
      "digt: C:\\DATEN\\X.QEL");
  platform::testing::SetCurrentTime(shelltest::LocalTimeOf(2024, 12, 31, 23, 59, 58));
  WriteLogLine("");
  LogProgramEnd();
  WriteLogLine("after the end");
  EXPECT_EQ(LogState, 0);
  EXPECT_EQ(ReadWholeFile(LogPath()),
            kStartLine +
                "03/05/24 | 14:07:09 | Datei besch\xE4"
                "digt: C:\\DATEN\\X.QEL\r\n" +
                "12/31/24 | 23:59:58 | \r\n" +
                "12/31/24 | 23:59:58 | Noctil f\xFCr Windows beendet\r\n");
}

struct SizeCase {
  const char* setting;  // value of "Größe der Log-Datei", nullptr for none
  std::size_t oldSize;
  bool kept;
};

// Readable, stable test names: the setting, the old size and the outcome.
void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << "limit_" << (c.setting ? c.setting : "default") << "_old_" << c.oldSize
       << (c.kept ? "_kept" : "_restarted");
}

class LogSizeTest : public LogFileTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LogSizeTest, ALogLongerThanTheLimitStartsAgain) {
  const SizeCase& c = GetParam();
  if (c.setting) {
    WritePrivateProfileString("Noctil",
                              "Gr\xF6\xDF"
                              "e der Log-Datei",
                              c.setting, SettingsFile);
  }
  std::string old(c.oldSize, 'x');
  WriteWholeFile(LogPath(), old);
  OpenLog();
  EXPECT_EQ(LogState, 1);
  EXPECT_EQ(ReadWholeFile(LogPath()), c.kept ? old + kStartLine : kStartLine);
}

INSTANTIATE_TEST_SUITE_P(Limits, LogSizeTest,
                         ::testing::Values(SizeCase{nullptr, 204800, true},
                                           SizeCase{nullptr, 204801, false},
                                           SizeCase{nullptr, 150 * 1024, true},
                                           SizeCase{nullptr, 250 * 1024, false},
                                           SizeCase{"1", 1024, true}, SizeCase{"1", 1025, false},
                                           SizeCase{"0", 1, false}, SizeCase{"0", 0, true},
                                           SizeCase{"4194304", 1025, true}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                           return ::testing::PrintToString(info.param);
                         });

TEST_F(LogFileTest, ALogDeletedWhileRunningStartsWithTheNextLine) {
  OpenLog();
  std::filesystem::remove(LogPath());
  WriteLogLine("Zeile");
  EXPECT_EQ(ReadWholeFile(LogPath()), "03/05/24 | 14:07:09 | Zeile\r\n");
}

TEST_F(LogFileTest, NoLogWhenTheDirectoryCannotHoldIt) {
  SetSettingsDirectory((dir_.Dir() + "/missing/").c_str());
  OpenLog();
  EXPECT_EQ(LogState, 0);
  WriteLogLine("nothing");
  EXPECT_FALSE(std::filesystem::exists(dir_.PathOf("missing")));
}

}  // namespace
