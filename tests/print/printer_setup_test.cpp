// The held printer: the default printer at start and after a change of the
// Windows settings, the printer setup with its orientation, which follows
// the current document's page; the abort dialog and abort procedure of a
// print job.
#include <gtest/gtest.h>

#include "commdlg.h"
#include "report/printing.h"
#include "shell/shell_program_support.h"
#include "shell/startup.h"
#include "store/loader.h"

namespace {

// The tests run the whole program on a one-document file and look at the globals it keeps for its
// printer and its print job. Open starts it, a dialog's answers are queued in dialogs_, and only
// then does Command(1650) run the setup, because the dialog is answered while the command is still
// running. Results are read from PrinterDevMode, PrinterDevNames and DocPage. The abort test
// instead creates its dialog itself and calls the abort procedure directly.
class PrinterSetupTest : public shelltest::ProgramSession {
 protected:
  void Open(const std::string& body) {
    ASSERT_EQ(Start(MakeFile("druck.qel", "file windows\n" + body)), 1);
    ASSERT_TRUE(CurrentDocWindow);
  }
  // Returns -1 when there is no block to lock, a value that is neither DMORIENT_PORTRAIT (1) nor
  // DMORIENT_LANDSCAPE (2), so a lost printer can't pass for either orientation.
  static int HeldOrientation() {
    const auto* mode = static_cast<const DEVMODE*>(GlobalLock(PrinterDevMode));
    if (!mode) return -1;
    const int orientation = mode->dmOrientation;
    GlobalUnlock(PrinterDevMode);
    return orientation;
  }
  // wDeviceOffset counts characters from the start of the DEVNAMES block, hence the addition to
  // the char pointer. The name is copied into a string before the unlock, since the pointer holds
  // only while the block is locked.
  static std::string HeldDevice() {
    const auto* names = static_cast<const char*>(GlobalLock(PrinterDevNames));
    if (!names) return "";
    const std::string device = names + reinterpret_cast<const DEVNAMES*>(names)->wDeviceOffset;
    GlobalUnlock(PrinterDevNames);
    return device;
  }
};

TEST_F(PrinterSetupTest, TheDefaultPrinterIsHeldFromTheStartAndAgainAfterASettingsChange) {
  Open("document one\n  text \"Seite\"\n");
  ASSERT_TRUE(PrinterDevMode);
  ASSERT_TRUE(PrinterDevNames);
  EXPECT_FALSE(HeldDevice().empty());
  EXPECT_EQ(boxes_.Count(), 0u);
  // Sent, not posted, so the change has been handled when the checks below run. They ask for some
  // held handle, not for the same one as before.
  SendMessage(FrameWindow, WM_WININICHANGE, 0, 0);
  EXPECT_TRUE(PrinterDevMode);
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(PrinterSetupTest, TheSetupChoosesLandscapeAndCancelKeepsThePrinter) {
  Open("document one\n  text \"Seite\"\n");
  const HGLOBAL held = PrinterDevMode;
  dialogs_.On("CDLG_PRINTSETUP")
      .Read([](const support::DialogView& v) { EXPECT_EQ(v.Control(1056)->check, 1); })
      .Press(IDCANCEL);
  Command(1650);
  EXPECT_EQ(PrinterDevMode, held);
  EXPECT_EQ(DocPage.landscape, 0);
  EXPECT_EQ(boxes_.Count(), 0u);

  // Both buttons of the pair are set, so that just the landscape one is checked at OK.
  dialogs_.On("CDLG_PRINTSETUP").Check(1056, BST_UNCHECKED).Check(1057).Press(IDOK);
  Command(1650);
  EXPECT_EQ(DocPage.landscape, 1);
  EXPECT_EQ(HeldOrientation(), DMORIENT_LANDSCAPE);
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(PrinterSetupTest, ALandscapeDocumentOpensTheSetupInLandscape) {
  Open("document one\n  text \"Quer\"\n  entry line=0 col=0 orientation=1\n");
  ASSERT_EQ(DocPage.landscape, 1);
  dialogs_.On("CDLG_PRINTSETUP")
      .Read([](const support::DialogView& v) { EXPECT_EQ(v.Control(1057)->check, 1); })
      .Press(IDCANCEL);
  Command(1650);
  // The dialog was cancelled, yet the held DEVMODE is landscape: the orientation came from the
  // document, not from a choice in the setup.
  EXPECT_EQ(HeldOrientation(), DMORIENT_LANDSCAPE);
}

TEST_F(PrinterSetupTest, WithoutAHeldPrinterTheSetupDoesNothing) {
  Open("document one\n  text \"Seite\"\n");
  GlobalFree(PrinterDevMode);
  // GlobalFree leaves the variable as it was; it must be emptied too, or the program would go on
  // with a freed handle.
  PrinterDevMode = HGLOBAL();
  Command(1650);
  EXPECT_TRUE(std::none_of(dialogs_.Opened().begin(), dialogs_.Opened().end(),
                           [](const support::OpenedDialog& d) { return d.templateName == "CDLG_PRINTSETUP"; }));
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(PrinterSetupTest, TheAbortDialogShowsTheFileAndItsButtonAndItsCloseCancelTheJob) {
  Open("document one\n  text \"Seite\"\n");
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "close" : "button");
    // The first pass leaves this TRUE, and the first call of PrintAbortProc below must find the
    // job still running.
    PrintCancelled = FALSE;
    HWND dialog = CreateDialog(ProgramInstanceHandle, "AB_PRINT", FrameWindow, ABORTMSGPROC);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(PrintAbortDialog, dialog);
    const support::DialogView view = support::ReadDialog(dialog);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(view.Text(102).rfind("Drucke ", 0), 0u) << view.Text(102);
    EXPECT_NE(view.Text(102).find("DRUCK.QEL"), std::string::npos) << view.Text(102);
    EXPECT_EQ(view.Text(103), "Page 1");
    EXPECT_EQ(PrintAbortProc(HDC(), 0), TRUE);
    if (close)
      PostMessage(dialog, WM_CLOSE, 0, 0);
    else
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    // The abort procedure lets the messages through that cancel the job.
    EXPECT_EQ(PrintAbortProc(HDC(), 0), FALSE);
    EXPECT_TRUE(PrintCancelled);
    DestroyWindow(dialog);
    EXPECT_FALSE(PrintAbortDialog);
  }
  // The flag is a global that outlives the test, so the cancelled state is not left for later
  // ones.
  PrintCancelled = FALSE;
}

}  // namespace
