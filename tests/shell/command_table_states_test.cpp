// Command states: for each mode (no document window, a document window, a
// results window) the exact sets of enabled, greyed and checked commands
// on the menu, on the toolbar buttons and in the command table; the menu
// swap; the radio groups of CheckCommand and UncheckCommand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_table.h"
#include "shell/frame.h"
#include "shell/open_document.h"
#include "shell/querybar.h"
#include "shell/toolbar.h"
#include "store/docfile.h"
#include "support/headless_session.h"
#include "view/docwindow.h"

namespace {

using Ids = std::vector<CommandId>;

// Every window the tests create belongs to the class with this procedure, so no program code
// answers their messages and the states come from the calls a test makes itself.
LRESULT TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The offset is relative to kHeaderBufferOffset within HeaderArea and is not range-checked, so
// callers must stay inside the array.
void SetHeaderByte(std::size_t offset, BYTE value) {
  HeaderArea[kHeaderBufferOffset + offset] = value;
}

// Stores the value low byte first, one byte at a time, so odd offsets are fine: 4000 (0x0FA0) at
// offset 65 puts A0, 0F, 00, 00 into bytes 65 to 68.
void SetHeaderDword(std::size_t offset, DWORD value) {
  for (int i = 0; i < 4; ++i) SetHeaderByte(offset + i, static_cast<BYTE>(value >> (8 * i)));
}

const Ids kEmptyEnabled = {1200, 1300, 1940};
// 3326 and 3650 are left out on purpose. Without a document window 3326 keeps whatever state it
// had, and 3650 follows header byte 212, so both are checked separately.
const Ids kEmptyGreyed = {1650, 1700, 1901, 1902, 1903, 1904, 1905, 2200, 2301, 2400,
                          2440, 2610, 2620, 2630, 2640, 2698, 2658, 2659, 2695, 2696,
                          2697, 3050, 3080, 3090, 3150, 3210, 3200, 3205, 3300, 3325,
                          3075, 3100, 3250, 4363, 4362, 3355, 7100, 6450};
// Holds just the commands that are on whatever the header says. 3650, 7100, 1903 and 1905 need
// header values to be enabled, and 6450 is checked on its own because its button can also be down.
const Ids kDocumentEnabled = {1200, 1300, 1650, 1700, 1901, 1902, 1904, 1940, 2200, 2301,
                              2400, 2440, 2610, 2620, 2630, 2640, 2698, 2658, 2659, 2695,
                              2696, 2697, 3050, 3080, 3090, 3150, 3210, 3200, 3205, 3300,
                              3325, 3326, 3075, 3100, 3250, 4363, 4362, 3355};
// 2200 and 3355 appear in neither results list: with a results window their buttons are left as
// they were, which the results test proves with marker values.
const Ids kResultsEnabled = {1200, 1300, 1650, 1700, 1940, 2301,
                             2400, 2440, 2695, 2696, 2697, 4362};
const Ids kResultsGreyed = {1901, 1902, 1904, 2610, 2620, 2630, 2640, 2698, 2658,
                            2659, 3050, 3080, 3090, 3150, 3210, 3200, 3205, 3300,
                            3325, 3326, 3075, 3100, 3250, 4363, 3650};

// The shell keeps its state in globals, so the fixture puts them back to a known start for each
// test: a frame with the reduced menu, no document window, and a header that is zero except for
// byte 31.
class CommandStatesTest : public ::testing::Test {
 protected:
  // session_ is a member and therefore already constructed when this body makes its first window
  // call. The order inside matters too: the frame is created with NoDocumentMenu, so the menus are
  // loaded first, and the query bar needs the frame as its parent.
  CommandStatesTest() {
    WNDCLASS wc{};
    wc.lpfnWndProc = TestWindowProc;
    wc.hInstance = platform::ProgramInstance();
    wc.lpszClassName = "ShellStatesTest";
    RegisterClass(&wc);
    DocumentMenu = LoadMenu(platform::ProgramInstance(), "Noctil");
    NoDocumentMenu = LoadMenu(platform::ProgramInstance(), "Noctil2");
    WindowListMenu = HMENU();
    FrameWindow = CreateWindow("ShellStatesTest", "Noctil", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                               HWND(), NoDocumentMenu, platform::ProgramInstance(), nullptr);
    QueryBarWindow = CreateWindow("ShellStatesTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20,
                                  FrameWindow, HMENU(), platform::ProgramInstance(), nullptr);
    MdiClient = HWND();
    CurrentDocWindow = HWND();
    ReadOnlyWindow = 0;
    ResultsWindowFlag = 0;
    HelpMode = 0;
    FuzzyToggle = 0;
    // Must agree with the menu the frame was created with. 0 goes with NoDocumentMenu, and the
    // tests expect 1 once DocumentMenu is attached.
    DocumentMenuShown = 0;
    HeaderArea.fill(0);
    // With this byte at 1 and FuzzyToggle at 0, search buttons 6450 and 6475 are up once a
    // document window is open. The header test reverses both values and expects both buttons down.
    SetHeaderByte(31, 1);
    for (auto& e : RecentFileList) e.fill(0);
    // After this reset a button that nobody sets reads 0. The tests rely on that to recognise a
    // command that was left alone, such as 3326 without a document window or 1927 with one.
    ResetToolbarButtonStates();
    ResetSearchButtonStates();
    BuildCommandTable();
    BuildSearchButtons();
    MarkAllCommandsAvailable();
  }
  // Runs before session_ is destroyed, so the globals stop naming windows and menus before the
  // session that owns them ends.
  ~CommandStatesTest() override {
    CurrentDocWindow = HWND();
    FrameWindow = HWND();
    QueryBarWindow = HWND();
    DocumentMenu = HMENU();
    NoDocumentMenu = HMENU();
  }

