// The result navigator on the small-caption frame in the started program:
// the strip above its client area, hit tests on it, its dialog default
// (the class carries the dialog's extra bytes), closing posts Cancel once,
// and commands of the strip's system menu reach the system.
#include <gtest/gtest.h>

#include <string>

#include "search/result_navigator.h"
#include "shell/querybar.h"
#include "shell/shell_program_support.h"
#include "shell/small_caption.h"

namespace {

constexpr char kFile[] = R"(file windows
document
  text "Erstes Dokument"
document
  text "Hier steht ein Haus"
document
  text "Noch ein Garten"
document
  text "Ein Haus mit x"
)";

// Counts what reaches the navigator, then hands it on.
int gCancels = 0;
int gSysCommands = 0;
WNDPROC gNavigatorProc = nullptr;

LRESULT CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && wParam == IDCANCEL) ++gCancels;
  if (message == WM_SYSCOMMAND) ++gSysCommands;
  return CallWindowProc(gNavigatorProc, hwnd, message, wParam, lParam);
}

class NavigatorFrameTest : public shelltest::ProgramSession {
 protected:
  void SetUp() override {
    shelltest::ProgramSession::SetUp();
    gCancels = gSysCommands = 0;
    std::string path = MakeFile("haus.qel", kFile);
    ASSERT_EQ(Start(path), 1);
    SetFocus(QueryBarEditField());
    SetWindowText(QueryBarLine(), "haus");
    SendMessage(QueryBarEditField(), WM_CHAR, VK_RETURN, 0);
    session_.PumpUntilIdle();
    ASSERT_TRUE(ResultNavigator) << "two documents hold the word";
  }
  void Count() {
    gNavigatorProc = reinterpret_cast<WNDPROC>(GetWindowLong(ResultNavigator, GWL_WNDPROC));
    SetWindowLong(ResultNavigator, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProc));
  }
};

TEST_F(NavigatorFrameTest, TheStripStandsAboveTheClientArea) {
  HWND nav = ResultNavigator;
  EXPECT_TRUE(GetWindowLong(nav, GWL_STYLE) & kSmallCaptionStyle);
  const int strip = GetSystemMetrics(SM_CYCAPTION) / 2 + 1;
  EXPECT_EQ(SmallCaptionSize(nav), strip);
  RECT window{}, client{};
  GetWindowRect(nav, &window);
  GetClientRect(nav, &client);
  POINT origin{0, 0};
  ClientToScreen(nav, &origin);
  const int border = GetSystemMetrics(SM_CYBORDER);
  EXPECT_EQ(origin.y - window.top, border + strip);
  // The strip answers as a caption, its box as the system menu.
  RECT caption = SmallCaptionRect(nav);
  RECT box = SmallCaptionMenuBox(nav);
  LRESULT onStrip = SendMessage(nav, WM_NCHITTEST, 0,
                                MAKELPARAM(window.left + caption.right - 10, window.top + caption.top + 2));
  EXPECT_EQ(onStrip, HTCAPTION);
  LRESULT onBox = SendMessage(nav, WM_NCHITTEST, 0,
                              MAKELPARAM(window.left + box.left + 2, window.top + box.top + 2));
  EXPECT_EQ(onBox, HTSYSMENU);
  // The class keeps the dialog's extra bytes for the dialog default.
  WNDCLASS wc{};
  ASSERT_TRUE(GetClassInfo(platform::ProgramInstance(), "NX_Ret", &wc));
  EXPECT_EQ(wc.cbWndExtra, DLGWINDOWEXTRA);
}

TEST_F(NavigatorFrameTest, ClosingPostsCancelOnce) {
  Count();
  SendMessage(ResultNavigator, WM_CLOSE, 0, 0);
  session_.PumpUntilIdle();
  EXPECT_EQ(gCancels, 1);
  EXPECT_FALSE(ResultNavigator);
}

TEST_F(NavigatorFrameTest, SystemMenuCommandsBecomeSystemCommands) {
  Count();
  SendMessage(ResultNavigator, WM_COMMAND, SC_CLOSE, 0);
  session_.PumpUntilIdle();
  EXPECT_GE(gSysCommands, 1);
  EXPECT_EQ(gCancels, 1) << "the system's close asks the navigator to cancel";
  EXPECT_FALSE(ResultNavigator);
}

}  // namespace
