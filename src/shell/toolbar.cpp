// The toolbar (see toolbar.h): the button states remembered per command,
// the glyph strips, the layout in the settings, the button-bar mechanics
// that the query bar shares, and the toolbar window.
#include "shell/toolbar.h"

#include <cstring>
#include <map>
#include <string>

#include "shell/button_painter.h"
#include "shell/command_table.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/querybar.h"
#include "shell/statusline.h"

namespace {
// A button's state is kept twice: here by command id, whether or not a toolbar exists, and in the
// ToolButtons record that is drawn. SetToolbarButtonState writes the map and then sends
// UM_SETBUTTONSTATE to bring the record into line. A click goes the other way: BarButtonUp changes
// the record and posts the command, and ButtonUp copies the resulting state into the map. The
// records themselves come from the layout rows and the command table when the window is created.
std::map<WORD, WORD>& States() {
  static std::map<WORD, WORD> states;
  return states;
}
}  // namespace

ToolButton PlacedButton(const CommandTableEntry& e, int x, int top, int bottom) {
  // Value initialization leaves the down, disabled, pressed and tracking fields at zero, so a
  // newly placed button is up and enabled.
  ToolButton b{};
  b.strip = e.strip;
  b.image = e.image;
  b.group = e.group;
  b.toggle = e.toggle;
  b.id = e.id;
  b.rect = RECT{x, top, x + 24, bottom};
  return b;
}

void SetToolbarButtonState(WORD id, WORD state) {
  // The state is remembered before the window is checked, so it can be set while there is no
  // toolbar or while the command has no button on it.
  States()[id] = state;
  if (!ToolbarWindow || !IsWindow(ToolbarWindow)) return;
  for (int i = 0; i < ToolButtonCount; ++i) {
    if (ToolButtons[i].id == id) {
      // The message carries the button's index, not its id, and only the first button with this id
      // receives it.
      SendMessage(ToolbarWindow, UM_SETBUTTONSTATE, WPARAM(i), LPARAM(state));
      return;
    }
  }
}

WORD ToolbarButtonState(WORD id) {
  auto it = States().find(id);
  return it == States().end() ? 0 : it->second;
}

void ResetToolbarButtonStates() {
  States().clear();
}

// The strips loaded so far by name: the command table may be built more
// than once while the toolbar lives, and a strip is loaded only once. A
// remembered strip that no longer exists (its bitmaps were freed with the
// bars) is loaded again.
std::map<std::string, HBITMAP>& LoadedStrips() {
  static std::map<std::string, HBITMAP> strips;
  return strips;
}

HBITMAP LoadGlyphStrip(HINSTANCE instance, LPCSTR name) {
  if (!name || !*name) return HBITMAP();
  // The reference points into the map, so assigning to it below also remembers the new handle. A
  // failed load leaves a null entry, and the next call tries again.
  HBITMAP& strip = LoadedStrips()[name];
  BITMAP info{};
  // GetObject returns 0 when the handle no longer names a GDI object.
  if (strip && !GetObject(strip, sizeof info, &info)) strip = HBITMAP();
  if (!strip) strip = LoadBitmap(instance, name);
  return strip;
}



// ---------------------------------------------------------------------------
// The layout and the button records.

BYTE ToolbarLayout[2][kToolbarRowSize];
const BYTE kDefaultToolbarRow[16] = {2, 0, 25, 0, 45, 44, 43, 46, 0, 113, 0, 56, 57, 0, 132, 255};
ToolButton ToolButtons[kMaxToolButtons];
BYTE NewLineFace;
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

// Buttons are 24 pixels wide but advance by 23, so neighbours share one column of border. From x =
// 6, a button covers 6 to 30, a separator moves the next position from 29 to 36, and the following
// button starts there.
void PlaceRow(const BYTE* row, int x, int top, int bottom) {
  for (int i = 0; i < kToolbarRowSize && row[i] != kLayoutEnd; ++i) {
    if (row[i] == kLayoutSeparator) {
      x += 7;
      continue;
    }
    // An unknown entry, or one beyond the capacity of ToolButtons, takes no space, so the buttons
    // after it close up.
    if (row[i] >= kCommandCount || ToolButtonCount >= kMaxToolButtons) continue;
    ToolButtons[ToolButtonCount++] = PlacedButton(CommandTable[row[i]], x, top, bottom);
    x += 23;
  }
}

