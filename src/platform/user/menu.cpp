// Menu objects and the item API: creating and destroying menus, adding,
// changing and removing items, item states and texts, and menus built
// from the program's compiled menu resources.
#include <algorithm>
#include <cstring>

#include "handle_table.h"
#include "layer_log.h"
#include "menu_objects.h"

namespace platform::menus {
namespace {

// Owns each menu object. Items and windows refer to a menu by its 16-bit handle and look it up
// again through Find, so a handle whose menu is gone gives null rather than a dangling pointer.
HandleTable<Menu> gMenus;

// Popups nest a few levels in practice; the cap keeps a menu that was
// inserted into itself from sending a search round in circles.
constexpr int kMaxDepth = 16;

HMENU AsMenu(UINT value) {
  return HMENU(static_cast<WORD>(value));
}

// Depth-first search in item order: the first match wins, so an item nested in an early popup is
// found before a later item of the outer menu. A popup item is itself compared by id before its
// own menu is entered. Separators never match, since theirs is usually 0.
Place LocateByCommand(HMENU hmenu, UINT idItem, int depth) {
  Menu* menu = Find(hmenu);
  if (!menu || depth > kMaxDepth) return {};
  for (int i = 0; i < static_cast<int>(menu->items.size()); ++i) {
    const Item& item = menu->items[i];
    if (item.id == idItem && !(item.flags & MF_SEPARATOR)) return {hmenu, menu, i};
    if (item.flags & MF_POPUP) {
      Place inner = LocateByCommand(item.popup, idItem, depth + 1);
      if (inner.object) return inner;
    }
  }
  return {};
}

// Destroys a menu and the popups under it. Windows are not told; DestroyMenu does that first.
void DestroyTree(HMENU hmenu, int depth) {
  Menu* menu = Find(hmenu);
  if (!menu) return;
  // The items are moved out and the handle removed before descending. `menu` is invalid after the
  // removal, and a menu that contains itself is no longer found on the way down, which ends the
  // recursion.
  std::vector<Item> items = std::move(menu->items);
  gMenus.Remove(static_cast<WORD>(hmenu));
  if (depth > kMaxDepth) return;
  for (const Item& item : items)
    if (item.flags & MF_POPUP) DestroyTree(item.popup, depth + 1);
}

// Builds an item from the arguments of AppendMenu, InsertMenu and
// ModifyMenu; false when a popup handle names no menu.
bool MakeItem(UINT flags, UINT idNewItem, LPCSTR newItem, Item& item) {
  item.flags = flags & kKeptItemFlags;
  item.id = idNewItem;
  if (flags & MF_POPUP) {
    // For a popup, the id argument carries the menu handle.
    item.popup = AsMenu(idNewItem);
    if (!Find(item.popup)) {
      LayerLog("menu: popup item with unknown menu %u", idNewItem);
      return false;
    }
  }
  // Comes after the popup check, so a separator that also names an unknown popup is still refused.
  if (flags & MF_SEPARATOR) {
    item.flags &= ~(MF_POPUP | MF_CHECKED);
    item.id = 0;
    item.popup = HMENU();
  } else if (!(flags & (MF_BITMAP | MF_OWNERDRAW)) && newItem) {
    // With MF_BITMAP or MF_OWNERDRAW the pointer argument is not a string and must not be read as
    // one.
    item.text = newItem;
  }
  return true;
}

bool Detach(HMENU hmenu, UINT position, UINT flags, bool destroyPopup) {
  Place place = Locate(hmenu, position, flags);
  if (!place.object) return false;
  // A copy, because the erase below ends the life of the original while its popup handle is still
  // needed.
  Item item = place.object->items[place.pos];
  place.object->items.erase(place.object->items.begin() + place.pos);
  if (destroyPopup && (item.flags & MF_POPUP)) DestroyTree(item.popup, 0);
  return true;
}

}  // namespace

Menu* Find(HMENU hmenu) {
  return gMenus.Find(static_cast<WORD>(hmenu));
}

// MF_BYCOMMAND is 0, so any flags without MF_BYPOSITION mean a search by id. By position only
// `hmenu` itself is looked at; by command the result may lie in a nested popup, so callers must
// change `place.object`, not the menu they passed in.
Place Locate(HMENU hmenu, UINT idItem, UINT flags) {
  Menu* menu = Find(hmenu);
  if (!menu) return {};
  if (flags & MF_BYPOSITION) {
    if (idItem >= menu->items.size()) return {};
    return {hmenu, menu, static_cast<int>(idItem)};
  }
  return LocateByCommand(hmenu, idItem, 0);
}

char UpperAnsi(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  // The accented letters of the ANSI code page: 0xE4 becomes 0xC4. 0xF7 is the division sign, and
  // 0xFF has its capital elsewhere, so both stay as they are.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  return c;
}

// "&Datei" shows as "Datei" with mnemonic 'D'; "A&&B" shows as "A&B" with none. The first marked
// letter wins, and a lone '&' at the very end is kept as text.
std::string DisplayText(const std::string& text, char* mnemonic) {
  std::string shown;
  if (mnemonic) *mnemonic = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && mnemonic && !*mnemonic) *mnemonic = UpperAnsi(text[i]);
    }
    shown += text[i];
  }
  return shown;
}

