// Tests of the profile functions: round trips, the Windows lookup rules,
// listing and deleting, line endings kept on rewrite, damaged files, and
// WIN.INI with its [intl] section from the locale.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "kernel_paths.h"
#include "kernel_profile.h"

namespace {

namespace fs = std::filesystem;

// Writes and reads INI files through the profile functions and compares both the returned values
// and the raw bytes on disk. Each fixture test gets a fresh temporary directory that stands in as
// the Windows directory, plus the C locale. Bare file names resolve into that directory, while
// full paths bypass it. A typical test lays down bytes with Put, calls the profile functions
// directly or through Read and List, and checks the file with Get. The directory and locale
// overrides outlive a single test, so TearDown resets them. The tests of UTF-8 checking and of
// locale conversion need no files.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/noctil-profile-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable string, and pattern holds
    // the real directory name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    windowsDir_ = root_ + "/windows";
    fs::create_directories(windowsDir_);
    platform::testing::SetWindowsDirectory(windowsDir_);
    // The fixed C locale keeps the [intl] values the same on every machine.
    platform::testing::SetIntlLocale("C");
  }
  void TearDown() override {
    platform::testing::SetWindowsDirectory("");
    platform::testing::SetIntlLocale("");
    // With an error code, a failed removal is ignored instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static void Put(const std::string& path, const std::string& bytes) {
    // Binary mode keeps CR and LF as given. The temporary stream closes at the end of the
    // statement, so the bytes are in the file before the next call reads it.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A missing file gives an empty string here, so tests that care about existence ask fs::exists.
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string Read(const char* section, const char* key, const char* def, const char* file,
                          int size = 256) {
    // The '#' filling makes the NUL check below meaningful: a zero at position n can only have
    // been written by the call.
    std::string buffer(static_cast<std::size_t>(size), '#');
    const int n = GetPrivateProfileString(section, key, def, buffer.data(), size, file);
    EXPECT_EQ(buffer[static_cast<std::size_t>(n)], 0);
    return buffer.substr(0, static_cast<std::size_t>(n));
  }
  // A NUL-separated list as the profile functions return it, up to its
  // closing double NUL.
  static std::string List(const char* section, const char* file, int size, int* result = nullptr) {
    std::string buffer(static_cast<std::size_t>(size), '#');
    // A null key asks for the list of keys, and a null section as well for the list of sections.
    // The default is no part of a list, so "unused" must not show up in a result.
    const int n = GetPrivateProfileString(section, nullptr, "unused", buffer.data(), size, file);
    if (result) *result = n;
    const std::size_t end = buffer.find(std::string("\0\0", 2));
    // Without a closing double NUL the whole buffer comes back, '#' filling included, so the
    // comparison in the test fails visibly.
    return end == std::string::npos ? buffer : buffer.substr(0, end + 2);
  }
  std::string WinPath(const std::string& name) const { return windowsDir_ + "/" + name; }

  std::string root_;
  std::string windowsDir_;
};

TEST_F(ProfileTest, WriteCreatesFileInWindowsDirectoryWithCrLf) {
  EXPECT_TRUE(WritePrivateProfileString("Noctil", "Font Size", "12", "ZADEVOZ.INI"));
  EXPECT_EQ(Get(WinPath("ZADEVOZ.INI")), "[Noctil]\r\nFont Size=12\r\n");
  EXPECT_TRUE(WritePrivateProfileString("Noctil", "Bold", "1", "ZADEVOZ.INI"));
  EXPECT_TRUE(WritePrivateProfileString("Noctil", "Font Size", "9", "ZADEVOZ.INI"));
  EXPECT_TRUE(WritePrivateProfileString("Network", "File Access", "0", "ZADEVOZ.INI"));
  // The second Font Size replaced the first in its place, Bold was added at the end of its
  // section, and the new section is set off by a blank line.
  EXPECT_EQ(Get(WinPath("ZADEVOZ.INI")),
            "[Noctil]\r\nFont Size=9\r\nBold=1\r\n\r\n[Network]\r\nFile Access=0\r\n");
  EXPECT_EQ(Read("Noctil", "Font Size", "", "ZADEVOZ.INI"), "9");
  // A stored 0 is a value, so it must win over the default of 1.
  EXPECT_EQ(GetPrivateProfileInt("Network", "File Access", 1, "ZADEVOZ.INI"), 0u);
}

