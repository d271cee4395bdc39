// The frame's closing and the close-all enumeration, the message loop's
// order of offers, and a whole run of WinMain in the headless session:
// start-up, the loop, WM_CLOSE and the ordered shutdown.
#include "shell/winmain.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ddeml.h"
#include "platform/user/mdi_controls.h"
#include "platform/user/user_input.h"
#include "search/result_navigator.h"
#include "shell/command_table.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/logfile.h"
#include "shell/recovery.h"
#include "shell/startup.h"
#include "shell_test_support.h"
#include "support/headless_session.h"
#include "support/message_boxes.h"
#include "tools/rc/compile_script.h"
#include "view/find_dialog.h"
#include "view/docwindow.h"

namespace {

// Keyed by the handle's word value, so counts can still be looked up after a window is gone.
// Looking up a window that was never asked creates an entry of 0, which the tests rely on.
std::map<WORD, int> gCloseRequests;
std::map<WORD, int> gDestroyed;
std::map<WORD, LRESULT> gCloseAnswers;
std::vector<WPARAM> gCommands;

// Plays the part of the MDI client for the close tests, which need only the destroy request
// answered. wParam names the child to destroy.
LRESULT ClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MDIDESTROY) {
    DestroyWindow(HWND(WORD(wParam)));
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Counts the close requests and destructions of a document window; true
// for WM_CLOSE, with the answer the test set (1 when none).
bool CountClose(HWND hwnd, UINT message, LRESULT& answer) {
  WORD id = static_cast<WORD>(hwnd);
  if (message == WM_CLOSE) {
    ++gCloseRequests[id];
    auto set = gCloseAnswers.find(id);
    // Any non-zero answer agrees to closing and 0 refuses, so windows agree unless a test says
    // otherwise.
    answer = set == gCloseAnswers.end() ? 1 : set->second;
    return true;
  }
  if (message == WM_DESTROY) ++gDestroyed[id];
  return false;
}

// WM_CLOSE never gets to DefWindowProc, which would destroy the window itself. Answering and
// destroying stay separate, so a destruction counted here was done by the code that asked.
LRESULT DocProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT answer;
  // The answer is set only when CountClose returns true, so it must not be read on the other path.
  if (CountClose(hwnd, message, answer)) return answer;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT MdiDocProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT answer;
  if (CountClose(hwnd, message, answer)) return answer;
  // Two messages steer the recovery test. WM_USER jumps out of the window procedure to
  // RecoveryPoint with -1 and does not return here; WM_USER + 1 ends the message loop with exit
  // code 0.
  if (message == WM_USER) Throw(RecoveryPoint, -1);
  if (message == WM_USER + 1) PostQuitMessage(0);
  return DefMDIChildProc(hwnd, message, wParam, lParam);
}

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Creation is answered here, so FRAMEWNDPROC does none of its own start-up work and the fixture
  // can supply its own client and documents. Commands are noted before being passed on, so a
  // command sent while another is handled appears after it.
  if (message == WM_CREATE) return 0;
  if (message == WM_COMMAND) gCommands.push_back(wParam);
  return FRAMEWNDPROC(hwnd, message, wParam, lParam);
}

// The assertion leaves only this helper, not the calling test. After a failure the caller carries
// on and Make reports the missing class.
void Register(LPCSTR name, WNDPROC proc) {
  ASSERT_TRUE(shelltest::RegisterTestClass(name, proc));
}

// CreateWindow has a single argument for both relations: it is the parent of a WS_CHILD window and
// the owner of a popup. A parent wins when both are given.
HWND Make(LPCSTR cls, DWORD style, HWND parent, HWND owner = HWND()) {
  HWND hwnd = CreateWindow(cls, "", style, 0, 0, 300, 200, parent ? parent : owner, HMENU(),
                           platform::ProgramInstance(), nullptr);
  EXPECT_TRUE(hwnd);
  return hwnd;
}

