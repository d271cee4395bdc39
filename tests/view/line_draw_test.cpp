// Tests of drawing display lines and of the selection, read back from the
// pixels of a headless window: the background of the margins, hits in the
// file's highlight colours, the end-of-document mark and the rules, the
// unknown-code warning once per line, and a selection changed step by
// step looking exactly like one drawn whole.
#include <gtest/gtest.h>

#include <vector>

#include "search/doc_history.h"
#include "shell/settings.h"
#include "store/docfile.h"
#include "support/headless_session.h"
#include "view/doc_paint.h"
#include "view/line_draw.h"
#include "view/render_test_support.h"

namespace {

using render_test::LineSpec;
using render_test::PlainAttributes;

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class LineDrawTest : public render_test::RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    hwnd_ = render_test::MakeTestWindow("RenderTestWindow", PlainProc, 400, 120);
    ASSERT_TRUE(hwnd_);
    windowDc_ = GetDC(hwnd_);
    SeedFont(FontKey{0, 10, 0, 0, 0, 0, 0}, 10, 10, 3);
    HitList.count = 0;
    SetHeaderByte(12, 0x0F);
    gSettings.windowBackgroundColor = 16;
    SelAnchorLine = SelExtentLine = 0;
    SelAnchorColumn = SelExtentColumn = 0;
    PrevSelection = SelectionEnds{};
  }
  void TearDown() override {
    ReleaseDC(hwnd_, windowDc_);
    render_test::DestroyTestWindow(hwnd_, "RenderTestWindow");
    HitList.count = 0;
    RenderFixture::TearDown();
  }

  COLORREF Pixel(int x, int y) { return GetPixel(windowDc_, x, y); }
  void DrawAll() {
    for (int line = 0; line <= LastLine; ++line) {
      CaretLineLength = GetLineLength(line);
      DrawDisplayLine(hwnd_, windowDc_, line);
    }
  }
  std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> out;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 400; x += 2) out.push_back(Pixel(x, y));
    return out;
  }

  support::HeadlessSession session_;
  HWND hwnd_{};
  HDC windowDc_{};
};