TEST_F(ProfileTest, FullPathsRoundTripOutsideTheWindowsDirectory) {
  const std::string file = root_ + "/settings/ZADEVOZ.INI";
  fs::create_directories(root_ + "/settings");
  EXPECT_TRUE(WritePrivateProfileString("Import Export", "ANSI Format", "1", file.c_str()));
  EXPECT_EQ(Read("Import Export", "ANSI Format", "0", file.c_str()), "1");
  EXPECT_FALSE(fs::exists(WinPath("ZADEVOZ.INI")));
  EXPECT_EQ(platform::ReadProfileValueAt(file, "import export", "ansi format"), "1");
  // A missing key gives nullopt, which the caller can tell from a key with an empty value.
  EXPECT_EQ(platform::ReadProfileValueAt(file, "Import Export", "Missing"), std::nullopt);
}

TEST_F(ProfileTest, NamesComparedWithoutRegardToCaseOrBlanks) {
  // Bytes D6 and C4 are capital O- and A-umlaut in Windows-1252. The lookups below use F6 and E4,
  // their small forms, so case folding has to reach beyond ASCII.
  Put(WinPath("zadevoz.ini"),
      "[NOCTIL]\n  font SIZE  =  9 \n[Gr\xD6\xDF"
      "e]\nSch\xC4"
      "tzung=x\n");
  EXPECT_EQ(Read("Noctil", "Font Size", "", "ZADEVOZ.INI"), "9");
  EXPECT_EQ(Read(" noctil ", "font size ", "", "Zadevoz.Ini"), "9");
  EXPECT_EQ(Read("gr\xF6\xDF"
                 "e",
                 "SCH\xE4TZUNG", "", "ZADEVOZ.INI"),
            "x");
  // The existing file is rewritten, not a second one made beside it.
  EXPECT_TRUE(WritePrivateProfileString("noctil", "FONT SIZE", "10", "ZADEVOZ.INI"));
  EXPECT_FALSE(fs::exists(WinPath("ZADEVOZ.INI")));
  // The changed line takes the caller's spelling of the key and loses its blanks. The header, the
  // other lines and the LF endings stay.
  EXPECT_EQ(Get(WinPath("zadevoz.ini")),
            "[NOCTIL]\nFONT SIZE=10\n[Gr\xD6\xDF"
            "e]\nSch\xC4"
            "tzung=x\n");
}

TEST_F(ProfileTest, KeyWithTrailingBlankRoundTrips) {
  EXPECT_TRUE(WritePrivateProfileString("Noctil", "Fuzzy ", "2", "ZADEVOZ.INI"));
  EXPECT_TRUE(WritePrivateProfileString("Noctil", "STR1", "", "ZADEVOZ.INI"));
  // The trailing blank of the key is written as given, although lookups ignore blanks around
  // names.
  EXPECT_EQ(Get(WinPath("ZADEVOZ.INI")), "[Noctil]\r\nFuzzy =2\r\nSTR1=\r\n");
  EXPECT_EQ(Read("Noctil", "Fuzzy ", "1", "ZADEVOZ.INI"), "2");
  // A key with nothing after its "=" exists, so the empty value is returned and not the default.
  EXPECT_EQ(Read("Noctil", "STR1", "dflt", "ZADEVOZ.INI"), "");
}