void WriteRow(const char* file, const BYTE* row, char prefix) {
  char key[16], value[16];
  int i = 0;
  // Keys are numbered from 1. The default row becomes T1=2, T2=0 and so on up to T15=132, followed
  // by T16=255 as the end.
  for (; i < kToolbarRowSize && row[i] != kLayoutEnd; ++i) {
    RowKey(key, sizeof key, prefix, i + 1);
    platform::FormatBounded(value, sizeof value, "%u", unsigned(row[i]));
    WritePrivateProfileString(kSection, key, value, file);
  }
  // The end value is needed because keys of an earlier, longer row remain in the file; reading
  // stops here and does not reach them.
  RowKey(key, sizeof key, prefix, i + 1);
  WritePrivateProfileString(kSection, key, "255", file);
}

}  // namespace

void ReadToolbarLayout() {
  // Both rows start out filled with end bytes, so a row that is not read counts as empty and a
  // short one is already terminated.
  std::memset(ToolbarLayout, kLayoutEnd, sizeof ToolbarLayout);
  char file[64], version[16], key[16];
  SettingsName(file, sizeof file);
  GetPrivateProfileString(kSection, kVersionKey, "0", version, sizeof version, file);
  UINT first = GetPrivateProfileInt(kSection, "T1", kLayoutEnd, file);
  // A missing version reads as "0" and so fails the comparison. A file of another version, one
  // without T1 and one whose saved row is empty (T1=255) all get the default row.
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
    // n advances only for stored bytes, so a skipped value leaves no hole in the row.
    if (UsableLayoutByte(value)) ToolbarLayout[0][n++] = BYTE(value);
  }
}

