// The settings file: defaults on a first start, the order of the keys
// written at exit, colours clamped, values that are missing or not numbers,
// the one-digit fuzzy level, the money sample and the password key.
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/message_boxes.h"
#include "shell/open_document.h"
#include "shell_test_support.h"

namespace {

using shelltest::ReadWholeFile;
using shelltest::WriteWholeFile;

// The tests put a settings file into a temporary directory, call ReadSettings and look at the
// globals, or call WriteSettings and look at the file. Both calls work on gSettings, NumberFormat,
// RecentFileList and SearchHistory, which the fixture resets first. ParseProfile turns a whole
// file into ordered Line records, so order and completeness can be compared, while Value looks up
// one key through the profile functions. Several tests run over a table of file texts and expected
// results and rewrite the file for each row.
struct Line {
  std::string section;
  std::string key;
  std::string value;
  friend bool operator==(const Line&, const Line&) = default;
};

// The key lines of a profile file in file order.
std::vector<Line> ParseProfile(const std::string& text) {
  std::vector<Line> lines;
  // Stays in force until the next header, so each key line is stored with the section it stands
  // under.
  std::string section;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a line feed ends at the end of the text; pos then moves past the size
    // and the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // Profile files end their lines in CR LF. Without this the CR would stick to each value and no
    // comparison would match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end + 1;
    if (line.empty()) continue;
    if (line.front() == '[') {
      // For "[Noctil]" the bracket is found at 7, so 6 characters are taken from position 1.
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    // Splits at the first equals sign, so a value may hold further ones. "STR1=" gives the key
    // "STR1" and an empty value.
    std::size_t eq = line.find('=');
    lines.push_back({section, line.substr(0, eq), line.substr(eq + 1)});
  }
  return lines;
}

// The keys that the exit writes, in the order written, with the values
// of a first start.
std::vector<Line> DefaultExitLines() {
  // The order of the appends is the expected order in the file. They come to 64 lines, 62 of them
  // in "Noctil".
  std::vector<Line> lines;
  for (int i = 1; i <= 20; ++i) lines.push_back({"Noctil", "STR" + std::to_string(i), ""});
  const std::vector<std::pair<std::string, std::string>> head = {
      {"Request Dialog", "0"},           {"Drag & Drop", "1"},
      {"Window Background Color", "16"}, {"Link Color", "3"},
      {"Main Window Maximized", "0"},    {"Show Will Delete File Dialog", "1"}};
  for (const auto& [k, v] : head) lines.push_back({"Noctil", k, v});
  // The recent files stand between the two tables, which is why the "Noctil" keys are not in a
  // single one.
  for (int i = 1; i <= 4; ++i) lines.push_back({"Noctil", "File Name " + std::to_string(i), ""});
  // Keys are spelled exactly as in the file, "Stikeout" included; another spelling here would no
  // longer match what is written.
  const std::vector<std::pair<std::string, std::string>> rest = {{"Stamp button type", "1"},
                                                                 {"Status Bar", "1"},
                                                                 {"Tool Bar", "1"},
                                                                 {"Format Bar", "0"},
                                                                 {"Command Line", "1"},
                                                                 {"Font Index", "Courier New"},
                                                                 {"Font Size", "10"},
                                                                 {"Font Color", "1"},
                                                                 {"Font Bk Color", "16"},
                                                                 {"Alignment", "2"},
                                                                 {"Line Leftmargin", "0"},
                                                                 {"Line RightMargin", "96"},
                                                                 {"Bold", "0"},
                                                                 {"Italic", "0"},
                                                                 {"Underline", "0"},
                                                                 {"Stikeout", "0"},
                                                                 {"Skip n lines", "0"},
                                                                 {"File lines with", "35"},
                                                                 {"Stop Sound", "1"},
                                                                 {"Into Data On Doc Add", "0"},
                                                                 {"Autosave in Dataentry", "0"},
                                                                 {"Word Wrap", "1"},
                                                                 {"Save BAK", "1"},
                                                                 {"Always On Top", "0"},
                                                                 {"CM", "0"},
                                                                 {"Hypertext Statusbar", "1"},
                                                                 {"One Hyper Click", "1"},
                                                                 {"Break Pages", "0"},
                                                                 {"Keep Report Docs", "1"},
                                                                 {"Example money", "DM1.234,45"}};
  for (const auto& [k, v] : rest) lines.push_back({"Noctil", k, v});
  lines.push_back({"Import Export", "Import Type", "0"});
  lines.push_back({"Network", "File Access", "1"});
  // Written after the other two sections but belonging to "Noctil", so in the file these two stand
  // at the end of that section and not at the end of the file.
  lines.push_back({"Noctil", "Search Status Pos X", "300"});
  lines.push_back({"Noctil", "Search Status Pos Y", "10"});
  return lines;
}

// The lines of one section, in file order.
std::vector<Line> SectionLines(const std::vector<Line>& lines, const std::string& section) {
  // The profile functions file a key under its section header wherever it comes in the sequence of
  // calls. Order can therefore be compared only within a section.
  std::vector<Line> out;
  for (const auto& l : lines) {
    if (l.section == section) out.push_back(l);
  }
  return out;
}

class SettingsTest : public ::testing::Test {
 protected:
  // The settings are globals and outlive a test, so values left by an earlier one have to be
  // cleared before the next reads or writes.
  SettingsTest() {
    gSettings = ProgramSettings{};
    NumberFormat = MoneyFormat{};
    for (auto& e : RecentFileList) e.fill(0);
    for (auto& e : SearchHistory) e.fill(0);
  }
  std::string SettingsPath() const { return dir_.PathOf("ZADEVOZ.INI"); }
  // Goes through the global SettingsFile, not through SettingsPath, and the profile functions
  // create the file if it does not exist yet.
  void Write(const std::string& section, const std::string& key, const std::string& value) {
    WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), SettingsFile);
  }
  std::string Value(const std::string& section, const std::string& key) {
    char buffer[300];
    GetPrivateProfileString(section.c_str(), key.c_str(), "<none>", buffer, sizeof buffer,
                            SettingsFile);
    return buffer;
  }
  shelltest::TempSettingsDir dir_;
};

