// The search without a word index on a large file: by default 1,500,000
// documents of German-like text (about 1 GB; NOCTIL_SEARCH_BENCH_DOCS sets
// another count), every third one in two records, written once per run by
// the file builder (qelmake) together with its plain-text twin (one line
// per document, the same text). Times, warm, over several runs, the count
// of documents matching the word query "haus" (case-insensitive, whole
// word) and the two-word query "haus {AND} garten", and the same word
// count by `rg -c -i -w` on the twin when ripgrep is installed; prints the
// minimum and median of each and the ratio of the word query to ripgrep.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

constexpr int kRuns = 5;

int DocumentCount() { return bench::CountFromEnvironment("NOCTIL_SEARCH_BENCH_DOCS", 1500000); }
const std::string& BenchDirectory() { return bench::BenchDirectory("noctil-search-bench"); }

// A small deterministic generator of German-like words.
struct Words {
  unsigned state = 12345;
  unsigned Next() {
    state = state * 1103515245u + 12345u;
    return (state >> 8) & 0xFFFFFF;
  }
  const char* Word() {
    static const char* const kWords[] = {
        "der",     "die",    "das",      "und",     "mit",     "ein",     "eine",   "ist",
        "Haus",    "Garten", "Strasse",  "Stadt",   "Kunde",   "Auftrag", "Rechnung", "Betrag",
        "Zahlung", "Termin", "Anschrift", "Telefon", "Bemerkung", "Lieferung", "Ware", "Preis",
        "Hausmeister", "Gartenhaus", "Vertrag", "Frist", "Mahnung", "Konto", "Bank", "Datum",
        "wurde",   "wird",   "nicht",    "auch",    "noch",    "bei",     "nach",   "zum"};
    constexpr unsigned kCount = sizeof kWords / sizeof kWords[0];
    // "Haus" and "Garten" are rare words (about one document in twenty
    // holds each); "Hausmeister" and "Gartenhaus" hold them inside.
    const unsigned r = Next() % 2000;
    if (r < 2) return kWords[8 + r];
    unsigned i = r % kCount;
    if (i == 8 || i == 9) i = 0;
    return kWords[i];
  }
};

struct Files {
  std::string qel, twin;
};

const Files& BenchFiles() {
  static Files files = [] {
    Files f;
    const std::string& dir = BenchDirectory();
    if (dir.empty()) return f;
    const std::string description = dir + "/search.qdesc";
    f.twin = dir + "/search.txt";
    f.qel = dir + "/search.qel";
    {
      std::ofstream out(description);
      std::ofstream twin(f.twin);
      out << "set caseOption 1\n";
      Words words;
      const int documents = DocumentCount();
      for (int i = 0; i < documents; ++i) {
        out << "document\n";
        const int records = i % 3 == 0 ? 2 : 1;
        for (int r = 0; r < records; ++r) {
          out << "record\ntext \"";
          const int n = 90 / records;
          for (int w = 0; w < n; ++w) {
            const char* word = words.Word();
            out << (w ? " " : "") << word;
            twin << ((w || r) ? " " : "") << word;
          }
          out << "\"\n";
        }
        twin << "\n";
      }
    }
    if (!bench::RunQelmake(description, f.qel)) f.qel.clear();
    std::filesystem::remove(description);
    return f;
  }();
  return files;
}

using Engine = bench::FileEngine;

// The number of documents the query matches, counted as printing and
// export step through them.
long CountMatches(const char* query) {
  std::snprintf(QueryText, QueryTextCapacity(), "%s", query);
  PackQueryText(QueryText, QueryTextCapacity(), 0);
  if (!StartQuery(0)) return -1;
  CurrentDocNumber = 0;
  RewindSearch();
  long count = 0;
  while (FindNextMatch().kind == MatchKind::Document) ++count;
  return count;
}

using bench::Milliseconds;

struct Timings {
  std::vector<double> runs;
  double Min() const { return runs.empty() ? 0 : *std::min_element(runs.begin(), runs.end()); }
  double Median() const {
    if (runs.empty()) return 0;
    std::vector<double> s = runs;
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
  }
};

Timings gWord, gAnd, gRipgrep;
bool gRipgrepFound = false;

void TimeQuery(benchmark::State& state, const char* query, Timings& timings) {
  const Files& files = BenchFiles();
  Engine engine;
  if (!bench::OpenBuiltFile(state, files.qel)) return;
  CountMatches(query);  // warm the page cache
  long count = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    count = CountMatches(query);
    timings.runs.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
  }
  state.counters["documents"] = static_cast<double>(count);
  state.counters["min_ms"] = timings.Min();
  state.counters["median_ms"] = timings.Median();
}

void BM_WordQuery(benchmark::State& state) {
  TimeQuery(state, "haus", gWord);
}

void BM_TwoWordAndQuery(benchmark::State& state) {
  TimeQuery(state, "haus {AND} garten", gAnd);
}

void BM_RipgrepWordCount(benchmark::State& state) {
  const Files& files = BenchFiles();
  gRipgrepFound = std::system("command -v rg > /dev/null 2>&1") == 0;
  if (!gRipgrepFound || files.twin.empty()) {
    std::printf("ripgrep (rg) is not installed: no ratio to it can be given\n");
    state.SkipWithError("rg is not installed");
    return;
  }
  const std::string command = "rg -c -i -w haus '" + files.twin + "' > /dev/null";
  if (std::system(command.c_str()) != 0) {
    state.SkipWithError("rg failed");
    return;
  }
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("rg failed");
    gRipgrep.runs.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
  }
  state.counters["min_ms"] = gRipgrep.Min();
  state.counters["median_ms"] = gRipgrep.Median();
}

void BM_Ratio(benchmark::State& state) {
  for (auto _ : state) {
  }
  if (gRipgrep.runs.empty() || gWord.runs.empty()) {
    std::printf("ratio: not available (no ripgrep timing)\n");
    return;
  }
  const double ratio = gWord.Min() / gRipgrep.Min();
  std::printf("word query %.1f ms, rg -c -i -w %.1f ms (minimum of %d runs): ratio %.2f "
              "(target at most 0.5)\n",
              gWord.Min(), gRipgrep.Min(), kRuns, ratio);
  state.counters["ratio"] = ratio;
}

BENCHMARK(BM_WordQuery)->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoWordAndQuery)->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RipgrepWordCount)->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio)->Iterations(1);

}  // namespace