void LayoutToolbarButtons() {
  // All records are cleared, not just those in use, so no state of an earlier layout survives
  // behind the new count.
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

// ---------------------------------------------------------------------------
// The toolbar window.

namespace {

constexpr WORD kHelpModeButton = 8205;
constexpr WORD kExactSearchButton = 6450;
constexpr UINT kUnavailableHint = 23268;
constexpr UINT kCourierNewString = 22744;
constexpr DWORD kEmptyBarHelp = 308;
constexpr WORD kClickSource = 300;

HBRUSH ButtonFaceBrush;

void DrawButtonOn(HDC dc, const ToolButton& b, int face) {
  DrawToolButton(dc, b.rect.left, b.rect.top, b.rect.right - b.rect.left, b.rect.bottom - b.rect.top,
                 b.strip, kDefaultGlyphWidth, kDefaultGlyphHeight, b.image, face);
}

void DrawFace(HWND hwnd, const ToolButton& b, int face) {
  HDC dc = GetDC(hwnd);
  DrawButtonOn(dc, b, face);
  ReleaseDC(hwnd, dc);
}

int PressedFace(const ToolButton& b) {
  if (b.disabled) return kFaceDisabled;
  return b.toggle ? kFaceTogglePressed : kFacePressed;
}

bool Inside(const ToolButton& b, LPARAM lParam) {
  // The casts to short keep the sign. While the mouse is captured the pointer can be left of or
  // above the window, and x = -2 would otherwise arrive as 65534.
  POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  return PtInRect(&b.rect, p);
}

void Hint(const ToolButton& b) {
  char text[kStatusMessageSize] = "";
  // The command id is also the string id of the hint, while disabled buttons share one text. If no
  // string is found the message pane is cleared.
  LoadString(platform::ProgramInstance(), b.disabled ? kUnavailableHint : b.id, text, sizeof text);
  SetStatusMessage(text);
}

void EndHelpMode() {
  HelpMode = 0;
  HMENU menu = FrameWindow ? GetMenu(FrameWindow) : HMENU();
  // The menu item and the toolbar button both show help mode, so both are reset along with the
  // flag.
  if (menu && (GetMenuState(menu, kHelpModeButton, MF_BYCOMMAND) & MF_CHECKED))
    CheckMenuItem(menu, kHelpModeButton, MF_BYCOMMAND | MF_UNCHECKED);
  SetToolbarButtonState(kHelpModeButton, kButtonUp);
}

void ChooseNewLineFace() {
  char courier[kFaceNameSize] = "";
  if (LoadString(platform::ProgramInstance(), kCourierNewString, courier, sizeof courier) <= 0) return;
  if (!FaceTable) return;
  auto* faces = static_cast<const FontListEntry*>(GlobalLock(FaceTable));
  if (!faces) return;
  for (DWORD i = 0; i < kFaceTableEntries; ++i) {
    char name[kFaceNameSize + 1] = "";
    // The name is copied into a buffer one byte longer and zeroed beforehand, because a face name
    // that fills its field has no terminating NUL.
    std::memcpy(name, faces[i].faceName, kFaceNameSize);
    // The comparison ignores case, and the loop runs on, so the last match counts. Without a match
    // NewLineFace keeps its value.
    if (lstrcmpi(name, courier) == 0) NewLineFace = BYTE(i);
  }
  GlobalUnlock(FaceTable);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  PaintBarLines(hwnd, dc);
  PaintBarButtons(dc, std::span(ToolButtons, std::size_t(ToolButtonCount)));
  EndPaint(hwnd, &ps);
}

std::span<ToolButton> Buttons() {
  return std::span(ToolButtons, std::size_t(ToolButtonCount));
}

}  // namespace

// ---------------------------------------------------------------------------
// The button-bar mechanics, over the records of one bar.

void PaintBarLines(HWND hwnd, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  // The line at 27 uses the pen already in the DC, so it has to come before the white pen is
  // selected. Together with the white line at 28 it separates the first button row (3 to 25) from
  // the second (31 to 53).
  MoveToEx(dc, 0, 27, nullptr);
  LineTo(dc, client.right, 27);
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dc, white);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, client.right, 0);
  MoveToEx(dc, 0, 28, nullptr);
  LineTo(dc, client.right, 28);
  SelectObject(dc, old);
  DeleteObject(white);
}

void PaintBarButtons(HDC dc, std::span<ToolButton> buttons) {
  for (const ToolButton& b : buttons) DrawButtonOn(dc, b, RestingFace(b));
}

void BarMouseMove(HWND hwnd, std::span<ToolButton> buttons, LPARAM lParam) {
  for (ToolButton& b : buttons) {
    bool inside = Inside(b, lParam);
    // While a button is held, leaving it shows the resting face and returning shows the pressed
    // one, and no hints appear. The tracking flag stays set throughout, so the user can slide back
    // onto the button and still click it.
    if (b.tracking) {
      if (!inside && b.pressed) {
        b.pressed = 0;
        DrawFace(hwnd, b, RestingFace(b));
      } else if (inside && !b.pressed) {
        b.pressed = 1;
        DrawFace(hwnd, b, PressedFace(b));
      }
    } else if (inside) {
      Hint(b);
    }
  }
}

void BarButtonDown(HWND hwnd, std::span<ToolButton> buttons, LPARAM lParam) {
  // Neighbouring buttons share a column: with rectangles 6 to 30 and 29 to 53, x = 29 hits both.
  // This flag lets only one of them take the press.
  bool handled = false;
  for (ToolButton& b : buttons) {
    if (!Inside(b, lParam)) continue;
    if (HelpMode) {
      // In help mode a click explains the button instead of running it, even when it is disabled.
      // A click on the help button itself just leaves the mode.
      WORD id = b.id;
      EndHelpMode();
      if (id != kHelpModeButton) WinHelp(FrameWindow, HelpFilePath, HELP_CONTEXT, id);
      handled = true;
    } else if (!b.disabled && !handled) {
      // With the mouse captured, the release reaches this window even if it happens outside, so
      // the tracking flag can be cleared.
      SetCapture(hwnd);
      b.tracking = 1;
      b.pressed = 1;
      handled = true;
      DrawFace(hwnd, b, PressedFace(b));
    }
  }
  // HelpMode is still set here only if no button was hit, so a click on the empty bar ends the
  // mode and shows the bar's own help topic.
  if (HelpMode && !handled) {
    EndHelpMode();
    if (HelpFilePath[0]) WinHelp(hwnd, HelpFilePath, HELP_CONTEXT, kEmptyBarHelp);
  }
}