TEST_F(LineDrawTest, ALineClearsItsWholeWidthInTheWindowBackground) {
  gSettings.windowBackgroundColor = 3;  // green
  AddLines({LineSpec{"abc", {}, {}, PlainAttributes()}, LineSpec{"d", {}, {}, PlainAttributes()}});
  RECT all{0, 0, 400, 120};
  FillRect(windowDc_, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
  DrawAll();
  EXPECT_EQ(Pixel(5, 5), RGB(0, 128, 0));    // the left margin
  EXPECT_EQ(Pixel(390, 5), RGB(0, 128, 0));  // right of the text
}

TEST_F(LineDrawTest, HitsAreDrawnInTheHighlightColoursWhateverTheirRuns) {
  // A colour run (red) and a background run (yellow) inside the hit.
  AddLines({LineSpec{"aaaaaaaaaa", {{2, 4, 10}, {2, 18, 12}}, {}, PlainAttributes()}});
  HitList.count = 1;
  HitList.hits[0] = SearchHit{0, 2, 3};
  DrawAll();
  // Columns 2..5 lie at 40..70; the hit's background is black (high
  // nibble 0), the rest of the line white.
  EXPECT_EQ(Pixel(41, 1), kBlack);
  EXPECT_EQ(Pixel(68, 12), kBlack);
  EXPECT_EQ(Pixel(35, 1), kWhite);
  EXPECT_EQ(Pixel(75, 1), RGB(255, 255, 0));  // after the hit the run's background
  bool whiteText = false;
  for (int x = 40; x < 70; ++x)
    for (int y = 0; y < 13; ++y) whiteText |= Pixel(x, y) == kWhite;
  EXPECT_TRUE(whiteText);
}

TEST_F(LineDrawTest, ABackwardSelectionHidesTheHits) {
  AddLines({LineSpec{"aaaaaaaaaa", {}, {}, PlainAttributes()}});
  HitList.count = 1;
  HitList.hits[0] = SearchHit{0, 2, 3};
  SelAnchorColumn = 5;
  SelExtentColumn = 2;
  DrawAll();
  EXPECT_EQ(HitList.count, 0);
  EXPECT_EQ(Pixel(41, 1), kWhite);
}

TEST_F(LineDrawTest, TheEndMarkAndTheRules) {
  LineSpec ruled{"abc", {}, {}, PlainAttributes()};
  ruled.attributes.flags = kLineHorizontalRule;
  AddLines({ruled, LineSpec{"def", {}, {}, PlainAttributes()}});
  DrawAll();
  // Line 0 (13 high) carries a 4-pixel rule at y 12; line 1 ends at 26,
  // the end mark runs from page x 1 to 20 two pixels below it.
  EXPECT_EQ(Pixel(200, 12), kBlack);
  EXPECT_EQ(Pixel(30, 28), kBlack);
  EXPECT_EQ(Pixel(60, 28), kWhite);
}

TEST_F(LineDrawTest, AnUnknownCodeIsReportedOnceAndRemovedFromTheStoredLine) {
  AddLines({LineSpec{"abcdef", {{2, 15, 1}, {3, 16, 1}, {4, 10, 1}}, {}, PlainAttributes()}});
  platform::testing::ClearMessageBoxRecords();
  DrawAll();
  DrawAll();
  const auto& boxes = platform::testing::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("15"), std::string::npos);
  EXPECT_EQ(boxes[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
  LineBuffer* b = LockLine(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->runs[0].code, 10);
  EXPECT_EQ(b->runs[1].code, 0);
  UnlockLineDiscard(0);
}

TEST_F(LineDrawTest, ASelectionChangedStepByStepLooksLikeOneDrawnWhole) {
  AddLines({LineSpec{"abcdefgh", {}, {}, PlainAttributes()}, LineSpec{"", {}, {}, PlainAttributes()},
            LineSpec{"ijklmnopqr", {}, {}, PlainAttributes()},
            LineSpec{"stuvw", {}, {}, PlainAttributes()}});
  struct Step {
    int anchorLine, anchorColumn, extentLine, extentColumn;
  };
  const Step steps[] = {{0, 2, 0, 5}, {0, 2, 2, 3}, {0, 2, 3, 4}, {0, 2, 0, 1},
                        {2, 6, 0, 1}, {2, 6, 2, 6}, {1, 0, 3, 2}, {3, 2, 0, 7}};
  DrawAll();
  SaveSelection();
  for (const Step& s : steps) {
    SelAnchorLine = s.anchorLine;
    SelAnchorColumn = static_cast<BYTE>(s.anchorColumn);
    SelExtentLine = s.extentLine;
    SelExtentColumn = static_cast<BYTE>(s.extentColumn);
    UpdateSelectionHighlight(hwnd_);
    std::vector<COLORREF> stepped = Pixels();
    DrawAll();
    DrawSelection(hwnd_, windowDc_);
    EXPECT_EQ(stepped, Pixels()) << s.anchorLine << ":" << s.anchorColumn << " to "
                                 << s.extentLine << ":" << s.extentColumn;
  }
  // The empty line inside a longer selection shows as a 5-pixel block.
  SelAnchorLine = 0, SelAnchorColumn = 0, SelExtentLine = 2, SelExtentColumn = 1;
  DrawAll();
  DrawSelection(hwnd_, windowDc_);
  EXPECT_EQ(Pixel(22, 14), kBlack);
  EXPECT_EQ(Pixel(26, 14), kWhite);
}

}  // namespace

namespace {

TEST_F(LineDrawTest, RedrawingTheSelectionLinesShowsTheNewSelectionOnFreshLines) {
  AddLines({LineSpec{"abcdefgh", {}, {}, PlainAttributes()}, LineSpec{"ijklmn", {}, {}, PlainAttributes()},
            LineSpec{"opqrst", {}, {}, PlainAttributes()}});
  DrawAll();
  SelAnchorLine = 0, SelAnchorColumn = 2, SelExtentLine = 1, SelExtentColumn = 3;
  DrawSelection(hwnd_, windowDc_);
  SaveSelection();
  SelAnchorLine = 1, SelAnchorColumn = 1, SelExtentLine = 2, SelExtentColumn = 4;
  CaretLineLength = 6;
  RedrawSelectionLines(hwnd_);
  EXPECT_EQ(CaretLineLength, 6);
  EXPECT_EQ(PrevSelection.anchorLine, 1);
  std::vector<COLORREF> redrawn = Pixels();
  DrawAll();
  DrawSelection(hwnd_, windowDc_);
  EXPECT_EQ(redrawn, Pixels());
}

}  // namespace
