// Adding files to the list of the search over several files: the open
// dialog "Dateien hinzufügen" with several files chosen at once, its box
// "Alle auswählen", a choice longer than the open dialog takes, the box
// "Zu viele Dateien für den Import" when there is no memory for the names,
// and its help.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "querydlg/query_dialogs.h"
#include "shell/frame.h"
#include "shell/shell_program_support.h"
#include "shell/startup.h"

namespace {

// The same text serves for each file made here; the tests differ in file names and look at paths,
// not at documents.
constexpr char kFile[] = R"(file windows
document
  text "Ein Haus am See"
)";
// Controls of ALLFILES, the dialog with the list of paths; the ids on the next line belong to the
// open dialog #1545.
constexpr int kAddButton = 104, kPathList = 102;
constexpr int kSelectAll = 1203, kNameField = 1152, kFileList = 1120, kReadOnlyBox = 1040, kHelp = 1038;

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 0x7F can give.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Makes a script step that reports a click to the dialog, with the control's handle in the low
// word of lParam and the notification in the high word. SendMessage returns only after the handler
// is done, so the next step sees the result, even where the click opened another dialog.
std::function<void(HWND)> Clicked(int id) {
  return [id](HWND dialog) {
    SendMessage(dialog, WM_COMMAND, id, MAKELPARAM(GetDlgItem(dialog, id).Value(), BN_CLICKED));
  };
}

