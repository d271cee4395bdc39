// {SORT} on one field of a large file: by default 1,000,000 documents, each
// with a key of about 20 characters in the field KEY[ (NOCTIL_SORT_BENCH_DOCS
// sets another count), written once by the file builder (qelmake) together
// with the keys alone, one a line, as a text file. Times, in one run each,
// the query "{SORT KEY[}" from the start of the query to the first sorted
// document, and GNU `sort` over the text file; prints both, their ratio
// (target at most 1.0) and the program's peak memory.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "search/search_engine.h"
#include "shell/recovery.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/swapmem.h"
#include "windows.h"

namespace {

int DocumentCount() { return bench::CountFromEnvironment("NOCTIL_SORT_BENCH_DOCS", 1000000); }

struct Files {
  std::string dir, qel, keys;
};

const Files& BenchFiles() {
  static Files files = [] {
    Files f;
    char pattern[] = "/tmp/noctil-sort-bench-XXXXXX";
    if (!mkdtemp(pattern)) return f;
    f.dir = pattern;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(files.dir, ec);
    });
    const std::string description = f.dir + "/sort.qdesc";
    f.qel = f.dir + "/sort.qel";
    f.keys = f.dir + "/keys.txt";
    {
      std::ofstream out(description);
      std::ofstream keys(f.keys);
      unsigned state = 4711;
      const int documents = DocumentCount();
      for (int i = 0; i < documents; ++i) {
        char key[32];
        int n = 0;
        for (; n < 20; ++n) {
          state = state * 1103515245u + 12345u;
          key[n] = static_cast<char>('A' + (state >> 16) % 26);
        }
        key[n] = 0;
        out << "document\ntext \"KEY[" << key << "] Text des Dokuments\"\n";
        keys << key << "\n";
      }
    }
    if (!bench::RunQelmake(description, f.qel)) f.qel.clear();
    std::filesystem::remove(description);
    return f;
  }();
  return files;
}

// The file engine, the sort's work files closed first.
struct Engine : bench::FileEngine {
  ~Engine() { CloseWorkFiles(); }
};

using bench::Milliseconds;

double gSortQuery = 0, gGnuSort = 0;

void BM_SortQueryToFirstDocument(benchmark::State& state) {
  const Files& files = BenchFiles();
  Engine engine;
  if (!bench::OpenBuiltFile(state, files.qel)) return;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::snprintf(QueryText, QueryTextCapacity(), "%s", "{SORT KEY[}");
    PackQueryText(QueryText, QueryTextCapacity(), 0);
    if (!StartQuery(0)) state.SkipWithError("the query was refused");
    CurrentDocNumber = 0;
    RewindSearch();
    if (FindNextMatch().kind != MatchKind::Document) state.SkipWithError("no sorted document");
    gSortQuery = Milliseconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["ms"] = gSortQuery;
}

void BM_GnuSort(benchmark::State& state) {
  const Files& files = BenchFiles();
  const std::string command = "LC_ALL=C sort '" + files.keys + "' > /dev/null";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("sort failed");
    gGnuSort = Milliseconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["ms"] = gGnuSort;
}

void BM_Ratio(benchmark::State& state) {
  for (auto _ : state) {
  }
  const long peakKb = bench::PeakRssKb();
  if (gGnuSort <= 0 || gSortQuery <= 0) {
    std::printf("ratio: not available\n");
    return;
  }
  const double ratio = gSortQuery / gGnuSort;
  std::printf("{SORT KEY[} to the first document %.1f ms, GNU sort %.1f ms: ratio %.2f "
              "(target at most 1.0); peak memory %ld KB\n",
              gSortQuery, gGnuSort, ratio, peakKb);
  state.counters["ratio"] = ratio;
  state.counters["peak_kb"] = static_cast<double>(peakKb);
}

BENCHMARK(BM_SortQueryToFirstDocument)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GnuSort)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio)->Iterations(1);

}  // namespace
