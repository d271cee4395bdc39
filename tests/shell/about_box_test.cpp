// The about box: its texts with and without an open document file (built
// from the fixture descriptions in fixtures/), the picture in 256 colours
// and the plain one, the scrolling credits, and the packed-DIB helpers and
// number grouping it uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "search/number_text.h"
#include "shell/about_box.h"
#include "shell/packed_dib.h"
#include "shell/screenshots.h"
#include "shell/settings.h"
#include "store/docfile_test_support.h"
#include "tools/rc/compile_script.h"

namespace {

using docfile_test::A;
using docfile_test::DocFileFixture;
using shelltest::ShotPath;
using support::HeadlessSession;

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(NOCTIL_SOURCE_DIR) + "/tests/shell/fixtures/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Pixels of control 101 of a dialog that are not the button face, in a
// band of rows.
int InkInRows(HWND dialog, int top, int bottom) {
  HWND button = GetDlgItem(dialog, kAboutPicture);
  RECT r;
  GetClientRect(button, &r);
  int ink = 0;
  for (int y = std::max(top, 0); y < std::min<int>(bottom, r.bottom); ++y)
    for (int x = 0; x < r.right; ++x)
      if (HeadlessSession::ClientPixel(button, x, y) != GetSysColor(COLOR_BTNFACE)) ++ink;
  return ink;
}

class AboutBoxTest : public DocFileFixture {
 protected:
  support::DialogView ShowAndRead() {
    support::DialogView seen;
    dialogs_.On("ABOUT").Read([&](const support::DialogView& v) { seen = v; }).Press(IDOK);
    EXPECT_EQ(ShowAboutBox(HWND()), 1);
    return seen;
  }
};

TEST_F(AboutBoxTest, TextsWithoutADocumentFile) {
  ASSERT_EQ(DocFileHandle, 0);
  support::DialogView v = ShowAndRead();
  EXPECT_EQ(v.caption, A("Über Noctil"));
  EXPECT_EQ(v.Text(kAboutShareLabel), "Dateimodus: ");
  EXPECT_EQ(v.Text(kAboutShareMode), "");
  EXPECT_EQ(v.Text(kAboutFileSize), "0 Bytes");
  // "%5u KB verfügbar" with the free memory, which other programs change
  // while the test runs: the form exactly, the number a plausible one (at
  // most the 4 GB that a DWORD of bytes can report).
  const std::string memory = v.Text(kAboutMemory), unit = " KB verf\xFCgbar";
  ASSERT_GT(memory.size(), unit.size());
  EXPECT_EQ(memory.substr(memory.size() - unit.size()), unit);
  const std::string number = memory.substr(0, memory.size() - unit.size());
  EXPECT_GE(number.size(), 5u);
  EXPECT_EQ(number.find_first_not_of(" 0123456789"), std::string::npos);
  const double shown = std::atof(number.c_str());
  EXPECT_GT(shown, 0);
  EXPECT_LE(shown, 4194304.0);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%2.2d%% verf\xFCgbar",
                static_cast<int>(std::min(GetFreeSystemResources(GFSR_USERRESOURCES),
                                          GetFreeSystemResources(GFSR_GDIRESOURCES))));
  EXPECT_EQ(v.Text(kAboutResources), expected);
  EXPECT_EQ(v.Text(kAboutWindowsMode), "386 Erweiterter Modus");
}

TEST_F(AboutBoxTest, StandardModeIsNamed) {
  platform::testing::SetStandardMode(true, 1 << 20);
  support::DialogView v = ShowAndRead();
  platform::testing::SetStandardMode(false, 0);
  EXPECT_EQ(v.Text(kAboutWindowsMode), "286 Standard Modus");
}

// The size is the open file's end of data, grouped in thousands with the
// money format's character; the share mode is the one in force.
TEST_F(AboutBoxTest, TextsOfAnOpenDocumentFile) {
  struct Case {
    const char* fixture;
    char thousands;
  };
  const Case cases[] = {
      {"about_small.qdesc", '.'}, {"about_large.qdesc", '.'}, {"about_large.qdesc", '\''}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    NumberFormat.thousandsChar = c.thousands;
    ASSERT_GT(Open(Fixture(c.fixture)), 0);
    std::string digits = std::to_string(NextRecordPos());
    ASSERT_LT(digits.size(), 7u);
    std::string want = digits.size() > 3 ? digits.substr(0, digits.size() - 3) + c.thousands +
                                               digits.substr(digits.size() - 3)
                                         : digits;
    support::DialogView v = ShowAndRead();
    EXPECT_EQ(v.Text(kAboutShareMode), "Gemeinsam, Lesezugriff");
    EXPECT_EQ(v.Text(kAboutFileSize), want + " Bytes");
    _lclose(DocFileHandle);
    DocFileHandle = 0;
  }
  NumberFormat = MoneyFormat();
}

