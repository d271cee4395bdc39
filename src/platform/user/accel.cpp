// Accelerator tables and TranslateAccelerator. A table is a list of
// entries (flags, key, command); virtual-key entries match key-down
// messages with the exact Shift, Ctrl and Alt state, character entries
// match WM_CHAR (WM_SYSCHAR when the entry has FALT). Before a command
// that is also an item of the window's menu is sent, the window gets
// WM_INITMENU and WM_INITMENUPOPUP as if the menu were opened, so that it
// can grey the item; a greyed or disabled item then sends nothing.
#include <vector>

#include "handle_table.h"
#include "kernel.h"
#include "layer_log.h"
#include "menu_objects.h"
#include "resource_formats.h"

namespace platform {
namespace {

struct AccelTable {
  std::vector<ACCEL> entries;
};

HandleTable<AccelTable> gAccelTables;

bool KeyDown(int virtualKey) {
  return (GetKeyState(virtualKey) & 0x8000) != 0;
}

bool Matches(const ACCEL& entry, const MSG& msg) {
  if (entry.fVirt & FVIRTKEY) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    if (entry.key != msg.wParam) return false;
    bool alt = msg.message == WM_SYSKEYDOWN ? ((msg.lParam >> 29) & 1) != 0 || KeyDown(VK_MENU)
                                            : KeyDown(VK_MENU);
    return KeyDown(VK_SHIFT) == ((entry.fVirt & FSHIFT) != 0) &&
           KeyDown(VK_CONTROL) == ((entry.fVirt & FCONTROL) != 0) &&
           alt == ((entry.fVirt & FALT) != 0);
  }
  if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR) return false;
  if (entry.key != msg.wParam) return false;
  return (msg.message == WM_SYSCHAR) == ((entry.fVirt & FALT) != 0);
}

// Sends the menu initialisation for the item `cmd` of the window's menu
// and tells whether the item may run. Commands that are no item of the
// menu, and windows without a menu, always run.
bool MenuAllowsCommand(HWND hwnd, WORD cmd) {
  HMENU bar = GetMenu(hwnd);
  menus::Place place = menus::Locate(bar, cmd, MF_BYCOMMAND);
  if (!place.object || IsIconic(hwnd)) return true;
  SendMessage(hwnd, WM_INITMENU, static_cast<WPARAM>(static_cast<WORD>(bar)), 0);
  // The top-level popup that holds the item, as the menu loop would open it.
  const menus::Menu* top = menus::Find(bar);
  if (top && !(place.menu == bar)) {
    for (int i = 0; i < static_cast<int>(top->items.size()); ++i) {
      const menus::Item& item = top->items[i];
      if (!(item.flags & MF_POPUP)) continue;
      if (item.popup == place.menu || menus::Locate(item.popup, cmd, MF_BYCOMMAND).object) {
        SendMessage(hwnd, WM_INITMENUPOPUP, static_cast<WPARAM>(static_cast<WORD>(item.popup)),
                    MAKELPARAM(static_cast<WORD>(i), 0));
        break;
      }
    }
  }
  // The window may have changed or replaced its menu while initialising it.
  UINT state = GetMenuState(GetMenu(hwnd), cmd, MF_BYCOMMAND);
  if (state == static_cast<UINT>(-1)) return true;
  return (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

}  // namespace

namespace testing {
int LiveAcceleratorTableCount() {
  return static_cast<int>(gAccelTables.Count());
}
}  // namespace testing

}  // namespace platform

using platform::LayerLog;

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  if (count < 0 || (count > 0 && !entries)) return HACCEL();
  auto table = std::make_unique<platform::AccelTable>();
  table->entries.assign(entries, entries + count);
  WORD value = platform::gAccelTables.Add(std::move(table));
  if (!value) LayerLog("CreateAcceleratorTable: no handle left");
  return HACCEL(value);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  return platform::gAccelTables.Remove(static_cast<WORD>(table)) ? TRUE : FALSE;
}

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR tableName) {
  std::optional<std::span<const BYTE>> bytes =
      platform::FindResourceData(instance, RT_ACCELERATOR, tableName);
  std::vector<platform::AccelEntry> decoded;
  if (!bytes || !platform::ParseAcceleratorTable(*bytes, decoded)) {
    LayerLog("LoadAccelerators: no usable accelerator resource");
    return HACCEL();
  }
  std::vector<ACCEL> entries;
  for (const platform::AccelEntry& e : decoded) entries.push_back({e.flags, e.key, e.cmd});
  return CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
}

int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg) {
  const platform::AccelTable* accel = platform::gAccelTables.Find(static_cast<WORD>(table));
  if (!accel || !msg || !IsWindow(hwnd)) return 0;
  switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_SYSCHAR:
      break;
    default:
      return 0;
  }
  for (const ACCEL& entry : accel->entries) {
    if (!platform::Matches(entry, *msg)) continue;
    if (platform::MenuAllowsCommand(hwnd, entry.cmd))
      SendMessage(hwnd, WM_COMMAND, entry.cmd, MAKELPARAM(0, 1));
    return 1;
  }
  return 0;
}
