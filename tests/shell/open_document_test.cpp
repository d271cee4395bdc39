// Opening document files as the user does it: the file named on the
// command line at start, the open dialog, the recent files, the same file
// twice, and the bad inputs each way can meet.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/command_table.h"
#include "shell/open_document.h"
#include "shell/recovery.h"
#include "store/swapmem.h"
#include "shell/settings.h"
#include "shell_program_support.h"
#include "store/doc_context.h"
#include "store/dates.h"
#include "store/docfile.h"
#include "store/open_file.h"

namespace {

using shelltest::kTwoDocuments;

// The expected strings below are compared exactly, so the case of a path matters. A path given on
// the command line ends up upper-cased in the title and the recent list, while one from the dialog
// or from OpenDocumentByPath keeps its spelling.
class OpenDocumentTest : public shelltest::ProgramSession {
 protected:
  std::string Upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, and a
    // plain char above 0x7F can be negative.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
};

TEST_F(OpenDocumentTest, TheCommandLineFileOpensInAMaximisedWindowWithItsFirstDocument) {
  std::string path = MakeFile("adressen.qel", kTwoDocuments);
  // Start gives 1 for bad files too, as the bad-input cases show, so this line proves only that
  // the program runs. The checks on boxes and windows prove that the file opened.
  ASSERT_EQ(Start(path), 1);
  EXPECT_EQ(boxes_.Count(), 0u);
  auto windows = DocWindows();
  ASSERT_EQ(windows.size(), 1u);
  HWND w = windows[0];
  EXPECT_EQ(CurrentDocWindow, w);
  // The command line is upper-cased; the file is found all the same.
  EXPECT_EQ(Title(w), Upper(path));
  EXPECT_TRUE(IsZoomed(w));
  EXPECT_EQ(ReadOnlyWindow, 1);
  // EditMode is 1 although the window is read-only, so the two flags must not be taken for
  // opposites.
  EXPECT_EQ(EditMode, 1);
  EXPECT_GT(DocFileHandle, 0);
  EXPECT_EQ(LineText(0), "Erstes Dokument");
  EXPECT_EQ(LineText(1), "Zweite Zeile");
  // LastLine is the index of the last line, not a count: two lines, 0 and 1, give 1.
  EXPECT_EQ(LastLine, 1);
  EXPECT_EQ(GetMenu(FrameWindow), DocumentMenu);
  EXPECT_EQ(std::string(RecentFileList[0].data()), Upper(path));
  char label[300];
  // Menu item 1931 stands for RecentFileList[0]. Its label is "&1 " followed by a display form of
  // the path that may be shortened, so just the three characters of the prefix are compared.
  GetMenuString(DocumentMenu, 1931, label, sizeof label, MF_BYCOMMAND);
  EXPECT_EQ(std::string(label).substr(0, 3), "&1 ");
}

TEST_F(OpenDocumentTest, ARelativeNameIsTakenInTheCurrentDirectory) {
  // The full path that MakeFile returns is dropped, because the command line gets the bare name.
  // This works as long as the work directory is also the current directory.
  MakeFile("rel.qel", kTwoDocuments);
  ASSERT_EQ(Start("rel.qel"), 1);
  auto windows = DocWindows();
  ASSERT_EQ(windows.size(), 1u);
  char cwd[260];
  ASSERT_TRUE(_getcwd(cwd, sizeof cwd));
  // The title holds the full path built from the current directory, not the name as typed, and all
  // of it is upper-cased.
  EXPECT_EQ(Title(windows[0]), Upper(std::string(cwd) + "\\rel.qel"));
}

// One row of the table below. The name becomes the suffix of the test's name, so it must be unique
// and hold nothing but letters, digits and underscores.
struct BadCommandLine {
  const char* name;
  const char* file;     // made in the work directory ("" none)
  const char* content;  // "dir" a directory, "doc" a document file, else raw bytes
  const char* line;     // the command line, "$" the work directory
  bool box;             // a box is expected
};

// The fixture already brings the gtest base class, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class CommandLineBadInputTest : public OpenDocumentTest,
                                public ::testing::WithParamInterface<BadCommandLine> {};

TEST_P(CommandLineBadInputTest, OpensNoWindowAndTheProgramRuns) {
  const BadCommandLine& c = GetParam();
  // The two marker words are tested first, so a raw file cannot have "dir" or "doc" as its whole
  // content. A row with no file name falls through every branch and makes nothing, while
  // "leer.qel" with empty content reaches the last branch and becomes a file of no bytes.
  if (std::string(c.content) == "dir")
    std::filesystem::create_directories(workDir_ + "/" + c.file);
  else if (std::string(c.content) == "doc")
    MakeFile(c.file, kTwoDocuments);
  else if (c.file[0])
    MakeRawFile(c.file, c.content);
  std::string line = c.line;
  // Just the first "$" is replaced. The test for npos is needed because replace throws when its
  // position lies past the end.
  if (line.find('$') != std::string::npos) line.replace(line.find('$'), 1, workDir_);
  ASSERT_EQ(Start(line), 1);
  EXPECT_TRUE(DocWindows().empty());
  EXPECT_FALSE(CurrentDocWindow);
  EXPECT_EQ(GetMenu(FrameWindow), NoDocumentMenu);
  // Last() is asked for its text only when there is a box, since this message is also built for
  // failures where a box was expected and none came.
  EXPECT_EQ(boxes_.Count() > 0, c.box) << (boxes_.Count() ? boxes_.Last().text : "");
  EXPECT_TRUE(IsWindow(FrameWindow));
}

// The extension decides whether a failure is reported. "ohne" holds a valid document and "ordner"
// exists, yet neither brings a box, while the three existing names that end in .qel do. The
// missing file stays silent in spite of its extension.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineBadInputTest,
    ::testing::Values(BadCommandLine{"missing", "", "", "$/fehlt.qel", false},
                      BadCommandLine{"noExtension", "ohne", "doc", "$/ohne", false},
                      BadCommandLine{"directory", "ordner", "dir", "$/ordner", false},
                      BadCommandLine{"directoryWithExtension", "ordner.qel", "dir", "$/ordner.qel",
                                     true},
                      BadCommandLine{"notADocument", "text.qel", "Dies ist keine Datenbank.\n",
                                     "$/text.qel", true},
                      BadCommandLine{"empty", "leer.qel", "", "$/leer.qel", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenDocumentTest, AnyAccessWordStillOpensTheFileReadOnly) {
  // Each word carries its own leading blank, which separates it from the path. " S " also covers a
  // blank at the end of the line.
  for (const char* word : {" RE", " XYZ", " S ", " R"}) {
    std::string path = MakeFile("zugriff.qel", kTwoDocuments);
    ASSERT_EQ(Start(path + word), 1) << word << (boxes_.Count() ? boxes_.Last().text : "");
    ASSERT_EQ(DocWindows().size(), 1u) << word;
    EXPECT_EQ(ReadOnlyWindow, 1) << word;
    EXPECT_EQ(boxes_.Count(), 0u) << word;
    // The session ends inside the loop so that the next word meets a fresh program. Otherwise
    // windows and boxes from one word would count for the next.
    Stop();
  }
}

TEST_F(OpenDocumentTest, TheOpenDialogOpensTheChosenFileAndCancelDoesNothing) {
  std::string path = MakeFile("dialog.qel", kTwoDocuments);
  ASSERT_EQ(Start(), 1);
  // The answer is set up before the command is sent, because the dialog runs while the command is
  // being handled.
  dialogs_.On("#1536").Press(IDCANCEL);
  Command(1200);
  EXPECT_TRUE(DocWindows().empty());
  EXPECT_EQ(boxes_.Count(), 0u);

  dialogs_.On("#1536")
      .Read([](const support::DialogView& v) {
        const support::ControlState* shared = v.Control(1041);
        // A fatal assertion in here leaves the lambda but not the test, so the null check protects
        // the next line while the script still goes on to enter the path and press OK.
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->check, 1);
        EXPECT_EQ(v.Text(1042), "&Exklusiv");
      })
      .SetText(1152, path)
      .Press(IDOK);
  Command(1200);
  auto windows = DocWindows();
  ASSERT_EQ(windows.size(), 1u);
  // The path from the dialog is not upper-cased, unlike one from the command line.
  EXPECT_EQ(Title(windows[0]), path);
  EXPECT_EQ(LineText(0), "Erstes Dokument");
  EXPECT_EQ(std::string(RecentFileList[0].data()), path);
  EXPECT_EQ(GetMenu(FrameWindow), DocumentMenu);
}

TEST_F(OpenDocumentTest, OpeningAFileTwiceActivatesItsWindowWhateverTheCase) {
  std::string a = MakeFile("a.qel", kTwoDocuments);
  // The text differs from that of a.qel, so LineText(0) tells which of the two windows is active.
  std::string b = MakeFile("b.qel", "document one\n  text \"Datei B\"\n");
  ASSERT_EQ(Start(a), 1);
  OpenDocumentByPath(FrameWindow, b.c_str());
  session_.PumpUntilIdle();
  ASSERT_EQ(DocWindows().size(), 2u);
  EXPECT_EQ(LineText(0), "Datei B");
  HWND windowB = CurrentDocWindow;

  // At this point there are two windows and B is active. Opening A again under another spelling
  // must leave the count at two and only change which window is current.
  OpenDocumentByPath(FrameWindow, Upper(a).c_str());
  session_.PumpUntilIdle();
  EXPECT_EQ(DocWindows().size(), 2u);
  EXPECT_NE(CurrentDocWindow, windowB);
  EXPECT_EQ(Title(CurrentDocWindow), Upper(a));
  EXPECT_EQ(LineText(0), "Erstes Dokument");
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(OpenDocumentTest, EachWindowKeepsItsOwnFileLinesAndCaret) {
  std::string a = MakeFile("a.qel", kTwoDocuments);
  // The doubled backslash passes a backslash and an n on to the description, where they become a
  // line break. The document so has three lines and LastLine is 2.
  std::string b = MakeFile("b.qel", "document one\n  text \"B eins\\nB zwei\\nB drei\"\n");
  ASSERT_EQ(Start(a), 1);
  HWND windowA = CurrentDocWindow;
  HFILE fileA = DocFileHandle;
  // The caret variables belong to whichever window is active. They are set here for A, so opening
  // B has to put them away before B starts with a caret line of 0.
  CaretLine = 1;
  CaretColumn = 3;
  OpenDocumentByPath(FrameWindow, b.c_str());
  session_.PumpUntilIdle();
  HWND windowB = CurrentDocWindow;
  ASSERT_NE(windowA, windowB);
  EXPECT_NE(DocFileHandle, fileA);
  EXPECT_EQ(LastLine, 2);
  EXPECT_EQ(CaretLine, 0);
  // B gets a caret line that differs from A's, so that the two switches below cannot pass with
  // values left over from the other window.
  CaretLine = 2;

  SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(windowA.Value()), 0);
  session_.PumpUntilIdle();
  EXPECT_EQ(CurrentDocWindow, windowA);
  EXPECT_EQ(DocFileHandle, fileA);
  EXPECT_EQ(LastLine, 1);
  EXPECT_EQ(CaretLine, 1);
  EXPECT_EQ(CaretColumn, 3);
  EXPECT_EQ(CaretLineLength, std::string("Zweite Zeile").size());
  EXPECT_EQ(LineText(1), "Zweite Zeile");

  SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(windowB.Value()), 0);
  session_.PumpUntilIdle();
  EXPECT_EQ(CaretLine, 2);
  EXPECT_EQ(LineText(2), "B drei");
  EXPECT_EQ(std::string(DocFilePath), b);
}