TEST_F(ProfileTest, MissingThingsGiveTheDefault) {
  Put(WinPath("A.INI"), "[Present]\r\nKey=value\r\n");
  EXPECT_EQ(Read("Present", "Key", "d", "NOFILE.INI"), "d");
  EXPECT_EQ(Read("Absent", "Key", "d", "A.INI"), "d");
  EXPECT_EQ(Read("Present", "Other", "d", "A.INI"), "d");
  // A null default counts as an empty one.
  EXPECT_EQ(Read("Present", "Other", nullptr, "A.INI"), "");
  EXPECT_EQ(Read("Present", "Key", "d", "A.INI"), "value");
  // The size includes the NUL: 4 leaves room for "val". A default is cut in the same way, as the
  // next line shows.
  EXPECT_EQ(Read("Present", "Key", "d", "A.INI", 4), "val");
  EXPECT_EQ(Read("Present", "Other", "default", "A.INI", 4), "def");
  EXPECT_EQ(GetPrivateProfileString("Present", "Key", "", nullptr, 10, "A.INI"), 0);
  // One byte has room for the NUL alone, so the call returns 0 but must still write it.
  char one[1] = {'#'};
  EXPECT_EQ(GetPrivateProfileString("Present", "Key", "", one, 1, "A.INI"), 0);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(GetPrivateProfileInt("Absent", "Key", 77, "A.INI"), 77u);
  EXPECT_EQ(GetPrivateProfileInt("Present", "Key", 77, "NOFILE.INI"), 77u);
  // An empty file name reads as a missing file, and a write to it fails.
  EXPECT_EQ(Read("Present", "Key", "d", ""), "d");
  EXPECT_FALSE(WritePrivateProfileString("Present", "Key", "v", ""));
}

TEST_F(ProfileTest, ValuesAreTrimmedAndUnquoted) {
  Put(WinPath("Q.INI"),
      "[S]\r\na =  x  y  \r\nb=\"quoted \"\r\nc='single'\r\nd=\"unbalanced\r\ne=\"\"\r\n"
      "f=\"mixed'\r\ng=\"a\"b\"\r\nh=\"\r\n");
  // Outer blanks go first, then one matching pair of quotes. Blanks inside the quotes survive, as
  // in b, and g keeps its inner quote. Unequal quotes stay, and so does the lone quote in h, which
  // cannot be both halves of a pair.
  const std::map<std::string, std::string> want = {
      {"a", "x  y"}, {"b", "quoted "},  {"c", "single"}, {"d", "\"unbalanced"},
      {"e", ""},     {"f", "\"mixed'"}, {"g", "a\"b"},   {"h", "\""}};
  for (const auto& [key, value] : want)
    EXPECT_EQ(Read("S", key.c_str(), "?", "Q.INI"), value) << key;
}

TEST_F(ProfileTest, IntegersFromLeadingDigits) {
  // Digits are read after an optional minus up to the first other character, so "3.9" gives 3 and
  // "+4" gives 0. Values out of range stop at INT_MAX or INT_MIN, and quotes are removed before
  // the number is read.
  const std::map<std::string, int> cases = {
      {"42", 42},
      {"-17", -17},
      {"12abc", 12},
      {"abc", 0},
      {"-", 0},
      {"  7  ", 7},
      {"\"5\"", 5},
      {"0", 0},
      {"007", 7},
      {"3.9", 3},
      {"99999999999999999", INT_MAX},
      {"-99999999999999999", INT_MIN},
      {"+4", 0},
  };
  std::string text = "[N]\r\nempty=\r\n";
  int i = 0;
  // Keys are numbered in the map's own order. The second loop walks the same map after resetting
  // i, so k0, k1 and so on meet their values again.
  for (const auto& [value, expected] : cases)
    text += "k" + std::to_string(i++) + "=" + value + "\r\n";
  Put(WinPath("N.INI"), text);
  i = 0;
  for (const auto& [value, expected] : cases) {
    const std::string key = "k" + std::to_string(i++);
    // The function returns an unsigned value, so the cast is needed to compare negative results
    // such as -17.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("N", key.c_str(), 55, "N.INI")), expected)
        << value;
  }
  // An empty value gives the default, unlike "abc", which is present but without digits and gives
  // 0.
  EXPECT_EQ(GetPrivateProfileInt("N", "empty", 55, "N.INI"), 55u);
  EXPECT_EQ(GetPrivateProfileInt("N", "missing", -3, "N.INI"), static_cast<UINT>(-3));
}

