// The font caches (see font_cache.h).
#include "view/font_cache.h"

#include <cstring>

#include "shell/fonts.h"
#include "view/colours_zoom.h"

// Builds a font the first time a format needs it and keeps it, with its metrics and character
// widths, in a fixed table of slots. CachedFormatFont searches by key and on a miss creates the
// font and passes it to AddCachedFont, which measures and stores it. Lookups, additions and
// flushes reach the table through Current(), so changing CurrentFontCache redirects them at once.
// A slot number belongs to the cache that was current when it was returned, and goes stale once
// that cache is flushed or overflows.
HGLOBAL ScreenFontCache;
HGLOBAL PrinterFontCache;
HGLOBAL CurrentFontCache;

namespace {

// Used only while start-up has not made the caches (tests of single
// pieces); it follows the same rules.
FontCache gStandInCache;

// The cache blocks are fixed-size and never discardable, so the address of
// a lock stays valid after the unlock; the lock is only taken to reach it.
FontCache* CacheOf(HGLOBAL block) {
  if (!block) return &gStandInCache;
  void* p = GlobalLock(block);
  if (!p) return &gStandInCache;
  GlobalUnlock(block);
  return static_cast<FontCache*>(p);
}

FontCache* Current() { return CacheOf(CurrentFontCache ? CurrentFontCache : ScreenFontCache); }

bool KeyEquals(const FontCacheSlot& s, const FontKey& k) {
  return s.pointSize == k.pointSize && s.face == k.face && s.bold == k.bold &&
         s.italic == k.italic && s.underline == k.underline && s.strikeOut == k.strikeOut &&
         s.script == k.script;
}

// The face table entry's character set, pitch and family and name.
void FillFace(LOGFONT& lf, BYTE face) {
  if (!FaceTable || face >= kFaceTableEntries) return;
  const BYTE* table = static_cast<const BYTE*>(GlobalLock(FaceTable));
  if (!table) return;
  const BYTE* entry = table + static_cast<DWORD>(face) * kFaceTableEntrySize;
  lf.lfCharSet = entry[0];
  lf.lfPitchAndFamily = entry[1];
  std::memcpy(lf.lfFaceName, entry + 2, sizeof lf.lfFaceName - 1);
  lf.lfFaceName[sizeof lf.lfFaceName - 1] = 0;
  GlobalUnlock(FaceTable);
}

}  // namespace

int FindCachedFont(const FontKey& key) {
  const FontCache* c = Current();
  for (int i = 0; i < kFontCacheFontSlots; ++i) {
    const FontCacheSlot& s = c->slots[static_cast<std::size_t>(i)];
    // The font is tested before the key: a flush leaves the old keys behind, and a key match alone
    // would return a slot without a font.
    if (!s.font) break;
    if (KeyEquals(s, key)) return i;
  }
  return kFontCacheMiss;
}

int AddCachedFont(HDC dc, HFONT font, const FontKey& key) {
  FontCache* c = Current();
  int slot = -1;
  for (int i = 0; i < kFontCacheFontSlots; ++i)
    if (!c->slots[static_cast<std::size_t>(i)].font) {
      slot = i;
      break;
    }
  // With all 99 slots taken, the next new key deletes every font, clears the block and goes into
  // slot 0; slot numbers handed out earlier are stale from here on.
  if (slot < 0) {
    for (int i = 0; i < kFontCacheMiss; ++i)
      if (HFONT f = c->slots[static_cast<std::size_t>(i)].font) DeleteObject(f);
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    slot = 0;
  }
  FontCacheSlot& s = c->slots[static_cast<std::size_t>(slot)];
  s.font = font;
  s.pointSize = key.pointSize;
  s.face = key.face;
  s.bold = key.bold;
  s.italic = key.italic;
  s.underline = key.underline;
  s.strikeOut = key.strikeOut;
  s.script = key.script;

  HGDIOBJ old = SelectObject(dc, font);
  int widths[256] = {};
  if (!GetCharWidth(dc, 0, 255, widths)) {
    for (int ch = 0; ch < 255; ++ch) {
      char text = static_cast<char>(ch);
      widths[ch] = LOWORD(GetTextExtent(dc, &text, 1));
    }
    widths[255] = 0;
  }
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // Widths are added up along a line, so the overhang must not count once per character: a
  // measured 9 with an overhang of 1 is stored as 8.
  for (int ch = 0; ch < 256; ++ch)
    s.widths[static_cast<std::size_t>(ch)] = static_cast<SHORT>(widths[ch] - tm.tmOverhang);
  s.ascent = static_cast<SHORT>(tm.tmAscent);
  s.descent = static_cast<SHORT>(tm.tmDescent);
  s.height = static_cast<SHORT>(tm.tmHeight);
  s.externalLeading = static_cast<SHORT>(tm.tmExternalLeading);
  s.internalLeading = static_cast<SHORT>(tm.tmInternalLeading);
  s.lineHeight = static_cast<SHORT>(tm.tmHeight + tm.tmExternalLeading);
  if (old) SelectObject(dc, old);
  return slot;
}

const FontCacheSlot& CachedFontSlot(int slot) {
  if (slot < 0 || slot >= kFontCacheSlots) slot = kFontCacheMiss;
  return Current()->slots[static_cast<std::size_t>(slot)];
}

int CachedFormatFont(HDC dc, FontKey key, bool hyperlink) {
  // Forced before the lookup, so a link and text that is already bold and underlined share one
  // slot.
  if (hyperlink) {
    key.bold = 1;
    key.underline = 1;
  }
  int slot = FindCachedFont(key);
  if (CachedFontSlot(slot).font) return slot;
  LOGFONT lf{};
  lf.lfHeight = PointsToFontHeight(dc, key.pointSize);
  lf.lfWeight = key.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = key.italic;
  lf.lfUnderline = key.underline;
  lf.lfStrikeOut = key.strikeOut;
  FillFace(lf, key.face);
  // Raised and lowered text gets two thirds of the height, cut towards zero (-20 gives -13); the
  // key keeps the full point size, and script tells the slots apart.
  if (key.script == 1 || key.script == 2) lf.lfHeight = static_cast<int>(lf.lfHeight / 1.5);
  HFONT font = CreateFontIndirect(&lf);
  if (!font) return kFontCacheMiss;
  return AddCachedFont(dc, font, key);
}

int SelectFormatFont(HDC dc, FontKey key, bool hyperlink) {
  int slot = CachedFormatFont(dc, key, hyperlink);
  if (HFONT f = CachedFontSlot(slot).font) SelectObject(dc, f);
  return slot;
}

namespace {

void DeleteFontsOf(FontCache* c) {
  for (int i = 0; i < kFontCacheMiss; ++i) {
    FontCacheSlot& s = c->slots[static_cast<std::size_t>(i)];
    if (!s.font) break;
    DeleteObject(s.font);
    s.font = HFONT();
  }
}

}  // namespace

void FlushCurrentFontCache() { DeleteFontsOf(Current()); }

void DeleteCachedFonts(HGLOBAL cache) {
  if (cache) DeleteFontsOf(CacheOf(cache));
}