// The date functions and the walk bound follow the active window's file.
TEST_F(OpenDocumentTest, ActivatingAWindowGivesTheStoreItsFilesDatesAndLength) {
  // The sum skips the first 13 characters of kTwoDocuments, its "file windows" line with the line
  // break, and puts the date settings in their place. This holds only while kTwoDocuments begins
  // with exactly that line.
  std::string a = MakeFile("a.qel", std::string("set dateSeparator '.'\nset dateOrder 1\n") +
                                        (kTwoDocuments + std::strlen("file windows\n")));
  std::string b = MakeFile("b.qel",
                           "set dateSeparator '/'\nset dateOrder 3\ndocument one\n"
                           "  text \"B eins\"\n");
  ASSERT_EQ(Start(a), 1);
  HWND windowA = CurrentDocWindow;
  OpenDocumentByPath(FrameWindow, b.c_str());
  session_.PumpUntilIdle();
  HWND windowB = CurrentDocWindow;
  ASSERT_NE(windowA, windowB);
  // B is active when the loop starts, so each of the three turns is a real change of window. The
  // last turn shows that A's values come back after B's were in use.
  for (HWND window : {windowA, windowB, windowA}) {
    SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(window.Value()), 0);
    session_.PumpUntilIdle();
    bool isA = window == windowA;
    SCOPED_TRACE(isA ? "a.qel" : "b.qel");
    EXPECT_EQ(gDateSettings.separator, isA ? '.' : '/');
    EXPECT_EQ(gDateSettings.order, isA ? 1 : 3);
    EXPECT_EQ(DocFileLength, std::filesystem::file_size(isA ? a : b));
  }
}

