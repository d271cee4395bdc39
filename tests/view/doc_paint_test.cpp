// Tests of painting a document window and of the caret context: the area
// below a short document and its end mark, a screenshot of a formatted
// document against its reference picture, the caret's height and the
// horizontal steps that bring it into view, the style and alignment
// states that follow the caret, and the status texts of the pointer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "search/doc_history.h"
#include "shell/settings.h"
#include "shell/statusline.h"
#include "shell/toolbar.h"
#include "store/docfile.h"
#include "store/record_cache.h"
#include "support/headless_session.h"
#include "view/caret_context.h"
#include "view/doc_paint.h"
#include "view/line_draw.h"
#include "view/reference_picture.h"
#include "view/render_test_support.h"

namespace {

using render_test::LineSpec;
using render_test::PlainAttributes;

// WM_PAINT does not reach DefWindowProc, so it is up to PaintDocWindow to validate the window;
// otherwise Windows would keep sending the message.
LRESULT PaintingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PaintDocWindow(hwnd);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class DocPaintTest : public render_test::RenderFixture {
 protected:
  // The view works on globals that outlive a test, so caret, selection, hits and colours get fixed
  // values here. A test that needs others sets them after this.
  void SetUp() override {
    RenderFixture::SetUp();
    hwnd_ = render_test::MakeTestWindow("RenderPaintWindow", PaintingProc, 480, 200);
    ASSERT_TRUE(hwnd_);
    CurrentDocWindow = hwnd_;
    HitList.count = 0;
    SetHeaderByte(12, 0x0F);
    gSettings.windowBackgroundColor = 16;
    gSettings.linkColor = 3;
    CaretLine = 0;
    CaretColumn = 0;
    SelAnchorLine = SelExtentLine = 0;
    SelAnchorColumn = SelExtentColumn = 0;
    CaretMadeHeight = 0;
    DocumentBusyElsewhere = FALSE;
  }
  void TearDown() override {
    // Cleared before the window is destroyed, so that messages sent meanwhile do not find it as
    // the current document.
    CurrentDocWindow = HWND();
    render_test::DestroyTestWindow(hwnd_, "RenderPaintWindow");
    HitList.count = 0;
    RenderFixture::TearDown();
  }

  void Paint() {
    // FALSE requests no erasing, so the background has to come from the paint code. The pump then
    // delivers the WM_PAINT.
    InvalidateRect(hwnd_, nullptr, FALSE);
    session_.PumpUntilIdle();
  }
  COLORREF Pixel(int x, int y) { return support::HeadlessSession::ClientPixel(hwnd_, x, y); }

  support::HeadlessSession session_;
  HWND hwnd_{};
};

TEST_F(DocPaintTest, AShortDocumentShowsTheBackgroundAndTheEndMarkBelowIt) {
  // The seeded font is 10 pixels wide per character and 10 + 3 = 13 high, which makes positions
  // computable without a real font.
  SeedFont(FontKey{0, 10, 0, 0, 0, 0, 0}, 10, 10, 3);
  gSettings.windowBackgroundColor = 3;
  AddLines({LineSpec{"eins", {}, {}, PlainAttributes()}, LineSpec{"zwei", {}, {}, PlainAttributes()}});
  Paint();
  // Two lines of 13 pixels; the mark runs 2 pixels below at x 21..40.
  EXPECT_EQ(Pixel(30, 28), RGB(0, 0, 0));
  // Same row as the mark but to the right of its end at 40, so the background shows; colour index
  // 3 is this green.
  EXPECT_EQ(Pixel(60, 28), RGB(0, 128, 0));
  EXPECT_EQ(Pixel(200, 150), RGB(0, 128, 0));
}

TEST_F(DocPaintTest, AFormattedDocumentLooksAsItsFormatsSay) {
  LineAttributes heading = PlainAttributes();
  heading.alignment = 3;
  heading.size = 14;
  heading.bold = 1;
  heading.rightMargin = 72;
  LineAttributes ruled = PlainAttributes();
  ruled.flags = kLineHorizontalRule;
  ruled.rightMargin = 72;
  std::string tabbed = "Posten\t12,50\tlinks";
  // The tabs stand at columns 6 and 12 and the text after them starts at 7 and 13. The runs begin
  // exactly there, so changing the text means moving these numbers.
  std::vector<FormatRun> tabRuns = {{6, 6, 0}, {7, 9, 1}, {12, 6, 0}, {13, 9, 1}};
  std::vector<TabStop> stops = {{40, 5}, {56, 2}};
  LineAttributes right = PlainAttributes();
  right.alignment = 4;
  right.rightMargin = 72;
  // A run is a column, a kind and a value, and holds until a later run of its kind. In the second
  // line kind 11 is on from column 8 up to 15, which covers "kursiv,".
  AddLines({
      LineSpec{"Zentrierte \xDC" "berschrift", {}, {}, heading},
      LineSpec{"Rot und kursiv, dann ein Treffer.", {{0, 4, 10}, {4, 4, 1}, {8, 11, 1}, {15, 11, 0}},
               {}, PlainAttributes()},
      LineSpec{tabbed, tabRuns, stops, PlainAttributes()},
      LineSpec{"Rechtsb\xFC" "ndig", {}, {}, right},
      LineSpec{"Ein Verweis mit Linie", {{4, 17, 1}, {11, 17, 0}}, {}, ruled},
      LineSpec{"Hoch und tief", {{4, 14, 1}, {8, 14, 0}, {9, 14, 2}}, {}, PlainAttributes()},
  });
  HitList.count = 1;
  HitList.hits[0] = SearchHit{1, 25, 7};
  Paint();
  render_test::ExpectLooksLikeReference(hwnd_, "formatted_document.png");
}

TEST_F(DocPaintTest, TheCaretIsRemadeAtTheHeightOfItsLine) {
  SeedFont(FontKey{0, 10, 0, 0, 0, 0, 0}, 10, 10, 3);
  SeedFont(FontKey{0, 24, 0, 0, 0, 0, 0}, 20, 26, 8);
  // The run of kind 5 sets size 24 from column 0 on, so the middle line uses the second seeded
  // font with its height of 26 + 8 = 34.
  AddLines({LineSpec{"abc", {}, {}, PlainAttributes()}, LineSpec{"def", {{0, 5, 24}}, {}, PlainAttributes()},
            LineSpec{"ghi", {}, {}, PlainAttributes()}});
  SetFocus(hwnd_);
  ASSERT_TRUE(UpdateCaretContext(0, 2));
  EXPECT_EQ(CaretMadeHeight, 13);
  POINT p{};
  GetCaretPos(&p);
  // Two characters of 10 pixels, plus the 20 pixels of border that the unscrolled origin of -20
  // leaves at the left.
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 0);
  CaretLine = 1;
  UpdateCaretContext(1, 1);
  EXPECT_EQ(CaretMadeHeight, 34);
  EXPECT_EQ(CaretHeight, 34);
  EXPECT_FALSE(UpdateCaretContext(7, 0));
}

