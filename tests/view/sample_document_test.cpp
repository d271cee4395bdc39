// The sample document as a user sees it: the program started on the
// sample file in the headless session, its first document painted in the
// document window and compared with the reference picture, and the zoom
// commands of the frame enlarging it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shell/open_document.h"
#include "store/navigation.h"
#include "store/docfile.h"
#include "shell/shell_program_support.h"
#include "view/colours_zoom.h"
#include "view/reference_picture.h"

namespace {

class SampleDocumentTest : public shelltest::ProgramSession {};

TEST_F(SampleDocumentTest, TheFirstDocumentOfTheSampleLooksAsItsFormatsSay) {
  const std::string sample = std::string(NOCTIL_BINARY_DIR) + "/examples/Beispiel.QEL";
  ASSERT_EQ(Start(sample), 1);
  ASSERT_EQ(DocWindows().size(), 1u);
  HWND doc = DocWindows()[0];
  InvalidateRect(doc, nullptr, FALSE);
  session_.PumpUntilIdle();
  render_test::ExpectLooksLikeReference(doc, "sample_first_document.png");
}

// Further documents of the sample, reached with "next document": every
// format inside lines with the four kinds of tab, and the pictures and
// objects (pictures hang from the line top, objects stand on its bottom).
TEST_F(SampleDocumentTest, TheFormatAndPictureDocumentsLookAsTheirFormatsSay) {
  const std::string sample = std::string(NOCTIL_BINARY_DIR) + "/examples/Beispiel.QEL";
  ASSERT_EQ(Start(sample), 1);
  HWND doc = DocWindows()[0];
  auto showDocument = [&](const std::string& firstLine) {
    for (int step = 0; step < 10 && LineText(0) != firstLine; ++step) {
      CmdNextDocument();
      session_.PumpUntilIdle();
    }
    ASSERT_EQ(LineText(0), firstLine);
    InvalidateRect(doc, nullptr, FALSE);
    session_.PumpUntilIdle();
  };
  showDocument("Formate");
  render_test::ExpectLooksLikeReference(doc, "sample_formats.png");
  showDocument("Bilder und Objekte");
  render_test::ExpectLooksLikeReference(doc, "sample_pictures.png");
}

TEST_F(SampleDocumentTest, ZoomingInAndOutRepaintsAtTheNewSize) {
  const std::string sample = std::string(NOCTIL_BINARY_DIR) + "/examples/Beispiel.QEL";
  ASSERT_EQ(Start(sample), 1);
  ZoomPercent = 100;
  Command(2696);
  EXPECT_EQ(ZoomPercent, 125);
  EXPECT_EQ(LogPixelsY, 120);
  Command(2697);
  Command(2697);
  EXPECT_EQ(ZoomPercent, 75);
  EXPECT_EQ(LogPixelsY, 72);
  ZoomPercent = 100;
  ApplyZoom(100);
}

}  // namespace

namespace {

class BackgroundPaintTest : public shelltest::ProgramSession {
 protected:
  std::vector<COLORREF> Pixels(HWND w) {
    std::vector<COLORREF> out;
    RECT client{};
    GetClientRect(w, &client);
    for (int y = 0; y < client.bottom; y += 2)
      for (int x = 0; x < client.right; x += 2) out.push_back(support::HeadlessSession::ClientPixel(w, x, y));
    return out;
  }
};

TEST_F(BackgroundPaintTest, ABackgroundWindowPaintsItsOwnLinesAndLeavesTheActiveOneAlone) {
  std::string a = MakeFile("a.qel", shelltest::kTwoDocuments);
  std::string b = MakeFile("b.qel", "document one\n  text \"B eins\\nB zwei\\nB drei\"\n");
  ASSERT_EQ(Start(a), 1);
  HWND windowA = CurrentDocWindow;
  OpenDocumentByPath(FrameWindow, b.c_str());
  session_.PumpUntilIdle();
  HWND windowB = CurrentDocWindow;
  ASSERT_NE(windowA, windowB);
  // Side by side, so that both windows show.
  SendMessage(MdiClient, WM_MDIRESTORE, static_cast<WPARAM>(windowB.Value()), 0);
  SendMessage(MdiClient, WM_MDITILE, 0, 0);
  session_.PumpUntilIdle();
  ASSERT_EQ(CurrentDocWindow, windowB);
  CaretLine = 2;
  CaretColumn = 1;
  SelAnchorLine = 1, SelAnchorColumn = 0, SelExtentLine = 2, SelExtentColumn = 1;
  const auto header = HeaderArea;

  InvalidateRect(windowA, nullptr, FALSE);
  UpdateWindow(windowA);
  std::vector<COLORREF> background = Pixels(windowA);
  EXPECT_EQ(CurrentDocWindow, windowB);
  EXPECT_EQ(LastLine, 2);
  EXPECT_EQ(CaretLine, 2);
  EXPECT_EQ(CaretColumn, 1);
  EXPECT_EQ(SelAnchorLine, 1);
  EXPECT_EQ(SelExtentColumn, 1);
  EXPECT_EQ(HeaderArea, header);

  SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(windowA.Value()), 0);
  session_.PumpUntilIdle();
  HideCaret(windowA);
  InvalidateRect(windowA, nullptr, FALSE);
  UpdateWindow(windowA);
  HideCaret(windowA);
  EXPECT_EQ(background, Pixels(windowA));
}

}  // namespace