TEST_F(ProfileTest, ListsKeysAndSections) {
  // [A] and [a] are one section in two pieces. The listing must join them, name k1 once although
  // K1 repeats it, and leave out the comment line even though it contains "=".
  Put(WinPath("L.INI"), "[A]\nk1=1\nk2=2\n; note=3\n[B]\nx=1\n[a]\nK1=again\nk3=3\n");
  int n = 0;
  EXPECT_EQ(List(nullptr, "L.INI", 64, &n), std::string("A\0B\0\0", 5));
  // The count covers each name with its own NUL but not the closing one: "A", NUL, "B", NUL is 4.
  EXPECT_EQ(n, 4);
  EXPECT_EQ(List("a", "L.INI", 64, &n), std::string("k1\0k2\0k3\0\0", 10));
  EXPECT_EQ(n, 9);
  EXPECT_EQ(List("None", "L.INI", 64, &n), std::string("\0\0", 2));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(List("A", "NOFILE.INI", 64, &n), std::string("\0\0", 2));

  // A list that does not fit is cut and still ends with two NULs.
  EXPECT_EQ(List("A", "L.INI", 6, &n), std::string("k1\0k\0\0", 6));
  EXPECT_EQ(n, 4);
  char two[2] = {'#', '#'};
  EXPECT_EQ(GetPrivateProfileString("A", nullptr, "", two, 2, "L.INI"), 0);
  EXPECT_EQ(std::string(two, 2), std::string("\0\0", 2));
}

TEST_F(ProfileTest, DeletingKeysAndSectionsKeepsTheRest) {
  Put(WinPath("D.INI"),
      "; settings\r\n[Keep]\r\na=1\r\n\r\n[Drop]\r\nx=1\r\ny=2\r\n\r\n[Keep2]\r\nb=2\r\nc=3\r\n");
  EXPECT_TRUE(WritePrivateProfileString("Keep2", "B", nullptr, "D.INI"));
  // A null key removes the whole section, including the blank line that closed it, so one blank
  // line is left between Keep and Keep2.
  EXPECT_TRUE(WritePrivateProfileString("drop", nullptr, nullptr, "D.INI"));
  // Deleting a key that is not there succeeds and leaves the file as it was.
  EXPECT_TRUE(WritePrivateProfileString("Keep", "missing", nullptr, "D.INI"));
  EXPECT_EQ(Get(WinPath("D.INI")), "; settings\r\n[Keep]\r\na=1\r\n\r\n[Keep2]\r\nc=3\r\n");
  EXPECT_EQ(Read("Drop", "x", "gone", "D.INI"), "gone");
  EXPECT_EQ(Read("Keep2", "c", "", "D.INI"), "3");
}

TEST_F(ProfileTest, RewriteKeepsEveryOtherLineAndItsEnding) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // The new key goes after the last non-blank line of its section, so the blank line before [T]
  // stays a separator. A last line without an ending gets one first, or the two would run
  // together. An empty file starts with CRLF, and a file with LF only gets LF.
  const Case cases[] = {
      {"crlf", "; top\r\n[S]\r\nold=1\r\njunk line\r\n\r\n[T]\r\nz=9\r\n",
       "; top\r\n[S]\r\nold=1\r\njunk line\r\nnew=v\r\n\r\n[T]\r\nz=9\r\n"},
      {"lf", "[S]\nold=1\n", "[S]\nold=1\nnew=v\n"},
      {"no final newline", "[S]\r\nold=1", "[S]\r\nold=1\r\nnew=v\r\n"},
      {"mixed", "[S]\nold=1\r\n[T]\r\n", "[S]\nold=1\r\nnew=v\r\n[T]\r\n"},
      {"empty", "", "[S]\r\nnew=v\r\n"},
      {"other section only", "[T]\nz=1", "[T]\nz=1\n\n[S]\nnew=v\n"},
  };
  for (const Case& c : cases) {
    Put(WinPath("E.INI"), c.before);
    EXPECT_TRUE(WritePrivateProfileString("S", "new", "v", "E.INI"));
    EXPECT_EQ(Get(WinPath("E.INI")), c.after) << c.name;
  }
  Put(WinPath("E.INI"), "[S]\r\nA = 1 \r\nb=2\n");
  EXPECT_TRUE(WritePrivateProfileString("S", "a", "3", "E.INI"));
  // The replaced line keeps its own CRLF although the line after it ends in LF.
  EXPECT_EQ(Get(WinPath("E.INI")), "[S]\r\na=3\r\nb=2\n");
}

