// The CommandTable, the SearchCommandTable and the command states (see
// command_table.h).
#include "shell/command_table.h"

#include <span>

#include "shell/frame.h"
#include "shell/open_document.h"
#include "shell/querybar.h"
#include "shell/toolbar.h"
#include "store/docfile.h"
#include "view/docwindow.h"

// Keeps a table entry for each frame command and each search button, and holds that entry, the
// menu item and the button in the same state. BuildCommandTable and BuildSearchButtons fill the
// tables; UpdateCommandStates then derives a mode from the document window, installs the menu that
// fits, applies the id lists of that mode and finally the settings that depend on the file. Both
// tables go through the same helpers, which take the table and the button function as arguments.
// Enabling works on the menu handle in gCommandMenu, so that has to be current first, while
// checking asks the frame for its menu each time.
std::array<CommandTableEntry, kCommandCount> CommandTable{};
std::array<CommandTableEntry, kSearchCommandCount> SearchCommandTable{};
std::array<BYTE, kSearchCommandCount> SearchButtonLayout{};
std::array<HBITMAP, kGlyphStripCount> GlyphStrips{};
HBITMAP SearchGlyphStrip;
HMENU DocumentMenu;
HMENU NoDocumentMenu;
HMENU WindowListMenu;
// 1 once DocumentMenu has been put on the frame, 0 once NoDocumentMenu has. It is set just before
// InstallFrameMenu is called and also read by the dispatcher's menu help.
WORD DocumentMenuShown = 0;

