// The tool-button painter into a memory DC: the frame and 3-D edges of the
// up and pressed faces, the glyph's offset per state, the embossed
// disabled glyph, the dither of indeterminate buttons, the face-only state
// and the default strip's refusals.
#include <gtest/gtest.h>

#include "shell/button_painter.h"
#include "shell/startup.h"
#include "support/headless_session.h"

namespace {

constexpr COLORREF kInk = RGB(0, 0, 255);
constexpr COLORREF kBack = RGB(0, 128, 0);
constexpr int kW = 24, kH = 22, kGw = 16, kGh = 15;

class ButtonPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitButtonDrawing());
    HDC screen = GetDC(HWND());
    dc_ = CreateCompatibleDC(screen);
    target_ = CreateCompatibleBitmap(screen, 40, 40);
    oldTarget_ = SelectObject(dc_, target_);
    FillColourRect(dc_, 0, 0, 40, 40, kBack);
    // Two images; image 1 is face colour with a 2 x 2 ink dot at (0, 0).
    strip_ = CreateCompatibleBitmap(screen, 2 * kGw, kGh);
    HDC s = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(s, strip_);
    FillColourRect(s, 0, 0, 2 * kGw, kGh, kButtonFace);
    FillColourRect(s, kGw, 0, 2, 2, kInk);
    SelectObject(s, old);
    DeleteDC(s);
    ReleaseDC(HWND(), screen);
  }
  void TearDown() override {
    SelectObject(dc_, oldTarget_);
    DeleteObject(target_);
    DeleteObject(strip_);
    DeleteDC(dc_);
    FreeButtonDrawing();
  }
  BOOL Draw(int state, HBITMAP strip, int image = 1) {
    return DrawToolButton(dc_, 0, 0, kW, kH, strip, kGw, kGh, image, state);
  }
  COLORREF At(int x, int y) { return GetPixel(dc_, x, y); }

  support::HeadlessSession session_;
  HDC dc_{};
  HBITMAP target_{}, strip_{};
  HGDIOBJ oldTarget_{};
};

TEST_F(ButtonPainterTest, UpFaceHasFrameWithoutCornersAndRaisedEdges) {
  ASSERT_TRUE(Draw(kToolGlyph, strip_));
  EXPECT_EQ(At(0, 0), kBack);  // corners left out
  EXPECT_EQ(At(kW - 1, kH - 1), kBack);
  EXPECT_EQ(At(5, 0), kButtonFrame);
  EXPECT_EQ(At(0, 5), kButtonFrame);
  EXPECT_EQ(At(kW - 1, 5), kButtonFrame);
  EXPECT_EQ(At(5, kH - 1), kButtonFrame);
  EXPECT_EQ(At(1, 5), kButtonHighlight);
  EXPECT_EQ(At(5, 1), kButtonHighlight);
  EXPECT_EQ(At(kW - 2, 5), kButtonShadow);
  EXPECT_EQ(At(kW - 3, 5), kButtonShadow);
  EXPECT_EQ(At(5, kH - 3), kButtonShadow);
  EXPECT_EQ(At(4, 10), kButtonFace);
  EXPECT_EQ(At(kW, 5), kBack);  // nothing outside the button
}

TEST_F(ButtonPainterTest, GlyphOffsetPerState) {
  // Glyph origin inside the face: ((22-15)>>1, (20-15)>>1) = (3, 2), plus 1.
  struct Case {
    int state;
    int x, y;
  } cases[] = {{kToolGlyph, 1 + 3, 1 + 2},
               {kToolGlyph | kToolPressed, 1 + 4, 1 + 3},
               {kToolGlyph | kToolPressed | kToolDeeper, 1 + 5, 1 + 4}};
  for (const Case& c : cases) {
    FillColourRect(dc_, 0, 0, 40, 40, kBack);
    ASSERT_TRUE(Draw(c.state, strip_)) << c.state;
    EXPECT_EQ(At(c.x, c.y), kInk) << c.state;
    EXPECT_EQ(At(c.x + 1, c.y + 1), kInk) << c.state;
    EXPECT_NE(At(c.x + 2, c.y + 2), kInk) << c.state;
    EXPECT_NE(At(c.x - 1, c.y), kInk) << c.state;
  }
}

TEST_F(ButtonPainterTest, PressedFaceHasShadowTopLeft) {
  ASSERT_TRUE(Draw(kToolGlyph | kToolPressed, strip_));
  EXPECT_EQ(At(1, 10), kButtonShadow);
  EXPECT_EQ(At(10, 1), kButtonShadow);
  EXPECT_EQ(At(kW - 2, 10), kButtonFace);
  EXPECT_EQ(At(10, kH - 2), kButtonFace);
}

