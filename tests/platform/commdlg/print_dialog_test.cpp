// PrintDlg: the default printer without UI and its two global blocks, the
// print dialog's ranges, copies, hooks (including a hook that posts OK
// from WM_INITDIALOG) and refusals, the setup dialog's orientation, and
// the error codes.
#include <cstring>

#include "platform/commdlg/commdlg_test_support.h"

namespace cdlgtest {
namespace {

using support::DialogView;

// Drives PrintDlg with scripted dialogs and checks what it writes back into the caller's PRINTDLG.
// A test fills pd_ through Pd(), scripts the controls through dialogs_ where a dialog needs input,
// makes the call, and reads the two global blocks with Mode() and DevNames(). Handles that come
// back stay in pd_, where TearDown finds and frees them. The hooks are plain functions and report
// through the global gPrintHook, so a test with a hook resets that record before the call.
class PrintDlgTest : public CommDlgTest {
 protected:
  // CUPS goes off after the base set-up, so the printers the tests see do not depend on the print
  // system of the machine.
  void SetUp() override {
    CommDlgTest::SetUp();
    platform::gdi::SetCupsEnabled(false);
  }
  void TearDown() override {
    Free(pd_.hDevMode);
    Free(pd_.hDevNames);
    if (pd_.hDC) DeleteDC(pd_.hDC);
    CommDlgTest::TearDown();
  }
  static void Free(HGLOBAL h) {
    if (h) GlobalFree(h);
  }
  // Starts a fresh request and returns pd_ itself, so results land where the helpers and TearDown
  // look. It overwrites the handles without freeing them: call it only while pd_ holds none, as
  // after a refused call.
  PRINTDLG& Pd(DWORD flags) {
    pd_ = PRINTDLG{};
    pd_.lStructSize = kPrintDlgWin16Size;
    pd_.hwndOwner = owner_;
    pd_.Flags = flags;
    pd_.nFromPage = 1;
    pd_.nToPage = 12;
    pd_.nMinPage = 1;
    pd_.nMaxPage = 65533;
    pd_.nCopies = 1;
    return pd_;
  }
  DEVMODE Mode() const {
    DEVMODE m{};
    EXPECT_GE(GlobalSize(pd_.hDevMode), sizeof m);
    std::memcpy(&m, GlobalLock(pd_.hDevMode), sizeof m);
    GlobalUnlock(pd_.hDevMode);
    return m;
  }
  struct Names {
    std::string driver, device, output;
    WORD isDefault;
  };
  // The offsets count bytes from the start of the block. The strings are copied into Names before
  // the unlock, so the result outlives the lock.
  Names DevNames() const {
    const char* p = static_cast<const char*>(GlobalLock(pd_.hDevNames));
    DEVNAMES dn;
    std::memcpy(&dn, p, sizeof dn);
    Names n{p + dn.wDriverOffset, p + dn.wDeviceOffset, p + dn.wOutputOffset, dn.wDefault};
    GlobalUnlock(pd_.hDevNames);
    return n;
  }
  PRINTDLG pd_{};
};

TEST_F(PrintDlgTest, ReturnDefaultGivesTheVirtualPrinterWithoutUi) {
  PRINTDLG& pd = Pd(PD_RETURNDEFAULT | PD_USEDEVMODECOPIES);
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_TRUE(dialogs_.Records().empty());
  DEVMODE m = Mode();
  EXPECT_STREQ(m.dmDeviceName, platform::gdi::DefaultPrinterName().c_str());
  EXPECT_EQ(m.dmSize, sizeof(DEVMODE));
  EXPECT_EQ(m.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_TRUE(m.dmFields & DM_ORIENTATION);
  Names n = DevNames();
  EXPECT_EQ(n.driver, "NOCTIL");
  EXPECT_EQ(n.device, platform::gdi::DefaultPrinterName());
  EXPECT_EQ(n.output, "PDF:");
  EXPECT_EQ(n.isDefault, DN_DEFAULTPRN);
  EXPECT_FALSE(pd.hDC);
}

TEST_F(PrintDlgTest, ReturnDefaultWithADcAndWithHandlesGiven) {
  PRINTDLG& pd = Pd(PD_RETURNDEFAULT | PD_RETURNDC);
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_TRUE(pd.hDC);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, TECHNOLOGY), DT_RASPRINTER);
  // Handles held already: Windows refuses.
  PRINTDLG again = pd;
  // The copy shares both block handles with pd_, which stays their owner. With hDC cleared in the
  // copy, the blocks alone are the reason to refuse.
  again.hDC = HDC();
  EXPECT_FALSE(PrintDlg(&again));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_RETDEFFAILURE);
}

