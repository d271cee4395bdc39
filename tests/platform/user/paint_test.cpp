// Painting: coalesced update regions, erasing, UpdateWindow, the order of
// paint against other messages, ScrollWindow, the non-client area.
#include "gdi.h"
#include "wm_test_support.h"

namespace wmtest {
namespace {

using PaintTest = WmTest;

// Copied from the PAINTSTRUCT between BeginPaint and EndPaint. fErase is nonzero if the background
// still needs erasing after BeginPaint.
struct PaintSeen {
  RECT rcPaint;
  BOOL fErase;
};

// Makes every Rec window paint itself: records rcPaint and fErase, fills
// the update rectangle with `fill`.
std::vector<PaintSeen>* InstallPainter(std::vector<PaintSeen>& out, HWND only,
                                       HBRUSH fill = HBRUSH()) {
  // The reaction keeps a reference to the vector, so the vector must outlive all painting of that
  // window; the window and the brush are held by value.
  Reactions().push_back([&out, only, fill](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_PAINT || h != only) return false;
    PAINTSTRUCT ps;
    // BeginPaint sends any pending WM_ERASEBKGND and validates the update region. Without it the
    // window would stay invalid and WM_PAINT would come back again and again.
    BeginPaint(h, &ps);
    out.push_back(PaintSeen{ps.rcPaint, ps.fErase});
    if (fill) FillRect(ps.hdc, &ps.rcPaint, fill);
    EndPaint(h, &ps);
    r = 0;
    return true;
  });
  return &out;
}

TEST_F(PaintTest, InvalidationsCoalesceIntoOnePaint) {
  HWND w = Top();
  // Draining the paint caused by creation, and then clearing the log, leaves just the
  // invalidations below to be counted.
  session.PumpUntilIdle();
  std::vector<PaintSeen> paints;
  InstallPainter(paints, w);
  Log().clear();
  // The update rectangle is the bounding box of both: left 10 and bottom 20 come from a, top 5 and
  // right 40 from b.
  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, TRUE);
  // Posted after the invalidations but handled before the paint, because WM_PAINT is produced only
  // when no posted message is waiting.
  PostMessage(w, WM_USER, 0, 0);
  session.PumpUntilIdle();
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(paints[0].rcPaint.left, 10);
  EXPECT_EQ(paints[0].rcPaint.top, 5);
  EXPECT_EQ(paints[0].rcPaint.right, 40);
  EXPECT_EQ(paints[0].rcPaint.bottom, 20);
  // Although b asked for erasing, the flag is already clear: the background was erased during
  // BeginPaint. That is also why WM_ERASEBKGND follows WM_PAINT in the log.
  EXPECT_FALSE(paints[0].fErase);
  EXPECT_EQ(Messages(w, {WM_USER, WM_ERASEBKGND, WM_PAINT}),
            (std::vector<UINT>{WM_USER, WM_PAINT, WM_ERASEBKGND}));
  RECT u;
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
}

TEST_F(PaintTest, NoEraseMeansNoEraseBackground) {
  HWND w = Top();
  session.PumpUntilIdle();
  std::vector<PaintSeen> paints;
  InstallPainter(paints, w);
  Log().clear();
  InvalidateRect(w, nullptr, FALSE);
  session.PumpUntilIdle();
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_FALSE(paints[0].fErase);
  EXPECT_EQ(Count(w, WM_ERASEBKGND), 0);
}

// The first call finds nothing invalid and sends nothing. The second sends WM_PAINT straight to
// the window, so the count is 1 without any pumping, and none is left for PeekMessage to find.
TEST_F(PaintTest, UpdateWindowPaintsAtOnceAndOnlyWhenSomethingIsInvalid) {
  HWND w = Top();
  session.PumpUntilIdle();
  Log().clear();
  UpdateWindow(w);
  EXPECT_EQ(Count(w, WM_PAINT), 0);
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  EXPECT_EQ(Count(w, WM_PAINT), 1);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(PaintTest, EraseUsesTheClassBackgroundAndPaintingReachesTheSurface) {
  // A class background may be a system colour index plus one in place of a brush handle; the added
  // one keeps index 0 from looking like a null brush.
  RegisterRecordingClass("Face", 0, 0, HBRUSH(WORD(COLOR_BTNFACE + 1)));
  HWND w = CreateWindow("Face", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, HWND(), HMENU(),
                        HINSTANCE(), nullptr);
  session.PumpUntilIdle();
  EXPECT_EQ(support::HeadlessSession::ClientPixel(w, 50, 30), GetSysColor(COLOR_BTNFACE));
  std::vector<PaintSeen> paints;
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  InstallPainter(paints, w, red);
  RECT r{0, 0, 10, 10};
  InvalidateRect(w, &r, FALSE);
  session.PumpUntilIdle();
  EXPECT_EQ(support::HeadlessSession::ClientPixel(w, 5, 5), RGB(255, 0, 0));
  // x = 15 lies outside the invalid 10 by 10 square, so the red fill must not reach it and the
  // class background remains.
  EXPECT_EQ(support::HeadlessSession::ClientPixel(w, 15, 5), GetSysColor(COLOR_BTNFACE));
  DeleteObject(red);
}

TEST_F(PaintTest, ClipChildrenKeepsTheParentOffItsChildren) {
  HWND parent = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, 100,
                             HWND(), HMENU(), HINSTANCE(), nullptr);
  // The child covers 10 to 30 in both directions, so its own pixel (5, 5) is (15, 15) in the
  // parent, well inside the black fill. It stays white only if the parent's DC leaves out the
  // child.
  HWND child = Child(parent, 1, 10, 10, 20, 20);
  session.PumpUntilIdle();
  HDC dc = GetDC(parent);
  RECT all{0, 0, 100, 100};
  HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
  FillRect(dc, &all, black);
  ReleaseDC(parent, dc);
  EXPECT_EQ(support::HeadlessSession::ClientPixel(parent, 5, 5), RGB(0, 0, 0));
  EXPECT_EQ(support::HeadlessSession::ClientPixel(child, 5, 5), RGB(255, 255, 255));
}