  // The tests pass (1, 0) for a document file's window and (0, 1) for a results window. It only
  // sets the globals; nothing changes on the menu or the buttons until UpdateCommandStates is
  // called.
  void OpenDocumentWindow(WORD readOnly, WORD results) {
    CurrentDocWindow =
        CreateWindow("ShellStatesTest", "C:\\DATEN\\A.QEL", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200,
                     HWND(), HMENU(), platform::ProgramInstance(), nullptr);
    ReadOnlyWindow = readOnly;
    ResultsWindowFlag = results;
  }

  // Asks the menu attached to the frame at this moment, so after a swap the same id is looked up
  // in the other menu. An id without an item gives -1 as a UINT.
  static UINT MenuState(CommandId id) {
    return GetMenuState(GetMenu(FrameWindow), id, MF_BYCOMMAND);
  }

  // Enabled or greyed on the menu (where it has an item), on the toolbar
  // and in the command table.
  static void ExpectEnabled(const Ids& ids, bool enabled) {
    for (CommandId id : ids) {
      UINT state = MenuState(id);
      // The value for a missing item has all bits set and would pass for greyed, so it has to be
      // skipped. With the menu bar off, this leaves the button and the table entry as the things
      // checked.
      if (state != static_cast<UINT>(-1)) {
        EXPECT_EQ((state & MF_GRAYED) == 0, enabled) << "menu item " << id;
      }
      EXPECT_EQ(ToolbarButtonState(id), enabled ? kButtonEnabled : kButtonDisabled)
          << "button " << id;
      int index = FindCommandIndex(id);
      if (index >= 0) {
        EXPECT_EQ(CommandTable[index].available, enabled ? 1 : 0) << "entry " << id;
      }
    }
  }

