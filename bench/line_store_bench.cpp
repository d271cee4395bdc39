// The swap memory manager and the line store under the load of a long
// document: 15,000 display lines of 80 characters with 4 format runs each
// are appended, opened and closed once each, and freed. Reports the time
// per line and the peak resident memory of the process. Appending is also
// measured for 1,000 lines, so that the time per line of a short and of a
// long document stand side by side (it must not grow with the length), and
// freeing a short document in a table that held a long one.
#include <benchmark/benchmark.h>

#include "bench_support.h"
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

void AppendLines(int lines = kLines) {
  for (LastLine = 0; LastLine < lines; ++LastLine) {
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

void ReportCounters(benchmark::State& state, int lines = kLines) {
  state.counters["time_per_line"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * lines,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["peak_rss_kb"] = static_cast<double>(bench::PeakRssKb());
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

// The argument is the number of lines appended.
void BM_AppendLines(benchmark::State& state) {
  Store store(0);
  const int lines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    AppendLines(lines);
    state.PauseTiming();
    FreeAllLines();
    state.ResumeTiming();
  }
  ReportCounters(state, lines);
}
BENCHMARK(BM_AppendLines)->Arg(1000)->Arg(kLines)->Unit(benchmark::kMillisecond);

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

// Appending to a document whose earlier lines were shortened: every block
// holds many small holes that add up to room for a line but none of which
// can take one. The search must pass such blocks without walking them
// again for every piece. Time per appended line.
void BM_AppendBehindHoles(benchmark::State& state) {
  Store store(0);
  constexpr int kShortened = 12000;
  constexpr int kExtra = 2000;
  for (auto _ : state) {
    state.PauseTiming();
    AppendLines(kShortened);
    for (int i = 0; i < kShortened; ++i) {
      LineBuffer* b = LockLine(i);
      b->text[kLineChars / 2] = 0;
      UnlockLine(i);
    }
    state.ResumeTiming();
    for (int i = 0; i < kExtra; ++i, ++LastLine) {
      AppendLine();
      FillLine(LockLine(LastLine), LastLine);
      UnlockLine(LastLine);
    }
    state.PauseTiming();
    FreeAllLines();
    state.ResumeTiming();
  }
  ReportCounters(state, kExtra);
}
BENCHMARK(BM_AppendBehindHoles)->Unit(benchmark::kMillisecond);

// A navigation step in a window that once showed a long document frees a
// document of one line: the cost is that of the lines there are.
void BM_FreeOneLine(benchmark::State& state) {
  Store store(0);
  AppendLines();
  FreeAllLines();
  for (auto _ : state) {
    state.PauseTiming();
    AppendLines(1);
    state.ResumeTiming();
    FreeAllLines();
  }
  ReportCounters(state, 1);
}
BENCHMARK(BM_FreeOneLine)->Unit(benchmark::kMicrosecond);

}  // namespace
