// The document file engine on a large file: 1,000,000 small documents
// (about 200 MB) written once per run by the file builder (the qelmake tool
// beside the tests) into a temporary directory. Measures opening the file
// and showing its first document, the last-document command, and single
// next and previous steps (time per step), and prints the peak resident
// memory of the process, which must not grow with the file's size. Beside
// these one-line figures: paging through documents of 30 lines in three
// records, and walking back over 10,000 deleted documents at the end of a
// freshly opened file (no warm cache window).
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

#include "shell/recovery.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/navigation.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/swapmem.h"
#include "windows.h"

namespace {

constexpr int kDocuments = 1000000;
constexpr int kSteps = 10000;

using bench::PeakRssKb;
const std::string& BenchDirectory() { return bench::BenchDirectory("noctil-bench"); }

// Builds `name`.qel from the description `describe` writes; returns its
// path, or "" when it cannot.
std::string BuildFile(const std::string& name, void (*describe)(std::ofstream&)) {
  const std::string& dir = BenchDirectory();
  if (dir.empty()) return std::string();
  std::string description = dir + "/" + name + ".qdesc";
  {
    std::ofstream out(description);
    describe(out);
  }
  std::string qel = dir + "/" + name + ".qel";
  if (!bench::RunQelmake(description, qel)) return std::string();
  std::filesystem::remove(description);
  return qel;
}

// Builds the file once per run; returns its path, or "" when it cannot.
const std::string& LargeFile() {
  static std::string path = BuildFile("large", [](std::ofstream& out) {
    for (int i = 0; i < kDocuments; ++i) {
      out << "document\ntext \"Dokument " << i
          << " mit etwas Text, damit er etwa zweihundert Bytes lang wird: Adresse, Name, "
             "Strasse, Ort, Telefon, Bemerkung und noch ein wenig mehr Inhalt zum Fuellen "
             "der Zeile bis zum Ende.\"\n";
    }
  });
  return path;
}

constexpr int kLongDocuments = 2000;
constexpr int kRecordsPerDocument = 3;
constexpr int kLinesPerRecord = 10;

// Documents of 30 lines in three records of ten lines each.
const std::string& LongDocumentsFile() {
  static std::string path = BuildFile("long", [](std::ofstream& out) {
    for (int i = 0; i < kLongDocuments; ++i) {
      out << "document\n";
      for (int r = 0; r < kRecordsPerDocument; ++r) {
        out << "record\ntext \"";
        for (int l = 0; l < kLinesPerRecord; ++l)
          out << (l ? "\\n" : "") << "Dokument " << i << ", Zeile " << r * kLinesPerRecord + l
              << ": Name, Strasse, Ort, Telefon und eine Bemerkung";
        out << "\"\n";
      }
    }
  });
  return path;
}

constexpr int kDeletedDocuments = 10000;

// One document, then 10,000 deleted ones at the end of the file.
const std::string& DeletedTailFile() {
  static std::string path = BuildFile("deleted", [](std::ofstream& out) {
    out << "document\ntext \"Das einzige Dokument\"\n";
    for (int i = 0; i < kDeletedDocuments; ++i)
      out << "document deleted\ntext \"Geloescht " << i << ": Name, Strasse, Ort\"\n";
  });
  return path;
}

using Engine = bench::FileEngine;

bool OpenFile(const std::string& path) {
  if (DocFileHandle > 0) _lclose(DocFileHandle);
  DocFileHandle = 0;
  lstrcpyn(DocFilePath, path.c_str(), kDocFilePathSize);
  return OpenDocFile() > 0;
}

bool OpenLarge() {
  return OpenFile(LargeFile());
}

void BM_OpenAndFirstDocument(benchmark::State& state) {
  if (LargeFile().empty()) {
    state.SkipWithError("the large file could not be built");
    return;
  }
  Engine engine;
  for (auto _ : state) {
    if (!OpenLarge()) {
      state.SkipWithError("open failed");
      return;
    }
    CmdFirstDocument();
    state.PauseTiming();
    _lclose(DocFileHandle);
    DocFileHandle = 0;
    state.ResumeTiming();
  }
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}
BENCHMARK(BM_OpenAndFirstDocument)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LastDocument(benchmark::State& state) {
  if (LargeFile().empty()) return;
  Engine engine;
  OpenLarge();
  for (auto _ : state) CmdLastDocument();
  state.counters["doc_number"] = static_cast<double>(CurrentDocNumber);
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}
BENCHMARK(BM_LastDocument)->Unit(benchmark::kMicrosecond)->Iterations(100);

// From the first document, `steps` next steps and as many previous ones;
// the time per step of each, also put into the state's counters.
struct StepTimes {
  double nextUs = 0, previousUs = 0;
};
StepTimes PageThrough(benchmark::State& state, int steps) {
  StepTimes t;
  for (auto _ : state) {
    CmdFirstDocument();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) CmdNextDocument();
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) CmdPreviousDocument();
    auto t2 = std::chrono::steady_clock::now();
    t.nextUs = std::chrono::duration<double, std::micro>(t1 - t0).count() / steps;
    t.previousUs = std::chrono::duration<double, std::micro>(t2 - t1).count() / steps;
  }
  state.counters["next_us_per_step"] = t.nextUs;
  state.counters["previous_us_per_step"] = t.previousUs;
  return t;
}

