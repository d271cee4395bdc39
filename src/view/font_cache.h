// The font caches of the screen and the printer as start-up and shutdown
// handle them: two zero-filled global blocks of 55,146 bytes, allocated at
// start and freed at shutdown after their fonts are deleted. The cache's
// slots and the fonts in them come with the renderer; until then the
// blocks hold no font.
#pragma once

#include "wintypes.h"

constexpr DWORD kFontCacheSize = 55146;

extern HGLOBAL ScreenFontCache;
extern HGLOBAL PrinterFontCache;

// Deletes the fonts of the cache's slots in order until the first empty
// slot, at most 100.
void DeleteCachedFonts(HGLOBAL cache);
