// Following hyperlinks as the user does (Enter on a line holding a link),
// over files built by the file builder: every kind of link, the frame
// commands that finish the jumps into other documents and files, outside
// programs and URLs with their confirmation, and the links that lead
// nowhere.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kernel_files.h"
#include "shell/command_table.h"
#include "shell/open_document.h"
#include "shell/shell_program_support.h"
#include "shell/statusline.h"
#include "store/link_entries.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "user_clipboard.h"
#include "view/docwindow.h"
#include "view/hyperlinks.h"
#include "view/line_layout.h"
#include "view/jump_history.h"
#include "view/view_commands.h"

namespace {

// The text is in the single-byte ANSI code page, where \xfc is ü. A hex escape swallows every hex
// digit after it, so this literal holds only because the next letter, p, is not one.
constexpr char kMissingFile[] =
    "Die Hypertext-Verkn\xfcpfung verweist auf eine nicht existierende Datei.";

// Each test begins with an empty jump history, an empty list of started programs and a PATH that
// names only the test's own bin directory, so a browser opener installed on the machine is not
// found through it.
class HyperlinkTest : public shelltest::ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    ClearJumpHistory();
    platform::testing::ClearStartedPrograms();
    platform::testing::SetWinExecDryRun(true);
    // getenv returns null for an unset variable, and the string it points to may change with the
    // setenv below. The value is therefore copied before PATH is replaced.
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    // No browser opener unless a test puts one there.
    binDir_ = workDir_ + "/bin";
    std::filesystem::create_directories(binDir_);
    setenv("PATH", binDir_.c_str(), 1);
  }
  // The session is closed first, while the dry run and the narrowed PATH still hold, so that
  // whatever closing it sets off runs under the same limits as the test.
  void TearDown() override {
    ProgramSession::TearDown();
    setenv("PATH", savedPath_.c_str(), 1);
    platform::testing::SetWinExecDryRun(false);
    platform::testing::ClearStartedPrograms();
    ClearJumpHistory();
  }
  // The program with no file, so that tests can name command indexes in
  // the files they then open.
  void StartEmpty() { ASSERT_EQ(Start(), 1); }
  // Needs a started program, since it opens into FrameWindow. The focus is set so that the keys of
  // FollowOn reach the new document window. A failed ASSERT here leaves only this helper, and the
  // calling test goes on.
  void Open(const std::string& path) {
    OpenDocumentByPath(FrameWindow, path.c_str());
    session_.PumpUntilIdle();
    ASSERT_TRUE(CurrentDocWindow);
    SetFocus(CurrentDocWindow);
    session_.PumpUntilIdle();
  }
  // Writes the caret state directly instead of sending keys. Anchor and extent get the same place,
  // so no selection remains, and CaretLineLength must follow the line because nothing else updates
  // it here. The line is not checked against the document, and TopLine stays as it was.
  void CaretTo(int line, BYTE column = 0) {
    CaretLine = SelAnchorLine = SelExtentLine = line;
    CaretColumn = SelAnchorColumn = SelExtentColumn = column;
    CaretLineLength = GetLineLength(line);
  }
  // Enter on `line`.
  void FollowOn(int line, BYTE column = 0) {
    CaretTo(line, column);
    session_.Key(VK_RETURN);
    session_.PumpUntilIdle();
  }
  // The temporary stream is destroyed at the end of its statement, so the script is written and
  // closed before it gets its execute permission.
  void PutBrowserOpener() {
    const std::string opener = binDir_ + "/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  }
  // Entry 0 is the newest jump, so the default reads the label of the link just followed.
  std::string Label(int i = 0) const { return JumpHistory[i].label.data(); }

  std::string savedPath_;
  std::string binDir_;
};