TEST_F(OpenDocumentTest, ClosingTheLastWindowClosesItsFileAndBringsTheReducedMenuBack) {
  std::string a = MakeFile("a.qel", kTwoDocuments);
  ASSERT_EQ(Start(a), 1);
  // The count is taken with the document open and may include other files the program holds, so
  // the check below compares the difference and not a fixed number.
  int openFiles = platform::testing::OpenFileCount();
  HWND w = CurrentDocWindow;
  EXPECT_EQ(SendMessage(w, WM_CLOSE, 0, 0), 1);
  session_.PumpUntilIdle();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(CurrentDocWindow);
  EXPECT_EQ(DocFileHandle, 0);
  EXPECT_EQ(platform::testing::OpenFileCount(), openFiles - 1);
  EXPECT_EQ(GetMenu(FrameWindow), NoDocumentMenu);
  // Activating a window that is already destroyed must answer 0 and not bring the old handle back
  // as the current one.
  EXPECT_EQ(ActivateDocWindow(w), 0);
}

TEST_F(OpenDocumentTest, ARecentFileThatVanishedIsReportedAndLeavesTheList) {
  std::string a = MakeFile("a.qel", kTwoDocuments);
  std::string b = MakeFile("b.qel", kTwoDocuments);
  std::string c = MakeFile("c.qel", kTwoDocuments);
  ASSERT_EQ(Start(), 1);
  // Each call puts its file at the top, so the files are added in reverse. The list then reads a,
  // b, c, and command 1932 stands for b.
  AddRecentFile(FrameWindow, c.c_str());
  AddRecentFile(FrameWindow, b.c_str());
  AddRecentFile(FrameWindow, a.c_str());
  std::filesystem::remove(b);
  Command(1932);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Last().text, b + " nicht gefunden !");
  EXPECT_EQ(boxes_.Last().caption, "Noctil");
  EXPECT_EQ(boxes_.Last().owner, FrameWindow);
  EXPECT_TRUE(DocWindows().empty());
  EXPECT_EQ(std::string(RecentFileList[0].data()), a);
  EXPECT_EQ(std::string(RecentFileList[1].data()), c);
  // With b gone, c moves up to the second place and the third is empty. The menu has to follow,
  // which leaves item 1933 with its bare number.
  EXPECT_EQ(RecentFileList[2][0], 0);
  char label[300];
  GetMenuString(NoDocumentMenu, 1933, label, sizeof label, MF_BYCOMMAND);
  EXPECT_EQ(std::string(label), "&3 ");

  // Recent file 2 (now c) opens and becomes entry 1.
  Command(1932);
  ASSERT_EQ(DocWindows().size(), 1u);
  EXPECT_EQ(Title(CurrentDocWindow), c);
  EXPECT_EQ(std::string(RecentFileList[0].data()), c);
  EXPECT_EQ(std::string(RecentFileList[1].data()), a);
}

