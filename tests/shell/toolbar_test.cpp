// The toolbar's layout: read from the settings (version check, the "T"
// keys, unusable bytes skipped), the buttons' geometry, and the layout
// written back in the same form.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/button_painter.h"
#include "shell/command_table.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/querybar.h"
#include "shell/statusline.h"
#include "shell/screenshots.h"
#include "shell/toolbar.h"
#include "support/headless_session.h"

namespace {

// Tests of the layout alone, without a window: settings go in through the INI file, Load turns
// them into ToolButtons, and the globals are checked directly.
class ToolbarLayoutTest : public ::testing::Test {
 protected:
  void Write(const char* key, const char* value) {
    WritePrivateProfileString("Noctil", key, value, "ZADEVOZ.INI");
  }
  // The default "-" makes a missing key distinguishable from a stored value, which the save test
  // uses to prove that nothing follows the end byte. The buffer holds 31 characters; a longer
  // value would come back cut off.
  std::string Read(const char* key) {
    char buffer[32];
    GetPrivateProfileString("Noctil", key, "-", buffer, sizeof buffer, "ZADEVOZ.INI");
    return buffer;
  }
  // Keys count from 1 while the vector counts from 0, so {2, 255} becomes T1=2 and T2=255. Keys
  // left by a longer, earlier row are not removed, so a shorter row needs its end byte 255 to keep
  // them from being read.
  void WriteRow(const std::vector<int>& row) {
    for (std::size_t i = 0; i < row.size(); ++i)
      Write(("T" + std::to_string(i + 1)).c_str(), std::to_string(row[i]).c_str());
  }
  std::vector<int> Lefts() {
    std::vector<int> lefts;
    for (int i = 0; i < ToolButtonCount; ++i) lefts.push_back(ToolButtons[i].rect.left);
    return lefts;
  }
  // Order matters: the rectangles are computed from the layout that the first call has read. Tests
  // that fill ToolbarLayout by hand must therefore call only the second function.
  void Load() {
    BuildCommandTable();  // reads the layout
    LayoutToolbarButtons();
  }

