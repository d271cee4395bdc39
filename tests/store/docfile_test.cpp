// Opening document files: the header check of bad files, the Windows, old
// Windows and DOS headers, the passwords with their dialog and boxes, the
// in-memory header of a results window, the page texts and the path and
// disk helpers.
#include <cstring>
#include <fstream>

#include "docfile_test_support.h"
#include "store/dates.h"
#include "store/window_tables.h"

namespace {

using docfile_test::A;
using docfile_test::DocFileFixture;

class OpenTest : public DocFileFixture {};

// The smallest description used here: one document with one line of text. Settings such as version
// or file go in front of it, and edits of the built bytes such as patch and truncate go behind it.
constexpr const char* kOneDocument = "document\ntext \"Hallo Welt\"\n";

// Each bad file must fail in the same way: a return of 0, no handle left in DocFileHandle or open
// in the platform layer, one box with the reason, and nothing in MessageText.
TEST_F(OpenTest, BadFilesAreRefusedAndClosed) {
  struct Case {
    const char* name;
    std::string description;
    const char* text;
  };
  // The patches work on single header bytes. 51 45 4C writes QEL over qel, which shows that these
  // letters are compared with their case. In the DOS file 41 replaces the zero that must follow
  // the six letters of Noctil. Version 302 is one above 301, which the tests below accept, and
  // gets its own text because the signature itself is good.
  const Case cases[] = {
      {"empty", "truncate 0\n", "Keine Noctil-Datei !"},
      {"short", std::string(kOneDocument) + "truncate 200\n", "Keine Noctil-Datei !"},
      {"wrong signature", std::string(kOneDocument) + "patch 0 51 45 4C\n", "Keine Noctil-Datei !"},
      {"dos signature damaged", "file dos\n" + std::string(kOneDocument) + "patch 6 41\n",
       "Keine Noctil-Datei !"},
      {"too new", "version 302\n" + std::string(kOneDocument),
       "Datei erfordert eine neuere Noctil-Version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    // The count is taken before the open, so the comparison finds a handle that the refusal forgot
    // to close, whatever the session already has open.
    int filesBefore = platform::testing::OpenFileCount();
    EXPECT_EQ(Open(c.description), 0);
    EXPECT_EQ(DocFileHandle, 0);
    EXPECT_EQ(platform::testing::OpenFileCount(), filesBefore);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().text, c.text);
    EXPECT_EQ(MessageText[0], 0);
  }
}

TEST_F(OpenTest, NotDocFileBoxBeepsOnlyWithStopSound) {
  for (int sound : {1, 0}) {
    gSettings.stopSound = sound;
    boxes_.Clear();
    EXPECT_EQ(Open("truncate 10\n"), 0);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().caption, "Noctil");
    EXPECT_EQ(boxes_.Last().icon(), MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes_.Last().beepBefore, sound == 1);
  }
}

// The path is set by hand because Open would first write the file. The box names the full path
// under the caption "Fehler", whereas a file that exists but is refused gets the caption "Noctil".
TEST_F(OpenTest, MissingFileNamesThePath) {
  lstrcpyn(DocFilePath, Path("fehlt.qel").c_str(), kDocFilePathSize);
  EXPECT_EQ(OpenDocFile(), 0);
  EXPECT_EQ(OpenErrorKind, 2);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, Path("fehlt.qel") + " nicht gefunden !");
  EXPECT_EQ(boxes_.Last().caption, "Fehler");
}

// Three files are opened in one test, so each handle is closed and zeroed before the next open.
// TearDown closes just the one that DocFileHandle holds at the end.
TEST_F(OpenTest, AcceptedHeadersAreNormalised) {
  // 61 is the code of '='. A field character of '=' moves the second special character to ':', so
  // that the two stay different; the old Windows file below, which sets no field character, gets
  // '='.
  HFILE h = Open("version 301\nset fieldChar 61\n" + std::string(kOneDocument));
  ASSERT_GT(h, 0);
  EXPECT_EQ(DocVersion(), 301);
  EXPECT_EQ(HeaderByte(header_field::kSecondSpecial), ':');
  EXPECT_EQ(ReadOnlyState, 1);
  EXPECT_TRUE(boxes_.Boxes().empty());
  _lclose(h);
  DocFileHandle = 0;

  // An old Windows file is changed in memory to look like a current one: the signature becomes
  // qelWiS and the version reads 200.
  h = Open("file oldwindows\n" + std::string(kOneDocument));
  ASSERT_GT(h, 0);
  EXPECT_EQ(DocVersion(), 200);
  EXPECT_EQ(std::memcmp(HeaderBuffer(), "qelWiS", 6), 0);
  EXPECT_EQ(HeaderByte(header_field::kSecondSpecial), '=');
  _lclose(h);
  DocFileHandle = 0;

  // 77 is a small w at offset 3. The file is accepted, and the header in memory gets the capital
  // W, so the two spellings look the same after the open.
  h = Open(std::string(kOneDocument) + "patch 3 77\n");  // "qelwiS"
  ASSERT_GT(h, 0);
  EXPECT_EQ(HeaderByte(3), 'W');
  _lclose(h);
  DocFileHandle = 0;
}

