// The status line in the running program: its nine panes and their texts,
// the message pane's WM_PASTE and menu hints, the pane layout on wide and
// narrow frames, the help-mode click, and a screenshot of the panes.
#include <gtest/gtest.h>

#include <string>

#include "screenshots.h"
#include "search/search_engine.h"
#include "shell/frame.h"
#include "shell/statusline.h"
#include "shell_program_support.h"

namespace {

using platform::testing::WinHelpRecords;

// Starts the program with or without a document file and compares the nine panes with the state
// behind them. Most checks ask for a pane's text through Pane, which gets it from StatusPaneText,
// while the last test reads painted pixels. Tests change globals such as InsertMode,
// DocumentSource and HelpMode directly or through commands, and the next call of Pane must show
// the change. Lock keys need one more step, because their state has to be fetched before the pane
// follows.
constexpr char kThreeDocuments[] = R"(file windows
document
  text "eins"
document
  text "zwei"
document
  text "drei"
)";

class StatusLineTest : public shelltest::ProgramSession {
 protected:
  void TearDown() override {
    // These globals outlive the test. They are reset before the base class closes the frame, so
    // the shutdown runs in the normal state.
    HelpMode = 0;
    DocumentSource = kSourceNone;
    shelltest::ProgramSession::TearDown();
  }
  static std::string Pane(int pane) {
    // Large enough for the longest status message, which is cut at 255 characters.
    char text[300];
    StatusPaneText(pane, text, sizeof text);
    return text;
  }
};

TEST_F(StatusLineTest, ThePanesShowTheCounterCaretAndIndicators) {
  ASSERT_EQ(Start(), 1);
  ASSERT_TRUE(StatusLineWindow);
  EXPECT_EQ(Pane(0), "Fertig...");
  EXPECT_EQ(Pane(1), "");
  EXPECT_EQ(Pane(2), "");
  EXPECT_EQ(Pane(7), "  ");
  SendMessage(FrameWindow, WM_CLOSE, 0, 0);
  ShutdownApplication();
  started_ = 0;

  ASSERT_EQ(Start(MakeFile("drei.qel", kThreeDocuments)), 1);
  EXPECT_EQ(Pane(1), "Dok 1 / 3");
  EXPECT_EQ(Pane(2), "S 1");
  EXPECT_EQ(Pane(3), "Z 1");
  Command(2640);
  EXPECT_EQ(Pane(1), "Dok 3 / 3");

  InsertMode = 0;
  // The literal is split because B and E are hex digits and would be drawn into the \xDC escape.
  EXPECT_EQ(Pane(4), "\xDC" "BER");
  InsertMode = 1;
  EXPECT_EQ(Pane(4), "  ");

  // The low bit of GetKeyState is the toggle state. The expected texts depend on it, and the
  // second key press puts it back.
  bool capsBefore = GetKeyState(VK_CAPITAL) & 1;
  session_.Key(VK_CAPITAL);
  session_.PumpUntilIdle();
  UpdateLockKeyStates();
  EXPECT_EQ(Pane(5), capsBefore ? "  " : "CAPS");
  session_.Key(VK_CAPITAL);
  session_.PumpUntilIdle();
  UpdateLockKeyStates();
  EXPECT_EQ(Pane(5), capsBefore ? "CAPS" : "  ");
}

TEST_F(StatusLineTest, AfterAWordIndexSearchTheCounterShowsTheHitsUntilRecounted) {
  ASSERT_EQ(Start(MakeFile("drei.qel", kThreeDocuments)), 1);
  DocumentSource = kSourceIndex;
  CurrentDocNumber = 2;
  // The globals are set by hand in place of a real search, so just the prefix and the number 2 are
  // certain, not the number of hits.
  std::string hits = Pane(1);
  EXPECT_EQ(hits.rfind("Tref. 2 / ", 0), 0u) << hits;
  EXPECT_EQ(DocNumberKnown, 0);
  DocumentSource = kSourceNone;
  // The document number is no longer known at this point, so the pane stays empty until the
  // command below has it counted again.
  EXPECT_EQ(Pane(1), "");
  Command(2630);
  EXPECT_EQ(Pane(1), "Dok 1 / 3");
}

TEST_F(StatusLineTest, PasteSetsTheMessageCutAt255AndIgnoresANullText) {
  ASSERT_EQ(Start(), 1);
  SendMessage(StatusLineWindow, WM_PASTE, 0, reinterpret_cast<LPARAM>("Lade Dokument"));
  EXPECT_STREQ(StatusMessage, "Lade Dokument");
  SendMessage(StatusLineWindow, WM_PASTE, 0, 0);
  EXPECT_STREQ(StatusMessage, "Lade Dokument");
  std::string longText(300, 'x');
  SetStatusMessage(longText.c_str());
  EXPECT_EQ(std::string(StatusMessage), std::string(255, 'x'));
  ShowReadyMessage();
  EXPECT_STREQ(StatusMessage, "Fertig...");
}