TEST_F(AboutBoxTest, ShareModeTexts) {
  ASSERT_GT(Open(Fixture("about_small.qdesc")), 0);
  struct Case {
    int mode;
    const char* text;
  };
  const Case cases[] = {{1, "Gemeinsam, Lesezugriff"},
                        {2, "Exklusiv, Lesezugriff"},
                        {4, "Exklusiv"},
                        {5, "Gemeinsam"},
                        {3, ""}};
  int kept = ActiveAccessMode;
  for (const Case& c : cases) {
    ActiveAccessMode = c.mode;
    char text[64];
    FormatShareModeText(text, sizeof text);
    EXPECT_EQ(std::string(text), c.text) << c.mode;
  }
  ActiveAccessMode = kept;
}

// What a person sees: the picture fills the button at its top left, the
// texts stand beside and below it.
TEST_F(AboutBoxTest, PictureIn256Colours) {
  COLORREF topLeft = 0, nearCorner = 0;
  RECT button{};
  dialogs_.On("ABOUT")
      .Do([&](HWND d) {
        session_.PumpUntilIdle();
        ASSERT_TRUE(HeadlessSession::Screenshot(d, ShotPath("about_box.png")));
        HWND b = GetDlgItem(d, kAboutPicture);
        GetClientRect(b, &button);
        topLeft = HeadlessSession::ClientPixel(b, 0, 0);
        nearCorner = HeadlessSession::ClientPixel(b, 159, 95);
      })
      .Press(IDOK);
  ShowAboutBox(HWND());
  // The sky's darkest shade at 0,0 (drawn at 0,0, not at 1,1), the hill at
  // the bottom right of the picture.
  EXPECT_EQ(topLeft, RGB(4, 6, 40));
  EXPECT_EQ(nearCorner, RGB(0, 64, 48));
  EXPECT_GE(button.right, 160) << "the button holds the whole picture";
  EXPECT_GE(button.bottom, 96);
  EXPECT_LE(button.right, 166) << "and not much more";
  EXPECT_LE(button.bottom, 102);
}

