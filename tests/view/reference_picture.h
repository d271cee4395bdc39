// Comparing what a window shows with a reference picture kept in
// tests/view/reference, for the screenshot checks of the renderer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging.h"
#include "support/headless_session.h"
#include "windows.h"

namespace render_test {

// Compares the window with the reference picture of `name` in `folder`
// (below the source tree; tests/view/reference unless given): a pixel matches when no channel differs by more
// than 64 (anti-aliased glyph edges), and at most 0.05 % of the pixels may
// miss. NOCTIL_UPDATE_REFERENCES=1 writes the picture anew instead. The
// caret is hidden first: whether it shows depends on its blinking.
inline void ExpectLooksLikeReference(HWND hwnd, const std::string& name,
                                     const std::string& folder = "tests/view/reference") {
  HideCaret(hwnd);
  const std::string path = std::string(NOCTIL_SOURCE_DIR) + "/" + folder + "/" + name;
  if (std::getenv("NOCTIL_UPDATE_REFERENCES")) {
    ASSERT_TRUE(support::HeadlessSession::Screenshot(hwnd, path));
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing reference " << path;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HIMAGE image = ImageFromData(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
  ASSERT_GT(image, 0);
  int w = 0, h = 0, bpp = 0;
  HGLOBAL dib = ImageGetDib(image, &w, &h, &bpp);
  ASSERT_TRUE(dib);
  const BYTE* packed = static_cast<const BYTE*>(GlobalLock(dib));
  BITMAPINFOHEADER header{};
  std::memcpy(&header, packed, sizeof header);
  const BYTE* bits = packed + header.biSize;
  const int stride = ((w * 3) + 3) & ~3;
  RECT client{};
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // The screenshot shows the window's top-level window.
  HWND top = hwnd;
  while (GetParent(top)) top = GetParent(top);
  RECT frame{};
  GetWindowRect(top, &frame);
  const int ox = origin.x - frame.left, oy = origin.y - frame.top;
  int misses = 0, total = 0;
  for (int y = 0; y < client.bottom && y + oy < h; ++y)
    for (int x = 0; x < client.right && x + ox < w; ++x) {
      const BYTE* px = bits + static_cast<std::size_t>(h - 1 - (y + oy)) * stride + (x + ox) * 3;
      COLORREF c = support::HeadlessSession::ClientPixel(hwnd, x, y);
      const bool near = std::abs(px[2] - GetRValue(c)) <= 64 && std::abs(px[1] - GetGValue(c)) <= 64 &&
                        std::abs(px[0] - GetBValue(c)) <= 64;
      misses += near ? 0 : 1;
      ++total;
    }
  GlobalUnlock(dib);
  ImageFree(image);
  EXPECT_GT(total, 0);
  EXPECT_LE(misses * 2000, total) << name << ": " << misses << " of " << total
                                  << " pixels differ (after a reviewed change of the sample,"
                                  << " NOCTIL_UPDATE_REFERENCES=1 writes the pictures anew)";
}

}  // namespace render_test
