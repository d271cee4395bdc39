// The document window's mouse, driven as a user does: clicks, drags,
// Shift and Ctrl clicks, the margin strip, double clicks and the drag of
// the selection, synthesized in the headless session over a fixture file;
// the caret and the selection are read back.
#include <gtest/gtest.h>

#include <string>

#include "docinput/doc_input_support.h"
#include "shell/frame.h"
#include "shell/settings.h"
#include "shell/shell_program_support.h"
#include "store/linestore.h"
#include "view/doc_mouse.h"
#include "view/docwindow.h"
#include "view/line_layout.h"

namespace {

// Line 0 "erstes zweites drittes", 1 "Mitte der Datei", 2 "lange lange
// Zeile hier", 3 "kurz".
constexpr char kLines[] = R"(file windows
document maus
  text "erstes zweites drittes\nMitte der Datei\nlange lange Zeile hier\nkurz"
)";

std::string ManyLines(int lines) {
  std::string out = "file windows\ndocument lang\n";
  out += docinput::LineRecords(lines, docinput::NumberedLine);
  return out;
}

class DocMouseTest : public shelltest::ProgramSession {
 protected:
  HWND Open(const std::string& description) {
    std::string path = MakeFile("maus.qel", description);
    EXPECT_EQ(Start(path), 1);
    auto windows = DocWindows();
    EXPECT_EQ(windows.size(), 1u);
    w_ = windows.empty() ? HWND() : windows[0];
    SetFocus(w_);
    session_.PumpUntilIdle();
    return w_;
  }
  // The window point of the left edge of `column` on `line`, a few pixels
  // below the line's top.
  POINT At(int line, int column, int dx = 0) {
    HDC dc = GetDC(w_);
    LineBuffer* b = LockLine(line);
    POINT p{};
    if (b) {
      p.x = GetLineStartX(dc, b, b->textLength, line) + MeasureFormattedRun(dc, b, 0, column) + dx;
      UnlockLineDiscard(line);
    }
    p.y = GetLineTop(dc, line) + 3;
    ReleaseDC(w_, dc);
    return p;
  }
  int CharWidth(int line, int column) { return At(line, column + 1).x - At(line, column).x; }
  void Click(POINT p) {
    session_.Click(w_, p.x, p.y);
    session_.PumpUntilIdle();
  }
  void ClickWith(int vk, POINT p) {
    session_.KeyDown(vk);
    session_.PumpUntilIdle();
    Click(p);
    session_.KeyUp(vk);
    session_.PumpUntilIdle();
  }
  void Drag(POINT from, POINT to) {
    session_.MouseDown(w_, from.x, from.y);
    session_.PumpUntilIdle();
    session_.MouseMove(w_, to.x, to.y);
    session_.PumpUntilIdle();
    session_.MouseUp(w_, to.x, to.y);
    session_.PumpUntilIdle();
  }
  void ExpectSelection(int anchorLine, int anchorColumn, int extentLine, int extentColumn) {
    EXPECT_EQ(SelAnchorLine, anchorLine);
    EXPECT_EQ(SelAnchorColumn, anchorColumn);
    EXPECT_EQ(SelExtentLine, extentLine);
    EXPECT_EQ(SelExtentColumn, extentColumn);
  }
  void ExpectCaret(int line, int column) {
    EXPECT_EQ(CaretLine, line);
    EXPECT_EQ(CaretColumn, column);
  }
  HWND w_{};
};

TEST_F(DocMouseTest, AColumnIsHitFromHalfACharacterBeforeItToHalfAfter) {
  Open(kLines);
  const int w = CharWidth(0, 3);
  ASSERT_GT(w, 3);
  struct Case {
    int dx;
    int column;
  };
  // Column 3's left edge; the first half of character 3 still gives 3, its
  // second half column 4.
  for (const Case& c : {Case{0, 3}, Case{w / 2 - 1, 3}, Case{w - 1, 4}, Case{-1, 3}}) {
    EXPECT_EQ(HitTestLineColumn(w_, 0, At(0, 3, c.dx).x), c.column) << "dx " << c.dx;
  }
  EXPECT_EQ(HitTestLineColumn(w_, 0, 5), 0);        // left of the text
  EXPECT_EQ(HitTestLineColumn(w_, 0, 2000), 22);    // past its end
  EXPECT_EQ(HitTestLineColumn(w_, 3, At(0, 20).x), 4);
}

TEST_F(DocMouseTest, AClickPlacesTheCaretAndCollapsesTheSelection) {
  HWND w = Open(kLines);
  Click(At(1, 6));
  ExpectCaret(1, 6);
  ExpectSelection(1, 6, 1, 6);
  EXPECT_EQ(MouseState, 0);
  // Past the end of a line: its end; below the last line: the last line.
  Click(At(0, 22, 300));
  ExpectCaret(0, 22);
  RECT client{};
  GetClientRect(w, &client);
  Click(POINT{At(3, 2).x, client.bottom - 5});
  ExpectCaret(3, 2);
}

