// Printing on the virtual PDF printer: a two-page job gives a two-page PDF
// whose pages hold the printed text (read back with poppler's pdfinfo and
// pdftotext), the abort procedure runs at every page and can cancel, the
// DEVMODE's orientation is honoured, and unknown printers are refused.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gdi_test_support.h"

namespace gditest {
namespace {

namespace fs = std::filesystem;

// Runs the command through the shell and returns its standard output, gathered in pieces of up to
// 511 characters. The exit status is dropped, so a command that fails or cannot start shows up
// only as missing text in the caller's checks.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

bool HavePoppler() {
  return std::system(
             "command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") == 0;
}

// Each test gets a new directory of its own, so FilesInDir counts nothing but what that test's job
// left behind.
class PrintTest : public GdiTest {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/noctil-print-XXXXXX";
    // mkdtemp writes the final name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    platform::gdi::SetCupsEnabled(false);
    platform::gdi::SetPdfOutputDirectory(dir_);
  }
  void TearDown() override {
    // The output directory is set outside the fixture and outlives it, so it is reset before the
    // folder it names is deleted.
    platform::gdi::SetPdfOutputDirectory("");
    fs::remove_all(dir_);
    GdiTest::TearDown();
  }
  int FilesInDir() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  std::string dir_;
};

// Globals, because an abort procedure gets no user pointer. A test sets both before it starts its
// job, or counts from an earlier test would leak in.
int gAbortCalls = 0;
int gAllowPages = 100;
// gAllowPages is the number of the call that cancels: with 100 the calls 1 to 99 return TRUE, with
// 1 the very first call returns FALSE (1 < 1 fails).
BOOL CountingAbortProc(HDC, int) {
  return ++gAbortCalls < gAllowPages ? TRUE : FALSE;
}

void PrintLine(HDC dc, int y, const char* text) {
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  TextOut(dc, 300, y, text, static_cast<int>(std::string(text).size()));
}

TEST_F(PrintTest, TwoPagesGiveATwoPagePdfWithTheirText) {
  HDC dc = CreateDC(nullptr, platform::gdi::DefaultPrinterName().c_str(), nullptr, nullptr);
  ASSERT_TRUE(dc);
  gAbortCalls = 0;
  gAllowPages = 100;
  EXPECT_GT(SetAbortProc(dc, CountingAbortProc), 0);
  // The literal is split after \xFC because a hex escape takes in every hex digit that follows,
  // and the "be" of "ber" would count as such.
  DOCINFO doc{sizeof(DOCINFO),
              "Bericht \xFC"
              "ber Akten",
              nullptr};
  ASSERT_GT(StartDoc(dc, &doc), 0);
  // A negative height asks for the size of the characters without internal leading: 12 points at
  // 300 dpi give 12 * 300 / 72 = 50 pixels.
  HFONT font = CreateFont(-MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0,
                          0, ANSI_CHARSET, 0, 0, 1, 0, "Arial");
  for (const char* text : {"Erste Seite M\xFCller", "Zweite Seite"}) {
    ASSERT_GT(StartPage(dc), 0);
    // The second round is the telling one: the first page left TA_BASELINE behind, and it must be
    // gone here.
    EXPECT_EQ(GetTextAlign(dc), TA_TOP | TA_LEFT) << "StartPage resets the DC";
    SetTextAlign(dc, TA_BASELINE);
    HGDIOBJ old = SelectObject(dc, font);
    PrintLine(dc, 400, text);
    MoveTo(dc, 300, 450);
    LineTo(dc, 1200, 450);
    SelectObject(dc, old);
    ASSERT_GT(EndPage(dc), 0);
  }
  EXPECT_EQ(gAbortCalls, 2) << "the abort procedure runs at every page";
  ASSERT_GT(EndDoc(dc), 0);
  DeleteObject(font);
  DeleteDC(dc);
  std::string file = platform::gdi::LastPrintedFile();
  // The file takes its name from the job title, converted from Windows-1252 (FC) to UTF-8 (C3 BC).
  EXPECT_EQ(fs::path(file).filename().string(),
            "Bericht \xC3\xBC"
            "ber Akten.pdf");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(FilesInDir(), 1) << "no temporary file is left";
  // The skip leaves the test at once, so the checks that need no tool come before it.
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext) are not installed";
  // The file name contains blanks, hence the quotes for the shell.
  std::string info = Output("pdfinfo '" + file + "'");
  std::size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  // Steps over the six characters of "Pages:"; stoi skips the blanks before the number.
  EXPECT_EQ(std::stoi(info.substr(pages + 6)), 2);
  std::string page1 = Output("pdftotext -f 1 -l 1 '" + file + "' -");
  std::string page2 = Output("pdftotext -f 2 -l 2 '" + file + "' -");
  EXPECT_NE(page1.find("Erste Seite M\xC3\xBCller"), std::string::npos) << page1;
  EXPECT_EQ(page1.find("Zweite"), std::string::npos);
  EXPECT_NE(page2.find("Zweite Seite"), std::string::npos) << page2;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
}

TEST_F(PrintTest, TheAbortProcedureCancelsTheJob) {
  HDC dc = CreateDC(nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(dc);
  gAbortCalls = 0;
  // The first call already refuses, so the EndPage of page one returns SP_APPABORT.
  gAllowPages = 1;
  SetAbortProc(dc, CountingAbortProc);
  DOCINFO doc{sizeof(DOCINFO), "Abbruch", nullptr};
  ASSERT_GT(StartDoc(dc, &doc), 0);
  StartPage(dc);
  PrintLine(dc, 100, "nie");
  EXPECT_EQ(EndPage(dc), SP_APPABORT);
  EXPECT_LT(StartPage(dc), 0) << "later calls fail quietly";
  EXPECT_LT(EndDoc(dc), 0) << "a cancelled job is not reported as printed";
  DeleteDC(dc);
  EXPECT_EQ(FilesInDir(), 0);
}

TEST_F(PrintTest, OrientationComesFromTheDevmode) {
  DEVMODE mode{};
  mode.dmFields = DM_ORIENTATION;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  HDC ic = CreateIC(nullptr, nullptr, nullptr, &mode);
  ASSERT_TRUE(ic);
  // A4 at 300 dpi: 297 mm / 25.4 * 300 = 3508 and 210 mm / 25.4 * 300 = 2480, with the long side
  // across for landscape.
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 3508);
  EXPECT_EQ(GetDeviceCaps(ic, VERTRES), 2480);
  EXPECT_EQ(GetDeviceCaps(ic, TECHNOLOGY), DT_RASPRINTER);
  DeleteDC(ic);
  mode.dmOrientation = DMORIENT_PORTRAIT;
  ic = CreateIC(nullptr, nullptr, nullptr, &mode);
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 2480);
  DeleteDC(ic);
  EXPECT_FALSE(CreateIC(nullptr, "Kein solcher Drucker", nullptr, nullptr));
  EXPECT_EQ(platform::gdi::PrinterNames().front(), platform::gdi::DefaultPrinterName());
}

TEST(ScreenCapsTest, TheScreenReportsFixedValues) {
  HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
  EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB, RC_STRETCHDIB);
  DeleteDC(dc);
}

}  // namespace
}  // namespace gditest
