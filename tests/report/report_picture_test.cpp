// The results window of the sample's list report as the user sees it:
// the report's page header line, then each address's name and, at the
// template's column, its place, compared with the reference picture in
// tests/report/reference (written by the test itself after a reviewed
// change, see view/reference_picture.h).
#include <gtest/gtest.h>

#include <string>

#include "report/report_commands.h"
#include "report_support.h"
#include "search/search_engine.h"
#include "view/docwindow.h"
#include "view/reference_picture.h"

namespace {

class ReportPictureTest : public reporttest::ReportSession {};

TEST_F(ReportPictureTest, TheListReportsResultsWindowLooksAsItsTemplateSays) {
  ASSERT_EQ(Start(std::string(NOCTIL_BINARY_DIR) + "/examples/Beispiel.QEL"), 1);
  RunNamedReport(FrameWindow, "Adressliste");
  session_.PumpUntilIdle();
  ASSERT_TRUE(ResultsWindow);
  ASSERT_EQ(CurrentDocWindow, ResultsWindow);
  ASSERT_EQ(LineText(0), "Adressen der Beispieldatei");
  InvalidateRect(ResultsWindow, nullptr, FALSE);
  session_.PumpUntilIdle();
  render_test::ExpectLooksLikeReference(ResultsWindow, "adressliste_results.png",
                                        "tests/report/reference");
  EXPECT_EQ(boxes_.Count(), 0u);
}

}  // namespace
