// The document file engine on a large file: 1,000,000 small documents
// (about 200 MB) written once per run by the file builder (the qelmake tool
// beside the tests) into a temporary directory. Measures opening the file
// and showing its first document, the last-document command, and single
// next and previous steps (time per step), and prints the peak resident
// memory of the process, which must not grow with the file's size.
#include <benchmark/benchmark.h>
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

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string QelmakePath() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / ".." / "tests" / "fixtures" / "qelmake").string();
}

// Builds the file once per run; returns its path, or "" when it cannot.
const std::string& LargeFile() {
  static std::string path = [] {
    char pattern[] = "/tmp/noctil-bench-XXXXXX";
    if (!mkdtemp(pattern)) return std::string();
    std::string dir = pattern;
    static std::string gDir = dir;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(gDir, ec);
    });
    std::string description = dir + "/large.qdesc";
    {
      std::ofstream out(description);
      for (int i = 0; i < kDocuments; ++i) {
        out << "document\ntext \"Dokument " << i
            << " mit etwas Text, damit er etwa zweihundert Bytes lang wird: Adresse, Name, "
               "Strasse, Ort, Telefon, Bemerkung und noch ein wenig mehr Inhalt zum Fuellen "
               "der Zeile bis zum Ende.\"\n";
      }
    }
    std::string qel = dir + "/large.qel";
    std::string command = "'" + QelmakePath() + "' '" + description + "' '" + qel + "'";
    if (std::system(command.c_str()) != 0) return std::string();
    std::filesystem::remove(description);
    return qel;
  }();
  return path;
}

struct Engine {
  Engine() {
    static std::string swapDir = std::filesystem::temp_directory_path().string();
    InitSwapMemory(swapDir.c_str(), platform::ProgramInstance(), RecoveryPoint, 0);
    CreateLineTable();
    InitFileEngine();
    Catch(RecoveryPoint);
  }
  ~Engine() {
    if (DocFileHandle > 0) _lclose(DocFileHandle);
    DocFileHandle = 0;
    FreeLineTable();
    ShutdownSwapMemory();
    FreeRecordCache();
  }
};

bool OpenLarge() {
  lstrcpyn(DocFilePath, LargeFile().c_str(), kDocFilePathSize);
  return OpenDocFile() > 0;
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

void BM_NextAndPreviousSteps(benchmark::State& state) {
  if (LargeFile().empty()) return;
  Engine engine;
  OpenLarge();
  double nextUs = 0, previousUs = 0;
  for (auto _ : state) {
    CmdFirstDocument();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) CmdNextDocument();
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) CmdPreviousDocument();
    auto t2 = std::chrono::steady_clock::now();
    nextUs = std::chrono::duration<double, std::micro>(t1 - t0).count() / kSteps;
    previousUs = std::chrono::duration<double, std::micro>(t2 - t1).count() / kSteps;
  }
  state.counters["next_us_per_step"] = nextUs;
  state.counters["previous_us_per_step"] = previousUs;
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
  std::printf("next: %.2f us/step, previous: %.2f us/step, shown document %lu, peak RSS %ld kB\n",
              nextUs, previousUs, static_cast<unsigned long>(CurrentDocNumber), PeakRssKb());
}
BENCHMARK(BM_NextAndPreviousSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