// Without "qel_256" (a display of fewer than 256 colours shows the same)
// the plain bitmap is copied to 1,1 on the button face.
TEST_F(AboutBoxTest, PlainPictureAtOneOne) {
  std::string errors;
  auto image = rc_testing::CompileResourceScript(
      "#include \"controls.rc\"\nNoctil BITMAP \"" NOCTIL_SOURCE_DIR "/res/bitmaps/noctil.bmp\"\n",
      &errors,
      std::string(NOCTIL_SOURCE_DIR) + "/res");
  ASSERT_TRUE(image) << errors;
  ASSERT_TRUE(platform::testing::ReplaceProgramResources(*image));
  COLORREF corner = 0, first = 0, hill = 0;
  dialogs_.On("ABOUT")
      .Do([&](HWND d) {
        session_.PumpUntilIdle();
        ASSERT_TRUE(HeadlessSession::Screenshot(d, ShotPath("about_box_16_colours.png")));
        HWND b = GetDlgItem(d, kAboutPicture);
        corner = HeadlessSession::ClientPixel(b, 0, 0);
        first = HeadlessSession::ClientPixel(b, 1, 1);
        hill = HeadlessSession::ClientPixel(b, 160, 96);
      })
      .Press(IDOK);
  ShowAboutBox(HWND());
  platform::testing::RestoreProgramResources();
  EXPECT_EQ(corner, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(first, RGB(0, 0, 128)) << "the plain sky is navy";
  EXPECT_EQ(hill, RGB(0, 128, 0));
}

// A click on the picture starts the credits from the bottom, one pixel up
// every 100 ms; after 50 line heights they start again; a second click
// stops them and the picture comes back.
TEST_F(AboutBoxTest, CreditsScrollOverThePicture) {
  int inkBottomAtStart = -1, inkAfterTen = -1, firstRowTouched = -1, rowAboveTouched = -1;
  int inkBeforeRestart = -1, inkAfterRestart = -1, inkStopped = -1;
  bool timerAfterStop = true;
  dialogs_.On("ABOUT")
      .Do([&](HWND d) {
        session_.PumpUntilIdle();
        HWND b = GetDlgItem(d, kAboutPicture);
        RECT r;
        GetClientRect(b, &r);
        HDC dc = GetDC(b);
        LOGFONT lf{};
        lf.lfHeight = -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
        lstrcpy(lf.lfFaceName, "Helv");
        HFONT font = CreateFontIndirect(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(b, dc);
        const int h = tm.tmHeight + tm.tmExternalLeading;
        const COLORREF sky = HeadlessSession::ClientPixel(b, 80, r.bottom - 1);

        SendMessage(d, WM_COMMAND, kAboutPicture, 0);
        inkBottomAtStart = HeadlessSession::ClientPixel(b, 80, r.bottom - 1) == sky ? 0 : 1;
        session_.AdvanceTime(10 * kCreditsInterval);
        ASSERT_TRUE(HeadlessSession::Screenshot(d, ShotPath("about_box_credits.png")));
        firstRowTouched = HeadlessSession::ClientPixel(b, 2, r.bottom - 10) ==
                                  GetSysColor(COLOR_BTNFACE)
                              ? 1
                              : 0;
        rowAboveTouched = HeadlessSession::ClientPixel(b, 2, r.bottom - 11) ==
                                  GetSysColor(COLOR_BTNFACE)
                              ? 1
                              : 0;
        inkAfterTen = InkInRows(d, r.bottom - 10, r.bottom);
        // On to 50 line heights: the text has left the button at the top.
        session_.AdvanceTime(static_cast<DWORD>(50 * h - 10) * kCreditsInterval);
        inkBeforeRestart = InkInRows(d, r.bottom - h, r.bottom);
        // The next step starts again from the bottom.
        session_.AdvanceTime(static_cast<DWORD>(1 + h) * kCreditsInterval);
        inkAfterRestart = InkInRows(d, r.bottom - h, r.bottom);

        SendMessage(d, WM_COMMAND, kAboutPicture, 0);
        timerAfterStop = KillTimer(d, kCreditsTimer);
        InvalidateRect(b, nullptr, TRUE);
        session_.PumpUntilIdle();
        inkStopped = HeadlessSession::ClientPixel(b, 80, r.bottom - 1) == sky ? 1 : 0;
      })
      .Press(IDOK);
  ShowAboutBox(HWND());
  EXPECT_EQ(inkBottomAtStart, 0) << "the first line starts below the button";
  EXPECT_EQ(firstRowTouched, 1) << "after 10 steps the first line's top is 10 pixels up";
  EXPECT_EQ(rowAboveTouched, 0) << "and the picture above it is untouched";
  EXPECT_GT(inkAfterTen, 0) << "the first line's text shows";
  EXPECT_EQ(inkBeforeRestart, 0) << "the last lines are blank and above the bottom rows";
  EXPECT_GT(inkAfterRestart, 0) << "the first line rises again from the bottom";
  EXPECT_FALSE(timerAfterStop) << "the timer stops with the second click";
  EXPECT_EQ(inkStopped, 1) << "the picture is drawn again";
}

TEST_F(AboutBoxTest, CloseEndsLikeCancelAndF1AsksForItsHelp) {
  platform::testing::ClearWinHelpRecords();
  dialogs_.On("ABOUT").Do([](HWND d) {
    SendMessage(d, WM_USER + 2, 0, 0);
    SendMessage(d, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(ShowAboutBox(HWND()), 0);
  ASSERT_EQ(platform::testing::WinHelpRecords().size(), 1u);
  EXPECT_EQ(platform::testing::WinHelpRecords()[0].command, HELP_CONTEXT);
  EXPECT_EQ(platform::testing::WinHelpRecords()[0].data, 8250);
}

// The packed-DIB helpers over headers of both kinds.
TEST(PackedDibTest, HeaderFieldsAndBits) {
  auto dib40 = [](LONG w, LONG h, WORD bits, DWORD used, std::size_t extra) {
    std::vector<BYTE> b(40 + extra, 0);
    auto put = [&](std::size_t at, DWORD v, int n) {
      for (int i = 0; i < n; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    put(0, 40, 4);
    put(4, static_cast<DWORD>(w), 4);
    put(8, static_cast<DWORD>(h), 4);
    put(12, 1, 2);
    put(14, bits, 2);
    put(32, used, 4);
    return b;
  };
  struct Case {
    std::vector<BYTE> dib;
    DWORD header;
    LONG width, height;
    std::ptrdiff_t bitsAt;  // -1: none
  };
  std::vector<BYTE> core(12 + 2 * 3 + 4, 0);
  core[0] = 12, core[4] = 7, core[6] = 3, core[8] = 1, core[10] = 1;
  const Case cases[] = {
      {dib40(160, 96, 8, 0, 1024 + 10), 40, 160, 96, 40 + 1024},
      {dib40(5, 5, 8, 16, 64 + 8), 40, 5, 5, 40 + 64},
      {dib40(5, 5, 4, 0, 64 + 8), 40, 5, 5, 40 + 64},
      {dib40(5, -5, 24, 0, 80), 40, 5, -5, 40},
      {dib40(5, 5, 32, 0, 100), 40, 5, 5, 40},
      {core, 12, 7, 3, 12 + 6},
      {dib40(5, 5, 8, 0, 100), 40, 5, 5, -1},  // the table runs past the end
      {std::vector<BYTE>{12, 0}, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    PackedDib dib(c.dib);
    EXPECT_EQ(DibHeaderSize(dib), c.header);
    EXPECT_EQ(DibWidth(dib), c.width);
    EXPECT_EQ(DibHeight(dib), c.height);
    const BYTE* bits = DibBits(dib);
    if (c.bitsAt < 0)
      EXPECT_EQ(bits, nullptr);
    else
      EXPECT_EQ(bits - c.dib.data(), c.bitsAt);
  }
}

TEST(PackedDibTest, PaletteFromTheColourTable) {
  HeadlessSession session;
  std::vector<BYTE> dib(40 + 4 * 4 + 8, 0);
  dib[0] = 40, dib[4] = 2, dib[8] = 2, dib[12] = 1, dib[14] = 8, dib[32] = 4;
  const BYTE table[] = {10, 20, 30, 0, 40, 50, 60, 0, 1, 2, 3, 0, 255, 255, 255, 0};
  std::copy(std::begin(table), std::end(table), dib.begin() + 40);
  HPALETTE palette = CreateDibPalette(PackedDib(dib));
  ASSERT_TRUE(palette);
  PALETTEENTRY e[256];
  ASSERT_EQ(GetPaletteEntries(palette, 0, 256, e), 256u);
  EXPECT_EQ(e[0].peRed, 30);
  EXPECT_EQ(e[0].peGreen, 20);
  EXPECT_EQ(e[0].peBlue, 10);
  EXPECT_EQ(e[1].peRed, 60);
  EXPECT_EQ(e[3].peBlue, 255);
  EXPECT_EQ(e[4].peRed, 0) << "entries past the table are black";
  EXPECT_EQ(e[255].peBlue, 0);
  DeleteObject(palette);

  platform::testing::FailAllocationAt(1);
  EXPECT_FALSE(CreateDibPalette(PackedDib(dib)));
  platform::testing::FailAllocationAt(0);
}

// Thousands grouping of number texts, in the default German format and in
// one with the currency after the number.
TEST(NumberTextTest, FormatWithThousands) {
  struct Case {
    const char* in;
    int currency;
    bool symbolFirst;
    const char* out;
  };
  const Case cases[] = {
      {"0", 0, true, "0"},
      {"999", 0, true, "999"},
      {"1000", 0, true, "1.000"},
      {"1234567", 0, true, "1.234.567"},
      {"-1234567.50", 0, true, "-1.234.567,50"},
      {"-123.5", 0, true, "-123,5"},
      {"123456.25", 1, true, "DM123.456,25"},
      {"123456.25", 1, false, "123.456,25DM"},
      {"12.345.6", 0, true, "12,345.6"},
  };
  for (const Case& c : cases) {
    NumberFormat = MoneyFormat();
    NumberFormat.symbolFirst = c.symbolFirst;
    char text[64];
    lstrcpy(text, c.in);
    FormatWithThousands(text, sizeof text, c.currency);
    EXPECT_STREQ(text, c.out) << c.in;
  }
  char small[6] = "12345";
  FormatWithThousands(small, sizeof small, 0);
  EXPECT_STREQ(small, "12.34") << "cut at the buffer's size";
  NumberFormat = MoneyFormat();
}

}  // namespace