int BarButtonUp(HWND hwnd, std::span<ToolButton> buttons, LPARAM lParam, WORD* clickState) {
  int clicked = -1;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    ToolButton& b = buttons[i];
    if (!b.tracking) continue;
    // Releasing outside the button cancels the click: no command is posted and its up or down
    // state stays as it was.
    if (!Inside(b, lParam)) {
      ReleaseCapture();
      b.tracking = 0;
      b.pressed = 0;
      continue;
    }
    WORD state = 0;
    // The group message is handled before SendMessage returns, and with this state it passes over
    // the clicked button, which is then set down below.
    if (b.group) SendMessage(hwnd, UM_RELEASEGROUP, b.group, MAKELPARAM(i, 0));
    if (b.group) {
      b.down = 1;
      state = kButtonDown;
    } else if (b.toggle) {
      b.down = !b.down;
      state = b.down ? kButtonDown : kButtonUp;
    }
    b.tracking = 0;
    b.pressed = 0;
    ReleaseCapture();
    DrawFace(hwnd, b, RestingFace(b));
    // The command is posted, so it runs only after this handler has released the capture and
    // redrawn the button. The high word of lParam tells the frame the new state, which is 0 for a
    // button that is neither grouped nor a toggle.
    PostMessage(FrameWindow, WM_COMMAND, b.id, MAKELPARAM(kClickSource, state));
    clicked = int(i);
    if (clickState) *clickState = state;
  }
  return clicked;
}

void SetBarButtonState(HWND hwnd, std::span<ToolButton> buttons, WPARAM index, LPARAM lParam) {
  // The index is unsigned, so this one test rejects everything outside the bar.
  if (index >= buttons.size()) return;
  ToolButton& b = buttons[index];
  // The copy is compared with the record at the end, so the button is redrawn only if something
  // visible in its state changed.
  const ToolButton before = b;
  WORD state = LOWORD(lParam);
  // Enabling and disabling concern a single button even inside a group. Setting a grouped button
  // up or down goes through ReleaseBarGroup, because its neighbours have to change with it.
  if (b.group && state != kButtonDisabled && state != kButtonEnabled) {
    if (state == kButtonUp) {
      SendMessage(hwnd, UM_RELEASEGROUP, b.group, MAKELPARAM(index, kButtonUp));
      b.down = 0;
    } else if (state == kButtonDown) {
      SendMessage(hwnd, UM_RELEASEGROUP, b.group, MAKELPARAM(index, kButtonDown));
    }
  } else if (state == kButtonDisabled) {
    // The down flag is left alone, so a button that is enabled again shows the position it had
    // before.
    b.disabled = 1;
  } else if (state == kButtonEnabled) {
    b.disabled = 0;
  } else if (state == kButtonUp) {
    b.down = 0;
  } else {
    b.down = 1;
  }
  if (b.toggle != before.toggle || b.down != before.down || b.disabled != before.disabled)
    DrawFace(hwnd, b, RestingFace(b));
  b.tracking = 0;
  b.pressed = 0;
}

