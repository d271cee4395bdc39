// The path function: DOS paths through the drive map, backslashes,
// case-insensitive components, attempts to leave a drive's root; and the
// current drive and directory in DOS form.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "files_test_support.h"

namespace {

// Drives NativePath, DriveRoot, DosPath and the C runtime's drive and directory calls against a
// small real directory tree, then checks _splitpath and _makepath on plain strings. SetUp maps C
// to dos and D to other, so a test converts a DOS path and compares it with the native path that
// At builds. The process's current directory and the settings file under win are shared inputs: a
// test changes one of them first, then looks at what the next conversion returns.
class PathTest : public files_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::create_directories(At("dos/Daten"));
    std::filesystem::create_directories(At("dos/sub"));
    // The name is UTF-8 on disk, where C3 BC is u-umlaut. The literal is split because the c of
    // "cher" is a hex digit and would be read as part of the \xBC escape.
    std::filesystem::create_directories(
        At("dos/B\xC3\xBC"
           "cher"));
    std::filesystem::create_directories(At("other"));
    WriteFile(At("dos/Daten/Adressen.qel"), "x");
    WriteFile(At("other/secret.txt"), "x");
    // D's root ends in a slash and C's does not. Both must join with exactly one slash, so
    // D:\SECRET.TXT has to give other/secret.txt.
    WriteDriveMap("[Drives]\nC=" + At("dos") + "\nD=" + At("other/") + "\n");
  }
};

TEST_F(PathTest, MapsDosPathsThroughTheDriveMap) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Parts that exist take their spelling from disk and missing parts keep the caller's:
  // C:\Daten\NEU.QEL keeps NEU.QEL. The byte DC is a Windows-1252 capital U-umlaut and must find
  // the lower-case UTF-8 name. E and Q are not in the map, so their paths start at the native
  // root.
  const Case cases[] = {
      {"C:\\DATEN\\ADRESSEN.QEL", At("dos/Daten/Adressen.qel")},
      {"c:/daten/adressen.qel", At("dos/Daten/Adressen.qel")},
      {"C:\\Daten\\NEU.QEL", At("dos/Daten/NEU.QEL")},
      {"C:\\NEU\\DATEI.TXT", At("dos/NEU/DATEI.TXT")},
      {"C:\\", At("dos")},
      {"C:\\.\\Daten\\.\\\\Adressen.qel", At("dos/Daten/Adressen.qel")},
      {"C:\\SUB\\..\\DATEN", At("dos/Daten")},
      {"D:\\SECRET.TXT", At("other/secret.txt")},
      {"d:secret.txt", At("other/secret.txt")},
      {"C:\\B\xDC"
       "CHER",
       At("dos/B\xC3\xBC"
          "cher")},
      {"E:\\tmp", "/tmp"},
      {"Q:\\", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::NativePath(c.in), c.out) << c.in;
}

TEST_F(PathTest, DotDotAndDriveLettersStayInsideTheMappedRoot) {
  // These climb past the root from the top, from a subdirectory, without a leading backslash and
  // with forward slashes. The last has a second drive prefix in mid-path, which must not restart
  // the path elsewhere.
  const std::string cases[] = {
      "C:\\..\\..\\etc\\passwd", "C:\\Daten\\..\\..\\..\\..\\etc\\passwd", "C:..\\..\\etc\\passwd",
      "C:/../../etc/passwd",     "C:\\Daten\\C:\\..\\etc\\passwd",
  };
  for (const std::string& in : cases) {
    std::string out = platform::NativePath(in);
    // The slash after dos matters: without it a sibling directory whose name merely begins with
    // dos would pass.
    EXPECT_TRUE(out.starts_with(At("dos") + "/")) << in << " -> " << out;
    // The prefix test alone would accept dos/../etc, so no unresolved parent step may remain in
    // the result.
    EXPECT_EQ(out.find("/../"), std::string::npos) << in << " -> " << out;
  }
  // The parent step at D's root is dropped, and dos\Daten is then looked for below other. It does
  // not exist there, so the given spelling stays.
  EXPECT_EQ(platform::NativePath("D:\\..\\dos\\Daten"), At("other/dos/Daten"));
}