// Builds a frame, a client and three documents by hand, without InitApplication, and points the
// program's globals at them. Closing is then driven by sending messages to the frame.
class CloseFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Handles may be reused from one test to the next, so old counts or answers could otherwise be
    // taken for those of a new window.
    gCloseRequests.clear();
    gDestroyed.clear();
    gCloseAnswers.clear();
    gCommands.clear();
    Register("TestFrame", FrameProc);
    Register("TestClient", ClientProc);
    Register("TestDoc", DocProc);
    FrameWindow = Make("TestFrame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, HWND());
    MdiClient = Make("TestClient", WS_CHILD | WS_VISIBLE, FrameWindow);
    for (HWND& doc : docs_) doc = Make("TestDoc", WS_CHILD | WS_VISIBLE, MdiClient);
    CurrentDocWindow = docs_[0];
  }
  void TearDown() override {
    // Only the globals are cleared, so that the next test does not start with handles from this
    // one.
    FrameWindow = MdiClient = CurrentDocWindow = HWND();
    ResultNavigator = HWND();
  }
  static WORD Id(HWND hwnd) { return static_cast<WORD>(hwnd); }

  support::HeadlessSession session_;
  support::ScriptedMessageBoxes boxes_;
  HWND docs_[3];
};

TEST_F(CloseFrameTest, CloseAllDestroysEveryAgreeingWindowExactlyOnce) {
  // Two windows that close-all must not ask: a control inside a document, which goes down with its
  // parent, and a popup that is a direct child of the client but has a document as owner. A plain
  // walk over the client's children would meet the second one.
  HWND control = Make("TestDoc", WS_CHILD | WS_VISIBLE, docs_[1]);
  HWND title = Make("TestDoc", WS_POPUP, HWND(), docs_[2]);
  SetParent(title, MdiClient);
  // The result 15 means that a window refused; anything else means close-all went through.
  EXPECT_NE(SendMessage(FrameWindow, WM_COMMAND, 18200, 0), 15);
  for (HWND doc : docs_) {
    EXPECT_FALSE(IsWindow(doc));
    EXPECT_EQ(gCloseRequests[Id(doc)], 1);
    EXPECT_EQ(gDestroyed[Id(doc)], 1);
  }
  EXPECT_EQ(gCloseRequests[Id(control)], 0);
  EXPECT_EQ(gDestroyed[Id(control)], 1);
  EXPECT_EQ(gCloseRequests[Id(title)], 0);
}

