// Small routines on bytes and texts shared by the file engine, the dates
// and the search engine: the program's own case folding (which also turns
// control characters into blanks), the conversion of DOS record text to the
// Windows character set, the bounded copy of a record head with its text,
// the record scrambling and the drive test of the file engine.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "wintypes.h"

// One result per byte value: a-z and 224-255 to upper case (so 247 becomes
// 215 and 255 becomes 223), control characters other than ESC (27) to a
// blank, 0 stays 0. The word index files were built with exactly this
// folding, so it must not follow the ANSI case tables.
extern const std::array<BYTE, 256> CaseFoldTable;

// The value with its low byte folded through CaseFoldTable; the high byte
// is kept.
WORD UpperChar(WORD value);

// Folds every byte of the NUL-terminated text in place.
void UpperString(LPSTR text);

// Converts the text of a DOS-format record in place from the OEM character
// set (CP850) to Windows-1252. `record` holds the record from its 9-byte
// head on; the walk ends at a byte 0 or 1 or at the end of the span, and an
// ESC pair is stepped over whole but never over the end of the text.
void OemToAnsiRecordText(std::span<BYTE> record);

// Copies n bytes from `source`, then the NUL-terminated text that follows
// them with its NUL, into `dest`. The copy is bounded by both spans: a text
// that does not fit is cut and still terminated (when dest has room for the
// NUL at all). Returns the length of the copied text without its NUL.
WORD CopyFromLinear(std::span<const BYTE> source, std::span<BYTE> dest, WORD n);

// XORs byte i of the buffer with the low 8 bits of key + i; the same call
// scrambles and unscrambles. Returns key + n, the key of the bytes that
// follow.
DWORD XorScramble(std::span<BYTE> buffer, DWORD key);
inline DWORD XorScramble(BYTE* buffer, WORD n, DWORD key) {
  return XorScramble(std::span<BYTE>(buffer, n), key);
}

// The drive counts as ready; no test is made. Always 0.
int CheckDriveReady(char driveLetter);
