// The printed page geometry: the margins in 1/16 inch at the printer's
// resolution with the 3/16-inch rule, and the horizontal placement of a
// line by its alignment.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gdi.h"
#include "report/pagination.h"
#include "report/print_layout.h"
#include "shell/shell_program_support.h"
#include "shell/startup.h"
#include "store/linestore.h"
#include "store/loader.h"

namespace {

class PageLayoutTest : public shelltest::ProgramSession {
 protected:
  void Open() {
    ASSERT_EQ(Start(MakeFile("seite.qel", "file windows\ndocument one\n  text \"Seite\"\n")), 1);
  }
};

TEST_F(PageLayoutTest, MarginsFollowTheThreeSixteenthsRule) {
  struct Case {
    int left16, right16, left, right;
  } cases[] = {
      {3, 16, 56, 300},   // exactly 3/16 inch stays
      {4, 16, 18, 243},   // 4/16 becomes 1/16; the right margin loses 3/16
      {0, 0, 0, 0},
      {16, 8, 243, 93},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left16) + "/" + std::to_string(c.right16));
    // The document's own margins, as the file keeps no page of its own.
    DocPage.top = DocPage.bottom = 16;
    DocPage.left = static_cast<BYTE>(c.left16);
    DocPage.right = static_cast<BYTE>(c.right16);
    HDC ic = CreateHeldPrinterIC();
    ASSERT_TRUE(ic);
    ASSERT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 300);
    {
      PrinterRendering rendering(ic);
      const PageGeometry g = ComputePageGeometry(ic);
      EXPECT_EQ(g.body.left, c.left);
      EXPECT_EQ(g.body.right, GetDeviceCaps(ic, HORZRES) - c.right);
      EXPECT_EQ(g.body.top, 300);
      EXPECT_EQ(g.body.bottom, GetDeviceCaps(ic, VERTRES) - 300);
    }
    DeleteDC(ic);
  }
}

TEST_F(PageLayoutTest, LinesArePlacedByTheirAlignment) {
  Open();
  HDC ic = CreateHeldPrinterIC();
  ASSERT_TRUE(ic);
  {
    PrinterRendering rendering(ic);
    LineBuffer line{};
    auto set = [&](const std::string& text, BYTE alignment) {
      line = LineBuffer{};
      std::memcpy(line.text, text.data(), text.size());
      line.textLength = static_cast<BYTE>(text.size());
      line.attributes.size = 10;
      line.attributes.alignment = alignment;
      line.attributes.firstLineMargin = 16;  // 1 inch: 300 units
      line.attributes.leftMargin = 16;
      line.attributes.rightMargin = 48;      // 3 inches: 900 units
    };
    int w = 0;
    set("kurz", 2);
    EXPECT_EQ(PlaceLine(ic, 0, &line, 0, 4, w), 301);
    set("kurz", 4);
    EXPECT_EQ(PlaceLine(ic, 0, &line, 0, 4, w), 901 - w);
    set("kurz", 3);
    const int x = PlaceLine(ic, 0, &line, 0, 4, w);
    EXPECT_EQ(x, 300 - w / 2 + 301);
    // Wider than the margins: it starts at the margin, without the one unit.
    set(std::string(200, 'W'), 3);
    EXPECT_EQ(PlaceLine(ic, 0, &line, 0, 200, w), 300);
    EXPECT_GT(w, 600);
  }
  DeleteDC(ic);
}

}  // namespace