TEST_F(SettingsTest, AnEmptyFileGivesEveryDefaultAndTheExitWritesTheFullList) {
  WriteWholeFile(SettingsPath(), "");
  // Set to values that are not the defaults, so the test fails if ReadSettings leaves a field
  // alone when its key is missing.
  gSettings.fontSize = 99;
  gSettings.stopSound = 0;
  ReadSettings();
  // A fresh object holds the defaults from its own initialisers, so they need not be repeated
  // here.
  const ProgramSettings d;
  EXPECT_EQ(gSettings.fontSize, d.fontSize);
  EXPECT_EQ(gSettings.stopSound, d.stopSound);
  // These are not in the list of keys written at exit, so they are checked in memory.
  EXPECT_EQ(gSettings.fuzzyLevel, 1);
  EXPECT_EQ(gSettings.dateOrder, 2);
  EXPECT_EQ(gSettings.dateCode, 'N');
  EXPECT_EQ(gSettings.dateSeparator, '-');
  EXPECT_STREQ(NumberFormat.currencySymbol, "DM");
  EXPECT_EQ(NumberFormat.symbolFirst, 1);

  WriteSettings();
  std::vector<Line> written = ParseProfile(ReadWholeFile(SettingsPath()));
  std::vector<Line> expected = DefaultExitLines();
  for (const char* section : {"Noctil", "Import Export", "Network"}) {
    EXPECT_EQ(SectionLines(written, section), SectionLines(expected, section)) << section;
  }
  // The loop looks at three sections only. The total catches a key written to any other section.
  EXPECT_EQ(written.size(), expected.size());
}

TEST_F(SettingsTest, NoFileAtAllGivesTheDefaults) {
  // No file has been written at this point, so the 9 can be replaced only by the built-in default.
  gSettings.linkColor = 9;
  ReadSettings();
  EXPECT_EQ(gSettings.linkColor, 3);
  EXPECT_EQ(gSettings.windowBackgroundColor, 16);
  EXPECT_EQ(gSettings.searchStatusPosX, 300);
  EXPECT_STREQ(gSettings.fontIndexFace, "Courier New");
}

