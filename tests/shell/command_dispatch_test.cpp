// The frame's command dispatcher in the running program: every command id
// reaches its handler or is sent on, the checks before a command (help
// mode, F1 on a menu, the result navigator, the next file of a search over
// several files) take it over in their order, and the handlers with their
// own logic (zoom, export scope, toggles, navigation, recount) do their
// work.
#include <gtest/gtest.h>

#include "report/report_commands.h"
#include "search/result_navigator.h"
#include "search/search_engine.h"
#include "shell/command_dispatch.h"
#include "shell/command_table.h"
#include "shell/querybar.h"
#include "shell/statusline.h"
#include "shell/toolbar.h"
#include "shell_program_support.h"
#include "store/docfile.h"
#include "store/record_cache.h"
#include "view/colours_zoom.h"

namespace {

using platform::testing::WinHelpRecords;

// Starts the program on a small file, feeds it command ids and key presses, and reads the globals
// and recorded help calls they leave behind. Keys go through the program's own message loop so
// that accelerators turn them into commands. The modes under test are program-wide globals, so the
// fixture resets them before the session ends. The second of the five documents is deleted:
// stepping forward goes from eins to drei, and fuenf is number 4.
constexpr char kFiveDocuments[] = R"(file windows
document
  text "eins"
document deleted
  text "zwei"
document
  text "drei"
document
  text "vier"
document
  text "fuenf"
)";

class CommandDispatchTest : public shelltest::ProgramSession {
 protected:
  // The help records are cleared after the start, so each test counts only its own. A failed
  // ASSERT in here leaves just this helper, not the calling test.
  void OpenFive() {
    ASSERT_EQ(Start(MakeFile("fuenf.qel", kFiveDocuments)), 1);
    ASSERT_TRUE(CurrentDocWindow);
    platform::testing::ClearWinHelpRecords();
  }
  // The modes are cleared and the navigator destroyed before the base class ends the session. A
  // command may already have closed the navigator, hence the IsWindow check.
  void TearDown() override {
    HelpMode = 0;
    MenuHelpPending = 0;
    if (ResultNavigator && IsWindow(ResultNavigator)) DestroyWindow(ResultNavigator);
    ResultNavigator = HWND();
    MultiFileSearch = 0;
    shelltest::ProgramSession::TearDown();
  }
  // The program's own loop, with its accelerators, over the queued input.
  void RunLoop() {
    MSG msg;
    // The limit of 1000 messages keeps a window that posts without end from hanging the test.
    for (int i = 0; i < 1000 && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE); ++i)
      HandleLoopMessage(msg);
    session_.PumpUntilIdle();
  }
  void Key(int vk) {
    session_.Key(vk);
    RunLoop();
  }
  void KeyWith(int modifier, int vk) {
    session_.KeyCombo({modifier}, vk);
    RunLoop();
  }
  // A stand-in for the result navigator: a plain popup window.
  void OpenNavigator() {
    // Created without WS_VISIBLE: a real handle for IsWindow and DestroyWindow, but nothing
    // appears on the screen.
    ResultNavigator = CreateWindow("static", "", WS_POPUP, 0, 0, 10, 10, FrameWindow, HMENU(),
                                   platform::ProgramInstance(), nullptr);
    ASSERT_TRUE(ResultNavigator);
  }
};

// Needs no running program, as the route depends on the id alone. The ids that are sent on include
// the neighbours of handled ranges, such as 1930 and 1935 around 1931 to 1934, and both ends of
// the 16-bit range.
TEST(CommandRouteTest, EveryCommandOfTheTablesHasAHandlerAndTheOthersAreSentOn) {
  const CommandId handled[] = {
      1200, 1300, 1650, 1700, 1901, 1902, 1903, 1904, 1905, 1906, 1931, 1932, 1933, 1934,
      1940, 2200, 2301, 2400, 2440, 2610, 2620, 2630, 2640, 2658, 2659, 2695, 2696, 2697,
      2698, 5402, 3050, 3075, 3080, 3090, 3100, 3150, 3200, 3205, 3210, 3214, 3250, 3300,
      3325, 3326, 3650, 4362, 4363, 6450, 6475, 7100, 7598, 18050, 18100, 18150, 18200,
      8050, 8100, 8150, 8200, 8205, 8250, 11111, 19999, 29873, 29876, 29879};
  for (CommandId id : handled) EXPECT_EQ(RouteOfCommand(id), CommandRoute::Handler) << id;
  const CommandId sentOn[] = {1930, 2150, 2250, 2655, 3240, 4150, 7050, 7200,
                              18075, 18199, 1935, 29872, 29880, 0, 65535};
  for (CommandId id : sentOn) EXPECT_EQ(RouteOfCommand(id), CommandRoute::NoHandler) << id;
}

