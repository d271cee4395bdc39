// The program's command vocabulary as data, and the command states.
//
// Every command is a 16-bit CommandId that reaches the frame as
// WM_COMMAND; it is also the command's help context and the string id of
// its status-line hint. The CommandTable gives each command its toolbar
// glyph, radio group, toggle flag and availability. Its order is part of
// the settings (toolbar layouts) and of document files (menu-command
// hyperlinks store the index), so it never changes. The SearchCommandTable
// does the same for the query bar's two toggle buttons.
//
// UpdateCommandStates sets the menus and the buttons for the program's
// mode (a results window, a document window, or no document window) and
// swaps the document menu "Noctil" and the reduced menu "Noctil2".
// EnableCommand, CheckCommand and UncheckCommand change one command on the
// menu and on its toolbar button at once.
#pragma once

#include <array>
#include <cstddef>

#include "windows.h"

using CommandId = WORD;

struct CommandTableEntry {
  HBITMAP strip;  // the glyph strip holding the command's image
  BYTE image;     // cell in the strip, 16 pixels wide, at x = 16 * image
  BYTE group;     // radio group: 0 none, 1 alignment, 2 line spacing, 3 tab type
  BYTE toggle;    // 1: the button stays down after a click
  CommandId id;
  WORD available;  // 1 when the command may run, 0 when it is greyed
};

constexpr std::size_t kCommandCount = 134;
constexpr std::size_t kSearchCommandCount = 4;
constexpr std::size_t kGlyphStripCount = 10;

extern std::array<CommandTableEntry, kCommandCount> CommandTable;
extern std::array<CommandTableEntry, kSearchCommandCount> SearchCommandTable;
// The query bar's button layout: separator, the two buttons, end.
extern std::array<BYTE, kSearchCommandCount> SearchButtonLayout;
// The glyph strips in the order of their groups (file, edit, view,
// actions, document, format, report, options, windows, help) and the
// query bar's strip; the toolbar frees them when it closes.
extern std::array<HBITMAP, kGlyphStripCount> GlyphStrips;
extern HBITMAP SearchGlyphStrip;

// The frame's menus: the document menu "Noctil", the reduced menu
// "Noctil2" and the window-list popup named to the MDI client (none).
// Start-up loads them; 0 when the menu bar is turned off.
extern HMENU DocumentMenu;
extern HMENU NoDocumentMenu;
extern HMENU WindowListMenu;
// 1 while the document menu is up.
extern WORD DocumentMenuShown;

// Loads the ten strips and fills the CommandTable (every entry not
// available), then reads the toolbar layout.
void BuildCommandTable();
// Loads the query bar's strip, sets its layout and fills the
// SearchCommandTable.
void BuildSearchButtons();
// Marks every entry of the CommandTable available (end of start-up).
void MarkAllCommandsAvailable();

// The index of the first entry carrying `id`, or -1.
int FindCommandIndex(CommandId id);

// on = 1 enables the menu item and the button and makes the command
// available; any other value greys them and makes it unavailable.
void EnableCommand(CommandId id, int on);
// Checks the menu item and puts the button down; the other members of a
// radio group lose their check marks.
void CheckCommand(CommandId id);
// Removes the check mark and puts the button up; nothing for a member of a
// radio group, which always keeps one member checked.
void UncheckCommand(CommandId id);
void EnableSearchCommand(CommandId id, int on);
void CheckSearchCommand(CommandId id);
void UncheckSearchCommand(CommandId id);

// Sets menus and buttons for the program's mode; called after every change
// of mode (start-up, a file opened, a window activated or closed, a search
// that filled its windows, a word index found unusable).
void UpdateCommandStates();