TEST_F(SettingsTest, ValuesReadAreWrittenBackUnchanged) {
  Write("Noctil", "STR1", "WORT UND ANDERES");
  Write("Noctil", "STR20", "letzte");
  Write("Noctil", "File Name 2", "C:\\Daten\\Adressen.QEL");
  Write("Noctil", "Font Size", "12");
  Write("Noctil", "Line RightMargin", "120");
  Write("Noctil", "CM", "1");
  Write("Noctil", "Font Index", "Arial");
  Write("Import Export", "Import Type", "3");
  Write("Network", "File Access", "0");
  Write("Noctil", "Search Status Pos Y", "-40");
  ReadSettings();
  EXPECT_EQ(gSettings.lineRightMargin, 120);
  EXPECT_EQ(gSettings.fileAccess, 0);
  EXPECT_EQ(gSettings.searchStatusPosY, -40);
  // The keys count from 1 and the array from 0, so "File Name 2" is entry 1.
  EXPECT_STREQ(RecentFileList[1].data(), "C:\\Daten\\Adressen.QEL");
  // Emptying the file between reading and writing makes sure that the values found below come from
  // memory and are not leftovers.
  WriteWholeFile(SettingsPath(), "");
  WriteSettings();
  EXPECT_EQ(Value("Noctil", "STR1"), "WORT UND ANDERES");
  EXPECT_EQ(Value("Noctil", "STR20"), "letzte");
  EXPECT_EQ(Value("Noctil", "File Name 2"), "C:\\Daten\\Adressen.QEL");
  EXPECT_EQ(Value("Noctil", "Font Size"), "12");
  EXPECT_EQ(Value("Noctil", "CM"), "1");
  EXPECT_EQ(Value("Noctil", "Font Index"), "Arial");
  EXPECT_EQ(Value("Import Export", "Import Type"), "3");
  EXPECT_EQ(Value("Network", "File Access"), "0");
  EXPECT_EQ(Value("Noctil", "Search Status Pos Y"), "-40");
}

TEST_F(SettingsTest, SettingsReadButNotWrittenKeepWhatTheUserPutInTheFile) {
  Write("Noctil", "Turn Menu Off", "1");
  Write("Noctil", "Max File On Start", "0");
  // The blank at the end of "Fuzzy " on the next line is part of the key; without it another key
  // would be written.
  Write("Noctil", "Fuzzy ", "3");
  ReadSettings();
  EXPECT_EQ(gSettings.turnMenuOff, 1);
  EXPECT_EQ(gSettings.maxFileOnStart, 0);
  // Memory now differs from the file. If the exit wrote these keys, the file would show 0 and 1
  // instead of 1 and 3.
  gSettings.turnMenuOff = 0;
  gSettings.fuzzyLevel = 1;
  WriteSettings();
  EXPECT_EQ(Value("Noctil", "Turn Menu Off"), "1");
  EXPECT_EQ(Value("Noctil", "Fuzzy "), "3");
  EXPECT_EQ(Value("Noctil", "Max File On Start"), "0");
}

struct ColourCase {
  const char* key;
  const char* value;
  int expected;
};

