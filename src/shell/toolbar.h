// The toolbar's services that the command states and start-up call: the
// button states, the glyph strips and the toolbar layout; the button-bar
// mechanics (faces, tracking, hints, help mode, the private state
// messages) that the toolbar and the query bar share; the toolbar window.
// The state last set for each command is also kept here so that callers
// and tests see it.
#pragma once

#include <span>

#include "windows.h"

// Button states carried by UM_SETBUTTONSTATE.
constexpr WORD kButtonUp = 100;
constexpr WORD kButtonDown = 200;
constexpr WORD kButtonDisabled = 400;
constexpr WORD kButtonEnabled = 500;

// Sets the state of the first toolbar button that carries `id`; nothing
// when no button carries it.
void SetToolbarButtonState(WORD id, WORD state);
// The last state set for `id` (0 when none was set since the reset).
WORD ToolbarButtonState(WORD id);
void ResetToolbarButtonStates();

// Loads the glyph strip bitmap of that resource name; the toolbar frees
// the strips when it closes. 0 while bitmaps cannot be loaded.
HBITMAP LoadGlyphStrip(HINSTANCE instance, LPCSTR name);
// Reads the toolbar layout from the settings into the toolbar's rows.
void ReadToolbarLayout();

// The layout: two rows of CommandTable indexes, 0 a separator, 255 the end
// of the row (or its 60th byte). Row 2 is never filled.
constexpr int kToolbarRowSize = 60;
constexpr BYTE kLayoutSeparator = 0;
constexpr BYTE kLayoutEnd = 255;
extern BYTE ToolbarLayout[2][kToolbarRowSize];
// The row used when the settings hold no valid layout.
extern const BYTE kDefaultToolbarRow[16];

// One placed button, in layout order (row 1 first).
struct ToolButton {
  HBITMAP strip;
  WORD image;
  RECT rect;  // in toolbar client coordinates
  WORD group;
  WORD id;
  WORD tracking;
  WORD pressed;
  WORD toggle;
  WORD down;
  WORD disabled;
};
constexpr int kMaxToolButtons = 2 * kToolbarRowSize;
extern ToolButton ToolButtons[kMaxToolButtons];
extern int ToolButtonCount;

struct CommandTableEntry;
// A button of a command table entry at x, 24 pixels wide, with its
// strip, image, group, toggle flag and id; not tracking, up, enabled.
ToolButton PlacedButton(const CommandTableEntry& entry, int x, int top, int bottom);
// Places the buttons of both rows from the layout and the CommandTable.
void LayoutToolbarButtons();
// Writes the layout back to the settings ("Toolbar Version", "T1"...,
// "F1"...).
void SaveToolbarLayout();

// The face index of "Courier New" in the face list, chosen when the
// toolbar is made (new lines of reports use it).
extern BYTE NewLineFace;

// Faces of the toolbar's buttons (DrawToolButton states).
constexpr int kFaceUp = 2;
constexpr int kFacePressed = 3;
constexpr int kFaceDisabled = 4;
constexpr int kFaceDownToggle = 11;
constexpr int kFaceTogglePressed = 35;
// The face a button shows when no press is being tracked.
int RestingFace(const ToolButton& button);

// The button-bar mechanics over one bar's own records (the toolbar's or
// the query bar's), for that bar's window procedure.
// The bar's lines: black at y = 27, white at y = 0 and y = 28.
void PaintBarLines(HWND hwnd, HDC dc);
// Every button with its resting face.
void PaintBarButtons(HDC dc, std::span<ToolButton> buttons);
// WM_MOUSEMOVE: the pressed face follows the pointer while a press is
// tracked; else the hint of the button under the pointer.
void BarMouseMove(HWND hwnd, std::span<ToolButton> buttons, LPARAM lParam);
// WM_LBUTTONDOWN: starts tracking, or in help mode opens the help of the
// button (or 308 for empty bar space) and leaves help mode.
void BarButtonDown(HWND hwnd, std::span<ToolButton> buttons, LPARAM lParam);
// WM_LBUTTONUP: a release on the tracked button posts its command to the
// frame (low word 300, high word the new toggle state, also stored in
// *clickState); the index of that button, -1 when none was clicked.
int BarButtonUp(HWND hwnd, std::span<ToolButton> buttons, LPARAM lParam, WORD* clickState);
// UM_SETBUTTONSTATE and UM_RELEASEGROUP.
void SetBarButtonState(HWND hwnd, std::span<ToolButton> buttons, WPARAM index, LPARAM lParam);
void ReleaseBarGroup(HWND hwnd, std::span<ToolButton> buttons, WPARAM group, LPARAM lParam);
// The messages both bars answer alike: WM_MOUSEMOVE, WM_LBUTTONDOWN,
// UM_SETBUTTONSTATE and UM_RELEASEGROUP over the bar's buttons, and
// WM_SYSCOLORCHANGE, which makes the bar's face brush `faceBrush` (the
// bar's own handle) and the dither brush anew. True when `message` was
// one of them; its result is then 0.
bool HandleBarButtonMessage(HWND hwnd, std::span<ToolButton> buttons, HBRUSH& faceBrush,
                            UINT message, WPARAM wParam, LPARAM lParam);

// The toolbar window (class "NX_ToolBar"): paints its buttons, tracks the
// mouse, shows hints on the status line, takes part in help mode and posts
// a click's command to the frame.
LRESULT TOOLBARWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
