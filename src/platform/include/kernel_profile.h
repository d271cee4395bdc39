// Profile (INI) files: the Windows profile functions over text files of
// "[section]" headers and "key=value" lines.
//
// The rules are those of Windows: a file name without a directory means the
// Windows directory (found there without regard to case); other names go
// through the path function. Sections and keys are compared without regard
// to case and to surrounding blanks; a missing file, section or key gives
// the default; values are trimmed, and one pair of matching quotes around a
// value is removed. Nothing is cached: every call reads the file, so a
// write is visible to the next read. Writing keeps every other line of the
// file byte for byte, with its own line ending; new lines get the file's
// line ending, CR LF in a new file.
//
// Texts go in and out in Windows-1252. A file is read in the encoding it is
// found in: well-formed UTF-8 (plain ASCII included) is UTF-8, anything
// else Windows-1252; a rewrite keeps that encoding (and a UTF-8 byte-order
// mark), and a new file is UTF-8. Only regular files are read or written:
// a FIFO, a device or a directory under the name gives the defaults.
//
// WIN.INI (GetProfileString and friends, or the bare name "WIN.INI") is the
// file of that name in the Windows directory. While no such file exists,
// its [intl] section is made from the Linux locale.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wintypes.h"

// Copies the value (or the default) into `buffer` of `size` bytes, cut to
// size - 1 bytes, and returns the bytes copied without the NUL. A NULL key
// lists the keys of the section, a NULL section the sections of the file:
// each name ends with a NUL and the list with one more; a list that does
// not fit is cut and still ends with two NULs, and the result is size - 2.
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR fileName);
// The leading decimal digits of the value (with a leading minus); a value
// without digits reads as 0; a missing or empty value gives the default.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
// Writes "key=value", creating the file and the section as needed. A NULL
// value deletes the key, a NULL key the whole section. A value is cut at a
// line break; a key or section name that cannot be stored (empty, or with a
// line break, a key with '=' or starting with '[' or ';', a section with
// ']') is refused. Returns FALSE when the file cannot be written.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);

namespace platform {

// One value from a profile file given by its native (UTF-8, POSIX) path,
// without the path function: the path function itself reads its drive map
// with it. Empty when the file, section or key is missing.
std::optional<std::string> ReadProfileValueAt(const std::string& nativePath,
                                              const std::string& section, const std::string& key);

// What the [intl] section is made from, as the C library's locale gives it
// (texts in UTF-8). Empty texts are facts the locale does not give.
struct LocaleFacts {
  std::string decimal;
  std::string thousands;
  std::string currency;
  bool currencyFirst = true;
  bool currencySpace = false;
  int currencyDigits = 2;
  std::string dateFormat;  // strftime form, e.g. "%d.%m.%Y"
  std::string timeFormat;  // strftime form, e.g. "%H:%M:%S"
  std::string am;
  std::string pm;
  bool metric = true;
  std::string countryCode;  // international dialling prefix, e.g. "49"
  std::string countryName;
  std::string language;  // three-letter code, e.g. "deu"
};

// The facts of a locale by name ("" is the environment's locale, as
// LANG/LC_ALL name it); the "C" locale's facts when it is not installed.
LocaleFacts ReadLocaleFacts(const std::string& localeName);

// The [intl] keys and their Windows-1252 values made from the facts
// (sDecimal, sThousand, sCurrency, iCurrency, sShortDate, iDate, sLongDate,
// iTime, s1159, s2359, sList, iMeasure, ...). A key whose fact is missing
// is left out, so that the caller's default applies.
std::vector<std::pair<std::string, std::string>> IntlFromLocale(const LocaleFacts& facts);

// The [intl] values that WIN.INI shows while it does not exist: those of the
// environment's locale (or the one a test set), read afresh on every call.
std::vector<std::pair<std::string, std::string>> CurrentIntlValues();

namespace testing {
// Make [intl] from this locale instead of the environment's ("" restores
// the environment's).
void SetIntlLocale(const std::string& localeName);
}  // namespace testing

}  // namespace platform
