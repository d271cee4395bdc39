// A fixture for the renderer's tests: swap memory and a line table for the
// display lines, a memory device context, the screen resolution of 96
// pixels per inch at zoom 100, and fonts with fixed metrics seeded into the
// font cache so that layout arithmetic is exact.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "store/linestore.h"
#include "store/swap_test_support.h"
#include "view/colours_zoom.h"
#include "view/docwindow.h"
#include "view/font_cache.h"
#include "view/line_layout.h"

namespace render_test {

// What a test line holds.
struct LineSpec {
  std::string text;
  std::vector<FormatRun> runs;
  std::vector<TabStop> tabs;
  LineAttributes attributes{};
};

// Attributes of a plain left-aligned 10-point line between the margins 0
// and 96 (six inches), black on white.
inline LineAttributes PlainAttributes() {
  LineAttributes a{};
  a.colour = 1;
  a.background = 16;
  a.size = 10;
  a.alignment = 2;
  a.rightMargin = 96;
  a.spacing = 2;
  return a;
}

inline void FillBuffer(LineBuffer* b, const LineSpec& spec) {
  std::memset(b->text, 0, sizeof b->text);
  std::strncpy(b->text, spec.text.c_str(), sizeof b->text - 1);
  b->textLength = static_cast<BYTE>(std::min<std::size_t>(spec.text.size(), 255));
  std::memset(b->runs, 0, sizeof b->runs);
  for (std::size_t i = 0; i < spec.runs.size() && i < kMaxRuns; ++i) b->runs[i] = spec.runs[i];
  b->runCount = static_cast<BYTE>(std::min<std::size_t>(spec.runs.size(), kMaxRuns));
  std::memset(b->tabs, 0, sizeof b->tabs);
  for (std::size_t i = 0; i < spec.tabs.size() && i < kMaxTabStops; ++i) b->tabs[i] = spec.tabs[i];
  b->tabCount = static_cast<BYTE>(spec.tabs.size());
  b->attributes = spec.attributes;
}

// A visible popup window of the program instance over `proc`, its class
// registered for it; DestroyTestWindow removes both.
inline HWND MakeTestWindow(LPCSTR className, WNDPROC proc, int width, int height) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = platform::ProgramInstance();
  wc.lpszClassName = className;
  RegisterClass(&wc);
  return CreateWindow(className, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, HWND(), HMENU(),
                      platform::ProgramInstance(), nullptr);
}
inline void DestroyTestWindow(HWND hwnd, LPCSTR className) {
  DestroyWindow(hwnd);
  UnregisterClass(className, platform::ProgramInstance());
}

class RenderFixture : public swap_test::SwapFixture {
 protected:
  void SetUp() override {
    SwapFixture::SetUp();
    Start();
    gNewLineDefaults = NewLineDefaults{};
    DiscardLineChanges = FALSE;
    LastLine = 0;
    ASSERT_TRUE(CreateLineTable());
    ScreenFontCache = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kFontCacheSize);
    CurrentFontCache = HGLOBAL();
    LogPixelsX = LogPixelsY = ScreenPixelsX = ScreenPixelsY = 96;
    ZoomPercent = 100;
    HorizontalOrigin = -20;
    TopLine = 0;
    TopStripHeight = 0;
    TabOriginX = 0;
    dc_ = CreateCompatibleDC(HDC());
    bitmap_ = CreateCompatibleBitmap(dc_, 640, 200);
    oldBitmap_ = SelectObject(dc_, bitmap_);
  }

  void TearDown() override {
    TopStripHeight = 0;
    TopLine = 0;
    HorizontalOrigin = -20;
    SelectObject(dc_, oldBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    DeleteCachedFonts(ScreenFontCache);
    GlobalFree(ScreenFontCache);
    ScreenFontCache = HGLOBAL();
    FreeAllLines();
    FreeLineTable();
    SwapFixture::TearDown();
  }

  // A font for `key` in the cache whose every character is `width` pixels
  // wide, with the given ascent, descent and external leading.
  int SeedFont(FontKey key, int width, int ascent, int descent, int leading = 0,
               bool hyperlink = false) {
    int slot = CachedFormatFont(dc_, key, hyperlink);
    auto& s = const_cast<FontCacheSlot&>(CachedFontSlot(slot));
    s.widths.fill(static_cast<SHORT>(width));
    s.ascent = static_cast<SHORT>(ascent);
    s.descent = static_cast<SHORT>(descent);
    s.height = static_cast<SHORT>(ascent + descent);
    s.externalLeading = static_cast<SHORT>(leading);
    s.lineHeight = static_cast<SHORT>(ascent + descent + leading);
    return slot;
  }

  // Appends lines; LastLine becomes the index of the last.
  void AddLines(std::initializer_list<LineSpec> specs) {
    for (const LineSpec& spec : specs) {
      int index = count_++;
      LastLine = index;
      ASSERT_TRUE(AppendLine());
      LineBuffer* b = LockLine(index);
      ASSERT_NE(b, nullptr);
      FillBuffer(b, spec);
      UnlockLine(index);
    }
  }

  HDC dc_{};
  HBITMAP bitmap_{};
  HGDIOBJ oldBitmap_{};
  int count_ = 0;
};

}  // namespace render_test
