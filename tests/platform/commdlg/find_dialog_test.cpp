// FindText: the modeless box, its "commdlg_FindReplace" messages with the
// text and flags written into the caller's structure, closing with
// FR_DIALOGTERM, the hidden options, help, and the error codes.
#include <cstring>

#include "platform/commdlg/commdlg_test_support.h"

namespace cdlgtest {
namespace {

using support::DialogView;

// FindText returns while its box is still open, and the box goes on writing into the caller's
// structure and text. Both are therefore members that last as long as the test, not locals of a
// helper.
class FindTextTest : public CommDlgTest {
 protected:
  // Returns the member itself, so that its address can be compared with the lParam the owner got.
  // A further call resets it completely.
  FINDREPLACE& Fr(DWORD flags) {
    fr_ = FINDREPLACE{};
    fr_.lStructSize = kFindReplaceWin16Size;
    fr_.hwndOwner = owner_;
    fr_.Flags = flags;
    std::strcpy(what_, "Wort");
    fr_.lpstrFindWhat = what_;
    fr_.wFindWhatLen = 255;
    return fr_;
  }
  FINDREPLACE fr_{};
  char what_[256];
};

TEST_F(FindTextTest, FindNextAndCloseReachTheOwner) {
  dialogs_.On(kFindTemplate).SetText(edt1, "Haus").Check(chx2).Press(IDOK);
  FINDREPLACE& fr = Fr(FR_DOWN | FR_HIDEUPDOWN | FR_HIDEWHOLEWORD | FR_SHOWHELP);
  HWND box = FindText(&fr);
  ASSERT_TRUE(box);
  EXPECT_TRUE(IsWindowVisible(box));
  session_.PumpUntilIdle();
  auto found = OwnerMessages(FINDMSGSTRING);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].lParam, reinterpret_cast<LPARAM>(&fr));
  // The mask leaves out the hide and help flags, which the test itself passed in.
  EXPECT_EQ(found[0].findFlags & (FR_FINDNEXT | FR_MATCHCASE | FR_DOWN | FR_DIALOGTERM),
            FR_FINDNEXT | FR_MATCHCASE | FR_DOWN);
  // Find Next has put the typed text over "Wort"; the snapshot below still shows the box as it
  // opened, filled from the caller's buffer.
  EXPECT_STREQ(what_, "Haus");

  const DialogView& view = dialogs_.Last(kFindTemplate).atInit;
  EXPECT_EQ(view.Text(edt1), "Wort");
  EXPECT_FALSE(view.Control(chx1)->visible);
  EXPECT_FALSE(view.Control(rad1)->visible);
  EXPECT_TRUE(view.Control(chx2)->visible);
  EXPECT_TRUE(view.Control(pshHelp)->visible);

  // Find Next leaves the box open. The cancel is sent, not posted, so the closing message is
  // already in the log when this returns.
  SendMessage(box, WM_COMMAND, IDCANCEL, 0);
  found = OwnerMessages(FINDMSGSTRING);
  ASSERT_EQ(found.size(), 2u);
  // The box clears FR_FINDNEXT before it announces its end, so the owner does not take the closing
  // for another search.
  EXPECT_EQ(found[1].findFlags & (FR_FINDNEXT | FR_DIALOGTERM), FR_DIALOGTERM);
  EXPECT_FALSE(IsWindow(box));
}

TEST_F(FindTextTest, HelpAndAnEmptyTextGreyingFindNext) {
  dialogs_.On(kFindTemplate).Press(pshHelp).SetText(edt1, "").Read([](const DialogView& v) {
    EXPECT_FALSE(v.Control(IDOK)->enabled);
  });
  FINDREPLACE& fr = Fr(FR_SHOWHELP);
  HWND box = FindText(&fr);
  ASSERT_TRUE(box);
  session_.PumpUntilIdle();
  auto help = OwnerMessages(HELPMSGSTRING);
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].wParam, box.Value());
  // No step of the script closes the box, so the test does it while the structure still exists.
  DestroyWindow(box);
}

TEST_F(FindTextTest, ErrorsGiveNoBox) {
  struct Case {
    const char* name;
    void (*change)(FINDREPLACE&);
    DWORD error;
  };
  // A missing buffer and a length of zero give the same code. An owner is required because the box
  // reports only by messages to it.
  const Case cases[] = {
      {"struct size", [](FINDREPLACE& f) { f.lStructSize = 40; }, CDERR_STRUCTSIZE},
      {"no buffer length", [](FINDREPLACE& f) { f.wFindWhatLen = 0; }, FRERR_BUFFERLENGTHZERO},
      {"no buffer", [](FINDREPLACE& f) { f.lpstrFindWhat = nullptr; }, FRERR_BUFFERLENGTHZERO},
      {"no owner", [](FINDREPLACE& f) { f.hwndOwner = HWND(); }, CDERR_DIALOGFAILURE},
      {"hook missing", [](FINDREPLACE& f) { f.Flags |= FR_ENABLEHOOK; }, CDERR_NOHOOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FINDREPLACE& fr = Fr(0);
    c.change(fr);
    EXPECT_FALSE(FindText(&fr));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
  }
}

}  // namespace
}  // namespace cdlgtest