TEST_F(ProfileTest, DamagedFilesReadWithoutFault) {
  // The UTF-8 mark stands directly before the first header and must not hide it, or Head would not
  // be found.
  std::string text = "\xEF\xBB\xBF[Head]\nfirst=1\n";
  text += "garbage without equals\n[unterminated\n=no key\n[]\n\x01\x02\xFF\xFE\n";
  // The explicit length of 13 keeps the embedded NUL and what follows it in the text.
  text += std::string("nul\0inside=x\n", 13);
  text += "[Long]\nvalue=" + std::string(200000, 'v') + "\n";
  text += std::string(100000, '[') + "\n";
  text += "[Tail]\r\nlast=ok";
  Put(WinPath("G.INI"), text);
  EXPECT_EQ(Read("Head", "first", "", "G.INI"), "1");
  EXPECT_EQ(Read("Tail", "last", "", "G.INI"), "ok");
  EXPECT_EQ(Read("Long", "value", "", "G.INI", 100), std::string(99, 'v'));
  // A line without "=" is no key, so asking for its text gives the default.
  EXPECT_EQ(Read("Head", "garbage without equals", "d", "G.INI"), "d");
  // The unterminated header, the empty "[]" and the long run of brackets add no names to the list.
  EXPECT_EQ(List(nullptr, "G.INI", 64), std::string("Head\0Long\0Tail\0\0", 16));

  EXPECT_TRUE(WritePrivateProfileString("Tail", "more", "1", "G.INI"));
  // The damaged bytes must come through the rewrite unchanged. The added line ends in LF, as most
  // lines of this file do, though the [Tail] header has CRLF.
  EXPECT_EQ(Get(WinPath("G.INI")), text + "\nmore=1\n");
}

TEST_F(ProfileTest, NamesThatCannotBeStoredAreRefused) {
  Put(WinPath("R.INI"), "[S]\r\na=1\r\n");
  // Each of these names would read back as something else: "=" would end the key early, a line
  // break would start a new line, a leading bracket would look like a header, and "]" would close
  // the section name too soon. Names that are empty or only blanks are refused as well.
  EXPECT_FALSE(WritePrivateProfileString("S", "k=v", "1", "R.INI"));
  EXPECT_FALSE(WritePrivateProfileString("S", "k\r\n[X]", "1", "R.INI"));
  EXPECT_FALSE(WritePrivateProfileString("S", "[X]", "1", "R.INI"));
  EXPECT_FALSE(WritePrivateProfileString("S", "  ", "1", "R.INI"));
  EXPECT_FALSE(WritePrivateProfileString("S]x", "k", "1", "R.INI"));
  EXPECT_FALSE(WritePrivateProfileString("", "k", "1", "R.INI"));
  EXPECT_EQ(Get(WinPath("R.INI")), "[S]\r\na=1\r\n");
  // A value cannot smuggle in lines of its own.
  EXPECT_TRUE(WritePrivateProfileString("S", "a", "2\r\n[Evil]\r\nb=1", "R.INI"));
  // The value is cut at its first line break and the rest is dropped, but the write itself still
  // succeeds.
  EXPECT_EQ(Get(WinPath("R.INI")), "[S]\r\na=2\r\n");
}