TEST_F(OpenDocumentTest, RecentFileThreeMovesToTheTopAndFourStays) {
  ASSERT_EQ(Start(), 1);
  // None of these files needs to exist, because adding to the list does not open them. After the
  // loop the order is a, b, c, d.
  for (const char* p : {"d.qel", "c.qel", "b.qel", "a.qel"}) AddRecentFile(FrameWindow, p);
  AddRecentFile(FrameWindow, "C.QEL");
  // "C.QEL" matches the third entry without regard to case. That entry moves to the top in its old
  // spelling, a and b each go down one place, and d stays fourth.
  EXPECT_EQ(std::string(RecentFileList[0].data()), "c.qel");
  EXPECT_EQ(std::string(RecentFileList[1].data()), "a.qel");
  EXPECT_EQ(std::string(RecentFileList[2].data()), "b.qel");
  EXPECT_EQ(std::string(RecentFileList[3].data()), "d.qel");
}

TEST_F(OpenDocumentTest, TheRecentFilesComeFromTheSettingsAtStart) {
  std::string a = MakeFile("a.qel", kTwoDocuments);
  // The settings must be written before Start, because the recent list is read as the program
  // comes up.
  shelltest::WriteWholeFile(dir_.PathOf("ZADEVOZ.INI"), "[Noctil]\r\nFile Name 1=" + a + "\r\n");
  ASSERT_EQ(Start(), 1);
  char label[300];
  GetMenuString(NoDocumentMenu, 1931, label, sizeof label, MF_BYCOMMAND);
  char shortened[300];
  ShortenPathForDisplay(a.c_str(), shortened, sizeof shortened);
  // The label shows the shortened path, but the command below still opens the file, so the list
  // has to keep the full path apart from the label.
  EXPECT_EQ(std::string(label), std::string("&1 ") + shortened);
  GetMenuString(NoDocumentMenu, 1932, label, sizeof label, MF_BYCOMMAND);
  EXPECT_EQ(std::string(label), "&2 ");
  Command(1931);
  EXPECT_EQ(DocWindows().size(), 1u);
}