// Line k of the first document holds link k + 1; line 9 is the anchor.
std::string LinkFile(int menuIndex, const std::string& otherPath) {
  return "file windows\n"
         "link anker kind=1 first=\"ziel\"\n"
         "link marke kind=2 first=\"hamburg\"\n"
         "link fremd kind=3 first=\"Fremdmarke\" second=\"" +
         otherPath +
         "\"\n"
         "link bericht kind=4 first=\"Liste\"\n"
         "link fehlt kind=3 first=\"X\" second=\"C:\\\\NIRGENDS\\\\FEHLT.QEL\"\n"
         "link befehl kind=6 command=" +
         std::to_string(menuIndex) +
         "\n"
         "link prog kind=7 first=\"a;b $(touch x) | c\" second=\"/bin/echo\"\n"
         "link netz kind=8 first=\"http://example.org/a b\"\n"
         "document start\n"
         "  text "
         "\"Anker\\nMarke\\nFremd\\nBericht\\nFehlt\\nBefehl\\nProgramm\\nNetz\\nText\\nZiel\"\n"
         "  entry line=0 col=0 link=anker\n"
         "  entry line=1 col=0 link=marke\n"
         "  entry line=2 col=0 link=fremd\n"
         "  entry line=3 col=0 link=bericht\n"
         "  entry line=4 col=0 link=fehlt\n"
         "  entry line=5 col=0 link=befehl\n"
         "  entry line=6 col=0 link=prog\n"
         "  entry line=7 col=0 link=netz\n"
         "  entry line=8 col=0 linkend\n"
         "  entry line=9 col=0 anchor=\"ZIEL\"\n"
         "document hamburg\n"
         "  text \"Hamburg\\nzweite\\nHier die Marke\"\n"
         "  entry line=2 col=0 anchor=\"Hamburg\"\n"
         "bookmark \"Hamburg\" target=hamburg\n";
}

constexpr char kOtherFile[] = R"(file windows
document eins
  text "Andere Datei"
document zwei
  text "Zweites der anderen\nmit der Fremdmarke"
  entry line=1 col=0 anchor="fremdmarke"
bookmark "FREMDMARKE" target=zwei
)";

TEST_F(HyperlinkTest, AnAnchorLinkPutsItsLineAtTheTopAndRecordsThePlaceLeft) {
  StartEmpty();
  const std::string path = MakeFile("links.qel", LinkFile(1, "x"));
  Open(path);
  const DWORD start = DocumentStartPos;
  FollowOn(0, 2);
  EXPECT_EQ(CaretLine, 9);
  EXPECT_EQ(TopLine, 9);
  EXPECT_EQ(CaretColumn, 0);
  EXPECT_EQ(Label(), "Gehe zu ziel");
  EXPECT_EQ(JumpHistory[0].caretLine, 0);
  EXPECT_EQ(JumpHistory[0].caretColumn, 2);
  EXPECT_STRCASEEQ(JumpHistory[0].path.data(), DocFilePath);
  EXPECT_EQ(JumpHistory[0].documentPos, start);
  // A documentPos of 0 marks a free entry, so this shows that the one jump pushed exactly one
  // place.
  EXPECT_EQ(JumpHistory[1].documentPos, 0u);
}