  support::HeadlessSession session_;
};

TEST_F(CommandStatesTest, NoDocumentWindowKeepsTheReducedMenuAndGreysTheDocumentCommands) {
  UpdateCommandStates();
  EXPECT_EQ(GetMenu(FrameWindow), NoDocumentMenu);
  EXPECT_EQ(DocumentMenuShown, 0);
  ExpectEnabled(kEmptyEnabled, true);
  ExpectEnabled(kEmptyGreyed, false);
  EXPECT_EQ(ToolbarButtonState(3326), 0) << "3326 keeps its state";
  EXPECT_FALSE(IsWindowEnabled(QueryBarWindow));
  EXPECT_FALSE(SearchRunButtonEnabled());
  EXPECT_EQ(SearchButtonState(6450), kButtonDisabled);
  EXPECT_EQ(SearchButtonState(6475), kButtonDisabled);
  EXPECT_EQ(ToolbarButtonState(8205), kButtonUp);
  EXPECT_EQ(MenuState(8205) & MF_CHECKED, 0u);
}

// The header stays in HeaderArea without a document window, so 3650 and 1927 still depend on it.
// Setting and then clearing byte 212 shows that the states follow it both ways.
TEST_F(CommandStatesTest, NoDocumentWindowFollowsTheIndexFlagOfTheHeaderLastRead) {
  SetHeaderByte(212, 1);
  UpdateCommandStates();
  ExpectEnabled({3650}, true);
  EXPECT_EQ(ToolbarButtonState(1927), kButtonDown);
  SetHeaderByte(212, 0);
  UpdateCommandStates();
  ExpectEnabled({3650}, false);
  EXPECT_EQ(ToolbarButtonState(1927), kButtonUp);
}

TEST_F(CommandStatesTest, DocumentWindowSwapsInTheDocumentMenuWithTheRecentFiles) {
  lstrcpyn(RecentFileList[0].data(), "C:\\DATEN\\A.QEL", kRecentFilePathSize);
  OpenDocumentWindow(1, 0);
  UpdateCommandStates();
  EXPECT_EQ(GetMenu(FrameWindow), DocumentMenu);
  EXPECT_EQ(DocumentMenuShown, 1);
  char label[300];
  // Recent file slots map to ids from 1931 on: slot 0 is 1931 with the label "&1 " and its path,
  // slot 1 is 1932. An empty slot keeps its number, hence "&2 " with nothing after it.
  GetMenuString(DocumentMenu, 1931, label, sizeof label, MF_BYCOMMAND);
  EXPECT_STREQ(label, "&1 C:\\DATEN\\A.QEL");
  GetMenuString(DocumentMenu, 1932, label, sizeof label, MF_BYCOMMAND);
  EXPECT_STREQ(label, "&2 ");
  ExpectEnabled(kDocumentEnabled, true);
  ExpectEnabled({3650, 7100, 1903, 1905}, false);
  EXPECT_TRUE(IsWindowEnabled(QueryBarWindow));
  EXPECT_TRUE(SearchRunButtonEnabled());
  EXPECT_EQ(SearchButtonState(6475), kButtonUp);
  EXPECT_EQ(SearchButtonState(6450), kButtonUp);
  EXPECT_EQ(ToolbarButtonState(6450), kButtonUp);
  EXPECT_EQ(CommandTable[FindCommandIndex(6450)].available, 1);
  EXPECT_EQ(SearchCommandTable[1].available, 1);
  EXPECT_EQ(SearchCommandTable[2].available, 1);

  DestroyWindow(CurrentDocWindow);
  // The test window has no code that clears this global when it is destroyed. It must be null
  // before the update, or the program would still count a document window as open.
  CurrentDocWindow = HWND();
  UpdateCommandStates();
  EXPECT_EQ(GetMenu(FrameWindow), NoDocumentMenu);
  GetMenuString(NoDocumentMenu, 1931, label, sizeof label, MF_BYCOMMAND);
  EXPECT_STREQ(label, "&1 C:\\DATEN\\A.QEL");
  ExpectEnabled(kEmptyGreyed, false);
}

TEST_F(CommandStatesTest, DocumentWindowFollowsTheFileHeader) {
  SetHeaderByte(212, 1);
  // These two values are what turns on 7100 and 1905. With both at zero the two commands stay
  // greyed, as the neighbouring tests show.
  SetHeaderDword(65, 4000);
  SetHeaderDword(225, 5000);
  SetHeaderByte(31, 0);
  FuzzyToggle = 1;
  OpenDocumentWindow(1, 0);
  UpdateCommandStates();
  ExpectEnabled({3650, 7100, 1905}, true);
  EXPECT_EQ(MenuState(1927), static_cast<UINT>(-1)) << "1927 has no menu item";
  EXPECT_EQ(ToolbarButtonState(1927), 0) << "only the menu item of 1927 is set here";
  // A document file's window is read only, so its marked document is
  // never exported from it.
  ExpectEnabled({1903}, false);
  EXPECT_EQ(SearchButtonState(6450), kButtonDown);
  EXPECT_EQ(ToolbarButtonState(6450), kButtonDown);
  EXPECT_EQ(SearchButtonState(6475), kButtonDown);
}

TEST_F(CommandStatesTest, ResultsWindowGreysNavigationAndQueriesButKeepsPrintFindAndZoom) {
  OpenDocumentWindow(0, 1);
  // 123 and 321 are markers. If they survive the update, UpdateCommandStates did not touch these
  // two buttons, which a normal state value could not prove.
  SetToolbarButtonState(2200, 123);
  SetToolbarButtonState(3355, 321);
  UpdateCommandStates();
  EXPECT_EQ(GetMenu(FrameWindow), DocumentMenu);
  ExpectEnabled(kResultsEnabled, true);
  ExpectEnabled(kResultsGreyed, false);
  ExpectEnabled({1903, 1905, 7100}, false);
  EXPECT_EQ(ToolbarButtonState(2200), 123);
  EXPECT_EQ(ToolbarButtonState(3355), 321);
  EXPECT_TRUE(IsWindowEnabled(QueryBarWindow));
  EXPECT_TRUE(SearchRunButtonEnabled());
}

// Uses the same two header values as the document window test, but here the window is not read
// only, so 1903 is enabled along with 1905 and 7100.
TEST_F(CommandStatesTest, ResultsWindowExportsItsMarkedDocumentAndReports) {
  SetHeaderDword(225, 5000);
  SetHeaderDword(65, 4000);
  OpenDocumentWindow(0, 1);
  UpdateCommandStates();
  ExpectEnabled({1903, 1905, 7100}, true);
}

TEST_F(CommandStatesTest, HelpModeChecksItsCommand) {
  HelpMode = 1;
  UpdateCommandStates();
  EXPECT_EQ(ToolbarButtonState(8205), kButtonDown);
  EXPECT_NE(MenuState(8205) & MF_CHECKED, 0u);
  HelpMode = 0;
  // Opening a document window makes the update swap menus, so the last check below reads item 8205
  // of DocumentMenu, while the check mark above was on NoDocumentMenu.
  OpenDocumentWindow(1, 0);
  UpdateCommandStates();
  EXPECT_EQ(ToolbarButtonState(8205), kButtonUp);
  EXPECT_EQ(MenuState(8205) & MF_CHECKED, 0u);
}

// With both menu handles null the update has nothing to attach, and the frame must stay without a
// menu while the buttons and the command table are still updated.
TEST_F(CommandStatesTest, MenuBarTurnedOffStaysOff) {
  SetMenu(FrameWindow, HMENU());
  DocumentMenu = HMENU();
  NoDocumentMenu = HMENU();
  OpenDocumentWindow(1, 0);
  UpdateCommandStates();
  EXPECT_EQ(GetMenu(FrameWindow), HMENU());
  ExpectEnabled({1200, 2610}, true);
}

// 5110, 5120 and 5130 form a group. Checking 5120 takes the mark from 5110, and unchecking 5120
// changes nothing, so the group keeps a mark until another member is checked. 5251 and 5252 switch
// on and off independently.
TEST_F(CommandStatesTest, RadioGroupKeepsOneCheckMark) {
  HMENU menu = CreateMenu();
  HMENU popup = CreatePopupMenu();
  for (CommandId id : {5110, 5120, 5130, 5251, 5252}) AppendMenu(popup, MF_STRING, id, "x");
  AppendMenu(menu, MF_POPUP, popup.Value(), "Format");
  SetMenu(FrameWindow, menu);
  auto checked = [&](CommandId id) { return (MenuState(id) & MF_CHECKED) != 0; };

  CheckCommand(5110);
  CheckCommand(5120);
  EXPECT_FALSE(checked(5110));
  EXPECT_TRUE(checked(5120));
  EXPECT_FALSE(checked(5130));
  EXPECT_EQ(ToolbarButtonState(5120), kButtonDown);
  UncheckCommand(5120);
  EXPECT_TRUE(checked(5120));
  EXPECT_EQ(ToolbarButtonState(5120), kButtonDown);

  CheckCommand(5251);
  CheckCommand(5252);
  EXPECT_TRUE(checked(5251)) << "toggles are not a group";
  UncheckCommand(5251);
  EXPECT_FALSE(checked(5251));
  EXPECT_EQ(ToolbarButtonState(5251), kButtonUp);
  EXPECT_TRUE(checked(5120));
}

TEST_F(CommandStatesTest, EnableCommandWorksOnTheMenuLastFetched) {
  // EnableCommand takes no menu or window, so this call must come first to fetch the frame's menu
  // for it.
  UpdateCommandStates();
  EnableCommand(1200, 0);
  EXPECT_NE(MenuState(1200) & MF_GRAYED, 0u);
  EXPECT_EQ(CommandTable[FindCommandIndex(1200)].available, 0);
  EnableCommand(1200, 2);
  EXPECT_NE(MenuState(1200) & MF_GRAYED, 0u) << "only 1 enables";
  EnableCommand(1200, 1);
  EXPECT_EQ(MenuState(1200) & MF_GRAYED, 0u);
  EXPECT_EQ(CommandTable[FindCommandIndex(1200)].available, 1);
  EnableSearchCommand(6475, 0);
  EXPECT_EQ(SearchCommandTable[2].available, 0);
  EXPECT_EQ(SearchButtonState(6475), kButtonDisabled);
}

}  // namespace
