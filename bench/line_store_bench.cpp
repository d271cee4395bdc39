// The swap memory manager and the line store under the load of a long
// document: 15,000 display lines of 80 characters with 4 format runs each
// are appended, opened and closed once each, and freed. Reports the time
// per line and the peak resident memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>

#include "store/linestore.h"
#include "store/swapmem.h"
#include "windows.h"

namespace {

constexpr int kLines = 15000;
constexpr int kLineChars = 80;

void FillLine(LineBuffer* b, int index) {
  std::memset(b->text, 'a' + index % 26, kLineChars);
  b->text[kLineChars] = 0;
  const FormatRun runs[] = {
      {0, 3, 1}, {10, 10, 1}, {20, 10, 0}, {40, 4, static_cast<BYTE>(1 + index % 16)}};
  std::memcpy(b->runs, runs, sizeof runs);
  b->runCount = 4;
}

void AppendLines() {
  for (LastLine = 0; LastLine < kLines; ++LastLine) {
    AppendLine();
    FillLine(LockLine(LastLine), LastLine);
    UnlockLine(LastLine);
  }
}

void LockUnlockAll() {
  for (int i = 0; i < kLines; ++i) {
    benchmark::DoNotOptimize(LockLine(i));
    UnlockLine(i);
  }
}

class Store {
 public:
  explicit Store(DWORD standardBudget) {
    platform::testing::ResetMemoryState();
    if (standardBudget) platform::testing::SetStandardMode(true, standardBudget);
    Catch(recoveryPoint_);
    InitSwapMemory(dir_, platform::ProgramInstance(), recoveryPoint_, 0);
    CreateLineTable();
  }
  ~Store() {
    FreeAllLines();
    FreeLineTable();
    ShutdownSwapMemory();
    platform::testing::ResetMemoryState();
  }

 private:
  CATCHBUF recoveryPoint_ = {};
  const char* dir_ = "/tmp";
};

void ReportCounters(benchmark::State& state) {
  state.counters["time_per_line"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kLines,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}

// Append, open and close, free: the whole life of a document's lines. The
// argument is the standard-mode budget in blocks (0: enhanced mode).
void BM_LineLifeCycle(benchmark::State& state) {
  Store store(static_cast<DWORD>(state.range(0)) * kSwapBlockSize);
  for (auto _ : state) {
    AppendLines();
    LockUnlockAll();
    FreeAllLines();
  }
  ReportCounters(state);
}
BENCHMARK(BM_LineLifeCycle)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_AppendLines(benchmark::State& state) {
  Store store(0);
  for (auto _ : state) {
    AppendLines();
    state.PauseTiming();
    FreeAllLines();
    state.ResumeTiming();
  }
  ReportCounters(state);
}
BENCHMARK(BM_AppendLines)->Unit(benchmark::kMillisecond);

void BM_LockUnlockLines(benchmark::State& state) {
  Store store(0);
  AppendLines();
  for (auto _ : state) LockUnlockAll();
  ReportCounters(state);
}
BENCHMARK(BM_LockUnlockLines)->Unit(benchmark::kMillisecond);

void BM_FreeAllLines(benchmark::State& state) {
  Store store(0);
  for (auto _ : state) {
    state.PauseTiming();
    AppendLines();
    state.ResumeTiming();
    FreeAllLines();
  }
  ReportCounters(state);
}
BENCHMARK(BM_FreeAllLines)->Unit(benchmark::kMillisecond);

}  // namespace
