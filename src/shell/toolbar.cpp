// The least working toolbar services (see toolbar.h): button states are
// remembered per command, strips are not loaded yet, and the layout is
// left to the toolbar.
#include "shell/toolbar.h"

#include <cstring>
#include <map>

#include "shell/command_table.h"

namespace {
std::map<WORD, WORD>& States() {
  static std::map<WORD, WORD> states;
  return states;
}
}  // namespace

void SetToolbarButtonState(WORD id, WORD state) {
  States()[id] = state;
}

WORD ToolbarButtonState(WORD id) {
  auto it = States().find(id);
  return it == States().end() ? 0 : it->second;
}

void ResetToolbarButtonStates() {
  States().clear();
}

HBITMAP LoadGlyphStrip(HINSTANCE, LPCSTR) {
  return HBITMAP();
}


LRESULT TOOLBARWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The layout and the button records.

BYTE ToolbarLayout[2][kToolbarRowSize];
const BYTE kDefaultToolbarRow[16] = {2, 0, 25, 0, 45, 44, 43, 46, 0, 113, 0, 56, 57, 0, 132, 255};
ToolButton ToolButtons[kMaxToolButtons];
int ToolButtonCount;

namespace {

constexpr char kSection[] = "Noctil";
constexpr char kVersionKey[] = "Toolbar Version";
constexpr char kVersion[] = "3.0v";
constexpr UINT kSettingsNameString = 19;

// The settings file by its bare name (the copy in the Windows directory).
void SettingsName(char* buffer, int size) {
  if (LoadString(platform::ProgramInstance(), kSettingsNameString, buffer, size) <= 0)
    platform::FormatBounded(buffer, std::size_t(size), "%s", "ZADEVOZ.INI");
}

void RowKey(char* buffer, std::size_t size, char prefix, int position) {
  platform::FormatBounded(buffer, size, "%c%d", prefix, position);
}

// A layout byte that names neither a separator, an entry of the table nor
// the end is skipped.
bool UsableLayoutByte(UINT value) {
  return value == kLayoutEnd || value < kCommandCount;
}

void PlaceRow(const BYTE* row, int x, int top, int bottom) {
  for (int i = 0; i < kToolbarRowSize && row[i] != kLayoutEnd; ++i) {
    if (row[i] == kLayoutSeparator) {
      x += 7;
      continue;
    }
    if (row[i] >= kCommandCount || ToolButtonCount >= kMaxToolButtons) continue;
    const CommandTableEntry& e = CommandTable[row[i]];
    ToolButton& b = ToolButtons[ToolButtonCount++];
    b = ToolButton{};
    b.strip = e.strip;
    b.image = e.image;
    b.group = e.group;
    b.toggle = e.toggle;
    b.id = e.id;
    b.rect = RECT{x, top, x + 24, bottom};
    x += 23;
  }
}

void WriteRow(const char* file, const BYTE* row, char prefix) {
  char key[16], value[16];
  int i = 0;
  for (; i < kToolbarRowSize && row[i] != kLayoutEnd; ++i) {
    RowKey(key, sizeof key, prefix, i + 1);
    platform::FormatBounded(value, sizeof value, "%u", unsigned(row[i]));
    WritePrivateProfileString(kSection, key, value, file);
  }
  RowKey(key, sizeof key, prefix, i + 1);
  WritePrivateProfileString(kSection, key, "255", file);
}

}  // namespace

void ReadToolbarLayout() {
  std::memset(ToolbarLayout, kLayoutEnd, sizeof ToolbarLayout);
  char file[64], version[16], key[16];
  SettingsName(file, sizeof file);
  GetPrivateProfileString(kSection, kVersionKey, "0", version, sizeof version, file);
  UINT first = GetPrivateProfileInt(kSection, "T1", kLayoutEnd, file);
  if (first == kLayoutEnd || lstrcmpi(version, kVersion) != 0) {
    std::memcpy(ToolbarLayout[0], kDefaultToolbarRow, sizeof kDefaultToolbarRow);
    return;
  }
  int n = 0;
  UINT value = first;
  for (int position = 1; position <= kToolbarRowSize; ++position) {
    if (position > 1) {
      RowKey(key, sizeof key, 'T', position);
      value = GetPrivateProfileInt(kSection, key, kLayoutEnd, file);
    }
    if (value == kLayoutEnd) break;
    if (UsableLayoutByte(value)) ToolbarLayout[0][n++] = BYTE(value);
  }
}

void LayoutToolbarButtons() {
  for (ToolButton& b : ToolButtons) b = ToolButton{};
  ToolButtonCount = 0;
  PlaceRow(ToolbarLayout[0], 6, 3, 25);
  PlaceRow(ToolbarLayout[1], 237, 31, 53);
}

void SaveToolbarLayout() {
  char file[64];
  SettingsName(file, sizeof file);
  WritePrivateProfileString(kSection, kVersionKey, kVersion, file);
  WriteRow(file, ToolbarLayout[0], 'T');
  WriteRow(file, ToolbarLayout[1], 'F');
}
