// The program started in the headless session as the user starts it: a
// temporary settings directory that is also the Windows directory, a
// program directory with the settings template, document files built by
// the file builder from descriptions, scripted boxes and dialogs, and the
// real start-up with a command line.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/qel_builder.h"
#include "fixtures/qel_description.h"
#include "platform/user/mdi_controls.h"
#include "platform/user/user_input.h"
#include "ddeml.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/startup.h"
#include "shell/winmain.h"
#include "store/linestore.h"
#include "shell_test_support.h"
#include "support/dialog_script.h"
#include "support/headless_session.h"
#include "support/message_boxes.h"
#include "view/docwindow.h"
#include "view/line_layout.h"

namespace shelltest {

// Two short documents.
inline constexpr char kTwoDocuments[] = R"(file windows
document first
  text "Erstes Dokument\nZweite Zeile"
document second
  text "Zweites Dokument"
)";

class ProgramSession : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::user::RegisterListAndMdiClasses();
    programDir_ = dir_.PathOf("program");
    std::filesystem::create_directories(programDir_);
    std::filesystem::copy_file(std::string(NOCTIL_SOURCE_DIR) + "/res/NOCTIL.ORI",
                               programDir_ + "/NOCTIL.ORI");
    platform::testing::SetProgramDirectory(programDir_);
    workDir_ = dir_.PathOf("work");
    std::filesystem::create_directories(workDir_);
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(workDir_);
    platform::user::SetStarvationHandler([] {
      if (FrameWindow) PostMessage(FrameWindow, WM_CLOSE, 0, 0);
    });
  }
  void TearDown() override {
    Stop();
    platform::user::SetStarvationHandler(nullptr);
    UnregisterFrameClasses();
    platform::testing::SetProgramDirectory("");
    std::filesystem::current_path(previousDir_);
    platform::testing::ResetMemoryState();
  }

  // Writes a document file built from `description` into the work
  // directory; returns its path.
  std::string MakeFile(const std::string& name, const std::string& description) {
    std::string path = workDir_ + "/" + name;
    qel::WriteFile(path, qel::BuildFromDescription(description));
    return path;
  }
  std::string MakeRawFile(const std::string& name, const std::string& bytes) {
    std::string path = workDir_ + "/" + name;
    WriteWholeFile(path, bytes);
    return path;
  }

  int Start(const std::string& commandLine = "") {
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    started_ = InitApplication(platform::ProgramInstance(), HINSTANCE(), line.data(), SW_SHOWNORMAL);
    if (started_ == 1) session_.PumpUntilIdle();
    return started_;
  }
  void Stop() {
    if (started_ != 1) return;
    if (FrameWindow) SendMessage(FrameWindow, WM_CLOSE, 0, 0);
    ShutdownApplication();
    DdeUninitialize(DdeInstance);
    DdeInstance = 0;
    started_ = 0;
  }
  void Command(WPARAM id) {
    SendMessage(FrameWindow, WM_COMMAND, id, 0);
    session_.PumpUntilIdle();
  }

  static std::vector<HWND> DocWindows() {
    std::vector<HWND> windows;
    ForEachDocWindow(MdiClient, [&](HWND w) {
      windows.push_back(w);
      return true;
    });
    return windows;
  }
  static std::string Title(HWND w) { return support::HeadlessSession::Text(w); }
  // The text of display line `line` of the current window.
  static std::string LineText(int line) {
    LineBuffer* buffer = LockLine(line);
    if (!buffer) return "<none>";
    std::string text(buffer->text, buffer->textLength);
    UnlockLine(line);
    return text;
  }

  // The client point of window `w` over the middle of `column` on display
  // line `line` of the current window, 3 pixels below the line's top.
  static POINT ColumnPoint(HWND w, int line, int column) {
    HDC dc = GetDC(w);
    POINT p{};
    if (LineBuffer* b = LockLine(line)) {
      const int x0 = GetLineStartX(dc, b, b->textLength, line);
      const int left = MeasureFormattedRun(dc, b, 0, column);
      const int width = MeasureFormattedRun(dc, b, column, column + 1);
      p.x = x0 + left + width / 2;
      UnlockLineDiscard(line);
    }
    p.y = GetLineTop(dc, line) + 3;
    ReleaseDC(w, dc);
    return p;
  }

  support::HeadlessSession session_;
  TempSettingsDir dir_;
  support::ScriptedMessageBoxes boxes_;
  support::ScriptedDialogs dialogs_;
  std::string programDir_;
  std::string workDir_;
  std::filesystem::path previousDir_;
  int started_ = 0;
};

}  // namespace shelltest
