// The font caches (see font_cache.h).
#include "view/font_cache.h"

HGLOBAL ScreenFontCache;
HGLOBAL PrinterFontCache;

void DeleteCachedFonts(HGLOBAL) {}