  support::HeadlessSession session_;
};

// The stored row would give a single button. Ten buttons prove that it was ignored and the
// built-in row used, which happens with no version, an older one, and "3.0" without its letter.
TEST_F(ToolbarLayoutTest, DefaultRowWithoutValidVersion) {
  for (const char* version : {static_cast<const char*>(nullptr), "2.0", "3.0"}) {
    if (version) Write("Toolbar Version", version);
    WriteRow({2, 255});
    Load();
    ASSERT_EQ(ToolButtonCount, 10) << (version ? version : "none");
    EXPECT_EQ(ToolButtons[0].id, 1200);
    EXPECT_EQ(ToolButtons[1].id, 2200);
    EXPECT_EQ(ToolButtons[9].id, 8205);
    // A button advances the position by 23 and a separator by 7, starting at 6. Button, separator,
    // button gives 6 and 6 + 23 + 7 = 36; the adjacent buttons at 66, 89, 112 and 135 differ by 23
    // each.
    EXPECT_EQ(Lefts(), (std::vector<int>{6, 36, 66, 89, 112, 135, 165, 195, 218, 248}));
  }
}

// Each byte is an index into CommandTable, with 0 for a separator and 255 for the end. {0, 2, 255}
// starts at 6 + 7 = 13, and two separators in {2, 0, 0, 25, 255} put the second button at 6 + 23 +
// 14 = 43. A skipped byte takes no room, so 25 still lands at 29 after 140 and 254.
TEST_F(ToolbarLayoutTest, RowsFromTheSettings) {
  struct Case {
    std::vector<int> row;
    std::vector<int> lefts;
  } cases[] = {
      {{2, 255}, {6}},
      {{0, 2, 255}, {13}},
      {{2, 0, 0, 25, 255}, {6, 43}},
      {{2, 140, 254, 25, 255}, {6, 29}},  // bytes past the table are skipped
      {{2, 25, 255, 45}, {6, 29}},        // reading stops at the end byte
  };
  for (const Case& c : cases) {
    // The capital V is accepted here, while the full-row test uses the small one, so the version's
    // letter is matched without regard to case.
    Write("Toolbar Version", "3.0V");
    WriteRow(c.row);
    Load();
    EXPECT_EQ(Lefts(), c.lefts) << c.row.size();
  }
  // The buttons of the last case are still in place, so the first one is command 2 at left 6. Its
  // right edge of 30 makes it 24 wide, one more than the step of 23: neighbours share a column.
  ASSERT_GE(ToolButtonCount, 1);
  const ToolButton& b = ToolButtons[0];
  EXPECT_EQ(b.id, 1200);
  EXPECT_EQ(b.rect.right, 30);
  EXPECT_EQ(b.rect.top, 3);
  EXPECT_EQ(b.rect.bottom, 25);
  EXPECT_EQ(b.strip, CommandTable[2].strip);
  EXPECT_EQ(b.image, CommandTable[2].image);
}

// Seventy bytes without an end byte check the row's upper limit. Reading has to stop by itself at
// 60, and the last button then starts at 6 + 59 * 23 = 1363.
TEST_F(ToolbarLayoutTest, FullRowStopsAtSixtyBytes) {
  Write("Toolbar Version", "3.0v");
  WriteRow(std::vector<int>(70, 2));
  Load();
  EXPECT_EQ(ToolButtonCount, 60);
  EXPECT_EQ(ToolButtons[59].rect.left, 6 + 59 * 23);
}

// No version is stored yet, so the first Load supplies the built-in row. Saving must also write
// the version, otherwise the second Load would reject the saved row; comparing positions alone
// would not show that, because the built-in row is the same, so the keys are checked one by one.
TEST_F(ToolbarLayoutTest, SaveWritesTheRowEndedByTheEndKey) {
  Load();
  SaveToolbarLayout();
  EXPECT_EQ(Read("Toolbar Version"), "3.0v");
  const int expected[] = {2, 0, 25, 0, 45, 44, 43, 46, 0, 113, 0, 56, 57, 0, 132, 255};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(Read(("T" + std::to_string(i + 1)).c_str()), std::to_string(expected[i]));
  EXPECT_EQ(Read("T17"), "-");
  // The F row is saved empty: its first byte is already the end byte, and no F2 follows.
  EXPECT_EQ(Read("F1"), "255");
  EXPECT_EQ(Read("F2"), "-");
  // The written layout reads back to the same buttons.
  std::vector<int> before = Lefts();
  Load();
  EXPECT_EQ(Lefts(), before);
}

// The toolbar window under a frame that records the commands it gets.
std::vector<std::pair<WPARAM, LPARAM>> gCommands;

// Commands are recorded with both parameters because the low word of lParam carries a fixed 300
// and the high word the button state. They reach this procedure only when messages are dispatched,
// so tests pump before they look at gCommands.
LRESULT RecordingFrame(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) gCommands.emplace_back(wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Drives a real toolbar window with simulated mouse input. The bar is a child of a recording
// frame, and button state is checked both in ToolButtons and in the messages the frame receives.
class ToolbarWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The command list and the help records outlive a single test, so they are emptied first;
    // several tests compare exact counts.
    gCommands.clear();
    platform::testing::ClearWinHelpRecords();
    ASSERT_TRUE(InitButtonDrawing());
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingFrame;
    wc.hInstance = platform::ProgramInstance();
    wc.lpszClassName = "ToolbarTestFrame";
    RegisterClass(&wc);
    wc.lpfnWndProc = TOOLBARWNDPROC;
    wc.lpszClassName = "ToolbarTestBar";
    RegisterClass(&wc);
    FrameWindow = CreateWindow("ToolbarTestFrame", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                               200, HWND(), HMENU(), platform::ProgramInstance(), nullptr);
    ToolbarWindow = CreateWindow("ToolbarTestBar", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 600, 55,
                                 FrameWindow, HMENU(), platform::ProgramInstance(), nullptr);
    ResetToolbarButtonStates();
    MarkAllCommandsAvailable();
  }
  void TearDown() override {
    // Destroying the frame also destroys the toolbar, its child. Both must be gone before the
    // classes are unregistered, since a class with live windows cannot be removed. HelpMode is a
    // global that a failed help test could leave set.
    DestroyWindow(FrameWindow);
    FrameWindow = HWND();
    ToolbarWindow = HWND();
    HelpMode = 0;
    FreeButtonDrawing();
    UnregisterClass("ToolbarTestBar", platform::ProgramInstance());
    UnregisterClass("ToolbarTestFrame", platform::ProgramInstance());
  }
  // Gives the position in the row, not the index in CommandTable, and -1 when the command has no
  // button. Callers assert on the result before using it as an index.
  int IndexOf(WORD id) {
    for (int i = 0; i < ToolButtonCount; ++i)
      if (ToolButtons[i].id == id) return i;
    return -1;
  }

  support::HeadlessSession session_;
};

TEST_F(ToolbarWindowTest, ClickPostsTheCommandToTheFrame) {
  ASSERT_GT(ToolButtonCount, 0);
  EXPECT_TRUE(ToolButtons[0].strip) << "the command's glyph strip is loaded";
  session_.Click(ToolbarWindow, 10, 10);  // open, at 6..30
  session_.PumpUntilIdle();
  ASSERT_EQ(gCommands.size(), 1u);
  EXPECT_EQ(gCommands[0].first, 1200u);
  EXPECT_EQ(LOWORD(gCommands[0].second), 300);
  EXPECT_EQ(GetCapture(), HWND());
}