TEST_F(SettingsTest, ColoursOutsideOneToSixteenAreReplacedAndWrittenBackReplaced) {
  // The limits 1 and 16 are accepted and their neighbours 0 and 17 are not. A background falls
  // back to 16 and a link to 3. "blau" reads as 0 and is then replaced like any other value out of
  // range.
  const ColourCase cases[] = {
      {"Window Background Color", "0", 16},
      {"Window Background Color", "17", 16},
      {"Window Background Color", "-2", 16},
      {"Window Background Color", "1", 1},
      {"Window Background Color", "16", 16},
      {"Window Background Color", "blau", 16},
      {"Link Color", "0", 3},
      {"Link Color", "17", 3},
      {"Link Color", "99999", 3},
      {"Link Color", "16", 16},
      {"Link Color", "7", 7},
  };
  for (const ColourCase& c : cases) {
    // Each row starts from an empty file, since the WriteSettings of the row before has filled it
    // with every key.
    WriteWholeFile(SettingsPath(), "");
    Write("Noctil", c.key, c.value);
    ReadSettings();
    int got =
        std::string(c.key) == "Link Color" ? gSettings.linkColor : gSettings.windowBackgroundColor;
    EXPECT_EQ(got, c.expected) << c.key << "=" << c.value;
    WriteSettings();
    // The replaced number is what goes to the file, so a bad entry does not survive a run of the
    // program.
    EXPECT_EQ(Value("Noctil", c.key), std::to_string(c.expected)) << c.key << "=" << c.value;
  }
}

struct FallbackCase {
  const char* key;
  const char* value;
  // A pointer to member, so one loop can set and check a different field for each row.
  int ProgramSettings::*field;
  int expected;
};

// A missing or empty value gives the default; a value that does not begin
// with a number reads as 0, as the profile functions read it.
TEST_F(SettingsTest, MissingAndEmptyValuesGiveTheDefaultAndNonNumbersReadAsZero) {
  // "14pt" gives 14 because the digits at the start count. "zwölf" and "x35" do not start with a
  // digit and give 0. The two colours also read as 0 but then go through the range check, which
  // yields 16 and 3.
  const FallbackCase cases[] = {
      {"Font Size", "zw\xC3\xB6lf", &ProgramSettings::fontSize, 0},
      {"Font Size", "", &ProgramSettings::fontSize, 10},
      {"Font Size", "14pt", &ProgramSettings::fontSize, 14},
      {"Drag & Drop", "", &ProgramSettings::dragAndDrop, 1},
      {"Drag & Drop", "nein", &ProgramSettings::dragAndDrop, 0},
      {"Drag & Drop", "0", &ProgramSettings::dragAndDrop, 0},
      {"Tool Bar", "-", &ProgramSettings::toolBar, 0},
      {"Status Bar", "ja", &ProgramSettings::statusBar, 0},
      {"File lines with", "x35", &ProgramSettings::fileLinesWith, 0},
      {"Alignment", "3", &ProgramSettings::alignment, 3},
      {"Search Status Pos X", "?", &ProgramSettings::searchStatusPosX, 0},
      {"Window Background Color", "blau", &ProgramSettings::windowBackgroundColor, 16},
      {"Link Color", "rot", &ProgramSettings::linkColor, 3},
  };
  for (const FallbackCase& c : cases) {
    WriteWholeFile(SettingsPath(), "[Noctil]\r\n" + std::string(c.key) + "=" + c.value + "\r\n");
    gSettings = ProgramSettings{};
    // No row expects this number, so a field that ReadSettings failed to set is noticed.
    gSettings.*c.field = -12345;
    ReadSettings();
    EXPECT_EQ(gSettings.*c.field, c.expected) << c.key << "=" << c.value;
  }
  // Done by hand because the loop writes to the "Noctil" section only. The default is 1, so a 0
  // shows that the text was read and did not count as missing.
  WriteWholeFile(SettingsPath(), "[Network]\r\nFile Access=shared\r\n");
  ReadSettings();
  EXPECT_EQ(gSettings.fileAccess, 0);
}

