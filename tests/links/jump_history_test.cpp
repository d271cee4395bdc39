// The jump history as the user meets it: links followed push the places
// left, "B" and command 2658 return to the newest, the dialog "HISTORY"
// lists them and returns to the chosen one, a place in a file that is no
// longer open reopens it.
#include <gtest/gtest.h>

#include <string>

#include "shell/open_document.h"
#include "shell/shell_program_support.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "view/docwindow.h"
#include "view/hyperlinks.h"
#include "view/jump_history.h"
#include "view/line_layout.h"
#include "view/view_commands.h"

namespace {

// Document "eins": line 0 links to the anchor on line 3; document "zwei"
// is the bookmark "Zwei".
constexpr char kTwoDocuments[] = R"(file windows
link anker kind=1 first="Unten"
link marke kind=2 first="Zwei"
document eins
  text "Zum Anker\nZur Marke\nkurz\nUnten"
  entry line=0 col=0 link=anker
  entry line=1 col=0 link=marke
  entry line=2 col=0 linkend
  entry line=3 col=0 anchor="Unten"
document zwei
  text "Zweites Dokument\nnoch eine Zeile"
bookmark "Zwei" target=zwei
)";

class JumpHistoryTest : public shelltest::ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    ClearJumpHistory();
  }
  void TearDown() override {
    ProgramSession::TearDown();
    ClearJumpHistory();
  }
  void OpenFile(const std::string& name = "hist.qel") {
    path_ = MakeFile(name, kTwoDocuments);
    ASSERT_EQ(Start(path_), 1);
    ASSERT_TRUE(CurrentDocWindow);
    SetFocus(CurrentDocWindow);
    session_.PumpUntilIdle();
  }
  void CaretTo(int line, BYTE column = 0) {
    CaretLine = SelAnchorLine = SelExtentLine = line;
    CaretColumn = SelAnchorColumn = SelExtentColumn = column;
    CaretLineLength = GetLineLength(line);
  }
  void FollowOn(int line, BYTE column = 0) {
    CaretTo(line, column);
    session_.Key(VK_RETURN);
    session_.PumpUntilIdle();
  }
  int Entries() const {
    int n = 0;
    while (n < kJumpHistorySize && JumpHistory[n].documentPos != 0) ++n;
    return n;
  }
  std::string path_;
};

TEST_F(JumpHistoryTest, BackReturnsToThePlaceLeftAndStaysInTheList) {
  OpenFile();
  const DWORD first = DocumentStartPos;
  FollowOn(1, 3);  // the bookmark: the other document
  ASSERT_EQ(LineText(0), "Zweites Dokument");
  CaretTo(1, 2);
  session_.Type("b");
  session_.PumpUntilIdle();
  EXPECT_EQ(DocumentStartPos, first);
  EXPECT_EQ(CaretLine, 1);
  EXPECT_EQ(CaretColumn, 3);
  EXPECT_EQ(Entries(), 1);
  // Returning again goes to the same place.
  CaretTo(0, 0);
  Command(2658);
  EXPECT_EQ(CaretLine, 1);
  EXPECT_EQ(CaretColumn, 3);
}