void ReleaseBarGroup(HWND hwnd, std::span<ToolButton> buttons, WPARAM group, LPARAM lParam) {
  int named = LOWORD(lParam);
  WORD state = HIWORD(lParam);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    ToolButton& b = buttons[i];
    const ToolButton before = b;
    // The named button is set down without its group being checked, so the caller must pass an
    // index that belongs to the group.
    if (state == kButtonDown && int(i) == named) {
      b.tracking = 0;
      b.pressed = 0;
      b.down = 1;
    } else if (b.group == group && int(i) != named) {
      b.tracking = 0;
      b.pressed = 0;
      if (state == kButtonUp) {
        b.down = 1;
        // Replacing the state ends the search for a successor, and later members are let up. If
        // buttons 4, 5 and 6 form a group and 5 goes up, 4 goes down, 6 goes up, and
        // SetBarButtonState then clears 5.
        state = 300;
      } else {
        b.down = 0;
      }
    } else {
      continue;
    }
    if (b.toggle != before.toggle || b.down != before.down || b.disabled != before.disabled)
      DrawFace(hwnd, b, RestingFace(b));
  }
}

namespace {

void ButtonUp(HWND hwnd, LPARAM lParam) {
  WORD state = 0;
  int clicked = BarButtonUp(hwnd, Buttons(), lParam, &state);
  if (clicked < 0) return;
  const ToolButton& b = ToolButtons[clicked];
  // A plain button reports 0 and leaves no entry, so only clicks on grouped and toggle buttons are
  // remembered.
  if (state) States()[b.id] = state;
  // The query bar has its own button for exact search, which is kept in step with this one.
  if (b.id == kExactSearchButton)
    SetSearchButtonState(kExactSearchButton, b.down ? kButtonDown : kButtonUp);
}

}  // namespace

int RestingFace(const ToolButton& b) {
  // Disabled outranks down. A button that is down without being a toggle rests with the ordinary
  // up face.
  if (b.disabled) return kFaceDisabled;
  if (b.toggle && b.down) return kFaceDownToggle;
  return kFaceUp;
}

bool HandleBarButtonMessage(HWND hwnd, std::span<ToolButton> buttons, HBRUSH& faceBrush,
                            UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      BarMouseMove(hwnd, buttons, lParam);
      return true;
    case WM_LBUTTONDOWN:
      BarButtonDown(hwnd, buttons, lParam);
      return true;
    case UM_SETBUTTONSTATE:
      SetBarButtonState(hwnd, buttons, wParam, lParam);
      return true;
    case UM_RELEASEGROUP:
      ReleaseBarGroup(hwnd, buttons, wParam, lParam);
      return true;
    case WM_SYSCOLORCHANGE:
      // The brush is passed by reference so that the bar's own variable receives the new one; the
      // old brush is deleted first to avoid leaking it.
      if (faceBrush) DeleteObject(faceBrush);
      faceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
      CreateDitherBrush();
      return true;
    default:
      return false;
  }
}

LRESULT TOOLBARWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that both bars treat alike are consumed here. WM_LBUTTONUP is not among them, because
  // this bar needs the result of the click to update its remembered states.
  if (HandleBarButtonMessage(hwnd, Buttons(), ButtonFaceBrush, message, wParam, lParam)) return 0;
  switch (message) {
    case WM_CREATE:
      ButtonFaceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
      // The command table must exist before the layout, since PlaceRow copies strips, images and
      // ids from it. ToolbarLayout has to be filled by then too.
      BuildCommandTable();
      LayoutToolbarButtons();
      if (FaceTable) {
        EnumFontFaces(FrameWindow);
        EnumFontSizes(FrameWindow, DefaultFontIndex);
        ChooseNewLineFace();
      }
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(hwnd, lParam);
      return 0;
    case WM_CLOSE:
      SaveToolbarLayout();
      // The glyph strips of both bars (the query bar has closed before).
      for (auto& [name, strip] : LoadedStrips())
        if (strip) DeleteObject(strip);
      // After the bitmaps are deleted, every table that held their handles is emptied, so a bar
      // opened later loads the strips afresh.
      LoadedStrips().clear();
      GlyphStrips.fill(HBITMAP());
      SearchGlyphStrip = HBITMAP();
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (ButtonFaceBrush) DeleteObject(ButtonFaceBrush);
      ButtonFaceBrush = HBRUSH();
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}
