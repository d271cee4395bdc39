// Helpers of the common dialog tests: a headless session with scripted
// dialogs and message boxes, a temporary directory of files to choose
// from, and an owner window that records the registered messages it gets.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/dialog_script.h"
#include "support/headless_session.h"
#include "windows.h"

namespace cdlgtest {

// lParam is kept as a bare value, for comparing with the address of the caller's structure. The
// dialog changes that structure between messages, so the flags are copied on arrival; read later,
// they would show only the last state.
struct OwnerMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD findFlags;  // for the find message: the flags at the time it came
};

// The window procedure has no way to reach the fixture, so the log is a static inside an inline
// function, one for the whole test program. SetUp empties it.
inline std::vector<OwnerMessage>& OwnerLog() {
  static std::vector<OwnerMessage> log;
  return log;
}

inline LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Registered message ids start at 0xC000, so this catches the help and find messages without
  // listing their names.
  if (message >= 0xC000) {
    DWORD flags = 0;
    // The cast is kept to the find message: a file dialog's help message brings an OPENFILENAME in
    // lParam instead.
    if (message == RegisterWindowMessage(FINDMSGSTRING))
      flags = reinterpret_cast<FINDREPLACE*>(lParam)->Flags;
    OwnerLog().push_back(OwnerMessage{message, wParam, lParam, flags});
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class CommDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/noctil_cdlg_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    char cwd[4096];
    // Accepting a file moves the process into that file's directory unless OFN_NOCHANGEDIR is set.
    // TearDown returns here before it deletes dir_.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    savedCwd_ = cwd;
    for (const char* f : {"a.qel", "B.QEL", "notes.txt", "my file.qel", "sub/c.qel", ".hidden.qel"})
      Touch(f);
    platform::testing::SetMessageBoxScripting(true);
    platform::testing::ClearMessageBoxRecords();
    OwnerLog().clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "CdlgOwner";
    RegisterClass(&wc);
    owner_ = CreateWindow("CdlgOwner", "Besitzer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                          HWND(), HMENU(), HINSTANCE(), nullptr);
    ASSERT_TRUE(owner_);
  }
  void TearDown() override {
    if (IsWindow(owner_)) DestroyWindow(owner_);
    platform::testing::SetMessageBoxScripting(false);
    ASSERT_EQ(chdir(savedCwd_.c_str()), 0);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void Touch(const std::string& rel) {
    std::filesystem::path p = std::filesystem::path(dir_) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  std::string At(const std::string& rel) const { return dir_ + "/" + rel; }

  // An OPENFILENAME over the test directory with the program's filter.
  OPENFILENAME Ofn(DWORD flags) {
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner_;
    // Pairs of label and pattern, each string closed by a NUL; the literal's own NUL is the second
    // one that ends the list.
    ofn.lpstrFilter = "Noctil Dateien (*.QEL)\0*.qel\0Alle Dateien (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    // Because the buffers are emptied here, a test that wants text in file_ beforehand must put it
    // there after calling Ofn.
    file_[0] = '\0';
    title_[0] = '\0';
    ofn.lpstrFile = file_;
    ofn.nMaxFile = sizeof file_;
    ofn.lpstrFileTitle = title_;
    ofn.nMaxFileTitle = sizeof title_;
    ofn.lpstrInitialDir = dir_.c_str();
    ofn.Flags = flags;
    return ofn;
  }

  std::vector<OwnerMessage> OwnerMessages(const char* name) const {
    std::vector<OwnerMessage> out;
    for (const auto& m : OwnerLog())
      if (m.message == RegisterWindowMessage(name)) out.push_back(m);
    return out;
  }

  support::HeadlessSession session_;
  support::ScriptedDialogs dialogs_;
  std::string dir_;
  std::string savedCwd_;
  HWND owner_;
  char file_[2000];
  char title_[256];
};

}  // namespace cdlgtest