namespace {

bool AddTemplateItems(HMENU into, const std::vector<MenuItemTemplate>& items, int depth) {
  Menu* menu = Find(into);
  if (!menu || depth > kMaxDepth) return false;
  for (const MenuItemTemplate& source : items) {
    Item item;
    item.flags = source.flags & kKeptItemFlags;
    item.text = source.text;
    item.id = source.id;
    if (item.flags & MF_POPUP) {
      item.popup = NewMenu();
      if (!item.popup) return false;
      item.id = static_cast<WORD>(item.popup);
      // Attached before it is filled, so that when a deeper level fails, BuildMenu reaches the
      // half-built popup from the bar and destroys it too.
      Find(into)->items.push_back(item);
      if (!AddTemplateItems(item.popup, source.items, depth + 1)) return false;
    } else {
      Find(into)->items.push_back(item);
    }
  }
  return true;
}

}  // namespace

// All or nothing: a failure at any depth gives a null handle and leaves no menus behind.
HMENU BuildMenu(const MenuTemplate& source) {
  HMENU bar = NewMenu();
  if (bar && !AddTemplateItems(bar, source.items, 0)) {
    DestroyMenu(bar);
    return HMENU();
  }
  return bar;
}

HMENU NewMenu() {
  // Every menu is created here, so the window manager has its hooks before a menu can reach a
  // window.
  InstallMenuHooks();
  WORD value = gMenus.Add(std::make_unique<Menu>());
  if (!value) LayerLog("menu: no handle left");
  return HMENU(value);
}

}  // namespace platform::menus

using namespace platform::menus;
using platform::LayerLog;

HMENU CreateMenu() {
  return NewMenu();
}
HMENU CreatePopupMenu() {
  return NewMenu();
}

BOOL DestroyMenu(HMENU hmenu) {
  Menu* menu = Find(hmenu);
  if (!menu) {
    LayerLog("DestroyMenu: unknown menu %u", static_cast<WORD>(hmenu));
    return FALSE;
  }
  // Must run while the menu still exists: SetMenu clears the link on both sides and lays the
  // window out again without a bar.
  if (menu->window) SetMenu(menu->window, HMENU());
  DestroyTree(hmenu, 0);
  return TRUE;
}

BOOL AppendMenu(HMENU hmenu, UINT flags, UINT idNewItem, LPCSTR newItem) {
  Menu* menu = Find(hmenu);
  Item item;
  if (!menu || !MakeItem(flags, idNewItem, newItem, item)) return FALSE;
  menu->items.push_back(std::move(item));
  return TRUE;
}

BOOL InsertMenu(HMENU hmenu, UINT position, UINT flags, UINT idNewItem, LPCSTR newItem) {
  Menu* menu = Find(hmenu);
  Item item;
  if (!menu || !MakeItem(flags, idNewItem, newItem, item)) return FALSE;
  // Position -1 (or any position past the end) appends, as it does by
  // position; by command the item goes before the one with that id.
  if ((flags & MF_BYPOSITION) || position == static_cast<UINT>(-1) || position == 0xFFFF) {
    // With three items, position 5 or -1 becomes 3, the end.
    std::size_t at = position < menu->items.size() ? position : menu->items.size();
    menu->items.insert(menu->items.begin() + at, std::move(item));
    return TRUE;
  }
  // The id may belong to a nested popup, and the item then goes in there. An unknown id fails
  // instead of appending.
  Place place = Locate(hmenu, position, MF_BYCOMMAND);
  if (!place.object) return FALSE;
  place.object->items.insert(place.object->items.begin() + place.pos, std::move(item));
  return TRUE;
}

