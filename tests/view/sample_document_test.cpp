// The sample document as a user sees it: the program started on the
// sample file in the headless session, its first document painted in the
// document window and compared with the reference picture, and the zoom
// commands of the frame enlarging it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
