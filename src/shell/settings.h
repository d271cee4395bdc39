// The settings file ZADEVOZ.INI: where it lives, the globals its settings
// fill at start and the writing back at exit.
//
// ReadSettings runs once during start-up, after the settings file exists;
// it reads every setting of the [Noctil], [Network], [Import Export] and
// [File Defaults] sections that the program keeps in globals, in a fixed
// order, with the default of each key for a missing value (a value that
// is not a number reads as 0, and the clamps of a setting then apply). A
// settings file that is there but cannot be used is named in a box and in
// the log, and its settings take their defaults. WriteSettings runs once at shutdown and
// writes the values in use back in its own fixed order. Keys that other
// areas read and write themselves (frame rectangle, toolbar layout,
// query-bar history, log size, [File Defaults] of new headers, export,
// the file lists of the search over several files) and the tables that
// start-up loads (noise words, sort table, articles, "LIFO") are left to
// them.
//
// All texts are Windows-1252 ("ANSI"); "Example money" is kept in the file
// in OEM characters.
#pragma once

#include <array>
#include <cstddef>

#include "store/docformat.h"
#include "windows.h"

constexpr int kSettingsDirectorySize = 256;
constexpr int kSettingsPathSize = 260;

// The directory of the settings file and of the log, always ending in "\"
// or ":"; the settings file in it; the template NOCTIL.ORI beside the
// program.
extern char SettingsDirectory[kSettingsDirectorySize];
extern char SettingsFile[kSettingsPathSize];
extern char SettingsTemplate[kSettingsPathSize];

// Sets SettingsDirectory (a "\" is appended unless the text ends in "\" or
// ":"; the text is cut to fit) and SettingsFile inside it.
void SetSettingsDirectory(LPCSTR directory);

// The search history of the query dialogs ("STR1" to "STR20"), newest first.
constexpr int kSearchHistoryCount = 20;
constexpr int kSettingTextSize = 256;
extern std::array<std::array<char, kSettingTextSize>, kSearchHistoryCount> SearchHistory;

// The money format that the search engine and reports print numbers with,
// as the "Example money" sample gives it.
struct MoneyFormat {
  char currencySymbol[5] = "DM";
  BYTE symbolFirst = 1;
  char decimalChar = ',';
  char thousandsChar = '.';
};
extern MoneyFormat NumberFormat;

// Reads a money sample (ANSI), such as "DM1.234,56" (symbol first) or
// "1.234,56 DM" (symbol last). A sample too short to hold the separators
// leaves `format` unchanged and returns false.
bool ParseMoneySample(LPCSTR sample, MoneyFormat& format);
// The sample of a format in ANSI: "%s1%c234%c45" with the symbol first,
// "1%c234%c45%s" with it last; cut to `size` - 1 bytes.
void ComposeMoneySample(const MoneyFormat& format, LPSTR buffer, std::size_t size);

// Settings kept in globals from start to exit. Values are as read, except
// where a field says otherwise.
struct ProgramSettings {
  // [Noctil]
  int fuzzyLevel = 1;              // "Fuzzy ": one digit, 0 read as 1
  int windowBackgroundColor = 16;  // 1..16, else 16
  int linkColor = 3;               // 1..16, else 3
  int requestDialog = 0;
  int dragAndDrop = 1;
  int mainWindowMaximized = 0;
  int turnMenuOff = 0;
  int fontSize = 10;
  int fontColor = 1;
  int fontBkColor = 16;
  int alignment = 2;
  int lineLeftMargin = 0;
  int lineRightMargin = 96;
  int bold = 0;
  int italic = 0;
  int underline = 0;
  int strikeout = 0;
  int statusBar = 1;
  int toolBar = 1;
  int commandLine = 1;
  int stopSound = 1;
  int wordWrap = 1;
  int maxFileOnStart = 1;
  int alwaysOnTop = 0;
  int hypertextStatusbar = 1;
  int breakPages = 0;
  int keepReportDocs = 1;
  int searchStatusPosX = 300;
  int searchStatusPosY = 10;
  int doBackgroundRepagination = 1;
  // The face name of the default font: read at start, and written at exit
  // as the face of the default font index (the font list keeps it so).
  char fontIndexFace[32] = "Courier New";
  // Carried from start to exit without other effect.
  int showWillDeleteFileDialog = 1;
  int stampButtonType = 1;
  int skipNLines = 0;
  int fileLinesWith = 35;
  int intoDataOnDocAdd = 0;
  int autosaveInDataentry = 0;
  int saveBak = 1;
  int cm = 0;
  // [Network]
  int fileAccess = 1;
  // [Import Export]
  int importType = 0;
  // [File Defaults]: the date settings of the system.
  int dateOrder = 2;  // 1 day-month-year, 2 month-day-year, 3 year-month-day
  char dateCode = 'N';
  char dateSeparator = '-';
};
extern ProgramSettings gSettings;

// The key applied to the stored password fields of document files:
// [Noctil] "Password Field Key", 32 hexadecimal digits; any other value
// gives the program's own key. It is never written back, logged or shown.
extern PasswordFieldKey gPasswordFieldKey;
void ReadPasswordFieldKey();

// Reads every setting above from SettingsFile into the globals
// (SearchHistory, RecentFileList, gSettings, NumberFormat,
// gPasswordFieldKey).
void ReadSettings();
// Writes the settings back to SettingsFile, in the order the program has
// always written them.
void WriteSettings();