// A settings file edited with a UTF-8 editor is read as the program's
// Windows-1252 texts and written back in UTF-8; one in Windows-1252 stays
// so.
TEST_F(SettingsTest, SettingsFilesKeepTheirEncoding) {
  // Both rows hold the same texts. The u umlaut is C3 BC in UTF-8 and FC in Windows-1252, the euro
  // sign E2 82 AC and 80. The file name literals are split before the "e", which would otherwise
  // be taken as another hex digit.
  const struct {
    const char* name;
    std::string query;     // "STR1" as the file holds it
    std::string recent;    // "File Name 1" as the file holds it
  } cases[] = {
      {"UTF-8", "F\xC3\xBCR \xE2\x82\xAC", "/home/j\xC3\xBCrgen/Stra\xC3\x9F" "e.qel"},
      {"Windows-1252", "F\xFCR \x80", "/home/j\xFCrgen/Stra\xDF" "e.qel"},
  };
  for (const auto& c : cases) {
    WriteWholeFile(SettingsPath(), "[Noctil]\r\nSTR1=" + c.query + "\r\nFile Name 1=" + c.recent +
                                       "\r\nFont Size=12\r\n");
    ReadSettings();
    // In memory both rows must give the same Windows-1252 bytes, whatever the file held.
    EXPECT_STREQ(SearchHistory[0].data(), "F\xFCR \x80") << c.name;
    EXPECT_STREQ(RecentFileList[0].data(), "/home/j\xFCrgen/Stra\xDF" "e.qel") << c.name;
    EXPECT_EQ(gSettings.fontSize, 12) << c.name;
    WriteSettings();
    const std::string written = ReadWholeFile(SettingsPath());
    // The search looks for the bytes the file had at first, so a change of encoding on the way out
    // is noticed.
    EXPECT_NE(written.find("STR1=" + c.query + "\r\n"), std::string::npos) << c.name;
    EXPECT_NE(written.find("File Name 1=" + c.recent + "\r\n"), std::string::npos) << c.name;
  }
  // A new settings file is UTF-8.
  std::filesystem::remove(SettingsPath());
  // SearchHistory still holds the text from the Windows-1252 row, so this also shows that the
  // encoding of the last file read is not carried over to a new one.
  WriteSettings();
  EXPECT_NE(ReadWholeFile(SettingsPath()).find("STR1=F\xC3\xBCR \xE2\x82\xAC\r\n"), std::string::npos);
}

// A directory or a FIFO named ZADEVOZ.INI is never opened for reading:
// the program names it in a box and goes on with the defaults.
TEST_F(SettingsTest, ASettingsFileThatIsNotAFileIsNamedAndTheDefaultsApply) {
  // Lambdas, because each obstacle is made in its own way. ASSERT_EQ is possible in the second
  // since it returns void.
  const std::function<void()> makers[] = {
      [&] { std::filesystem::create_directory(SettingsPath()); },
      [&] { ASSERT_EQ(mkfifo(SettingsPath().c_str(), 0600), 0); },
  };
  for (const auto& make : makers) {
    // Clears away what the round before left. In the first round there is nothing to remove, and
    // that is not an error.
    std::filesystem::remove(SettingsPath());
    make();
    // A new recorder for each round, so the count of one box holds for each obstacle separately.
    support::ScriptedMessageBoxes boxes;
    gSettings = ProgramSettings{};
    gSettings.fontSize = 77;
    ReadSettings();
    EXPECT_EQ(gSettings.fontSize, 10);
    ASSERT_EQ(boxes.Count(), 1u);
    // The literal is split after \xF6 because the following "f" is a hex digit and would be read
    // as part of the escape.
    EXPECT_EQ(boxes.Last().text, std::string("Kann nicht ge\xF6" "ffnet werden: ") + SettingsFile);
    EXPECT_EQ(boxes.Last().caption, "Noctil");
    EXPECT_EQ(boxes.Last().icon(), MB_ICONEXCLAMATION);
    WriteSettings();
    // The write at exit must not replace the directory or the FIFO with a plain file.
    EXPECT_TRUE(std::filesystem::is_directory(SettingsPath()) ||
                std::filesystem::is_fifo(SettingsPath()));
  }
  // A plain settings file gives no box.
  std::filesystem::remove(SettingsPath());
  WriteWholeFile(SettingsPath(), "");
  support::ScriptedMessageBoxes boxes;
  ReadSettings();
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SettingsTest, FuzzyLevelIsTheFirstDigitAndZeroCountsAsOne) {
  // "25" gives 2 because only the first character counts. "-3" begins with a sign and not a digit,
  // so it gives 1, as do "x" and the empty value.
  const std::pair<const char*, int> cases[] = {{"25", 2}, {"0", 1}, {"9", 9}, {"", 1},
                                               {"x", 1},  {"1", 1}, {"-3", 1}};
  for (const auto& [value, level] : cases) {
    WriteWholeFile(SettingsPath(), "");
    Write("Noctil", "Fuzzy ", value);
    ReadSettings();
    EXPECT_EQ(gSettings.fuzzyLevel, level) << value;
  }
}

