// Menus: the item API over a menu loaded from a resource, menus on
// windows, and the menu loop (WM_INITMENU, WM_INITMENUPOPUP,
// WM_MENUSELECT, WM_ENTERIDLE with a posted Enter, the message filter,
// TrackPopupMenu, a Throw through the loop).
#include <cstring>

#include "menu_test_support.h"

namespace {

using namespace menutest;
using platform::kMenuPopup;
using platform::kMenuSeparator;

const std::vector<MenuSpec> kDocumentMenu = {
    {kMenuPopup,
     0,
     "&Datei",
     {{0, 1200, "\xD6&ffnen...\tStrg+O"},
      {kMenuSeparator, 0, ""},
      {kMenuPopup,
       0,
       "&Export",
       {{0, 1901, "&Aktuelles Dokument..."}, {0, 1902, "&Gesamte Datei..."}}},
      {0, 1940, "&Beenden\tAlt+F4"}}},
    {kMenuPopup,
     0,
     "&Bearbeiten",
     {{0, 2200, "&Kopieren\tStrg+C"}, {kMenuSeparator, 0, ""}, {0, 2301, "&Alles markieren"}}},
};

class MenuTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    std::vector<BYTE> image = ResourceImage(
        {{4, "Noctil", MenuBody(kDocumentMenu)}, {4, "Broken", {3, 0, 0x10, 0, 0, 0, 'X'}}});
    instance_ = platform::testing::AddResourceModule(image);
    ASSERT_TRUE(instance_);
  }
  void TearDown() override {
    platform::testing::RemoveResourceModule(instance_);
    UserTest::TearDown();
  }
  HINSTANCE instance_;
};

