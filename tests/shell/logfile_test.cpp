// The log file: the exact line format, the start and end lines, the size
// limit at start and a log deleted while the program runs.
#include "shell/logfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "shell_test_support.h"

namespace {

using shelltest::ReadWholeFile;
using shelltest::WriteWholeFile;

// The log is UTF-8, whatever the program's texts are inside.
const std::string kStartLine = "03/05/24 | 14:07:09 | Noctil f\xC3\xBCr Windows gestartet\r\n";
const std::string kEndLine = "03/05/24 | 14:07:09 | Noctil f\xC3\xBCr Windows beendet\r\n";

// The expected lines hard-code one date and time, so every test here relies on the clock standing
// at 14:07:09 on 03/05/24 until it sets another.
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
  // The literal is split because a hex escape takes in every hex digit after it, and the d of
  // "digt" would be read as part of \xE4.
  WriteLogLine(
      "Datei besch\xE4"
      "digt: C:\\DATEN\\X.QEL");
  // Moving the clock between two writes shows that each line is stamped when it is written, not
  // when the log was opened.
  platform::testing::SetCurrentTime(shelltest::LocalTimeOf(2024, 12, 31, 23, 59, 58));
  // An empty text still gives a full line: the stamp, both separators and the line end.
  WriteLogLine("");
  LogProgramEnd();
  // The end line closes the log, so this text must leave no trace in the whole-file comparison
  // below.
  WriteLogLine("after the end");
  EXPECT_EQ(LogState, 0);
  EXPECT_EQ(ReadWholeFile(LogPath()),
            kStartLine +
                "03/05/24 | 14:07:09 | Datei besch\xC3\xA4"
                "digt: C:\\DATEN\\X.QEL\r\n" +
                "12/31/24 | 23:59:58 | \r\n" +
                "12/31/24 | 23:59:58 | Noctil f\xC3\xBCr Windows beendet\r\n");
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

// The setting counts units of 1024 bytes and only a longer file restarts: with "1", 1024 bytes are
// kept and 1025 are not. Without a setting the limit is 204800 bytes. 4194304 x 1024 is 2^32,
// which would wrap to 0 in 32 bits and wrongly restart the 1025-byte log.
TEST_P(LogSizeTest, ALogLongerThanTheLimitStartsAgain) {
  const SizeCase& c = GetParam();
  // The setting has to be in place before OpenLog, because the size is checked at opening.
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
                           // Test names must be unique and hold only letters, digits and
                           // underscores, as in limit_1_old_1025_restarted.
                           return ::testing::PrintToString(info.param);
                         });

TEST_F(LogFileTest, ALogDeletedWhileRunningStartsWithTheNextLine) {
  OpenLog();
  std::filesystem::remove(LogPath());
  // The file comes back with this line alone; the start line is not repeated.
  WriteLogLine("Zeile");
  EXPECT_EQ(ReadWholeFile(LogPath()), "03/05/24 | 14:07:09 | Zeile\r\n");
}

// Texts with the Windows-1252 characters a log line can hold, as UTF-8.
TEST_F(LogFileTest, TextsAreWrittenInUtf8) {
  OpenLog();
  // The bytes \x80, \x84 and \x93 are where Windows-1252 differs from Latin-1, so each must become
  // a three-byte sequence, not a control character.
  WriteLogLine("\xC4\xD6\xDC\xE4\xF6\xFC\xDF \x80 \x84\x93 \xE9");
  const std::string log = ReadWholeFile(LogPath());
  EXPECT_EQ(log.substr(kStartLine.size()),
            "03/05/24 | 14:07:09 | \xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F "
            "\xE2\x82\xAC \xE2\x80\x9E\xE2\x80\x9C \xC3\xA9\r\n");
}

// A directory or a FIFO under the log's name takes no lines and blocks
// nothing.
TEST_F(LogFileTest, NoLogWhenItsNameIsNotAFile) {
  std::filesystem::create_directory(LogPath());
  OpenLog();
  EXPECT_EQ(LogState, 0);
  std::filesystem::remove(LogPath());
  // Opening a FIFO for writing normally waits for a reader, and there is none here, so a plain
  // open would hang the test.
  ASSERT_EQ(mkfifo(LogPath().c_str(), 0600), 0);
  OpenLog();
  EXPECT_EQ(LogState, 0);
  WriteLogLine("nothing");
}

TEST_F(LogFileTest, NoLogWhenTheDirectoryCannotHoldIt) {
  SetSettingsDirectory((dir_.Dir() + "/missing/").c_str());
  OpenLog();
  EXPECT_EQ(LogState, 0);
  WriteLogLine("nothing");
  // The missing directory must not be created just to hold the log.
  EXPECT_FALSE(std::filesystem::exists(dir_.PathOf("missing")));
}

}  // namespace