TEST_F(DocPaintTest, ACaretPastTheRightEdgeScrollsThePageInSteps) {
  SeedFont(FontKey{0, 10, 0, 0, 0, 0, 0}, 10, 10, 3);
  LineSpec wide{std::string(100, 'x'), {}, {}, PlainAttributes()};
  wide.attributes.rightMargin = 255;
  AddLines({wide});
  UpdateCaretContext(0, 100);
  // Column 100 lies at window x 1020 before the scroll; the window is 480
  // wide, so six steps of 106 bring it in (five leave it at 490).
  EXPECT_EQ(HorizontalOrigin, 6 * 106 - 20);
  POINT p{};
  GetCaretPos(&p);
  EXPECT_LE(p.x, 480);
  UpdateCaretContext(0, 0);
  // Going back to column 0 undoes all the steps and restores the border of 20 pixels.
  EXPECT_EQ(HorizontalOrigin, -20);
}

TEST_F(DocPaintTest, StyleAlignmentAndSpacingFollowTheCaret) {
  // At column 5 two runs hold: kind 14 with value 1 from column 2 up to 6, and kind 10 from column
  // 4 on. They show as buttons 5256 and 5252.
  LineSpec styled{"abcdefgh", {{2, 14, 1}, {4, 10, 1}, {6, 14, 0}}, {}, PlainAttributes()};
  styled.attributes.alignment = 3;
  styled.attributes.spacing = 4;
  LineSpec sub{"abc", {}, {}, PlainAttributes()};
  // Here the value comes from the line's attributes, with no run at all. Script 2 belongs to
  // button 5257, where 1 belongs to 5256.
  sub.attributes.script = 2;
  AddLines({styled, sub});
  ResetToolbarButtonStates();
  UpdateCaretContext(0, 5);
  EXPECT_EQ(ToolbarButtonState(5256), kButtonDown);
  EXPECT_EQ(ToolbarButtonState(5252), kButtonDown);
  EXPECT_NE(ToolbarButtonState(5257), kButtonDown);
  EXPECT_EQ(ToolbarButtonState(5120), kButtonDown);
  EXPECT_EQ(ToolbarButtonState(5318), kButtonDown);
  CaretLine = 1;
  UpdateCaretContext(1, 1);
  EXPECT_EQ(ToolbarButtonState(5257), kButtonDown);
  // Moving the caret must also release the buttons that the previous line had pressed.
  EXPECT_NE(ToolbarButtonState(5256), kButtonDown);
  EXPECT_NE(ToolbarButtonState(5252), kButtonDown);
  EXPECT_EQ(ToolbarButtonState(5110), kButtonDown);
  EXPECT_NE(ToolbarButtonState(5120), kButtonDown);
}

