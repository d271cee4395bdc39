// The tables read at the end of start-up (see startup_tables.h).
#include "shell/startup_tables.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "shell/message_helpers.h"
#include "shell/settings.h"

// Fills the program-wide tables for number and date forms, noise words, sort order, articles and
// command numbers, mostly from the settings file. DeriveIntlSettings turns [Intl] entries of
// WIN.INI into settings-file entries that LoadNumberDateFormats reads, so it has to run first for
// its values to count. Noise words come from numbered keys or, when these give none, from string
// resources that are then written back as such keys.
char NoiseWordList[kNoiseWordListCapacity];
BOOL LifoOrder = 0;
std::array<BYTE, kCollationTableSize> CollationTable{};
char ArticleList[kArticleListSize];
std::array<WORD, kLegacyCommandCount> LegacyCommandTable{};

namespace {

constexpr char kNoctil[] = "Noctil";
constexpr char kFileDefaults[] = "File Defaults";
constexpr UINT kDefaultMoneyString = 23021;
constexpr UINT kDefaultDateCodeString = 16009;
constexpr UINT kDefaultDateSeparatorString = 16074;
constexpr UINT kDefaultArticlesString = 23023;
constexpr UINT kFirstNoiseWordString = 23382;
// A noise-word key is written back in pieces that end at the first blank
// past this position.
constexpr int kNoisePieceLength = 210;
constexpr int kNoiseValueSize = 256;

// BuildLegacyCommandTable copies these positions unchanged. A list shorter than
// kLegacyCommandCount would still compile and leave zeros at its end.
constexpr std::array<WORD, kLegacyCommandCount> kLegacyCommands = {
    0,     1100,  1200,  1300,  1400,  1500,  1600,  1650,  1700,  1800,  1901,  1902,  1903,
    1904,  1905,  1930,  1931,  1932,  1933,  1934,  1940,  2050,  2150,  2200,  2250,  2300,
    2320,  2310,  2400,  2440,  2450,  3350,  3450,  3500,  3550,  2335,  2550,  2610,  2620,
    2630,  2640,  2650,  2655,  5402,  2658,  2659,  2660,  2695,  2696,  2697,  3050,  3080,
    3090,  3150,  3210,  3200,  3205,  3300,  3325,  3326,  3075,  3240,  3100,  3250,  4363,
    4362,  4050,  4100,  4150,  4152,  4153,  3600,  4155,  4200,  4201,  5401,  4365,  5010,
    5110,  5120,  5130,  5251,  5252,  5253,  5254,  5255,  5256,  5257,  5317,  5323,  5318,
    5630,  5640,  5645,  5319,  5320,  5321,  5322,  5550,  5600,  7050,  7200,  7100,  7598,
    7292,  7294,  7296,  3355,  7600,  6500,  5750,  5800,  5650,  6450,  6800,  5400,  6751,
    18050, 18100, 18150, 18200, 8205,  8250};

void UpperAscii(char* text) {
  for (char* c = text; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<BYTE>(*c)));
}

int RunOf(const char* s, char letter) {
  int n = 0;
  while (s[n] == letter) ++n;
  return n;
}

// The [File Defaults] "Date code" a long date form gives: "M" or "E" for
// a day first, "S" or "L" for a month first; 0 for none.
char DateCodeOf(const char* longDate) {
  // A leading weekday, a run of three or more D, is passed over so that the day or month after it
  // decides. DDDD, D. MMMM YYYY goes on at the single D and its four M give E; DDDD, MMMM D, YYYY
  // goes on at the M and gives L.
  const char* p = longDate;
  if (RunOf(p, 'D') > 2) {
    p += RunOf(p, 'D');
    while (*p && *p != 'D' && *p != 'M' && *p != 'Y') ++p;
  }
  if (*p == 'D') {
    const char* m = std::strchr(p, 'M');
    if (!m) return 0;
    return RunOf(m, 'M') == 3 ? 'M' : 'E';
  }
  if (*p == 'M') return RunOf(p, 'M') == 3 ? 'S' : 'L';
  return 0;
}

void AppendNoiseValue(const char* value, bool* full) {
  int used = static_cast<int>(std::strlen(NoiseWordList));
  int length = static_cast<int>(std::strlen(value));
  // The 2 stands for the joining blank and the closing zero. A value that does not fit is dropped
  // whole, so no word is cut, and the flag ends the caller's loop.
  if (used + length + 2 >= kNoiseWordListCapacity) {
    *full = true;
    return;
  }
  if (used) NoiseWordList[used++] = ' ';
  std::memcpy(NoiseWordList + used, value, static_cast<std::size_t>(length) + 1);
}

