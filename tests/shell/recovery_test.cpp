// The recovery point: a Throw(-1) from inside a nested loop (a message
// box, a message pump) reaches the main loop, the recovery closes the
// active document window with everything that belongs to it, in order,
// and the loop goes on; Throw(-2) and a throw without a document window
// close nothing.
#include "shell/recovery.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "report/progress_window.h"
#include "search/result_navigator.h"
#include "search/word_index.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "shell/winmain.h"
#include "shell_test_support.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/open_file.h"
#include "store/swapmem.h"
#include "store/window_tables.h"
#include "support/headless_session.h"
#include "support/message_boxes.h"
#include "tools/rc/compile_script.h"
#include "view/docwindow.h"
#include "view/docwindow_flags.h"
#include "view/ole_client.h"

namespace {

// The tests post a message to a hidden worker window, run the main loop and let the worker throw
// to RecoveryPoint from a box, a dialog or a nested pump. The window procedures append short
// strings to gEvents, so the order of the teardown can be compared with one expected list. SetUp
// fills the globals that recovery works on with live windows, memory blocks and an open file, and
// the Expect helpers check whether these were released or left alone. The loop ends when the
// worker receives kAfterThrow and posts the quit message.
std::vector<std::string> gEvents;

constexpr UINT kThrowInBox = WM_USER + 100;
constexpr UINT kThrowInPump = WM_USER + 101;
// The nested pump filters on exactly this number, so a kAfterThrow already waiting for the same
// window stays in the queue for the main loop.
constexpr UINT kThrowNow = WM_USER + 102;
constexpr UINT kAfterThrow = WM_USER + 103;
constexpr UINT kThrowInDialog = WM_USER + 104;

HINSTANCE gDialogModule;

// The dialog throws from inside its modal loop, on a message it posts to
// itself once it is up.
BOOL ThrowingDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    PostMessage(dialog, WM_USER, 0, 0);
    return TRUE;
  }
  if (message == WM_USER) {
    // The owner is the worker. The post must come before Throw, because nothing after Throw runs
    // here. A kAfterThrow queued earlier would be dispatched by the dialog's own loop, ahead of
    // the recovery.
    PostMessage(GetWindow(dialog, GW_OWNER), kAfterThrow, 0, 0);
    Throw(RecoveryPoint, -1);
  }
  return FALSE;
}

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && wParam == 19999) gEvents.push_back("19999");
  // Only enabling is recorded. SetUp disables the frame, so this entry shows that recovery turned
  // it on again.
  if (message == WM_ENABLE && wParam) gEvents.push_back("frame enabled");
  // Creation and destruction do not reach FRAMEWNDPROC, which keeps whatever the real frame does
  // at those moments out of the tests.
  if (message == WM_CREATE || message == WM_DESTROY) return 0;
  return FRAMEWNDPROC(hwnd, message, wParam, lParam);
}