TEST_F(MenuTest, LoadedMenuAnswersTheItemCalls) {
  int before = platform::testing::LiveMenuCount();
  HMENU bar = LoadMenu(instance_, "noctil");
  ASSERT_TRUE(bar);
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_TRUE(file);
  EXPECT_FALSE(GetSubMenu(bar, 8));  // a missing position gives 0
  EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuItemID(file, 0), 1200u);
  EXPECT_EQ(GetMenuItemID(file, 1), 0u);

  // By command the search goes into nested popups.
  EXPECT_EQ(GetMenuState(bar, 1902, MF_BYCOMMAND), MF_ENABLED);
  EXPECT_EQ(GetMenuState(bar, 4711, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), (4u << 8) | MF_POPUP);
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), MF_SEPARATOR);

  EXPECT_EQ(EnableMenuItem(bar, 2200, MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(bar, 2200, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(bar, 4711, MF_GRAYED), -1);
  EXPECT_EQ(CheckMenuItem(bar, 1901, MF_CHECKED), static_cast<BOOL>(MF_UNCHECKED));
  EXPECT_EQ(GetMenuState(bar, 1901, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(bar, 1901, MF_UNCHECKED), static_cast<BOOL>(MF_CHECKED));
  EXPECT_EQ(EnableMenuItem(bar, 1, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);

  char text[64];
  EXPECT_EQ(GetMenuString(bar, 1200, text, sizeof text, MF_BYCOMMAND), 17);
  EXPECT_STREQ(text, "\xD6&ffnen...\tStrg+O");
  std::strcpy(text, "stale");
  EXPECT_EQ(GetMenuString(bar, 4711, text, sizeof text, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(GetMenuString(bar, 1200, text, 5, MF_BYCOMMAND), 4);
  EXPECT_STREQ(text, "\xD6&ff");

  ASSERT_TRUE(ModifyMenu(bar, 1940, MF_BYCOMMAND | MF_STRING, 1940, "&1 C:\\A.QEL"));
  GetMenuString(bar, 1940, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&1 C:\\A.QEL");

  // Deleting the "&Export" item destroys its popup; removing keeps it.
  int withExport = platform::testing::LiveMenuCount();
  HMENU exportMenu = GetSubMenu(file, 2);
  ASSERT_TRUE(DeleteMenu(file, 2, MF_BYPOSITION));
  EXPECT_EQ(platform::testing::LiveMenuCount(), withExport - 1);
  EXPECT_EQ(GetMenuItemCount(exportMenu), -1);
  HMENU edit = GetSubMenu(bar, 1);
  ASSERT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemCount(edit), 3);
  EXPECT_TRUE(DestroyMenu(edit));

  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(DestroyMenu(bar));
  EXPECT_EQ(platform::testing::LiveMenuCount(), before);
}

TEST_F(MenuTest, DamagedOrMissingResourceGivesNoMenu) {
  int before = platform::testing::LiveMenuCount();
  EXPECT_FALSE(LoadMenu(instance_, "Broken"));
  EXPECT_FALSE(LoadMenu(instance_, "Absent"));
  EXPECT_EQ(platform::testing::LiveMenuCount(), before);
}

TEST_F(MenuTest, MenusBuiltInCode) {
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(popup, MF_STRING, 10, "&Eins"));
  ASSERT_TRUE(AppendMenu(popup, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(InsertMenu(popup, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, 9, "&Null"));
  ASSERT_TRUE(InsertMenu(popup, 10, MF_BYCOMMAND | MF_STRING, 11, "&Vor Eins"));
  ASSERT_TRUE(AppendMenu(bar, MF_POPUP, static_cast<WORD>(popup), "&Men\xFC"));
  EXPECT_FALSE(AppendMenu(bar, MF_POPUP, 0xFFF0, "no such popup"));
  std::vector<UINT> ids;
  for (const auto& item : platform::testing::MenuItems(popup)) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<UINT>{9, 11, 10, 0}));
  EXPECT_EQ(GetMenuState(bar, static_cast<WORD>(popup), MF_BYCOMMAND) & MF_POPUP, MF_POPUP);
  EXPECT_EQ(GetSubMenu(bar, 0), popup);
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_EQ(GetMenuItemCount(popup), -1);
}

TEST_F(MenuTest, WindowMenuAndSystemMenu) {
  HMENU bar = LoadMenu(instance_, "Noctil");
  HWND frame = MakeWindow("Frame", bar);
  ASSERT_TRUE(frame);
  EXPECT_EQ(GetMenu(frame), bar);
  RECT withMenu;
  GetClientRect(frame, &withMenu);
  ASSERT_TRUE(SetMenu(frame, HMENU()));
  EXPECT_FALSE(GetMenu(frame));
  RECT without;
  GetClientRect(frame, &without);
  EXPECT_EQ(without.bottom - withMenu.bottom, GetSystemMetrics(SM_CYMENU));
  ASSERT_TRUE(SetMenu(frame, bar));

  HMENU system = GetSystemMenu(frame, FALSE);
  ASSERT_TRUE(system);
  EXPECT_EQ(GetSystemMenu(frame, FALSE), system);
  EXPECT_NE(GetMenuState(system, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_NE(GetMenuState(system, SC_TASKLIST, MF_BYCOMMAND), static_cast<UINT>(-1));

  // The window's menu goes with the window.
  int live = platform::testing::LiveMenuCount();
  DestroyWindow(frame);
  EXPECT_EQ(GetMenuItemCount(bar), -1);
  EXPECT_LT(platform::testing::LiveMenuCount(), live);
}

// The menu loop as the program's F1 help drives it: the frame sees
// WM_ENTERIDLE(MSGF_MENU) while the menu is open and posts itself a
// WM_KEYDOWN VK_RETURN, which chooses the highlighted item.
TEST_F(MenuTest, EnterPostedFromEnterIdleChoosesHighlightedItem) {
  HMENU bar = LoadMenu(instance_, "Noctil");
  HWND frame = MakeWindow("Frame", bar);
  HMENU file = GetSubMenu(bar, 0);
  int idles = 0;
  CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU && idles++ == 0) {
      EXPECT_TRUE(platform::InMenuLoop());
      EXPECT_EQ(platform::testing::HighlightedMenu(), file);
      EXPECT_EQ(platform::testing::HighlightedMenuPosition(), 0);
      PostMessage(hwnd, WM_KEYDOWN, VK_RETURN, 1);
    }
    return false;
  };
  SendMessage(frame, WM_SYSCOMMAND, SC_KEYMENU, 'd');
  EXPECT_FALSE(platform::InMenuLoop());
  EXPECT_GE(idles, 1);

  int init = IndexOf(WM_INITMENU);
  int popup = IndexOf(WM_INITMENUPOPUP);
  ASSERT_GE(init, 0);
  ASSERT_GT(popup, init);
  EXPECT_EQ(Log()[init].wParam, static_cast<WORD>(bar));
  EXPECT_EQ(Log()[popup].wParam, static_cast<WORD>(file));
  EXPECT_EQ(Log()[popup].lParam, MAKELPARAM(0, 0));

  std::vector<Seen> selects = Messages(WM_MENUSELECT);
  ASSERT_GE(selects.size(), 3u);
  EXPECT_EQ(selects[0].wParam, static_cast<WORD>(file));
  EXPECT_TRUE(LOWORD(selects[0].lParam) & MF_POPUP);
  EXPECT_EQ(HIWORD(selects[0].lParam), static_cast<WORD>(bar));
  EXPECT_EQ(selects[1].wParam, 1200);
  EXPECT_EQ(HIWORD(selects[1].lParam), static_cast<WORD>(file));
  EXPECT_EQ(selects.back().wParam, 0);
  EXPECT_EQ(selects.back().lParam, MAKELPARAM(0xFFFF, 0));

  // The command is posted: it arrives once the program's loop runs again.
  EXPECT_TRUE(Messages(WM_COMMAND).empty());
  Pump();
  std::vector<Seen> commands = Messages(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, 1200);
  EXPECT_EQ(commands[0].lParam, 0);
}

TEST_F(MenuTest, KeyboardWalksThePopupAndSkipsGreyedItems) {
  HMENU bar = LoadMenu(instance_, "Noctil");
  HWND frame = MakeWindow("Frame", bar);
  EnableMenuItem(bar, 2200, MF_GRAYED);
  std::vector<WPARAM> keys = {VK_RIGHT, VK_RETURN, VK_DOWN, VK_DOWN, VK_RETURN};
  std::size_t next = 0;
  CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU) {
      if (next < keys.size())
        PostMessage(hwnd, WM_KEYDOWN, keys[next++], 1);
      else
        PostMessage(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
    }
    return false;
  };
  // Bare Alt: the first bar item is highlighted, no popup is open. Right
  // moves to "&Bearbeiten", Enter opens it on its first (greyed) item,
  // where Enter does nothing; Down skips the separator, Down wraps back to
  // 2200, Enter again does nothing; Esc twice leaves the menu.
  SendMessage(frame, WM_SYSCOMMAND, SC_KEYMENU, 0);
  Pump();
  EXPECT_FALSE(platform::InMenuLoop());
  EXPECT_TRUE(Messages(WM_COMMAND).empty());
  bool sawSelectAll = false;
  for (const Seen& s : Messages(WM_MENUSELECT)) sawSelectAll |= s.wParam == 2301;
  EXPECT_TRUE(sawSelectAll);
}

TEST_F(MenuTest, MnemonicChoosesAndMessageFilterSeesMenuCode) {
  HMENU bar = LoadMenu(instance_, "Noctil");
  HWND frame = MakeWindow("Frame", bar);
  static std::vector<int> codes;
  codes.clear();
  HHOOK hook = SetWindowsHookEx(
      WH_MSGFILTER,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        codes.push_back(code);
        return CallNextHookEx(HHOOK(), code, wParam, lParam);
      },
      HINSTANCE(), HTASK());
  bool posted = false;
  CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU && !posted) {
      posted = true;
      PostMessage(hwnd, WM_CHAR, 'a', 1);  // "&Alles markieren"
    }
    return false;
  };
  SendMessage(frame, WM_SYSCOMMAND, SC_KEYMENU, 'B');
  UnhookWindowsHookEx(hook);
  Pump();
  std::vector<Seen> commands = Messages(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, 2301);
  ASSERT_FALSE(codes.empty());
  for (int code : codes) EXPECT_EQ(code, MSGF_MENU);
}