TEST_F(ButtonPainterTest, DisabledShowsOnlyTheEmbossedGlyph) {
  ASSERT_TRUE(Draw(kToolDisabled, strip_));
  // Glyph dot at mask (3, 2)..(4, 3): shadow copy at (1+3, 1+2), highlight
  // copy one further right and down, under the shadow.
  EXPECT_EQ(At(4, 3), kButtonShadow);
  EXPECT_EQ(At(5, 4), kButtonShadow);
  EXPECT_EQ(At(6, 5), kButtonHighlight);
  EXPECT_EQ(At(6, 4), kButtonHighlight);
  EXPECT_EQ(At(8, 8), kButtonFace);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) EXPECT_NE(At(x, y), kInk) << x << "," << y;
}

TEST_F(ButtonPainterTest, IndeterminateDithersAroundTheGlyph) {
  ASSERT_TRUE(Draw(kToolGlyph | kToolIndeterminate | kToolPressed, strip_));
  // The face away from the glyph is a checkerboard of face and highlight.
  COLORREF a = At(10, 10), b = At(11, 10);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a == kButtonFace || a == kButtonHighlight);
  EXPECT_TRUE(b == kButtonFace || b == kButtonHighlight);
  EXPECT_EQ(At(10, 11), b);
  // Where the mask is black (the glyph, moved up-left by one) the screen stays.
  EXPECT_EQ(At(5, 4), kInk);
}

TEST_F(ButtonPainterTest, NoGlyphStateDrawsFrameAndFaceOnly) {
  ASSERT_TRUE(Draw(kToolNoGlyph | kToolGlyph, strip_));
  EXPECT_EQ(At(5, 0), kButtonFrame);
  for (int y = 2; y < kH - 3; ++y)
    for (int x = 2; x < kW - 3; ++x) EXPECT_EQ(At(x, y), kButtonFace) << x << "," << y;
}

TEST_F(ButtonPainterTest, DefaultStripRefusesIndeterminateAndIndexNine) {
  EXPECT_FALSE(Draw(kToolGlyph | kToolIndeterminate, HBITMAP(), 0));
  EXPECT_FALSE(Draw(kToolIndeterminate, HBITMAP(), 3));
  EXPECT_FALSE(Draw(kToolGlyph, HBITMAP(), 9));
  EXPECT_EQ(At(5, 0), kBack);
  EXPECT_FALSE(DrawToolButton(HDC(), 0, 0, kW, kH, strip_, kGw, kGh, 1, kToolGlyph));
}

TEST_F(ButtonPainterTest, ObjectsLiveFromInitToFree) {
  EXPECT_TRUE(ButtonGlyphDC());
  EXPECT_TRUE(ButtonMaskDC());
  HBRUSH before = ButtonDitherBrush();
  EXPECT_TRUE(before);
  CreateDitherBrush();
  EXPECT_TRUE(ButtonDitherBrush());
  FreeButtonDrawing();
  EXPECT_FALSE(ButtonGlyphDC());
  EXPECT_FALSE(ButtonMaskDC());
  EXPECT_FALSE(ButtonDitherBrush());
  EXPECT_FALSE(GlyphStripBitmap);
  ASSERT_TRUE(InitButtonDrawing());
}

}  // namespace

namespace {

// The default strip from the resources: no strip argument draws its
// pictures (image 0 a white page, image 1 a yellow folder) and their
// embossed shapes.
TEST_F(ButtonPainterTest, DefaultStripFromTheResourcesDrawsItsPictures) {
  GlyphStripBitmap = LoadBitmap(platform::ProgramInstance(), "IDB_STANDARDIMAGES");
  ASSERT_TRUE(GlyphStripBitmap);
  BITMAP info{};
  ASSERT_TRUE(GetObject(GlyphStripBitmap, sizeof info, &info));
  EXPECT_EQ(info.bmWidth, kDefaultStripImages * kDefaultGlyphWidth);
  EXPECT_EQ(info.bmHeight, kDefaultGlyphHeight);
  // The glyph sits at (1 + 3, 1 + 2) of an up button.
  ASSERT_TRUE(Draw(kToolGlyph, HBITMAP(), 0));
  EXPECT_EQ(At(4 + 5, 3 + 5), RGB(255, 255, 255)) << "the page";
  EXPECT_EQ(At(4 + 3, 3 + 5), RGB(0, 0, 0)) << "the page's edge";
  ASSERT_TRUE(Draw(kToolGlyph, HBITMAP(), 1));
  EXPECT_EQ(At(4 + 2, 3 + 6), RGB(255, 255, 0)) << "the folder";
  // Disabled: only the shadow of the folder's outline stays.
  ASSERT_TRUE(Draw(kToolDisabled, HBITMAP(), 1));
  EXPECT_EQ(At(4 + 2, 3 + 6), kButtonShadow);
}

}  // namespace
