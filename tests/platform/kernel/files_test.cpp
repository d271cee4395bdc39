// The file calls with their Win16 return values, OpenFile, existence and
// deletion, temporary files, drives and free space, the module file name,
// and the DOS date and time over the test clock.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "files_test_support.h"

namespace {

// Runs the Win16-style file calls against real files and compares the returned values with what is
// then on disk. Each fixture prepares process-wide state before a test and restores it afterwards:
// the FileTest and TempFileTest fixtures get a fresh directory that also holds the Windows
// directory, TempFileTest further redirects TMPDIR, and ClockTest fixes the time zone. DOS paths
// go into the calls, and NativePath turns returned ones back into Unix paths so the file system
// can be checked directly. Several tests finish by asking for the open file count, which must be
// back at 0 even after failed opens.
class FileTest : public files_test::TempDirTest {};

// The UINT form of the error value, for _lread and _lwrite, which return unsigned counts. _hread
// returns a signed value and is compared with HFILE_ERROR itself.
constexpr UINT kFailed = static_cast<UINT>(HFILE_ERROR);

TEST_F(FileTest, ReadsShowShortReadsEndOfFileAndErrors) {
  WriteFile(At("data.bin"), "0123456789");
  HFILE h = _lopen(At("data.bin").c_str(), OF_READ | OF_SHARE_DENY_NONE);
  ASSERT_NE(h, HFILE_ERROR);
  char buf[16] = {};
  EXPECT_EQ(_lread(h, buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "0123");
  // Four of the ten bytes are consumed, so a request for 16 yields the remaining 6. A short count
  // is no error; only the following read, which returns 0, marks the end of the file.
  EXPECT_EQ(_lread(h, buf, 16), 6u);
  EXPECT_EQ(std::string(buf, 6), "456789");
  EXPECT_EQ(_lread(h, buf, 16), 0u);
  EXPECT_EQ(_lwrite(h, "x", 1), kFailed);
  EXPECT_EQ(_lclose(h), 0);
  // After the close the value is dead: reading through it and closing it again must both report
  // failure.
  EXPECT_EQ(_lread(h, buf, 1), kFailed);
  EXPECT_EQ(_lclose(h), HFILE_ERROR);
  EXPECT_EQ(_lread(HFILE_ERROR, buf, 1), kFailed);
  EXPECT_EQ(_hread(12345, buf, 1), HFILE_ERROR);
}

TEST_F(FileTest, OpenFailsForMissingFilesDirectoriesAndBadModes) {
  EXPECT_EQ(_lopen(At("missing").c_str(), OF_READ), HFILE_ERROR);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_lopen(dir_.c_str(), OF_READ), HFILE_ERROR);
  WriteFile(At("f"), "x");
  // The file exists, so only the mode can cause this failure: 0, 1 and 2 are read, write and
  // read-write, and 3 is none of them.
  EXPECT_EQ(_lopen(At("f").c_str(), 3), HFILE_ERROR);
  EXPECT_EQ(_lopen(nullptr, OF_READ), HFILE_ERROR);
  EXPECT_EQ(_lopen("", OF_READ), HFILE_ERROR);
  EXPECT_EQ(platform::testing::OpenFileCount(), 0);
}

// A FIFO or a device under a file name is refused before it is opened:
// opening a FIFO for reading would wait for a writer that never comes.
TEST_F(FileTest, FifosAndDevicesAreNeverOpened) {
  ASSERT_EQ(mkfifo(At("pipe.qel").c_str(), 0600), 0);
  const std::string pipe = At("pipe.qel");
  for (int mode : {OF_READ, OF_WRITE, OF_READWRITE}) {
    // The calls run in a child because a blocked open could not be abandoned inside the test
    // process. EndsWithin accepts only status 0, so each failing step returns its own nonzero
    // number.
    EXPECT_TRUE(files_test::EndsWithin(5, [&] {
      if (_lopen(pipe.c_str(), mode) != HFILE_ERROR) return 1;
      OFSTRUCT info{};
      if (OpenFile(pipe.c_str(), &info, static_cast<UINT>(mode) | OF_EXIST) != HFILE_ERROR) return 2;
      // 5 is the DOS code for access denied, which tells a refused file from a missing one (2).
      return info.nErrCode == 5 ? 0 : 3;
    })) << "mode " << mode;
  }
  EXPECT_TRUE(files_test::EndsWithin(5, [&] { return _lcreat(pipe.c_str(), 0) == HFILE_ERROR ? 0 : 1; }));
  EXPECT_EQ(_lopen("/dev/zero", OF_READ), HFILE_ERROR);
  EXPECT_EQ(_lopen("/dev/null", OF_WRITE), HFILE_ERROR);
  EXPECT_EQ(platform::testing::OpenFileCount(), 0);
}

TEST_F(FileTest, ReadOnlyOpenNeverAsksForWriteAccess) {
  WriteFile(At("ro.qel"), "abc");
  ASSERT_EQ(chmod(At("ro.qel").c_str(), 0444), 0);
  HFILE h = _lopen(At("ro.qel").c_str(), OF_READ | OF_SHARE_DENY_NONE);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lclose(h), 0);
  // Root bypasses the permission bits, so the refusal can only be expected for an ordinary user.
  if (geteuid() != 0) {
    EXPECT_EQ(_lopen(At("ro.qel").c_str(), OF_READWRITE | OF_SHARE_EXCLUSIVE), HFILE_ERROR);
    EXPECT_EQ(errno, EACCES);
  }
}

