// Reading the settings at start and writing them back at exit (see
// settings.h). Every value goes through the profile functions on
// SettingsFile; nothing is cached here.
#include "shell/settings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "shell/logfile.h"
#include "shell/open_document.h"

// Moves the program's options between a private profile file and global variables.
// SetSettingsDirectory has to run first, because it builds the path in SettingsFile that the reads
// and writes use. ReadSettings first reports files that exist but cannot be opened, then fills
// gSettings, the search history, the recent files, the money format and the password field key,
// with defaults for missing values. WriteSettings stores most of these again from the same
// globals, so changes made while the program runs are kept only once it has been called.
char SettingsDirectory[kSettingsDirectorySize];
char SettingsFile[kSettingsPathSize];
char SettingsTemplate[kSettingsPathSize];
std::array<std::array<char, kSettingTextSize>, kSearchHistoryCount> SearchHistory{};
MoneyFormat NumberFormat;
ProgramSettings gSettings;
// Starts out with the built-in key, so it holds a usable value even before ReadPasswordFieldKey
// has run.
PasswordFieldKey gPasswordFieldKey = GetPasswordFieldKey();

namespace {

constexpr char kSettingsFileName[] = "ZADEVOZ.INI";
constexpr char kNoctil[] = "Noctil";
constexpr char kNetwork[] = "Network";
constexpr char kImportExport[] = "Import Export";
constexpr char kFileDefaults[] = "File Defaults";
// Also the last resort of ReadExampleMoney, so it must itself be a sample that ParseMoneySample
// accepts.
constexpr char kDefaultMoneySample[] = "DM1.234,56";
constexpr char kPasswordKeyName[] = "Password Field Key";
constexpr UINT kSymbolFirstSampleString = 23107;
constexpr UINT kSymbolLastSampleString = 23108;
constexpr UINT kProductNameString = 8;
constexpr UINT kCannotOpenString = 22405;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// An int setting as the profile functions read it: the default when the
// key is missing, 0 when its value does not begin with a number.
int ReadInt(LPCSTR section, LPCSTR key, int defaultValue) {
  return static_cast<int>(GetPrivateProfileInt(section, key, defaultValue, SettingsFile));
}

void ReadText(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size) {
  GetPrivateProfileString(section, key, defaultValue, buffer, size, SettingsFile);
}

void WriteInt(LPCSTR section, LPCSTR key, int value) {
  // Wide enough for any 32-bit value: -2147483648 takes 12 bytes with its terminator.
  char text[16];
  platform::FormatBounded(text, sizeof text, "%d", value);
  WritePrivateProfileString(section, key, text, SettingsFile);
}

void WriteText(LPCSTR section, LPCSTR key, LPCSTR value) {
  // An empty value keeps the key with nothing after it; a null pointer would delete the key from
  // the file.
  WritePrivateProfileString(section, key, value, SettingsFile);
}

int ColourSetting(int value, int fallback) {
  // A value out of range is replaced, not clamped: a link colour of 17 becomes 3, not 16.
  return value >= 1 && value <= 16 ? value : fallback;
}

// The numbered keys: "STR" and 1..20, "File Name " and 1..4.
void NumberedKey(LPSTR buffer, std::size_t size, LPCSTR stem, int n) {
  platform::FormatBounded(buffer, size, "%s%d", stem, n);
}

void ReadDateSettings() {
  char text[4];
  ReadText(kFileDefaults, "Order of date", "MDY", text, sizeof text);
  char first = text[0];
  if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
  // Only the first letter counts, in either case: "dmy" gives 1, "YMD" gives 3, and anything else,
  // an empty value included, gives 2.
  gSettings.dateOrder = first == 'D' ? 1 : first == 'Y' ? 3 : 2;
  // Room for one character and the terminator, so a longer value is cut to its first character.
  char one[2];
  ReadText(kFileDefaults, "Date code", "N", one, sizeof one);
  // The profile default covers only a missing key. A key with nothing after the equals sign comes
  // back empty and is caught here.
  gSettings.dateCode = one[0] ? one[0] : 'N';
  ReadText(kFileDefaults, "Date separator", "-", one, sizeof one);
  gSettings.dateSeparator = one[0] ? one[0] : '-';
}

void ReadExampleMoney() {
  char oem[20];
  char ansi[20];
  ReadText(kNoctil, "Example money", kDefaultMoneySample, oem, sizeof oem);
  // The file holds the sample in the OEM character set, as WriteSettings stores it; the parsed
  // symbol is kept in ANSI.
  OemToAnsi(oem, ansi);
  NumberFormat = MoneyFormat{};
  // A failed parse leaves NumberFormat as just reset, and the default sample then fills it.
  if (!ParseMoneySample(ansi, NumberFormat)) ParseMoneySample(kDefaultMoneySample, NumberFormat);
}

std::string LoadText(UINT id, LPCSTR fallback) {
  char text[256];
  // A missing or empty string resource gives the fallback, cut to the buffer if need be.
  if (LoadString(platform::ProgramInstance(), id, text, sizeof text) <= 0)
    lstrcpyn(text, fallback, sizeof text);
  return text;
}

// A settings file that is there but cannot be opened (a directory, a FIFO
// or a device under its name, or a file the user may not read) is named in
// a box and in the log; the profile functions give the defaults for it, so
// the program goes on with those.
void ReportIfUnusable(LPCSTR path) {
  // A file that does not exist is no error and is passed over without a box, as is an empty path.
  if (!path[0] || _access(path, 0) != 0) return;
  OFSTRUCT info{};
  // OF_EXIST opens the file and closes it again at once, so there is no handle to release.
  if (OpenFile(path, &info, OF_READ | OF_EXIST) != HFILE_ERROR) return;
  const std::string text = LoadText(kCannotOpenString, "") + path;
  WriteLogLine(text.c_str());
  MessageBox(HWND(), text.c_str(), LoadText(kProductNameString, "Noctil").c_str(),
             MB_ICONEXCLAMATION | MB_OK);
}

// The template, the settings file and the ZADEVOZ.INI of the Windows
// directory (frame placement, toolbar, query-bar history), each once.
void ReportUnusableSettingsFiles() {
  ReportIfUnusable(SettingsTemplate);
  ReportIfUnusable(SettingsFile);
  char windowsFile[kSettingsPathSize];
  char directory[kSettingsPathSize];
  GetWindowsDirectory(directory, sizeof directory);
  platform::FormatBounded(windowsFile, sizeof windowsFile, "%s\\%s", directory,
                          kSettingsFileName);
  // When the settings directory is the Windows directory both paths name the same file, which has
  // been checked already. The comparison ignores case, as file names do.
  if (lstrcmpi(windowsFile, SettingsFile) != 0) ReportIfUnusable(windowsFile);
}

// Returns -1 for anything but a hexadecimal digit, which ReadPasswordFieldKey takes as a reason to
// reject the whole text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void SetSettingsDirectory(LPCSTR directory) {
  const char* dir = directory ? directory : "";
  // Two bytes are held back, one for a backslash that may be added and one for the terminator; a
  // longer directory is cut.
  std::size_t room = kSettingsDirectorySize - 2;
  std::size_t n = std::min(std::strlen(dir), room);
  std::memcpy(SettingsDirectory, dir, n);
  SettingsDirectory[n] = 0;
  // "C:\APP" gets a backslash, while "C:\" and "C:" stay as they are. A null or empty directory
  // becomes "\", the root of the current drive.
  if (n == 0 || (SettingsDirectory[n - 1] != '\\' && SettingsDirectory[n - 1] != ':')) {
    SettingsDirectory[n] = '\\';
    SettingsDirectory[n + 1] = 0;
  }
  platform::FormatBounded(SettingsFile, sizeof SettingsFile, "%s%s", SettingsDirectory,
                          kSettingsFileName);
}

