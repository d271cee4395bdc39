// Painting a document window in the headless backend: a full paint of a
// 1280x1024 window over a formatted document (several fonts, styles,
// colours, tabs and a hit on every line), a scroll by one line (only the
// uncovered strip is drawn) and a scroll by one page. Reports the time per
// paint.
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

constexpr int kLines = 2000;

LRESULT PaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PaintDocWindow(hwnd);
    return 0;
  }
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
    HitList.count = 100;
    for (int i = 0; i < 100; ++i) HitList.hits[static_cast<std::size_t>(i)] = SearchHit{static_cast<WORD>(i), 10, 5};
    ScreenFontCache = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kFontCacheSize);
    WNDCLASS wc{};
    wc.lpfnWndProc = PaintProc;
    wc.hInstance = platform::ProgramInstance();
    wc.lpszClassName = "BenchDocWindow";
    RegisterClass(&wc);
    hwnd_ = CreateWindow("BenchDocWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 1024, HWND(),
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
  // TopLine moves down one line; the window's contents move up by its
  // height and only the uncovered strip is painted.
  void ScrollLine() {
    HDC dc = GetDC(hwnd_);
    const int h = LineHeightOf(dc, TopLine);
    ReleaseDC(hwnd_, dc);
    TopLine = (TopLine + 1) % (kLines - 200);
    ScrollWindow(hwnd_, 0, -h, nullptr, nullptr);
    UpdateWindow(hwnd_);
  }
  void ScrollPage() {
    HDC dc = GetDC(hwnd_);
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int fit = CountLinesThatFitInWindow(dc, client, TopLine);
    ReleaseDC(hwnd_, dc);
    TopLine = (TopLine + fit) % (kLines - 200);
    Paint();
  }

 private:
  CATCHBUF recoveryPoint_ = {};
  HWND hwnd_{};
};

void BM_FullPaint(benchmark::State& state) {
  Document doc;
  for (auto _ : state) doc.Paint();
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMillisecond);

void BM_ScrollOneLine(benchmark::State& state) {
  Document doc;
  for (auto _ : state) doc.ScrollLine();
}
BENCHMARK(BM_ScrollOneLine)->Unit(benchmark::kMillisecond);

void BM_ScrollOnePage(benchmark::State& state) {
  Document doc;
  for (auto _ : state) doc.ScrollPage();
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond);

}  // namespace