TEST_F(FileTest, CreateWriteSeekAndTruncate) {
  HFILE h = _lcreat(At("out.txt").c_str(), 0);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lwrite(h, "hello world", 11), 11u);
  EXPECT_EQ(_lwrite(h, "", 0), 0u);
  EXPECT_EQ(_hwrite(h, "!", 1), 1);
  // 11 bytes, then none, then 1 put the position at 12, which is also the end of the file.
  EXPECT_EQ(_llseek(h, 0, FILE_CURRENT), 12);
  EXPECT_EQ(_llseek(h, 0, FILE_END), 12);
  EXPECT_EQ(_llseek(h, -5, FILE_END), 7);
  EXPECT_EQ(_llseek(h, 6, FILE_BEGIN), 6);
  char buf[8] = {};
  EXPECT_EQ(_lread(h, buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "world");
  // Rejected seeks must leave the position alone. The read of "world" began at 6 and took 5 bytes,
  // so the query two lines down still answers 11.
  EXPECT_EQ(_llseek(h, -1, FILE_BEGIN), -1);
  EXPECT_EQ(_llseek(h, 0, 7), -1);
  EXPECT_EQ(_llseek(h, 0, FILE_CURRENT), 11);
  // A position past the end is allowed, and reading there gives 0 bytes. Without a write the file
  // does not grow, so the content check after the close still finds 12 bytes.
  EXPECT_EQ(_llseek(h, 100, FILE_BEGIN), 100);
  EXPECT_EQ(_lread(h, buf, 4), 0u);
  EXPECT_EQ(_lclose(h), 0);
  EXPECT_EQ(ReadFile(At("out.txt")), "hello world!");

  h = _lcreat(At("out.txt").c_str(), 0);
  ASSERT_NE(h, HFILE_ERROR);
  // Creating over an existing file empties it, so its end is at 0 rather than 12.
  EXPECT_EQ(_llseek(h, 0, FILE_END), 0);
  EXPECT_EQ(_lclose(h), 0);
  EXPECT_EQ(_lcreat(At("nodir/out.txt").c_str(), 0), HFILE_ERROR);
}

TEST_F(FileTest, LargeReadsAndWritesAreSingleCalls) {
  // 200000 is more than a 16-bit count can express, so a truncated length would show up in the
  // returned values. The pattern below changes from byte to byte, which exposes shifted data as
  // well.
  std::string big(200000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  HFILE h = _lcreat(At("big").c_str(), 0);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_hwrite(h, big.data(), static_cast<long>(big.size())), 200000);
  EXPECT_EQ(_llseek(h, 0, FILE_BEGIN), 0);
  std::string back(200000, 'x');
  EXPECT_EQ(_hread(h, back.data(), 200000), 200000);
  EXPECT_EQ(back, big);
  EXPECT_EQ(_hread(h, back.data(), -1), HFILE_ERROR);
  EXPECT_EQ(_lclose(h), 0);
}