// The DOS header is translated on opening: field character 0 becomes '[', point size 12 becomes 9
// and the version is given as 51. The second special character is ':' here, although
// SecondSpecialChar gives '=' for '['.
TEST_F(OpenTest, DosFileOpensAsVersion51) {
  HFILE h =
      Open("file dos\nset fieldChar 0\nset defaultPointSize 12\n" + std::string(kOneDocument));
  ASSERT_GT(h, 0);
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_EQ(DocVersion(), 51);
  EXPECT_EQ(HeaderByte(header_field::kFieldChar), '[');
  EXPECT_EQ(HeaderByte(header_field::kPointSize), 9);
  EXPECT_EQ(HeaderByte(header_field::kSecondSpecial), ':');
}

// On a POSIX system a removed file stays readable through a handle that is already open. The first
// document must therefore load through DocFileHandle; code that opened the path again would fail
// here.
TEST_F(OpenTest, FileVanishingAfterOpenStillReads) {
  ASSERT_GT(Open(kOneDocument), 0);
  std::filesystem::remove(DocFilePath);
  CmdFirstDocument();
  LineBuffer* line = LockLine(0);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line->text, "Hallo Welt");
  UnlockLine(0);
}

// The open succeeds on the full file, and the cut to 0 bytes makes the later read come up short.
// The load must then show the read error and throw to the recovery point instead of returning with
// half a document.
TEST_F(OpenTest, FileEmptiedAfterOpenIsAReadError) {
  std::string path = Write(kOneDocument);
  ASSERT_GT(OpenDocFile(), 0);
  std::filesystem::resize_file(path, 0);
  EXPECT_TRUE(ThrowsToRecovery([] { CmdFirstDocument(); }));
  ASSERT_GE(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Lesen in " + path);
}

// --- Passwords -------------------------------------------------------------

class PasswordTest : public DocFileFixture {
 protected:
  // Scripts the answer before the dialog exists, since the dialog runs inside OpenDocFile. It must
  // be called before Open, and once for each dialog expected: two wrong entries need two calls.
  void Type(const std::string& password) {
    dialogs_.On("ENTER_PW").SetText(101, password).Press(IDOK);
  }
  void Cancel() { dialogs_.On("ENTER_PW").Press(IDCANCEL); }
  int PasswordDialogs() const {
    int n = 0;
    for (const auto& d : dialogs_.Opened()) n += d.templateName == "ENTER_PW";
    return n;
  }
};

// The access password guards reading too, so a read-only request does not skip the dialog. There
// is one try: a wrong, empty or cancelled entry gives the same box and a refused open.
TEST_F(PasswordTest, AccessPassword) {
  struct Case {
    const char* name;
    bool readOnlyRequest;
    std::string typed;  // "<cancel>" cancels the dialog
    bool opens;
  };
  const Case cases[] = {
      {"right", false, "geheim", true},
      {"wrong", false, "falsch", false},
      {"empty", false, "", false},
      {"cancelled", false, "<cancel>", false},
      {"wrong with read-only request", true, "falsch", false},
      {"right with read-only request", true, "geheim", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    dialogs_.Clear();
    ReadOnlyRequest = c.readOnlyRequest;
    if (c.typed == "<cancel>") {
      Cancel();
    } else {
      Type(c.typed);
    }
    HFILE h = Open("password access \"geheim\"\n" + std::string(kOneDocument));
    EXPECT_EQ(PasswordDialogs(), 1);
    if (c.opens) {
      EXPECT_GT(h, 0);
      EXPECT_TRUE(boxes_.Boxes().empty());
    } else {
      EXPECT_EQ(h, 0);
      ASSERT_EQ(boxes_.Count(), 1u);
      EXPECT_EQ(boxes_.Last().text, A("Ungültiges Passwort"));
    }
    if (h > 0) _lclose(h);
    DocFileHandle = 0;
  }
}

TEST_F(PasswordTest, DialogShowsTheShortenedPath) {
  Type("geheim");
  ASSERT_GT(Open("password access \"geheim\"\n" + std::string(kOneDocument)), 0);
  // The expected text is computed with the same function and buffer size because the path lies in
  // a temporary directory whose name changes from run to run.
  char shown[kDocFilePathSize];
  ShortenPathForDisplay(DocFilePath, shown, sizeof shown);
  EXPECT_EQ(dialogs_.Last("ENTER_PW").atInit.Text(103), shown);
}

TEST_F(PasswordTest, ChangePasswordOnly) {
  const std::string file = "password change \"aendern\"\n" + std::string(kOneDocument);

  // A read-only request skips the question about changing data, so neither a box nor a dialog
  // appears even though the file has a change password.
  ReadOnlyRequest = 1;
  EXPECT_GT(Open(file), 0);
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_EQ(PasswordDialogs(), 0);
  _lclose(DocFileHandle);
  ReadOnlyRequest = 0;

  // Without the request the user is asked first. No opens the file without the password dialog;
  // the dialog comes only after Yes.
  boxes_.Answer(IDNO);
  EXPECT_GT(Open(file), 0);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().caption, A("Passwort für Datenänderung"));
  EXPECT_EQ(boxes_.Last().text, A("Öffnen der Datei für Datenänderung"));
  EXPECT_EQ(PasswordDialogs(), 0);
  EXPECT_EQ(ReadOnlyState, 1);
  _lclose(DocFileHandle);

  boxes_.Clear();
  boxes_.Answer(IDYES);
  Type("aendern");
  EXPECT_GT(Open(file), 0);
  EXPECT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(ReadOnlyState, 1);
  _lclose(DocFileHandle);

  // A wrong entry: box 12; OK asks again, Cancel opens read-only.
  boxes_.Clear();
  dialogs_.Clear();
  // The answers are used in order: Yes to the question, OK to the first wrong-password box, which
  // brings the second dialog, and Cancel to the second box, which still opens the file. That makes
  // three boxes and two dialogs.
  boxes_.Answer({IDYES, IDOK, IDCANCEL});
  Type("falsch");
  Type("auchfalsch");
  EXPECT_GT(Open(file), 0);
  EXPECT_EQ(PasswordDialogs(), 2);
  ASSERT_EQ(boxes_.Count(), 3u);
  EXPECT_EQ(boxes_.Boxes()[1].caption, A("Noctil für Windows"));
  EXPECT_TRUE(Contains(boxes_.Boxes()[1].text, "nicht richtig"));
}

// With both passwords set, the access password is enough to open the file. The single box is a
// notice, not the question asked for a file with just a change password.
TEST_F(PasswordTest, BothPasswordsWithTheAccessPasswordOpenReadOnly) {
  Type("lesen");
  EXPECT_GT(
      Open("password access \"lesen\"\npassword change \"schreib\"\n" + std::string(kOneDocument)),
      0);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, A("Datei nur für Lesezugriff geöffnet"));
  EXPECT_EQ(boxes_.Last().icon(), MB_ICONINFORMATION);
}

