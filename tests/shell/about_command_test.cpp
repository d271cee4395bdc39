// "? / Über Noctil..." in the running program opens the about box, owned
// by the frame.
#include <gtest/gtest.h>

#include "ddeml.h"
#include "platform/user/user_input.h"
#include "shell/frame.h"
#include "shell/shell_test_support.h"
#include "shell/startup.h"
#include "shell/winmain.h"
#include "support/dialog_script.h"
#include "support/headless_session.h"
#include "support/message_boxes.h"

namespace {

// Runs the shell far enough to have a frame, sends it the about command through its message queue,
// and checks the dialog that opens. The dialog script and the message box recorder are members, so
// they stand in for real dialogs during the whole test. The answer to a dialog has to be queued
// before the message loop is pumped.
class AboutCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::dde::testing::ResetDde(); }
  void TearDown() override {
    UnregisterFrameClasses();
    platform::testing::ResetMemoryState();
  }

  support::HeadlessSession session_;
  shelltest::TempSettingsDir dir_;
  support::ScriptedMessageBoxes boxes_;
  support::ScriptedDialogs dialogs_;
};

TEST_F(AboutCommandTest, TheHelpMenuOpensTheAboutBox) {
  char commandLine[] = "";
  ASSERT_EQ(InitApplication(platform::ProgramInstance(), HINSTANCE(), commandLine, SW_SHOWNORMAL),
            1);
  ASSERT_TRUE(FrameWindow);
  char item[64] = {};
  ASSERT_GT(GetMenuString(GetMenu(FrameWindow), 8250, item, sizeof item, MF_BYCOMMAND), 0);
  EXPECT_STREQ(item, "\xDC&ber Noctil...");

  // The OK press is scripted first because the box is modal: PumpUntilIdle opens it and needs an
  // answer to return.
  dialogs_.On("ABOUT").Press(IDOK);
  PostMessage(FrameWindow, WM_COMMAND, 8250, 0);
  session_.PumpUntilIdle();
  const support::OpenedDialog& about = dialogs_.Last("ABOUT");
  EXPECT_TRUE(about.ended);
  EXPECT_EQ(about.result, 1);
  // An ASSERT, since back() on an empty record list is undefined.
  ASSERT_FALSE(dialogs_.Records().empty());
  EXPECT_EQ(dialogs_.Records().back().owner, FrameWindow);
  EXPECT_TRUE(dialogs_.Records().back().modal);
  EXPECT_EQ(boxes_.Count(), 0u);

  SendMessage(FrameWindow, WM_CLOSE, 0, 0);
  ShutdownApplication();
}

}  // namespace
