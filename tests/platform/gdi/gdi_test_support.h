// Helpers of the GDI tests: a memory DC over a fresh bitmap, pixel rows as
// strings, and a guard that drops every GDI object after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "windows.h"
#include "platform/gdi/gdi_internal.h"

namespace gditest {

// A memory DC with a bitmap of `planes` x `bits` selected, filled white.
struct MemDC {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  MemDC(int w, int h, int planes = 1, int bits = 24) {
    dc = CreateCompatibleDC(HDC());
    bitmap = CreateBitmap(w, h, static_cast<UINT>(planes), static_cast<UINT>(bits), nullptr);
    old = SelectObject(dc, bitmap);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
  }
  ~MemDC() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  MemDC(const MemDC&) = delete;
  MemDC& operator=(const MemDC&) = delete;
  operator HDC() const { return dc; }

  // One row as characters: '#' black, '.' white, '?' anything else.
  std::string Row(int y, int width) const {
    std::string s;
    for (int x = 0; x < width; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      s += c == RGB(0, 0, 0) ? '#' : (c == RGB(255, 255, 255) ? '.' : '?');
    }
    return s;
  }
};

class GdiTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::gdi::ResetGdi(); }
};

}  // namespace gditest