TEST_F(PathTest, PosixPathsWorkAsTheyAreAndFindMissingCase) {
  EXPECT_EQ(platform::NativePath(At("dos/Daten/Adressen.qel")), At("dos/Daten/Adressen.qel"));
  EXPECT_EQ(platform::NativePath(At("dos/Daten/neu.qel")), At("dos/Daten/neu.qel"));
  EXPECT_EQ(platform::NativePath(At("dos/DATEN/ADRESSEN.QEL")), At("dos/Daten/Adressen.qel"));
  EXPECT_EQ(platform::NativePath(At("win") + "\\NOCTIL.INI"), At("win/NOCTIL.INI"));
  EXPECT_EQ(platform::NativePath(At("dos") + "\\DATEN\\adressen.QEL"),
            At("dos/Daten/Adressen.qel"));
  EXPECT_EQ(platform::NativePath(""), "");
  // The explicit length of 7 carries the NUL and the two characters after it into the view; the
  // result must end at the NUL.
  EXPECT_EQ(platform::NativePath(std::string_view("/tmp\0/x", 7)), "/tmp");
}

TEST_F(PathTest, RelativePathsFollowTheCurrentDirectory) {
  ASSERT_EQ(chdir(At("dos/Daten").c_str()), 0);
  // A bare name stays relative and only its case is corrected, while the paths below with a
  // directory part come back absolute.
  EXPECT_EQ(platform::NativePath("ADRESSEN.QEL"), "Adressen.qel");
  EXPECT_EQ(platform::NativePath("..\\SUB"), At("dos/sub"));
  std::filesystem::create_directory(At("dos/Daten/Archiv"));
  EXPECT_EQ(platform::NativePath("ARCHIV\\ALT.QEL"), At("dos/Daten/Archiv/ALT.QEL"));
  // With no backslash after the colon, the path starts from the current directory on C, here
  // dos/Daten, and not from the root of C.
  EXPECT_EQ(platform::NativePath("C:ARCHIV\\..\\ADRESSEN.QEL"), At("dos/Daten/Adressen.qel"));
  ASSERT_EQ(chdir(At("dos").c_str()), 0);
  EXPECT_EQ(platform::NativePath("DATEN\\ADRESSEN.QEL"), At("dos/Daten/Adressen.qel"));
  // Relative paths are held inside the drive too: from dos, three parent steps stop at C's root
  // and leave dos/etc.
  EXPECT_EQ(platform::NativePath("..\\..\\..\\etc"), At("dos/etc"));
  EXPECT_EQ(platform::NativePath("\\SUB"), At("dos/sub"));
}

TEST_F(PathTest, VeryLongAndDeepPathsStayCheap) {
  std::string deep = "C:";
  for (int i = 0; i < 5000; ++i) deep += "\\a";
  // One more parent step than there are names: 5000 cancel the a parts, the last is dropped at the
  // root, and DATEN is then found directly under dos.
  for (int i = 0; i < 5001; ++i) deep += "\\..";
  deep += "\\DATEN";
  EXPECT_EQ(platform::NativePath(deep), At("dos/Daten"));
}

TEST_F(PathTest, ReadsTheDriveMapAgainWhenItChanges) {
  EXPECT_EQ(platform::NativePath("C:\\x"), At("dos/x"));
  // No ResetDrives here: the next lookup has to notice the rewritten file by itself, and further
  // down its removal as well.
  WriteDriveMap("[Drives]\nC=" + At("other") + "\n");
  EXPECT_EQ(platform::NativePath("C:\\x"), At("other/x"));
  std::filesystem::remove(At("win/ZADEVOZ.INI"));
  EXPECT_EQ(platform::NativePath("C:\\x"), "/x");
}