TEST_F(MenuTest, TrackPopupMenuInitialisesThenPostsTheCommand) {
  HMENU bar = LoadMenu(instance_, "Noctil");
  HWND frame = MakeWindow("Frame");
  HMENU edit = GetSubMenu(bar, 1);
  std::vector<WPARAM> keys = {VK_DOWN, VK_DOWN, VK_RETURN};
  std::size_t next = 0;
  CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU && next < keys.size())
      PostMessage(hwnd, WM_KEYDOWN, keys[next++], 1);
    return false;
  };
  EXPECT_TRUE(TrackPopupMenu(edit, TPM_LEFTALIGN | TPM_LEFTBUTTON, 100, 100, 0, frame, nullptr));
  int init = IndexOf(WM_INITMENU);
  int popup = IndexOf(WM_INITMENUPOPUP);
  ASSERT_GE(init, 0);
  ASSERT_GT(popup, init);
  EXPECT_EQ(Log()[init].wParam, static_cast<WORD>(edit));
  EXPECT_EQ(Log()[popup].wParam, static_cast<WORD>(edit));
  Pump();
  std::vector<Seen> commands = Messages(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, 2301);
  DestroyMenu(bar);
}

// The pixels of the frame above its client area, row by row: the caption
// (rows [0, captionRows)) and the menu bar below it.
struct FrameTop {
  std::vector<COLORREF> caption;
  std::vector<COLORREF> bar;
};