void NoiseKey(int number, char* key, std::size_t size) {
  std::snprintf(key, size, "Index Noise Words%d", number);
}

void WriteNoiseWordsBack() {
  const char* p = NoiseWordList;
  int number = 1;
  while (*p) {
    int length = static_cast<int>(std::strlen(p));
    int end = length;
    // With 500 characters left and blanks at 205 and 214, the piece ends at 214 and the next one
    // starts at 215.
    for (int i = kNoisePieceLength + 1; i < length; ++i)
      if (p[i] == ' ') {
        end = i;
        break;
      }
    char piece[kNoiseWordListCapacity];
    std::memcpy(piece, p, static_cast<std::size_t>(end));
    piece[end] = 0;
    char key[32];
    NoiseKey(number++, key, sizeof key);
    WritePrivateProfileString(kNoctil, key, piece, SettingsFile);
    p += end;
    if (*p == ' ') ++p;
  }
}

}  // namespace

void DeriveIntlSettings() {
  char defaultMoney[32];
  LoadTextOr(kDefaultMoneyString, defaultMoney, sizeof defaultMoney, "DM1.234,56");
  char symbolDefault[2] = {defaultMoney[0], 0};
  char symbol[8];
  GetProfileString("Intl", "sCurrency", symbolDefault, symbol, 4);
  int position = static_cast<int>(GetProfileInt("Intl", "iCurrency", 0));
  char thousands[4], decimal[4];
  GetProfileString("Intl", "sThousand", ",", thousands, sizeof thousands);
  GetProfileString("Intl", "sDecimal", ".", decimal, sizeof decimal);
  int measure = static_cast<int>(GetProfileInt("Intl", "iMeasure", 1));

  bool symbolFirst = position == 0 || position == 2;
  char spaced[8];
  // Positions 0 and 1 put the symbol directly before or after the amount, 2 and 3 with a blank
  // between. The test for an empty symbol comes first, as its length minus one would index outside
  // the array.
  if (position == 2 && (!symbol[0] || symbol[std::strlen(symbol) - 1] != ' ')) {
    platform::FormatBounded(spaced, sizeof spaced, "%s ", symbol);
    lstrcpyn(symbol, spaced, sizeof symbol);
  } else if (position == 3 && symbol[0] != ' ') {
    platform::FormatBounded(spaced, sizeof spaced, " %s", symbol);
    lstrcpyn(symbol, spaced, sizeof symbol);
  }
  // The samples' layouts are the program's own (strings 23107 and 23108);
  // the text from WIN.INI only fills them.
  char sample[64];
  // The symbol $ at position 0 with , and . gives $1,234.45; DM at position 3 with . and , gives
  // 1.234,45 DM.
  if (symbolFirst) {
    platform::FormatBounded(sample, sizeof sample, "%s1%c234%c45", symbol, thousands[0], decimal[0]);
  } else {
    platform::FormatBounded(sample, sizeof sample, "1%c234%c45%s", thousands[0], decimal[0], symbol);
  }
  char oem[64];
  // The settings file holds the sample in the OEM character set; LoadNumberDateFormats converts it
  // back.
  AnsiToOem(sample, oem);
  WritePrivateProfileString(kNoctil, "Example money", oem, SettingsFile);
  WritePrivateProfileString(kNoctil, "CM", measure == 0 ? "1" : "0", SettingsFile);

  char shortDate[12];
  GetProfileString("Intl", "sShortDate", "MDY", shortDate, sizeof shortDate);
  UpperAscii(shortDate);
  // Only the first letter decides: DD.MM.YYYY gives DMY. With any letter but D, M or Y in front,
  // the stored entry stays as it was.
  const char* order = shortDate[0] == 'D' ? "DMY" : shortDate[0] == 'M' ? "MDY" : shortDate[0] == 'Y' ? "YMD" : nullptr;
  if (order) WritePrivateProfileString(kFileDefaults, "Order of date", order, SettingsFile);
  const char* rest = shortDate;
  while (*rest == 'M' || *rest == 'D' || *rest == 'Y') ++rest;
  // The separator is the character after the leading date letters, the point in DD.MM.YYYY. The
  // default MDY has none, so an empty entry is written and LoadNumberDateFormats takes its
  // fallback.
  char separator[2] = {*rest, 0};
  WritePrivateProfileString(kFileDefaults, "Date separator", separator, SettingsFile);

  char longDate[85];
  GetProfileString("Intl", "sLongDate", "L", longDate, sizeof longDate);
  UpperAscii(longDate);
  if (char code = DateCodeOf(longDate)) {
    char value[2] = {code, 0};
    WritePrivateProfileString(kFileDefaults, "Date code", value, SettingsFile);
  }
}

