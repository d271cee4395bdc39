// The frame window and the font lists: the children's layout, the menu
// states when a menu opens, F1 and help mode on menus and borders, the
// saved frame rectangle, the small helpers, the document window's scroll
// ranges, and the face table the font enumeration fills.
#include <gtest/gtest.h>

#include <cstring>

#include "shell/command_table.h"
#include "shell/fonts.h"
#include "shell/open_document.h"
#include "shell/querybar.h"
#include "shell/settings.h"
#include "shell/toolbar.h"
#include "view/find_dialog.h"
#include "shell_program_support.h"

namespace {

using platform::testing::WinHelpRecords;

class FrameWindowTest : public shelltest::ProgramSession {
 protected:
  // Gives the child's rectangle in the frame's client coordinates. GetWindowRect reports screen
  // positions, so the top left corner is converted and the unchanged width and height are added to
  // it.
  RECT ChildRect(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    POINT tl{r.left, r.top};
    ScreenToClient(FrameWindow, &tl);
    return RECT{tl.x, tl.y, tl.x + r.right - r.left, tl.y + r.bottom - r.top};
  }
};

TEST_F(FrameWindowTest, WithoutTheToolbarTheQueryBarStartsAboveTheClientAndTheMdiClientOverlapsIt) {
  // Written before Start, because the program reads these settings while it starts.
  shelltest::WriteWholeFile(dir_.PathOf("ZADEVOZ.INI"), "[Noctil]\r\nTool Bar=0\r\nStatus Bar=0\r\n");
  ASSERT_EQ(Start(), 1);
  RECT client{};
  GetClientRect(FrameWindow, &client);
  // Called directly with the client size packed as in WM_SIZE, so the layout is computed for
  // exactly the size the checks below use.
  LayoutFrameChildren(FrameWindow, 0, MAKELPARAM(client.right, client.bottom));
  RECT bar = ChildRect(QueryBarWindow);
  RECT mdi = ChildRect(MdiClient);
  int qh = bar.bottom - bar.top;
  EXPECT_EQ(bar.top, -1);
  EXPECT_EQ(bar.left, 0);
  EXPECT_EQ(bar.right, client.right);
  // With a query bar 30 high, the bar runs from -1 to 29 and the MDI client starts at 28, one
  // pixel over the bar's lower edge. Its height is then the client height less 27, so it ends one
  // pixel below the frame's client area.
  EXPECT_EQ(mdi.top, -1 + qh - 1);
  EXPECT_EQ(mdi.bottom - mdi.top, client.bottom + 1 - qh + 1 + 1);
  EXPECT_FALSE(IsWindowVisible(ToolbarWindow));
}

TEST_F(FrameWindowTest, WithTheToolbarTheQueryBarFollowsItsFirstRow) {
  ASSERT_EQ(Start(), 1);
  RECT client{};
  GetClientRect(FrameWindow, &client);
  LayoutFrameChildren(FrameWindow, 0, MAKELPARAM(client.right, client.bottom));
  EXPECT_EQ(ChildRect(QueryBarWindow).top, 27);
  RECT tool = ChildRect(ToolbarWindow);
  // This is the height of the whole toolbar window; the query bar's top of 27 depends on the first
  // row alone.
  EXPECT_EQ(tool.bottom - tool.top, 55);
  RECT status = ChildRect(StatusLineWindow);
  EXPECT_EQ(status.bottom, client.bottom);
}

TEST_F(FrameWindowTest, OpeningAMenuGreysWhatTheSelectionDoesNotAllow) {
  std::string path = MakeFile("a.qel", shelltest::kTwoDocuments);
  ASSERT_EQ(Start(), 1);
  // No document window is open yet, so there is no selection, and both commands must be greyed
  // whatever the menu holds.
  SendMessage(FrameWindow, WM_INITMENU, static_cast<WPARAM>(NoDocumentMenu.Value()), 0);
  EXPECT_EQ(ToolbarButtonState(2200), kButtonDisabled);
  EXPECT_EQ(ToolbarButtonState(4363), kButtonDisabled);

  OpenDocumentByPath(FrameWindow, path.c_str());
  session_.PumpUntilIdle();
  HMENU menu = GetMenu(FrameWindow);
  // copy stands for 2200, marked for 1906, and hyper for the three commands that need a selection
  // within a single line: 4363, 4362 and 2440.
  struct Case {
    int anchorLine, anchorColumn, extentLine, extentColumn;
    bool copy, hyper, marked;
  };
  for (Case c : {Case{0, 2, 0, 2, false, false, false}, Case{0, 2, 1, 1, true, false, true},
                 Case{0, 5, 0, 2, true, true, true}}) {
    SelAnchorLine = c.anchorLine;
    SelAnchorColumn = static_cast<BYTE>(c.anchorColumn);
    SelExtentLine = c.extentLine;
    SelExtentColumn = static_cast<BYTE>(c.extentColumn);
    SendMessage(FrameWindow, WM_INITMENU, static_cast<WPARAM>(menu.Value()), 0);
    EXPECT_EQ(!(GetMenuState(menu, 2200, MF_BYCOMMAND) & MF_GRAYED), c.copy) << c.extentLine;
    EXPECT_EQ(!(GetMenuState(menu, 4363, MF_BYCOMMAND) & MF_GRAYED), c.hyper) << c.extentLine;
    EXPECT_EQ(!(GetMenuState(menu, 4362, MF_BYCOMMAND) & MF_GRAYED), c.hyper) << c.extentLine;
    EXPECT_EQ(!(GetMenuState(menu, 2440, MF_BYCOMMAND) & MF_GRAYED), c.hyper) << c.extentLine;
    EXPECT_EQ(!(GetMenuState(menu, 1906, MF_BYCOMMAND) & MF_GRAYED), c.marked) << c.extentLine;
  }
  // Without a selection, repeat find follows the stored find text.
  SelAnchorLine = SelExtentLine = 0;
  // With anchor and extent equal again, 2440 can be enabled only by FindWhatText. That text was
  // empty during the cases above, so there the selection alone decided.
  SelAnchorColumn = SelExtentColumn = 0;
  lstrcpyn(FindWhatText, "Zeile", kFindWhatSize);
  SendMessage(FrameWindow, WM_INITMENU, static_cast<WPARAM>(menu.Value()), 0);
  EXPECT_FALSE(GetMenuState(menu, 2440, MF_BYCOMMAND) & MF_GRAYED);
  FindWhatText[0] = 0;
  SendMessage(FrameWindow, WM_INITMENU, static_cast<WPARAM>(menu.Value()), 0);
  EXPECT_TRUE(GetMenuState(menu, 2440, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(FrameWindowTest, HelpModeClicksOnTheBordersOpenTheirTopicsAndEndHelpMode) {
  std::string path = MakeFile("a.qel", shelltest::kTwoDocuments);
  ASSERT_EQ(Start(path), 1);
  // The topics are opened through the help file, so a missing path is reported here and not as a
  // wrong record count further down.
  ASSERT_TRUE(HelpFilePath[0]);
  struct Case {
    HWND window;
    int hit;
    LONG_PTR context;
  };
  // The topic depends on the part that was hit, not on the window: a caption gives 306 on the
  // frame and on the document window, and HTBOTTOMRIGHT and HTLEFT both count as the sizing border
  // with 307.
  for (Case c : {Case{FrameWindow, HTCAPTION, 306}, Case{FrameWindow, HTREDUCE, 302},
                 Case{FrameWindow, HTZOOM, 301}, Case{FrameWindow, HTSYSMENU, 305},
                 Case{FrameWindow, HTBOTTOMRIGHT, 307}, Case{CurrentDocWindow, HTCAPTION, 306},
                 Case{CurrentDocWindow, HTLEFT, 307}}) {
    platform::testing::ClearWinHelpRecords();
    // Set again in each round because the click ends help mode. The menu check is set by hand to
    // match, so that its removal can be seen.
    HelpMode = 1;
    CheckMenuItem(GetMenu(FrameWindow), 8205, MF_BYCOMMAND | MF_CHECKED);
    SendMessage(c.window, WM_NCLBUTTONDOWN, static_cast<WPARAM>(c.hit), 0);
    ASSERT_EQ(WinHelpRecords().size(), 1u) << c.hit;
    EXPECT_EQ(WinHelpRecords()[0].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(WinHelpRecords()[0].data, c.context) << c.hit;
    EXPECT_EQ(HelpMode, 0);
    EXPECT_FALSE(GetMenuState(GetMenu(FrameWindow), 8205, MF_BYCOMMAND) & MF_CHECKED);
  }
  platform::testing::ClearWinHelpRecords();
  // Help mode was ended by the last case, so the same click on the caption must now open nothing.
  SendMessage(FrameWindow, WM_NCLBUTTONDOWN, HTCAPTION, 0);
  EXPECT_TRUE(WinHelpRecords().empty());
}

TEST_F(FrameWindowTest, F1OnMenusOpensTheTopicOfTheItemOrPopupAndNothingForAGreyedItem) {
  std::string path = MakeFile("a.qel", shelltest::kTwoDocuments);
  // A window that is not maximised keeps its system menu out of the bar.
  shelltest::WriteWholeFile(dir_.PathOf("ZADEVOZ.INI"), "[Noctil]\r\nMax File On Start=0\r\n");
  ASSERT_EQ(Start(path), 1);
  HMENU menu = GetMenu(FrameWindow);
  platform::testing::ClearWinHelpRecords();
  // The popup "A&nsicht" at position 2.
  HighlightedMenuItem = GetSubMenu(menu, 2).Value();
  // HighlightedMenuItem holds either a popup's handle value or a command id, and ShowMenuItemHelp
  // has to tell them apart. A popup has no command to wait for, so its topic opens at once.
  ShowMenuItemHelp();
  ASSERT_EQ(WinHelpRecords().size(), 1u);
  EXPECT_EQ(WinHelpRecords()[0].data, 3000);

  // The nested popup "&Export" gives the contents.
  platform::testing::ClearWinHelpRecords();
  HMENU file = GetSubMenu(menu, 0);
  HMENU exportPopup;
  // GetSubMenu gives null for an item without a popup, so the loop stops at the first item of the
  // file menu that has one.
  for (int i = 0; i < GetMenuItemCount(file) && !exportPopup; ++i) exportPopup = GetSubMenu(file, i);
  ASSERT_TRUE(exportPopup);
  HighlightedMenuItem = exportPopup.Value();
  ShowMenuItemHelp();
  ASSERT_EQ(WinHelpRecords().size(), 1u);
  EXPECT_EQ(WinHelpRecords()[0].command, static_cast<UINT>(HELP_INDEX));

  // A greyed item in "&Export" leaves nothing pending.
  platform::testing::ClearWinHelpRecords();
  EnableMenuItem(menu, 1906, MF_BYCOMMAND | MF_GRAYED);
  HighlightedMenuItem = 1906;
  // Set to 1 beforehand so that the check for 0 proves the greyed item cleared it.
  MenuHelpPending = 1;
  ShowMenuItemHelp();
  EXPECT_EQ(MenuHelpPending, 0);
  EXPECT_TRUE(WinHelpRecords().empty());

  // An enabled item: the next command opens its topic and does not run.
  HighlightedMenuItem = 1940;
  // For an enabled item this call only sets MenuHelpPending. The topic opens when the WM_COMMAND
  // for the item arrives, and that also clears the flag.
  ShowMenuItemHelp();
  EXPECT_EQ(MenuHelpPending, 1);
  SendMessage(FrameWindow, WM_COMMAND, 1940, 0);
  ASSERT_EQ(WinHelpRecords().size(), 1u);
  EXPECT_EQ(WinHelpRecords()[0].data, 1940);
  // The surviving frame is the sign that 1940 itself was not carried out.
  EXPECT_TRUE(IsWindow(FrameWindow));
  EXPECT_EQ(MenuHelpPending, 0);
}

TEST_F(FrameWindowTest, TheFrameRectangleIsSavedUnlessMaximisedAndRestoredAtTheNextStart) {
  ASSERT_EQ(Start(), 1);
  // The settings store edges, not sizes: left 40 and width 500 are saved as Right=540.
  SetWindowPos(FrameWindow, HWND(), 40, 30, 500, 400, SWP_NOZORDER);
  SaveFramePlacement(FrameWindow);
  std::string settings = shelltest::ReadWholeFile(dir_.PathOf("ZADEVOZ.INI"));
  EXPECT_NE(settings.find("Window Pos Top=30"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Window Pos Right=540"), std::string::npos);
  ShowWindow(FrameWindow, SW_MAXIMIZE);
  // Gives the maximised frame a rectangle that would be noticed if it were saved. The search below
  // includes the carriage return so that a value such as 10 does not match Top=1.
  SetWindowPos(FrameWindow, HWND(), 1, 1, 10, 10, SWP_NOZORDER);
  SaveFramePlacement(FrameWindow);
  EXPECT_EQ(shelltest::ReadWholeFile(dir_.PathOf("ZADEVOZ.INI")).find("Window Pos Top=1\r"),
            std::string::npos);
  ShowWindow(FrameWindow, SW_RESTORE);
  Stop();

  // The first run is stopped before the file is replaced, so the second start sees just these
  // values. They give a width of 410 - 10 = 400 and a height of 320 - 20 = 300.
  shelltest::WriteWholeFile(dir_.PathOf("ZADEVOZ.INI"),
                            "[Noctil]\r\nWindow Pos Top=20\r\nWindow Pos Bottom=320\r\n"
                            "Window Pos Left=10\r\nWindow Pos Right=410\r\n");
  ASSERT_EQ(Start(), 1);
  RECT r{};
  GetWindowRect(FrameWindow, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(r.bottom - r.top, 300);
}

TEST_F(FrameWindowTest, TheSmallHelpersOrderCheckAndCentre) {
  ASSERT_EQ(Start(), 1);
  struct Case {
    int al, ac, el, ec, fl, ll, fc, lc;
  };
  // Each column must travel with its line instead of being sorted by itself. Anchor (3, 5) and
  // extent (1, 9) give first (1, 9) and last (3, 5), although 9 is larger than 5. On the same
  // line, as in the second case, the columns decide the order.
  for (Case c : {Case{3, 5, 1, 9, 1, 3, 9, 5}, Case{2, 7, 2, 4, 2, 2, 4, 7},
                 Case{0, 1, 4, 0, 0, 4, 1, 0}}) {
    SelAnchorLine = c.al;
    SelAnchorColumn = static_cast<BYTE>(c.ac);
    SelExtentLine = c.el;
    SelExtentColumn = static_cast<BYTE>(c.ec);
    int fl, ll;
    BYTE fc, lc;
    GetSelectionBounds(&fl, &ll, &fc, &lc);
    EXPECT_EQ(fl, c.fl);
    EXPECT_EQ(ll, c.ll);
    EXPECT_EQ(fc, c.fc);
    EXPECT_EQ(lc, c.lc);
  }
  HMENU menu = GetMenu(FrameWindow);
  ToggleMenuCheck(FrameWindow, 8205);
  EXPECT_TRUE(GetMenuState(menu, 8205, MF_BYCOMMAND) & MF_CHECKED);
  ToggleMenuCheck(FrameWindow, 8205);
  EXPECT_FALSE(GetMenuState(menu, 8205, MF_BYCOMMAND) & MF_CHECKED);
  // The menu has no item 4711; the call must simply come back.
  ToggleMenuCheck(FrameWindow, 4711);

  ASSERT_TRUE(shelltest::RegisterTestClass("CentreMe"));
  HWND popup = CreateWindow("CentreMe", "", WS_POPUP, 0, 0, 100, 60, FrameWindow, HMENU(),
                            platform::ProgramInstance(), nullptr);
  // The second argument moves the window down from the centre of the frame's client area. Half of
  // 100 and half of 60 are taken off the centre, then 5 is added to the top, and the size stays as
  // it was.
  CenterOverFrame(popup, 5);
  RECT client{}, r{};
  GetClientRect(FrameWindow, &client);
  POINT centre{client.right / 2, client.bottom / 2};
  ClientToScreen(FrameWindow, &centre);
  GetWindowRect(popup, &r);
  EXPECT_EQ(r.left, centre.x - 50);
  EXPECT_EQ(r.top, centre.y - 30 + 5);
  EXPECT_EQ(r.right - r.left, 100);
  DestroyWindow(popup);
}

TEST_F(FrameWindowTest, ANewDocumentWindowHasItsScrollRanges) {
  std::string one = MakeFile("eins.qel", "document a\n  text \"Nur eine Zeile\"\n");
  std::string two = MakeFile("zwei.qel", shelltest::kTwoDocuments);
  ASSERT_EQ(Start(one), 1);
  int lo = -1, hi = -1;
  GetScrollRange(CurrentDocWindow, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  // A file with one document has the vertical range 0 to 1. The second file has two documents, and
  // its range is 1 to 2 with the position at 1.
  EXPECT_EQ(hi, 1);
  EXPECT_EQ(GetScrollPos(CurrentDocWindow, SB_VERT), 0);
  GetScrollRange(CurrentDocWindow, SB_HORZ, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 12);
  OpenDocumentByPath(FrameWindow, two.c_str());
  session_.PumpUntilIdle();
  GetScrollRange(CurrentDocWindow, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 2);
  EXPECT_EQ(GetScrollPos(CurrentDocWindow, SB_VERT), 1);
}

// The face table, filled through the enumeration callback.
class FontListTest : public ::testing::Test {
 protected:
  // ENUMFUNC writes into FaceTable, so the table has to exist and the count has to be 0 before the
  // first face is added. The bit masks are filled here as well, before a test records or queries a
  // size.
  void SetUp() override {
    FaceTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kFaceTableSize);
    FaceCount = 0;
    FillSizeBitMasks();
  }
  void TearDown() override {
    GlobalFree(FaceTable);
    FaceTable = HGLOBAL();
    FaceCount = 0;
  }
  // The last argument of ENUMFUNC selects the pass: 0 adds a face, while Size below passes 1 to
  // add a size to a face already in the table.
  static int Face(const char* name, int type = 0) {
    LOGFONT lf{};
    lstrcpyn(lf.lfFaceName, name, sizeof lf.lfFaceName);
    lf.lfCharSet = 0;
    lf.lfPitchAndFamily = 34;
    TEXTMETRIC tm{};
    return ENUMFUNC(&lf, &tm, type, 0);
  }
  // The LOGFONT stays empty because the size pass does not identify the face by name.
  // EnumFontSizes must have been called first to choose the table entry.
  static int Size(int height, int internalLeading, int type) {
    LOGFONT lf{};
    TEXTMETRIC tm{};
    tm.tmHeight = height;
    tm.tmInternalLeading = internalLeading;
    return ENUMFUNC(&lf, &tm, type, 1);
  }
  support::HeadlessSession session_;
};

TEST_F(FontListTest, AScalableFaceListsExactlyTheFixedSizes) {
  Face("Keine Schrift A");
  EnumFontSizes(HWND(), 0);
  // 0 ends the enumeration: a scalable face receives the fixed list of sizes at once, so further
  // calls would add nothing.
  EXPECT_EQ(Size(20, 2, TRUETYPE_FONTTYPE), 0);
  FontListEntry e = FaceTableEntry(0);
  std::vector<int> sizes;
  // Goes through the whole range from 1 to 127, so a size too many fails the test just like a
  // missing one.
  for (int s = 1; s <= 127; ++s)
    if (FaceHasSize(e, s)) sizes.push_back(s);
  EXPECT_EQ(sizes, (std::vector<int>{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 40, 48,
                                     68, 127}));
}

TEST_F(FontListTest, ARasterSizeRoundsItsHalfPointUp) {
  Face("Keine Schrift B");
  EnumFontSizes(HWND(), 0);
  HDC dc = GetDC(HWND());
  int perInch = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(HWND(), dc);
  // Cells of 9.5 and 9.4 points at this resolution (internal leading 2).
  int high = static_cast<int>(9.5 * perInch / 72.0 + 0.999) + 2;
  int low = static_cast<int>(9.4 * perInch / 72.0) + 2;
  // Points are the height without internal leading, times 72, divided by the pixels per inch. At
  // 96 per inch, high is 15 and gives 13 * 72 / 96 = 9.75, which is stored as 10; low is 14 and
  // gives exactly 9.
  double highPoints = (high - 2) * 72.0 / perInch;
  double lowPoints = (low - 2) * 72.0 / perInch;
  // Whole pixels can push a value across the half point at some resolutions, so the two samples
  // are checked before anything is concluded from them.
  ASSERT_GE(highPoints - 9, 0.5);
  ASSERT_LT(lowPoints - 9, 0.5);
  EXPECT_EQ(Size(high, 2, RASTER_FONTTYPE), 1);
  EXPECT_EQ(Size(low, 2, RASTER_FONTTYPE), 2);
  FontListEntry e = FaceTableEntry(0);
  EXPECT_TRUE(FaceHasSize(e, static_cast<int>(highPoints) + 1));
  EXPECT_TRUE(FaceHasSize(e, 9));
}

TEST_F(FontListTest, TheTableHoldsAtMost250FacesAndAFaceInAnotherCaseUpdatesItsEntry) {
  EXPECT_EQ(Face("Doppelt"), 1);
  // The same name in another case must not take a second entry. The spelling that came last
  // replaces the stored one.
  EXPECT_EQ(Face("DOPPELT"), 1);
  EXPECT_STREQ(FaceTableEntry(0).faceName, "DOPPELT");
  // Adds 249 faces to the one at index 0, which fills the table. "Schrift 249" therefore ends up
  // at index 249.
  for (int i = 1; i < 250; ++i) Face(("Schrift " + std::to_string(i)).c_str());
  EXPECT_EQ(FaceCount, 250);
  // 0 stops the enumeration once the table is full, and the count and the existing entries stay as
  // they were.
  EXPECT_EQ(Face("Eine zu viel"), 0);
  EXPECT_EQ(FaceCount, 250);
  EXPECT_EQ(FindFaceIndex("Eine zu viel", 250, -1), -1);
  EXPECT_EQ(FindFaceIndex("Schrift 249", 250, -1), 249);
}

}  // namespace