bool ParseMoneySample(LPCSTR sample, MoneyFormat& format) {
  const char* s = sample ? sample : "";
  std::size_t len = std::strlen(s);
  // Filled apart from `format`, so a rejected sample leaves the caller's format unchanged.
  MoneyFormat result;
  if (len > 0 && IsDigit(s[0])) {
    // The positions below assume one digit, a separator, three digits and the decimal character;
    // six characters make s[5] valid.
    if (len < 6) return false;
    std::size_t lastDigit = 0;
    for (std::size_t i = 0; i < len; ++i) {
      if (IsDigit(s[i])) lastDigit = i;
    }
    // Everything after the last digit is the symbol, a space included: "1.234,56 DM" gives " DM",
    // with '.' from s[1] and ',' from s[5].
    lstrcpyn(result.currencySymbol, s + lastDigit + 1, sizeof result.currencySymbol);
    result.symbolFirst = 0;
    result.thousandsChar = s[1];
    result.decimalChar = s[5];
  } else {
    // Keeps len - 7 at 1 or more, so both positions counted from the end lie inside the text.
    if (len < 8) return false;
    std::size_t firstDigit = 1;
    while (firstDigit < len && !IsDigit(s[firstDigit])) ++firstDigit;
    // Text before the first digit is the symbol, cut to what the field holds with its terminator.
    std::size_t n = std::min<std::size_t>(firstDigit, sizeof result.currencySymbol - 1);
    std::memcpy(result.currencySymbol, s, n);
    result.currencySymbol[n] = 0;
    result.symbolFirst = 1;
    // Counted from the end, so the length of the symbol does not matter: in "DM1.234,56", 10
    // characters long, index 7 is ',' and index 3 is '.'.
    result.decimalChar = s[len - 3];
    result.thousandsChar = s[len - 7];
  }
  format = result;
  return true;
}