TEST_F(JumpHistoryTest, BackWithAnEmptyHistoryDoesNothing) {
  OpenFile();
  CaretTo(2, 1);
  Command(2658);
  EXPECT_EQ(CaretLine, 2);
  EXPECT_EQ(CaretColumn, 1);
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(JumpHistoryTest, AReturnClampsTheCaretToTheLastLineAndTheLineEnd) {
  OpenFile();
  PushJumpHistory();
  JumpHistory[0].caretLine = 40;
  JumpHistory[0].caretColumn = 200;
  GoToJumpHistoryEntry(FrameWindow, 0);
  EXPECT_EQ(CaretLine, LastLine);
  EXPECT_EQ(CaretColumn, GetLineLength(LastLine));
  PushJumpHistory();
  JumpHistory[0].caretLine = 0;
  JumpHistory[0].caretColumn = 250;
  GoToJumpHistoryEntry(FrameWindow, 0);
  EXPECT_EQ(CaretLine, 0);
  EXPECT_EQ(CaretColumn, GetLineLength(0));
  // Indexes outside the list do nothing.
  CaretTo(1, 1);
  for (int index : {-1, 2, 20, 1000}) GoToJumpHistoryEntry(FrameWindow, index);
  EXPECT_EQ(CaretLine, 1);
  EXPECT_EQ(CaretColumn, 1);
}

TEST_F(JumpHistoryTest, TheTwentyFirstJumpDropsTheOldest) {
  OpenFile();
  for (int i = 0; i < 21; ++i) {
    FollowOn(0, static_cast<BYTE>(i % 9));
    EXPECT_EQ(CaretLine, 3);
  }
  EXPECT_EQ(Entries(), kJumpHistorySize);
  // Entry 19 is the second jump (column 1); the first (column 0) is gone.
  EXPECT_EQ(JumpHistory[19].caretColumn, 1);
  EXPECT_EQ(JumpHistory[0].caretColumn, 20 % 9);
  EXPECT_EQ(std::string(JumpHistory[0].label.data()), "Gehe zu Unten");
}

TEST_F(JumpHistoryTest, ATargetThatIsNotFoundKeepsThePreviousLabel) {
  OpenFile();
  FollowOn(0);
  ASSERT_EQ(std::string(JumpHistory[0].label.data()), "Gehe zu Unten");
  // A bookmark the file does not hold: the entry is pushed with the label
  // entry 0 had.
  PushJumpHistory();
  EXPECT_EQ(std::string(JumpHistory[0].label.data()), "Gehe zu Unten");
  EXPECT_EQ(std::string(JumpHistory[1].label.data()), "Gehe zu Unten");
}

TEST_F(JumpHistoryTest, TheDialogListsLabelsCutToFiftyWithThePathAndReturnsToTheChoice) {
  OpenFile();
  FollowOn(0, 4);
  CaretTo(3, 2);
  PushJumpHistory();
  SetJumpLabel("Gehe zu ", std::string(60, 'x').c_str());
  dialogs_.On("HISTORY").ChooseIndex(102, 1).Press(IDOK);
  Command(2659);
  const auto& dialog = dialogs_.Last("HISTORY");
  EXPECT_EQ(dialog.atInit.caption, "Hypertext Historie");
  const auto* list = dialog.atInit.Control(102);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items.size(), 2u);
  // The path as the window shows it (the command line's upper case).
  EXPECT_EQ(list->items[0], ("Gehe zu " + std::string(42, 'x')) + "\t" + DocFilePath);
  EXPECT_EQ(list->items[1], std::string("Gehe zu Unten\t") + DocFilePath);
  EXPECT_STRCASEEQ(DocFilePath, path_.c_str());
  EXPECT_EQ(list->selection, 0);
  EXPECT_EQ(dialog.result, 2);
  EXPECT_EQ(CaretLine, 0);
  EXPECT_EQ(CaretColumn, 4);
}

TEST_F(JumpHistoryTest, CancelAndHelpInTheDialogGoNowhere) {
  OpenFile();
  FollowOn(0, 4);
  dialogs_.On("HISTORY").Press(101).Press(IDCANCEL);
  Command(2659);
  EXPECT_EQ(dialogs_.Last("HISTORY").result, 0);
  EXPECT_EQ(CaretLine, 3);
}

TEST_F(JumpHistoryTest, APlaceInAClosedFileReopensItAndAMissingFileDoesNothing) {
  OpenFile();
  FollowOn(1, 2);
  ASSERT_EQ(LineText(0), "Zweites Dokument");
  const std::string other = MakeFile("zweite.qel", kTwoDocuments);
  OpenDocumentByPath(FrameWindow, other.c_str());
  session_.PumpUntilIdle();
  ASSERT_STRCASEEQ(DocFilePath, other.c_str());
  // Close the first file's window; the history still names it.
  for (HWND w : DocWindows()) {
    char title[260];
    GetWindowText(w, title, sizeof title);
    if (lstrcmpi(title, path_.c_str()) == 0) {
      // As the user does it: the window comes to the front, then closes.
      SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(w.Value()), 0);
      session_.PumpUntilIdle();
      SendMessage(w, WM_CLOSE, 0, 0);
    }
  }
  session_.PumpUntilIdle();
  ASSERT_EQ(DocWindows().size(), 1u);
  Command(2658);
  ASSERT_EQ(DocWindows().size(), 2u);
  EXPECT_STRCASEEQ(DocFilePath, path_.c_str());
  EXPECT_EQ(LineText(0), "Zum Anker");
  EXPECT_EQ(CaretLine, 1);
  EXPECT_EQ(CaretColumn, 2);
  // A place whose file is gone: nothing happens, no box.
  PushJumpHistory();
  lstrcpyn(JumpHistory[0].path.data(), (path_ + ".weg").c_str(), kJumpPathSize);
  CaretTo(2, 0);
  Command(2658);
  EXPECT_STRCASEEQ(DocFilePath, path_.c_str());
  EXPECT_EQ(CaretLine, 2);
  EXPECT_EQ(boxes_.Count(), 0u);
}

}  // namespace