// The built-in row ends at 248 + 24 = 272, so x = 300 lies right of the last button and shows the
// bare bar with its horizontal lines. UpdateWindow paints at once, so no pumping is needed.
TEST_F(ToolbarWindowTest, PaintDrawsTheLinesAndTheButtons) {
  InvalidateRect(ToolbarWindow, nullptr, TRUE);
  UpdateWindow(ToolbarWindow);
  using support::HeadlessSession;
  EXPECT_EQ(HeadlessSession::ClientPixel(ToolbarWindow, 300, 27), RGB(0, 0, 0));
  EXPECT_EQ(HeadlessSession::ClientPixel(ToolbarWindow, 300, 28), RGB(255, 255, 255));
  EXPECT_EQ(HeadlessSession::ClientPixel(ToolbarWindow, 300, 0), RGB(255, 255, 255));
  EXPECT_EQ(HeadlessSession::ClientPixel(ToolbarWindow, 10, 3), RGB(0, 0, 0));  // frame
  EXPECT_EQ(HeadlessSession::ClientPixel(ToolbarWindow, 7, 10), RGB(255, 255, 255));  // up edge
}

TEST_F(ToolbarWindowTest, ButtonsShowThePicturesOfTheirCommands) {
  InvalidateRect(ToolbarWindow, nullptr, TRUE);
  UpdateWindow(ToolbarWindow);
  using support::HeadlessSession;
  EXPECT_TRUE(HeadlessSession::Screenshot(ToolbarWindow, shelltest::ShotPath("toolbar_default_row.png")));
  // Open (6..30): a yellow folder; its glyph starts at (10, 6).
  EXPECT_EQ(HeadlessSession::ClientPixel(ToolbarWindow, 12, 12), RGB(255, 255, 0));
  // Next document (the third button after the separator at 36 + 7): a green arrow.
  int next = IndexOf(2610);
  ASSERT_GE(next, 0);
  // The glyph offset is the same for each button: 4 from the left and 3 below the top of 3, hence
  // y = 6. The sampled point lies 7 pixels into the glyph both ways.
  int left = ToolButtons[next].rect.left;
  EXPECT_EQ(HeadlessSession::ClientPixel(ToolbarWindow, left + 4 + 7, 6 + 7), RGB(0, 128, 0));
  // A disabled button shows the embossed shape instead of the colours.
  SetToolbarButtonState(2610, kButtonDisabled);
  // The test requests no repaint after changing the state, so the new look has to come from the
  // state change itself.
  EXPECT_EQ(HeadlessSession::ClientPixel(ToolbarWindow, left + 4 + 7, 6 + 7), RGB(128, 128, 128));
  EXPECT_TRUE(HeadlessSession::Screenshot(ToolbarWindow, shelltest::ShotPath("toolbar_next_disabled.png")));
}

TEST_F(ToolbarWindowTest, ReleasingOffTheButtonPostsNothing) {
  session_.MouseDown(ToolbarWindow, 10, 10);
  // At x = 200 the pointer is within the span of a button, but y = 45 is below the bottom edge of
  // 25, so it is over none. The button comes up yet keeps tracking, which lets it go down again on
  // return; release ends the tracking.
  session_.MouseMove(ToolbarWindow, 200, 45);
  session_.PumpUntilIdle();
  EXPECT_FALSE(ToolButtons[0].pressed);
  EXPECT_TRUE(ToolButtons[0].tracking);
  session_.MouseMove(ToolbarWindow, 12, 12);
  session_.PumpUntilIdle();
  EXPECT_TRUE(ToolButtons[0].pressed) << "pressed again when the pointer comes back";
  session_.MouseMove(ToolbarWindow, 200, 45);
  session_.MouseUp(ToolbarWindow, 200, 45);
  session_.PumpUntilIdle();
  EXPECT_TRUE(gCommands.empty());
  EXPECT_FALSE(ToolButtons[0].tracking);
}

