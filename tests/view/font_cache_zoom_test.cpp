// Tests of the font cache (keys, the flush of a full cache, links sharing
// the slot of bold underlined text), the colour mapping, the zoom clamps
// and the "ZOOM" dialog.
#include <gtest/gtest.h>

#include <functional>

#include "support/dialog_script.h"
#include "view/colours_zoom.h"
#include "view/font_cache.h"
#include "view/render_test_support.h"

namespace {

// Checks that fonts are cached under their format key, that a full cache or a zoom empties it, and
// that zoom and unit conversions give exact numbers. CachedFormatFont returns the slot of a key
// and makes the font when it is missing; FindCachedFont merely looks, so it shows what was
// dropped. Resolution and ZoomPercent are globals shared by the tests, which is why several end by
// putting 100 percent or 96 dpi back.
class FontCacheTest : public render_test::RenderFixture {};

TEST_F(FontCacheTest, TheHundredthFontEmptiesTheCacheAndLandsInSlotZero) {
  for (int i = 0; i < kFontCacheFontSlots; ++i) {
    FontKey key{0, static_cast<BYTE>(8 + i), 0, 0, 0, 0, 0};
    EXPECT_EQ(CachedFormatFont(dc_, key, false), i);
  }
  FontKey first{0, 8, 0, 0, 0, 0, 0};
  EXPECT_EQ(FindCachedFont(first), 0);
  // Differs from `first` in the bold field alone, which makes it a new key. With the font slots
  // all taken, the cache is emptied before it is stored.
  FontKey hundredth{0, 8, 1, 0, 0, 0, 0};
  EXPECT_EQ(CachedFormatFont(dc_, hundredth, false), 0);
  EXPECT_EQ(FindCachedFont(first), kFontCacheMiss);
  EXPECT_EQ(FindCachedFont(FontKey{0, 50, 0, 0, 0, 0, 0}), kFontCacheMiss);
  EXPECT_FALSE(CachedFontSlot(1).font);
  // The miss value is also accepted as a slot number and yields a slot without a font.
  EXPECT_FALSE(CachedFontSlot(kFontCacheMiss).font);
}

TEST_F(FontCacheTest, ALinkSharesTheSlotOfBoldUnderlinedText) {
  FontKey plain{0, 12, 0, 0, 0, 0, 0};
  // The link flag turns the key into bold and underlined, so nothing is stored under the plain
  // key.
  int link = CachedFormatFont(dc_, plain, true);
  FontKey boldUnderlined{0, 12, 1, 0, 1, 0, 0};
  EXPECT_EQ(CachedFormatFont(dc_, boldUnderlined, false), link);
  EXPECT_EQ(FindCachedFont(plain), kFontCacheMiss);
}

TEST_F(FontCacheTest, SlotsHoldTheFontsMetricsAndWidths) {
  int slot = CachedFormatFont(dc_, FontKey{0, 20, 0, 0, 0, 0, 0}, false);
  const FontCacheSlot& s = CachedFontSlot(slot);
  EXPECT_GT(s.height, 20);
  EXPECT_EQ(s.lineHeight, s.height + s.externalLeading);
  EXPECT_GT(s.widths['W'], s.widths['i']);
  int small = CachedFormatFont(dc_, FontKey{0, 20, 0, 0, 0, 0, 1}, false);
  EXPECT_LT(CachedFontSlot(small).height, s.height);
}

TEST_F(FontCacheTest, AZoomFlushesEveryFontAndTheNextUseRebuildsIt) {
  FontKey key{0, 10, 0, 0, 0, 0, 0};
  int slot = CachedFormatFont(dc_, key, false);
  SHORT before = CachedFontSlot(slot).height;
  ApplyZoom(200);
  EXPECT_EQ(LogPixelsY, 192);
  EXPECT_FALSE(CachedFontSlot(slot).font);
  EXPECT_EQ(FindCachedFont(key), kFontCacheMiss);
  int again = CachedFormatFont(dc_, key, false);
  EXPECT_EQ(again, 0);
  EXPECT_GT(CachedFontSlot(again).height, before);
  ApplyZoom(33);
  // 96 * 33 / 100 is 31.68 and is cut, not rounded.
  EXPECT_EQ(LogPixelsY, 31);
  ApplyZoom(100);
}

TEST(ColourTest, ColourIndexesAreClampedToTheTable) {
  // Indexes count from 1 and entries from 0: index 16 is entry 15. Index 0 is raised to 1, and 17
  // is lowered to 16.
  EXPECT_EQ(ColourOfIndex(0), RGB(0, 0, 0));
  EXPECT_EQ(ColourOfIndex(1), RGB(0, 0, 0));
  EXPECT_EQ(ColourOfIndex(3), RGB(0, 128, 0));
  EXPECT_EQ(ColourOfIndex(16), RGB(255, 255, 255));
  EXPECT_EQ(ColourOfIndex(17), RGB(255, 255, 255));
  EXPECT_EQ(ColourTable[0].commandId, 5301);
  EXPECT_EQ(ColourTable[15].commandId, 5316);
  EXPECT_EQ(ColourOfEntry(15), RGB(255, 255, 255));
}

TEST(ZoomTest, TheZoomCommandsClampAsTheyAlwaysHave) {
  struct Case {
    int from, in, out;
  };
  // Steps are 25 percent. Zooming in is capped at 600, as 590 + 25 = 615 shows; zooming out is
  // held between 15 and 200, so 400 - 25 = 375 gives 200.
  const Case cases[] = {{100, 125, 75}, {590, 600, 200}, {600, 600, 200}, {400, 425, 200},
                        {30, 55, 15},   {15, 40, 15},    {200, 225, 175}, {5, 30, 15}};
  for (const Case& c : cases) {
    EXPECT_EQ(ZoomedIn(c.from), c.in) << c.from;
    EXPECT_EQ(ZoomedOut(c.from), c.out) << c.from;
  }
}

TEST(ConversionTest, PointsAndPixels) {
  LogPixelsX = LogPixelsY = ScreenPixelsX = ScreenPixelsY = 96;
  EXPECT_EQ(PointsToFontHeight(HDC(), 12), -16);
  EXPECT_EQ(PointsToFontHeight(HDC(), 0), 0);
  EXPECT_EQ(PointsToPixelsX(HDC(), 24), -32);
  EXPECT_EQ(PixelsToPoints(HDC(), 16, 0), 12);
  EXPECT_EQ(PixelsToPoints(HDC(), 13, 0), 10);  // 9.75 rounds up
  EXPECT_EQ(ScreenPixelsToPointsY(HDC(), 30, 10), 15);
  LogPixelsY = 192;
  // 32 * 72 / 96 = 24: the screen resolution counts here, not the zoomed LogPixelsY, which would
  // give 12.
  EXPECT_EQ(ScreenPixelsToPointsY(HDC(), 32, 0), 24);
  LogPixelsY = 96;
}

class ZoomDialogTest : public render_test::RenderFixture {
 protected:
  // What a click on a radio button of the group does.
  static std::function<void(HWND)> Choose(int id) {
    return [id](HWND dialog) { CheckRadioButton(dialog, 104, 109, id); };
  }
  template <typename Configure>
  int Run(Configure configure) {
    // The script must be registered before RunZoomDialog, which returns after the box has been
    // closed.
    support::ScriptedDialogs dialogs;
    configure(dialogs.On("ZOOM"));
    return RunZoomDialog(HWND());
  }
};

TEST_F(ZoomDialogTest, ACustomEntryIsBoundedAndAPresetWins) {
  struct Case {
    const char* text;
    int expected;
  };
  // Button 109 takes its value from field 110, bounded to 15 to 600. Digits count up to the first
  // other character, so "85%" is 85, while "abc" has none and ends at the lower bound.
  const Case cases[] = {{"140", 140}, {"abc", 15}, {"7", 15}, {"1000", 600}, {"85%", 85}};
  for (const Case& c : cases) {
    ZoomPercent = 100;
    EXPECT_EQ(Run([&](support::DialogScript& d) { d.Do(Choose(109)).SetText(110, c.text).Press(IDOK); }), 1);
    EXPECT_EQ(ZoomPercent, c.expected) << c.text;
  }
  ZoomPercent = 140;
  EXPECT_EQ(Run([](support::DialogScript& d) { d.Do(Choose(107)).Press(IDOK); }), 1);
  EXPECT_EQ(ZoomPercent, 50);
  EXPECT_EQ(LogPixelsY, 48);
  ApplyZoom(100);
}

TEST_F(ZoomDialogTest, TheDialogShowsTheZoomInForceAndCancelChangesNothing) {
  ZoomPercent = 75;
  // -1 is no button state, so a script that never ran cannot pass.
  int checked106 = -1;
  EXPECT_EQ(Run([&](support::DialogScript& d) {
              d.Read([&](const support::DialogView& v) { checked106 = v.Control(106)->check; })
                  .Press(IDCANCEL);
            }),
            0);
  EXPECT_EQ(checked106, BST_CHECKED);
  EXPECT_EQ(ZoomPercent, 75);
  ZoomPercent = 130;
  std::string custom;
  Run([&](support::DialogScript& d) {
    d.Read([&](const support::DialogView& v) { custom = v.Text(110); }).Press(IDCANCEL);
  });
  EXPECT_EQ(custom, "130");
}

}  // namespace
