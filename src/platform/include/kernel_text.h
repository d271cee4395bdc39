// Text services of the KERNEL and USER families that work on Windows-1252
// ("ANSI") bytes: the ANSI <-> OEM (code page 850) conversion, the ANSI case
// tables and character classes, the lstr* string functions and wsprintf.
//
// Text inside the system is Windows-1252, one byte per character. The case
// tables are those of Windows 3.1: a-z and 0xE0..0xFE (except the division
// sign 0xF7) are lower-case letters whose upper-case form is 0x20 below;
// 0xDF (sharp s) and 0xFF (y with diaeresis) have no upper-case form.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string_view>

#include "wintypes.h"

// --- ANSI <-> OEM -----------------------------------------------------------
// Convert a NUL-terminated text; `src` and `dst` may be the same buffer (the
// conversion is then in place). The terminating NUL is copied. Returns TRUE,
// or FALSE when a pointer is NULL.
BOOL AnsiToOem(LPCSTR src, LPSTR dst);
BOOL OemToAnsi(LPCSTR src, LPSTR dst);

// Convert exactly `length` bytes (NULs included, nothing appended); the
// buffers may be the same. A length of 0 converts nothing.
void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT length);
void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT length);

// --- Case and character classes -----------------------------------------------
// AnsiUpper/AnsiLower convert a NUL-terminated text in place and return it.
// As in Windows, a "pointer" whose value is below 0x10000 is a single
// character in its low byte: the converted character comes back the same
// way, e.g. (BYTE)(UINT_PTR)AnsiUpper((LPSTR)(UINT_PTR)(BYTE)c).
LPSTR AnsiUpper(LPSTR text);
LPSTR AnsiLower(LPSTR text);
// Convert `length` bytes in place; returns `length`.
UINT AnsiUpperBuff(LPSTR text, UINT length);
UINT AnsiLowerBuff(LPSTR text, UINT length);

// The next and the previous character of a Windows-1252 text (one byte
// each): AnsiNext does not step past the terminating NUL, AnsiPrev not
// before `start`.
LPSTR AnsiNext(LPCSTR current);
LPSTR AnsiPrev(LPCSTR start, LPCSTR current);

BOOL IsCharAlpha(char c);
BOOL IsCharAlphaNumeric(char c);
BOOL IsCharUpper(char c);
BOOL IsCharLower(char c);

// --- Strings ----------------------------------------------------------------
// A NULL text counts as empty; lstrcpy/lstrcat with a NULL destination do
// nothing and return NULL.
int lstrlen(LPCSTR text);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
// Copies at most count - 1 bytes and always ends the copy with a NUL (for
// count >= 1); count <= 0 writes nothing.
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int count);
LPSTR lstrcat(LPSTR dst, LPCSTR src);
// Negative, zero or positive. lstrcmp compares the bytes; lstrcmpi compares
// them after folding both texts to lower case with the ANSI table, so "Ä"
// equals "ä". Texts are ordered by byte value, not by a language's
// collation.
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);

// --- wsprintf ----------------------------------------------------------------
// The Windows formatting subset: %d %i %u %x %X %c %s and the l (32-bit) and
// h (16-bit) forms, the flags '-', '0' and '#' (0x/0X before hex), a width, a
// precision (the minimum digit count of a number, the maximum length of a
// string) and %%. There is no floating point and no '*'; a character after
// '%' that is not a known type is copied as it is. The output, with its NUL,
// is at most 1024 bytes, as in Windows; the result is the number of bytes
// stored without the NUL.
//
// Arguments: %d %i %u %x %X %c take an int/UINT, %ld %lu %lx take a 32-bit
// LONG/DWORD (not a 64-bit long), %s a char pointer (NULL prints "(null)").
constexpr std::size_t kWsprintfLimit = 1024;
int wsprintf(LPSTR buffer, LPCSTR format, ...);
int wvsprintf(LPSTR buffer, LPCSTR format, va_list args);

namespace platform {

// One character through the tables above.
BYTE AnsiToOemChar(BYTE c);
BYTE OemToAnsiChar(BYTE c);
BYTE AnsiUpperChar(BYTE c);
BYTE AnsiLowerChar(BYTE c);

// The wsprintf formats into a buffer of `size` bytes (size 0 writes
// nothing), for callers whose buffers are smaller than 1024 bytes: the
// output is cut to size - 1 bytes and ends with a NUL. Returns the bytes
// stored without the NUL.
int FormatBounded(LPSTR buffer, std::size_t size, LPCSTR format, ...);
int FormatBoundedV(LPSTR buffer, std::size_t size, LPCSTR format, va_list args);

// DOS wildcard matching of a file name without regard to case: '*' and
// '?', and "*.*" or "NAME.*" also match a name without an extension.
bool MatchDosWildcard(std::string_view pattern, std::string_view name);

}  // namespace platform