TEST_F(DocMouseTest, ADragSelectsAndShiftClickExtendsFromTheAnchor) {
  Open(kLines);
  Drag(At(0, 2), At(2, 5));
  ExpectSelection(0, 2, 2, 5);
  ExpectCaret(2, 5);
  ClickWith(VK_SHIFT, At(1, 8));
  ExpectSelection(0, 2, 1, 8);
  ExpectCaret(1, 8);
}

TEST_F(DocMouseTest, TheMarginStripSelectsLinesAndCtrlTheWholeDocument) {
  Open(kLines);
  auto margin = [&](int line) {
    POINT p = At(line, 0);
    p.x = 2;
    session_.MouseMove(w_, p.x, p.y);
    session_.PumpUntilIdle();
    return p;
  };
  POINT p = margin(1);
  EXPECT_EQ(MarginHover, 1);
  Click(p);
  ExpectSelection(1, 0, 1, 15);
  ClickWith(VK_SHIFT, margin(2));
  ExpectSelection(1, 0, 2, 22);
  ClickWith(VK_SHIFT, margin(0));
  ExpectSelection(1, 0, 0, 0);
  ClickWith(VK_CONTROL, margin(2));
  ExpectSelection(0, 0, 3, 4);
  // A drag in the margin selects whole lines from the anchor line (after
  // the time of a double click).
  session_.AdvanceTime(2000);
  POINT from = margin(2);
  session_.MouseDown(w_, from.x, from.y);
  session_.PumpUntilIdle();
  POINT to = At(0, 0);
  session_.MouseMove(w_, 2, to.y);
  session_.PumpUntilIdle();
  session_.MouseUp(w_, 2, to.y);
  session_.PumpUntilIdle();
  ExpectSelection(2, 22, 0, 0);
  // Over the text the pointer no longer counts as over the margin.
  POINT text = At(1, 4);
  session_.MouseMove(w_, text.x, text.y);
  session_.PumpUntilIdle();
  EXPECT_EQ(MarginHover, 0);
}

TEST_F(DocMouseTest, ADoubleClickSelectsTheWordWithOneBlankAndCtrlTheLine) {
  Open(kLines);
  POINT p = At(0, 9);
  SendMessage(w_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  ExpectSelection(0, 7, 0, 15);
  ExpectCaret(0, 15);
  p = At(0, 17);
  SendMessage(w_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  ExpectSelection(0, 15, 0, 22);  // the last word has no blank after it
  p = At(2, 3);
  SendMessage(w_, WM_LBUTTONDBLCLK, MK_LBUTTON | MK_CONTROL, MAKELPARAM(p.x, p.y));
  ExpectSelection(2, 0, 2, 22);
}

TEST_F(DocMouseTest, DraggingTheSelectionLeavesTheTextAndPlacesTheCaret) {
  Open(kLines);
  Drag(At(0, 7), At(0, 14));
  ExpectSelection(0, 7, 0, 14);
  const std::string before = LineText(0);
  Drag(At(0, 10), At(2, 3));
  EXPECT_EQ(DragPending, 0);
  ExpectCaret(2, 3);
  ExpectSelection(2, 3, 2, 3);
  EXPECT_EQ(LineText(0), before);
  EXPECT_EQ(LineText(2), "lange lange Zeile hier");
}

TEST_F(DocMouseTest, WithoutDragAndDropAPressInsideTheSelectionStartsANewOne) {
  Open(kLines);
  gSettings.dragAndDrop = 0;
  Drag(At(0, 7), At(0, 14));
  Drag(At(0, 10), At(2, 3));
  ExpectSelection(0, 10, 2, 3);
}

TEST_F(DocMouseTest, APressInAMultiLineSelectionOutsideItsEndColumnsStartsANewSelection) {
  Open(kLines);
  Drag(At(0, 3), At(2, 8));
  Drag(At(1, 12), At(1, 14));
  ExpectSelection(1, 12, 1, 14);
}

TEST_F(DocMouseTest, DraggingBelowTheWindowArmsTheAutoScrollAndMovingBackStopsIt) {
  HWND w = Open(ManyLines(200));
  RECT client{};
  GetClientRect(w, &client);
  POINT from = At(1, 2);
  session_.MouseDown(w, from.x, from.y);
  session_.PumpUntilIdle();
  session_.MouseMove(w, from.x, client.bottom + 20);
  session_.PumpUntilIdle();
  EXPECT_EQ(AutoScrollActive, 1);
  session_.MouseMove(w, from.x, from.y + 20);
  session_.PumpUntilIdle();
  EXPECT_EQ(AutoScrollActive, 0);
  session_.MouseUp(w, from.x, from.y + 20);
  session_.PumpUntilIdle();
  EXPECT_EQ(MouseState, 0);
  // Above the window with the first line at the top there is nothing to
  // scroll to.
  session_.MouseDown(w, from.x, from.y);
  session_.PumpUntilIdle();
  session_.MouseMove(w, from.x, -10);
  session_.PumpUntilIdle();
  EXPECT_EQ(AutoScrollActive, 0);
  session_.MouseUp(w, from.x, -10);
  session_.PumpUntilIdle();
}

}  // namespace