TEST_F(HyperlinkTest, ABookmarkLinkShowsItsDocumentWithTheAnchorOfItsNameAtTheTop) {
  StartEmpty();
  Open(MakeFile("links.qel", LinkFile(1, "x")));
  FollowOn(1);
  EXPECT_EQ(LineText(0), "Hamburg");
  EXPECT_EQ(CaretLine, 2);
  EXPECT_EQ(TopLine, 2);
  EXPECT_EQ(CaretColumn, 0);
  EXPECT_EQ(CurrentDocNumber, 0u);
  // The label takes the name as the link writes it, in lower case, not as the bookmark does.
  EXPECT_EQ(Label(), "Gehe zu hamburg");
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(HyperlinkTest, ALinkedFileMissingWhereWrittenOpensBesideTheActiveFileAtItsBookmark) {
  StartEmpty();
  MakeFile("OTHER.QEL", kOtherFile);
  // The directory in the link does not exist, so only the bare file name can lead to the OTHER.QEL
  // made above.
  const std::string path = MakeFile("links.qel", LinkFile(1, "C:\\\\NIRGENDS\\\\OTHER.QEL"));
  Open(path);
  FollowOn(2);
  ASSERT_EQ(DocWindows().size(), 2u);
  EXPECT_NE(std::string(DocFilePath).find("OTHER.QEL"), std::string::npos);
  EXPECT_EQ(LineText(0), "Zweites der anderen");
  EXPECT_EQ(CaretLine, 1);
  EXPECT_EQ(Label(), "Gehe zu Fremdmarke");
  EXPECT_EQ(boxes_.Count(), 0u);
  // Following it again brings up the open window instead of a new one.
  Command(2658);
  // The second round means something only if the return has made the link file active again,
  // because FollowOn works on the active window.
  ASSERT_STRCASEEQ(DocFilePath, path.c_str());
  FollowOn(2);
  EXPECT_EQ(DocWindows().size(), 2u);
}

TEST_F(HyperlinkTest, LinksToAMissingFileOrReportShowTheMissingFileBox) {
  StartEmpty();
  const std::string path = MakeFile("links.qel", LinkFile(1, "x"));
  Open(path);
  const DWORD start = DocumentStartPos;
  for (int line : {4, 3}) {
    boxes_.Clear();
    FollowOn(line);
    ASSERT_EQ(boxes_.Count(), 1u) << line;
    EXPECT_EQ(boxes_.Last().text, kMissingFile);
    EXPECT_EQ(boxes_.Last().caption, "Noctil");
    EXPECT_EQ(boxes_.Last().buttons(), static_cast<UINT>(MB_OK));
    EXPECT_EQ(DocumentStartPos, start);
    EXPECT_EQ(DocWindows().size(), 1u);
  }
  EXPECT_EQ(Label(), "Ausf\xfchren Liste");
}

TEST_F(HyperlinkTest, AMenuCommandLinkRunsItsCommandAndIsLabelledWithTheMenuText) {
  StartEmpty();
  // The link stores a table index, so the id 2610 is translated first. Index 0 counts as naming no
  // command, hence the check that the result is above it.
  const int next = FindCommandIndex(2610);
  ASSERT_GT(next, 0);
  Open(MakeFile("links.qel", LinkFile(next, "x")));
  FollowOn(5);
  EXPECT_EQ(LineText(0), "Hamburg");
  char text[256];
  CommandMenuText(2610, text, sizeof text);
  EXPECT_GT(std::strlen(text), 0u);
  // The menu text must come without the & that marks the access key and without the tab that
  // precedes the shortcut, since the history shows it as plain text.
  EXPECT_EQ(std::strchr(text, '&'), nullptr);
  EXPECT_EQ(std::strchr(text, '\t'), nullptr);
  EXPECT_EQ(Label(), std::string("Men\xfc: ") + text);
}

TEST_F(HyperlinkTest, MenuCommandLinksThatNameNothingRunnableDoNothing) {
  StartEmpty();
  // The first index is the command that follows links. Run from a link, it would find the same
  // link under the caret again. The others name no command that a link can run.
  for (int index : {FindCommandIndex(kCmdFollowLink), 0, 134, 5000}) {
    const std::string path =
        MakeFile("menu" + std::to_string(index) + ".qel", LinkFile(index, "x"));
    Open(path);
    const DWORD start = DocumentStartPos;
    FollowOn(5);
    EXPECT_EQ(DocumentStartPos, start) << index;
    EXPECT_EQ(LineText(0), "Anker") << index;
    EXPECT_EQ(boxes_.Count(), 0u) << index;
    // The place left is recorded before the command is looked at.
    EXPECT_EQ(JumpHistory[0].caretLine, 5);
  }
}

TEST_F(HyperlinkTest, OldFilesTranslateTheirMenuCommandNumbers) {
  StartEmpty();
  const std::string path =
      MakeFile("alt.qel",
               "file windows\nversion 300\n"
               "link folgen kind=6 command=43\nlink zurueck kind=6 command=44\n"
               "document\n  text \"eins\\nzwei\"\n"
               "  entry line=0 col=0 link=folgen\n  entry line=1 col=0 link=zurueck\n");
  Open(path);
  // Link numbers start at 1 in the order of the file's link lines. Nothing is followed here: the
  // records are read right after loading, so 43 and 44 must already have become indexes into the
  // present CommandTable.
  ASSERT_NE(HyperlinkTable[1], nullptr);
  ASSERT_NE(HyperlinkTable[2], nullptr);
  EXPECT_EQ(CommandTable[HyperlinkTable[1]->command].id, kCmdFollowLink);
  EXPECT_EQ(CommandTable[HyperlinkTable[2]->command].id, 2658);
}

TEST_F(HyperlinkTest, AProgramLinkAsksFirstAndStartsTheProgramWithoutAShell) {
  StartEmpty();
  Open(MakeFile("links.qel", LinkFile(1, "x")));
  boxes_.Answer(IDNO);
  FollowOn(6);
  ASSERT_EQ(boxes_.Count(), 1u);
  const auto& box = boxes_.Last();
  EXPECT_NE(box.text.find("/bin/echo"), std::string::npos);
  EXPECT_NE(box.text.find("a;b $(touch x) | c"), std::string::npos);
  EXPECT_EQ(box.buttons(), static_cast<UINT>(MB_YESNO));
  // No is the default button, so a second Enter after the one that followed the link does not
  // start the program.
  EXPECT_EQ(box.style & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON2));
  EXPECT_TRUE(platform::testing::StartedPrograms().empty());
  EXPECT_EQ(Label(), "Ausf\xfchren a;b $(touch x) | c");

  boxes_.Answer(IDYES);
  FollowOn(6);
  ASSERT_EQ(platform::testing::StartedPrograms().size(), 1u);
  // The parameters are split at the spaces and handed on literally. A shell would have run the
  // touch and taken ; and | as operators, while here they arrive as parts of five plain arguments.
  const std::vector<std::string> expected = {"/bin/echo", "a;b", "$(touch", "x)", "|", "c"};
  EXPECT_EQ(platform::testing::StartedPrograms()[0], expected);
}