TEST_F(CommandDispatchTest, ZoomCommandsClampAsTheirButtonsPromise) {
  OpenFive();
  struct Case {
    SHORT from;
    WPARAM command;
    SHORT to;
  } cases[] = {{600, 2697, 200}, {200, 2696, 225}, {590, 2696, 600}, {30, 2697, 15}};
  // 2696 adds 25, so 200 becomes 225, while 590 stops at 600 instead of reaching 615. 2697 takes
  // 600 straight to 200 and does not go below 15 from 30.
  for (const Case& c : cases) {
    ZoomPercent = c.from;
    ApplyZoom(c.from);
    Command(c.command);
    EXPECT_EQ(ZoomPercent, c.to) << c.from << " " << c.command;
  }
}

TEST_F(CommandDispatchTest, ExportCommandsSetTheScopeBitsAndTheQuery) {
  OpenFive();
  struct Case {
    WPARAM command;
    BYTE bits;
    const char* query;
    BYTE markedText;
  } cases[] = {{1901, kExportCurrentBit, "", 0},
               {1902, 0, ":", 0},
               {1903, kExportMarkedBit, "", 0},
               {1904, 0, "", 0},
               {1906, kExportCurrentBit, "", 1}};
  for (const Case& c : cases) {
    // Starts with stale scope bits and an unrelated bit 0 set. Each command must replace the scope
    // and keep bit 0: after 1902, for example, 0x61 becomes 0x01.
    SetHeaderByte(kExportScopeByte, 0x60 | 0x01);
    Command(c.command);
    EXPECT_EQ(HeaderByte(kExportScopeByte), c.bits | 0x01) << c.command;
    EXPECT_STREQ(QueryText, c.query) << c.command;
    EXPECT_EQ(MarkedTextExport, c.markedText) << c.command;
    EXPECT_EQ(SelectedDocsExport, 0) << c.command;
  }
}

TEST_F(CommandDispatchTest, TheToggleButtonsSetTheCaseByteAndTheFuzzyFlag) {
  OpenFive();
  // The high word of lParam carries the button's new state. 200 sets the case byte to 0 and 100
  // sets it back to 1, while 400 changes nothing. The fuzzy flag below runs the other way: 200
  // sets it to 1.
  SendMessage(FrameWindow, WM_COMMAND, 6450, MAKELPARAM(300, 200));
  EXPECT_EQ(HeaderByte(31), 0);
  EXPECT_EQ(ToolbarButtonState(6450), 200);
  SendMessage(FrameWindow, WM_COMMAND, 6450, MAKELPARAM(300, 100));
  EXPECT_EQ(HeaderByte(31), 1);
  EXPECT_EQ(ToolbarButtonState(6450), 100);
  SendMessage(FrameWindow, WM_COMMAND, 6450, MAKELPARAM(300, 400));
  EXPECT_EQ(HeaderByte(31), 1);

  SendMessage(FrameWindow, WM_COMMAND, 6475, MAKELPARAM(300, 200));
  EXPECT_EQ(FuzzyToggle, 1);
  SendMessage(FrameWindow, WM_COMMAND, 6475, MAKELPARAM(300, 100));
  EXPECT_EQ(FuzzyToggle, 0);
}

TEST_F(CommandDispatchTest, TheNavigationKeysReachTheirCommands) {
  OpenFive();
  // From eins, F9 skips the deleted zwei, F8 goes to the last document, Shift+F9 one back and
  // Alt+Home to the first.
  Key(VK_F9);
  EXPECT_EQ(LineText(0), "drei");
  Key(VK_F8);
  EXPECT_EQ(LineText(0), "fuenf");
  KeyWith(VK_SHIFT, VK_F9);
  EXPECT_EQ(LineText(0), "vier");
  KeyWith(VK_MENU, VK_HOME);
  EXPECT_EQ(LineText(0), "eins");
  EXPECT_EQ(CommandBusy, 0);
}

