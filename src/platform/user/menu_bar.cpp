// Menus on windows: the menu bar of a top-level window (SetMenu, GetMenu,
// DrawMenuBar), the window's system menu, LoadMenu from the program's
// resources, the layout of bars and popups, and the hooks through which
// the window manager sizes, paints and opens a window's menu bar.
#include <unordered_map>

#include "kernel.h"
#include "layer_log.h"
#include "menu_objects.h"
#include "menu_paint.h"
#include "user_internal.h"

namespace platform::menus {
namespace {

// The system menus handed out by GetSystemMenu, by window.
std::unordered_map<WORD, HMENU> gSystemMenus;

constexpr int kBarItemPadding = 7;   // left and right of a bar item's text
constexpr int kPopupTextLeft = 16;   // room for the check mark
constexpr int kPopupTextRight = 16;  // room after the text (and for a popup's arrow)
constexpr int kTabGap = 16;
constexpr int kSeparatorHeight = 8;
constexpr int kAverageCharWidth = 7;  // the system font's average width

int ItemHeight() {
  return GetSystemMetrics(SM_CYMENU);
}

void DestroyDeadSystemMenus() {
  for (auto it = gSystemMenus.begin(); it != gSystemMenus.end();) {
    if (!IsWindow(HWND(it->first))) {
      DestroyMenu(it->second);
      it = gSystemMenus.erase(it);
    } else {
      ++it;
    }
  }
}

// The standard system menu, in the texts of a German Windows 3.1. A child
// window (an MDI document) closes with Ctrl+F4 and has "Next" instead of
// the task list.
HMENU MakeSystemMenu(HWND hwnd) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return menu;
  bool child = (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) != 0;
  AppendMenu(menu, MF_STRING, SC_RESTORE, "&Wiederherstellen");
  AppendMenu(menu, MF_STRING, SC_MOVE, "&Verschieben");
  AppendMenu(menu, MF_STRING, SC_SIZE,
             "&Gr\xF6\xDF"
             "e \xE4"
             "ndern");
  AppendMenu(menu, MF_STRING, SC_MINIMIZE, "Sy&mbol");
  AppendMenu(menu, MF_STRING, SC_MAXIMIZE, "Vollb&ild");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  if (child) {
    AppendMenu(menu, MF_STRING, SC_CLOSE,
               "&Schlie\xDF"
               "en\tStrg+F4");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, SC_NEXTWINDOW,
               "N\xE4"
               "chs&tes\tStrg+F6");
  } else {
    AppendMenu(menu, MF_STRING, SC_CLOSE,
               "&Schlie\xDF"
               "en\tAlt+F4");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, SC_TASKLIST, "&Wechseln zu...\tStrg+Esc");
  }
  if (Menu* object = Find(menu)) object->sysWindow = hwnd;
  return menu;
}

int BarHeightHook(HWND, HMENU menu, int width) {
  const Menu* object = Find(menu);
  return object ? LayOutBar(*object, width).height : 0;
}

void BarClickHook(HWND hwnd, HMENU, POINT screen) {
  RunBarLoopByClick(hwnd, screen);
}
void KeyMenuHook(HWND hwnd, HMENU, int key) {
  RunBarLoopByKey(hwnd, key);
}

void DestroyMenuHook(HMENU menu) {
  // The window is going away: take the menu off it without relaying it out.
  if (Menu* object = Find(menu)) object->window = HWND();
  DestroyMenu(menu);
}

HMENU LoadClassMenuHook(HINSTANCE instance, LPCSTR name) {
  return LoadMenu(instance, name);
}

}  // namespace

void InstallMenuHooks() {
  // Checked every time: resetting the window manager (between tests)
  // drops the hooks.
  if (user::GetMenuHooks().keyMenu == KeyMenuHook) return;
  user::MenuHooks hooks;
  hooks.barHeight = BarHeightHook;
  hooks.paintBar = [](HWND hwnd, HMENU menu, HDC hdc, const RECT& bar) {
    PaintBar(hdc, menu, bar, BarHilite(hwnd));
  };
  hooks.barClick = BarClickHook;
  hooks.keyMenu = KeyMenuHook;
  hooks.destroyMenu = DestroyMenuHook;
  hooks.loadClassMenu = LoadClassMenuHook;
  user::SetMenuHooks(hooks);
}

int TextWidth(const std::string& shown) {
  return static_cast<int>(shown.size()) * kAverageCharWidth;
}