void BM_NextAndPreviousSteps(benchmark::State& state) {
  if (LargeFile().empty()) return;
  Engine engine;
  OpenLarge();
  StepTimes t = PageThrough(state, kSteps);
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
  std::printf("next: %.2f us/step, previous: %.2f us/step, shown document %lu, peak RSS %ld kB\n",
              t.nextUs, t.previousUs, static_cast<unsigned long>(CurrentDocNumber), PeakRssKb());
}
BENCHMARK(BM_NextAndPreviousSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

// Paging through documents of 30 lines in three records: the loader reads
// every record and makes 30 lines per step, as a user paging through
// letters or addresses meets it. Time per step, beside the one-line steps.
void BM_NextAndPreviousLongDocuments(benchmark::State& state) {
  if (LongDocumentsFile().empty()) {
    state.SkipWithError("the file of long documents could not be built");
    return;
  }
  Engine engine;
  OpenFile(LongDocumentsFile());
  StepTimes t = PageThrough(state, kLongDocuments - 1);
  state.counters["lines_per_document"] = LastLine + 1;
  std::printf("30-line documents: next %.2f us/step, previous %.2f us/step, %d lines shown\n",
              t.nextUs, t.previousUs, LastLine + 1);
}
BENCHMARK(BM_NextAndPreviousLongDocuments)->Unit(benchmark::kMillisecond)->Iterations(1);

// From a freshly opened file (no warm cache window): the last document and
// a previous step, each walking back over the 10,000 deleted documents at
// the end of the file. Time per command and how often the record cache
// window was filled from the file.
void BM_WalkBackOverDeletedDocuments(benchmark::State& state) {
  if (DeletedTailFile().empty()) {
    state.SkipWithError("the file of deleted documents could not be built");
    return;
  }
  Engine engine;
  double lastUs = 0, previousUs = 0;
  DWORD lastFills = 0, previousFills = 0;
  for (auto _ : state) {
    state.PauseTiming();
    OpenFile(DeletedTailFile());
    DWORD fills = store_testing::CacheFillCount();
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    CmdLastDocument();
    auto t1 = std::chrono::steady_clock::now();
    state.PauseTiming();
    lastFills = store_testing::CacheFillCount() - fills;
    OpenFile(DeletedTailFile());
    fills = store_testing::CacheFillCount();
    state.ResumeTiming();
    auto t2 = std::chrono::steady_clock::now();
    CmdPreviousDocument();
    auto t3 = std::chrono::steady_clock::now();
    previousFills = store_testing::CacheFillCount() - fills;
    lastUs = std::chrono::duration<double, std::micro>(t1 - t0).count();
    previousUs = std::chrono::duration<double, std::micro>(t3 - t2).count();
  }
  state.counters["last_us"] = lastUs;
  state.counters["previous_us"] = previousUs;
  state.counters["last_cache_windows"] = lastFills;
  state.counters["previous_cache_windows"] = previousFills;
  std::printf(
      "back over %d deleted documents from a fresh open: last %.0f us (%lu cache windows), "
      "previous %.0f us (%lu cache windows)\n",
      kDeletedDocuments, lastUs, static_cast<unsigned long>(lastFills), previousUs,
      static_cast<unsigned long>(previousFills));
}
BENCHMARK(BM_WalkBackOverDeletedDocuments)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