TEST_F(SettingsTest, LongTextsAreCutToTheirSize) {
  Write("Noctil", "STR1", std::string(400, 'A'));
  Write("Noctil", "File Name 1", std::string(300, 'B'));
  Write("Noctil", "Font Index", std::string(50, 'C'));
  ReadSettings();
  // 255 characters and the closing zero fill 256 bytes, and 31 and a zero fill 32. Building a
  // string from the buffer stops at that zero, so the test also shows that the cut text is
  // terminated.
  EXPECT_EQ(std::string(SearchHistory[0].data()), std::string(255, 'A'));
  EXPECT_EQ(std::string(RecentFileList[0].data()), std::string(255, 'B'));
  EXPECT_EQ(std::string(gSettings.fontIndexFace), std::string(31, 'C'));
}

TEST_F(SettingsTest, DateSettingsFollowTheirFirstLetter) {
  // The default order is 2, so both results in this test differ from it. The small "d" gives 1 and
  // the capital "Y" below gives 3.
  Write("File Defaults", "Order of date", "dmy");
  Write("File Defaults", "Date code", "L");
  Write("File Defaults", "Date separator", ".");
  ReadSettings();
  EXPECT_EQ(gSettings.dateOrder, 1);
  EXPECT_EQ(gSettings.dateCode, 'L');
  EXPECT_EQ(gSettings.dateSeparator, '.');
  Write("File Defaults", "Order of date", "YMD");
  ReadSettings();
  EXPECT_EQ(gSettings.dateOrder, 3);
}

struct MoneyCase {
  const char* sample;
  const char* symbol;
  BYTE symbolFirst;
  char thousands;
  char decimal;
};

TEST_F(SettingsTest, ExampleMoneyGivesTheNumberFormatAndIsComposedAgainAtExit) {
  // In "1.234,56 DM" the blank belongs to the symbol, giving " DM", so that it is kept when the
  // amount is put together again. In "SFr. 1'234.56" the blank after a leading symbol is dropped.
  // In "1 234,56Kr" the blank is the thousands character.
  const MoneyCase cases[] = {
      {"DM1.234,56", "DM", 1, '.', ','},       {"1.234,56 DM", " DM", 0, '.', ','},
      {"$1,234.56", "$", 1, ',', '.'},         {"1 234,56Kr", "Kr", 0, ' ', ','},
      {"SFr. 1'234.56", "SFr.", 1, '\'', '.'},
  };
  for (const MoneyCase& c : cases) {
    WriteWholeFile(SettingsPath(), "");
    Write("Noctil", "Example money", c.sample);
    ReadSettings();
    EXPECT_STREQ(NumberFormat.currencySymbol, c.symbol) << c.sample;
    EXPECT_EQ(NumberFormat.symbolFirst, c.symbolFirst) << c.sample;
    EXPECT_EQ(NumberFormat.thousandsChar, c.thousands) << c.sample;
    EXPECT_EQ(NumberFormat.decimalChar, c.decimal) << c.sample;
    // Kept for comparison after a round trip. The sample is composed anew from the format, so the
    // fields are compared and not the text: the digits need not be those of the original sample.
    MoneyFormat first = NumberFormat;
    WriteSettings();
    ReadSettings();
    EXPECT_STREQ(NumberFormat.currencySymbol, first.currencySymbol) << c.sample;
    EXPECT_EQ(NumberFormat.symbolFirst, first.symbolFirst) << c.sample;
    EXPECT_EQ(NumberFormat.thousandsChar, first.thousandsChar) << c.sample;
    EXPECT_EQ(NumberFormat.decimalChar, first.decimalChar) << c.sample;
  }
}

