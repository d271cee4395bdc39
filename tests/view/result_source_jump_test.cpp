// The jump from a line of the newest results window back to the document it
// came from: Enter or a double click brings the source window up with that
// document (command 29878 finishes the jump); lines of no document, other
// windows and a closed source window jump nowhere; the command itself
// drops the input waiting behind it and takes a position that names no
// record without harm.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "search/search_engine.h"
#include "shell/shell_program_support.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "view/docwindow.h"
#include "view/hyperlinks.h"
#include "view/line_layout.h"

namespace {

constexpr char kFile[] = R"(file windows
set caseOption 1
document
  text "NAME[Schmidt] ORT[Berlin]\nerste Akte"
document
  text "ohne Namen"
document
  text "NAME[Meier] ORT[Bonn]\ndritte Akte"
)";

constexpr WPARAM kCmdLastDocument = 2640;

class ResultSourceJumpTest : public shelltest::ProgramSession {
 protected:
  // Starts on the file and runs a query whose output lines name the first
  // and the third document.
  void RunResults() {
    ASSERT_EQ(Start(MakeFile("akten.qel", kFile)), 1);
    source_ = CurrentDocWindow;
    std::snprintf(QueryText, QueryTextCapacity(), "%s", "NAME[");
    RunQuery();
    session_.PumpUntilIdle();
    results_ = ResultsWindow;
    ASSERT_TRUE(results_);
    ASSERT_EQ(CurrentDocWindow, results_);
    ASSERT_EQ(ResultsSourceWindow, source_);
    boxes_.Clear();
  }
  // The first results line whose text starts with `text`; -1 for none.
  static int LineStarting(const std::string& text) {
    for (int line = 0; line <= LastLine; ++line)
      if (LineText(line).rfind(text, 0) == 0) return line;
    return -1;
  }
  void PutCaretOn(int line) {
    CaretLine = SelAnchorLine = SelExtentLine = line;
    CaretColumn = SelAnchorColumn = SelExtentColumn = 0;
  }
  void PressEnter() {
    SendMessage(results_, WM_KEYDOWN, VK_RETURN, 0);
    session_.PumpUntilIdle();
  }

  HWND source_;
  HWND results_;
};

TEST_F(ResultSourceJumpTest, EnterOnAResultsLineShowsItsDocumentInTheSourceWindow) {
  RunResults();
  const int meier = LineStarting("Meier");
  ASSERT_GE(meier, 0);
  PutCaretOn(meier);
  DWORD number = 0;
  if (LineBuffer* b = LockLine(meier)) {
    number = b->sourceNumber;
    UnlockLineDiscard(meier);
  }
  PressEnter();
  EXPECT_EQ(CurrentDocWindow, source_);
  EXPECT_EQ(LineText(0), "NAME[Meier] ORT[Bonn]");
  EXPECT_EQ(LineText(1), "dritte Akte");
  // The shown document takes the number the line remembered.
  EXPECT_EQ(CurrentDocNumber, number);
  EXPECT_EQ(boxes_.Count(), 0u);
  // The results window stays, with its lines.
  ASSERT_TRUE(IsWindow(results_));
  SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(results_.Value()), 0);
  session_.PumpUntilIdle();
  EXPECT_EQ(LineStarting("Meier"), meier);
}

TEST_F(ResultSourceJumpTest, ADoubleClickOnAResultsLineJumpsAsEnterDoes) {
  RunResults();
  const int schmidt = LineStarting("Schmidt");
  ASSERT_GE(schmidt, 0);
  // Away from the first document first, so that the jump is seen.
  SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(source_.Value()), 0);
  SendMessage(FrameWindow, WM_COMMAND, kCmdLastDocument, 0);
  session_.PumpUntilIdle();
  SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(results_.Value()), 0);
  session_.PumpUntilIdle();
  ASSERT_EQ(CurrentDocWindow, results_);
  HDC dc = GetDC(results_);
  const int y = GetLineTop(dc, schmidt) + 3;
  ReleaseDC(results_, dc);
  session_.DoubleClick(results_, 30, y);
  session_.PumpUntilIdle();
  EXPECT_EQ(CurrentDocWindow, source_);
  EXPECT_EQ(LineText(0), "NAME[Schmidt] ORT[Berlin]");
}