void LoadNumberDateFormats() {
  char defaultMoney[32];
  LoadTextOr(kDefaultMoneyString, defaultMoney, sizeof defaultMoney, "DM1.234,56");
  char oem[20], ansi[20];
  GetPrivateProfileString(kNoctil, "Example money", defaultMoney, oem, sizeof oem, SettingsFile);
  OemToAnsi(oem, ansi);
  if (!ParseMoneySample(ansi, NumberFormat)) ParseMoneySample(defaultMoney, NumberFormat);

  char text[8];
  GetPrivateProfileString(kFileDefaults, "Order of date", "MDY", text, sizeof text, SettingsFile);
  char first = static_cast<char>(std::toupper(static_cast<BYTE>(text[0])));
  // 1 is day first, 2 month first and 3 year first; an unknown letter counts as month first.
  gSettings.dateOrder = first == 'D' ? 1 : first == 'Y' ? 3 : 2;
  char fallback[8];
  LoadTextOr(kDefaultDateCodeString, fallback, sizeof fallback, "N");
  fallback[1] = 0;
  GetPrivateProfileString(kFileDefaults, "Date code", fallback, text, sizeof text, SettingsFile);
  gSettings.dateCode = text[0] ? text[0] : fallback[0];
  LoadTextOr(kDefaultDateSeparatorString, fallback, sizeof fallback, "-");
  fallback[1] = 0;
  GetPrivateProfileString(kFileDefaults, "Date separator", fallback, text, sizeof text, SettingsFile);
  gSettings.dateSeparator = text[0] ? text[0] : fallback[0];
}

void LoadNoiseWords() {
  char lifo[kNoiseValueSize];
  GetPrivateProfileString(kNoctil, "LIFO", "", lifo, sizeof lifo, SettingsFile);
  LifoOrder = lifo[0] == '1';

  NoiseWordList[0] = 0;
  bool full = false;
  for (int number = 1; !full; ++number) {
    char key[32], value[kNoiseValueSize];
    NoiseKey(number, key, sizeof key);
    GetPrivateProfileString(kNoctil, key, "", value, sizeof value, SettingsFile);
    // The keys must be numbered from 1 without a gap: an absent or empty key 3 hides key 4 and
    // those after it.
    if (!value[0]) break;
    AppendNoiseValue(value, &full);
  }
  // One word from the settings keeps the built-in list out; the two are not merged.
  if (NoiseWordList[0]) return;
  full = false;
  for (UINT id = kFirstNoiseWordString; !full; ++id) {
    char value[kNoiseValueSize];
    LoadText(id, value, sizeof value);
    if (!value[0]) break;
    AppendNoiseValue(value, &full);
  }
  WriteNoiseWordsBack();
}

void LoadSortTable() {
  // Without a "Sort table" entry the table stays all zero.
  CollationTable.fill(0);
  char value[224];
  GetPrivateProfileString(kNoctil, "Sort table", "", value, sizeof value, SettingsFile);
  if (!value[0]) return;
  // The leading blank gives the space character the lowest rank whatever the entry says. For ABA
  // the ranks are space 1, A 2 and B 3, and the second A is passed over.
  char listed[226] = " ";
  lstrcpyn(listed + 1, value, sizeof listed - 1);
  BYTE rank = 0;
  for (const char* p = listed; *p; ++p) {
    BYTE c = static_cast<BYTE>(*p);
    if (c < 32) continue;
    // A character listed twice keeps its first place, so that no two
    // characters share a rank.
    if (CollationTable[c - 32]) continue;
    CollationTable[c - 32] = ++rank;
  }
  // Characters not listed follow the listed ones in code order, so after ABA the exclamation mark
  // gets rank 4.
  for (int i = 0; i < kCollationTableSize; ++i)
    if (!CollationTable[i]) CollationTable[i] = ++rank;
}

void LoadArticles() {
  char fallback[64];
  LoadTextOr(kDefaultArticlesString, fallback, sizeof fallback, "der die das dem des einer eines eine einem");
  GetPrivateProfileString(kNoctil, "Articles of speech", fallback, ArticleList, sizeof ArticleList,
                          SettingsFile);
  // Converted in place, so ArticleList holds capitals however the entry is written.
  AnsiUpper(ArticleList);
}

void BuildLegacyCommandTable() { LegacyCommandTable = kLegacyCommands; }