TEST_F(CommandDispatchTest, InHelpModeACommandOpensItsTopicInsteadOfRunning) {
  OpenFive();
  KeyWith(VK_SHIFT, VK_F1);
  EXPECT_EQ(HelpMode, 1);
  EXPECT_EQ(ToolbarButtonState(8205), 200);
  // The key's command, 2610, becomes the help topic. Help mode ends with this one request, and the
  // document does not move.
  Key(VK_F9);
  EXPECT_EQ(HelpMode, 0);
  EXPECT_EQ(LineText(0), "eins");
  ASSERT_EQ(WinHelpRecords().size(), 1u);
  EXPECT_EQ(WinHelpRecords()[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(WinHelpRecords()[0].data, 2610);
  EXPECT_EQ(ToolbarButtonState(8205), 100);

  // Shift+F1 twice leaves help mode without help.
  platform::testing::ClearWinHelpRecords();
  Command(8205);
  Command(8205);
  EXPECT_EQ(HelpMode, 0);
  EXPECT_TRUE(WinHelpRecords().empty());

  // The program's own close-all is never a help request.
  Command(8205);
  // Close-all runs although help mode is on, and it leaves the mode on; TearDown clears it.
  Command(18200);
  EXPECT_TRUE(WinHelpRecords().empty());
  EXPECT_TRUE(DocWindows().empty());
  EXPECT_EQ(HelpMode, 1);
}

TEST_F(CommandDispatchTest, F1OnAMenuItemOpensItsTopicAndDoesNotStep) {
  OpenFive();
  MenuHelpPending = 1;
  Command(2610);
  EXPECT_EQ(MenuHelpPending, 0);
  EXPECT_EQ(LineText(0), "eins");
  ASSERT_EQ(WinHelpRecords().size(), 1u);
  EXPECT_EQ(WinHelpRecords()[0].data, 2610);
  // The first command used up the pending flag, so the same id now steps to the next document.
  Command(2610);
  EXPECT_EQ(LineText(0), "drei");
}

TEST_F(CommandDispatchTest, CommandsThatNeedTheWholeWindowCloseTheNavigatorFirst) {
  OpenFive();
  // These ids must leave the navigator open. Each gets a fresh one, so a failure for one id does
  // not affect the next.
  for (WPARAM keeps : {2440, 2200, 1700, 2696, 2697, 6450}) {
    OpenNavigator();
    Command(keeps);
    EXPECT_TRUE(ResultNavigator && IsWindow(ResultNavigator)) << keeps;
    DestroyWindow(ResultNavigator);
    ResultNavigator = HWND();
  }
  OpenNavigator();
  // A copy, because the command clears the global. IsWindow on the copy shows that the window was
  // destroyed and not merely forgotten.
  HWND navigator = ResultNavigator;
  SearchStopFlag = 0;
  Command(2610);
  EXPECT_FALSE(ResultNavigator);
  EXPECT_FALSE(IsWindow(navigator));
  EXPECT_EQ(SearchStopFlag, 1);
  EXPECT_EQ(LineText(0), "drei");
}

TEST_F(CommandDispatchTest, RecountGivesTheTrueNumberSkippingDeletedDocuments) {
  OpenFive();
  Command(2640);
  ASSERT_EQ(LineText(0), "fuenf");
  // Makes the number unknown, so that 2698 has to count: eins, drei, vier, fuenf gives 4. The
  // record position must be the same afterwards.
  DocNumberKnown = 0;
  CurrentDocNumber = 0;
  DWORD pos = CurrentRecordPos();
  Command(2698);
  EXPECT_EQ(DocNumberKnown, 1);
  EXPECT_EQ(CurrentDocNumber, 4u);
  EXPECT_EQ(CurrentRecordPos(), pos);
  EXPECT_EQ(CommandBusy, 0);

  Command(2630);
  DocNumberKnown = 0;
  CurrentDocNumber = 0;
  Command(2698);
  EXPECT_EQ(CurrentDocNumber, 1u);
}

TEST_F(CommandDispatchTest, TheLastFileOfASearchOverSeveralFilesEndsWithItsBox) {
  OpenFive();
  // Set by hand with no further file to search, so the command for the next file ends the search
  // and shows its box.
  MultiFileSearch = 1;
  Command(32123);
  EXPECT_EQ(MultiFileSearch, 0);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Suche beendet");
  EXPECT_EQ(boxes_.Last().caption, "Noctil");
  // Without a search running the command does nothing.
  Command(32123);
  EXPECT_EQ(boxes_.Count(), 1u);
}

TEST_F(CommandDispatchTest, SelectAllMarksFromTheStartToTheEndOfTheLastLine) {
  OpenFive();
  Command(2301);
  EXPECT_EQ(SelAnchorLine, 0);
  EXPECT_EQ(SelAnchorColumn, 0);
  EXPECT_EQ(SelExtentLine, LastLine);
  // The first document is the single line eins, so the end of the last line is column 4.
  EXPECT_EQ(SelExtentColumn, 4);
}

}  // namespace
