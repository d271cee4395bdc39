// The menu objects behind HMENU, shared by the menu files of the USER
// family (the item API, the menu bar, the menu loop, accelerators). Not
// part of the layer's interface.
#pragma once

#include <string>
#include <vector>

#include "resource_formats.h"
#include "user_menu.h"

namespace platform::menus {

// The flags an item keeps; the others only steer the call that set them.
constexpr UINT kKeptItemFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR |
                                MF_HILITE | MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP | MF_BITMAP |
                                MF_OWNERDRAW | MF_USECHECKBITMAPS;

struct Item {
  UINT flags = 0;
  UINT id = 0;  // the command id; for a popup the popup's handle value
  std::string text;
  HMENU popup;
};

struct Menu {
  std::vector<Item> items;
  HWND window;     // the window whose menu bar this is
  HWND sysWindow;  // the window whose system menu this is
};

Menu* Find(HMENU hmenu);
HMENU NewMenu();
// A menu bar with the items (and popups) of a decoded menu resource; 0
// when the handles run out.
HMENU BuildMenu(const MenuTemplate& source);

// Where an item lives: the menu that holds it and its position there.
struct Place {
  HMENU menu;
  Menu* object = nullptr;
  int pos = -1;
};
// MF_BYPOSITION looks in `hmenu` itself; MF_BYCOMMAND searches popups too,
// depth first, and also matches a popup item by its handle value.
Place Locate(HMENU hmenu, UINT idItem, UINT flags);

// The text of an item without its '&' markers; `mnemonic` gets the
// upper-cased character after the first single '&' (0 when none).
std::string DisplayText(const std::string& text, char* mnemonic = nullptr);
// The upper-cased character, Windows-1252, as menus compare mnemonics.
char UpperAnsi(char c);

// Layout of a menu bar and of a popup: item rectangles relative to the
// bar's or the popup's top-left corner.
struct BarLayout {
  std::vector<RECT> items;
  int height = 0;
};
BarLayout LayOutBar(const Menu& menu, int width);

struct PopupLayout {
  std::vector<RECT> items;
  SIZE size{};
  int tabColumn = 0;  // where the text after a tab starts
};
PopupLayout LayOutPopup(const Menu& menu);

// The width of an item's text as menus draw it, in pixels.
int TextWidth(const std::string& shown);

// The system menu of a window (from GetSystemMenu), made on first use.
HMENU SystemMenuOf(HWND hwnd);
// Installs the menu hooks of the window manager (once).
void InstallMenuHooks();

// The menu loops (menu_loop.cpp). `key` as the window manager's keyboard
// menu passes it; `screen` the point of a click on the bar.
void RunBarLoopByKey(HWND hwnd, int key);
void RunBarLoopByClick(HWND hwnd, POINT screen);

inline bool IsSelectable(const Item& item) {
  return (item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) == 0;
}

}  // namespace platform::menus