TEST_F(OpenDocumentTest, ExitClosesTheFrame) {
  ASSERT_EQ(Start(), 1);
  Command(1940);
  EXPECT_FALSE(FrameWindow);
}

}  // namespace

namespace {

// The description itself is sound. The damage is added later to the built bytes, in the record of
// the first document.
constexpr char kDamagedFirst[] = R"(font "Arial" index=0
font "Times New Roman" index=1
document alpha
  text "Alpha"
  entry font=1
document beta
  text "Beta"
)";

TEST_F(OpenDocumentTest, AFileWhoseFirstDocumentIsDamagedIsReportedAndLoggedAndTheProgramGoesOn) {
  qel::QelFile file = qel::ParseDescription(kDamagedFirst);
  qel::Layout layout;
  // The first build is there to fill the layout with record offsets, which the patch needs. The
  // second build writes the file with the patch applied.
  qel::BuildQel(file, layout);
  // The trailer of "Alpha" claims more bytes than the record holds.
  file.patches.push_back({layout.documentRecords[0][0] + 15, {0xFF, 0x7F}});
  std::string path = workDir_ + "/kaputt.qel";
  qel::WriteFile(path, qel::BuildQel(file, layout));

  ASSERT_EQ(Start(path), 1);
  // More than one box is allowed, but the first must name the file. The name is upper-cased
  // because the path came from the command line.
  ASSERT_GE(boxes_.Count(), 1u);
  EXPECT_NE(boxes_.Boxes()[0].text.find("KAPUTT.QEL"), std::string::npos) << boxes_.Boxes()[0].text;
  std::string log = shelltest::ReadWholeFile(dir_.PathOf("Noctil.log"));
  EXPECT_NE(log.find("KAPUTT.QEL"), std::string::npos) << log;
  EXPECT_TRUE(IsWindow(FrameWindow));
  // The test leaves open whether a window remains after the failure. If one does, it must be the
  // current window, which also rules out a second one.
  for (HWND w : DocWindows()) EXPECT_EQ(w, CurrentDocWindow);
  if (CurrentDocWindow) {
    EXPECT_TRUE(IsWindow(CurrentDocWindow));
  }

  // The program goes on: another file opens normally.
  std::string good = MakeFile("gut.qel", shelltest::kTwoDocuments);
  // The boxes of the damaged file are cleared so that the count of 0 at the end speaks for the
  // good file alone.
  boxes_.Clear();
  OpenDocumentByPath(FrameWindow, good.c_str());
  session_.PumpUntilIdle();
  EXPECT_EQ(Title(CurrentDocWindow), good);
  EXPECT_EQ(LineText(0), "Erstes Dokument");
  EXPECT_EQ(boxes_.Count(), 0u);
}

}  // namespace