TEST_F(PathTest, DriveMapReaderToleratesDamagedSettings) {
  std::string longLine(100000, 'q');
  // The C under [Other] is ignored, and "[ drives ]" counts despite blanks and case. CC is no
  // drive letter and E's path is not absolute. "c:" is accepted and wins over the later C=/second,
  // and F loses its quotes. The lone "[" ends the section, so G stays unmapped.
  WriteDriveMap("garbage without equals\r\n[Other]\r\nC=/nowhere\r\n[ drives ]\r\n" + longLine +
                "\r\n=\r\nCC=/x\r\nE=relative/path\r\nc:=" + At("other") +
                "\r\nC=/second\r\nF = \"" + At("dos") + "\"\r\n[\r\nG=/late");
  EXPECT_EQ(platform::DriveRoot('C'), At("other"));
  EXPECT_EQ(platform::DriveRoot('E'), "");
  EXPECT_EQ(platform::DriveRoot('F'), At("dos"));
  EXPECT_EQ(platform::DriveRoot('G'), "");
  EXPECT_EQ(platform::DriveRoot('1'), "");
}

// The drive map is read up to its cap and no further: a settings file of a
// mebibyte or more is read once, its first part used, and the rest left.
TEST_F(PathTest, DriveMapOfAMebibyteOrMoreIsReadUpToItsCap) {
  // The trailing "; " turns the padding into one long comment line, so its length alone decides
  // how far into the file the D entry lies.
  const std::string head = "[Drives]\nC=" + At("other") + "\n; ";
  const struct {
    std::size_t padding;
    bool lateKeyInReach;
  } cases[] = {{(1u << 20) + 1, false}, {(1u << 20) * 3, false}, {1000, true}};
  for (const auto& c : cases) {
    WriteDriveMap(head + std::string(c.padding, 'x') + "\nD=" + At("dos") + "\n");
    platform::testing::ResetDrives();
    EXPECT_TRUE(files_test::EndsWithin(10, [&] {
      const bool early = platform::DriveRoot('C') == At("other");
      const bool late = platform::DriveRoot('D') == At("dos");
      // C must be found in each round, and D only when the 1000-byte padding leaves it within the
      // part that is read.
      return early && late == c.lateKeyInReach ? 0 : 1;
    })) << c.padding;
  }
}