LRESULT ClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Plays the part of the MDI client. The entry is made before DestroyWindow, so "mdidestroy"
  // comes ahead of "doc destroyed" in the list.
  if (message == WM_MDIDESTROY) {
    gEvents.push_back("mdidestroy");
    DestroyWindow(HWND(WORD(wParam)));
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    char title[64];
    // The document, progress, navigator and shadow windows share this procedure, and the title
    // tells which of them is going.
    GetWindowText(hwnd, title, sizeof title);
    gEvents.push_back(std::string(title) + " destroyed");
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The window whose messages run into the fatal errors.
LRESULT WorkerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kThrowInBox:
      MessageBox(hwnd, "Bitte warten", "Noctil", MB_OKCANCEL);
      // Reached only if the box returns normally. The expected list has no such entry, so its
      // presence fails the test; the same holds for the pump and the dialog below.
      gEvents.push_back("box returned");
      return 0;
    case kThrowInPump: {
      // wParam carries the throw value on to kThrowNow, which the filtered loop below fetches even
      // though kAfterThrow was queued first.
      PostMessage(hwnd, kThrowNow, wParam, 0);
      MSG msg;
      while (PeekMessage(&msg, HWND(), kThrowNow, kThrowNow, PM_REMOVE)) DispatchMessage(&msg);
      gEvents.push_back("pump returned");
      return 0;
    }
    case kThrowInDialog:
      DialogBox(gDialogModule, "WARTEN", hwnd, ThrowingDialogProc);
      gEvents.push_back("dialog returned");
      return 0;
    case kThrowNow:
      // RunLoopWith packs the value into a WORD, so -1 arrives as 0xFFFF. The cast to short brings
      // back the sign; widened directly it would be 65535.
      Throw(RecoveryPoint, static_cast<int>(static_cast<short>(wParam)));
    case kAfterThrow:
      gEvents.push_back("next message");
      // The 0 given here is what RunMessageLoop returns and what the tests compare.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

void Register(LPCSTR name, WNDPROC proc) {
  ASSERT_TRUE(shelltest::RegisterTestClass(name, proc));
}

// Returns a value, so it has to use EXPECT_TRUE; ASSERT_TRUE works only in functions returning
// void.
HWND Make(LPCSTR cls, LPCSTR title, DWORD style, HWND parent) {
  HWND hwnd = CreateWindow(cls, title, style, 0, 0, 300, 200, parent, HMENU(),
                           platform::ProgramInstance(), nullptr);
  EXPECT_TRUE(hwnd);
  return hwnd;
}

HGLOBAL Block(DWORD size) {
  return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
}

class RecoveryTest : public ::testing::Test {
 protected:
  // Puts each global into a state that differs from the one after recovery, so ExpectWindowClosed
  // cannot pass merely because something was never set.
  void SetUp() override {
    gEvents.clear();
    Register("RecFrame", FrameProc);
    Register("RecClient", ClientProc);
    Register("RecWindow", RecordingProc);
    Register("RecWorker", WorkerProc);
    FrameWindow = Make("RecFrame", "Rahmen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, HWND());
    MdiClient = Make("RecClient", "Client", WS_CHILD | WS_VISIBLE, FrameWindow);
    doc_ = Make("RecWindow", "doc", WS_CHILD | WS_VISIBLE, MdiClient);
    worker_ = Make("RecWorker", "worker", WS_POPUP, HWND());
    CurrentDocWindow = doc_;

    InitSwapMemory(dir_.Dir().c_str(), platform::ProgramInstance(), RecoveryPoint, 0);
    SwapFailed = FALSE;
    ASSERT_TRUE(CreateLineTable());
    // The global LastLine is itself the counter: it stands at 0, 1 and 2 during the appends and at
    // 3 afterwards.
    for (LastLine = 0; LastLine < 3; ++LastLine) ASSERT_TRUE(AppendLine());
    lines_ = gLineTableBlock;

    IndexFilesOpen = 1;
    BusyFlag = 1;
    ProgressWindow = Make("RecWindow", "progress", WS_POPUP | WS_VISIBLE, FrameWindow);
    ResultNavigator = Make("RecWindow", "navigator", WS_POPUP | WS_VISIBLE, FrameWindow);
    ResultNavigatorShadow = Make("RecWindow", "shadow", WS_POPUP, FrameWindow);
    SearchStopFlag = 0;
    EnableWindow(FrameWindow, FALSE);
    // Drops what the set-up itself caused, so that the list starts with the recovery.
    gEvents.clear();
    ClosingWindow = 1;
    RecordCacheValid = 1;

    tempFile_ = dir_.PathOf("~qel1A2F.TMP");
    shelltest::WriteWholeFile(tempFile_, "");
    lstrcpyn(DocFilePath, tempFile_.c_str(), kDocFilePathSize);
    DocFileHandle = _lopen(DocFilePath, OF_READ);
    // _lopen gives -1 on failure, and the tests treat 0 as "no file", so only a positive handle
    // will do.
    ASSERT_GT(DocFileHandle, 0);
    ResultsWindowFlag = 1;
    WindowContextBlock = Block(3943);
    WindowHeaderCopy = Block(259);
    WindowPictureTable = Block(100);
    // Recovery clears the globals, so the handles are kept here to ask later whether the blocks
    // themselves were freed.
    context_ = WindowContextBlock;
    header_ = WindowHeaderCopy;
    pictures_ = WindowPictureTable;
    OleClientDocument = 7;
  }

  void TearDown() override {
    if (DocFileHandle > 0) _lclose(DocFileHandle);
    DocFileHandle = 0;
    DocFilePath[0] = 0;
    ResultsWindowFlag = 0;
    // After a swap failure the lines are not walked or freed; the table handle is simply cleared
    // below.
    if (!SwapFailed) {
      FreeAllLines();
      FreeLineTable();
    }
    gLineTableBlock = HGLOBAL();
    SwapFailed = FALSE;
    ShutdownSwapMemory();
    platform::testing::ResetMemoryState();
    FrameWindow = MdiClient = CurrentDocWindow = HWND();
    ProgressWindow = ResultNavigator = ResultNavigatorShadow = HWND();
    WindowContextBlock = WindowHeaderCopy = WindowPictureTable = HGLOBAL();
    IndexFilesOpen = 0;
    BusyFlag = 0;
    ClosingWindow = 0;
    DriveRetryArmed = 1;
  }

  // Runs the main loop with `first` posted to the worker, then (unless the
  // code under test posts it) the message that ends the loop.
  int RunLoopWith(UINT first, int value, bool postNext = true) {
    // The value goes through WORD first, so -2 is sent as 0xFFFE whatever the width of WPARAM.
    PostMessage(worker_, first, static_cast<WPARAM>(static_cast<WORD>(value)), 0);
    if (postNext) PostMessage(worker_, kAfterThrow, 0, 0);
    return RunMessageLoop();
  }

  // Compares with the handles saved in SetUp, so a block replaced by another one is noticed as
  // well as one that was cleared.
  void ExpectNothingClosed() {
    EXPECT_TRUE(IsWindow(doc_));
    EXPECT_EQ(CurrentDocWindow, doc_);
    EXPECT_GT(DocFileHandle, 0);
    EXPECT_TRUE(std::filesystem::exists(tempFile_));
    EXPECT_EQ(WindowContextBlock, context_);
    EXPECT_EQ(gLineTableBlock, lines_);
    EXPECT_TRUE(IsWindow(ProgressWindow));
    EXPECT_TRUE(IsWindow(ResultNavigator));
    EXPECT_EQ(IndexFilesOpen, 1);
    EXPECT_FALSE(IsWindowEnabled(FrameWindow));
  }

  // Says nothing about the line table, because whether it goes depends on SwapFailed; the tests
  // check that themselves.
  void ExpectWindowClosed() {
    EXPECT_FALSE(IsWindow(doc_));
    EXPECT_FALSE(CurrentDocWindow);
    EXPECT_EQ(IndexFilesOpen, 0);
    EXPECT_EQ(BusyFlag, 0);
    EXPECT_FALSE(ProgressWindow);
    EXPECT_FALSE(ResultNavigator);
    EXPECT_EQ(SearchStopFlag, 1);
    EXPECT_TRUE(IsWindowEnabled(FrameWindow));
    EXPECT_EQ(ClosingWindow, 0);
    EXPECT_EQ(RecordCacheValid, 0);
    EXPECT_EQ(DocFileHandle, 0);
    EXPECT_TRUE(DriveRetryArmed);
    EXPECT_FALSE(std::filesystem::exists(tempFile_));
    EXPECT_FALSE(WindowContextBlock);
    EXPECT_FALSE(WindowHeaderCopy);
    EXPECT_FALSE(WindowPictureTable);
    // A cleared global alone would not prove the release. GlobalFlags reports GMEM_INVALID_HANDLE
    // once the block is really gone.
    EXPECT_EQ(GlobalFlags(context_), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalFlags(header_), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalFlags(pictures_), GMEM_INVALID_HANDLE);
    EXPECT_EQ(OleClientDocument, 0);
  }

  // The lists are compared whole, so an extra, missing or swapped entry fails. The frame is
  // enabled before the document goes, and "next message" at the end shows that the loop survived.
  const std::vector<std::string> kRecoveryOrder = {
      "progress destroyed", "19999",      "shadow destroyed", "navigator destroyed",
      "frame enabled",      "mdidestroy", "doc destroyed",    "next message"};

  // Declared first, so it is built before the other members and destroyed after them.
  support::HeadlessSession session_;
  shelltest::TempSettingsDir dir_;
  support::ScriptedMessageBoxes boxes_;
  HWND doc_, worker_;
  HGLOBAL lines_, context_, header_, pictures_;
  std::string tempFile_;
};

TEST_F(RecoveryTest, AThrowFromInsideAMessageBoxClosesTheDocumentWindowInOrder) {
  // The lambda needs its stated return type, since it throws and has no return statement to deduce
  // int from.
  boxes_.RespondWith([](const support::MessageBoxRecord&) -> int { Throw(RecoveryPoint, -1); });
  EXPECT_EQ(RunLoopWith(kThrowInBox, 0), 0);
  EXPECT_EQ(gEvents, kRecoveryOrder);
  ExpectWindowClosed();
  EXPECT_FALSE(gLineTableBlock);
  EXPECT_TRUE(IsWindow(worker_));
  EXPECT_TRUE(IsWindow(FrameWindow));
}

TEST_F(RecoveryTest, AThrowFromInsideADialogClosesTheDocumentWindowInOrder) {
  auto image = rc_testing::CompileResourceScript(
      "WARTEN DIALOG 0, 0, 120, 40\nBEGIN\n  PUSHBUTTON \"Abbrechen\", IDCANCEL, 40, 12, 40, "
      "14\nEND\n");
  ASSERT_TRUE(image);
  gDialogModule = platform::testing::AddResourceModule(*image);
  ASSERT_TRUE(gDialogModule);
  platform::testing::ClearDialogRecords();
  EXPECT_EQ(RunLoopWith(kThrowInDialog, 0, false), 0);
  EXPECT_EQ(gEvents, kRecoveryOrder);
  ExpectWindowClosed();
  ASSERT_EQ(platform::testing::DialogRecords().size(), 1u);
  const auto& dialog = platform::testing::DialogRecords().front();
  // The dialog must be recorded as ended by the exception, not by EndDialog. Its window has to be
  // gone and its owner, disabled while the dialog was up, enabled again.
  EXPECT_EQ(dialog.ending, platform::testing::DialogEnding::Exception);
  EXPECT_FALSE(IsWindow(dialog.hwnd));
  EXPECT_TRUE(IsWindowEnabled(worker_));
  platform::testing::RemoveResourceModule(gDialogModule);
}

TEST_F(RecoveryTest, AThrowFromInsideAMessagePumpClosesTheDocumentWindowInOrder) {
  EXPECT_EQ(RunLoopWith(kThrowInPump, -1), 0);
  EXPECT_EQ(gEvents, kRecoveryOrder);
  ExpectWindowClosed();
  EXPECT_FALSE(gLineTableBlock);
}

TEST_F(RecoveryTest, MinusTwoClosesNothingAndTheLoopGoesOn) {
  EXPECT_EQ(RunLoopWith(kThrowInPump, -2), 0);
  EXPECT_EQ(gEvents, std::vector<std::string>{"next message"});
  ExpectNothingClosed();
}

TEST_F(RecoveryTest, MinusOneWithoutADocumentWindowClosesNothing) {
  CurrentDocWindow = HWND();
  EXPECT_EQ(RunLoopWith(kThrowInPump, -1), 0);
  EXPECT_EQ(gEvents, std::vector<std::string>{"next message"});
  // Put back before the check, because ExpectNothingClosed expects CurrentDocWindow to equal doc_.
  CurrentDocWindow = doc_;
  ExpectNothingClosed();
}

TEST_F(RecoveryTest, AfterASwapFailureTheLinesStayButTheWindowGoes) {
  SwapFailed = TRUE;
  EXPECT_EQ(RunLoopWith(kThrowInPump, -1), 0);
  ExpectWindowClosed();
  EXPECT_EQ(gLineTableBlock, lines_);
  // The table is not just still allocated: the record of the first line can still be reached.
  EXPECT_NE(LineRecordHandle(0), 0u);
}

TEST_F(RecoveryTest, AFileThatWillNotCloseGetsTheRetryBoxUntilCancelled) {
  _lclose(DocFileHandle);
  DocFileHandle = 60;  // no longer open: every close fails
  lstrcpyn(DocFilePath, "C:\\DATEN\\ADRESSEN.QEL", kDocFilePathSize);
  ResultsWindowFlag = 0;
  // Two retries and a cancel make three boxes. After the cancel the handle is dropped to 0 and the
  // document window is closed all the same.
  boxes_.Answer({IDRETRY, IDRETRY, IDCANCEL});
  EXPECT_EQ(RunLoopWith(kThrowInPump, -1), 0);
  ASSERT_EQ(boxes_.Count(), 3u);
  for (const auto& box : boxes_.Boxes()) {
    EXPECT_EQ(box.text, "Festplattenzugriffsfehler - erneuter Versuch");
    EXPECT_EQ(box.buttons(), MB_RETRYCANCEL);
  }
  EXPECT_EQ(DocFileHandle, 0);
  EXPECT_TRUE(DriveRetryArmed);
  EXPECT_FALSE(IsWindow(doc_));
}

TEST_F(RecoveryTest, AWindowNoMdiClientTakesDownIsDestroyedAllTheSame) {
  // The document moves to the frame first, since destroying the client would destroy its children
  // too.
  SetParent(doc_, FrameWindow);
  DestroyWindow(MdiClient);
  MdiClient = HWND();
  EXPECT_EQ(RunLoopWith(kThrowInPump, -1), 0);
  EXPECT_FALSE(IsWindow(doc_));
  EXPECT_FALSE(CurrentDocWindow);
}

TEST_F(RecoveryTest, AThrowToAnotherPointPassesTheLoop) {
  // Static because a member function of a local class cannot use the automatic variables of the
  // function around it.
  static CATCHBUF other;
  Catch(other);
  struct Local {
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_USER) Throw(other, 5);
      return DefWindowProc(hwnd, message, wParam, lParam);
    }
  };
  Register("RecOther", Local::Proc);
  HWND thrower = Make("RecOther", "", WS_POPUP, HWND());
  PostMessage(thrower, WM_USER, 0, 0);
  try {
    RunMessageLoop();
    // Reached only if the loop returned instead of letting the exception through.
    ADD_FAILURE() << "the loop caught a throw to another point";
  } catch (const platform::ThrowSignal& signal) {
    EXPECT_TRUE(signal.Targets(other));
    EXPECT_EQ(signal.Value(), 5);
  }
  EXPECT_TRUE(IsWindow(doc_));
}

}  // namespace