TEST_F(CloseFrameTest, ARefusingWindowStopsCloseAllAndKeepsTheFrame) {
  gCloseAnswers[Id(docs_[1])] = 0;
  // The first document agrees and is destroyed, so the current window is moved to the one that
  // will survive.
  CurrentDocWindow = docs_[1];
  EXPECT_EQ(SendMessage(FrameWindow, WM_COMMAND, 18200, 0), 15);
  EXPECT_FALSE(IsWindow(docs_[0]));
  EXPECT_TRUE(IsWindow(docs_[1]));
  EXPECT_TRUE(IsWindow(docs_[2]));
  EXPECT_EQ(gCloseRequests[Id(docs_[2])], 0);

  HWND frame = FrameWindow;
  // The refusal holds for both ways out: WM_CLOSE leaves the frame and its global as they were,
  // and WM_QUERYENDSESSION answers 0, which stops the session from ending.
  EXPECT_EQ(SendMessage(frame, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_EQ(FrameWindow, frame);
  EXPECT_EQ(SendMessage(frame, WM_QUERYENDSESSION, 0, 0), 0);
  EXPECT_TRUE(IsWindow(frame));
}

TEST_F(CloseFrameTest, CloseFrameClosesTheWindowsTakesTheMenuOffAndDestroysTheFrame) {
  HMENU menu = CreateMenu();
  SetMenu(FrameWindow, menu);
  ShowWindow(FrameWindow, SW_SHOWMAXIMIZED);
  // A copy is needed because closing sets FrameWindow to null, and the old handle is still wanted
  // for IsWindow.
  HWND frame = FrameWindow;
  SendMessage(frame, WM_CLOSE, 0, 0);
  // Closing the frame goes through the close-all command, so documents can refuse before anything
  // of the frame is taken down.
  EXPECT_EQ(gCommands.front(), 18200);
  for (HWND doc : docs_) EXPECT_FALSE(IsWindow(doc));
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_FALSE(FrameWindow);
  EXPECT_EQ(FrameWasMaximized, 1);
  MSG msg;
  // The filter looks for WM_QUIT alone, so other queued messages cannot hide it. Exit code 0 is
  // what the message loop would return.
  ASSERT_TRUE(PeekMessage(&msg, HWND(), WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0);
  ASSERT_FALSE(platform::testing::WinHelpRecords().empty());
  EXPECT_EQ(platform::testing::WinHelpRecords().back().command, HELP_QUIT);
  DestroyMenu(menu);
}

TEST_F(CloseFrameTest, EndingTheSessionClosesTheWindowsButKeepsTheFrame) {
  HMENU menu = CreateMenu();
  SetMenu(FrameWindow, menu);
  HWND frame = FrameWindow;
  EXPECT_NE(SendMessage(frame, WM_QUERYENDSESSION, 0, 0), 0);
  for (HWND doc : docs_) EXPECT_FALSE(IsWindow(doc));
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_FALSE(GetMenu(frame));
  // The global is cleared although the window still exists, so code that tests FrameWindow treats
  // the frame as closed. No WM_QUIT may be posted here: the program is not ending by itself.
  EXPECT_FALSE(FrameWindow);
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, HWND(), WM_QUIT, WM_QUIT, PM_REMOVE));
  DestroyMenu(menu);
}

// Both tables bind Ctrl+Insert, to 2200 and 4362, so the command that arrives tells which table
// was used. The keys go through HandleLoopMessage because accelerators are translated there,
// before dispatch.
TEST_F(CloseFrameTest, TheLoopUsesTheNavigatorsAcceleratorsWhileItExists) {
  ACCEL frameKeys[] = {{FVIRTKEY | FCONTROL, VK_INSERT, 2200}};
  ACCEL navigatorKeys[] = {{FVIRTKEY | FCONTROL, VK_INSERT, 4362}};
  FrameAccelerators = CreateAcceleratorTable(frameKeys, 1);
  NavigatorAccelerators = CreateAcceleratorTable(navigatorKeys, 1);
  SetFocus(FrameWindow);
  auto pressCtrlInsert = [&] {
    session_.KeyDown(VK_CONTROL);
    session_.KeyDown(VK_INSERT);
    session_.KeyUp(VK_INSERT);
    session_.KeyUp(VK_CONTROL);
    MSG msg;
    while (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) HandleLoopMessage(msg);
  };
  pressCtrlInsert();
  ResultNavigator = Make("TestDoc", WS_POPUP, HWND());
  // Creating the popup may move the focus, so it is put back; the second key press then differs
  // from the first only in that ResultNavigator is set.
  SetFocus(FrameWindow);
  pressCtrlInsert();
  // 4362 does not work beside the navigator, so it closes it (19999) first.
  EXPECT_EQ(gCommands, (std::vector<WPARAM>{2200, 4362, 19999}));
  DestroyAcceleratorTable(FrameAccelerators);
  DestroyAcceleratorTable(NavigatorAccelerators);
  FrameAccelerators = NavigatorAccelerators = HACCEL();
}

// Runs the program's own start-up and shutdown with settings and log in a temporary directory.
// Message boxes are scripted, so none can wait for a user.
class WinMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::dde::testing::ResetDde();
    // Called when the loop has nothing left to read. Posting WM_CLOSE then ends a run that would
    // otherwise wait for input for good; without a frame there is nothing to close.
    platform::user::SetStarvationHandler([] {
      if (FrameWindow) PostMessage(FrameWindow, WM_CLOSE, 0, 0);
    });
  }
  void TearDown() override {
    platform::user::SetStarvationHandler(nullptr);
    // A test that registered a class of the program's own must not leave it
    // to the next one.
    UnregisterFrameClasses();
    platform::testing::ResetMemoryState();
  }

  support::HeadlessSession session_;
  shelltest::TempSettingsDir dir_;
  support::ScriptedMessageBoxes boxes_;
};