TEST_F(ResultSourceJumpTest, OnlyTheNewestResultsWindowWithItsSourceOpenJumps) {
  RunResults();
  const int meier = LineStarting("Meier");
  ASSERT_GE(meier, 0);
  PutCaretOn(meier);
  // Another window than the results window jumps nowhere.
  EXPECT_EQ(JumpToResultSource(source_), 0);
  EXPECT_EQ(CurrentDocWindow, results_);
  EXPECT_EQ(JumpToResultSource(HWND()), 0);

  // Closing the source window forgets it: the results lines jump nowhere
  // and Enter leaves the results window as it is.
  SendMessage(source_, WM_CLOSE, 0, 0);
  session_.PumpUntilIdle();
  ASSERT_FALSE(IsWindow(source_));
  EXPECT_FALSE(ResultsSourceWindow);
  ASSERT_EQ(CurrentDocWindow, results_);
  PutCaretOn(meier);
  EXPECT_EQ(JumpToResultSource(results_), 0);
  PressEnter();
  EXPECT_EQ(CurrentDocWindow, results_);
  EXPECT_EQ(LineStarting("Meier"), meier);
  EXPECT_EQ(boxes_.Count(), 0u);

  // Closing the results window forgets it too.
  SendMessage(results_, WM_CLOSE, 0, 0);
  session_.PumpUntilIdle();
  EXPECT_FALSE(ResultsWindow);
}

TEST_F(ResultSourceJumpTest, ALineOfNoDocumentOnlyBringsTheSourceWindowUp) {
  RunResults();
  // A line that came from no document (as a report's heading lines).
  const int empty = LineStarting("Meier");
  ASSERT_GE(empty, 0);
  LineBuffer* b = LockLine(empty);
  ASSERT_TRUE(b);
  b->sourcePos = 0;
  b->sourceNumber = 0;
  UnlockLine(empty);
  PutCaretOn(empty);
  SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(source_.Value()), 0);
  SendMessage(FrameWindow, WM_COMMAND, kCmdLastDocument, 0);
  session_.PumpUntilIdle();
  const std::string shown = LineText(0);
  const DWORD number = CurrentDocNumber;
  SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(results_.Value()), 0);
  session_.PumpUntilIdle();
  PutCaretOn(empty);
  EXPECT_EQ(JumpToResultSource(results_), 1);
  session_.PumpUntilIdle();
  EXPECT_EQ(CurrentDocWindow, source_);
  EXPECT_EQ(LineText(0), shown);
  EXPECT_EQ(CurrentDocNumber, number);
}

TEST_F(ResultSourceJumpTest, TheCommandDropsTheInputBehindItAndTakesABadPositionWithoutHarm) {
  RunResults();
  const int meier = LineStarting("Meier");
  ASSERT_GE(meier, 0);
  PutCaretOn(meier);
  ASSERT_EQ(JumpToResultSource(results_), 1);
  ASSERT_EQ(CurrentDocWindow, source_);
  // Keys typed before the command runs are dropped with it: the caret
  // stays at the top of the shown document.
  PostMessage(source_, WM_KEYDOWN, VK_DOWN, 0);
  PostMessage(source_, WM_KEYDOWN, VK_END, 0);
  session_.PumpUntilIdle();
  EXPECT_EQ(LineText(0), "NAME[Meier] ORT[Bonn]");
  EXPECT_EQ(CaretLine, 0);
  EXPECT_EQ(CaretColumn, 0);

  // A position past the file's records, and one before the first record,
  // name no record: the chain head stands in, with no box and no crash.
  for (LPARAM pos : {LPARAM(0x7FFFFFF0), LPARAM(1)}) {
    PostMessage(FrameWindow, WM_COMMAND, kCmdShowDocumentAt, pos);
    session_.PumpUntilIdle();
    EXPECT_EQ(CurrentDocWindow, source_);
    EXPECT_GT(DocFileHandle, 0);
    EXPECT_EQ(CaretLine, 0);
  }
  EXPECT_EQ(boxes_.Count(), 0u);
  // The file still reads: the last document comes up.
  Command(kCmdLastDocument);
  EXPECT_EQ(LineText(0), "NAME[Meier] ORT[Bonn]");
}

TEST_F(ResultSourceJumpTest, TheCommandWithoutADocumentWindowDoesNothing) {
  ASSERT_EQ(Start(), 1);
  ASSERT_FALSE(CurrentDocWindow);
  Command(kCmdShowDocumentAt);
  EXPECT_FALSE(CurrentDocWindow);
  EXPECT_EQ(boxes_.Count(), 0u);
}

}  // namespace
