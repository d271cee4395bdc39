// Painting a document window in the headless backend: a full paint of a
// 1280x1024 window over a formatted document (several fonts, styles,
// colours, tabs and a hit on every line), a scroll by one line (only the
// uncovered strip is drawn) and a scroll by one page. Reports the time per
// paint.
#include <benchmark/benchmark.h>

#include "bench_support.h"

namespace {

constexpr int kLines = 2000;

class Document : public bench::FormattedDocument {
 public:
  Document() : FormattedDocument(kLines, 100, "BenchDocWindow") {}
  // TopLine moves down one line; the window's contents move up by its
  // height and only the uncovered strip is painted.
  void ScrollLine() {
    HDC dc = GetDC(Window());
    const int h = LineHeightOf(dc, TopLine);
    ReleaseDC(Window(), dc);
    TopLine = (TopLine + 1) % (kLines - 200);
    ScrollWindow(Window(), 0, -h, nullptr, nullptr);
    UpdateWindow(Window());
  }
  void ScrollPage() {
    HDC dc = GetDC(Window());
    RECT client{};
    GetClientRect(Window(), &client);
    const int fit = CountLinesThatFitInWindow(dc, client, TopLine);
    ReleaseDC(Window(), dc);
    TopLine = (TopLine + fit) % (kLines - 200);
    Paint();
  }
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