TEST_F(StatusLineTest, AMenuItemShowsItsHintAndAPopupOrTheClosingMenuLeavesIt) {
  ASSERT_EQ(Start(), 1);
  SetStatusMessage("vorher");
  HMENU popup = CreatePopupMenu();
  SendMessage(StatusLineWindow, WM_MENUSELECT, popup.Value(),
              MAKELPARAM(MF_POPUP, popup.Value()));
  EXPECT_STREQ(StatusMessage, "vorher");
  // Flags of 0xFFFF with a null menu are how Windows reports that the menu has closed.
  SendMessage(StatusLineWindow, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  EXPECT_STREQ(StatusMessage, "vorher");
  // The hint is the string whose id is the command's.
  SendMessage(StatusLineWindow, WM_MENUSELECT, 44, MAKELPARAM(0, popup.Value()));
  EXPECT_STREQ(StatusMessage, "GEL\xD6SCHT");
  DestroyMenu(popup);
}

TEST_F(StatusLineTest, PanesStayAlignedAtTheRightEdgeAlsoOnANarrowFrame) {
  ASSERT_EQ(Start(), 1);
  for (int width : {800, 60}) {
    StatusPaneLayout layout = StatusPanesFor(width);
    EXPECT_EQ(layout.panes[0].left, 5);
    EXPECT_EQ(layout.panes[1].left, layout.panes[0].right + 5);
    for (int i = 2; i < 9; ++i) EXPECT_EQ(layout.panes[i].left, layout.panes[i - 1].right + 3);
    // The panes are fixed to the right edge, 2 pixels in: the last one ends at 798 on a width of
    // 800 and at 58 on a width of 60.
    EXPECT_EQ(layout.panes[8].right, width - 2) << width;
  }
  StatusPaneLayout narrow = StatusPanesFor(60);
  // Pane 0 takes what the others leave. On a narrow frame that is less than nothing, so its right
  // edge falls left of its left edge, while panes 1 to 8 keep their widths.
  EXPECT_LT(narrow.panes[0].right, narrow.panes[0].left);
  StatusPaneLayout wide = StatusPanesFor(800);
  for (int i = 1; i < 9; ++i)
    EXPECT_EQ(narrow.panes[i].right - narrow.panes[i].left,
              wide.panes[i].right - wide.panes[i].left);
}

TEST_F(StatusLineTest, AClickInHelpModeOpensTheStatusLinesTopic) {
  ASSERT_EQ(Start(), 1);
  platform::testing::ClearWinHelpRecords();
  // Outside help mode a click must open no topic; in help mode it opens one and ends the mode.
  SendMessage(StatusLineWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 5));
  EXPECT_TRUE(WinHelpRecords().empty());
  Command(8205);
  ASSERT_EQ(HelpMode, 1);
  SendMessage(StatusLineWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 5));
  EXPECT_EQ(HelpMode, 0);
  ASSERT_EQ(WinHelpRecords().size(), 1u);
  EXPECT_EQ(WinHelpRecords()[0].data, 310);
}

TEST_F(StatusLineTest, TheLineIsDrawnWithItsRulesAndSunkenPanes) {
  ASSERT_EQ(Start(MakeFile("drei.qel", kThreeDocuments)), 1);
  InvalidateRect(StatusLineWindow, nullptr, TRUE);
  // Paints at once, without waiting for the message loop, so the pixels read below are current.
  UpdateWindow(StatusLineWindow);
  EXPECT_TRUE(support::HeadlessSession::Screenshot(FrameWindow, shelltest::ShotPath("statusline.png")));
  // Row 0 lies under the MDI client's bottom border, which the frame's
  // layout lets overlap the status line by a pixel.
  EXPECT_EQ(support::HeadlessSession::ClientPixel(StatusLineWindow, 20, 1), RGB(128, 128, 128));
  EXPECT_EQ(support::HeadlessSession::ClientPixel(StatusLineWindow, 20, 2), RGB(255, 255, 255));
  RECT client;
  GetClientRect(StatusLineWindow, &client);
  StatusPaneLayout layout = StatusPanesFor(client.right);
  const RECT& counter = layout.panes[1];
  // A sunken pane has a dark left edge and a light right one; the light line lies on the pane's
  // right coordinate itself.
  EXPECT_EQ(support::HeadlessSession::ClientPixel(StatusLineWindow, counter.left, 10),
            RGB(128, 128, 128));
  EXPECT_EQ(support::HeadlessSession::ClientPixel(StatusLineWindow, counter.right, 10),
            RGB(255, 255, 255));
  EXPECT_EQ(StatusLineHeight() + 2, client.bottom);
}

}  // namespace