TEST_F(WinMainTest, AWholeRunStartsLoopsClosesAndShutsDown) {
  // Comparing with the count from before catches menus that are not attached to the frame at the
  // end and so are not destroyed along with it.
  int menusBefore = platform::testing::LiveMenuCount();
  char commandLine[] = "";
  EXPECT_EQ(WinMain(platform::ProgramInstance(), HINSTANCE(), commandLine, SW_SHOWNORMAL), 0);
  EXPECT_EQ(boxes_.Count(), 0u);
  EXPECT_FALSE(FrameWindow);
  EXPECT_EQ(platform::testing::LiveMenuCount(), menusBefore);
  EXPECT_FALSE(DocumentMenu);
  EXPECT_FALSE(NoDocumentMenu);
  EXPECT_FALSE(ContextMenu);
  WNDCLASS wc;
  EXPECT_FALSE(GetClassInfo(platform::ProgramInstance(), "Noctil", &wc));
  EXPECT_EQ(LogState, 0);
  // Exactly two calls are expected: one initialisation as a client only, and one release of that
  // same instance.
  const auto& dde = platform::dde::testing::Calls();
  ASSERT_EQ(dde.size(), 2u);
  EXPECT_TRUE(dde[0].initialize);
  EXPECT_EQ(dde[0].command, APPCMD_CLIENTONLY);
  EXPECT_FALSE(dde[1].initialize);
  EXPECT_EQ(dde[1].instance, dde[0].instance);
  EXPECT_EQ(platform::dde::testing::LiveInstanceCount(), 0);

  // The session's clock stands still, so both entries carry the same time and the whole log can be
  // compared byte for byte. The umlaut is expected as its two UTF-8 bytes.
  std::string log = shelltest::ReadWholeFile(dir_.PathOf("Noctil.log"));
  EXPECT_EQ(log,
            "03/05/24 | 14:07:09 | Noctil f\xC3\xBCr Windows gestartet\r\n"
            "03/05/24 | 14:07:09 | Noctil f\xC3\xBCr Windows beendet\r\n");
  std::string settings = shelltest::ReadWholeFile(dir_.PathOf("ZADEVOZ.INI"));
  EXPECT_NE(settings.find("New Dir="), std::string::npos);
  EXPECT_NE(settings.find("Main Window Maximized=0"), std::string::npos);
}

TEST_F(WinMainTest, TheFrameIsShownWithTheReducedMenuWhileNoDocumentIsOpen) {
  char commandLine[] = "";
  ASSERT_EQ(InitApplication(platform::ProgramInstance(), HINSTANCE(), commandLine, SW_SHOWNORMAL),
            1);
  ASSERT_TRUE(FrameWindow);
  EXPECT_EQ(support::HeadlessSession::ClassName(FrameWindow), "Noctil");
  EXPECT_TRUE(IsWindowVisible(FrameWindow));
  EXPECT_TRUE(NoDocumentMenu);
  EXPECT_EQ(GetMenu(FrameWindow), NoDocumentMenu);
  EXPECT_TRUE(ContextMenu);
  EXPECT_TRUE(FrameAccelerators);
  EXPECT_TRUE(NavigatorAccelerators);
  // InitApplication alone runs no loop, so the test does the rest itself, in order: close the
  // frame first, then shut down.
  SendMessage(FrameWindow, WM_CLOSE, 0, 0);
  ShutdownApplication();
}