TEST_F(ToolbarWindowTest, DisabledButtonIgnoresPressesAndSaysSo) {
  SetToolbarButtonState(2200, kButtonDisabled);
  int copy = IndexOf(2200);
  ASSERT_GE(copy, 0);
  EXPECT_TRUE(ToolButtons[copy].disabled);
  // x = 40 falls in the copy button, which spans 36 to 60. The move makes the bar set its status
  // text, and the click must add no command.
  session_.MouseMove(ToolbarWindow, 40, 10);
  session_.Click(ToolbarWindow, 40, 10);
  session_.PumpUntilIdle();
  EXPECT_TRUE(gCommands.empty());
  char unavailable[128] = "";
  ASSERT_GT(LoadString(platform::ProgramInstance(), 23268, unavailable, sizeof unavailable), 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(std::string(unavailable).rfind("Diese Funktion ist momentan nicht verf", 0), 0u);
  EXPECT_STREQ(StatusMessage, unavailable);
  // An enabled button shows its own hint.
  session_.MouseMove(ToolbarWindow, 10, 10);
  session_.PumpUntilIdle();
  char hint[128] = "";
  LoadString(platform::ProgramInstance(), 1200, hint, sizeof hint);
  EXPECT_STREQ(StatusMessage, hint);
}

TEST_F(ToolbarWindowTest, HelpModeClicksOpenHelpAndRunNothing) {
  std::snprintf(HelpFilePath, sizeof HelpFilePath, "%s", "NOCTIL.HLP");
  HelpMode = 1;
  session_.Click(ToolbarWindow, 40, 10);  // copy
  session_.PumpUntilIdle();
  EXPECT_EQ(HelpMode, 0);
  // The first click has used up help mode, so it is set again. Over a button the help topic is the
  // command id, 2200; over empty space it is 308, and in neither case is a command posted.
  HelpMode = 1;
  session_.Click(ToolbarWindow, 590, 10);  // empty bar space
  session_.PumpUntilIdle();
  EXPECT_TRUE(gCommands.empty());
  const auto& help = platform::testing::WinHelpRecords();
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0].data, 2200);
  EXPECT_EQ(help[1].data, 308);
  EXPECT_EQ(help[1].hwnd, ToolbarWindow);
}

TEST_F(ToolbarWindowTest, ToggleAndRadioStates) {
  // A toggle flips on each click; the state rides in the high word.
  ToolbarLayout[0][0] = BYTE(FindCommandIndex(6450));
  ToolbarLayout[0][1] = kLayoutEnd;
  // The byte is put straight into the layout, so only the geometry is recomputed; reading the
  // settings again would replace it. In the high word 200 means down and 100 up, so two clicks
  // from the up state give 200, then 100.
  LayoutToolbarButtons();
  ASSERT_EQ(ToolButtonCount, 1);
  ASSERT_TRUE(ToolButtons[0].toggle);
  session_.Click(ToolbarWindow, 10, 10);
  session_.Click(ToolbarWindow, 10, 10);
  session_.PumpUntilIdle();
  ASSERT_EQ(gCommands.size(), 2u);
  EXPECT_EQ(HIWORD(gCommands[0].second), 200);
  EXPECT_EQ(HIWORD(gCommands[1].second), 100);
  EXPECT_EQ(SearchButtonState(6450), 100) << "the query bar's twin follows";
  EXPECT_EQ(RestingFace(ToolButtons[0]), kFaceUp);

  // A radio group keeps one member down.
  int radio = -1;
  // Finds the first two neighbouring table entries with the same non-zero group. Placed side by
  // side they start at 6 and 29, so x = 10 hits the first and x = 33 the second, clear of the
  // shared edge.
  for (std::size_t i = 1; i < kCommandCount && radio < 0; ++i)
    if (CommandTable[i].group && CommandTable[i + 1].group == CommandTable[i].group) radio = int(i);
  ASSERT_GT(radio, 0);
  ToolbarLayout[0][0] = BYTE(radio);
  ToolbarLayout[0][1] = BYTE(radio + 1);
  ToolbarLayout[0][2] = kLayoutEnd;
  LayoutToolbarButtons();
  gCommands.clear();
  // Here wParam is the button's position in the row, unlike SetToolbarButtonState, which takes a
  // command id.
  SendMessage(ToolbarWindow, UM_SETBUTTONSTATE, 0, kButtonDown);
  EXPECT_TRUE(ToolButtons[0].down);
  // Clicking the member that is already down reports 200 again rather than flipping it, which is
  // where a radio button differs from a toggle.
  session_.Click(ToolbarWindow, 10, 10);  // the down member again
  session_.Click(ToolbarWindow, 33, 10);  // the other member
  session_.PumpUntilIdle();
  ASSERT_EQ(gCommands.size(), 2u);
  EXPECT_EQ(HIWORD(gCommands[0].second), 200);
  EXPECT_EQ(HIWORD(gCommands[1].second), 200);
  EXPECT_FALSE(ToolButtons[0].down);
  EXPECT_TRUE(ToolButtons[1].down);
  EXPECT_EQ(RestingFace(ToolButtons[1]), kFaceDownToggle);
  // Setting the down member up passes the down state on.
  SendMessage(ToolbarWindow, UM_SETBUTTONSTATE, 1, kButtonUp);
  EXPECT_TRUE(ToolButtons[0].down);
  EXPECT_FALSE(ToolButtons[1].down);
}

}  // namespace
