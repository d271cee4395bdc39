// Start-up to the first painted document: the program started on the
// sample file and on a file of 1,000,000 documents, in the headless
// backend. Two figures for each file:
//   - BM_StartToFirstPaint: in this process, InitApplication with the file
//     on the command line and the messages up to the document window's
//     first paint; shutdown is outside the timing. Peak resident memory of
//     the process beside it.
//   - BM_ProgramRun: the built program as its own process, from its start
//     until it ends once nothing more can happen (the first paint, then the
//     ordinary exit with the settings written); its peak resident memory.
// Target: under 150 ms and under 40 MB for both files.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ddeml.h"
#include "platform/display/sdl_backend.h"
#include "platform/user/mdi_controls.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/startup.h"
#include "shell/winmain.h"
#include "view/docwindow.h"
#include "windows.h"

namespace {

constexpr int kLargeDocuments = 1000000;

std::filesystem::path Self() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

const std::string& BenchDirectory() {
  static std::string dir = [] {
    char pattern[] = "/tmp/noctil-startup-bench-XXXXXX";
    if (!mkdtemp(pattern)) return std::string();
    static std::string gDir = pattern;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(gDir, ec);
    });
    return gDir;
  }();
  return dir;
}

std::string SampleFile() {
  return (Self().parent_path() / ".." / "examples" / "Beispiel.QEL").string();
}

// Built once per run by the file builder's command-line tool.
const std::string& LargeFile() {
  static std::string path = [] {
    std::string dir = BenchDirectory();
    std::string description = dir + "/large.qdesc";
    {
      std::ofstream out(description);
      for (int i = 0; i < kLargeDocuments; ++i)
        out << "document\ntext \"Dokument " << i
            << ": Name, Strasse, Ort, Telefon und eine Bemerkung.\"\n";
    }
    std::string qel = dir + "/large.qel";
    std::string tool = (Self().parent_path() / ".." / "tests" / "fixtures" / "qelmake").string();
    std::string command = "'" + tool + "' '" + description + "' '" + qel + "'";
    if (std::system(command.c_str()) != 0) return std::string();
    std::filesystem::remove(description);
    return qel;
  }();
  return path;
}

long PeakRssKb(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_maxrss;
}

// Dispatches until the queue is empty; timers that are not due wait.
void PumpUntilIdle() {
  MSG msg;
  for (int guard = 0; guard < 100000 && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE); ++guard) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

bool gDisplayReady = false;

void PrepareLayer() {
  if (gDisplayReady) return;
  setenv("NOCTIL_DISPLAY", "headless", 1);
  setenv("XDG_CONFIG_HOME", BenchDirectory().c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  platform::display::ChooseDisplayBackend();
  platform::user::RegisterListAndMdiClasses();
  gDisplayReady = true;
}

void StartToFirstPaint(benchmark::State& state, const std::string& file) {
  if (file.empty()) {
    state.SkipWithError("the file could not be built");
    return;
  }
  PrepareLayer();
  std::vector<char> line(file.begin(), file.end());
  line.push_back(0);
  for (auto _ : state) {
    if (InitApplication(platform::ProgramInstance(), HINSTANCE(), line.data(), SW_SHOWNORMAL) != 1) {
      state.SkipWithError("start-up failed");
      return;
    }
    PumpUntilIdle();
    if (!CurrentDocWindow || GetUpdateRect(CurrentDocWindow, nullptr, FALSE)) {
      state.SkipWithError("no painted document window");
      return;
    }
    state.PauseTiming();
    SendMessage(FrameWindow, WM_CLOSE, 0, 0);
    ShutdownApplication();
    DdeUninitialize(DdeInstance);
    DdeInstance = 0;
    PumpUntilIdle();
    state.ResumeTiming();
  }
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb(RUSAGE_SELF));
}

void ProgramRun(benchmark::State& state, const std::string& file) {
  if (file.empty()) {
    state.SkipWithError("the file could not be built");
    return;
  }
  std::string program = (Self().parent_path() / ".." / "src" / "program" / "noctil").string();
  std::string config = BenchDirectory() + "/child";
  std::filesystem::create_directories(config);
  long peak = 0;
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("NOCTIL_DISPLAY", "headless", 1);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      unsetenv("XDG_RUNTIME_DIR");
      execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (usage.ru_maxrss > peak) peak = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program failed");
      return;
    }
  }
  // The program's own peak, not the file builder's (also a child).
  state.counters["peak_rss_kb"] = static_cast<double>(peak);
}

void BM_StartToFirstPaintSample(benchmark::State& state) { StartToFirstPaint(state, SampleFile()); }
void BM_StartToFirstPaintLarge(benchmark::State& state) { StartToFirstPaint(state, LargeFile()); }
void BM_ProgramRunSample(benchmark::State& state) { ProgramRun(state, SampleFile()); }
void BM_ProgramRunLarge(benchmark::State& state) { ProgramRun(state, LargeFile()); }

BENCHMARK(BM_StartToFirstPaintSample)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartToFirstPaintLarge)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ProgramRunSample)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_ProgramRunLarge)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
