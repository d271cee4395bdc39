// Paging through a 15,000-line document with the keyboard in the headless
// backend: the time of one Page Down, the repaint of the new page
// included. The document's lines are formatted (fonts, styles, colours,
// tabs and a link on every line).
#include <benchmark/benchmark.h>

#include "bench_support.h"

namespace {

constexpr int kLines = 15000;

class Document : public bench::FormattedDocument {
 public:
  Document() : FormattedDocument(kLines, 0, "BenchPagingWindow") {}
  // One Page Down as the user presses it, with the repaint it causes; at
  // the end of the document the caret goes back to the top.
  void PageDown() {
    SendMessage(Window(), WM_KEYDOWN, VK_NEXT, 0);
    UpdateWindow(Window());
  }
  bool AtEnd() const { return CaretLine >= LastLine; }
  void BackToTop() {
    CaretLine = CaretColumn = 0;
    TopLine = 0;
    SelAnchorLine = SelExtentLine = 0;
    SelAnchorColumn = SelExtentColumn = 0;
    Paint();
  }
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