// NormalisePassword takes the version from the header, so the header is set before each call.
// Version 51 repeats the reversed entry until the 8 bytes are full; 301 puts it once at the end
// behind zeros. 0x2D and 1 are the low and high byte: 45 + 256 = 301.
TEST_F(PasswordTest, StoredFormOfShortPasswords) {
  HeaderArea.fill(0);
  SetHeaderByte(header_field::kVersion, 51);
  BYTE typed[8] = {'a', 'b', 0, 0, 0, 0, 0, 0};
  NormalisePassword(typed, 8);
  const BYTE old[8] = {'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a'};
  EXPECT_EQ(std::memcmp(typed, old, 8), 0);
  SetHeaderByte(header_field::kVersion, 0x2D);
  SetHeaderByte(header_field::kVersion + 1, 1);  // 301
  BYTE typed2[8] = {'a', 'b', 0, 0, 0, 0, 0, 0};
  NormalisePassword(typed2, 8);
  const BYTE now[8] = {0, 0, 0, 0, 0, 0, 'b', 'a'};
  EXPECT_EQ(std::memcmp(typed2, now, 8), 0);
}

// --- Results windows, page texts, helpers -------------------------------------

class ResultsHeaderTest : public DocFileFixture {};

TEST_F(ResultsHeaderTest, HeaderFromFileDefaults) {
  WritePrivateProfileString("File Defaults", "Field", "61", SettingsFile);
  WritePrivateProfileString("File Defaults", "Order of date", "dmy", SettingsFile);
  WritePrivateProfileString("File Defaults", "Time Stamp", "1", SettingsFile);
  WritePrivateProfileString("File Defaults", "Day format", "K", SettingsFile);
  WritePrivateProfileString("File Defaults", "Font", "Arial", SettingsFile);
  lstrcpyn(DocFilePath, Path("result.tmp").c_str(), kDocFilePathSize);
  ASSERT_EQ(CreateDocFile(), 1);
  EXPECT_GT(DocFileHandle, 0);
  EXPECT_EQ(ResultsWindowFlag, 1);
  // The new file has no bytes yet; the header checked below exists in memory alone.
  EXPECT_EQ(std::filesystem::file_size(DocFilePath), 0u);
  EXPECT_EQ(std::memcmp(HeaderBuffer(), "qelWiS", 7), 0);
  EXPECT_EQ(DocVersion(), 301);
  // The chain head at 246 is the last record of an empty file. It takes 10 bytes, two 4-byte
  // links, a flags byte and the ending zero, so the next record goes to 246 + 10 = 256.
  EXPECT_EQ(HeaderDword(header_field::kLastRecord), 246u);
  EXPECT_EQ(HeaderDword(header_field::kNextRecordPos), 256u);
  EXPECT_EQ(HeaderByte(kChainHeadPos + 8), 10);
  EXPECT_EQ(HeaderByte(header_field::kFieldChar), '=');
  EXPECT_EQ(HeaderByte(header_field::kSecondSpecial), ':');
  EXPECT_EQ(HeaderByte(36), 1);
  EXPECT_EQ(HeaderByte(15) & 0x0E, 0x02);
  EXPECT_STREQ(reinterpret_cast<const char*>(HeaderBuffer() + header_field::kFaceName), "Arial");
  EXPECT_EQ(HeaderDword(85), 1u);
  EXPECT_EQ(HeaderByte(161), 2);
  EXPECT_EQ(HeaderByte(203), 96);
  EXPECT_EQ(QueryText[0], 0);
}

