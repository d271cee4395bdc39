// The tables start-up reads last, for the search engine and the hyperlinks:
// the money and date formats, the index noise words with "LIFO", the
// collation table, the articles and the table of old command numbers; and
// the first start's derivation of the regional settings from WIN.INI.
#pragma once

#include <array>

#include "windows.h"

constexpr int kNoiseWordListCapacity = 1600;
constexpr int kCollationTableSize = 224;
constexpr int kArticleListSize = 59;  // 58 characters and the NUL
constexpr int kLegacyCommandCount = 123;

// Words separated by one blank; used for files without a list of their own.
extern char NoiseWordList[kNoiseWordListCapacity];
// True when "LIFO" begins with "1": the index candidates step backwards.
extern BOOL LifoOrder;
// The sort rank (1..224) of each character 32..255 at index code - 32; all
// zero when no collation is in use.
extern std::array<BYTE, kCollationTableSize> CollationTable;
// Upper-cased, blank-separated articles skipped at the start of sort keys.
extern char ArticleList[kArticleListSize];
// The CommandId of each command number that files of version 300 and older
// store in menu-command hyperlinks.
extern std::array<WORD, kLegacyCommandCount> LegacyCommandTable;

// First start only: WIN.INI [Intl] gives "Example money", "CM" and the
// three [File Defaults] date keys of the settings file.
void DeriveIntlSettings();
void LoadNumberDateFormats();
void LoadNoiseWords();
void LoadSortTable();
void LoadArticles();
void BuildLegacyCommandTable();