TEST_F(HyperlinkTest, AUrlLinkWithoutABrowserOpenerShowsTheUrlDialogWhichCopiesIt) {
  StartEmpty();
  Open(MakeFile("links.qel", LinkFile(1, "x")));
  // OK copies the address and leaves the dialog open, so the script needs Cancel as a second press
  // to end it, which gives the result 0.
  dialogs_.On("ID_V_URL").Press(IDOK).Press(IDCANCEL);
  FollowOn(7);
  const auto& dialog = dialogs_.Last("ID_V_URL");
  EXPECT_EQ(dialog.atInit.caption, "Verkn\xfcpfung mit URL");
  EXPECT_EQ(dialog.atInit.Text(433), "http://example.org/a b");
  EXPECT_EQ(dialog.result, 0);
  EXPECT_EQ(platform::testing::ClipboardText(), "http://example.org/a b");
  EXPECT_EQ(boxes_.Count(), 0u);
  EXPECT_EQ(Label(), "HTML URL: http://example.org/a b");
}

TEST_F(HyperlinkTest, AUrlLinkWithABrowserOpenerAsksAndOpensTheAddressAsOneWord) {
  PutBrowserOpener();
  StartEmpty();
  Open(MakeFile("links.qel", LinkFile(1, "x")));
  boxes_.Answer(IDYES);
  FollowOn(7);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_NE(boxes_.Last().text.find("http://example.org/a b"), std::string::npos);
  ASSERT_EQ(platform::testing::StartedPrograms().size(), 1u);
  // The space becomes %20, so the address stays a single argument where the program link above
  // would have been split in two.
  const std::vector<std::string> expected = {binDir_ + "/xdg-open", "http://example.org/a%20b"};
  EXPECT_EQ(platform::testing::StartedPrograms()[0], expected);
  for (const auto& d : dialogs_.Opened()) EXPECT_NE(d.templateName, "ID_V_URL");
  // Declined, the address is shown to copy instead.
  boxes_.Answer(IDNO);
  dialogs_.On("ID_V_URL").Press(IDCANCEL);
  FollowOn(7);
  // Still the one start from the accepted round, so declining started nothing.
  EXPECT_EQ(platform::testing::StartedPrograms().size(), 1u);
  EXPECT_EQ(dialogs_.Last("ID_V_URL").atInit.Text(433), "http://example.org/a b");
}

