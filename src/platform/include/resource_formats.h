// The byte layouts of the program's compiled resources, shared by the
// resource compiler (tools/rc, which writes them) and the platform layer
// (which reads them). Layer-internal: the system never includes this.
//
// tools/rc turns res/noctil.rc into one "resource image": a byte array
// compiled into the program. The kernel indexes it at first use; LoadMenu,
// LoadAccelerators, the dialog manager, LoadBitmap and LoadCursor get a
// resource's bytes from platform::FindResourceData (kernel_resources.h) and
// decode them with the Parse* functions below, which check every count and
// length against the bytes they are given.
//
// All numbers are little-endian. Common pieces:
//   SZ      bytes of a Windows-1252 text, then a 0 byte.
//   NAMEORD 1 byte kind: kNameIsId (1) then a WORD id, or kNameIsText (0)
//           then an SZ. Used for dialog menus, classes and control texts.
//
// The image
//   offset size  meaning
//   0      4     magic "NXRS"
//   4      2     format version (kResourceImageVersion)
//   6      4     string count S
//   10     ...   S strings: WORD id, WORD length L, L bytes (no terminator;
//                raw control bytes and even 0 bytes may occur)
//   ...    4     resource count R
//   ...    ...   R resources: KEY type, KEY name, DWORD size N, N bytes
//   where KEY is 1 byte kind: kNameIsId then a WORD id, or kNameIsText then
//   a WORD length and that many bytes of name.
// Strings are kept apart from the resources (no RT_STRING blocks):
// LoadString reads them by id.
//
// Resource bodies by type
//   RT_BITMAP       a packed DIB: the .bmp file without its 14-byte file
//                   header (the header, the colour table, the bits).
//   RT_CURSOR/ICON  the bytes of the .cur or .ico file as they are.
//   RT_RCDATA, user types: the bytes as written (strings carry no NUL of
//                   their own; numbers are WORDs, or DWORDs with an L suffix).
//   RT_DIALOG
//     DWORD style, DWORD exStyle, SHORT x, y, cx, cy (dialog units),
//     NAMEORD menu (empty text: none), NAMEORD class (empty text: the
//     dialog class), SZ caption, WORD pointSize (0: no FONT statement),
//     SZ face, WORD item count, then per item:
//       SHORT x, y, cx, cy, WORD id, DWORD style, DWORD exStyle,
//       SZ class ("button", "edit", "static", "listbox", "scrollbar",
//       "combobox" for the standard statements, or the CONTROL class),
//       NAMEORD text (an ICON control names its icon here).
//   RT_MENU
//     a list: WORD count, then per item WORD flags (kMenu*), WORD id,
//     SZ text; an item with kMenuPopup is followed by its own list.
//     Separators have kMenuSeparator, id 0 and an empty text.
//   RT_ACCELERATOR
//     WORD count, then per entry BYTE flags (kAccel*), WORD key, WORD id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "wintypes.h"

namespace platform {

inline constexpr char kResourceImageMagic[4] = {'N', 'X', 'R', 'S'};
inline constexpr WORD kResourceImageVersion = 1;
inline constexpr BYTE kNameIsText = 0;
inline constexpr BYTE kNameIsId = 1;

// Menu item flags; the values are the MF_* values of the menu functions.
inline constexpr WORD kMenuGrayed = 0x0001;
inline constexpr WORD kMenuInactive = 0x0002;  // MF_DISABLED
inline constexpr WORD kMenuChecked = 0x0008;
inline constexpr WORD kMenuPopup = 0x0010;
inline constexpr WORD kMenuBarBreak = 0x0020;
inline constexpr WORD kMenuBreak = 0x0040;
inline constexpr WORD kMenuSeparator = 0x0800;
inline constexpr WORD kMenuHelp = 0x4000;

// Accelerator flags; the values are FVIRTKEY, FNOINVERT, FSHIFT, FCONTROL
// and FALT. Without kAccelVirtKey the key is a character code ("^C" is 3).
inline constexpr BYTE kAccelVirtKey = 0x01;
inline constexpr BYTE kAccelNoInvert = 0x02;
inline constexpr BYTE kAccelShift = 0x04;
inline constexpr BYTE kAccelControl = 0x08;
inline constexpr BYTE kAccelAlt = 0x10;

// A resource name or id as stored in a template.
struct NameOrId {
  bool isId = false;
  WORD id = 0;
  std::string text;  // Windows-1252 bytes; empty when isId

  bool Empty() const { return !isId && text.empty(); }
};

struct DialogItemTemplate {
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;  // IDC_STATIC (-1) is 0xFFFF
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string className;
  NameOrId text;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  NameOrId menu;
  NameOrId className;
  std::string caption;
  WORD pointSize = 0;  // 0: no FONT statement, use the system font
  std::string faceName;
  std::vector<DialogItemTemplate> items;
};

struct MenuItemTemplate {
  WORD flags = 0;
  WORD id = 0;
  std::string text;
  std::vector<MenuItemTemplate> items;  // the popup's items
};

struct MenuTemplate {
  std::vector<MenuItemTemplate> items;
};

struct AccelEntry {
  BYTE flags = 0;
  WORD key = 0;
  WORD cmd = 0;
};

// Decode a resource body. Each returns false (and `out` is then not to be used)
// when the bytes are short, a count runs past them, a text is unterminated,
// a menu has more than kMaxMenuDepth levels of item lists (the top list
// counts as one), or bytes are left over.
inline constexpr int kMaxMenuDepth = 8;
bool ParseDialogTemplate(std::span<const BYTE> bytes, DialogTemplate& out);
bool ParseMenuTemplate(std::span<const BYTE> bytes, MenuTemplate& out);
bool ParseAcceleratorTable(std::span<const BYTE> bytes, std::vector<AccelEntry>& out);

}  // namespace platform