// The hook of the print tests.
struct PrintHookRecord {
  LPARAM initParam = 0;
  bool postOk = false;
  std::vector<int> commands;
};
PrintHookRecord gPrintHook;

UINT PrintHook(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    gPrintHook.initParam = lParam;
    // Writes into the structure the hook was given. The test finds the 3 in its own pd afterwards,
    // which shows that the hook gets the caller's structure and not a copy.
    reinterpret_cast<PRINTDLG*>(lParam)->lCustData = 3;
    ShowWindow(GetDlgItem(dlg, chx2), SW_HIDE);
    if (gPrintHook.postOk) {
      // Posted, not sent: both wait for a message loop, and the queue keeps their order, so rad3
      // is checked by the time IDOK is handled.
      PostMessage(GetDlgItem(dlg, rad3), BM_SETCHECK, 1, 0);
      PostMessage(dlg, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
  }
  if (message == WM_COMMAND) gPrintHook.commands.push_back(wParam);
  // 0 leaves the message to the dialog, so a recorded IDOK still closes it.
  return 0;
}

TEST_F(PrintDlgTest, PagesAndCopiesComeBackWithADc) {
  gPrintHook = PrintHookRecord{};
  dialogs_.On(kPrintTemplate)
      .Check(rad3)
      .SetText(edt1, "2")
      .SetText(edt2, "5")
      .SetText(edt3, "3")
      .Press(IDOK);
  PRINTDLG& pd = Pd(PD_RETURNDC | PD_SHOWHELP | PD_ENABLEPRINTHOOK | PD_NOSELECTION);
  pd.lpfnPrintHook = PrintHook;
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_EQ(gPrintHook.initParam, reinterpret_cast<LPARAM>(&pd));
  EXPECT_EQ(pd.lCustData, 3);
  EXPECT_EQ(pd.Flags & (PD_PAGENUMS | PD_SELECTION), PD_PAGENUMS);
  EXPECT_EQ(pd.nFromPage, 2);
  EXPECT_EQ(pd.nToPage, 5);
  EXPECT_EQ(pd.nCopies, 3);
  EXPECT_TRUE(pd.hDC);
  EXPECT_TRUE(pd.hDevMode);
  EXPECT_TRUE(pd.hDevNames);
  // atInit holds the dialog before the script touched it but after the hook ran: edt2 still shows
  // the 12 from Pd() although 5 comes back, and chx2 is already hidden.
  const DialogView& view = dialogs_.Last(kPrintTemplate).atInit;
  EXPECT_FALSE(view.Control(rad2)->enabled);
  EXPECT_TRUE(view.Control(pshHelp)->visible);
  EXPECT_EQ(view.Text(edt2), "12");
  EXPECT_EQ(view.Control(rad1)->check, 1);
  EXPECT_FALSE(view.Control(chx2)->visible);
  EXPECT_EQ(std::count(gPrintHook.commands.begin(), gPrintHook.commands.end(), IDOK), 1);
}

TEST_F(PrintDlgTest, HookPostingOkFromInitClosesWithTheCurrentSettings) {
  gPrintHook = PrintHookRecord{};
  gPrintHook.postOk = true;
  PRINTDLG& pd = Pd(PD_ENABLEPRINTHOOK);
  pd.lpfnPrintHook = PrintHook;
  ASSERT_TRUE(PrintDlg(&pd));
  // The flag comes from the hook's check of rad3, since the request did not ask for page numbers.
  // edt2 was left alone, so nToPage keeps its 12.
  EXPECT_EQ(pd.Flags & PD_PAGENUMS, PD_PAGENUMS);
  EXPECT_EQ(pd.nToPage, 12);
  EXPECT_EQ(dialogs_.Records().back().ending, platform::testing::DialogEnding::EndDialog);
}

TEST_F(PrintDlgTest, BadRangeIsRefusedAndCancelKeepsTheHandles) {
  // Page 0 lies below nMinPage, so the first OK brings a message box and leaves the dialog open
  // for the second press, Cancel.
  dialogs_.On(kPrintTemplate).Check(rad3).SetText(edt1, "0").Press(IDOK).Press(IDCANCEL);
  PRINTDLG& pd = Pd(0);
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_FALSE(pd.hDevMode);
  EXPECT_FALSE(pd.hDevNames);
  const auto& boxes = platform::testing::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("1 und 65533"), std::string::npos);
}

