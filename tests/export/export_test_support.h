// The program with a document file, and exports run through the save
// dialog as the user runs them: the file name typed, the type chosen, the
// append box, OK; the progress dialog runs by itself and is closed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/export_command.h"
#include "shell/command_dispatch.h"
#include "shell/settings.h"
#include "shell/shell_program_support.h"
#include "store/docfile.h"

namespace exporttest {

constexpr WPARAM kExportCurrent = 1901, kExportWholeFile = 1902, kExportMarked = 1903;
constexpr WPARAM kExportMarkedText = 1906;

struct ExportChoice {
  int type = -1;        // entry of the type list, -1: as the dialog starts
  bool append = false;  // check "&Anhängen"
};

class ExportSession : public shelltest::ProgramSession {
 protected:
  void Open(const std::string& description) {
    const std::string path = MakeFile("export.qel", description);
    ASSERT_EQ(Start(path), 1);
    ASSERT_TRUE(CurrentDocWindow);
  }
  std::string OutPath(const std::string& name) const { return workDir_ + "/" + name; }
  // Runs the export command with the save dialog answered; returns the
  // bytes of the file named.
  std::string Export(WPARAM command, const std::string& name, ExportChoice choice = {}) {
    support::DialogScript& script = dialogs_.On("#1600");
    if (choice.type >= 0) script.ChooseIndex(1136, choice.type);
    script.SetText(1152, name);
    if (choice.append) script.Check(1201);
    script.Press(IDOK);
    Command(command);
    return shelltest::ReadWholeFile(OutPath(name));
  }
  static void SetAnsi(bool ansi) {
    WritePrivateProfileString("Import Export", "ANSI Format", ansi ? "1" : "0", SettingsFile);
  }
  // The separator: 1 none, 2 page break, 0 blank line (as the settings
  // dialog leaves them).
  static void SetSeparator(BYTE kind) {
    SetHeaderByte(export_field::kSeparatorDefined, 1);
    SetHeaderByte(export_field::kSeparatorKind, kind);
    SetHeaderByte(export_field::kSeparatorIsText, 0);
  }
  // Runs a tool on a file; its standard output and exit status.
  static std::string Run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
      *status = -1;
      return out;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    *status = pclose(pipe);
    return out;
  }
};

}  // namespace exporttest