// Replaces the whole item: states and text not passed again are lost. `flags` serves both to
// locate the item and as its new state.
BOOL ModifyMenu(HMENU hmenu, UINT position, UINT flags, UINT idNewItem, LPCSTR newItem) {
  Place place = Locate(hmenu, position, flags);
  Item item;
  if (!place.object || !MakeItem(flags, idNewItem, newItem, item)) return FALSE;
  Item& old = place.object->items[place.pos];
  HMENU oldPopup = (old.flags & MF_POPUP) ? old.popup : HMENU();
  old = std::move(item);
  // `old` already holds the new item here. Passing the same popup handle again, to change just the
  // title, keeps that popup alive.
  if (oldPopup && !(old.popup == oldPopup)) DestroyTree(oldPopup, 0);
  return TRUE;
}

BOOL DeleteMenu(HMENU hmenu, UINT position, UINT flags) {
  return Detach(hmenu, position, flags, true) ? TRUE : FALSE;
}

// The popup of a removed item stays alive, and the caller has to destroy it or attach it
// elsewhere.
BOOL RemoveMenu(HMENU hmenu, UINT position, UINT flags) {
  return Detach(hmenu, position, flags, false) ? TRUE : FALSE;
}

// `enable` holds both the lookup mode and the new state; MF_ENABLED is 0 and clears both bits. The
// result is the previous state, so 0 means "was enabled" and -1 "no such item". Nothing is
// repainted.
BOOL EnableMenuItem(HMENU hmenu, UINT idItem, UINT enable) {
  Place place = Locate(hmenu, idItem, enable);
  if (!place.object) return -1;
  Item& item = place.object->items[place.pos];
  UINT previous = item.flags & (MF_GRAYED | MF_DISABLED);
  item.flags = (item.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(previous);
}

BOOL CheckMenuItem(HMENU hmenu, UINT idItem, UINT check) {
  Place place = Locate(hmenu, idItem, check);
  if (!place.object) return -1;
  Item& item = place.object->items[place.pos];
  UINT previous = item.flags & MF_CHECKED;
  item.flags = (item.flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return static_cast<BOOL>(previous);
}

UINT GetMenuState(HMENU hmenu, UINT idItem, UINT flags) {
  Place place = Locate(hmenu, idItem, flags);
  if (!place.object) return static_cast<UINT>(-1);
  const Item& item = place.object->items[place.pos];
  if (item.flags & MF_POPUP) {
    const Menu* popup = Find(item.popup);
    UINT count = popup ? static_cast<UINT>(popup->items.size()) : 0;
    // A popup with three items and no other state gives 0x0310: the count in the high byte,
    // MF_POPUP in the low one.
    return ((count & 0xFF) << 8) | (item.flags & 0xFF);
  }
  return item.flags;
}

int GetMenuItemCount(HMENU hmenu) {
  const Menu* menu = Find(hmenu);
  return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hmenu, int pos) {
  const Menu* menu = Find(hmenu);
  if (!menu || pos < 0 || pos >= static_cast<int>(menu->items.size())) return static_cast<UINT>(-1);
  const Item& item = menu->items[pos];
  // A popup item stores its menu handle as id, which is not a command.
  if (item.flags & MF_POPUP) return static_cast<UINT>(-1);
  return item.id;
}

HMENU GetSubMenu(HMENU hmenu, int pos) {
  const Menu* menu = Find(hmenu);
  if (!menu || pos < 0 || pos >= static_cast<int>(menu->items.size())) return HMENU();
  const Item& item = menu->items[pos];
  return (item.flags & MF_POPUP) ? item.popup : HMENU();
}

// Copies the raw text, with '&' and tab. "Datei" with `maxCount` 4 gives "Dat" and returns 3;
// without a buffer the full length is returned. A missing item counts as empty text.
int GetMenuString(HMENU hmenu, UINT idItem, LPSTR buffer, int maxCount, UINT flags) {
  Place place = Locate(hmenu, idItem, flags);
  const std::string empty;
  const std::string& text = place.object ? place.object->items[place.pos].text : empty;
  if (!buffer || maxCount <= 0) return static_cast<int>(text.size());
  std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(maxCount - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

namespace platform {

namespace testing {

std::vector<MenuItemView> MenuItems(HMENU hmenu) {
  std::vector<MenuItemView> view;
  if (const Menu* menu = Find(hmenu))
    for (const Item& item : menu->items)
      view.push_back({item.flags, item.id, item.text, item.popup});
  return view;
}

// Counts popups as well as bars, including those detached by RemoveMenu and not yet destroyed.
int LiveMenuCount() {
  return static_cast<int>(gMenus.Count());
}

}  // namespace testing
}  // namespace platform