TEST_F(ProfileTest, NoCacheBetweenCalls) {
  EXPECT_TRUE(WritePrivateProfileString("S", "k", "1", "C.INI"));
  EXPECT_EQ(Read("S", "k", "", "C.INI"), "1");
  // The file is changed behind the functions' back, so a value remembered from the earlier read
  // would show up in the next line.
  Put(WinPath("C.INI"), "[S]\r\nk=changed outside\r\n");
  EXPECT_EQ(Read("S", "k", "", "C.INI"), "changed outside");
  EXPECT_TRUE(WritePrivateProfileString("S", "k", "2", "C.INI"));
  EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, "C.INI"), 2u);
}

TEST_F(ProfileTest, NotARegularFileGivesDefaultsAndRefusesWrites) {
  fs::create_directories(WinPath("DIR.INI"));
  EXPECT_EQ(Read("S", "k", "d", "DIR.INI"), "d");
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", "DIR.INI"));
  // Nothing writes to this FIFO, so an ordinary blocking open for reading would hang the test
  // instead of giving the default.
  ASSERT_EQ(mkfifo(WinPath("FIFO.INI").c_str(), 0600), 0);
  EXPECT_EQ(Read("S", "k", "d", "FIFO.INI"), "d");
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", "FIFO.INI"));
}

// A file is read in the encoding it is found in and rewritten in it: the
// program sees Windows-1252 either way. Unchanged lines of a UTF-8 file
// stay byte for byte, characters Windows-1252 lacks included.
struct EncodingCase {
  const char* name;
  std::string before;  // the file as found
  std::string after;   // the file after writing k=f\xFCr (ANSI)
};

TEST_F(ProfileTest, FilesAreReadAndRewrittenInTheEncodingTheyAreFoundIn) {
  // The third file's F6 and DF bytes are not valid UTF-8, which marks it as Windows-1252. Pure
  // ASCII fits both encodings and is treated as UTF-8, so the new u-umlaut takes two bytes there.
  // The z line of the first case has letters that Windows-1252 lacks and would be damaged by
  // converting the whole file there and back.
  const EncodingCase cases[] = {
      {"UTF-8", "[S]\r\nw=Gr\xC3\xB6\xC3\x9F" "e\r\nk=x\r\nz=\xC5\x82\xC3\xB3" "d\xC5\xBA\r\n",
       "[S]\r\nw=Gr\xC3\xB6\xC3\x9F" "e\r\nk=f\xC3\xBCr\r\nz=\xC5\x82\xC3\xB3" "d\xC5\xBA\r\n"},
      {"UTF-8 with mark", "\xEF\xBB\xBF[S]\nw=Gr\xC3\xB6\xC3\x9F" "e\n",
       "\xEF\xBB\xBF[S]\nw=Gr\xC3\xB6\xC3\x9F" "e\nk=f\xC3\xBCr\n"},
      {"Windows-1252", "[S]\r\nw=Gr\xF6\xDF" "e\r\nk=x\r\n",
       "[S]\r\nw=Gr\xF6\xDF" "e\r\nk=f\xFCr\r\n"},
      {"ASCII", "[S]\r\nw=Grosse\r\n", "[S]\r\nw=Grosse\r\nk=f\xC3\xBCr\r\n"},
  };
  for (const EncodingCase& c : cases) {
    Put(WinPath("E.INI"), c.before);
    // Only the ASCII case spells the word "Grosse". The others must read as Windows-1252 whichever
    // encoding the file has.
    const std::string w = c.before.find("Grosse") == std::string::npos ? "Gr\xF6\xDF" "e" : "Grosse";
    EXPECT_EQ(Read("S", "w", "", "E.INI"), w) << c.name;
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "f\xFCr", "E.INI")) << c.name;
    EXPECT_EQ(Get(WinPath("E.INI")), c.after) << c.name;
    EXPECT_EQ(Read("S", "k", "", "E.INI"), "f\xFCr") << c.name;
  }
  // Keys and sections are found whatever the file's encoding.
  Put(WinPath("K.INI"), "[Noctil]\nGr\xC3\xB6\xC3\x9F" "e der Log-Datei=7\n");
  // The key is given in Windows-1252 capitals and stored as UTF-8 in mixed case, so it matches
  // only after both conversion and case folding.
  EXPECT_EQ(GetPrivateProfileInt("NOCTIL", "GR\xD6\xDF" "E DER LOG-DATEI", 200, "K.INI"), 7u);
}

