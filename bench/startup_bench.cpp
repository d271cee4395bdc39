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
//   - BM_XvfbFirstWindow: on an Xvfb server, the time from starting the
//     program (with the SDL backend) on the sample until its frame is on
//     the screen, beside the same figure for xmessage on the same server;
//     the ratio is printed as a counter of the program's figure.
// Target: under 150 ms and under 40 MB for both files; on Xvfb at most 1.5
// times xmessage's time.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ddeml.h"
#include "support/xvfb_server.h"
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

using bench::Self;
const std::string& BenchDirectory() { return bench::BenchDirectory("noctil-startup-bench"); }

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
    if (!bench::RunQelmake(description, qel)) return std::string();
    std::filesystem::remove(description);
    return qel;
  }();
  return path;
}

using bench::PeakRssKb;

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

// Counts the top-level windows of the server's root with a viewable map
// state, through xwininfo.
int ViewableTopLevels(const std::string& display) {
  std::string command = "xwininfo -root -children -display " + display + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char line[512];
  int count = 0;
  std::vector<std::string> ids;
  while (fgets(line, sizeof line, p)) {
    // A child's line is indented and begins with its id ("  0x200004 ...").
    std::string l = line;
    auto at = l.find_first_not_of(' ');
    if (at != std::string::npos && at > 0 && l.compare(at, 2, "0x") == 0)
      ids.push_back(l.substr(at, l.find(' ', at) - at));
  }
  pclose(p);
  for (const std::string& id : ids) {
    std::string attr = "xwininfo -id " + id + " -display " + display + " 2>/dev/null";
    FILE* q = popen(attr.c_str(), "r");
    if (!q) continue;
    while (fgets(line, sizeof line, q))
      if (std::string(line).find("IsViewable") != std::string::npos) ++count;
    pclose(q);
  }
  return count;
}

// Milliseconds from the start of `argv` until a new viewable window shows
// on `display`; -1 when none shows within ten seconds. The program is
// ended afterwards.
double TimeToFirstWindow(const std::string& display, const std::vector<std::string>& argv,
                         const std::string& config) {
  int before = ViewableTopLevels(display);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    unsetenv("NOCTIL_DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  double ms = -1;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    if (ViewableTopLevels(display) > before) {
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count();
      break;
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return ms;
}

void BM_XvfbFirstWindow(benchmark::State& state) {
  if (!support::OnPath("Xvfb") || !support::OnPath("xwininfo") || !support::OnPath("xmessage")) {
    state.SkipWithError("Xvfb, xwininfo or xmessage is missing");
    return;
  }
  support::XvfbServer server("800x600x24");
  if (!server.Running()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  std::string program = (Self().parent_path() / ".." / "src" / "program" / "noctil").string();
  std::string config = BenchDirectory() + "/xvfb";
  std::filesystem::create_directories(config);
  double noctil = 0, xmessage = 0;
  int runs = 0;
  for (auto _ : state) {
    double a = TimeToFirstWindow(server.Name(), {program, SampleFile()}, config);
    double b = TimeToFirstWindow(server.Name(), {"xmessage", "Noctil"}, config);
    if (a < 0 || b < 0) {
      state.SkipWithError("a window did not show");
      return;
    }
    noctil += a;
    xmessage += b;
    ++runs;
    state.SetIterationTime(a / 1000.0);
  }
  state.counters["noctil_ms"] = noctil / runs;
  state.counters["xmessage_ms"] = xmessage / runs;
  state.counters["ratio"] = noctil / xmessage;
}

void BM_StartToFirstPaintSample(benchmark::State& state) { StartToFirstPaint(state, SampleFile()); }
void BM_StartToFirstPaintLarge(benchmark::State& state) { StartToFirstPaint(state, LargeFile()); }
void BM_ProgramRunSample(benchmark::State& state) { ProgramRun(state, SampleFile()); }
void BM_ProgramRunLarge(benchmark::State& state) { ProgramRun(state, LargeFile()); }

BENCHMARK(BM_StartToFirstPaintSample)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartToFirstPaintLarge)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ProgramRunSample)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_ProgramRunLarge)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_XvfbFirstWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
