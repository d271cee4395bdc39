// Paging through a 15,000-line document with the keyboard in the headless
// backend: the time of one Page Down, the repaint of the new page
// included. The document's lines are formatted (fonts, styles, colours,
// tabs and a link on every line).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "search/doc_history.h"
#include "store/linestore.h"
#include "store/swapmem.h"
#include "view/doc_paint.h"
#include "view/docwindow.h"
#include "view/font_cache.h"
#include "view/line_layout.h"
#include "platform/display/display.h"
#include "platform/user/user_input.h"
#include "windows.h"

namespace {

constexpr int kLines = 15000;

LRESULT PaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PaintDocWindow(hwnd);
    return 0;
  }
  if (message == WM_KEYDOWN) return DocWndKeyDown(hwnd, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void FillLine(LineBuffer* b, int index) {
  std::snprintf(b->text, sizeof b->text,
                "Zeile %d: ein formatierter Absatz mit\tTabulator und\tVerweis, dazu Text.", index);
  b->textLength = static_cast<BYTE>(std::strlen(b->text));
  const FormatRun runs[] = {{0, 10, 1},  {6, 10, 0},  {10, 4, 10}, {20, 4, 1},  {25, 11, 1},
                            {36, 11, 0}, {37, 6, 0},  {38, 9, 1},  {48, 5, 14}, {51, 5, 10},
                            {51, 6, 0},  {52, 9, 1},  {52, 17, 1}, {59, 17, 0}};
  std::memcpy(b->runs, runs, sizeof runs);
  b->runCount = sizeof runs / sizeof runs[0];
  b->tabCount = 2;
  b->tabs[0] = TabStop{64, 2};
  b->tabs[1] = TabStop{112, 4};
  LineAttributes& a = b->attributes;
  a.size = 10;
  a.colour = 1;
  a.background = 16;
  a.alignment = 2;
  a.rightMargin = 192;
  a.spacing = 2;
}

class Document {
 public:
  Document() {
    platform::testing::ResetMemoryState();
    platform::display::SetBackend(nullptr);
    platform::testing::ResetUserState();
    Catch(recoveryPoint_);
    InitSwapMemory("/tmp", platform::ProgramInstance(), recoveryPoint_, 0);
    CreateLineTable();
    for (LastLine = 0; LastLine < kLines; ++LastLine) {
      AppendLine();
      FillLine(LockLine(LastLine), LastLine);
      UnlockLine(LastLine);
    }
    LastLine = kLines - 1;
    HitList.count = 0;
    for (int i = 0; i < 100; ++i) HitList.hits[static_cast<std::size_t>(i)] = SearchHit{static_cast<WORD>(i), 10, 5};
    ScreenFontCache = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kFontCacheSize);
    WNDCLASS wc{};
    wc.lpfnWndProc = PaintProc;
    wc.hInstance = platform::ProgramInstance();
    wc.lpszClassName = "BenchPagingWindow";
    RegisterClass(&wc);
    hwnd_ = CreateWindow("BenchPagingWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 1024, HWND(),
                         HMENU(), platform::ProgramInstance(), nullptr);
    CurrentDocWindow = hwnd_;
    TopLine = 0;
    HorizontalOrigin = -20;
    Paint();
  }
  ~Document() {
    CurrentDocWindow = HWND();
    DestroyWindow(hwnd_);
    DeleteCachedFonts(ScreenFontCache);
    GlobalFree(ScreenFontCache);
    ScreenFontCache = HGLOBAL();
    FreeAllLines();
    FreeLineTable();
    ShutdownSwapMemory();
    platform::testing::ResetUserState();
    platform::testing::ResetMemoryState();
  }

  void Paint() {
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
  }
  // One Page Down as the user presses it, with the repaint it causes; at
  // the end of the document the caret goes back to the top.
  void PageDown() {
    SendMessage(hwnd_, WM_KEYDOWN, VK_NEXT, 0);
    UpdateWindow(hwnd_);
  }
  bool AtEnd() const { return CaretLine >= LastLine; }
  void BackToTop() {
    CaretLine = CaretColumn = 0;
    TopLine = 0;
    SelAnchorLine = SelExtentLine = 0;
    SelAnchorColumn = SelExtentColumn = 0;
    Paint();
  }

 private:
  CATCHBUF recoveryPoint_ = {};
  HWND hwnd_{};
};

void BM_PageDown(benchmark::State& state) {
  Document doc;
  for (auto _ : state) {
    if (doc.AtEnd()) {
      state.PauseTiming();
      doc.BackToTop();
      state.ResumeTiming();
    }
    doc.PageDown();
  }
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMillisecond);

}  // namespace
