// Accelerators: character and virtual-key entries matched with their
// Shift/Ctrl/Alt state, the menu initialisation before a command that is
// a menu item, and a greyed item that swallows its shortcut.
#include "menu_test_support.h"

namespace {

using namespace menutest;
using platform::AccelEntry;
using platform::kMenuPopup;

const std::vector<AccelEntry> kTable = {
    {0, 3, 2200},  // Ctrl+C as a character
    {platform::kAccelVirtKey | platform::kAccelControl, VK_INSERT, 2200},
    {platform::kAccelVirtKey, VK_F3, 2440},
    {platform::kAccelVirtKey | platform::kAccelShift, VK_F3, 2400},
    {platform::kAccelVirtKey | platform::kAccelAlt, VK_HOME, 2630},
};

class AccelTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    std::vector<MenuSpec> menu = {
        {kMenuPopup, 0, "&Bearbeiten", {{0, 2200, "&Kopieren\tStrg+C"}, {0, 2440, "Suche"}}}};
    instance_ = platform::testing::AddResourceModule(
        ResourceImage({{4, "Noctil", MenuBody(menu)}, {9, "Noctil", AcceleratorBody(kTable)}}));
    ASSERT_TRUE(instance_);
    table_ = LoadAccelerators(instance_, "Noctil");
    ASSERT_TRUE(table_);
  }
  void TearDown() override {
    DestroyAcceleratorTable(table_);
    platform::testing::RemoveResourceModule(instance_);
    UserTest::TearDown();
  }

  // Feeds keys through the queue and runs the program's main-loop order:
  // the accelerators first, then TranslateMessage and DispatchMessage.
  void Keys(const std::vector<std::pair<int, bool>>& keys) {
    for (auto [vk, down] : keys) platform::user::InjectKey(vk, down);
    MSG msg;
    for (int guard = 0; guard < 1000 && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE); ++guard) {
      if (TranslateAccelerator(frame_, table_, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }

  std::vector<WPARAM> Commands() {
    std::vector<WPARAM> ids;
    for (const Seen& s : Messages(WM_COMMAND)) {
      EXPECT_EQ(s.lParam, MAKELPARAM(0, 1));
      ids.push_back(s.wParam);
    }
    return ids;
  }

  HINSTANCE instance_;
  HACCEL table_;
  HWND frame_;
};

TEST_F(AccelTest, KeysBecomeCommandsWithExactModifiers) {
  frame_ = MakeWindow("Frame");
  SetFocus(frame_);
  Keys({{VK_F3, true}, {VK_F3, false}});
  Keys({{VK_SHIFT, true}, {VK_F3, true}, {VK_F3, false}, {VK_SHIFT, false}});
  Keys({{VK_CONTROL, true}, {'C', true}, {'C', false}, {VK_CONTROL, false}});
  Keys({{VK_CONTROL, true}, {VK_INSERT, true}, {VK_INSERT, false}, {VK_CONTROL, false}});
  Keys({{VK_MENU, true}, {VK_HOME, true}, {VK_HOME, false}, {VK_MENU, false}});
  // Ctrl+F3 has no entry, and plain C gives a character of its own.
  Keys({{VK_CONTROL, true}, {VK_F3, true}, {VK_F3, false}, {VK_CONTROL, false}});
  Keys({{'C', true}, {'C', false}});
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{2440, 2400, 2200, 2200, 2630}));
  // The Ctrl+C character was taken by the table and never reached the window.
  for (const Seen& s : Messages(WM_CHAR)) EXPECT_NE(s.wParam, 3);
}

TEST_F(AccelTest, GreyedMenuItemSwallowsItsShortcut) {
  HMENU bar = LoadMenu(instance_, "Noctil");
  frame_ = MakeWindow("Frame", bar);
  SetFocus(frame_);
  bool haveSelection = false;
  CurrentHandler() = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
    if (message == WM_INITMENU)
      EnableMenuItem(HMENU(static_cast<WORD>(wParam)), 2200,
                     haveSelection ? MF_ENABLED : MF_GRAYED);
    return false;
  };
  Keys({{VK_CONTROL, true}, {'C', true}, {'C', false}, {VK_CONTROL, false}});
  EXPECT_TRUE(Commands().empty());
  int init = IndexOf(WM_INITMENU);
  ASSERT_GE(init, 0);
  EXPECT_EQ(Log()[init].wParam, static_cast<WORD>(bar));
  int popup = IndexOf(WM_INITMENUPOPUP, init);
  ASSERT_GT(popup, init);
  EXPECT_EQ(Log()[popup].wParam, static_cast<WORD>(GetSubMenu(bar, 0)));

  haveSelection = true;
  Keys({{VK_CONTROL, true}, {'C', true}, {'C', false}, {VK_CONTROL, false}});
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{2200}));

  // Without a menu bar every shortcut sends its command.
  Log().clear();
  haveSelection = false;
  SetMenu(frame_, HMENU());
  Keys({{VK_CONTROL, true}, {'C', true}, {'C', false}, {VK_CONTROL, false}});
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{2200}));
  EXPECT_EQ(IndexOf(WM_INITMENU), -1);
  DestroyMenu(bar);
}

TEST_F(AccelTest, DeadTableOrWindowTranslatesNothing) {
  frame_ = MakeWindow("Frame");
  MSG msg{frame_, WM_KEYDOWN, VK_F3, 0, 0, {0, 0}};
  EXPECT_EQ(TranslateAccelerator(frame_, HACCEL(WORD(0xFFF0)), &msg), 0);
  EXPECT_EQ(TranslateAccelerator(HWND(WORD(0xFFF0)), table_, &msg), 0);
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
