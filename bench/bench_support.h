// Helpers the benchmarks share: the file builder's path, a temporary
// directory removed at exit, peak memory, times in milliseconds, a count
// from the environment, and a formatted document in a window of the
// headless backend.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/display/display.h"
#include "platform/user/user_input.h"
#include "search/doc_history.h"
#include "shell/recovery.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/swapmem.h"
#include "view/doc_paint.h"
#include "view/docwindow.h"
#include "view/font_cache.h"
#include "view/line_layout.h"
#include "windows.h"

namespace bench {

// The running benchmark's own path.
inline std::filesystem::path Self() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

// The file builder of the tests, next to the benchmarks in the build tree.
inline std::string QelmakePath() {
  return (Self().parent_path() / ".." / "tests" / "fixtures" / "qelmake").string();
}

// Builds the document file `qel` from the readable `description` with the
// file builder; false when it fails.
inline bool RunQelmake(const std::string& description, const std::string& qel) {
  const std::string command = "'" + QelmakePath() + "' '" + description + "' '" + qel + "'";
  return std::system(command.c_str()) == 0;
}

// The run's temporary directory below /tmp, named after `prefix` at the
// first call and removed with everything in it at exit; empty when it
// cannot be made.
inline const std::string& BenchDirectory(const char* prefix) {
  struct Directory {
    std::string path;
    explicit Directory(const char* name) {
      std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
      if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Directory() {
      if (path.empty()) return;
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Directory dir(prefix);
  return dir.path;
}

// The peak resident memory in KB of this process (RUSAGE_SELF) or of its
// waited-for children (RUSAGE_CHILDREN).
inline long PeakRssKb(int who = RUSAGE_SELF) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_maxrss;
}

inline double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// A count from the environment variable `name`, or `fallback` when it is
// unset or not between 1 and 20,000,000.
inline int CountFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const long n = text ? std::strtol(text, nullptr, 10) : fallback;
  return n > 0 && n < 20000000 ? static_cast<int>(n) : fallback;
}

// The file engine over swap memory in the system's temporary directory,
// with no document file open at the end.
struct FileEngine {
  FileEngine() {
    static std::string swapDir = std::filesystem::temp_directory_path().string();
    InitSwapMemory(swapDir.c_str(), platform::ProgramInstance(), RecoveryPoint, 0);
    CreateLineTable();
    InitFileEngine();
    Catch(RecoveryPoint);
  }
  ~FileEngine() {
    if (DocFileHandle > 0) _lclose(DocFileHandle);
    DocFileHandle = 0;
    FreeLineTable();
    ShutdownSwapMemory();
    FreeRecordCache();
  }
  FileEngine(const FileEngine&) = delete;
  FileEngine& operator=(const FileEngine&) = delete;
};

// Opens the built document file `qel` in the file engine; skips the
// benchmark with the reason when the file was not built or does not open.
inline bool OpenBuiltFile(benchmark::State& state, const std::string& qel) {
  if (qel.empty()) {
    state.SkipWithError("the file could not be built");
    return false;
  }
  lstrcpyn(DocFilePath, qel.c_str(), kDocFilePathSize);
  if (OpenDocFile() <= 0) {
    state.SkipWithError("the file could not be opened");
    return false;
  }
  return true;
}

// A line with fonts, styles, colours, two tabs and a link.
inline void FillFormattedLine(LineBuffer* b, int index) {
  std::snprintf(b->text, sizeof b->text,
                "Zeile %d: ein formatierter Absatz mit\tTabulator und\tVerweis, dazu Text.", index);
  b->textLength = static_cast<BYTE>(std::strlen(b->text));
  const FormatRun runs[] = {{0, 10, 1},  {6, 10, 0},  {10, 4, 10}, {20, 4, 1},  {25, 11, 1},
                            {36, 11, 0}, {37, 6, 0},  {38, 9, 1},  {48, 5, 14}, {51, 5, 10},
                            {51, 6, 0},  {52, 9, 1},  {52, 17, 1}, {59, 17, 0}};
  std::memcpy(b->runs, runs, sizeof runs);
  b->runCount = sizeof runs / sizeof runs[0];
  b->tabCount = 2;
  b->tabs[0] = TabStop{64, 2};
  b->tabs[1] = TabStop{112, 4};
  LineAttributes& a = b->attributes;
  a.size = 10;
  a.colour = 1;
  a.background = 16;
  a.alignment = 2;
  a.rightMargin = 192;
  a.spacing = 2;
}

// The document window's procedure as the benchmarks need it: paints and
// keys go to the view, everything else to the default.
inline LRESULT DocWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PaintDocWindow(hwnd);
    return 0;
  }
  if (message == WM_KEYDOWN) return DocWndKeyDown(hwnd, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// `lines` formatted lines with the first 100 search hits recorded (of
// which `hitCount` count), shown in a 1280x1024 document window of the
// window class `className`, painted once; everything is freed again at
// the end.
class FormattedDocument {
 public:
  FormattedDocument(int lines, int hitCount, const char* className) {
    platform::testing::ResetMemoryState();
    platform::display::SetBackend(nullptr);
    platform::testing::ResetUserState();
    Catch(recoveryPoint_);
    InitSwapMemory("/tmp", platform::ProgramInstance(), recoveryPoint_, 0);
    CreateLineTable();
    for (LastLine = 0; LastLine < lines; ++LastLine) {
      AppendLine();
      FillFormattedLine(LockLine(LastLine), LastLine);
      UnlockLine(LastLine);
    }
    LastLine = lines - 1;
    HitList.count = static_cast<WORD>(hitCount);
    for (int i = 0; i < 100; ++i) HitList.hits[static_cast<std::size_t>(i)] = SearchHit{static_cast<WORD>(i), 10, 5};
    ScreenFontCache = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kFontCacheSize);
    WNDCLASS wc{};
    wc.lpfnWndProc = DocWindowProc;
    wc.hInstance = platform::ProgramInstance();
    wc.lpszClassName = className;
    RegisterClass(&wc);
    hwnd_ = CreateWindow(className, "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 1024, HWND(), HMENU(),
                         platform::ProgramInstance(), nullptr);
    CurrentDocWindow = hwnd_;
    TopLine = 0;
    HorizontalOrigin = -20;
    Paint();
  }
  ~FormattedDocument() {
    CurrentDocWindow = HWND();
    DestroyWindow(hwnd_);
    DeleteCachedFonts(ScreenFontCache);
    GlobalFree(ScreenFontCache);
    ScreenFontCache = HGLOBAL();
    FreeAllLines();
    FreeLineTable();
    ShutdownSwapMemory();
    platform::testing::ResetUserState();
    platform::testing::ResetMemoryState();
  }
  FormattedDocument(const FormattedDocument&) = delete;
  FormattedDocument& operator=(const FormattedDocument&) = delete;

  void Paint() {
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
  }
  HWND Window() const { return hwnd_; }

 private:
  CATCHBUF recoveryPoint_ = {};
  HWND hwnd_{};
};

}  // namespace bench