BarLayout LayOutBar(const Menu& menu, int width) {
  BarLayout layout;
  const int height = ItemHeight();
  int x = 0;
  int y = 0;
  for (const Item& item : menu.items) {
    int w = TextWidth(DisplayText(item.text)) + 2 * kBarItemPadding;
    if (x > 0 && (x + w > width || (item.flags & (MF_MENUBREAK | MF_MENUBARBREAK)))) {
      x = 0;
      y += height;
    }
    layout.items.push_back({x, y, x + w, y + height});
    x += w;
  }
  layout.height = menu.items.empty() ? height : y + height;
  return layout;
}

PopupLayout LayOutPopup(const Menu& menu) {
  PopupLayout layout;
  int textWidth = 0;
  int tabWidth = 0;
  for (const Item& item : menu.items) {
    std::string shown = DisplayText(item.text);
    std::size_t tab = shown.find('\t');
    textWidth = std::max(textWidth, TextWidth(shown.substr(0, tab)));
    if (tab != std::string::npos) tabWidth = std::max(tabWidth, TextWidth(shown.substr(tab + 1)));
  }
  layout.tabColumn = kPopupTextLeft + textWidth + kTabGap;
  int width = kPopupTextLeft + textWidth + (tabWidth ? kTabGap + tabWidth : 0) + kPopupTextRight;
  int y = 0;
  for (const Item& item : menu.items) {
    int h = (item.flags & MF_SEPARATOR) ? kSeparatorHeight : ItemHeight();
    layout.items.push_back({0, y, width, y + h});
    y += h;
  }
  layout.size = {width, y};
  return layout;
}

HMENU SystemMenuOf(HWND hwnd) {
  return GetSystemMenu(hwnd, FALSE);
}

}  // namespace platform::menus

using namespace platform::menus;
using platform::LayerLog;

BOOL SetMenu(HWND hwnd, HMENU hmenu) {
  platform::user::Window* w = platform::user::LookupWindow(hwnd, "SetMenu");
  if (!w || (w->style & WS_CHILD)) return FALSE;
  Menu* fresh = Find(hmenu);
  if (hmenu && !fresh) {
    LayerLog("SetMenu: unknown menu %u", static_cast<WORD>(hmenu));
    return FALSE;
  }
  InstallMenuHooks();
  if (Menu* old = Find(w->menu)) old->window = HWND();
  w->menu = hmenu;
  if (fresh) {
    // A menu shows on one window at a time.
    if (fresh->window && !(fresh->window == hwnd))
      if (platform::user::Window* other = platform::user::PeekWindow(fresh->window))
        other->menu = HMENU();
    fresh->window = hwnd;
  }
  platform::user::RecalcNonClient(hwnd);
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  platform::user::Window* w = platform::user::LookupWindow(hwnd, "GetMenu");
  if (!w || (w->style & WS_CHILD) || !Find(w->menu)) return HMENU();
  return w->menu;
}

// Lays the bar out again and paints it now, as it stands (with the menu
// loop's highlight while one runs).
void DrawMenuBar(HWND hwnd) {
  if (!GetMenu(hwnd)) return;
  platform::user::RecalcNonClient(hwnd);
  if (IsWindowVisible(hwnd)) SendMessage(hwnd, WM_NCPAINT, 1, 0);
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!platform::user::LookupWindow(hwnd, "GetSystemMenu")) return HMENU();
  InstallMenuHooks();
  auto it = gSystemMenus.find(static_cast<WORD>(hwnd));
  if (revert) {
    if (it != gSystemMenus.end()) {
      DestroyMenu(it->second);
      gSystemMenus.erase(it);
    }
    return HMENU();
  }
  if (it != gSystemMenus.end() && Find(it->second)) return it->second;
  DestroyDeadSystemMenus();
  HMENU menu = MakeSystemMenu(hwnd);
  if (menu) gSystemMenus[static_cast<WORD>(hwnd)] = menu;
  return menu;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU hmenu, UINT idItem, UINT hilite) {
  Place place = Locate(hmenu, idItem, hilite);
  if (!place.object) return FALSE;
  UINT& flags = place.object->items[place.pos].flags;
  flags = (flags & ~MF_HILITE) | (hilite & MF_HILITE);
  if (place.menu == GetMenu(hwnd)) DrawMenuBar(hwnd);
  return TRUE;
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
  std::optional<std::span<const BYTE>> bytes = platform::FindResourceData(instance, RT_MENU, name);
  platform::MenuTemplate decoded;
  if (!bytes || !platform::ParseMenuTemplate(*bytes, decoded)) {
    LayerLog("LoadMenu: no usable menu resource");
    return HMENU();
  }
  return BuildMenu(decoded);
}
