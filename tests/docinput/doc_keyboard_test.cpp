// The document window's keyboard and scroll bars, driven as a user does:
// the program started on a fixture file, keys synthesized in the headless
// session, then the caret, the selection, the top line and the scroll
// positions read back.
#include <gtest/gtest.h>

#include <string>

#include "docinput/doc_input_support.h"
#include "shell/shell_program_support.h"
#include "shell/settings.h"
#include "store/linestore.h"
#include "view/doc_keyboard.h"
#include "view/docwindow.h"
#include "view/line_layout.h"

namespace {

// Line i of the long document reads "Zeile i mit Text" (plus a long tail
// on every tenth line).
std::string LongDocument(int lines) {
  std::string out = "file windows\ndocument lang\n";
  out += docinput::LineRecords(lines, [](int i) {
    std::string line = docinput::NumberedLine(i) + " mit Text";
    if (i % 10 == 5) line += " und einem langen Ende";
    return line;
  });
  return out;
}

constexpr char kWords[] = R"(file windows
document worte
  text "erstes zweites drittes\n vorne blank\nlange lange Zeile hier\nkurz\n\nletzte Zeile"
)";

class DocKeyboardTest : public shelltest::ProgramSession {
 protected:
  HWND Open(const std::string& description) {
    std::string path = MakeFile("tasten.qel", description);
    EXPECT_EQ(Start(path), 1);
    auto windows = DocWindows();
    EXPECT_EQ(windows.size(), 1u);
    for (const auto& box : boxes_.Boxes()) ADD_FAILURE() << "box: " << box.text;
    HWND w = windows.empty() ? HWND() : windows[0];
    SetFocus(w);
    session_.PumpUntilIdle();
    boxes_.Clear();
    return w;
  }
  void Press(int vk) {
    session_.Key(vk);
    session_.PumpUntilIdle();
  }
  void Press(std::initializer_list<int> modifiers, int vk) {
    session_.KeyCombo(modifiers, vk);
    session_.PumpUntilIdle();
  }
  int LinesThatFit(HWND w, int first) {
    RECT client{};
    GetClientRect(w, &client);
    HDC dc = GetDC(w);
    int n = CountLinesThatFitInWindow(dc, client, first);
    ReleaseDC(w, dc);
    return n;
  }
  void ExpectCaret(int line, int column) {
    EXPECT_EQ(CaretLine, line);
    EXPECT_EQ(CaretColumn, column);
  }
  void ExpectSelection(int anchorLine, int anchorColumn, int extentLine, int extentColumn) {
    EXPECT_EQ(SelAnchorLine, anchorLine);
    EXPECT_EQ(SelAnchorColumn, anchorColumn);
    EXPECT_EQ(SelExtentLine, extentLine);
    EXPECT_EQ(SelExtentColumn, extentColumn);
  }
};

TEST_F(DocKeyboardTest, PageDownAndUpMoveTopLineAndCaretByAWindowful) {
  HWND w = Open(LongDocument(200));
  ASSERT_EQ(LastLine, 199);
  const int n = LinesThatFit(w, 0);
  ASSERT_GT(n, 3);
  Press(VK_DOWN);
  Press(VK_NEXT);
  EXPECT_EQ(TopLine, n);
  ExpectCaret(n + 1, 0);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), n + 1);
  Press(VK_PRIOR);
  EXPECT_EQ(TopLine, 0);
  ExpectCaret(1, 0);
  // With the first line at the top, Page Up leaves the caret on its line.
  Press(VK_PRIOR);
  ExpectCaret(1, 0);
  EXPECT_TRUE(boxes_.Beeps().empty());
  Press(VK_UP);
  Press(VK_PRIOR);
  ExpectCaret(0, 0);
  EXPECT_EQ(boxes_.Beeps().size(), 1u);
}

TEST_F(DocKeyboardTest, ShiftPageDownSelectsFromTheCaret) {
  HWND w = Open(LongDocument(200));
  const int n = LinesThatFit(w, 0);
  Press({VK_SHIFT}, VK_NEXT);
  ExpectSelection(0, 0, n, 0);
  Press(VK_RIGHT);
  ExpectSelection(n, 1, n, 1);
}

