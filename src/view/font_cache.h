// The font caches of the screen and the printer. Every font the renderer
// builds is kept in a slot of the current cache together with its metrics
// and the advance width of each character code, so that text is measured
// by adding cached widths and never by asking GDI.
//
// A cache is 101 slots; slots 0 to 98 hold fonts in an unbroken run from
// slot 0 (fonts are added at the first empty slot and only ever removed
// all at once), slots 99 and 100 are never filled, and slot 100 is the
// answer of a lookup that finds nothing. Both caches are zero-filled
// global blocks made at start-up and freed at shutdown after their fonts
// are deleted; printing makes the printer cache current while it measures
// and draws pages, so screen and printer fonts never mix.
#pragma once

#include <array>

#include "wintypes.h"
#include "windows.h"

struct FontCacheSlot {
  HFONT font;  // 0 marks an empty slot
  BYTE pointSize;
  BYTE face;  // index into the font lists' face table
  BYTE bold;
  BYTE italic;
  BYTE underline;
  BYTE strikeOut;
  BYTE script;  // 0 normal, 1 superscript, 2 subscript
  SHORT ascent;
  SHORT descent;
  SHORT height;
  SHORT externalLeading;
  SHORT internalLeading;
  SHORT lineHeight;  // height + external leading
  std::array<SHORT, 256> widths;  // advance widths less the overhang
};

constexpr int kFontCacheSlots = 101;
constexpr int kFontCacheFontSlots = 99;  // 0..98
constexpr int kFontCacheMiss = 100;

struct FontCache {
  std::array<FontCacheSlot, kFontCacheSlots> slots;
};

constexpr DWORD kFontCacheSize = 55146;
static_assert(sizeof(FontCache) <= kFontCacheSize);

extern HGLOBAL ScreenFontCache;
extern HGLOBAL PrinterFontCache;
// The cache that lookups, additions and zoom flushes act on; 0 means the
// screen cache. Printing sets it to PrinterFontCache while it runs.
extern HGLOBAL CurrentFontCache;

// The seven bytes a font is cached by.
struct FontKey {
  BYTE face = 0;
  BYTE pointSize = 0;
  BYTE bold = 0;
  BYTE italic = 0;
  BYTE underline = 0;
  BYTE strikeOut = 0;
  BYTE script = 0;
};

// The first slot whose key equals `key`, scanning from 0 up to the first
// empty slot or slot 98; kFontCacheMiss (whose font is always 0) when none.
int FindCachedFont(const FontKey& key);
// Stores a new font at the first empty slot (emptying the whole cache
// first when slots 0..98 are taken) with its widths and metrics measured
// on `dc`; the font selected in `dc` before stays selected. Returns the
// slot.
int AddCachedFont(HDC dc, HFONT font, const FontKey& key);
// The slot's contents (slot 100 for an index outside 0..100).
const FontCacheSlot& CachedFontSlot(int slot);

// Builds or finds the font of a format state and selects it into `dc`:
// a hyperlink forces bold and underline into the key. Returns the slot.
int SelectFormatFont(HDC dc, FontKey key, bool hyperlink);
// Finds or builds the font without leaving it selected.
int CachedFormatFont(HDC dc, FontKey key, bool hyperlink);

// Deletes the fonts of the current cache's slots from 0 while they hold
// one and leaves the keys, so every font is rebuilt on its next use.
void FlushCurrentFontCache();
// Deletes the fonts of the cache's slots in order until the first empty
// slot, at most 100 (shutdown).
void DeleteCachedFonts(HGLOBAL cache);