TEST_F(HyperlinkTest, TextOutsideLinksAndTheLinkStartColumnFollowNothing) {
  StartEmpty();
  const std::string path = MakeFile("mitte.qel",
                                    "file windows\nlink a kind=1 first=\"Ziel\"\n"
                                    "document\n  text \"vor Link nach\\nZiel\"\n"
                                    "  entry line=0 col=4 link=a\n  entry col=8 linkend\n"
                                    "  entry line=1 col=0 anchor=\"Ziel\"\n");
  Open(path);
  struct Case {
    BYTE column;
    bool follows;
  } cases[] = {{0, false}, {4, false}, {5, true}, {8, true}, {9, false}};
  // The link covers columns 4 to 7 and ends at 8. The caret counts as inside when the character
  // before it belongs to the link, so 5 and 8 follow while 4 and 9 do not. Clearing the history
  // each round ties a filled entry 0 to that round's jump.
  for (const Case& c : cases) {
    ClearJumpHistory();
    CaretTo(0, c.column);
    EXPECT_EQ(GetLinkAtCaret() != 0, c.follows) << int(c.column);
    EXPECT_EQ(FollowHyperlink(FrameWindow), c.follows ? 1 : 0) << int(c.column);
    EXPECT_EQ(CaretLine, c.follows ? 1 : 0) << int(c.column);
    EXPECT_EQ(JumpHistory[0].documentPos != 0, c.follows) << int(c.column);
  }
}

TEST_F(HyperlinkTest, ABackwardSelectionEndingAtTheCaretFindsTheLinkAtItsAnchor) {
  StartEmpty();
  Open(MakeFile(
      "mitte.qel",
      "file windows\nlink a kind=1 first=\"Ziel\"\n"
      "document\n  text \"vor Link nach\"\n  entry line=0 col=4 link=a\n  entry col=8 linkend\n"));
  CaretTo(0, 2);
  // The caret and the extent stay at column 2, outside the link, and only the anchor at 6 lies
  // within columns 4 to 8. Looking at the caret alone would give 0 instead of link 1.
  SelAnchorColumn = 6;
  EXPECT_EQ(GetLinkAtCaret(), 1);
}

TEST_F(HyperlinkTest, PostedLinkCommandsTakeOnlyTheirOwnStorage) {
  StartEmpty();
  Open(MakeFile("links.qel", LinkFile(1, "x")));
  const DWORD start = DocumentStartPos;
  char name[] = "hamburg";
  HyperlinkRecord forged{};
  forged.kind = HyperlinkKind::OtherFileBookmark;
  // Each command gets a pointer to this test's own variables, which the program must not take for
  // a request of its own. "hamburg" is a real bookmark, so accepting the name would show as a
  // changed DocumentStartPos.
  for (WORD id : {kCmdGoToBookmark, kCmdOtherFileBookmark, kCmdReportHere, kCmdOtherFileReport,
                  kCmdRunReportByName}) {
    SendMessage(FrameWindow, WM_COMMAND, id,
                id == kCmdGoToBookmark ? reinterpret_cast<LPARAM>(name)
                                       : reinterpret_cast<LPARAM>(&forged));
    session_.PumpUntilIdle();
  }
  EXPECT_EQ(DocumentStartPos, start);
  EXPECT_EQ(boxes_.Count(), 0u);
  EXPECT_EQ(DocWindows().size(), 1u);
}

TEST_F(HyperlinkTest, FlushInputMessagesDropsWaitingKeysAndClicks) {
  StartEmpty();
  Open(MakeFile("links.qel", LinkFile(1, "x")));
  // The messages are posted and not pumped, so all three still wait in the queue when the flush
  // runs.
  PostMessage(CurrentDocWindow, WM_KEYDOWN, VK_DOWN, 0);
  PostMessage(CurrentDocWindow, WM_LBUTTONDOWN, 0, 0);
  PostMessage(CurrentDocWindow, WM_USER + 50, 0, 0);
  FlushInputMessages();
  MSG msg;
  // The two ranges cover the keyboard messages up to 0x108 and the mouse messages up to 0x209. The
  // private message must survive, as a flush that dropped everything would lose the program's own
  // posted work.
  EXPECT_FALSE(PeekMessage(&msg, HWND(), WM_KEYDOWN, 0x108, PM_NOREMOVE));
  EXPECT_FALSE(PeekMessage(&msg, HWND(), WM_MOUSEMOVE, 0x209, PM_NOREMOVE));
  EXPECT_TRUE(PeekMessage(&msg, HWND(), WM_USER + 50, WM_USER + 50, PM_REMOVE));
}

}  // namespace
