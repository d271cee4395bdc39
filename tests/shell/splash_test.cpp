// The splash dialog of start-up: which template the settings template
// chooses, where it stands, what it shows, and its removal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/display/display.h"
#include "platform/user/user_input.h"
#include "shell/about_box.h"
#include "shell/splash.h"
#include "support/dialog_script.h"
#include "shell/screenshots.h"
#include "support/headless_session.h"
#include "windows.h"

namespace {

using shelltest::ShotPath;
using support::HeadlessSession;

class SplashTest : public ::testing::Test {
 protected:
  void TearDown() override { RemoveSplash(); }
  const platform::testing::DialogRecord* Record() const {
    const auto& records = dialogs_.Records();
    return records.empty() ? nullptr : &records.back();
  }

  HeadlessSession session_;
  support::ScriptedDialogs dialogs_;
};

TEST_F(SplashTest, TemplateChosenByTheIntroDialogSetting) {
  struct Case {
    WORD setting;
    const char* templateName;
  };
  const Case cases[] = {{1, "NX_INTRO"}, {0, "INTRO2"}, {7, "INTRO2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    ShowSplash(platform::ProgramInstance(), c.setting);
    ASSERT_TRUE(SplashWindow);
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->templateName, c.templateName);
    EXPECT_FALSE(Record()->modal);
    EXPECT_EQ(Record()->owner, HWND());
    RemoveSplash();
  }
}

// Centred on the desktop, in the topmost band, showing the picture on its
// button at 1,1 at once.
TEST_F(SplashTest, CentredTopmostWithThePicture) {
  ShowSplash(platform::ProgramInstance(), 1);
  ASSERT_TRUE(SplashWindow);
  // Painted without a message loop, as during start-up.
  ASSERT_TRUE(HeadlessSession::Screenshot(SplashWindow, ShotPath("splash.png")));
  EXPECT_TRUE(IsWindowVisible(SplashWindow));
  // A window brought to the top afterwards stays below the splash.
  HWND other = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, HWND(), HMENU(),
                            platform::ProgramInstance(), nullptr);
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopWindow(GetDesktopWindow()), SplashWindow);
  DestroyWindow(other);
  RECT r, desktop;
  GetWindowRect(SplashWindow, &r);
  GetWindowRect(GetDesktopWindow(), &desktop);
  EXPECT_LE(std::abs((r.left + r.right) / 2 - desktop.right / 2), 1);
  EXPECT_LE(std::abs((r.top + r.bottom) / 2 - desktop.bottom / 2), 1);

  HWND button = GetDlgItem(SplashWindow, 101);
  ASSERT_TRUE(button);
  EXPECT_EQ(HeadlessSession::ClientPixel(button, 0, 0), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(HeadlessSession::ClientPixel(button, 1, 1), RGB(4, 6, 40)) << "the sky at 1,1";
  EXPECT_EQ(HeadlessSession::ClientPixel(button, 160, 96), RGB(0, 64, 48)) << "the hill";
  EXPECT_NE(HeadlessSession::Tree(SplashWindow).find("wird gestartet"), std::string::npos);
}

TEST_F(SplashTest, RemoveSplashDestroysItOnce) {
  ShowSplash(platform::ProgramInstance(), 1);
  HWND splash = SplashWindow;
  ASSERT_TRUE(splash);
  RemoveSplash();
  EXPECT_FALSE(IsWindow(splash));
  EXPECT_EQ(SplashWindow, HWND());
  RemoveSplash();
  EXPECT_EQ(SplashWindow, HWND());
}

// On a screen smaller than the dialog, its top left lies off the screen.
TEST_F(SplashTest, SmallScreenLeavesTheTopLeftOffScreen) {
  platform::display::SetBackend(platform::display::CreateHeadlessBackend(SIZE{100, 60}));
  platform::testing::ResetUserState();
  ShowSplash(platform::ProgramInstance(), 1);
  ASSERT_TRUE(SplashWindow);
  RECT r;
  GetWindowRect(SplashWindow, &r);
  EXPECT_LT(r.left, 0);
  EXPECT_LT(r.top, 0);
  RemoveSplash();
  platform::display::SetBackend(nullptr);
  platform::testing::ResetUserState();
}

}  // namespace