void ComposeMoneySample(const MoneyFormat& format, LPSTR buffer, std::size_t size) {
  char pattern[32];
  HINSTANCE instance = platform::ProgramInstance();
  if (format.symbolFirst) {
    // The loaded string is used as the format, so its placeholders must take the symbol, the
    // thousands character and the decimal character in this order. The other branch passes the
    // symbol last.
    LoadString(instance, kSymbolFirstSampleString, pattern, sizeof pattern);
    platform::FormatBounded(buffer, size, pattern, format.currencySymbol, format.thousandsChar,
                            format.decimalChar);
  } else {
    LoadString(instance, kSymbolLastSampleString, pattern, sizeof pattern);
    platform::FormatBounded(buffer, size, pattern, format.thousandsChar, format.decimalChar,
                            format.currencySymbol);
  }
}

void ReadPasswordFieldKey() {
  char text[40];
  ReadText(kNoctil, kPasswordKeyName, "", text, sizeof text);
  // Set before any check, so each early return below leaves the built-in key in force.
  gPasswordFieldKey = GetPasswordFieldKey();
  if (std::strlen(text) != 2 * gPasswordFieldKey.size()) return;
  // The bytes are gathered here and copied over only after the last digit has passed, so a bad
  // character never leaves a half-replaced key.
  PasswordFieldKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    int high = HexValue(text[2 * i]);
    int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return;
    // Two digits make one byte, the high one first: "A1" gives 10 * 16 + 1 = 161.
    key[i] = static_cast<BYTE>(high * 16 + low);
  }
  gPasswordFieldKey = key;
}

