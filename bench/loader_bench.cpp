// The document loader on formatted documents: a quiet LoadDocument of a
// document of 15,000 lines and of one of 100 lines, each line with a
// line-start entry (style, size, colour, margin) and three format changes
// inside it, in records of 20 lines. The files are written once per run by
// the file builder (the qelmake tool beside the tests) into a temporary
// directory. Reports the time per load, the lines per millisecond and the
// peak resident memory of the process. Targets: 100 lines in under 200 µs,
// 15,000 lines in under 30 ms.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "shell/recovery.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/navigation.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/swapmem.h"
#include "windows.h"

namespace {

constexpr int kLinesPerRecord = 20;

const std::string& WorkDirectory() { return bench::BenchDirectory("noctil-loader-bench"); }

// A file whose one document has `lines` formatted lines; "" when it cannot
// be built.
std::string FormattedFile(int lines) {
  static std::map<int, std::string> built;
  if (auto it = built.find(lines); it != built.end()) return it->second;
  if (WorkDirectory().empty()) return "";
  std::string description = WorkDirectory() + "/doc" + std::to_string(lines) + ".qdesc";
  std::string qel = WorkDirectory() + "/doc" + std::to_string(lines) + ".qel";
  {
    std::ofstream out(description);
    out << "document\n";
    for (int first = 0; first < lines; first += kLinesPerRecord) {
      int count = std::min(kLinesPerRecord, lines - first);
      out << "record\ntext \"";
      for (int k = 0; k < count; ++k) {
        out << (k ? "\\n" : "") << "Zeile " << (first + k)
            << " mit fettem, kursivem und farbigem Text";
      }
      out << "\"\n";
      for (int k = 0; k < count; ++k) {
        out << "entry line=" << k << " col=0 style=0 size=" << (10 + k % 4)
            << " colour=" << (1 + k % 15) << " left=" << (k % 3) * 4 << "\n";
        out << "entry col=12 style=1\nentry col=20 style=3\nentry col=34 colour=4\n";
      }
    }
  }
  if (!bench::RunQelmake(description, qel)) qel.clear();
  built[lines] = qel;
  return qel;
}

struct Engine {
  Engine() {
    InitSwapMemory(WorkDirectory().c_str(), platform::ProgramInstance(), RecoveryPoint, 0);
    CreateLineTable();
    InitFileEngine();
    Catch(RecoveryPoint);
    QuietLoad = 1;
    OwnProgress = 1;
  }
  ~Engine() {
    FreeAllLines();
    if (DocFileHandle > 0) _lclose(DocFileHandle);
    DocFileHandle = 0;
    FreeLineTable();
    ShutdownSwapMemory();
    FreeRecordCache();
  }
};

using bench::PeakRssKb;

void BM_QuietLoad(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  std::string path = FormattedFile(lines);
  if (path.empty()) {
    state.SkipWithError("the file could not be built");
    return;
  }
  Engine engine;
  lstrcpyn(DocFilePath, path.c_str(), kDocFilePathSize);
  if (OpenDocFile() <= 0 || !GoToFirstDocument()) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state) {
    LoadDocument();
    state.PauseTiming();
    if (LastLine + 1 != lines) {
      state.SkipWithError("the load made the wrong number of lines");
      break;
    }
    FreeAllLines();
    state.ResumeTiming();
  }
  state.counters["lines_per_ms"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * lines / 1000.0, benchmark::Counter::kIsRate);
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}
BENCHMARK(BM_QuietLoad)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuietLoad)->Arg(15000)->Unit(benchmark::kMillisecond);

}  // namespace
