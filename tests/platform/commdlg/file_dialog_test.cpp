// The open and save dialogs driven as a user would: choosing, cancelling,
// navigating, the must-exist and overwrite questions, hooks (WM_INITDIALOG,
// commands before the dialog, a FileNameOK refusal), the Win 3.1
// multi-select form, the program's own templates and the error codes.
#include <fcntl.h>

#include <cstring>

#include "platform/commdlg/commdlg_test_support.h"
#include "tools/rc/compile_script.h"

namespace cdlgtest {
namespace {

using support::DialogView;

TEST_F(CommDlgTest, TypedNameIsReturnedAsAPathTheFileCallsOpen) {
  // The dialog is modal and GetOpenFileName returns only after it closes, so the user's steps are
  // queued before the call.
  dialogs_.On(kOpenTemplate).SetText(edt1, "a.qel").Press(IDOK);
  OPENFILENAME ofn = Ofn(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(std::string(file_), At("a.qel"));
  EXPECT_EQ(std::string(title_), "a.qel");
  // Both offsets count from the start of file_: nFileOffset lands on the "a" of "a.qel",
  // nFileExtension just past the dot.
  EXPECT_EQ(std::string(file_ + ofn.nFileOffset), "a.qel");
  EXPECT_EQ(std::string(file_ + ofn.nFileExtension), "qel");
  EXPECT_EQ(ofn.nFilterIndex, 1u);
  HFILE f = _lopen(file_, OF_READ);
  EXPECT_NE(f, HFILE_ERROR);
  _lclose(f);
  EXPECT_EQ(platform::LastChosenFiles(), std::vector<std::string>{At("a.qel")});
}

TEST_F(CommDlgTest, DialogShowsTheDirectoryItsFilesFiltersAndDrives) {
  dialogs_.On(kOpenTemplate).Press(IDCANCEL);
  OPENFILENAME ofn = Ofn(OFN_HIDEREADONLY);
  GetOpenFileName(&ofn);
  // atInit is a snapshot of the dialog as it first appeared, so it can still be read after the
  // cancel.
  const DialogView& view = dialogs_.Last(kOpenTemplate).atInit;
  // The literal is split because a hex escape takes in as many hex digits as follow, and the two
  // letters "f" would be read as part of it.
  EXPECT_EQ(view.caption,
            "\xD6"
            "ffnen");
  EXPECT_EQ(view.Text(stc1), dir_);
  EXPECT_EQ(view.Text(edt1), "*.qel");
  // Hidden files are left out; the match ignores case; the order too.
  EXPECT_EQ(view.Control(lst1)->items, (std::vector<std::string>{"a.qel", "B.QEL", "my file.qel"}));
  EXPECT_EQ(view.Control(cmb1)->items,
            (std::vector<std::string>{"Noctil Dateien (*.QEL)", "Alle Dateien (*.*)"}));
  EXPECT_EQ(view.Control(cmb1)->selection, 0);
  const std::vector<std::string>& dirs = view.Control(lst2)->items;
  ASSERT_FALSE(dirs.empty());
  EXPECT_EQ(dirs.front(), "/");
  // Subdirectories are indented with blanks. The first non-blank standing three characters from
  // the end proves that the entry is only blanks and then "sub".
  EXPECT_EQ(dirs.back().find_first_not_of(' '), dirs.back().size() - 3);
  EXPECT_EQ(dirs.back().substr(dirs.back().size() - 3), "sub");
  EXPECT_EQ(view.Control(cmb2)->items.front(), "/");
  // OFN_HIDEREADONLY hides the read-only box; the help button is hidden because OFN_SHOWHELP was
  // not given.
  EXPECT_FALSE(view.Control(chx1)->visible);
  EXPECT_FALSE(view.Control(pshHelp)->visible);
}

TEST_F(CommDlgTest, CancelReturnsFalseWithoutError) {
  dialogs_.On(kOpenTemplate).SetText(edt1, "a.qel").Press(IDCANCEL);
  OPENFILENAME ofn = Ofn(0);
  // This has to follow Ofn, which clears file_. The marker must survive: a cancel writes nothing
  // back, although a name had been typed.
  std::strcpy(file_, "vorher");
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_STREQ(file_, "vorher");
}

TEST_F(CommDlgTest, ChoosingFromTheListAndChangingTheFilter) {
  // The order matters: notes.txt is listed only once the second filter is on. ChooseIndex counts
  // from 0 and nFilterIndex from 1, so index 1 comes back as 2.
  dialogs_.On(kOpenTemplate).ChooseIndex(cmb1, 1).Choose(lst1, "notes").Press(IDOK);
  OPENFILENAME ofn = Ofn(OFN_FILEMUSTEXIST);
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(std::string(file_), At("notes.txt"));
  EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(CommDlgTest, MissingFileIsRefusedAndTheDialogStaysOpen) {
  // The first OK is refused with a message box and leaves the dialog open, so the script needs the
  // cancel to end it.
  dialogs_.On(kOpenTemplate).SetText(edt1, "fehlt.qel").Press(IDOK).Press(IDCANCEL);
  OPENFILENAME ofn = Ofn(OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
  EXPECT_FALSE(GetOpenFileName(&ofn));
  const auto& boxes = platform::testing::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(At("fehlt.qel")), std::string::npos);
  EXPECT_EQ(boxes[0].caption,
            "\xD6"
            "ffnen");
}

TEST_F(CommDlgTest, DefaultExtensionAndCaseOfTheNameOnDisk) {
  // "b" gets the default extension and becomes "b.qel"; that matches B.QEL without regard to case,
  // and the result takes the spelling on disk.
  dialogs_.On(kOpenTemplate).SetText(edt1, "b").Press(IDOK);
  OPENFILENAME ofn = Ofn(OFN_FILEMUSTEXIST);
  ofn.lpstrDefExt = "qel";
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(std::string(file_), At("B.QEL"));
}

TEST_F(CommDlgTest, TypedDirectoryIsEnteredAndTheWorkingDirectoryFollowsOk) {
  // OK on a directory name enters the directory instead of closing the dialog, which is why a
  // cancel follows. The edit field then goes back to the filter's pattern.
  dialogs_.On(kOpenTemplate).SetText(edt1, "sub").Press(IDOK).Press(IDCANCEL);
  OPENFILENAME ofn = Ofn(OFN_FILEMUSTEXIST);
  EXPECT_FALSE(GetOpenFileName(&ofn));
  const DialogView& end = dialogs_.Last(kOpenTemplate).atEnd;
  EXPECT_EQ(end.Text(stc1), At("sub"));
  EXPECT_EQ(end.Text(edt1), "*.qel");
  EXPECT_EQ(end.Control(lst1)->items, std::vector<std::string>{"c.qel"});

  // Ofn names dir_ as the initial directory again, so the relative path starts there and not in
  // the "sub" entered before.
  dialogs_.On(kOpenTemplate).SetText(edt1, "sub/c.qel").Press(IDOK);
  ofn = Ofn(OFN_FILEMUSTEXIST);
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(std::string(file_), At("sub/c.qel"));
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The working directory becomes the one holding the chosen file, not the one the dialog was
  // opened on.
  EXPECT_EQ(std::string(cwd), At("sub"));
}

TEST_F(CommDlgTest, NoChangeDirKeepsTheWorkingDirectory) {
  dialogs_.On(kOpenTemplate).SetText(edt1, "sub/c.qel").Press(IDOK);
  OPENFILENAME ofn = Ofn(OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
  ASSERT_TRUE(GetOpenFileName(&ofn));
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), savedCwd_);
}

TEST_F(CommDlgTest, MultiSelectGivesTheWin31FormAndExactPaths) {
  struct Case {
    const char* typed;
    const char* result;  // relative to the directory; "%" stands for it
    std::vector<std::string> paths;
  };
  // Several names come back as the directory and the names parted by blanks, a single name as a
  // plain path. In the third row the result alone cannot tell where "my file.qel" ends, so the
  // exact paths are checked through LastChosenFiles. The last row shows that an unquoted name with
  // a blank is still taken as one file if it exists.
  const Case cases[] = {
      {"a.qel b.qel", "% a.qel B.QEL", {"a.qel", "B.QEL"}},
      {"a.qel", "%/a.qel", {"a.qel"}},
      {"\"my file.qel\" a.qel", "% my file.qel a.qel", {"my file.qel", "a.qel"}},
      {"my file.qel", "%/my file.qel", {"my file.qel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs_.On(kOpenMultiTemplate).SetText(edt1, c.typed).Press(IDOK);
    OPENFILENAME ofn = Ofn(OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    ASSERT_TRUE(GetOpenFileName(&ofn));
    std::string expected = c.result;
    expected.replace(expected.find('%'), 1, dir_);
    EXPECT_EQ(std::string(file_), expected);
    std::vector<std::string> paths;
    for (const auto& p : c.paths) paths.push_back(At(p));
    EXPECT_EQ(platform::LastChosenFiles(), paths);
    // With several names the offset points at the first one, past the directory and one blank: a
    // directory of 23 characters gives 24.
    if (c.paths.size() > 1) {
      EXPECT_EQ(ofn.nFileOffset, dir_.size() + 1);
    }
  }
}

TEST_F(CommDlgTest, MultiSelectListSelectionFillsTheEdit) {
  dialogs_.On(kOpenMultiTemplate)
      .Do([](HWND dlg) {
        // The list holds a.qel, B.QEL and "my file.qel" in this order, so 0 and 2 pick the first
        // and the last.
        SendDlgItemMessage(dlg, lst1, LB_SETSEL, TRUE, 0);
        SendDlgItemMessage(dlg, lst1, LB_SETSEL, TRUE, 2);
        // LB_SETSEL does not notify the parent, so the notice a real click would cause is sent by
        // hand, packed the Win16 way: the id in wParam, the window in the low word of lParam and
        // the code in the high word.
        SendMessage(dlg, WM_COMMAND, lst1,
                    MAKELPARAM(GetDlgItem(dlg, lst1).Value(), LBN_SELCHANGE));
      })
      .Read([](const DialogView& v) { EXPECT_EQ(v.Text(edt1), "a.qel \"my file.qel\""); })
      .Press(IDOK);
  OPENFILENAME ofn = Ofn(OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(platform::LastChosenFiles(),
            (std::vector<std::string>{At("a.qel"), At("my file.qel")}));
}

TEST_F(CommDlgTest, ResultTooLargeForTheBufferGivesBufferTooSmall) {
  dialogs_.On(kOpenTemplate).SetText(edt1, "a.qel").Press(IDOK);
  OPENFILENAME ofn = Ofn(OFN_FILEMUSTEXIST);
  // Only the stated size shrinks; file_ itself stays large enough for the answer written into it.
  ofn.nMaxFile = 8;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  // On this error the first two bytes of the buffer hold the size needed, with the closing NUL.
  // For a directory of 23 characters that is 23 + 1 + 5 + 1 = 30. They are copied out because a
  // char array need not be aligned for a WORD.
  WORD need;
  std::memcpy(&need, file_, sizeof need);
  EXPECT_EQ(need, At("a.qel").size() + 1);
}

// The hook of the test: records the messages it gets and answers as told.
struct HookRecord {
  std::vector<UINT> messages;
  std::vector<int> commands;
  LPARAM initParam = 0;
  int refuseFileOk = 0;    // FileNameOK answers 1 this many times
  bool swallowOk = false;  // WM_COMMAND IDOK answers 1 (once)
  // One entry for each time the dialog asks, refused or not.
  std::vector<std::string> fileAtFileOk;
};
// The hook is a plain function without a context of its own, so its orders and its record live in
// a global. A test assigns a fresh HookRecord before it sets any order, or the last test's entries
// would still count.
HookRecord gHook;

UINT TestHook(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  gHook.messages.push_back(message);
  if (message == WM_INITDIALOG) {
    gHook.initParam = lParam;
    return TRUE;
  }
  if (message == WM_COMMAND) {
    // BN_CLICKED in the high word keeps out the notices of edit fields and lists. The click is
    // recorded before the test for swallowOk, so an OK that the hook takes is counted too.
    if (HIWORD(static_cast<std::uintptr_t>(lParam)) == BN_CLICKED) gHook.commands.push_back(wParam);
    if (wParam == IDOK && gHook.swallowOk) {
      // Cleared at once, so that the next OK passes through to the dialog, which then finds the
      // name set below.
      gHook.swallowOk = false;
      SetDlgItemText(dlg, edt1, "B.QEL");
      return TRUE;
    }
  }
  // The id of a registered message is known only at run time, so it is compared here and cannot be
  // a case label. By now the dialog has already written the full path into lpstrFile.
  if (message == RegisterWindowMessage(FILEOKSTRING)) {
    gHook.fileAtFileOk.push_back(reinterpret_cast<OPENFILENAME*>(lParam)->lpstrFile);
    if (gHook.refuseFileOk > 0) {
      --gHook.refuseFileOk;
      return 1;
    }
  }
  return 0;
}

TEST_F(CommDlgTest, HookGetsTheStructureAndRefusesOkOnce) {
  gHook = HookRecord{};
  gHook.refuseFileOk = 1;
  dialogs_.On(kOpenTemplate).SetText(edt1, "a.qel").Press(IDOK).Press(IDOK);
  OPENFILENAME ofn = Ofn(OFN_ENABLEHOOK | OFN_FILEMUSTEXIST);
  ofn.lpfnHook = TestHook;
  ofn.lCustData = 77;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  // The hook gets the caller's own structure and not a copy, so the addresses must be equal.
  EXPECT_EQ(gHook.initParam, reinterpret_cast<LPARAM>(&ofn));
  // The refused OK and the accepted one both asked, with the same path.
  EXPECT_EQ(gHook.fileAtFileOk, (std::vector<std::string>{At("a.qel"), At("a.qel")}));
  EXPECT_EQ(std::count(gHook.commands.begin(), gHook.commands.end(), IDOK), 2);
}

TEST_F(CommDlgTest, HookThatTakesOkKeepsTheDialogOpenAndMayEditTheName) {
  gHook = HookRecord{};
  gHook.swallowOk = true;
  dialogs_.On(kOpenTemplate).SetText(edt1, "a.qel").Press(IDOK).Press(IDOK);
  OPENFILENAME ofn = Ofn(OFN_ENABLEHOOK | OFN_FILEMUSTEXIST);
  ofn.lpfnHook = TestHook;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(std::string(file_), At("B.QEL"));
  // The OK that the hook took never got as far as the file question, so only the second press
  // asked.
  EXPECT_EQ(gHook.fileAtFileOk.size(), 1u);
}

// The dialog finds its controls by number, so a program's template must use the standard ones:
// 1152 is edt1, 1120 lst1, 1121 lst2, 1088 stc1, 1136 cmb1, 1137 cmb2, 1040 chx1 and 1038 pshHelp.
// 1203 is the program's own, and its clicks are for the hook. The file list needs LBS_EXTENDEDSEL
// for choosing several files.
constexpr char kAddFilesScript[] = R"(
1545 DIALOG 10, 10, 280, 150
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Dateien hinzufügen"
BEGIN
  EDITTEXT 1152, 6, 16, 90, 12
  LISTBOX 1120, 6, 32, 90, 68, LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL
  LTEXT "", 1088, 110, 18, 92, 9
  LISTBOX 1121, 110, 32, 92, 68, LBS_NOTIFY | WS_VSCROLL
  COMBOBOX 1136, 6, 114, 90, 36, CBS_DROPDOWNLIST
  COMBOBOX 1137, 110, 114, 92, 68, CBS_DROPDOWNLIST
  DEFPUSHBUTTON "OK", IDOK, 212, 6, 50, 14
  PUSHBUTTON "Abbrechen", IDCANCEL, 212, 24, 50, 14
  PUSHBUTTON "&Hilfe", 1038, 212, 46, 50, 14
  AUTOCHECKBOX "Schreibgeschützt", 1040, 212, 68, 50, 12
  AUTOCHECKBOX "Alle aus&wählen", 1203, 212, 90, 60, 12
END
)";

TEST_F(CommDlgTest, ProgramTemplateWithHookAndHelp) {
  auto image = rc_testing::CompileResourceScript(kAddFilesScript);
  ASSERT_TRUE(image);
  HINSTANCE module = platform::testing::AddResourceModule(*image);
  ASSERT_TRUE(module);
  gHook = HookRecord{};
  // A template named by number is scripted as "#" and the number, matching MAKEINTRESOURCE(1545)
  // below.
  dialogs_.On("#1545").Press(pshHelp).Press(1203).SetText(edt1, "a.qel B.QEL").Press(IDOK);
  OPENFILENAME ofn =
      Ofn(OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE |
          OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_SHAREAWARE);
  ofn.hInstance = module;
  ofn.lpTemplateName = MAKEINTRESOURCE(1545);
  ofn.lpfnHook = TestHook;
  ofn.lpstrDefExt = "qel";
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(std::string(file_), dir_ + " a.qel B.QEL");
  const DialogView& view = dialogs_.Last("#1545").atInit;
  EXPECT_FALSE(view.Control(chx1)->visible);
  EXPECT_TRUE(view.Control(pshHelp)->visible);
  EXPECT_EQ(view.Text(stc1), dir_);
  // The hook saw the program's own button and help before the dialog.
  EXPECT_EQ(gHook.commands, (std::vector<int>{pshHelp, 1203, IDOK}));
  auto help = OwnerMessages(HELPMSGSTRING);
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].wParam, dialogs_.Last("#1545").hwnd.Value());
  EXPECT_EQ(help[0].lParam, reinterpret_cast<LPARAM>(&ofn));
  platform::testing::RemoveResourceModule(module);
}

TEST_F(CommDlgTest, ErrorsBeforeAnyDialog) {
  struct Case {
    const char* name;
    void (*change)(OPENFILENAME&);
    DWORD error;
  };
  // Each row spoils one thing in a structure that is otherwise complete, so the code can come only
  // from that. "no instance" leaves hInstance empty, while "no template" sets it and names a
  // resource that does not exist.
  const Case cases[] = {
      {"struct size", [](OPENFILENAME& o) { o.lStructSize = 40; }, CDERR_STRUCTSIZE},
      {"hook missing", [](OPENFILENAME& o) { o.Flags |= OFN_ENABLEHOOK; }, CDERR_NOHOOK},
      {"no instance",
       [](OPENFILENAME& o) {
         o.Flags |= OFN_ENABLETEMPLATE;
         o.lpTemplateName = "X";
       },
       CDERR_NOHINSTANCE},
      {"no template",
       [](OPENFILENAME& o) {
         o.Flags |= OFN_ENABLETEMPLATE;
         o.hInstance = platform::ProgramInstance();
         o.lpTemplateName = "GIBTESNICHT";
       },
       CDERR_FINDRESFAILURE},
      {"no buffer", [](OPENFILENAME& o) { o.lpstrFile = nullptr; }, CDERR_INITIALIZATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OPENFILENAME ofn = Ofn(0);
    c.change(ofn);
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
  }
  // The checks come before any window is made, so none of the rows may have opened a dialog.
  EXPECT_TRUE(dialogs_.Opened().empty());
}

TEST_F(CommDlgTest, Win16StructureSizeIsAccepted) {
  dialogs_.On(kOpenTemplate).Press(IDCANCEL);
  OPENFILENAME ofn = Ofn(0);
  ofn.lStructSize = kOpenFileNameWin16Size;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // FALSE alone would also fit a refused structure; the one opened dialog shows that it came from
  // the cancel.
  EXPECT_EQ(dialogs_.Opened().size(), 1u);
}

TEST_F(CommDlgTest, MappedDrivesAppearInTheDriveCombo) {
  std::filesystem::create_directories(At("dos"));
  Touch("dos/d.qel");
  ASSERT_TRUE(WritePrivateProfileString("Drives", "C", At("dos").c_str(), "ZADEVOZ.INI"));
  platform::testing::ResetDrives();
  // Choosing the drive enters the directory mapped to it, so the bare name typed next is looked up
  // there. The result is the real path, without a drive letter.
  dialogs_.On(kOpenTemplate).Choose(cmb2, "c:").SetText(edt1, "d.qel").Press(IDOK);
  OPENFILENAME ofn = Ofn(OFN_FILEMUSTEXIST);
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(std::string(file_), At("dos/d.qel"));
  const DialogView& view = dialogs_.Last(kOpenTemplate).atInit;
  EXPECT_EQ(view.Control(cmb2)->items, (std::vector<std::string>{"/", "c: " + At("dos")}));
  platform::testing::ResetDrives();
}

TEST_F(CommDlgTest, SaveAsksBeforeReplacingAFile) {
  struct Case {
    DWORD flags;
    int answer;
    bool chosen;
    std::size_t boxes;
  };
  const Case cases[] = {
      {OFN_OVERWRITEPROMPT, IDYES, true, 1},
      {OFN_OVERWRITEPROMPT, IDNO, false, 1},
      {0, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    platform::testing::ClearMessageBoxRecords();
    if (c.answer) platform::testing::PushMessageBoxAnswer(c.answer);
    // After a No the dialog stays open and the cancel ends it. In the other rows the first OK
    // already closes it and the cancel is left over, so the script is cleared at the end of the
    // round.
    dialogs_.On(kSaveTemplate).SetText(edt1, "a.qel").Press(IDOK).Press(IDCANCEL);
    OPENFILENAME ofn = Ofn(c.flags | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST);
    ofn.lpstrTitle = "Export - Gesamte Datei";
    EXPECT_EQ(GetSaveFileName(&ofn), c.chosen ? TRUE : FALSE);
    const auto& boxes = platform::testing::MessageBoxRecords();
    ASSERT_EQ(boxes.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(boxes[0].buttons(), static_cast<UINT>(MB_YESNO));
      EXPECT_NE(boxes[0].text.find(At("a.qel")), std::string::npos);
      EXPECT_EQ(boxes[0].caption, "Export - Gesamte Datei");
    }
    if (c.chosen) {
      EXPECT_EQ(std::string(file_), At("a.qel"));
    }
    dialogs_.Clear();
  }
}

TEST_F(CommDlgTest, SaveOfANewFileAddsTheDefaultExtension) {
  dialogs_.On(kSaveTemplate).SetText(edt1, "neu").Press(IDOK);
  OPENFILENAME ofn = Ofn(OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT);
  ofn.lpstrDefExt = "txt";
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_EQ(std::string(file_), At("neu.txt"));
  EXPECT_TRUE(platform::testing::MessageBoxRecords().empty());
}

TEST(GetFileTitle, NamePartOrNeededSize) {
  char buf[16];
  EXPECT_EQ(GetFileTitle("/home/me/a.qel", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "a.qel");
  EXPECT_EQ(GetFileTitle("C:\\DATEN\\X.QEL", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "X.QEL");
  // The buffer of 4 is too small, so the size needed comes back: 20 characters and the NUL make
  // 21. A path without a name part gives a negative value.
  EXPECT_EQ(GetFileTitle("/a/sehr-langer-name.qel", buf, 4), 21);
  EXPECT_EQ(GetFileTitle("/a/", buf, sizeof buf), -1);
}

}  // namespace
}  // namespace cdlgtest