void ReadSettings() {
  ReportUnusableSettingsFiles();
  ProgramSettings& s = gSettings;
  char key[32];
  for (int i = 0; i < kSearchHistoryCount; ++i) {
    // The keys count from 1 while the array counts from 0: "STR1" belongs to entry 0.
    NumberedKey(key, sizeof key, "STR", i + 1);
    ReadText(kNoctil, key, "", SearchHistory[i].data(), kSettingTextSize);
  }
  char fuzzy[2];
  ReadText(kNoctil, "Fuzzy ", "1", fuzzy, sizeof fuzzy);
  // Only the first character is kept, so "12" reads as 1; a 0, a letter or an empty value gives 1
  // as well.
  s.fuzzyLevel = fuzzy[0] >= '1' && fuzzy[0] <= '9' ? fuzzy[0] - '0' : 1;
  s.windowBackgroundColor = ColourSetting(ReadInt(kNoctil, "Window Background Color", 16), 16);
  s.linkColor = ColourSetting(ReadInt(kNoctil, "Link Color", 3), 3);
  // From here on, the numbers are taken as they stand in the file, without a range check.
  s.requestDialog = ReadInt(kNoctil, "Request Dialog", 0);
  s.dragAndDrop = ReadInt(kNoctil, "Drag & Drop", 1);
  s.mainWindowMaximized = ReadInt(kNoctil, "Main Window Maximized", 0);
  s.showWillDeleteFileDialog = ReadInt(kNoctil, "Show Will Delete File Dialog", 1);
  for (int i = 0; i < kRecentFileCount; ++i) {
    NumberedKey(key, sizeof key, "File Name ", i + 1);
    ReadText(kNoctil, key, "", RecentFileList[i].data(), kRecentFilePathSize);
  }
  s.stampButtonType = ReadInt(kNoctil, "Stamp button type", 1);
  s.turnMenuOff = ReadInt(kNoctil, "Turn Menu Off", 0);
  s.fontSize = ReadInt(kNoctil, "Font Size", 10);
  s.fontColor = ReadInt(kNoctil, "Font Color", 1);
  s.fontBkColor = ReadInt(kNoctil, "Font Bk Color", 16);
  s.alignment = ReadInt(kNoctil, "Alignment", 2);
  s.lineLeftMargin = ReadInt(kNoctil, "Line Leftmargin", 0);
  s.lineRightMargin = ReadInt(kNoctil, "Line RightMargin", 96);
  s.bold = ReadInt(kNoctil, "Bold", 0);
  s.italic = ReadInt(kNoctil, "Italic", 0);
  s.underline = ReadInt(kNoctil, "Underline", 0);
  // The key name is part of the file's format and has to match the one in WriteSettings letter for
  // letter, or the saved value would not be found again.
  s.strikeout = ReadInt(kNoctil, "Stikeout", 0);
  s.skipNLines = ReadInt(kNoctil, "Skip n lines", 0);
  s.fileLinesWith = ReadInt(kNoctil, "File lines with", 35);
  s.statusBar = ReadInt(kNoctil, "Status Bar", 1);
  s.toolBar = ReadInt(kNoctil, "Tool Bar", 1);
  s.commandLine = ReadInt(kNoctil, "Command Line", 1);
  s.stopSound = ReadInt(kNoctil, "Stop Sound", 1);
  s.intoDataOnDocAdd = ReadInt(kNoctil, "Into Data On Doc Add", 0);
  s.autosaveInDataentry = ReadInt(kNoctil, "Autosave in Dataentry", 0);
  s.wordWrap = ReadInt(kNoctil, "Word Wrap", 1);
  s.saveBak = ReadInt(kNoctil, "Save BAK", 1);
  s.maxFileOnStart = ReadInt(kNoctil, "Max File On Start", 1);
  s.alwaysOnTop = ReadInt(kNoctil, "Always On Top", 0);
  s.cm = ReadInt(kNoctil, "CM", 0);
  s.hypertextStatusbar = ReadInt(kNoctil, "Hypertext Statusbar", 1);
  s.breakPages = ReadInt(kNoctil, "Break Pages", 0);
  s.keepReportDocs = ReadInt(kNoctil, "Keep Report Docs", 1);
  s.importType = ReadInt(kImportExport, "Import Type", 0);
  s.fileAccess = ReadInt(kNetwork, "File Access", 1);
  s.searchStatusPosX = ReadInt(kNoctil, "Search Status Pos X", 300);
  s.searchStatusPosY = ReadInt(kNoctil, "Search Status Pos Y", 10);
  s.doBackgroundRepagination = ReadInt(kNoctil, "Do Background Repagination", 1);
  ReadText(kNoctil, "Font Index", "Courier New", s.fontIndexFace, sizeof s.fontIndexFace);
  ReadExampleMoney();
  ReadDateSettings();
  ReadPasswordFieldKey();
}