TEST_F(SettingsTest, ExampleMoneyIsKeptInOemCharacters) {
  MoneyFormat pound;
  // A3 is the pound sign in Windows-1252, the character set the program uses in memory.
  lstrcpyn(pound.currencySymbol, "\xA3", sizeof pound.currencySymbol);
  NumberFormat = pound;
  // The conversion happens on writing. The expected text below is split after \x9C, because the
  // digit 1 would otherwise continue the escape.
  WriteSettings();
  // CP850 has the pound sign at 0x9C.
  EXPECT_EQ(Value("Noctil", "Example money"),
            "\x9C"
            "1.234,45");
  // Back to the default symbol, so the pound sign checked below can only have come from the file,
  // converted back on reading.
  NumberFormat = MoneyFormat{};
  ReadSettings();
  EXPECT_STREQ(NumberFormat.currencySymbol, "\xA3");
}

TEST_F(SettingsTest, AMoneySampleTooShortForItsSeparatorsKeepsTheDefault) {
  // None of these yields a format. Even "DM1,5", which has a symbol and a comma, leaves the
  // default separators in place, and "x" does not become the currency symbol.
  for (const char* sample : {"x", "DM", "12", "DM1,5", ""}) {
    WriteWholeFile(SettingsPath(), "[Noctil]\r\nExample money=" + std::string(sample) + "\r\n");
    ReadSettings();
    EXPECT_STREQ(NumberFormat.currencySymbol, "DM") << sample;
    EXPECT_EQ(NumberFormat.thousandsChar, '.') << sample;
    EXPECT_EQ(NumberFormat.decimalChar, ',') << sample;
  }
}

TEST_F(SettingsTest, PasswordKeyIsASettingWithTheProgramsKeyAsDefault) {
  // Without the key in the file the built-in one applies.
  ReadSettings();
  EXPECT_EQ(gPasswordFieldKey, GetPasswordFieldKey());
  // 32 hex digits make 16 bytes, taken in the order in which they are written.
  Write("Noctil", "Password Field Key", "00112233445566778899aabbccddeeff");
  ReadSettings();
  PasswordFieldKey expected = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(gPasswordFieldKey, expected);
  // Too few digits, a last character that is not a hex digit, and two digits too many. In each
  // case the built-in key is used whole, and the digits that could be read are not mixed into it.
  for (const char* bad :
       {"0011", "00112233445566778899aabbccddeefg", "00112233445566778899aabbccddeeff00"}) {
    Write("Noctil", "Password Field Key", bad);
    ReadSettings();
    EXPECT_EQ(gPasswordFieldKey, GetPasswordFieldKey()) << bad;
  }
  WriteWholeFile(SettingsPath(), "");
  WriteSettings();
  // With the built-in key in use the exit adds no such line, so the key does not turn up in a new
  // settings file.
  EXPECT_EQ(Value("Noctil", "Password Field Key"), "<none>");
}

TEST_F(SettingsTest, SettingsDirectoryEndsInASeparator) {
  SetSettingsDirectory("C:\\NOCTIL");
  EXPECT_STREQ(SettingsDirectory, "C:\\NOCTIL\\");
  EXPECT_STREQ(SettingsFile, "C:\\NOCTIL\\ZADEVOZ.INI");
  // A path that ends in a colon is left as it is. A backslash would turn the current directory of
  // the drive into its root.
  SetSettingsDirectory("D:");
  EXPECT_STREQ(SettingsDirectory, "D:");
  SetSettingsDirectory("C:\\INI\\");
  EXPECT_STREQ(SettingsDirectory, "C:\\INI\\");
  std::string longDir(400, 'x');
  SetSettingsDirectory(longDir.c_str());
  // An overlong path is cut so that both the separator and the closing zero still fit. Without the
  // separator the file name would run into the directory name.
  EXPECT_LT(std::string(SettingsDirectory).size(),
            static_cast<std::size_t>(kSettingsDirectorySize));
  EXPECT_EQ(std::string(SettingsDirectory).back(), '\\');
  // The directory is global, so it is set back to the temporary one before the fixture is taken
  // down.
  SetSettingsDirectory(dir_.Dir().c_str());
}

}  // namespace
