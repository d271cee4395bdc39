// Printing to a CUPS queue: the printer setup offers the queues that
// `lpstat -e` lists, and a job on one of them goes to `lp` as a finished
// PDF. Stand-ins for lpstat and lp on PATH record what they are given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "gdi.h"
#include "report/printing.h"
#include "shell/shell_program_support.h"
#include "shell/startup.h"
#include "store/loader.h"
#include "print/print_session.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPrinterCombo = 1136;  // the setup dialog's printer list

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
}

class CupsPrintTest : public printtest::PrintSession {
 protected:
  void SetUp() override {
    printtest::PrintSession::SetUp();
    bin_ = dir_.PathOf("bin");
    fs::create_directories(bin_);
    // lpstat lists one queue; lp writes its arguments, one a line, and a
    // copy of the file it was given.
    WriteScript(bin_ + "/lpstat", "[ \"$1\" = -e ] && echo Buero-Drucker\n");
    WriteScript(bin_ + "/lp",
                "for a in \"$@\"; do echo \"$a\"; done > \"" + bin_ + "/lp.args\"\n"
                "for a in \"$@\"; do last=\"$a\"; done\n"
                "cp \"$last\" \"" + bin_ + "/sent.pdf\"\n"
                "exit ${LP_EXIT:-0}\n");
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    setenv("PATH", (bin_ + ":" + savedPath_).c_str(), 1);
    platform::gdi::SetCupsEnabled(true);
  }
  void TearDown() override {
    printtest::PrintSession::TearDown();
    platform::gdi::SetCupsEnabled(false);
    setenv("PATH", savedPath_.c_str(), 1);
    unsetenv("LP_EXIT");
  }
  void OpenAndChooseTheQueue() {
    ASSERT_EQ(Start(MakeFile("brief.qel", "file windows\ndocument one\n  text \"Gruss aus dem Buero\"\n")), 1);
    ASSERT_TRUE(CurrentDocWindow);
    std::vector<std::string> printers;
    dialogs_.On("CDLG_PRINTSETUP")
        .Read([&](const support::DialogView& v) { printers = v.Control(kPrinterCombo)->items; })
        .Choose(kPrinterCombo, "Buero-Drucker")
        .Press(IDOK);
    Command(1650);
    EXPECT_EQ(printers, (std::vector<std::string>{platform::gdi::DefaultPrinterName(), "Buero-Drucker"}));
  }
  std::vector<std::string> LpArguments() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(bin_ + "/lp.args"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string bin_, savedPath_;
};

TEST_F(CupsPrintTest, AJobOnAQueueGoesToLpAsAFinishedPdf) {
  OpenAndChooseTheQueue();
  dialogs_.On("#1133").Press(IDOK);
  Command(1700);
  EXPECT_EQ(boxes_.Count(), 0u) << (boxes_.Count() ? boxes_.Last().text : "");
  const auto args = LpArguments();
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[0], "-d");
  EXPECT_EQ(args[1], "Buero-Drucker");
  EXPECT_EQ(args[2], "-t");
  EXPECT_NE(args[3].find("BRIEF.QEL"), std::string::npos) << args[3];
  // The file lp was given is a whole PDF; it is gone afterwards, and the
  // PDF printer's folder holds nothing.
  const std::string sent = ReadAll(bin_ + "/sent.pdf");
  EXPECT_EQ(sent.rfind("%PDF-", 0), 0u);
  EXPECT_NE(sent.find("%%EOF"), std::string::npos);
  EXPECT_FALSE(fs::exists(args[4]));
  EXPECT_TRUE(fs::is_empty(pdfDir_));
  if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
    FILE* p = popen(("pdftotext '" + bin_ + "/sent.pdf' -").c_str(), "r");
    ASSERT_TRUE(p);
    char buf[256] = "";
    std::string text;
    while (std::fgets(buf, sizeof buf, p)) text += buf;
    pclose(p);
    EXPECT_NE(text.find("Gruss aus dem Buero"), std::string::npos) << text;
  }
}

TEST_F(CupsPrintTest, AQueueThatRefusesTheJobIsReported) {
  OpenAndChooseTheQueue();
  setenv("LP_EXIT", "1", 1);
  boxes_.Answer(IDOK);
  dialogs_.On("#1133").Press(IDOK);
  Command(1700);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Der Druckauftrag konnte nicht abgeschlossen werden.");
  ASSERT_EQ(LpArguments().size(), 5u);
  EXPECT_FALSE(fs::exists(LpArguments()[4])) << "the job's file is not left behind";
}

}  // namespace
