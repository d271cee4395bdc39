// The command table's data and the shell's resources: the entries and
// their strips, the command names, the glyph strips, the three menus and
// the two accelerator tables.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "resource_formats.h"
#include "shell/command_table.h"
#include "windows.h"

namespace {

using platform::AccelEntry;
using platform::MenuItemTemplate;
using platform::MenuTemplate;
using platform::ParseAcceleratorTable;
using platform::ParseMenuTemplate;

// Compares the command table and the shell's menu, string, bitmap and accelerator resources with
// fixed expectations. The parts are tied together by numbers: the entry at index i has its name in
// string 9100 + i, and its image is its place within its strip, counted from 1. Menus and
// accelerators are parsed from the raw resource data, and a menu is flattened to text so that it
// can be compared in one go. BuildCommandTable has to run before the table is read.
std::string LoadText(UINT id) {
  char buffer[256];
  LoadString(platform::ProgramInstance(), id, buffer, sizeof buffer);
  return buffer;
}

// Covers the table as a whole through its strips, then a sample of entries in detail, then the
// uniqueness of the ids.
TEST(CommandTableData, EntriesFollowTheirStripsKindsAndIds) {
  BuildCommandTable();
  // Index 0 is an empty entry and real commands start at 1, which is why the loops below skip it.
  EXPECT_EQ(CommandTable[0].id, 0);
  EXPECT_EQ(CommandTable[0].image, 0);
  // First and last index of every strip.
  const std::pair<int, int> strips[] = {{1, 22},   {23, 42},   {43, 57},   {58, 74},   {75, 87},
                                        {88, 110}, {111, 119}, {120, 127}, {128, 131}, {132, 133}};
  for (const auto& [first, last] : strips) {
    for (int i = first; i <= last; ++i) {
      // Images restart at 1 in every strip: index 23 opens the second strip and has image 23 - 23
      // + 1 = 1.
      EXPECT_EQ(CommandTable[i].image, i - first + 1) << "index " << i;
      EXPECT_EQ(CommandTable[i].strip, CommandTable[first].strip) << "index " << i;
      EXPECT_EQ(CommandTable[i].available, 0) << "index " << i;
    }
  }
  struct Expected {
    int index;
    CommandId id;
    BYTE group;
    BYTE toggle;
  };
  const Expected entries[] = {
      {1, 1100, 0, 0},    {14, 1906, 0, 0},  {15, 1905, 0, 0},  {22, 1940, 0, 0},
      {42, 2550, 0, 1},   {50, 5402, 0, 0},  {84, 4200, 0, 1},  {87, 4365, 0, 1},
      {89, 5110, 1, 1},   {90, 5120, 1, 1},  {91, 5130, 1, 1},  {92, 5251, 0, 1},
      {98, 5257, 0, 1},   {99, 5317, 2, 1},  {100, 5323, 2, 1}, {101, 5318, 2, 1},
      {102, 5630, 0, 0},  {105, 5319, 3, 1}, {108, 5322, 3, 1}, {114, 7598, 0, 1},
      {118, 3355, 0, 0},  {124, 6450, 0, 1}, {126, 5400, 0, 1}, {127, 6751, 0, 1},
      {131, 18200, 0, 0}, {132, 8205, 0, 1}, {133, 8250, 0, 0},
  };
  for (const Expected& e : entries) {
    const CommandTableEntry& got = CommandTable[e.index];
    EXPECT_EQ(got.id, e.id) << "index " << e.index;
    EXPECT_EQ(got.group, e.group) << "index " << e.index;
    EXPECT_EQ(got.toggle, e.toggle) << "index " << e.index;
    // The lookup by id must lead back to the same index.
    EXPECT_EQ(FindCommandIndex(e.id), e.index);
  }
  std::set<CommandId> ids;
  int toggles = 0;
  for (std::size_t i = 1; i < kCommandCount; ++i) {
    ids.insert(CommandTable[i].id);
    toggles += CommandTable[i].toggle;
  }
  // A set drops duplicates, so this size is reached only if no two commands share an id.
  // FindCommandIndex could not tell such a pair apart.
  EXPECT_EQ(ids.size(), kCommandCount - 1);
  EXPECT_EQ(toggles, 15 + 10);
  // 3214 is an item of the document menu but has no entry in this table, and the lookup reports
  // that as -1.
  EXPECT_EQ(FindCommandIndex(3214), -1);

  MarkAllCommandsAvailable();
  // Marking covers the whole table, the empty entry 0 included.
  for (const auto& e : CommandTable) EXPECT_EQ(e.available, 1);
}

TEST(CommandTableData, SearchTableHoldsTheTwoToggles) {
  BuildSearchButtons();
  // The layout refers to indices 1 and 2 of the search table; entries 0 and 3 of that table stay
  // empty.
  EXPECT_EQ(SearchButtonLayout, (std::array<BYTE, 4>{0, 1, 2, 255}));
  EXPECT_EQ(SearchCommandTable[0].id, 0);
  EXPECT_EQ(SearchCommandTable[3].id, 0);
  EXPECT_EQ(SearchCommandTable[1].id, 6450);
  EXPECT_EQ(SearchCommandTable[1].image, 1);
  EXPECT_EQ(SearchCommandTable[1].toggle, 1);
  EXPECT_EQ(SearchCommandTable[2].id, 6475);
  EXPECT_EQ(SearchCommandTable[2].image, 2);
  EXPECT_EQ(SearchCommandTable[2].toggle, 1);
  EXPECT_EQ(SearchCommandTable[2].group, 0);
}

TEST(CommandTableData, EveryEntryHasItsMenuPathAsName) {
  // Some literals are split after an escape because the next letter, such as f in ffnen or b in
  // ber, is a hex digit and would be read as part of it. The h in hlte is not, so that name stays
  // whole.
  const std::pair<int, const char*> names[] = {
      {1, "Datei->Neu..."},
      {2,
       "Datei->\xD6"
       "ffnen..."},
      {13, "Datei->Export->Ausgew\xE4hlte Dokumente..."},
      {50, "Ansicht->Hypertext-Verkn\xFCpfung"},
      {69,
       "Abfrage->Summe \xFC"
       "ber ein Feld..."},
      {92, "Format->Textattr.->Normal"},
      {121, "Extras->Passwort/Verschl\xFCsselung..."},
      {131,
       "Fenster->Alle schlie\xDF"
       "en"},
      {133,
       "Hilfe->\xDC"
       "ber Noctil..."},
  };
  for (const auto& [index, name] : names) EXPECT_EQ(LoadText(9100 + index), name);
  for (int i = 1; i < static_cast<int>(kCommandCount); ++i) {
    // Every command needs a name with at least one menu step in it, not just the samples above.
    EXPECT_NE(LoadText(9100 + i).find("->"), std::string::npos) << i;
  }
  // The string after the last command's must be empty, so the names end where the table does.
  EXPECT_EQ(LoadText(9100 + kCommandCount), "");
}

TEST(CommandTableData, GlyphStripsHoldOneCellPerCommand) {
  // Each pair is the string that holds a bitmap's name and its number of glyphs. The first ten
  // counts match the lengths of the table's strips, from 22 for indices 1 to 22 down to 2 for 132
  // and 133.
  const std::pair<UINT, int> strips[] = {{23138, 22}, {23152, 20}, {23153, 15}, {23139, 17},
                                         {23140, 13}, {23141, 23}, {23143, 9},  {23142, 8},
                                         {23144, 4},  {23145, 2},  {23376, 2}};
  for (const auto& [nameString, glyphs] : strips) {
    std::string name = LoadText(nameString);
    ASSERT_FALSE(name.empty()) << nameString;
    auto data = platform::FindResourceData(platform::ProgramInstance(), RT_BITMAP, name.c_str());
    ASSERT_TRUE(data.has_value()) << name;
    // A bitmap resource starts directly with its 40-byte BITMAPINFOHEADER, without a file header.
    // The fields read below are the width at offset 4, the height at 8 and the bits per pixel at
    // 14.
    ASSERT_GE(data->size(), 40u) << name;
    auto dword = [&](std::size_t at) {
      // Puts the value together from little-endian bytes, whatever the alignment of the data.
      return (*data)[at] | (*data)[at + 1] << 8 | (*data)[at + 2] << 16 | (*data)[at + 3] << 24;
    };
    // Cells are 16 pixels wide and there is one more than there are glyphs, which fits images
    // counted from 1. A strip of 22 glyphs is 16 * 23 = 368 pixels wide.
    EXPECT_EQ(dword(4), 16 * (glyphs + 1)) << name;
    EXPECT_EQ(dword(8), 15) << name;
    EXPECT_EQ((*data)[14], 4) << name;
  }
}

// One line per item: indented by depth, "id text" or "-" for a separator,
// "P text" for a popup.
void DescribeItems(const std::vector<MenuItemTemplate>& items, int depth, std::ostringstream& out) {
  for (const auto& item : items) {
    out << std::string(2 * depth, ' ');
    // Tested before the separator case, so that a popup is never taken for a plain item.
    if (item.flags & MF_POPUP) {
      out << "P " << item.text << "\n";
      DescribeItems(item.items, depth + 1, out);
    } else if (item.id == 0 && item.text.empty()) {
      out << "-\n";
    } else {
      out << item.id << " " << item.text << "\n";
    }
  }
}

// Missing or damaged data comes back as a marker text, so the comparison fails with a readable
// reason.
std::string DescribeMenu(const char* name) {
  auto data = platform::FindResourceData(platform::ProgramInstance(), RT_MENU, name);
  if (!data) return "<missing>";
  MenuTemplate menu;
  if (!ParseMenuTemplate(*data, menu)) return "<damaged>";
  std::ostringstream out;
  DescribeItems(menu.items, 0, out);
  return out.str();
}

const char kFileMenuOfNoDocumentMenu[] =
    "P &Datei\n"
    "  1200 \xD6&ffnen...\tStrg+O\n"
    "  -\n"
    "  1931 Dateiname1\n  1932 Dateiname2\n  1933 Dateiname3\n  1934 Dateiname4\n"
    "  -\n"
    "  1940 &Beenden\tAlt+F4\n";
// Shared by the document menu and the reduced one, which must end in the same help popup.
const char kHelpMenu[] =
    "P &?\n"
    "  8200 \xDC"
    "ber&sicht\n  8050 &Anleitung\n  8100 S&uchen\n  8150 &Tastatur\n"
    "  8205 &Hilfemodus\n  -\n  8250 \xDC&"
    "ber Noctil...\n";

// The whole menu is compared as one string, so a changed id, text, key hint, nesting or order
// makes the test fail.
TEST(ShellResources, DocumentMenuHoldsEveryItem) {
  std::string expected =
      std::string(
          "P &Datei\n"
          "  1200 \xD6&ffnen...\tStrg+O\n"
          "  1300 Sch&lie\xDF"
          "en\tStrg+F4\n"
          "  -\n"
          "  1700 &Drucken...\tStrg+D\n"
          "  -\n"
          "  P &Export\n"
          "    1901 &Aktuelles Dokument...\n"
          "    1902 &Gesamte Datei...\n"
          "    1904 Ausge&w\xE4hlte Dokumente...\n"
          "    1906 Markierter &Text...\n"
          "  -\n"
          "  1931 Dateiname1\n  1932 Dateiname2\n  1933 Dateiname3\n  1934 Dateiname4\n"
          "  -\n"
          "  1940 &Beenden\tAlt+F4\n"
          "P &Bearbeiten\n"
          "  2200 &Kopieren\tStrg+C\n  -\n  2301 &Alles markieren\n  -\n"
          "  2400 &Suchen...\tUmschalt+F3\n  2440 Suche wieder&holen\tF3\n"
          "P A&nsicht\n"
          "  2610 &N\xE4"
          "chstes\tAlt+Bild-Ab\n  2620 &Voriges\tAlt+Bild-Auf\n"
          "  2630 &Erstes\tAlt+Pos1\n  2640 &Letztes\tAlt+Ende\n  -\n"
          "  5402 Hyperte&xt-Verkn\xFCpfung\tEingabe\n  2658 Z&ur\xFC"
          "ck\n"
          "  2659 &Historie...\n  -\n  2695 Ver&gr\xF6\xDF"
          "erung...\n"
          "P &Abfrage\n"
          "  3214 Dokument erneut laden\n  -\n"
          "  3050 &Boolesche Suche...\n  3080 &Feldsuche...\n"
          "  3090 &Numerische Suche...\n  3150 &Umgebungssuche...\n"
          "  P &Datumssuche\n"
          "    3210 &einfach...\n    3200 &dual...\n    3205 &Vergleich...\n"
          "  3325 &Kombinierte Abfrage...\n  3326 Su&che in mehreren Dateien...\n"
          "  3300 S&ortieren...\n  -\n"
          "  3075 Feld&ausgabe...\n  3240 Su&mme \xFC"
          "ber ein Feld...\n"
          "  3100 &Zeige...\n  3250 &W\xF6rter z\xE4hlen...\n  -\n"
          "  4363 &Hypertext mit mark. Bereich\tStrg+B\n"
          "  4362 H&ypertext in Dateien...\tStrg+Y\n  -\n"
          "  3650 Wort&liste...\n  7100 Report &ausf\xFChren...\tStrg+R\n"
          "P &Fenster\n"
          "  18050 &Teilen\n  18100 \xDC"
          "ber&lappend\n  18150 &Symbole anordnen\n"
          "  18200 &Alle schlie\xDF"
          "en\n") +
      kHelpMenu;
  EXPECT_EQ(DescribeMenu("Noctil"), expected);
}

TEST(ShellResources, ReducedMenuAndContextMenu) {
  EXPECT_EQ(DescribeMenu("Noctil2"), std::string(kFileMenuOfNoDocumentMenu) + kHelpMenu);
  // All items sit inside one popup, because TrackPopupMenu shows a popup menu and not a menu bar.
  EXPECT_EQ(DescribeMenu("NXPopup"),
            "P Noctil Popup Menu\n"
            "  2200 &Kopieren\n  -\n  4363 &Hypertext\n  4362 H&ypertext Datei...\n"
            "  2658 Z&ur\xFC"
            "ck\n  -\n");
  // The names of these two menus are themselves string resources and must agree with the menus
  // read above.
  EXPECT_EQ(LoadText(248), "Noctil2");
  EXPECT_EQ(LoadText(250), "NXPopup");
}

TEST(ShellResources, BothAcceleratorTablesHoldTheFrameKeys) {
  // Entries with flags 0 are matched by character code, and Ctrl with a letter gives its place in
  // the alphabet: 4 is Ctrl+D for 1700 and 15 is Ctrl+O for 1200. The others are virtual keys with
  // their modifiers.
  const std::vector<AccelEntry> expected = {
      {FVIRTKEY | FCONTROL, VK_INSERT, 2200},
      {0, 2, 4363},
      {0, 3, 2200},
      {0, 4, 1700},
      {0, 15, 1200},
      {0, 18, 7100},
      {0, 25, 4362},
      {FVIRTKEY | FALT, VK_HOME, 2630},
      {FVIRTKEY | FALT, VK_END, 2640},
      {FVIRTKEY | FALT, VK_PRIOR, 2620},
      {FVIRTKEY | FALT, VK_NEXT, 2610},
      {FVIRTKEY, VK_F1, 8200},
      {FVIRTKEY | FSHIFT, VK_F1, 8205},
      {FVIRTKEY, VK_F3, 2440},
      {FVIRTKEY | FSHIFT, VK_F3, 2400},
      {FVIRTKEY, VK_F6, 11111},
      {FVIRTKEY | FSHIFT, VK_F8, 2630},
      {FVIRTKEY, VK_F8, 2640},
      {FVIRTKEY | FSHIFT, VK_F9, 2620},
      {FVIRTKEY, VK_F9, 2610},
  };
  // The same keys are expected in both tables, the one named directly and the one whose name is in
  // string 23198.
  for (const std::string& name : {std::string("Noctil"), LoadText(23198)}) {
    auto data =
        platform::FindResourceData(platform::ProgramInstance(), RT_ACCELERATOR, name.c_str());
    ASSERT_TRUE(data.has_value()) << name;
    std::vector<AccelEntry> entries;
    ASSERT_TRUE(ParseAcceleratorTable(*data, entries)) << name;
    // An ASSERT, since the loop below indexes both lists with the same counter.
    ASSERT_EQ(entries.size(), expected.size()) << name;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Bit 0x80 marks the last entry of an accelerator resource. It is masked out because it says
      // nothing about the key.
      EXPECT_EQ(entries[i].flags & ~0x80, expected[i].flags) << name << " entry " << i;
      EXPECT_EQ(entries[i].key, expected[i].key) << name << " entry " << i;
      EXPECT_EQ(entries[i].cmd, expected[i].cmd) << name << " entry " << i;
    }
  }
}

}  // namespace