TEST_F(PaintTest, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredStrip) {
  HWND w = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, HWND(), HMENU(),
                        HINSTANCE(), nullptr);
  session.PumpUntilIdle();
  HDC dc = GetDC(w);
  RECT band{0, 20, 100, 30};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &band, blue);
  ReleaseDC(w, dc);
  // The band at rows 20 to 30 moves up to rows 10 to 20, so row 15 turns blue and row 25 shows
  // what was at row 35. Rows 90 to 100 have no source and become the update region.
  ScrollWindow(w, 0, -10, nullptr, nullptr);
  EXPECT_EQ(support::HeadlessSession::ClientPixel(w, 50, 15), RGB(0, 0, 255));
  EXPECT_EQ(support::HeadlessSession::ClientPixel(w, 50, 25), RGB(255, 255, 255));
  RECT u;
  // Read before any pumping, as a paint would validate the strip.
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(u.top, 90);
  EXPECT_EQ(u.bottom, 100);
  DeleteObject(blue);
}

TEST_F(PaintTest, AWindowMayOwnItsNonClientArea) {
  // The program's small caption: the default layout first, then a strip
  // taken from the top of the client area; the strip answers as a caption.
  const int strip = GetSystemMetrics(SM_CYCAPTION) / 2 + 1;
  Reactions().push_back([strip](HWND h, UINT m, WPARAM, LPARAM lp, LRESULT& r) {
    if (m == WM_NCCALCSIZE) {
      // DefWindowProc shrinks the rectangle behind lp in place, and the strip is then cut from
      // that result. The cast suits both forms of the message, since NCCALCSIZE_PARAMS begins with
      // the same rectangle.
      r = DefWindowProc(h, m, 0, lp);
      reinterpret_cast<RECT*>(lp)->top += strip;
      return true;
    }
    if (m == WM_NCHITTEST) {
      r = DefWindowProc(h, m, 0, lp);
      // The strip lies outside the client area but is no part the default handling knows, so it is
      // reported as HTNOWHERE until this turns it into a caption.
      if (r == HTNOWHERE) r = HTCAPTION;
      return true;
    }
    return false;
  });
  HWND w = CreateWindow("Rec", "", WS_POPUP | WS_VISIBLE | WS_BORDER | WS_SYSMENU | 0x0400, 100,
                        100, 300, 53, HWND(), HMENU(), HINSTANCE(), nullptr);
  RECT c;
  GetClientRect(w, &c);
  // Height 53 less one border pixel at the top and one at the bottom, less the strip.
  EXPECT_EQ(c.bottom, 53 - 2 - strip);
  // Hit tests take screen coordinates. With the window at y = 100, 103 is just below the top
  // border, inside the strip, and 140 is in the client area.
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(150, 103)), HTCAPTION);
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(150, 140)), HTCLIENT);
  // A resize must ask for the layout again, so the strip is also taken from the new height of 80.
  MoveWindow(w, 100, 100, 300, 80, TRUE);
  GetClientRect(w, &c);
  EXPECT_EQ(c.bottom, 80 - 2 - strip);
}

TEST_F(PaintTest, DefaultNonClientHitTestOfAnOverlappedWindow) {
  HWND w = CreateWindow("Rec", "T", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, HWND(),
                        HMENU(), HINSTANCE(), nullptr);
  // The window sits at the screen origin, so these points are both screen and window coordinates.
  struct Case {
    int x, y;
    LRESULT hit;
  };
  const int frame = GetSystemMetrics(SM_CXFRAME);
  const int box = GetSystemMetrics(SM_CXSIZE);
  const int captionY = frame + 5;
  // Two pixels inside the right frame is the zoom button, and one button width further left is the
  // reduce button. (298, 198) is two pixels from both edges and gives the corner; x = 400 is past
  // the width of 300.
  for (const Case& c : std::vector<Case>{{150, captionY, HTCAPTION},
                                         {frame + 2, captionY, HTSYSMENU},
                                         {300 - frame - 2, captionY, HTZOOM},
                                         {300 - frame - box - 2, captionY, HTREDUCE},
                                         {150, 100, HTCLIENT},
                                         {1, 100, HTLEFT},
                                         {298, 198, HTBOTTOMRIGHT},
                                         {150, 1, HTTOP},
                                         {400, 100, HTNOWHERE}})
    EXPECT_EQ(
        SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y))),
        c.hit)
        << c.x << "," << c.y;
}

// Bytes 1 and 2 of the file are checked against the PNG signature. The last check reads y = -5,
// above the client area, and so looks at the caption.
TEST_F(PaintTest, ScreenshotWritesAPng) {
  HWND w = Top("Bild");
  session.PumpUntilIdle();
  std::string path = session.WindowsDirectory() + "/shot.png";
  ASSERT_TRUE(support::HeadlessSession::Screenshot(w, path));
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8];
  EXPECT_EQ(fread(sig, 1, 8, f), 8u);
  fclose(f);
  EXPECT_EQ(sig[1], 'P');
  EXPECT_EQ(sig[2], 'N');
  // The active caption is drawn in the active caption colour.
  EXPECT_EQ(support::HeadlessSession::ClientPixel(w, 36, -5), GetSysColor(COLOR_ACTIVECAPTION));
}

}  // namespace
}  // namespace wmtest
