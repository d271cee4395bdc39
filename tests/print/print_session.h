// What the print tests share: a program session whose PDF printer writes
// into a folder of the test (CUPS queues switched off), the PDFs found
// there, and their text read back with poppler's pdftotext and pdfinfo.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gdi.h"
#include "shell/settings.h"
#include "shell/shell_program_support.h"

namespace printtest {

// The standard output of a shell command.
inline std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

inline bool HavePoppler() {
  return std::system(
             "command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") == 0;
}

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class PrintSession : public shelltest::ProgramSession {
 protected:
  void SetUp() override {
    shelltest::ProgramSession::SetUp();
    pdfDir_ = dir_.PathOf("pdf");
    std::filesystem::create_directories(pdfDir_);
    platform::gdi::SetCupsEnabled(false);
    platform::gdi::SetPdfOutputDirectory(pdfDir_);
  }
  void TearDown() override {
    platform::gdi::SetPdfOutputDirectory("");
    gSettings.breakPages = 0;
    shelltest::ProgramSession::TearDown();
  }
  // Starts the program on a file built from `description`.
  void Open(const std::string& description) {
    ASSERT_EQ(Start(MakeFile("druck.qel", description)), 1);
    ASSERT_TRUE(CurrentDocWindow);
  }
  std::vector<std::string> Pdfs() const {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(pdfDir_))
      if (e.path().extension() == ".pdf") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }
  void ClearPdfs() const {
    for (const std::string& f : Pdfs()) std::filesystem::remove(f);
  }
  // The text of each page of a PDF (pdftotext -layout, the pages parted
  // by its form feeds).
  static std::vector<std::string> Pages(const std::string& file) {
    const std::string info = Output("pdfinfo '" + file + "'");
    const auto at = info.find("Pages:");
    const int count = at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
    const std::string all = Output("pdftotext -layout '" + file + "' -");
    std::vector<std::string> pages;
    std::size_t from = 0;
    for (int p = 0; p < count; ++p) {
      const std::size_t end = all.find('\f', from);
      pages.push_back(all.substr(from, end == std::string::npos ? std::string::npos : end - from));
      if (end == std::string::npos) break;
      from = end + 1;
    }
    return pages;
  }
  // The pages of the one PDF that was printed.
  std::vector<std::string> PrintedPages() const {
    const auto files = Pdfs();
    EXPECT_EQ(files.size(), 1u);
    return files.size() == 1 ? Pages(files[0]) : std::vector<std::string>{};
  }
  std::string pdfDir_;
};

}  // namespace printtest

#define REQUIRE_POPPLER() \
  if (!printtest::HavePoppler()) GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext) are not installed"