// Adds a started program with a real MDI client to the base fixture, so documents are created,
// activated and closed by the MDI messages themselves.
class MdiWinMainTest : public WinMainTest {
 protected:
  void SetUp() override {
    WinMainTest::SetUp();
    // Has to come before InitApplication, which creates the frame and its client; the client's
    // class MDICLIENT must exist by then.
    platform::user::RegisterListAndMdiClasses();
    gCloseRequests.clear();
    gDestroyed.clear();
    gCloseAnswers.clear();
    char commandLine[] = "";
    ASSERT_EQ(InitApplication(platform::ProgramInstance(), HINSTANCE(), commandLine, SW_SHOWNORMAL),
              1);
    Register("MdiTestDoc", MdiDocProc);
  }
  void TearDown() override {
    // Some tests have already closed the frame, so it is closed only if still there. Documents
    // must agree at this point, or the frame would stay open during shutdown.
    if (FrameWindow) SendMessage(FrameWindow, WM_CLOSE, 0, 0);
    ShutdownApplication();
    CurrentDocWindow = HWND();
    WinMainTest::TearDown();
  }
  static HWND NewDocument() {
    MDICREATESTRUCT mc{"MdiTestDoc", "Dokument", platform::ProgramInstance(), 0, 0, 200, 100, 0, 0};
    // The structure may live on the stack because SendMessage returns only after the child has
    // been created. The new handle comes back in the low word of the result.
    HWND doc = HWND(WORD(SendMessage(MdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc))));
    EXPECT_TRUE(doc);
    return doc;
  }
};

TEST_F(MdiWinMainTest, TheFrameGetsItsMdiClient) {
  ASSERT_TRUE(MdiClient);
  EXPECT_EQ(support::HeadlessSession::ClassName(MdiClient), "MDICLIENT");
  EXPECT_EQ(GetParent(MdiClient), FrameWindow);
  EXPECT_EQ(GetDlgCtrlID(MdiClient), 3244);
}

TEST_F(MdiWinMainTest, ClosingTheFrameClosesEveryChildOnceIconicOnesRestoredFirst) {
  HWND docs[3] = {NewDocument(), NewDocument(), NewDocument()};
  // The minimized document sits between two normal ones, so a close-all that skipped it or asked
  // it twice would show in the counts.
  ShowWindow(docs[1], SW_SHOWMINIMIZED);
  ASSERT_TRUE(IsIconic(docs[1]));
  HWND frame = FrameWindow;
  SendMessage(frame, WM_CLOSE, 0, 0);
  for (HWND doc : docs) {
    EXPECT_EQ(gCloseRequests[static_cast<WORD>(doc)], 1);
    EXPECT_EQ(gDestroyed[static_cast<WORD>(doc)], 1);
  }
  EXPECT_FALSE(IsWindow(frame));
}

TEST_F(MdiWinMainTest, ARefusingChildKeepsTheFrameAndTheChildrenAfterIt) {
  HWND docs[3] = {NewDocument(), NewDocument(), NewDocument()};
  // With each document refusing, the test does not depend on which is asked first: the sum of
  // requests must be 1 either way.
  for (HWND doc : docs) gCloseAnswers[static_cast<WORD>(doc)] = 0;
  CurrentDocWindow = docs[0];
  EXPECT_EQ(SendMessage(FrameWindow, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(FrameWindow));
  int asked = 0;
  for (HWND doc : docs) {
    EXPECT_TRUE(IsWindow(doc));
    asked += gCloseRequests[static_cast<WORD>(doc)];
  }
  EXPECT_EQ(asked, 1);
  // Lets the documents agree again, because TearDown closes the frame once more.
  gCloseAnswers.clear();
}

// Returning true for WM_INITDIALOG leaves the initial focus to the dialog manager; other messages
// get its default handling.
BOOL FindBoxProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

TEST_F(MdiWinMainTest, MdiSystemKeysGoToTheFindBoxWhileItHasTheFocus) {
  auto image = rc_testing::CompileResourceScript(
      "SUCHEN DIALOG 0, 0, 120, 40\nBEGIN\n  PUSHBUTTON \"Weiter\", IDOK, 40, 12, 40, 14\nEND\n");
  ASSERT_TRUE(image);
  HINSTANCE module = platform::testing::AddResourceModule(*image);
  HWND doc = NewDocument();
  SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(static_cast<WORD>(doc)), 0);
  // Ctrl+F4 is the MDI key that closes the active child, so a close request on the document shows
  // that the loop offered the key to the client.
  auto pressCtrlF4 = [&] {
    session_.KeyDown(VK_CONTROL);
    session_.KeyDown(VK_F4);
    session_.KeyUp(VK_F4);
    session_.KeyUp(VK_CONTROL);
    MSG msg;
    while (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) HandleLoopMessage(msg);
  };

  // The loop recognises the find box by this global, so the test must set it and clear it again
  // after destroying the window.
  FindDialog = CreateDialog(module, "SUCHEN", FrameWindow, FindBoxProc);
  ASSERT_TRUE(FindDialog);
  SetFocus(GetDlgItem(FindDialog, IDOK));
  pressCtrlF4();
  EXPECT_EQ(gCloseRequests[static_cast<WORD>(doc)], 0);

  DestroyWindow(FindDialog);
  FindDialog = HWND();
  SetFocus(doc);
  pressCtrlF4();
  EXPECT_EQ(gCloseRequests[static_cast<WORD>(doc)], 1);
  platform::testing::RemoveResourceModule(module);
}

