// Loading in the background: the key table of a load, and long documents
// whose load meets a waiting command (next document, print, quit), in the
// program started in the headless session.
#include <gtest/gtest.h>

#include <string>

#include "docinput/doc_input_support.h"
#include "shell/frame.h"
#include "shell/settings.h"
#include "shell/shell_program_support.h"
#include "store/linestore.h"
#include "store/load_display.h"
#include "view/docwindow.h"

namespace {

// Compared whole with the last loaded line, so it has to match the program's text character for
// character.
constexpr char kInterrupted[] =
    "Loading of this document was interrupted. Choose Actions -> Reload Document to reload.";
constexpr int kLongLines = 15000;

// A small document, one of `lines` lines, and optionally a small one after.
std::string Documents(int lines, bool third) {
  // The long document directly follows the first one, so one next-document command starts its
  // load. Without the third document, the long one is the last of the file.
  std::string out = "file windows\ndocument erstes\n  text \"Erstes Dokument\"\ndocument lang\n";
  out += docinput::LineRecords(lines, docinput::NumberedLine);
  if (third) out += "document drittes\n  text \"Drittes Dokument\"\n";
  return out;
}

// Each test opens the small first document, puts one message in the queue and then starts the long
// load with a direct SendMessage. The message is thus still waiting when the load begins, and what
// LastLine, the lines and the queue hold afterwards shows how the load dealt with it.
class LoadPumpTest : public shelltest::ProgramSession {
 protected:
  void Open(const std::string& description) {
    // A failed ASSERT here leaves only Open, not the calling test. The boxes are cleared last, so
    // a test counts only the boxes and beeps that came after opening.
    std::string path = MakeFile("laden.qel", description);
    ASSERT_EQ(Start(path), 1);
    ASSERT_EQ(DocWindows().size(), 1u);
    ASSERT_EQ(LineText(0), "Erstes Dokument");
    boxes_.Clear();
  }
  // Runs the next-document command as the frame gets it, without pumping
  // afterwards, so that what the load left can be read.
  void LoadNextDocumentNow() { SendMessage(FrameWindow, WM_COMMAND, 2610, 0); }
  static bool CommandWaits(WORD id) {
    // PM_NOREMOVE leaves the command in the queue for a later pump. Only the first waiting command
    // of the frame is compared, so another command ahead of it gives false.
    MSG msg{};
    return PeekMessage(&msg, FrameWindow, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) && msg.wParam == id;
  }
};

TEST_F(LoadPumpTest, TheKeyTableTurnsKeysIntoCommandsWhenTheirModifierIsDown) {
  Open(Documents(3, false));
  struct Case {
    int modifier;
    int key;
    WORD command;  // 0: no command
  };
  const Case cases[] = {
      {0, VK_F1, 8200},        {VK_SHIFT, VK_F1, 8205},  {0, VK_F3, 2440},   {VK_SHIFT, VK_F3, 2400},
      {VK_CONTROL, 'P', 1700}, {VK_CONTROL, 'O', 1200},  {0, 'P', 0},        {0, VK_F9, 2610},
      {VK_SHIFT, VK_F9, 2620}, {VK_MENU, VK_NEXT, 2610}, {0, VK_NEXT, 0},    {VK_CONTROL, VK_INSERT, 2200},
      {0, VK_F6, 11111},       {0, VK_F2, 0},            {VK_CONTROL, VK_F2, 2655},
  };
  for (const Case& c : cases) {
    if (c.modifier) session_.KeyDown(c.modifier);
    // The message built below carries no modifier, so the modifier's own key press has to be
    // through the queue before the key table is asked.
    session_.PumpUntilIdle();
    MSG key{};
    key.hwnd = CurrentDocWindow;
    // Windows reports a key pressed with Alt as WM_SYSKEYDOWN, so the Alt case needs the other
    // message.
    key.message = c.modifier == VK_MENU ? WM_SYSKEYDOWN : WM_KEYDOWN;
    key.wParam = static_cast<WPARAM>(c.key);
    // The result is 1 when the key became a command and 0 when it did not: F2 alone gives 0,
    // Ctrl+F2 gives 1 and posts 2655.
    EXPECT_EQ(TranslateUserKey(FrameWindow, key), c.command ? 1 : 0) << c.key;
    MSG posted{};
    // The command is removed here, since otherwise the next PumpUntilIdle would run it, for
    // example opening a dialog for Ctrl+O.
    const bool got = PeekMessage(&posted, FrameWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE);
    EXPECT_EQ(got, c.command != 0) << c.key;
    if (got) {
      EXPECT_EQ(posted.wParam, c.command);
    }
    if (c.modifier) session_.KeyUp(c.modifier);
    session_.PumpUntilIdle();
  }
  // F1 gives command 8200 when pressed, so a 0 here shows that its release is not translated.
  MSG up{};
  up.message = WM_KEYUP;
  up.wParam = VK_F1;
  EXPECT_EQ(TranslateUserKey(FrameWindow, up), 0);
}

TEST_F(LoadPumpTest, AQueuedF9InterruptsALongLoadAndTheNextDocumentIsShown) {
  Open(Documents(kLongLines, true));
  // The key must be queued before the load starts; SendMessage returns only when the load has
  // ended.
  session_.Key(VK_F9);
  LoadNextDocumentNow();
  // The key is taken between two lines, its command stops the load there.
  ASSERT_LT(LastLine, 100);
  for (int i = 0; i < LastLine; ++i) EXPECT_EQ(LineText(i), "Zeile " + std::to_string(i));
  EXPECT_EQ(LineText(LastLine), kInterrupted);
  if (LineBuffer* b = LockLine(LastLine)) {
    EXPECT_EQ(b->attributes.bold, 1);
    EXPECT_EQ(b->attributes.alignment, 3);
    UnlockLine(LastLine);
  }
  // The load only looks at the command and leaves it waiting; the pump that follows runs it and
  // shows the third document, whose single line makes LastLine 0.
  EXPECT_TRUE(CommandWaits(2610));
  session_.PumpUntilIdle();
  EXPECT_EQ(LineText(0), "Drittes Dokument");
  EXPECT_EQ(LastLine, 0);
}

TEST_F(LoadPumpTest, AnF9WithoutANextDocumentIsDroppedAndTheLoadCompletes) {
  Open(Documents(2000, false));
  session_.Key(VK_F9);
  LoadNextDocumentNow();
  // The 2000 lines are numbered from 0, so a complete load ends at 1999. The useless key leaves
  // one beep and no command behind.
  EXPECT_EQ(LastLine, 1999);
  EXPECT_EQ(LineText(1999), "Zeile 1999");
  EXPECT_FALSE(CommandWaits(2610));
  EXPECT_EQ(boxes_.Beeps().size(), 1u);
}

TEST_F(LoadPumpTest, AWaitingPrintLetsTheLoadFinishFirst) {
  Open(Documents(2000, true));
  PostMessage(FrameWindow, WM_COMMAND, 1700, 0);
  LoadNextDocumentNow();
  EXPECT_EQ(LastLine, 1999);
  EXPECT_EQ(LineText(1999), "Zeile 1999");
  EXPECT_TRUE(CommandWaits(1700));
  MSG msg{};
  // The print command is still queued and is taken out so that no later pump starts it.
  PeekMessage(&msg, FrameWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE);
}

TEST_F(LoadPumpTest, AWaitingOpenStopsTheLoadWithTheInterruptLine) {
  Open(Documents(2000, true));
  PostMessage(FrameWindow, WM_COMMAND, 1200, 0);
  LoadNextDocumentNow();
  // Same set-up as for the print command, but 1200 cuts the load short and stays in the queue to
  // be run after it.
  EXPECT_LT(LastLine, 100);
  EXPECT_EQ(LineText(LastLine), kInterrupted);
  EXPECT_TRUE(CommandWaits(1200));
  MSG msg{};
  PeekMessage(&msg, FrameWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE);
}

TEST_F(LoadPumpTest, AQuitDuringALoadStopsItAndIsPostedAgain) {
  Open(Documents(2000, true));
  PostQuitMessage(0);
  LoadNextDocumentNow();
  EXPECT_LT(LastLine, 100);
  MSG msg{};
  // The quit has to be found in the queue after the load, or the program's main loop would never
  // see it.
  EXPECT_TRUE(PeekMessage(&msg, HWND(), WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(LoadPumpTest, ClosingTheWindowDuringALoadEndsTheLoadWithoutTheInterruptLine) {
  Open(Documents(2000, true));
  PostMessage(CurrentDocWindow, WM_CLOSE, 0, 0);
  LoadNextDocumentNow();
  // The load returns first; the pump then handles what is left of the closing. LoadWindowClosing
  // must be back at 0 afterwards, as it is global state that a later load would meet.
  session_.PumpUntilIdle();
  EXPECT_TRUE(DocWindows().empty());
  EXPECT_EQ(LoadWindowClosing, 0);
}

TEST_F(LoadPumpTest, OtherMessagesAreHandledWhileTheDocumentLoads) {
  Open(Documents(2000, true));
  // A scroll of the view waiting in the queue runs between two lines.
  PostMessage(CurrentDocWindow, WM_HSCROLL, SB_LINERIGHT, 0);
  LoadNextDocumentNow();
  // Both halves matter: the scroll has moved the origin, and handling it has not cost the load any
  // line.
  EXPECT_EQ(LastLine, 1999);
  EXPECT_EQ(HorizontalOrigin, 86);
}

}  // namespace