namespace {

// Plain commands carry no check state. The Radio kinds become the group numbers 1 to 3 in
// BuildCommandTable, and a Toggle belongs to no group.
enum class Kind : BYTE { Plain, Toggle, Radio1, Radio2, Radio3 };

struct CommandDef {
  CommandId id;
  Kind kind;
};

// Indexes 1 to 133, in table order.
constexpr std::array<CommandDef, kCommandCount - 1> kCommands = {{
    // File (1-22)
    {1100, Kind::Plain},
    {1200, Kind::Plain},
    {1300, Kind::Plain},
    {1400, Kind::Plain},
    {1500, Kind::Plain},
    {1600, Kind::Plain},
    {1650, Kind::Plain},
    {1700, Kind::Plain},
    {1800, Kind::Plain},
    {1901, Kind::Plain},
    {1902, Kind::Plain},
    {1903, Kind::Plain},
    {1904, Kind::Plain},
    {1906, Kind::Plain},
    {1905, Kind::Plain},
    {1927, Kind::Plain},
    {1930, Kind::Plain},
    {1931, Kind::Plain},
    {1932, Kind::Plain},
    {1933, Kind::Plain},
    {1934, Kind::Plain},
    {1940, Kind::Plain},
    // Edit (23-42)
    {2050, Kind::Plain},
    {2150, Kind::Plain},
    {2200, Kind::Plain},
    {2250, Kind::Plain},
    {2300, Kind::Plain},
    {2320, Kind::Plain},
    {2310, Kind::Plain},
    {2301, Kind::Plain},
    {2400, Kind::Plain},
    {2440, Kind::Plain},
    {2450, Kind::Plain},
    {3350, Kind::Plain},
    {3450, Kind::Plain},
    {3500, Kind::Plain},
    {3550, Kind::Plain},
    {2335, Kind::Plain},
    {2340, Kind::Plain},
    {2350, Kind::Plain},
    {2322, Kind::Plain},
    {2550, Kind::Toggle},
    // View (43-57)
    {2610, Kind::Plain},
    {2620, Kind::Plain},
    {2630, Kind::Plain},
    {2640, Kind::Plain},
    {2645, Kind::Plain},
    {2650, Kind::Plain},
    {2655, Kind::Plain},
    {5402, Kind::Plain},
    {2658, Kind::Plain},
    {2659, Kind::Plain},
    {2660, Kind::Plain},
    {2698, Kind::Plain},
    {2695, Kind::Plain},
    {2696, Kind::Plain},
    {2697, Kind::Plain},
    // Query (58-74)
    {3050, Kind::Plain},
    {3080, Kind::Plain},
    {3090, Kind::Plain},
    {3150, Kind::Plain},
    {3210, Kind::Plain},
    {3200, Kind::Plain},
    {3205, Kind::Plain},
    {3300, Kind::Plain},
    {3325, Kind::Plain},
    {3326, Kind::Plain},
    {3075, Kind::Plain},
    {3240, Kind::Plain},
    {3100, Kind::Plain},
    {3250, Kind::Plain},
    {4363, Kind::Plain},
    {4362, Kind::Plain},
    {3650, Kind::Plain},
    // Document (75-87)
    {4050, Kind::Plain},
    {4100, Kind::Plain},
    {4051, Kind::Plain},
    {4115, Kind::Plain},
    {4150, Kind::Plain},
    {4152, Kind::Plain},
    {4153, Kind::Plain},
    {3600, Kind::Plain},
    {4155, Kind::Plain},
    {4200, Kind::Toggle},
    {4201, Kind::Plain},
    {5401, Kind::Plain},
    {4365, Kind::Toggle},
    // Format (88-110)
    {5010, Kind::Plain},
    {5110, Kind::Radio1},
    {5120, Kind::Radio1},
    {5130, Kind::Radio1},
    {5251, Kind::Toggle},
    {5252, Kind::Toggle},
    {5253, Kind::Toggle},
    {5254, Kind::Toggle},
    {5255, Kind::Toggle},
    {5256, Kind::Toggle},
    {5257, Kind::Toggle},
    {5317, Kind::Radio2},
    {5323, Kind::Radio2},
    {5318, Kind::Radio2},
    {5630, Kind::Plain},
    {5640, Kind::Plain},
    {5645, Kind::Plain},
    {5319, Kind::Radio3},
    {5320, Kind::Radio3},
    {5321, Kind::Radio3},
    {5322, Kind::Radio3},
    {5550, Kind::Plain},
    {5600, Kind::Plain},
    // Accessories (111-119)
    {7050, Kind::Plain},
    {7200, Kind::Plain},
    {7100, Kind::Plain},
    {7598, Kind::Toggle},
    {7292, Kind::Plain},
    {7294, Kind::Plain},
    {7296, Kind::Plain},
    {3355, Kind::Plain},
    {7600, Kind::Plain},
    // Options (120-127)
    {6500, Kind::Plain},
    {5750, Kind::Plain},
    {5800, Kind::Plain},
    {5650, Kind::Plain},
    {6450, Kind::Toggle},
    {6800, Kind::Plain},
    {5400, Kind::Toggle},
    {6751, Kind::Toggle},
    // Window (128-131)
    {18050, Kind::Plain},
    {18100, Kind::Plain},
    {18150, Kind::Plain},
    {18200, Kind::Plain},
    // Help (132-133)
    {8205, Kind::Toggle},
    {8250, Kind::Plain},
}};

// Each strip: the resource string naming its bitmap and the first table
// index it serves; a command's image is its place in the strip from 1.
struct StripDef {
  UINT nameString;
  int firstIndex;
};
// The first indexes must rise, because BuildCommandTable searches from the end for the strip of a
// command. Inserting a command into kCommands shifts the first index of every later strip.
constexpr std::array<StripDef, kGlyphStripCount> kStrips = {{
    {23138, 1},    // FILE_BTTNS
    {23152, 23},   // EDIT_BTTNS
    {23153, 43},   // VIEW_BTTNS
    {23139, 58},   // ACTIONS_BTTNS
    {23140, 75},   // DOCUMENT_BTTNS
    {23141, 88},   // FORMAT_BTTNS
    {23143, 111},  // REPORT_BTTNS
    {23142, 120},  // OPTIONS_BTTNS
    {23144, 128},  // WINDOWS_BTTNS
    {23145, 132},  // HELP_BTTNS
}};
constexpr UINT kSearchStripString = 23376;

constexpr CommandId kExactSearch = 6450;
constexpr CommandId kFuzzySearch = 6475;
constexpr CommandId kHelpModeCommand = 8205;
constexpr CommandId kIndexCommand = 1927;
constexpr CommandId kWordListCommand = 3650;
constexpr CommandId kRunReportCommand = 7100;
constexpr CommandId kExportMarkedCommand = 1903;
constexpr CommandId kExportReportCommand = 1905;

// The command groups that UpdateCommandStates enables and greys.
constexpr CommandId kResultsEnabled[] = {1200, 1300, 1650, 1700, 1940, 2301,
                                         2400, 2440, 2695, 2696, 2697, 4362};
constexpr CommandId kResultsGreyed[] = {1901, 1902, 1903, 1904, 1905, 2610, 2620, 2630, 2640, 2698,
                                        2658, 2659, 3050, 3080, 3090, 3150, 3210, 3200, 3205, 3300,
                                        3325, 3326, 3075, 3100, 3250, 4363, 3650, 7100};
// 3650 and 7100 are absent because they depend on the file's index and reports; UpdateDocumentMode
// sets them one by one. 1903 and 1905 are enabled here, but UpdateSearchButtons decides on them
// afterwards.
constexpr CommandId kDocumentEnabled[] = {
    1200, 1300, 1650, 1700, 1901, 1902, 1903, 1904, 1905, 1940, 2200, 2301, 2400, 2440,
    2610, 2620, 2630, 2640, 2698, 2658, 2659, 2695, 2696, 2697, 3050, 3080, 3090, 3150,
    3210, 3200, 3205, 3300, 3325, 3326, 3075, 3100, 3250, 4363, 4362, 3355};
constexpr CommandId kEmptyEnabled[] = {1200, 1300, 1940};
constexpr CommandId kEmptyGreyed[] = {1650, 1700, 1901, 1902, 1903, 1904, 1905, 2200, 2301,
                                      2400, 2440, 2610, 2620, 2630, 2640, 2698, 2658, 2659,
                                      2695, 2696, 2697, 3050, 3080, 3090, 3150, 3210, 3200,
                                      3205, 3300, 3325, 3075, 3100, 3250, 4363, 4362, 3355};

// The menu that UpdateCommandStates last fetched; EnableCommand works on it.
HMENU gCommandMenu;

enum class Mode { Results, Document, Empty };

// Header fields the command states follow (offsets into the header).
constexpr std::size_t kCaseOptionOffset = 31;
// Four bytes; any value other than 0 means that the file has reports.
constexpr std::size_t kReportChainOffset = 65;
// Only bit 0 is read here; it tells whether the index can be used.
constexpr std::size_t kIndexFlagsOffset = 212;
constexpr std::size_t kMarkedDocPosOffset = 225;

BYTE HeaderByte(std::size_t offset) {
  // Offsets count from the start of the header, which itself lies kHeaderBufferOffset bytes into
  // HeaderArea.
  return HeaderArea[kHeaderBufferOffset + offset];
}

// Puts four bytes together with the lowest first, so the field may begin at an odd offset such as
// 65 or 225. The bytes 10 02 00 00 (hex) give 0x210, which is 528.
DWORD HeaderDword(std::size_t offset) {
  DWORD value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | HeaderByte(offset + i);
  return value;
}

bool IndexUsable() {
  return (HeaderByte(kIndexFlagsOffset) & 1) != 0;
}

bool FileHasReports() {
  return HeaderDword(kReportChainOffset) != 0;
}

bool DocWindowExists() {
  return CurrentDocWindow && IsWindow(CurrentDocWindow);
}

Mode CurrentMode() {
  // The window is tested first, so ResultsWindowFlag counts only while a document window exists.
  if (!DocWindowExists()) return Mode::Empty;
  return ResultsWindowFlag ? Mode::Results : Mode::Document;
}

BYTE GroupOf(std::span<const CommandTableEntry> table, CommandId id) {
  for (const auto& e : table) {
    if (e.id == id) return e.group;
  }
  // An id that is not in the table gets the same answer as a command without a group, so callers
  // treat both alike.
  return 0;
}

using ButtonStateSetter = void (*)(WORD id, WORD state);

// The frame's commands (with the toolbar) and the query bar's (with its
// search buttons) are enabled, checked and unchecked alike: the menu item,
// the button through `setButton`, and the command's entry in `table`.
void EnableIn(std::span<CommandTableEntry> table, ButtonStateSetter setButton, CommandId id,
              int on) {
  // Only the value 1 enables; any other value greys the command.
  bool enable = on == 1;
  EnableMenuItem(gCommandMenu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
  setButton(id, enable ? kButtonEnabled : kButtonDisabled);
  // The menu item and the button are set even if the id has no entry in this table; the loop then
  // changes nothing.
  for (auto& e : table) {
    if (e.id == id) e.available = enable ? 1 : 0;
  }
}

// A command of a group (a group number other than 0) unchecks the others
// of its group first.
void CheckIn(std::span<const CommandTableEntry> table, ButtonStateSetter setButton, CommandId id) {
  HMENU menu = GetMenu(FrameWindow);
  BYTE group = GroupOf(table, id);
  // Checking 5120 first clears the menu marks of 5110, 5120 and 5130, then sets the one of 5120
  // below. The command's own mark is cleared too, so the final check has to come last.
  if (group != 0) {
    for (const auto& e : table) {
      if (e.group == group) CheckMenuItem(menu, e.id, MF_BYCOMMAND | MF_UNCHECKED);
    }
  }
  setButton(id, kButtonDown);
  CheckMenuItem(menu, id, MF_BYCOMMAND | MF_CHECKED);
}

// A command of a group stays checked.
void UncheckIn(std::span<const CommandTableEntry> table, ButtonStateSetter setButton,
               CommandId id) {
  HMENU menu = GetMenu(FrameWindow);
  // A group needs one checked member, so its mark moves only when CheckIn is called for another
  // member. This return keeps a group from ending up with none.
  if (GroupOf(table, id) != 0) return;
  setButton(id, kButtonUp);
  CheckMenuItem(menu, id, MF_BYCOMMAND | MF_UNCHECKED);
}

void EnableAll(std::span<const CommandId> ids, int on) {
  for (CommandId id : ids) EnableCommand(id, on);
}

// Puts `menu` on the frame, names the window-list popup to the MDI client
// and fills the recent-file items of the new menu.
void InstallFrameMenu(HMENU menu) {
  SetMenu(FrameWindow, menu);
  // In the 16-bit form of this message the low word names a new frame menu, and 0 leaves the one
  // just set; the high word names the popup that lists the child windows.
  SendMessage(MdiClient, WM_MDISETMENU, 0, MAKELPARAM(0, WindowListMenu.Value()));
  AddRecentFile(FrameWindow, RecentFileList[0].data());
  // Fetched again after the change, otherwise EnableIn would go on working on the menu that was
  // replaced.
  gCommandMenu = GetMenu(FrameWindow);
}

// The word list needs a usable index, and the check mark on 1927 shows whether there is one. With
// withButtons the toolbar button follows as well; without it only the menu item changes.
void SetIndexCommands(bool withButtons) {
  if (IndexUsable()) {
    EnableCommand(kWordListCommand, 1);
    if (withButtons) {
      CheckCommand(kIndexCommand);
    } else {
      CheckMenuItem(gCommandMenu, kIndexCommand, MF_BYCOMMAND | MF_CHECKED);
    }
  } else {
    EnableCommand(kWordListCommand, 0);
    if (withButtons) {
      UncheckCommand(kIndexCommand);
    } else {
      CheckMenuItem(gCommandMenu, kIndexCommand, MF_BYCOMMAND | MF_UNCHECKED);
    }
  }
}

void UpdateResultsMode() {
  EnableAll(kResultsEnabled, 1);
  EnableAll(kResultsGreyed, 0);
  EnableWindow(QueryBarWindow, TRUE);
  DrawMenuBar(FrameWindow);
}

void UpdateDocumentMode() {
  EnableAll(kDocumentEnabled, 1);
  SetIndexCommands(false);
  EnableCommand(kRunReportCommand, FileHasReports() ? 1 : 0);
  EnableWindow(QueryBarWindow, TRUE);
  DrawMenuBar(FrameWindow);
}

void UpdateEmptyMode() {
  // The menu is exchanged only when it is not already there, so repeated updates do not rebuild
  // it. The menu for documents is installed by UpdateCommandStates in the same way.
  if (GetMenu(FrameWindow) != NoDocumentMenu) {
    DocumentMenuShown = 0;
    InstallFrameMenu(NoDocumentMenu);
    DrawMenuBar(FrameWindow);
  }
  EnableAll(kEmptyEnabled, 1);
  EnableAll(kEmptyGreyed, 0);
  SetIndexCommands(true);
  EnableCommand(kRunReportCommand, 0);
  EnableWindow(QueryBarWindow, FALSE);
}

// Runs after the lists of the mode have been applied, so for 1903, 1905 and 7100 its decision
// stands over theirs while a document window exists.
void UpdateSearchButtons() {
  if (DocWindowExists()) {
    // Exporting the marked document needs a stored position other than 0 and a window that is not
    // read-only.
    bool marked = HeaderDword(kMarkedDocPosOffset) != 0 && ReadOnlyWindow == 0;
    EnableCommand(kExportMarkedCommand, marked ? 1 : 0);
    EnableCommand(kExportReportCommand, FileHasReports() ? 1 : 0);
    EnableCommand(kRunReportCommand, FileHasReports() ? 1 : 0);
    EnableCommand(kExactSearch, 1);
    EnableSearchCommand(kExactSearch, 1);
    EnableSearchCommand(kFuzzySearch, 1);
    EnableSearchRunButton(TRUE);
    // A header byte of 0 means the button is down, matching what OnExactToggle stores. The state
    // goes to the query bar and the toolbar, since both have a button for 6450.
    WORD exact = HeaderByte(kCaseOptionOffset) == 0 ? kButtonDown : kButtonUp;
    SetSearchButtonState(kExactSearch, exact);
    SetToolbarButtonState(kExactSearch, exact);
    if (FuzzyToggle == 1) {
      CheckSearchCommand(kFuzzySearch);
    } else {
      UncheckSearchCommand(kFuzzySearch);
    }
  } else {
    EnableSearchRunButton(FALSE);
    EnableCommand(kExactSearch, 0);
    EnableSearchCommand(kExactSearch, 0);
    EnableSearchCommand(kFuzzySearch, 0);
  }
}

}  // namespace

void BuildCommandTable() {
  HINSTANCE instance = platform::ProgramInstance();
  // The strips are loaded before the entries are built, because each entry keeps the handle of its
  // strip. The bitmap's name comes from a string resource, not from the code.
  for (std::size_t s = 0; s < kStrips.size(); ++s) {
    char name[64];
    LoadString(instance, kStrips[s].nameString, name, sizeof name);
    GlyphStrips[s] = LoadGlyphStrip(instance, name);
  }
  CommandTable.fill(CommandTableEntry{});
  // Slot 0 belongs to no command, which is why the loop starts at 1 and reads kCommands at i - 1.
  CommandTable[0].strip = GlyphStrips[0];
  for (std::size_t i = 1; i < kCommandCount; ++i) {
    // Goes back from the last strip to the first one that starts at or before i. Index 57 stops at
    // the strip starting at 43 and gets image 57 - 43 + 1 = 15; index 58 starts the next strip
    // with image 1.
    std::size_t s = kStrips.size() - 1;
    while (s > 0 && static_cast<int>(i) < kStrips[s].firstIndex) --s;
    const CommandDef& def = kCommands[i - 1];
    CommandTableEntry& e = CommandTable[i];
    e.strip = GlyphStrips[s];
    e.image = static_cast<BYTE>(i - kStrips[s].firstIndex + 1);
    e.id = def.id;
    e.toggle = def.kind == Kind::Plain ? 0 : 1;
    e.group = def.kind == Kind::Radio1   ? 1
              : def.kind == Kind::Radio2 ? 2
              : def.kind == Kind::Radio3 ? 3
                                         : 0;
    // Entries begin as unavailable until EnableCommand or MarkAllCommandsAvailable says otherwise.
    e.available = 0;
  }
  ReadToolbarLayout();
}

void BuildSearchButtons() {
  HINSTANCE instance = platform::ProgramInstance();
  char name[64];
  LoadString(instance, kSearchStripString, name, sizeof name);
  SearchGlyphStrip = LoadGlyphStrip(instance, name);
  // Slot 0 stays blank as in CommandTable; exact search takes slot 1 and fuzzy search slot 2. Both
  // start unavailable until UpdateSearchButtons enables them.
  SearchCommandTable.fill(CommandTableEntry{});
  SearchButtonLayout = {0, 1, 2, 255};
  SearchCommandTable[1] = {SearchGlyphStrip, 1, 0, 1, kExactSearch, 0};
  SearchCommandTable[2] = {SearchGlyphStrip, 2, 0, 1, kFuzzySearch, 0};
}

void MarkAllCommandsAvailable() {
  for (auto& e : CommandTable) e.available = 1;
}

int FindCommandIndex(CommandId id) {
  for (std::size_t i = 0; i < CommandTable.size(); ++i) {
    if (CommandTable[i].id == id) return static_cast<int>(i);
  }
  // The result is a table index, where 0 is a valid slot, so callers have to test for -1 and not
  // for 0.
  return -1;
}

void EnableCommand(CommandId id, int on) {
  EnableIn(CommandTable, SetToolbarButtonState, id, on);
}

void CheckCommand(CommandId id) {
  CheckIn(CommandTable, SetToolbarButtonState, id);
}

void UncheckCommand(CommandId id) {
  UncheckIn(CommandTable, SetToolbarButtonState, id);
}

void EnableSearchCommand(CommandId id, int on) {
  // For 6450 this reaches the same menu item as EnableCommand, but a different button and a
  // different table, so UpdateSearchButtons calls both.
  EnableIn(SearchCommandTable, SetSearchButtonState, id, on);
}

void CheckSearchCommand(CommandId id) {
  CheckIn(SearchCommandTable, SetSearchButtonState, id);
}

void UncheckSearchCommand(CommandId id) {
  UncheckIn(SearchCommandTable, SetSearchButtonState, id);
}

void UpdateCommandStates() {
  // Has to come before any EnableCommand call, since those work on this handle. InstallFrameMenu
  // renews it if the menu is exchanged below.
  gCommandMenu = GetMenu(FrameWindow);
  Mode mode = CurrentMode();
  // Results and document windows share one menu; the menu without documents is installed in
  // UpdateEmptyMode.
  if (mode != Mode::Empty && GetMenu(FrameWindow) != DocumentMenu) {
    DocumentMenuShown = 1;
    InstallFrameMenu(DocumentMenu);
  }
  switch (mode) {
    case Mode::Results:
      UpdateResultsMode();
      break;
    case Mode::Document:
      UpdateDocumentMode();
      break;
    case Mode::Empty:
      UpdateEmptyMode();
      break;
  }
  // Each menu keeps its own check marks, so a newly installed one must be given the current help
  // mode. OnHelpModeToggle flips this mark and trusts it, and a stale mark would turn the mode the
  // wrong way.
  if (HelpMode) {
    CheckCommand(kHelpModeCommand);
  } else {
    UncheckCommand(kHelpModeCommand);
  }
  UpdateSearchButtons();
}
