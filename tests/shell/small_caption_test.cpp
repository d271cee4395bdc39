// The small-caption frame on a window of its own: the strip's thickness
// and client area, hit tests on the strip and its box, the box's double
// click, the activation answer, system-menu commands, and the dark red
// strip while the documents come from the word index.
#include <gtest/gtest.h>

#include "search/search_engine.h"
#include "shell/small_caption.h"
#include "support/headless_session.h"

namespace {

// Creates a real popup window whose messages all go to SmallCaptionDefProc and checks the answers,
// the geometry and the painted pixels. SetUp registers the class, Make creates the window that a
// test then drives with SendMessage, and TearDown destroys the window before the class goes. Sizes
// are worked out from the system metrics, so the checks follow other caption and border sizes.
// DocumentSource is a global that decides the strip's colour, so it is put back after each test.
LRESULT SmallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return SmallCaptionDefProc(hwnd, message, wParam, lParam);
}

class SmallCaptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = SmallProc;
    wc.hInstance = platform::ProgramInstance();
    wc.hbrBackground = GetStockObject(WHITE_BRUSH) ? HBRUSH(GetStockObject(WHITE_BRUSH)) : HBRUSH();
    wc.lpszClassName = "SmallCaptionTest";
    RegisterClass(&wc);
  }
  void TearDown() override {
    // A test may have destroyed the window itself, as the double click on the box does. A window
    // still alive must go first, since a class with living windows cannot be unregistered.
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    DocumentSource = kSourceNone;
    UnregisterClass("SmallCaptionTest", platform::ProgramInstance());
  }
  HWND Make(DWORD extraStyle) {
    window_ = CreateWindow("SmallCaptionTest", "Treffer",
                           WS_POPUP | WS_BORDER | WS_SYSMENU | WS_VISIBLE | kSmallCaptionStyle |
                               kDefWindowProcStyle | extraStyle,
                           50, 60, 200, 100, HWND(), HMENU(), platform::ProgramInstance(), nullptr);
    return window_;
  }
  // WM_NCHITTEST takes screen coordinates. Here x and y count from the window's outer corner, so
  // with the window at 50,60 the offset 100,3 becomes 150,63.
  static LPARAM Screen(HWND hwnd, int x, int y) {
    RECT w;
    GetWindowRect(hwnd, &w);
    return MAKELPARAM(w.left + x, w.top + y);
  }

  support::HeadlessSession session_;
  HWND window_;
};

TEST_F(SmallCaptionTest, TheStripIsHalfACaptionAndTakesTheTopOfTheClientArea) {
  HWND w = Make(0);
  ASSERT_TRUE(w);
  int size = GetSystemMetrics(SM_CYCAPTION) / 2 + 1;
  EXPECT_EQ(SmallCaptionSize(w), size);
  RECT client;
  GetClientRect(w, &client);
  int border = GetSystemMetrics(SM_CYBORDER);
  // With a border of 1 and a strip of 10, 88 of the 100 rows are left.
  EXPECT_EQ(client.bottom, 100 - 2 * border - size);
  RECT caption = SmallCaptionRect(w);
  EXPECT_EQ(caption.top, border);
  EXPECT_EQ(caption.bottom, border + size);
  RECT box = SmallCaptionMenuBox(w);
  EXPECT_EQ(box.right - box.left, size - 1);
  EXPECT_EQ(box.bottom - box.top, size - 1);
}

TEST_F(SmallCaptionTest, HitTestsNameTheStripAndTheBox) {
  HWND w = Make(0);
  int size = SmallCaptionSize(w);
  int border = GetSystemMetrics(SM_CYBORDER);
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, Screen(w, 100, border + 2)), HTCAPTION);
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, Screen(w, border + 2, border + 2)), HTSYSMENU);
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, Screen(w, 100, border + size + 10)), HTCLIENT);
}

TEST_F(SmallCaptionTest, ActivationCommandsAndTheBoxDoubleClick) {
  HWND w = Make(0);
  EXPECT_EQ(SendMessage(w, WM_MOUSEACTIVATE, 0, 0), MA_ACTIVATE);
  SendMessage(w, WM_COMMAND, 0xF060, 0);
  MSG msg;
  // The command arrives posted, not sent. PM_REMOVE takes it out before it can act, so the window
  // lives on and the next PeekMessage starts with none waiting.
  ASSERT_TRUE(PeekMessage(&msg, w, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0xF060);
  SendMessage(w, WM_COMMAND, 0x0100, 0);
  EXPECT_FALSE(PeekMessage(&msg, w, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
  SendMessage(w, WM_NCLBUTTONDBLCLK, HTSYSMENU, 0);
  EXPECT_FALSE(IsWindow(w));

  HWND quiet = Make(kNoActivateStyle);
  EXPECT_EQ(SendMessage(quiet, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
}

TEST_F(SmallCaptionTest, TheActiveStripIsDarkRedWhileDocumentsComeFromTheWordIndex) {
  HWND w = Make(0);
  int border = GetSystemMetrics(SM_CYBORDER);
  RECT client;
  GetClientRect(w, &client);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  RECT window;
  GetWindowRect(w, &window);
  // A point of the strip right of the box, in client coordinates.
  int x = 150 - (origin.x - window.left);
  // The strip lies above the client area, so y is negative: with a border of 1 and a strip of 10
  // the client area starts at 11, and 3 - 11 gives -8.
  int y = border + 2 - (origin.y - window.top);
  DocumentSource = kSourceIndex;
  SendMessage(w, WM_NCACTIVATE, TRUE, 0);
  EXPECT_EQ(support::HeadlessSession::ClientPixel(w, x, y), RGB(128, 0, 0));
  DocumentSource = kSourceNone;
  SendMessage(w, WM_NCACTIVATE, TRUE, 0);
  EXPECT_EQ(support::HeadlessSession::ClientPixel(w, x, y), GetSysColor(COLOR_ACTIVECAPTION));
  SendMessage(w, WM_NCACTIVATE, FALSE, 0);
  EXPECT_EQ(support::HeadlessSession::ClientPixel(w, x, y), GetSysColor(COLOR_INACTIVECAPTION));
}

}  // namespace