// The plain and the scrambled file must give the same texts. The three blanks in the header text
// check that a run of blanks comes back at full length.
TEST_F(ResultsHeaderTest, PageTextsAreDecoded) {
  for (const char* extra : {"", "scrambled\n"}) {
    SCOPED_TRACE(extra);
    ASSERT_GT(Open(std::string(extra) + "pageheader \"Kopf   Zeile\"\npagefooter \"Fuss\"\n" +
                   kOneDocument),
              0);
    LoadHeaderFooterText();
    ASSERT_TRUE(FilePageHeaderText);
    ASSERT_TRUE(FilePageFooterText);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(FilePageHeaderText)), "Kopf   Zeile");
    GlobalUnlock(FilePageHeaderText);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(FilePageFooterText)), "Fuss");
    GlobalUnlock(FilePageFooterText);
    _lclose(DocFileHandle);
    DocFileHandle = 0;
  }
  // The file opened last has no page texts, so the handles left by the previous file must be gone;
  // otherwise its header and footer would show up here.
  ASSERT_GT(Open(kOneDocument), 0);
  LoadHeaderFooterText();
  EXPECT_FALSE(FilePageHeaderText);
  EXPECT_FALSE(FilePageFooterText);
}

TEST_F(ResultsHeaderTest, ShortenedPaths) {
  // Only the drive, the last directory and the name are kept: DATEN and ARCHIV give way to "..".
  // With a single directory, or none, there is nothing to drop.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\DATEN\\A.QEL", "C:\\DATEN\\A.QEL"},
      {"C:\\DATEN\\ARCHIV\\ALT\\A.QEL", "C:\\..\\ALT\\A.QEL"},
      {"A.QEL", "A.QEL"},
  };
  for (const auto& [in, out] : cases) {
    char shown[64];
    ShortenPathForDisplay(in, shown, sizeof shown);
    EXPECT_STREQ(shown, out);
  }
}

TEST_F(ResultsHeaderTest, DiskSpaceWarning) {
  // The limit lies between these two values: 1627 warns and returns 1, while 1628 returns 0 and
  // adds no box.
  FreeDiskSpace = 1627;
  EXPECT_EQ(CheckDiskSpace(), 1);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Festplattenspeicher nicht ausreichend");
  EXPECT_TRUE(boxes_.Last().beepBefore);
  FreeDiskSpace = 1628;
  EXPECT_EQ(CheckDiskSpace(), 0);
  EXPECT_EQ(boxes_.Count(), 1u);
  EXPECT_GT(GetFreeDiskSpace(), 0u);
}

