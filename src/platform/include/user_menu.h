// Menus and accelerators of the USER family: menu objects (menu bars,
// popups, the system menu) with their items and states, menus loaded from
// the program's resources, the menu loop that runs while a menu is open,
// TrackPopupMenu, and accelerator tables with TranslateAccelerator.
//
// Menu and accelerator handles are 16-bit values of their own kinds. Item
// flags, TrackPopupMenu flags and accelerator flags take their usual
// values. A call with a dead handle fails with the API's failure value.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "user.h"

// Item flags (AppendMenu, InsertMenu, ModifyMenu, GetMenuState, ...).
constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_CHANGE = 0x0080;
constexpr UINT MF_APPEND = 0x0100;
constexpr UINT MF_DELETE = 0x0200;
constexpr UINT MF_REMOVE = 0x1000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_USECHECKBITMAPS = 0x0200;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_UNHILITE = 0x0000;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MF_HELP = 0x4000;
constexpr UINT MF_MOUSESELECT = 0x8000;
// Marks the last item of a level in a menu template.
constexpr UINT MF_END = 0x0080;

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;

// Menus built in code.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and every popup in it; a menu shown by a window is
// taken off that window.
BOOL DestroyMenu(HMENU hmenu);

// For MF_POPUP items `idNewItem` is the popup's handle value ((WORD)hPopup).
BOOL AppendMenu(HMENU hmenu, UINT flags, UINT idNewItem, LPCSTR newItem);
BOOL InsertMenu(HMENU hmenu, UINT position, UINT flags, UINT idNewItem, LPCSTR newItem);
// A popup that the new item no longer opens is destroyed.
BOOL ModifyMenu(HMENU hmenu, UINT position, UINT flags, UINT idNewItem, LPCSTR newItem);
// DeleteMenu destroys a popup the item opens; RemoveMenu keeps it.
BOOL DeleteMenu(HMENU hmenu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU hmenu, UINT position, UINT flags);

// Item states. MF_BYCOMMAND searches popups too. EnableMenuItem and
// CheckMenuItem return the previous state, or -1 when there is no such
// item; GetMenuState returns the item's flags (for a popup the item count
// in the high byte), or (UINT)-1 when there is no such item.
BOOL EnableMenuItem(HMENU hmenu, UINT idItem, UINT enable);
BOOL CheckMenuItem(HMENU hmenu, UINT idItem, UINT check);
UINT GetMenuState(HMENU hmenu, UINT idItem, UINT flags);
BOOL HiliteMenuItem(HWND hwnd, HMENU hmenu, UINT idItem, UINT hilite);

// -1 for an unknown menu.
int GetMenuItemCount(HMENU hmenu);
// The command id at `pos`; (UINT)-1 for a popup or a position that is not
// there, 0 for a separator.
UINT GetMenuItemID(HMENU hmenu, int pos);
// The popup at `pos`, or 0 when the position is not there or opens none.
HMENU GetSubMenu(HMENU hmenu, int pos);
// Copies the item's text (at most maxCount - 1 bytes and a NUL) and
// returns its length; an item that is not there gives an empty string.
int GetMenuString(HMENU hmenu, UINT idItem, LPSTR buffer, int maxCount, UINT flags);

// The menu bar of a top-level window. SetMenu(hwnd, 0) takes the bar off.
BOOL SetMenu(HWND hwnd, HMENU hmenu);
HMENU GetMenu(HWND hwnd);
void DrawMenuBar(HWND hwnd);
// The window's own copy of the system menu, made on first use;
// `revert` = TRUE throws the copy away and returns 0.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// Menus from the program's resources ("Noctil", MAKEINTRESOURCE(250)).
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
// Shows `hmenu` as a popup at screen point (x, y) and runs the menu loop
// until an item is chosen or the menu is dismissed. The owner gets
// WM_INITMENU and WM_INITMENUPOPUP before the menu shows and WM_COMMAND
// (posted) after a choice. `reserved` must be 0; `rect` is ignored.
BOOL TrackPopupMenu(HMENU hmenu, UINT flags, int x, int y, int reserved, HWND owner, LPCRECT rect);

// Accelerators.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR tableName);
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Turns a keyboard message that matches an entry into WM_COMMAND(cmd,
// MAKELONG(0, 1)) sent to `hwnd` and returns TRUE. When the command is an
// item of the window's menu, WM_INITMENU and WM_INITMENUPOPUP come first,
// and no command is sent when the item is then greyed or disabled (the
// keystroke is still taken). Virtual-key entries match WM_KEYDOWN and
// WM_SYSKEYDOWN with exactly the entry's Shift, Ctrl and Alt state;
// character entries match WM_CHAR (WM_SYSCHAR with FALT).
int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg);

namespace platform {

// True while a menu loop (the menu bar or a tracked popup) runs.
bool InMenuLoop();

namespace testing {

// What a menu holds, for tests: one entry per item.
struct MenuItemView {
  UINT flags;
  UINT id;
  std::string text;
  HMENU popup;
};
std::vector<MenuItemView> MenuItems(HMENU hmenu);
// The number of live menu objects (tests check that nothing leaks).
int LiveMenuCount();
int LiveAcceleratorTableCount();
// The highlighted item of the innermost open menu (-1 when none or no
// loop runs) and the menu it belongs to.
int HighlightedMenuPosition();
HMENU HighlightedMenu();

}  // namespace testing
}  // namespace platform
