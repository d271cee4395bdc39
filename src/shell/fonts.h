// The font lists: one program-wide table of the screen's font faces, 250
// FontListEntry records of 50 bytes in one block allocated zero-filled at
// start, each with the set of point sizes its face offers. The toolbar
// fills it once when it is made (EnumFontFaces); the default font is an
// index into it ("Font Index"), and the file engine, the font cache and
// the toolbar's face and size lists read it. The order of faces is the
// system's enumeration order; nothing sorts the table.
//
// FontListEntry (50 bytes):
//   0   1   character set (lfCharSet of the enumerated font)
//   1   1   pitch and family (lfPitchAndFamily)
//   2   32  face name, NUL-terminated
//   34  4   size bits for 1 to 32 points: bit s-1 stands for s points
//   38  4   size bits for 33 to 64 points: bit s-33
//   42  4   size bits for 65 to 96 points: bit s-65
//   46  4   size bits for 97 to 127 points: bit s-97
#pragma once

#include <array>

#include "windows.h"

constexpr DWORD kFaceTableEntries = 250;
constexpr DWORD kFaceTableEntrySize = 50;
constexpr DWORD kFaceTableSize = kFaceTableEntries * kFaceTableEntrySize;
constexpr int kFaceNameSize = 32;

struct [[gnu::packed]] FontListEntry {
  BYTE charSet;
  BYTE pitchAndFamily;
  char faceName[kFaceNameSize];
  DWORD sizeBits[4];
};
static_assert(sizeof(FontListEntry) == kFaceTableEntrySize);

// 0 until start-up allocates it.
extern HGLOBAL FaceTable;
// The number of entries in use, from index 0 (0 to 250).
extern int FaceCount;
// The index of the default font ("Font Index"); 0 when no face matched.
extern int DefaultFontIndex;
// 32 masks, entry i = 1 << i, for the point-size sets (filled at start).
extern std::array<DWORD, 32> SizeBitMasks;

void FillSizeBitMasks();

// Enumerates every face of the window's screen DC (the screen's while the
// frame is still being made) into the face table.
void EnumFontFaces(HWND window);
// Clears the entry's sizes and collects the sizes of its face.
void EnumFontSizes(HWND window, int entry);
// The enumeration callback: lParam 0 collects faces, 1 sizes. Not 0 goes
// on, 0 stops.
int ENUMFUNC(const LOGFONT* logFont, const TEXTMETRIC* metrics, int fontType, LPARAM lParam);

// A copy of the entry at `index`; all zero outside the table.
FontListEntry FaceTableEntry(int index);
// The last of the first `limit` entries whose face name equals `face`
// (case-sensitive); `fallback` when none does.
int FindFaceIndex(LPCSTR face, int limit, int fallback);
// Whether the entry lists `points` (1 to 127).
bool FaceHasSize(const FontListEntry& entry, int points);