FrameTop ReadFrameTop(HWND frame) {
  RECT window;
  GetWindowRect(frame, &window);
  POINT client{0, 0};
  ClientToScreen(frame, &client);
  const int clientTop = client.y - window.top;
  const int barTop = clientTop - GetSystemMetrics(SM_CYMENU);
  FrameTop top;
  HDC dc = GetWindowDC(frame);
  for (int y = 0; y < clientTop; ++y)
    for (int x = 0; x < window.right - window.left; ++x)
      (y < barTop ? top.caption : top.bar).push_back(GetPixel(dc, x, y));
  ReleaseDC(frame, dc);
  return top;
}

// Keys as the keyboard gives them: down and up, with Alt held for some.
void Press(int vk, bool withAlt = false) {
  if (withAlt) platform::user::InjectKey(VK_MENU, true);
  platform::user::InjectKey(vk, true);
  platform::user::InjectKey(vk, false);
  if (withAlt) platform::user::InjectKey(VK_MENU, false);
}

// While a menu of the bar is open the frame stays the active window: the
// popup is never activated (not even when the desktop focuses it), the
// caption stays as it was, the keyboard drives the menu, and a quit
// request reaches the frame. Alt+D opens "Datei", Esc closes the popup
// and leaves its title highlighted, Down opens it again, and Esc twice
// leaves menu mode. The bar shows its highlight while the menu is open and
// loses it when a command is chosen or the menu is left.
TEST_F(MenuTest, MenusLeaveTheActivationAndTheKeyboardWithTheFrame) {
  HMENU bar = LoadMenu(instance_, "Noctil");
  HWND frame = MakeWindow("Frame", bar);
  HMENU file = GetSubMenu(bar, 0);
  SetActiveWindow(frame);
  Pump();
  UpdateWindow(frame);
  const FrameTop before = ReadFrameTop(frame);

  struct Step {
    HMENU menu;  // what is highlighted when the menu waits
    int position;
    bool popupOpen;
    int key;     // the key pressed next (0: none, the test ends the menu)
  };
  const struct Case {
    const char* name;
    int title;  // the letter pressed with Alt
    std::vector<Step> steps;
    int command;  // the command chosen, 0 for none
  } cases[] = {
      {"Alt+D, Esc, Down, Esc, Esc",
       'D',
       {{file, 0, true, VK_ESCAPE},
        {bar, 0, false, VK_DOWN},
        {file, 0, true, VK_ESCAPE},
        {bar, 0, false, VK_ESCAPE}},
       0},
      {"Alt+D, Enter", 'D', {{file, 0, true, VK_RETURN}}, 1200},
      {"Alt+B, Right, Esc, Esc",
       'B',
       {{GetSubMenu(bar, 1), 0, true, VK_RIGHT},
        {file, 0, true, VK_ESCAPE},
        {bar, 0, false, VK_ESCAPE}},
       0},
  };
  for (const Case& c : cases) {
    Log().clear();
    std::size_t step = 0;
    bool closeSeen = false;
    CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
      if (message == WM_CLOSE && hwnd == frame) closeSeen = true;
      if (message == WM_CLOSE) return true;
      if (message != WM_ENTERIDLE || wParam != MSGF_MENU || step >= c.steps.size()) return false;
      const Step& s = c.steps[step++];
      EXPECT_EQ(platform::testing::HighlightedMenu(), s.menu) << c.name << " step " << step;
      EXPECT_EQ(platform::testing::HighlightedMenuPosition(), s.position) << c.name << " step " << step;
      HWND popup(static_cast<WORD>(lParam));
      EXPECT_EQ(popup != frame, s.popupOpen) << c.name << " step " << step;
      if (popup != frame) {
        // A desktop that focuses the popup does not move the activation.
        SetActiveWindow(popup);
        EXPECT_EQ(GetActiveWindow(), frame) << c.name;
      }
      EXPECT_EQ(GetActiveWindow(), frame) << c.name;
      EXPECT_EQ(GetFocus(), frame) << c.name;
      const FrameTop now = ReadFrameTop(frame);
      EXPECT_EQ(now.caption, before.caption) << c.name << ": the caption stays active";
      EXPECT_NE(now.bar, before.bar) << c.name << ": the bar shows its highlight";
      if (step == 1) PostMessage(frame, WM_CLOSE, 0, 0);
      Press(s.key);
      return false;
    };
    Press(c.title, true);
    Pump();
    EXPECT_FALSE(platform::InMenuLoop()) << c.name;
    EXPECT_EQ(step, c.steps.size()) << c.name;
    EXPECT_TRUE(closeSeen) << c.name << ": the quit request reached the frame";
    for (const Seen& s : Log())
      if (s.hwnd == frame && s.message == WM_NCACTIVATE) ADD_FAILURE() << c.name << ": WM_NCACTIVATE";
    std::vector<Seen> commands = Messages(WM_COMMAND);
    if (c.command) {
      ASSERT_EQ(commands.size(), 1u) << c.name;
      EXPECT_EQ(commands[0].wParam, c.command) << c.name;
    } else {
      EXPECT_TRUE(commands.empty()) << c.name;
    }
    EXPECT_EQ(ReadFrameTop(frame).bar, before.bar) << c.name << ": no highlight is left";
    EXPECT_EQ(GetActiveWindow(), frame) << c.name;
  }
  CurrentHandler() = nullptr;
  DestroyWindow(frame);
}

TEST_F(MenuTest, ThrowThroughTheMenuLoopLeavesNoLoopBehind) {
  HMENU bar = LoadMenu(instance_, "Noctil");
  HWND frame = MakeWindow("Frame");
  HMENU edit = GetSubMenu(bar, 1);
  CATCHBUF recovery{};
  HWND popupWindow;
  CurrentHandler() = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU) {
      popupWindow = HWND(LOWORD(lParam));
      Throw(recovery, 5);
    }
    return false;
  };
  int value = 0;
  if (Catch(recovery) == 0) {
    try {
      TrackPopupMenu(edit, TPM_LEFTBUTTON, 50, 50, 0, frame, nullptr);
    } catch (const platform::ThrowSignal& signal) {
      value = signal.Value();
    }
  }
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(platform::InMenuLoop());
  ASSERT_TRUE(popupWindow);
  EXPECT_FALSE(IsWindow(popupWindow));

  // The next menu runs normally.
  CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU) PostMessage(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
    return false;
  };
  EXPECT_TRUE(TrackPopupMenu(edit, TPM_LEFTBUTTON, 50, 50, 0, frame, nullptr));
  EXPECT_FALSE(platform::InMenuLoop());
  DestroyMenu(bar);
}

}  // namespace