TEST_F(DocPaintTest, SelectionCommandsFollowTheSelection) {
  AddLines({LineSpec{"abcdefgh", {}, {}, PlainAttributes()}, LineSpec{"ijk", {}, {}, PlainAttributes()}});
  ReadOnlyWindow = 1;
  FindTextStored = TRUE;
  // The selection runs over two lines. It is enough for command 2200, but 2440 stays disabled
  // although a find text is stored.
  SelAnchorLine = 0, SelAnchorColumn = 3, SelExtentLine = 1, SelExtentColumn = 1;
  UpdateCaretContext(1, 1);
  EXPECT_EQ(ToolbarButtonState(2200), kButtonEnabled);
  // With the read-only flag set, 2150 and 2250 are disabled even though something is selected.
  EXPECT_EQ(ToolbarButtonState(2150), kButtonDisabled);
  EXPECT_EQ(ToolbarButtonState(2440), kButtonDisabled);
  EXPECT_EQ(ToolbarButtonState(2250), kButtonDisabled);
  FindTextStored = FALSE;
  // Now columns 3 to 6 of a single line are selected, which enables 2440 without a stored find
  // text.
  SelExtentLine = 0, SelExtentColumn = 6;
  UpdateCaretContext(0, 6);
  EXPECT_EQ(ToolbarButtonState(2440), kButtonEnabled);
  EXPECT_EQ(ToolbarButtonState(4363), kButtonEnabled);
  // The extent meets the anchor, so the selection is empty and the commands that need one go off
  // again.
  SelExtentColumn = 3;
  UpdateCaretContext(0, 3);
  EXPECT_EQ(ToolbarButtonState(2200), kButtonDisabled);
  EXPECT_EQ(ToolbarButtonState(2440), kButtonDisabled);
  // SetUp of this class does not reset the flag, so the test puts it back for those that follow.
  ReadOnlyWindow = 0;
}

TEST_F(DocPaintTest, ThePointerShowsWhoEditsTheDocument) {
  DocumentBusyElsewhere = TRUE;
  ShowDocStatusMode();
  EXPECT_STREQ(StatusMessage, "Dokument wird von anderer Station bearbeitet.");
  DocumentBusyElsewhere = FALSE;
  ShowDocStatusMode();
  // A copy is needed because the next call writes to StatusMessage again; without it the text
  // would be compared with itself.
  const std::string shown = StatusMessage;
  ShowReadyMessage();
  EXPECT_EQ(shown, StatusMessage);
}

TEST_F(DocPaintTest, MeasureRunAndLineWidthGivesTheTextAndTheRoomBetweenTheMargins) {
  SeedFont(FontKey{0, 10, 0, 0, 0, 0, 0}, 10, 10, 3);
  LineSpec spec{"abcdef", {}, {}, PlainAttributes()};
  spec.attributes.firstLineMargin = 16;
  spec.attributes.rightMargin = 80;
  AddLines({spec});
  LineBuffer* b = LockLine(0);
  DWORD r = MeasureRunAndLineWidth(hwnd_, b, 1, 4, 0);
  UnlockLineDiscard(0);
  // The low word is the width of columns 1 to 3, three characters of 10 pixels; the end column 4
  // is not counted.
  EXPECT_EQ(LOWORD(r), 30);
  EXPECT_EQ(HIWORD(r), 480 - 96);
  // Measuring has a side effect: it leaves the margin of the measured line, here its first-line
  // margin, in this global.
  EXPECT_EQ(CurrentLeftMargin, 16);
}

}  // namespace