TEST_F(DocKeyboardTest, CtrlEndShowsTheLastWindowfulAndCtrlHomeGoesBack) {
  HWND w = Open(LongDocument(200));
  Press({VK_CONTROL}, VK_END);
  ExpectCaret(199, GetLineLength(199));
  const int n = LinesThatFit(w, TopLine);
  EXPECT_EQ(TopLine + n - 1, 199);
  EXPECT_EQ(LinesThatFit(w, TopLine - 1), n);  // one line further up would not fit too
  Press(VK_RIGHT);
  EXPECT_EQ(boxes_.Beeps().size(), 1u);
  ExpectCaret(199, GetLineLength(199));
  Press(VK_DOWN);
  EXPECT_EQ(boxes_.Beeps().size(), 2u);
  Press({VK_CONTROL}, VK_HOME);
  ExpectCaret(0, 0);
  EXPECT_EQ(TopLine, 0);
  Press(VK_LEFT);
  Press(VK_UP);
  EXPECT_EQ(boxes_.Beeps().size(), 4u);
  ExpectSelection(0, 0, 0, 0);
}

TEST_F(DocKeyboardTest, NoBeepWithoutStopSound) {
  Open(kWords);
  gSettings.stopSound = 0;
  Press(VK_UP);
  Press(VK_LEFT);
  EXPECT_TRUE(boxes_.Beeps().empty());
  ExpectCaret(0, 0);
}

TEST_F(DocKeyboardTest, DownAndUpScrollTwoLinesWhenTheCaretLeavesTheWindow) {
  HWND w = Open(LongDocument(200));
  const int n = LinesThatFit(w, 0);
  for (int i = 0; i < n - 1; ++i) Press(VK_DOWN);
  EXPECT_EQ(TopLine, 0);
  Press(VK_DOWN);
  EXPECT_EQ(TopLine, 2);
  ExpectCaret(n, 0);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 3);
  for (int i = 0; i < n - 2; ++i) Press(VK_UP);
  EXPECT_EQ(TopLine, 2);
  Press(VK_UP);
  EXPECT_EQ(TopLine, 0);
  ExpectCaret(1, 0);
}

TEST_F(DocKeyboardTest, VerticalMovesClampTheColumnAndKeepTheClampedValue) {
  Open(kWords);
  Press(VK_DOWN);
  Press(VK_DOWN);
  Press(VK_END);
  ExpectCaret(2, 22);
  Press(VK_DOWN);
  ExpectCaret(3, 4);
  Press(VK_DOWN);
  ExpectCaret(4, 0);
  Press(VK_UP);
  Press(VK_UP);
  ExpectCaret(2, 0);
}

TEST_F(DocKeyboardTest, ShiftExtendsFromTheFirstCaretAndAPlainMoveCollapses) {
  Open(kWords);
  Press(VK_RIGHT);
  Press(VK_RIGHT);
  Press({VK_SHIFT}, VK_DOWN);
  Press({VK_SHIFT}, VK_DOWN);
  ExpectSelection(0, 2, 2, 2);
  Press(VK_LEFT);
  ExpectSelection(2, 1, 2, 1);
  ExpectCaret(2, 1);
  // Right at the end of a line goes to the start of the next one; Left
  // from column 0 back to the end of the previous one.
  Press(VK_END);
  Press(VK_RIGHT);
  ExpectCaret(3, 0);
  Press(VK_LEFT);
  ExpectCaret(2, 22);
}

struct WordMove {
  int line, column;
  bool right, shift;
  int toLine, toColumn;
};

class WordMoveTest : public DocKeyboardTest, public ::testing::WithParamInterface<WordMove> {};

// Line 0 "erstes zweites drittes", 1 " vorne blank", 2 "lange lange Zeile
// hier", 3 "kurz", 4 "", 5 "letzte Zeile".
TEST_P(WordMoveTest, MovesTheCaretAsTheWordRulesSay) {
  Open(kWords);
  const WordMove& m = GetParam();
  CaretLine = m.line;
  CaretColumn = static_cast<BYTE>(m.column);
  CaretLineLength = GetLineLength(m.line);
  if (m.right)
    WordRight(m.shift);
  else
    WordLeft();
  EXPECT_EQ(CaretLine, m.toLine);
  EXPECT_EQ(CaretColumn, m.toColumn);
}

INSTANTIATE_TEST_SUITE_P(
    Words, WordMoveTest,
    ::testing::Values(WordMove{0, 10, false, false, 0, 7},  // inside "zweites"
                      WordMove{0, 7, false, false, 0, 0},   // at a word start
                      WordMove{0, 14, false, false, 0, 7},  // after a word
                      WordMove{0, 15, false, false, 0, 7},  // after the blank
                      // Column 0 of a line whose previous line ends in a word:
                      // the start of that word.
                      WordMove{2, 0, false, false, 1, 7},
                      // A line that begins with a blank goes on to the line above.
                      WordMove{1, 2, false, false, 0, 15},
                      WordMove{0, 0, true, false, 0, 7},
                      WordMove{0, 3, true, false, 0, 7},
                      WordMove{0, 16, true, false, 1, 1},  // past the line's end
                      WordMove{0, 6, true, false, 0, 7},  // on a blank
                      // At the end of a line: column 0 of the next one, or past
                      // it when that line begins with a blank.
                      WordMove{2, 22, true, false, 3, 0},
                      WordMove{0, 22, true, false, 1, 1},
                      WordMove{3, 4, true, false, 5, 0},  // over the empty line
                      // With Shift: to the end of the word.
                      WordMove{0, 0, true, true, 0, 6}, WordMove{0, 6, true, true, 0, 14},
                      WordMove{2, 22, true, true, 3, 4}, WordMove{0, 22, true, true, 1, 0}));