namespace {

TEST_F(OpenDocumentTest, RunningOutOfMemoryAnywhereWhileAWindowOpensLeavesNoHalfMadeWindow) {
  std::string path = MakeFile("a.qel", kTwoDocuments);
  ASSERT_EQ(Start(), 1);
  // The base count is taken after Start and before any document opens, so it includes the blocks
  // the running program keeps. Each turn must come back to it, apart from the one block allowed
  // once SwapFailed is set.
  const std::size_t blocksBefore = platform::testing::GlobalBlockCount();
  bool sawFailure = false, sawSuccess = false;
  // Turn n makes the n-th allocation fail, so the failure moves one step further into the opening
  // each time. The loop ends at the first clean opening, and 60 is just the upper limit.
  for (int n = 1; n <= 60 && !sawSuccess; ++n) {
    boxes_.Clear();
    platform::testing::FailAllocationAt(n);
    // A fatal memory error returns to the recovery point, as in the loop.
    platform::RunAtRecoveryPoint(RecoveryPoint, [&](int value) {
      // The first pass comes with 0 and opens the file. A fatal error comes back here with another
      // value, which goes to the recovery and not to a second attempt at opening.
      if (value != 0)
        RecoverFromThrow(value);
      else
        OpenDocumentByPath(FrameWindow, path.c_str());
      return 0;
    });
    session_.PumpUntilIdle();
    // The failure is switched off before the checks, so that an allocation not yet reached cannot
    // fail while the window is inspected or closed.
    platform::testing::FailAllocationAt(0);
    auto windows = DocWindows();
    ASSERT_LE(windows.size(), 1u) << n;
    if (windows.empty()) {
      sawFailure = true;
      // Without a window nothing of the attempt may remain: no current window, no file handle, no
      // document menu. The user must also have been told by at least one box.
      EXPECT_FALSE(CurrentDocWindow) << n << " " << IsWindow(CurrentDocWindow) << " "
                                     << (boxes_.Count() ? boxes_.Boxes()[0].text : "");
      EXPECT_EQ(DocFileHandle, 0) << n;
      EXPECT_EQ(GetMenu(FrameWindow), NoDocumentMenu) << n;
      EXPECT_GE(boxes_.Count(), 1u) << n;
    } else {
      EXPECT_EQ(CurrentDocWindow, windows[0]) << n;
      // A window alone is no proof of success, as it may have opened with a box or without its
      // text. Such a turn is neither a failure nor a success, and the loop goes on.
      if (LineText(0) == "Erstes Dokument" && boxes_.Count() == 0) sawSuccess = true;
      // Command 18200 closes the window, so the next turn starts without one and the block count
      // can be compared.
      Command(18200);
      EXPECT_TRUE(DocWindows().empty()) << n;
    }
    // After a failure of the swap memory manager itself the recovery
    // leaves the window's line table where the manager left it.
    EXPECT_EQ(platform::testing::GlobalBlockCount(), blocksBefore + (SwapFailed ? 1 : 0))
        << n << " swap failed " << SwapFailed;
  }
  // Both flags are needed. Without a failure the loop has tested nothing, and without a success
  // the limit of 60 ended it before every allocation was reached.
  EXPECT_TRUE(sawFailure);
  EXPECT_TRUE(sawSuccess);
  // The flag lasts for the program's run; the next test is a new run.
  SwapFailed = FALSE;
}

}  // namespace