TEST_F(ProfileTest, NewFilesAreWrittenInUtf8) {
  EXPECT_TRUE(WritePrivateProfileString("Noctil", "STR1", "M\xFC" "ller \x80", "N.INI"));
  // 80 is the euro sign in Windows-1252 and becomes three bytes in UTF-8. A new file gets no byte
  // order mark.
  EXPECT_EQ(Get(WinPath("N.INI")), "[Noctil]\r\nSTR1=M\xC3\xBCller \xE2\x82\xAC\r\n");
  EXPECT_EQ(Read("Noctil", "STR1", "", "N.INI"), "M\xFC" "ller \x80");
}

TEST(Utf8Check, TellsWellFormedUtf8FromOtherBytes) {
  // An empty string counts as valid. The last case is a continuation byte with no lead byte before
  // it.
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain", true},
      {"f\xC3\xBCr \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"f\xFCr", false},                // Windows-1252
      {"\xC3", false},                  // cut short
      {"\xC0\xAF", false},              // overlong
      {"\xE0\x80\xAF", false},          // overlong
      {"\xED\xA0\x80", false},          // a surrogate
      {"\xF4\x90\x80\x80", false},      // above U+10FFFF
      {"\x80", false},
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(platform::IsValidUtf8(bytes), valid) << bytes;
}

TEST_F(ProfileTest, WinIniIntlComesFromTheLocaleUntilTheFileExists) {
  char buffer[64];
  // The result is the length without the NUL, so 1 for ".".
  EXPECT_EQ(GetProfileString("intl", "sDecimal", "?", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, ".");
  GetProfileString("Intl", "sShortDate", "?", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "MM/dd/yy");
  GetProfileString("INTL", "sCurrency", "D", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "D");  // the C locale names no currency
  EXPECT_EQ(GetProfileInt("intl", "iDate", 9), 0u);
  EXPECT_EQ(GetProfileInt("intl", "iTime", 9), 1u);
  // The private function gives the locale values too when the file named is win.ini, whatever the
  // case.
  EXPECT_EQ(Read("intl", "s1159", "?", "win.ini"), "AM");
  EXPECT_EQ(GetProfileInt("windows", "anything", 4), 4u);
  // Reading locale values must not create the file, or later lookups would find a file where there
  // was none.
  EXPECT_FALSE(fs::exists(WinPath("WIN.INI")));

  Put(WinPath("win.ini"), "[intl]\r\nsDecimal=,\r\nsThousand= \r\n");
  GetProfileString("intl", "sDecimal", "?", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, ",");
  // Once the file has its own [intl] section, a key missing there gives the caller's default and
  // is no longer filled from the locale.
  EXPECT_EQ(GetProfileInt("intl", "iDate", 9), 9u);
  EXPECT_EQ(Read("intl", "sShortDate", "MDY", "WIN.INI"), "MDY");
}

TEST_F(ProfileTest, WritingWinIniKeepsTheLocaleValuesVisible) {
  EXPECT_TRUE(WriteProfileString("windows", "device", "PDF"));
  EXPECT_TRUE(fs::exists(WinPath("WIN.INI")));
  char buffer[64];
  GetProfileString("windows", "device", "", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "PDF");
  GetProfileString("intl", "sDecimal", "?", buffer, sizeof buffer);
  // The file exists now, but only because another section was written. The locale's decimal sign
  // must still be found, until the write below replaces it.
  EXPECT_STREQ(buffer, ".");
  EXPECT_TRUE(WriteProfileString("intl", "sDecimal", ","));
  GetProfileString("intl", "sDecimal", "?", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, ",");
}

TEST(IntlFromLocale, GermanFacts) {
  platform::LocaleFacts f;
  f.decimal = ",";
  f.thousands = ".";
  f.currency = "\xE2\x82\xAC";  // the euro sign in UTF-8
  f.currencyFirst = false;
  f.currencySpace = true;
  f.dateFormat = "%d.%m.%Y";
  f.timeFormat = "%T";
  f.metric = true;
  f.countryCode = "49";
  f.countryName = "Deutschland";
  f.language = "deu";
  std::map<std::string, std::string> got;
  for (const auto& [k, v] : platform::IntlFromLocale(f)) got[k] = v;
  // The date format becomes a picture: %d gives dd, %m gives MM and %Y gives yyyy, with iDate 1
  // for day first. %T is a 24-hour time, so iTime is 1. The currency follows the amount after a
  // space, which is iCurrency 3, and the euro sign turns into byte 80. The list separator is a
  // semicolon because the comma is already the decimal sign.
  const std::map<std::string, std::string> want = {
      {"sDecimal", ","},
      {"sThousand", "."},
      {"sCurrency", "\x80"},
      {"iCurrency", "3"},
      {"iNegCurr", "8"},
      {"iCurrDigits", "2"},
      {"sShortDate", "dd.MM.yyyy"},
      {"iDate", "1"},
      {"sDate", "."},
      {"sLongDate", "dddd, d. MMMM yyyy"},
      {"iTime", "1"},
      {"iTLZero", "1"},
      {"sTime", ":"},
      {"s1159", ""},
      {"s2359", ""},
      {"sList", ";"},
      {"iMeasure", "0"},
      {"iDigits", "2"},
      {"iCountry", "49"},
      {"sCountry", "Deutschland"},
      {"sLanguage", "deu"},
  };
  // Comparing whole maps also catches a key too many, not just wrong or missing values.
  EXPECT_EQ(got, want);
}

TEST(IntlFromLocale, UsAndUnusualFacts) {
  platform::LocaleFacts f;
  f.decimal = ".";
  f.thousands = "\xE2\x80\xAF";  // narrow no-break space: no Windows-1252 form
  f.currency = "$";
  f.dateFormat = "%m/%d/%Y";
  f.timeFormat = "%I:%M:%S %p";
  f.am = "AM";
  f.pm = "PM";
  f.metric = false;
  std::map<std::string, std::string> got;
  for (const auto& [k, v] : platform::IntlFromLocale(f)) got[k] = v;
  // The separator has no Windows-1252 form, so a plain space takes its place.
  EXPECT_EQ(got["sThousand"], " ");
  EXPECT_EQ(got["sCurrency"], "$");
  // The currency position fields are left at their defaults, which here give 0: symbol first, no
  // space.
  EXPECT_EQ(got["iCurrency"], "0");
  EXPECT_EQ(got["sShortDate"], "MM/dd/yyyy");
  EXPECT_EQ(got["iDate"], "0");
  EXPECT_EQ(got["iTime"], "0");
  EXPECT_EQ(got["s2359"], "PM");
  EXPECT_EQ(got["iMeasure"], "1");
  EXPECT_EQ(got["sList"], ",");
  // No country code was set, so the key is left out. The check uses count because got["iCountry"]
  // would itself insert an empty entry.
  EXPECT_EQ(got.count("iCountry"), 0u);

  f.dateFormat = "%Y-%m-%d %Q";  // a conversion with no picture form
  // Without clearing, the entries from the first conversion would remain and the checks for absent
  // keys would fail.
  got.clear();
  for (const auto& [k, v] : platform::IntlFromLocale(f)) got[k] = v;
  // A format that cannot be fully expressed yields neither a picture nor an order, even though its
  // year, month and day are known.
  EXPECT_EQ(got.count("sShortDate"), 0u);
  EXPECT_EQ(got.count("iDate"), 0u);
}

}  // namespace