// A FIFO, a device link or a directory under the settings file's name is
// never opened: no drive is mapped, and nothing waits.
TEST_F(PathTest, DriveMapThatIsNotARegularFileMapsNothing) {
  const std::string file = At("win/ZADEVOZ.INI");
  const std::function<void()> makers[] = {
      [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
      [&] { std::filesystem::create_symlink("/dev/zero", file); },
      [&] { std::filesystem::create_directory(file); },
  };
  for (const auto& make : makers) {
    // The previous entry has to go first, since mkfifo and its two counterparts fail on an
    // existing name. For the symlink this removes the link, not its target.
    std::filesystem::remove(file);
    make();
    platform::testing::ResetDrives();
    // The time limit is the point: opening a FIFO for reading can block until a writer comes, and
    // reading /dev/zero has no end.
    EXPECT_TRUE(files_test::EndsWithin(5, [&] {
      return platform::DriveRoot('C').empty() && platform::NativePath("C:\\x") == "/x" ? 0 : 1;
    }));
  }
}

TEST_F(PathTest, FindsTheSettingsFileWhateverItsCase) {
  std::filesystem::rename(At("win/ZADEVOZ.INI"), At("win/zadevoz.ini"));
  platform::testing::ResetDrives();
  EXPECT_EQ(platform::DriveRoot('C'), At("dos"));
}

TEST_F(PathTest, CurrentDriveAndDirectoryInDosForm) {
  char buf[260];
  ASSERT_EQ(chdir(At("dos/Daten").c_str()), 0);
  // Drives count from 1 for A, so C is 3.
  EXPECT_EQ(_getdrive(), 3);
  ASSERT_NE(_getcwd(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "C:\\Daten");
  // "C:\Daten" needs nine bytes with its NUL, so five must fail with ERANGE instead of giving a
  // cut path.
  EXPECT_EQ(_getcwd(buf, 5), nullptr);
  EXPECT_EQ(errno, ERANGE);

  EXPECT_EQ(_chdrive(4), 0);
  EXPECT_EQ(_getdrive(), 4);
  ASSERT_NE(_getcwd(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "D:\\");
  EXPECT_EQ(platform::NativePath("secret.txt"), "secret.txt");

  EXPECT_EQ(_chdir("C:\\DATEN"), 0);
  EXPECT_EQ(_getdrive(), 3);
  // With a null buffer the result is allocated for the caller, who releases it with free.
  char* owned = _getcwd(nullptr, 0);
  ASSERT_NE(owned, nullptr);
  EXPECT_STREQ(owned, "C:\\Daten");
  std::free(owned);

  // E is unmapped, so selecting it leaves the directory alone: _getcwd then shows the whole native
  // path behind "E:", and NativePath turns that back.
  EXPECT_EQ(_chdrive(5), 0);
  EXPECT_EQ(_getdrive(), 5);
  ASSERT_NE(_getcwd(buf, sizeof buf), nullptr);
  std::string onE = "E:" + At("dos/Daten");
  std::replace(onE.begin(), onE.end(), '/', '\\');
  EXPECT_EQ(std::string(buf), onE);
  EXPECT_EQ(platform::NativePath(buf), At("dos/Daten"));

  EXPECT_EQ(_chdir("C:\\MISSING"), -1);
  EXPECT_EQ(_chdrive(0), -1);
  EXPECT_EQ(_chdrive(27), -1);
}

TEST_F(PathTest, DirectoriesOutsideTheMapUseAnUnmappedLetter) {
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  char buf[512];
  ASSERT_NE(_getcwd(buf, sizeof buf), nullptr);
  std::string dos = buf;
  // The directory lies under neither mapped root, and with C and D taken the path is shown under
  // E.
  EXPECT_EQ(dos.substr(0, 3), "E:\\");
  EXPECT_EQ(platform::NativePath(dos), dir_);
  EXPECT_EQ(platform::DosPath(At("dos/Daten/Adressen.qel")), "C:\\Daten\\Adressen.qel");
  EXPECT_EQ(platform::NativePath(platform::DosPath(At("other/secret.txt"))),
            At("other/secret.txt"));
}

TEST(SplitPath, SplitsAndJoinsDosAndPosixPaths) {
  struct Case {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
  };
  // The dot in data.v2 belongs to a directory and starts no extension. A final dot, as in "NAME.",
  // is an extension of its own.
  const Case cases[] = {
      {"C:\\DATEN\\ADRESSEN.QEL", "C:", "\\DATEN\\", "ADRESSEN", ".QEL"},
      {"/home/me/data.v2/test.qel", "", "/home/me/data.v2/", "test", ".qel"},
      {"/home/me/data.v2/README", "", "/home/me/data.v2/", "README", ""},
      {"D:NAME.", "D:", "", "NAME", "."},
      {"file", "", "", "file", ""},
      {"", "", "", "", ""},
      {"\\", "", "\\", "", ""},
  };
  for (const Case& c : cases) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, fname, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(fname, c.fname) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
  char ext[_MAX_EXT];
  _splitpath("C:\\X\\Y.idx", nullptr, nullptr, nullptr, ext);
  EXPECT_STREQ(ext, ".idx");

  std::string longName(400, 'n');
  char fname[_MAX_FNAME];
  // Null outputs are skipped, and a part longer than its buffer is cut to leave room for the NUL.
  _splitpath(longName.c_str(), nullptr, nullptr, fname, nullptr);
  EXPECT_EQ(std::strlen(fname), static_cast<std::size_t>(_MAX_FNAME - 1));

  char path[_MAX_PATH];
  // The colon, the backslash after the directory and the dot are added only where missing, so this
  // call and the next produce the same form.
  _makepath(path, "C", "\\DATEN", "ADRESSEN", "dta");
  EXPECT_STREQ(path, "C:\\DATEN\\ADRESSEN.dta");
  _makepath(path, "C:", "\\DATEN\\", "ADRESSEN", ".idx");
  EXPECT_STREQ(path, "C:\\DATEN\\ADRESSEN.idx");
  _makepath(path, nullptr, "/home/me", "x", nullptr);
  EXPECT_STREQ(path, "/home/me\\x");
  _makepath(path, "", longName.c_str(), longName.c_str(), "qel");
  EXPECT_EQ(std::strlen(path), static_cast<std::size_t>(_MAX_PATH - 1));
}

}  // namespace