TEST_F(ResultsHeaderTest, ChangingToAMissingDirectory) {
  ClearMessageText();
  EXPECT_EQ(ChangeDirectory(Path("fehlt").c_str()), 0);
  EXPECT_STREQ(MessageText, A("Ungültiges Verzeichnis ").c_str());
  ClearMessageText();
  char before[kCurrentDirectorySize];
  lstrcpyn(before, CurrentDirectory, sizeof before);
  EXPECT_EQ(EnterDirectory(before), 1);
}

TEST_F(ResultsHeaderTest, QueryOptionsComeBackFromTheSavedHeader) {
  WindowHeaderCopy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kHeaderAreaSize);
  BYTE* saved = static_cast<BYTE*>(GlobalLock(WindowHeaderCopy));
  // Offset 21 is marked in the saved copy as well, but it is not a query option. It must keep the
  // 1 of the current header, which shows that the restore picks single bytes and does not copy the
  // block.
  for (std::size_t off : {20u, 27u, 28u, 30u, 31u, 154u, 21u}) saved[kHeaderBufferOffset + off] = 7;
  GlobalUnlock(WindowHeaderCopy);
  HeaderArea.fill(1);
  RestoreQueryOptions();
  for (std::size_t off : {20u, 27u, 28u, 30u, 31u, 154u}) EXPECT_EQ(HeaderByte(off), 7);
  EXPECT_EQ(HeaderByte(21), 1);
  GlobalFree(WindowHeaderCopy);
  WindowHeaderCopy = HGLOBAL();
}

}  // namespace

// The date functions work with the date settings of the file last opened
// (or built): its separator, order and date code, normalised as the header
// read does.
class FileDateSettingsTest : public DocFileFixture {
 protected:
  // The key is copied by size and not up to its end, so it must have at least sizeof(DateKey)
  // characters. FormatDate leaves its result in the shared DateText.
  std::string ShortDateOf(const char* key) {
    std::memcpy(DateKeyBuffer, key, sizeof(DateKey));
    FormatDate('N');
    return DateText;
  }
};

TEST_F(FileDateSettingsTest, OpeningAFileGivesTheDateFunctionsItsSettings) {
  struct Case {
    const char* name;
    const char* settings;
    const char* shortDate;  // style "N" of 5 March 2024
    BYTE code;
  };
  // In the last case code B with order 0 is an old combined code: the open turns it into N with
  // '/' and day first, so 5 March reads 05/03/24 although the file stores no separator.
  const Case cases[] = {
      {"point, day first", "set dateSeparator '.'\nset dateOrder 1\nset dateCode 'N'\n", "05.03.24",
       'N'},
      {"slash, month first", "set dateSeparator '/'\nset dateOrder 2\nset dateCode 'E'\n",
       "03/05/24", 'E'},
      {"no separator, year first", "set dateSeparator 0\nset dateOrder 3\nset dateCode 'N'\n",
       "240305", 'N'},
      {"code B normalised", "set dateSeparator 0\nset dateOrder 0\nset dateCode 'B'\n", "05/03/24",
       'N'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDates();
    ASSERT_GT(Open(std::string(c.settings) + kOneDocument), 0);
    EXPECT_EQ(ShortDateOf("20240305"), c.shortDate);
    EXPECT_EQ(gDateSettings.code, c.code);
    _lclose(DocFileHandle);
    DocFileHandle = 0;
  }
}

// A file with other settings is opened first, so the date functions hold '.' and day first.
// CreateDocFile must replace both; leftovers would give 05.03.24 instead of 24/03/05.
TEST_F(FileDateSettingsTest, AResultsHeaderGivesItsFileDefaults) {
  ASSERT_GT(Open("set dateSeparator '.'\nset dateOrder 1\n" + std::string(kOneDocument)), 0);
  _lclose(DocFileHandle);
  DocFileHandle = 0;
  WritePrivateProfileString("File Defaults", "Order of date", "ymd", SettingsFile);
  WritePrivateProfileString("File Defaults", "Date separator", "/", SettingsFile);
  lstrcpyn(DocFilePath, Path("result.tmp").c_str(), kDocFilePathSize);
  ASSERT_EQ(CreateDocFile(), 1);
  EXPECT_EQ(ShortDateOf("20240305"), "24/03/05");
}