TEST_F(MdiWinMainTest, TheRecoveryDestroysTheWindowThroughTheMdiClientAndTheLoopGoesOn) {
  HWND keep = NewDocument();
  HWND doc = NewDocument();
  // Recovery destroys the current document, so the window that throws has to be the current one.
  // The second message goes to the other document: its quit is reached only if the loop carries on
  // after the jump.
  CurrentDocWindow = doc;
  PostMessage(doc, WM_USER, 0, 0);
  PostMessage(keep, WM_USER + 1, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_FALSE(IsWindow(doc));
  EXPECT_EQ(gDestroyed[static_cast<WORD>(doc)], 1);
  EXPECT_TRUE(IsWindow(keep));
  EXPECT_NE(CurrentDocWindow, doc);
}

TEST_F(WinMainTest, WithTheMenuTurnedOffTheFrameHasNoMenuBarButTheContextMenuIsThere) {
  // The setting must be on disk before InitApplication, which reads it while building the menus.
  shelltest::WriteWholeFile(dir_.PathOf("ZADEVOZ.INI"), "[Noctil]\r\nTurn Menu Off=1\r\n");
  char commandLine[] = "";
  ASSERT_EQ(InitApplication(platform::ProgramInstance(), HINSTANCE(), commandLine, SW_SHOWNORMAL),
            1);
  EXPECT_FALSE(GetMenu(FrameWindow));
  EXPECT_FALSE(DocumentMenu);
  EXPECT_FALSE(NoDocumentMenu);
  EXPECT_TRUE(ContextMenu);
  SendMessage(FrameWindow, WM_CLOSE, 0, 0);
  ShutdownApplication();
}

TEST_F(WinMainTest, ASecondStartShowsNothingAndEnds) {
  char commandLine[] = "";
  // A non-null previous instance marks a second start. WinMain must give up before creating a
  // window, so the session's window tree stays empty and no box explains the exit.
  EXPECT_EQ(WinMain(platform::ProgramInstance(), HINSTANCE(WORD(1)), commandLine, SW_SHOWNORMAL),
            -1);
  EXPECT_FALSE(FrameWindow);
  EXPECT_EQ(boxes_.Count(), 0u);
  EXPECT_EQ(support::HeadlessSession::Tree(), "");
}

TEST_F(WinMainTest, AFailedClassRegistrationShowsItsBoxWithoutCaptionOrOwner) {
  // Taking the class name first makes the program's own registration fail as a duplicate. The
  // class is still registered at the end, which is why TearDown removes the frame classes.
  Register("Noctil", DocProc);
  char commandLine[] = "";
  EXPECT_EQ(WinMain(platform::ProgramInstance(), HINSTANCE(), commandLine, SW_SHOWNORMAL), -1);
  ASSERT_EQ(boxes_.Count(), 1u);
  const auto& box = boxes_.Last();
  EXPECT_EQ(box.text, "Fehler beim Registrieren der Fenster-Klassifizierung");
  EXPECT_TRUE(box.captionNull);
  EXPECT_EQ(box.icon(), MB_ICONEXCLAMATION);
  EXPECT_FALSE(box.owner);
  EXPECT_FALSE(FrameWindow);
}

}  // namespace
