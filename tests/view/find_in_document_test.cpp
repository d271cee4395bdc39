// Find in the document, driven as the user drives it: the find box opened
// by command 2400 (its text typed, Find Next pressed) and F3 (command
// 2440), over documents built by the file builder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/shell_program_support.h"
#include "view/caret_context.h"
#include "view/find_dialog.h"
#include "view/line_layout.h"

namespace {

// Starts the program on a small built file, places caret and selection by writing the view's
// globals, searches through the find box or F3, and checks the selected match or the message box.
// Open has to come first, since it loads the document and empties the find text and request.
// Matches are checked as half-open column ranges with the caret at the far end.
class FindInDocumentTest : public shelltest::ProgramSession {
 protected:
  void Open(const std::string& text) {
    const std::string path = MakeFile("find.qel", "file windows\ndocument one\n  text \"" + text + "\"\n");
    ASSERT_EQ(Start(path), 1);
    ASSERT_TRUE(CurrentDocWindow);
    // Both are globals that outlive a test; an earlier search would otherwise steer the next F3.
    FindWhatText[0] = 0;
    FindRequest = FINDREPLACE{};
  }
  // Both selection ends and the caret share one point, so the selection is empty. CaretLineLength
  // belongs to the caret's line and has to follow it.
  void PutCaret(int line, BYTE column) {
    CaretLine = SelAnchorLine = SelExtentLine = line;
    CaretColumn = SelAnchorColumn = SelExtentColumn = column;
    CaretLineLength = GetLineLength(line);
  }
  // PutCaret comes first because it moves the anchor too. An anchor above the extent gives a
  // backwards selection.
  void Select(int line, BYTE anchor, BYTE extent) {
    PutCaret(line, extent);
    SelAnchorColumn = anchor;
  }
  // Opens the box, types `what` and presses Find Next.
  void FindInBox(const std::string& what, bool matchCase = false) {
    if (!FindDialog) Command(2400);
    ASSERT_TRUE(FindDialog);
    SetDlgItemText(FindDialog, edt1, what.c_str());
    CheckDlgButton(FindDialog, chx2, matchCase ? BST_CHECKED : 0);
    SendMessage(FindDialog, WM_COMMAND, IDOK, 0);
    session_.PumpUntilIdle();
  }
  void ExpectSelection(int line, int from, int to) {
    EXPECT_EQ(SelAnchorLine, line);
    EXPECT_EQ(SelExtentLine, line);
    EXPECT_EQ(CaretLine, line);
    EXPECT_EQ(SelAnchorColumn, from);
    EXPECT_EQ(SelExtentColumn, to);
    EXPECT_EQ(CaretColumn, to);
  }
  static std::string Lines(int n, const std::string& last = "") {
    std::string text;
    for (int i = 0; i < n; ++i) text += "Zeile " + std::to_string(i) + "\\n";
    return text + last;
  }
};

TEST_F(FindInDocumentTest, TheBoxSelectsTheMatchForwardsAndScrollsItToTheSixthLine) {
  Open(Lines(12) + "Hier steht Adresse drin\\nEnde");
  FindInBox("adresse");
  ExpectSelection(12, 11, 18);
  EXPECT_EQ(TopLine, 7);
  EXPECT_EQ(boxes_.Count(), 0u);
  EXPECT_TRUE(FindTextStored);
}

TEST_F(FindInDocumentTest, AMatchInTheFirstFiveLinesKeepsTheDocumentAtTheTop) {
  Open(Lines(3) + "Adresse\\nEnde");
  FindInBox("Adresse", true);
  ExpectSelection(3, 0, 7);
  EXPECT_EQ(TopLine, 0);
}

TEST_F(FindInDocumentTest, MatchCaseDecidesWhetherCapitalsAndUmlautsFindSmallLetters) {
  Open("erste Zeile\\nbei m\\xfcller zu Hause\\nEnde");
  FindInBox("M\xdcLLER");
  ExpectSelection(1, 4, 10);
  // Back to the top, so the match lies ahead again and case alone can make the second search fail.
  PutCaret(0, 0);
  FindInBox("M\xdcLLER", true);
  EXPECT_EQ(boxes_.Last().text, "Dokumentende.");
  EXPECT_EQ(CaretLine, 0);
}

TEST_F(FindInDocumentTest, TextOnlyAboveTheCaretEndsWithDocumentEndAndLeavesTheCaret) {
  Open("Gesucht hier\\nzweite\\ndritte Zeile");
  PutCaret(1, 2);
  FindInBox("Gesucht");
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Dokumentende.");
  EXPECT_EQ(boxes_.Last().caption, "Noctil");
  EXPECT_EQ(boxes_.Last().icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
  EXPECT_EQ(boxes_.Last().owner, FindDialog);
  EXPECT_EQ(CaretLine, 1);
  EXPECT_EQ(CaretColumn, 2);
}

TEST_F(FindInDocumentTest, TrailingEmptyLinesWrapTheSearchToTheTop) {
  Open("Gesucht hier\\nzweite\\n\\n\\n");
  // The empty last line is what lets the search wrap; in the test above, the last line has text
  // and the search stops with a message.
  ASSERT_GT(LastLine, 1);
  ASSERT_EQ(GetLineLength(LastLine), 0);
  PutCaret(1, 0);
  FindInBox("gesucht");
  ExpectSelection(0, 0, 7);
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(FindInDocumentTest, F3AfterAMatchGoesOnBehindIt) {
  Open("eins Wort zwei Wort\\ndrei Wort");
  FindInBox("Wort");
  ExpectSelection(0, 5, 9);
  SendMessage(FindDialog, WM_COMMAND, IDCANCEL, 0);
  session_.PumpUntilIdle();
  EXPECT_FALSE(FindDialog);
  // F3 with the match selected searches for the selected text behind it.
  Command(2440);
  ExpectSelection(0, 15, 19);
  PutCaret(0, 19);
  Command(2440);
  ExpectSelection(1, 5, 9);
  Command(2440);
  ASSERT_GE(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Dokumentende.");
  EXPECT_EQ(CaretLine, 1);
}

TEST_F(FindInDocumentTest, F3BeforeTheBoxWasEverOpenedFindsNothing) {
  Open("eins Wort\\nzwei Wort");
  Select(0, 5, 9);
  // Open zeroed the request, so FR_DOWN is missing; the 255-character test sets it by hand and
  // gets "Dokumentende." instead.
  Command(2440);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Eintrag nicht gefunden.");
  EXPECT_EQ(CaretLine, 0);
}

TEST_F(FindInDocumentTest, TheBoxTakesItsTextFromAOneLineSelectionOnly) {
  Open("eins Wort zwei\\nzwei Wort");
  // A backwards selection in one line becomes the text and turns forwards.
  Select(0, 9, 5);
  Command(2400);
  EXPECT_STREQ(FindWhatText, "Wort");
  EXPECT_EQ(SelAnchorColumn, 5);
  EXPECT_EQ(SelExtentColumn, 9);
  EXPECT_EQ(CaretColumn, 9);
  char shown[64];
  GetDlgItemText(FindDialog, edt1, shown, sizeof shown);
  EXPECT_STREQ(shown, "Wort");
  SendMessage(FindDialog, WM_COMMAND, IDCANCEL, 0);
  // A selection over two lines keeps the previous text...
  PutCaret(0, 2);
  // Anchor (0,2) and extent (1,2) now span two lines.
  SelExtentLine = CaretLine = 1;
  Command(2400);
  EXPECT_STREQ(FindWhatText, "Wort");
  SendMessage(FindDialog, WM_COMMAND, IDCANCEL, 0);
  // ...or is a single blank when there was none.
  FindWhatText[0] = 0;
  Command(2400);
  EXPECT_STREQ(FindWhatText, " ");
}

TEST_F(FindInDocumentTest, AnyOtherCommandClosesTheBox) {
  Open("eins\\nzwei");
  Command(2400);
  ASSERT_TRUE(FindDialog);
  // FindDialog is cleared on closing, so the handle is kept to show that the window itself is
  // gone.
  HWND box = FindDialog;
  Command(2696);
  EXPECT_FALSE(FindDialog);
  EXPECT_FALSE(IsWindow(box));
}

TEST_F(FindInDocumentTest, AFindTextOf255CharactersIsHeldWhole) {
  Open("kurz\\nzweite");
  std::string longText(255, 'x');
  // With its terminating zero the text takes 256 bytes. It bypasses the box, so the down flag is
  // set by hand too.
  std::memcpy(FindWhatText, longText.c_str(), 256);
  FindRequest.Flags = FR_DOWN;
  Command(2440);
  EXPECT_EQ(std::string(FindWhatText), longText);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, "Dokumentende.");
}

}  // namespace