// LB_GETSEL gives a positive value for a selected entry, 0 for one that is not and LB_ERR, which
// is negative, on failure; hence the test for more than 0. The indexes come back in list order.
std::vector<int> SelectedFiles(HWND dialog) {
  std::vector<int> selected;
  const int n = static_cast<int>(SendDlgItemMessage(dialog, kFileList, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (SendDlgItemMessage(dialog, kFileList, LB_GETSEL, i, 0) > 0) selected.push_back(i);
  return selected;
}

// ListAfter nests two scripted dialogs: command 3326 opens ALLFILES, its add button opens #1545,
// and the list is read once that has closed. StartIn must run first, as it makes the files and
// sets directory_, from which the expected paths are built.
class AddFilesTest : public shelltest::ProgramSession {
 protected:
  void StartIn(const std::vector<std::string>& names) {
    for (const std::string& name : names) MakeFile(name, kFile);
    // Has the same content as the others, so only its extension can keep it out of the file list.
    MakeFile("notiz.txt", kFile);
    // Alpha.qel is the file the program opens, and it lies in the same directory, so it turns up
    // in the open dialog besides the names a test passes in.
    ASSERT_EQ(Start(MakeFile("Alpha.qel", kFile)), 1);
    LastDirectory[0] = 0;
    // The expected paths are built the way the list shows them: absolute, in upper case, with a
    // slash before the file name.
    directory_ = Upper(std::filesystem::canonical(workDir_).string()) + "/";
    // Drops what the start recorded, so that the box counts and the last dialog in a test come
    // from its own steps.
    dialogs_.Clear();
    boxes_.Clear();
  }
  // The paths in the list of ALLFILES after `addFiles` ran in the add-files
  // dialog, the list holding `before` at first; ALLFILES is then cancelled.
  std::vector<std::string> ListAfter(const std::vector<std::string>& before,
                                     const std::function<void(support::DialogScript&)>& addFiles) {
    // Filled by the Read step while Command runs below, so it must stay alive until that returns.
    std::vector<std::string> listed;
    dialogs_.On("ALLFILES")
        .Do([before](HWND dialog) {
          for (const std::string& p : before)
            SendDlgItemMessage(dialog, kPathList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
        })
        .Do(Clicked(kAddButton))
        .Read([&](const support::DialogView& v) { listed = v.Control(kPathList)->items; })
        .Press(IDCANCEL);
    // Queued before the command although #1545 opens later, from within ALLFILES; after Command it
    // would be too late.
    addFiles(dialogs_.On("#1545"));
    Command(3326);
    return listed;
  }

  std::string directory_;
};

TEST_F(AddFilesTest, SelectAllAddsEveryListedFileOnceInUpperCase) {
  StartIn({"beta.QEL", "mit Blank.qel"});
  const std::vector<std::string> listed = ListAfter({directory_ + "BETA.QEL"}, [](support::DialogScript& s) {
    s.Read([](const support::DialogView& v) {
       EXPECT_EQ(v.caption, "Dateien hinzuf\xFCgen");
       EXPECT_FALSE(v.Control(kReadOnlyBox)->visible);
       EXPECT_TRUE(v.Control(kSelectAll)->visible);
       EXPECT_EQ(v.Control(kFileList)->items,
                 (std::vector<std::string>{"Alpha.qel", "beta.QEL", "mit Blank.qel"}))
           << "the filter of Noctil files";
     })
        .Do(Clicked(kSelectAll))
        .Do([](HWND dialog) {
          EXPECT_EQ(IsDlgButtonChecked(dialog, kSelectAll), BST_CHECKED);
          EXPECT_EQ(SelectedFiles(dialog), (std::vector<int>{0, 1, 2}));
          char text[128] = {};
          GetDlgItemText(dialog, kNameField, text, sizeof text);
          // Each name is in lower case and followed by a blank, the last one too; a name that
          // itself contains a blank stands in quotes so that it stays one name.
          EXPECT_STREQ(text, "alpha.qel beta.qel \"mit blank.qel\" ");
        })
        .Press(IDOK);
  });
  // BETA.QEL was in the list before and is chosen again: it keeps its first place and is not
  // doubled, while the two new paths follow in the order of the file list.
  EXPECT_EQ(listed, (std::vector<std::string>{directory_ + "BETA.QEL", directory_ + "ALPHA.QEL",
                                              directory_ + "MIT BLANK.QEL"}));
  EXPECT_EQ(dialogs_.Last("#1545").result, IDOK);
  EXPECT_EQ(CommonDialogHelpContext, 1200u);
}

TEST_F(AddFilesTest, SelectAllCheckedAgainChoosesNothing) {
  StartIn({"beta.qel"});
  const std::vector<std::string> listed = ListAfter({}, [](support::DialogScript& s) {
    s.Do(Clicked(kSelectAll))
        .Do(Clicked(kSelectAll))
        .Do([](HWND dialog) {
          EXPECT_EQ(IsDlgButtonChecked(dialog, kSelectAll), BST_UNCHECKED);
          EXPECT_TRUE(SelectedFiles(dialog).empty());
          char text[64] = {};
          GetDlgItemText(dialog, kNameField, text, sizeof text);
          EXPECT_STREQ(text, "");
        })
        .Press(IDCANCEL);
  });
  EXPECT_TRUE(listed.empty());
}

// The name is typed in, not selected in the list, and without a directory: beta.qel becomes the
// directory followed by BETA.QEL.
TEST_F(AddFilesTest, OneFileChosenIsAddedWithItsPath) {
  StartIn({"beta.qel"});
  const std::vector<std::string> listed = ListAfter({}, [](support::DialogScript& s) {
    s.SetText(kNameField, "beta.qel").Press(IDOK);
  });
  EXPECT_EQ(listed, (std::vector<std::string>{directory_ + "BETA.QEL"}));
}

TEST_F(AddFilesTest, MoreNamesThanTheOpenDialogTakesAreAllAdded) {
  std::vector<std::string> names;
  // Each name has 35 characters, 36 with the blank after it. 24 of them give 864, and "alpha.qel "
  // adds 10, so the name field holds 874 characters, well over 512.
  for (int i = 0; i < 24; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Kundendatei_mit_langem_Namen_%02d.qel", i);
    names.push_back(name);
  }
  StartIn(names);
  std::size_t fieldLength = 0;
  const std::vector<std::string> listed = ListAfter({}, [&](support::DialogScript& s) {
    s.Do(Clicked(kSelectAll))
        .Do([&](HWND dialog) { fieldLength = GetWindowTextLength(GetDlgItem(dialog, kNameField)); })
        .Press(IDOK);
  });
  EXPECT_GT(fieldLength, 512u) << "the case this test is about";
  // ALPHA.QEL sorts before the Kundendatei names, and their two-digit numbers keep alphabetical
  // and counting order the same.
  std::vector<std::string> expected{directory_ + "ALPHA.QEL"};
  for (const std::string& name : names) expected.push_back(directory_ + Upper(name));
  EXPECT_EQ(listed, expected);
}

TEST_F(AddFilesTest, NoMemoryForTheNamesShowsTooManyFiles) {
  StartIn({"beta.qel"});
  // "Alle auswählen" without memory for the names: the box, unchecked.
  // OK without memory for the names: the box, the field emptied, and the
  // open dialog stays (an empty name is refused).
  const std::vector<std::string> listed = ListAfter({}, [&](support::DialogScript& s) {
    // The failure is switched on in a step right before the click, so that it hits the click's own
    // allocation and not one made while the program or the dialogs start up.
    s.Do([](HWND) { platform::testing::FailAllocationAt(1); })
        .Do(Clicked(kSelectAll))
        .Do([&](HWND dialog) {
          // Switched off first, before the checks and later steps need memory themselves.
          platform::testing::FailAllocationAt(0);
          EXPECT_EQ(IsDlgButtonChecked(dialog, kSelectAll), BST_UNCHECKED);
          ASSERT_EQ(boxes_.Count(), 1u);
          EXPECT_EQ(boxes_.Last().text, "Zu viele Dateien f\xFCr den Import");
          EXPECT_EQ(boxes_.Last().caption, "Noctil");
          EXPECT_EQ(boxes_.Last().buttons(), static_cast<UINT>(MB_OK));
          EXPECT_EQ(boxes_.Last().owner, CurrentDocWindow);
        })
        .SetText(kNameField, "alpha.qel beta.qel")
        .Do([](HWND) { platform::testing::FailAllocationAt(1); })
        .Press(IDOK)
        .Press(IDCANCEL);
  });
  platform::testing::FailAllocationAt(0);
  EXPECT_TRUE(listed.empty());
  // One box came from the select-all click and one from OK.
  ASSERT_EQ(boxes_.Count(), 2u);
  EXPECT_EQ(boxes_.Last().text, "Zu viele Dateien f\xFCr den Import");
  EXPECT_EQ(dialogs_.Last("#1545").atEnd.Text(kNameField), "");
  // IDCANCEL as the result shows that the earlier OK did not close the dialog.
  EXPECT_EQ(dialogs_.Last("#1545").result, IDCANCEL);
}

TEST_F(AddFilesTest, HelpShowsTheHelpOfTheSearchOverSeveralFiles) {
  StartIn({});
  // Earlier records are removed, so the last one below must come from this click on Help.
  platform::testing::ClearWinHelpRecords();
  ListAfter({}, [](support::DialogScript& s) { s.Do(Clicked(kHelp)).Press(IDCANCEL); });
  // An ASSERT, because back() on an empty list is undefined.
  ASSERT_FALSE(platform::testing::WinHelpRecords().empty());
  EXPECT_EQ(platform::testing::WinHelpRecords().back().command, static_cast<UINT>(HELP_CONTEXT));
  // The help context has the same number as the command with which ListAfter opens the search over
  // several files.
  EXPECT_EQ(platform::testing::WinHelpRecords().back().data, 3326);
}

}  // namespace