// The fuzzy level, "Max File On Start", "Do Background Repagination", the date settings and the
// password field key are read at start but not written here, so their entries stay as they are in
// the file.
void WriteSettings() {
  const ProgramSettings& s = gSettings;
  char key[32];
  for (int i = 0; i < kSearchHistoryCount; ++i) {
    NumberedKey(key, sizeof key, "STR", i + 1);
    // Unused entries are written as empty values, so texts from an earlier run do not linger under
    // the higher numbers.
    WriteText(kNoctil, key, SearchHistory[i].data());
  }
  WriteInt(kNoctil, "Request Dialog", s.requestDialog);
  WriteInt(kNoctil, "Drag & Drop", s.dragAndDrop);
  WriteInt(kNoctil, "Window Background Color", s.windowBackgroundColor);
  WriteInt(kNoctil, "Link Color", s.linkColor);
  WriteInt(kNoctil, "Main Window Maximized", s.mainWindowMaximized);
  WriteInt(kNoctil, "Show Will Delete File Dialog", s.showWillDeleteFileDialog);
  for (int i = 0; i < kRecentFileCount; ++i) {
    NumberedKey(key, sizeof key, "File Name ", i + 1);
    WriteText(kNoctil, key, RecentFileList[i].data());
  }
  WriteInt(kNoctil, "Stamp button type", s.stampButtonType);
  WriteInt(kNoctil, "Status Bar", s.statusBar);
  WriteInt(kNoctil, "Tool Bar", s.toolBar);
  // A fixed value with no member behind it; ReadSettings does not read this key. The same holds
  // for "One Hyper Click" below.
  WriteText(kNoctil, "Format Bar", "0");
  WriteInt(kNoctil, "Command Line", s.commandLine);
  WriteText(kNoctil, "Font Index", s.fontIndexFace);
  WriteInt(kNoctil, "Font Size", s.fontSize);
  WriteInt(kNoctil, "Font Color", s.fontColor);
  WriteInt(kNoctil, "Font Bk Color", s.fontBkColor);
  WriteInt(kNoctil, "Alignment", s.alignment);
  WriteInt(kNoctil, "Line Leftmargin", s.lineLeftMargin);
  WriteInt(kNoctil, "Line RightMargin", s.lineRightMargin);
  WriteInt(kNoctil, "Bold", s.bold);
  WriteInt(kNoctil, "Italic", s.italic);
  WriteInt(kNoctil, "Underline", s.underline);
  WriteInt(kNoctil, "Stikeout", s.strikeout);
  WriteInt(kNoctil, "Skip n lines", s.skipNLines);
  WriteInt(kNoctil, "File lines with", s.fileLinesWith);
  WriteInt(kNoctil, "Stop Sound", s.stopSound);
  WriteInt(kNoctil, "Into Data On Doc Add", s.intoDataOnDocAdd);
  WriteInt(kNoctil, "Autosave in Dataentry", s.autosaveInDataentry);
  WriteInt(kNoctil, "Word Wrap", s.wordWrap);
  WriteInt(kNoctil, "Save BAK", s.saveBak);
  WriteInt(kNoctil, "Always On Top", s.alwaysOnTop);
  WriteInt(kNoctil, "CM", s.cm);
  WriteInt(kNoctil, "Hypertext Statusbar", s.hypertextStatusbar);
  WriteText(kNoctil, "One Hyper Click", "1");
  WriteInt(kNoctil, "Break Pages", s.breakPages);
  WriteInt(kNoctil, "Keep Report Docs", s.keepReportDocs);
  char ansi[20];
  char oem[20];
  // The reverse of ReadExampleMoney: the sample is put together in ANSI and converted to OEM
  // before it is stored, so that the next start parses the same symbol and separators out of it.
  ComposeMoneySample(NumberFormat, ansi, sizeof ansi);
  AnsiToOem(ansi, oem);
  WriteText(kNoctil, "Example money", oem);
  WriteInt(kImportExport, "Import Type", s.importType);
  WriteInt(kNetwork, "File Access", s.fileAccess);
  WriteInt(kNoctil, "Search Status Pos X", s.searchStatusPosX);
  WriteInt(kNoctil, "Search Status Pos Y", s.searchStatusPosY);
}