UINT SetupHook(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) gPrintHook.initParam = lParam;
  return message == WM_INITDIALOG ? TRUE : 0;
}

TEST_F(PrintDlgTest, SetupChangesTheOrientationAndShowsItNextTime) {
  gPrintHook = PrintHookRecord{};
  dialogs_.On(kPrintSetupTemplate).Check(rad2).Press(IDOK);
  PRINTDLG& pd = Pd(PD_PRINTSETUP | PD_ENABLESETUPHOOK | PD_USEDEVMODECOPIES);
  pd.lpfnSetupHook = SetupHook;
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_EQ(gPrintHook.initParam, reinterpret_cast<LPARAM>(&pd));
  EXPECT_EQ(Mode().dmOrientation, DMORIENT_LANDSCAPE);
  const DialogView& first = dialogs_.Last(kPrintSetupTemplate).atInit;
  EXPECT_EQ(first.Control(rad3)->check, 1);
  EXPECT_EQ(first.Control(cmb1)->items, platform::gdi::PrinterNames());

  // The blocks given back go in again: the dialog starts from them and
  // Cancel leaves them as they were.
  HGLOBAL mode = pd.hDevMode;
  dialogs_.On(kPrintSetupTemplate).Press(IDCANCEL);
  EXPECT_FALSE(PrintDlg(&pd));
  // rad2 is checked before the script acts, so the orientation was read from the block passed in.
  EXPECT_EQ(dialogs_.Last(kPrintSetupTemplate).atInit.Control(rad2)->check, 1);
  EXPECT_EQ(pd.hDevMode, mode);
  EXPECT_EQ(Mode().dmOrientation, DMORIENT_LANDSCAPE);
}

TEST_F(PrintDlgTest, SetupButtonOpensTheSetupOverThePrintDialog) {
  dialogs_.On(kPrintTemplate).Press(psh1);
  // The print dialog's script ends at psh1, so its OK comes from here: the setup's script posts
  // IDOK to its owner, the print dialog.
  dialogs_.On(kPrintSetupTemplate).Check(rad2).Press(IDOK).Do([](HWND setup) {
    PostMessage(GetWindow(setup, GW_OWNER), WM_COMMAND, IDOK, 0);
  });
  PRINTDLG& pd = Pd(0);
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_EQ(Mode().dmOrientation, DMORIENT_LANDSCAPE);
  const auto& records = dialogs_.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].owner, records[0].hwnd);
}

TEST_F(PrintDlgTest, ErrorsBeforeAnyDialog) {
  struct Case {
    const char* name;
    void (*change)(PRINTDLG&);
    DWORD error;
  };
  const Case cases[] = {
      {"struct size", [](PRINTDLG& p) { p.lStructSize = 40; }, CDERR_STRUCTSIZE},
      {"print hook", [](PRINTDLG& p) { p.Flags |= PD_ENABLEPRINTHOOK; }, CDERR_NOHOOK},
      {"setup hook", [](PRINTDLG& p) { p.Flags |= PD_PRINTSETUP | PD_ENABLESETUPHOOK; },
       CDERR_NOHOOK},
      {"template",
       [](PRINTDLG& p) {
         p.Flags |= PD_ENABLEPRINTTEMPLATE;
         p.hInstance = platform::ProgramInstance();
         p.lpPrintTemplateName = MAKEINTRESOURCE(1);
       },
       CDERR_FINDRESFAILURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new request for each case keeps one case's flags out of the next.
    PRINTDLG& pd = Pd(0);
    c.change(pd);
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
  }
  EXPECT_TRUE(dialogs_.Opened().empty());
}

TEST(CommDlgErrorCodes, StandardValues) {
  const std::pair<DWORD, DWORD> codes[] = {
      {CDERR_DIALOGFAILURE, 0xFFFF},
      {CDERR_STRUCTSIZE, 1},
      {CDERR_NOHOOK, 11},
      {PDERR_SETUPFAILURE, 0x1001},
      {PDERR_NODEFAULTPRN, 0x1008},
      {PDERR_PRINTERNOTFOUND, 0x100B},
      {CFERR_NOFONTS, 0x2001},
      {FNERR_SUBCLASSFAILURE, 0x3001},
      {FNERR_BUFFERTOOSMALL, 0x3003},
      {FRERR_BUFFERLENGTHZERO, 0x4001},
  };
  for (auto [code, value] : codes) EXPECT_EQ(code, value);
}

}  // namespace
}  // namespace cdlgtest