TEST_F(FileTest, ClosedHandleValuesAreNotReusedAtOnce) {
  WriteFile(At("f"), "x");
  std::set<HFILE> seen;
  HFILE first = _lopen(At("f").c_str(), OF_READ);
  ASSERT_NE(first, HFILE_ERROR);
  // DOS reserves handles 0 to 4 for the standard devices, so a program's own files start at 5.
  EXPECT_GE(first, 5);
  ASSERT_EQ(_lclose(first), 0);
  for (int i = 0; i < 20; ++i) {
    HFILE h = _lopen(At("f").c_str(), OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_NE(h, first);
    // insert reports false for a value already present. Every handle is closed before the next
    // open, so 20 distinct values prove that a closed one is not handed straight out again.
    EXPECT_TRUE(seen.insert(h).second);
    ASSERT_EQ(_lclose(h), 0);
  }
}

TEST_F(FileTest, OpenFileStyles) {
  OFSTRUCT of{};
  std::filesystem::create_directory(At("Daten"));
  // Maps C: onto the temporary directory, so that C:\DATEN finds the Daten directory created above
  // whatever the case.
  WriteDriveMap("[Drives]\nC=" + dir_ + "\n");

  EXPECT_EQ(OpenFile("C:\\DATEN\\LINK.QEL", &of, OF_EXIST), HFILE_ERROR);
  // DOS error 2 means the file is missing from an existing directory; 3, expected below, means the
  // directory itself is missing.
  EXPECT_EQ(of.nErrCode, 2);
  EXPECT_EQ(OpenFile("C:\\NODIR\\LINK.QEL", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, 3);

  HFILE h = OpenFile("C:\\DATEN\\link.qel", &of, OF_CREATE | OF_WRITE);
  ASSERT_NE(h, HFILE_ERROR);
  // The existing directory appears with its spelling on disk, while the new file keeps the case it
  // was given.
  EXPECT_STREQ(of.szPathName, "C:\\Daten\\link.qel");
  EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
  EXPECT_EQ(_lwrite(h, "abc", 3), 3u);
  EXPECT_EQ(_lclose(h), 0);

  // OF_EXIST closes the file again before returning. The result only says that the file was found
  // and must not be used as a handle, as the open count of 0 confirms.
  EXPECT_GE(OpenFile("C:\\DATEN\\LINK.QEL", &of, OF_EXIST), 0);
  EXPECT_EQ(of.nErrCode, 0);
  EXPECT_EQ(platform::testing::OpenFileCount(), 0);

  // OF_REOPEN takes the path from the structure filled by the previous call, which is why the name
  // may be null.
  h = OpenFile(nullptr, &of, OF_REOPEN | OF_READ);
  ASSERT_NE(h, HFILE_ERROR);
  char buf[4] = {};
  EXPECT_EQ(_lread(h, buf, 4), 3u);
  EXPECT_EQ(_lclose(h), 0);

  // OF_PARSE only fills in the structure, so a missing file still gives 0.
  EXPECT_EQ(OpenFile("c:\\daten\\missing.txt", &of, OF_PARSE), 0);
  EXPECT_STREQ(of.szPathName, "C:\\Daten\\missing.txt");

  EXPECT_EQ(OpenFile("C:\\DATEN\\LINK.QEL", &of, OF_DELETE), 1);
  EXPECT_FALSE(std::filesystem::exists(At("Daten/link.qel")));
  EXPECT_EQ(OpenFile("C:\\DATEN\\LINK.QEL", &of, OF_DELETE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, 2);
}

TEST_F(FileTest, ExistenceAndDeletion) {
  WriteFile(At("Log.txt"), "x");
  EXPECT_EQ(_access(At("Log.txt").c_str(), 0), 0);
  EXPECT_EQ(_access(At("LOG.TXT").c_str(), 0), 0);
  EXPECT_EQ(_access(At("Log.txt").c_str(), 4), 0);
  EXPECT_EQ(_access(At("Log.txt").c_str(), 6), 0);
  EXPECT_EQ(_access(At("none").c_str(), 0), -1);
  EXPECT_EQ(errno, ENOENT);
  // Modes 0, 4 and 6 ask for existence, reading, and reading with writing. Mode 1 is rejected
  // although the file exists.
  EXPECT_EQ(_access(At("Log.txt").c_str(), 1), -1);
  EXPECT_EQ(_access("", 0), -1);
  EXPECT_EQ(_unlink(At("LOG.TXT").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(At("Log.txt")));
  EXPECT_EQ(_unlink(At("LOG.TXT").c_str()), -1);
}

class TempFileTest : public files_test::TempDirTest {
 protected:
  void SetUp() override {
    // The base must run first, because At() builds on the directory it creates.
    TempDirTest::SetUp();
    const char* old = std::getenv("TMPDIR");
    hadTmp_ = old != nullptr;
    // Copied, because the setenv below may invalidate the pointer from getenv.
    if (old) oldTmp_ = old;
    std::filesystem::create_directory(At("tmp"));
    setenv("TMPDIR", At("tmp").c_str(), 1);
  }
  void TearDown() override {
    // A variable that was not set before is removed again instead of being left empty, hence the
    // separate flag.
    if (hadTmp_)
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    TempDirTest::TearDown();
  }
  bool hadTmp_ = false;
  std::string oldTmp_;
};

TEST_F(TempFileTest, GetTempFileNameCreatesUniqueFilesThatReopen) {
  char name[144];
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    UINT n = GetTempFileName(0, "qel", 0, name);
    ASSERT_NE(n, 0u);
    std::string s = name;
    EXPECT_TRUE(names.insert(s).second);
    std::string native = platform::NativePath(s);
    EXPECT_EQ(std::filesystem::path(native).parent_path(), At("tmp"));
    char expected[16];
    // The returned number is also the hexadecimal part of the name: 0x1A would give ~qel001A.TMP.
    std::snprintf(expected, sizeof expected, "~qel%04X.TMP", n);
    EXPECT_EQ(std::filesystem::path(native).filename(), expected);
    EXPECT_TRUE(std::filesystem::exists(native));
    EXPECT_EQ(std::filesystem::file_size(native), 0u);
    EXPECT_EQ(s.substr(1, 2), ":\\");
    EXPECT_NE(s.rfind('\\'), std::string::npos);

    HFILE h = _lopen(name, OF_READWRITE | OF_SHARE_EXCLUSIVE);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(_lclose(h), 0);
  }
  EXPECT_NE(GetTempFileName(0, "clipboard", 0, name), 0u);
  EXPECT_TRUE(
      std::filesystem::path(platform::NativePath(name)).filename().string().starts_with("~cli"));
  // A slash in the prefix would point into another directory, so the call fails. The buffer still
  // held the previous name, so its being empty shows that failure clears it.
  EXPECT_EQ(GetTempFileName(0, "a/b", 0, name), 0u);
  EXPECT_STREQ(name, "");
}

TEST_F(TempFileTest, NamesWithAGivenNumberAreNotCreated) {
  char name[144];
  // A nonzero number is used as given and no file is created; only number 0 searches for a free
  // name and reserves it with an empty file.
  EXPECT_EQ(GetTempFileName(0, "clipboard", 0x1234, name), 0x1234u);
  EXPECT_EQ(platform::NativePath(name), At("tmp/~cli1234.TMP"));
  EXPECT_FALSE(std::filesystem::exists(At("tmp/~cli1234.TMP")));
  unsetenv("TMPDIR");
  EXPECT_EQ(GetTempFileName(0, "qel", 1, name), 1u);
  EXPECT_EQ(platform::NativePath(name), "/tmp/~qel0001.TMP");
}

TEST_F(TempFileTest, MktempFillsTheTemplate) {
  std::string tmpl = "C:" + At("WMXXXXXX");
  std::string before = tmpl;
  ASSERT_NE(_mktemp(tmpl.data()), nullptr);
  EXPECT_EQ(tmpl.size(), before.size());
  EXPECT_EQ(tmpl.substr(0, tmpl.size() - 6), before.substr(0, before.size() - 6));
  EXPECT_EQ(tmpl.find('X', tmpl.size() - 6), std::string::npos);
  // Creating the file makes the first name taken, so the second call with the same template has to
  // choose another.
  WriteFile(platform::NativePath(tmpl), "");
  std::string second = before;
  ASSERT_NE(_mktemp(second.data()), nullptr);
  EXPECT_NE(second, tmpl);

  char noTail[] = "WMXXXXX";
  EXPECT_EQ(_mktemp(noTail), nullptr);
}

TEST_F(FileTest, DrivesFreeSpaceAndModuleName) {
  EXPECT_EQ(GetDriveType(2), DRIVE_FIXED);
  EXPECT_EQ(GetDriveType(0), DRIVE_FIXED);
  // GetDriveType counts from 0 for A:, so 25 is Z: and 26 is out of range. _dos_getdiskfree counts
  // from 1 and uses 0 for the current drive, which makes 27 its first bad value.
  EXPECT_EQ(GetDriveType(26), 0u);

  EXPECT_GT(platform::FreeDiskBytes(At("not/yet/there.txt")), 0u);
  diskfree_t df{};
  EXPECT_EQ(_dos_getdiskfree(0, &df), 0u);
  EXPECT_EQ(df.bytes_per_sector, 512u);
  EXPECT_GT(df.sectors_per_cluster, 0u);
  EXPECT_GT(df.avail_clusters, 0u);
  EXPECT_GE(df.total_clusters, df.avail_clusters);
  EXPECT_NE(_dos_getdiskfree(27, &df), 0u);

  EXPECT_EQ(SetErrorMode(SEM_FAILCRITICALERRORS), 0u);
  // SetErrorMode returns the previous mode, so this call both checks the first one and restores 0.
  EXPECT_EQ(SetErrorMode(0), SEM_FAILCRITICALERRORS);

  platform::testing::SetProgramDirectory(At("prog"));
  std::filesystem::create_directory(At("prog"));
  char buf[260];
  int n = GetModuleFileName(HINSTANCE(), buf, sizeof buf);
  platform::testing::SetProgramDirectory("");
  EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
  EXPECT_EQ(buf[1], ':');
  EXPECT_TRUE(std::string(buf).ends_with("\\prog\\NOCTIL.EXE"));
  EXPECT_EQ(platform::NativePath(buf), At("prog/NOCTIL.EXE"));
  // A buffer of 4 holds three characters and the terminator; the path is cut and the shortened
  // length returned.
  EXPECT_EQ(GetModuleFileName(HINSTANCE(), buf, 4), 3);
  EXPECT_EQ(std::strlen(buf), 3u);
}

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    if (tz) oldTz_ = tz;
    // With the zone fixed to UTC, the expected hours and dates hold on any machine. tzset makes
    // the C library pick up the change.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    platform::testing::ClearCurrentTime();
    if (hadTz_)
      setenv("TZ", oldTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  bool hadTz_ = false;
  std::string oldTz_;
};

TEST_F(ClockTest, DosDateAndTimeFollowTheTestClock) {
  platform::testing::SetCurrentTime(1709213105);  // 2024-02-29 13:25:05 UTC, a Thursday
  EXPECT_EQ(platform::CurrentTime(), 1709213105);
  dosdate_t d{};
  _dos_getdate(&d);
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  // Days count from Sunday as 0, so Thursday is 4.
  EXPECT_EQ(d.dayofweek, 4);
  dostime_t t{};
  _dos_gettime(&t);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 25);
  EXPECT_EQ(t.second, 5);
  char buf[9];
  EXPECT_STREQ(_strdate(buf), "02/29/24");
  EXPECT_STREQ(_strtime(buf), "13:25:05");
  std::tm tm = platform::LocalTime(platform::CurrentTime());
  char out[80];
  std::strftime(out, sizeof out, "%I:%M %p", &tm);
  EXPECT_STREQ(out, "01:25 PM");

  platform::testing::ClearCurrentTime();
  // The two clocks are read one after the other and may fall in different seconds, hence the
  // tolerance.
  EXPECT_LE(std::abs(platform::CurrentTime() - std::time(nullptr)), 5);
}

}  // namespace