TEST_F(DocKeyboardTest, TabWithoutLinksKeepsTheSelectionAndPutsTheCaretAtItsEnd) {
  Open(kWords);
  Press({VK_SHIFT}, VK_RIGHT);
  Press({VK_SHIFT}, VK_RIGHT);
  Press({VK_SHIFT}, VK_RIGHT);
  Press(VK_TAB);
  ExpectSelection(0, 0, 0, 3);
  ExpectCaret(0, 3);
}

constexpr char kLinks[] = R"(file windows
link eins kind=1 first="Anker"
link zwei kind=1 first="Anker"
document verweise
  text "Vor dem Link eins\nZweite Zeile\nHier zwei Ende"
  entry line=0 col=0 style=0 size=10
  entry col=8 link=eins
  entry col=12 linkend
  entry line=2 col=5 link=zwei
  entry col=9 linkend
)";

TEST_F(DocKeyboardTest, TabSelectsTheNextLinkAndWrapsOnceToTheFirst) {
  Open(kLinks);
  Press(VK_TAB);
  ExpectSelection(0, 8, 0, 12);
  ExpectCaret(0, 12);
  Press(VK_TAB);
  ExpectSelection(2, 5, 2, 9);
  Press(VK_TAB);
  ExpectSelection(0, 8, 0, 12);
}

TEST_F(DocKeyboardTest, HorizontalScrollMovesInStepsOf106Pixels) {
  HWND w = Open(kWords);
  struct Step {
    WPARAM code;
    int thumb;
    int position;
  };
  const Step steps[] = {{SB_LINERIGHT, 0, 1}, {SB_PAGERIGHT, 0, 3}, {SB_LINELEFT, 0, 2},
                        {SB_PAGELEFT, 0, 0},  {SB_PAGELEFT, 0, 0},  {SB_THUMBPOSITION, 11, 11},
                        {SB_PAGERIGHT, 0, 12}, {SB_PAGERIGHT, 0, 12}, {SB_LINERIGHT, 0, 12},
                        {SB_THUMBTRACK, 12, 12}, {SB_THUMBPOSITION, 0, 0}};
  for (const Step& s : steps) {
    SendMessage(w, WM_HSCROLL, s.code, MAKELPARAM(s.thumb, 0));
    EXPECT_EQ(GetScrollPos(w, SB_HORZ), s.position) << "code " << s.code;
    EXPECT_EQ(HorizontalOrigin, 106 * s.position - 20);
  }
  // Ctrl+Page Down and Up are one step right and left.
  Press({VK_CONTROL}, VK_NEXT);
  EXPECT_EQ(HorizontalOrigin, 86);
  Press({VK_CONTROL}, VK_PRIOR);
  EXPECT_EQ(HorizontalOrigin, -20);
}

TEST_F(DocKeyboardTest, ScrollBarMovesTheViewButNotTheCaret) {
  HWND w = Open(LongDocument(200));
  const int n = LinesThatFit(w, 0);
  SendMessage(w, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(TopLine, 1);
  SendMessage(w, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(TopLine, 1 + LinesThatFit(w, 1));
  SendMessage(w, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(101, 0));
  EXPECT_EQ(TopLine, 100);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 101);
  SendMessage(w, WM_VSCROLL, SB_THUMBTRACK, MAKELPARAM(5, 0));
  EXPECT_EQ(TopLine, 100);
  SendMessage(w, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(999, 0));
  EXPECT_EQ(TopLine, 199);
  Press({VK_CONTROL}, VK_UP);
  EXPECT_EQ(TopLine, 198);
  SendMessage(w, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(1, 0));
  SendMessage(w, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(TopLine, 0);
  ExpectCaret(0, 0);
  (void)n;
}

TEST_F(DocKeyboardTest, InsertUpTogglesTheOverwriteMode) {
  Open(kWords);
  const WORD before = InsertMode;
  Press(VK_INSERT);
  EXPECT_NE(InsertMode, before);
  Press({VK_SHIFT}, VK_INSERT);
  EXPECT_NE(InsertMode, before);
  Press(VK_INSERT);
  EXPECT_EQ(InsertMode, before);
}

}  // namespace
