// Shared internals of the dialog manager and the standard controls
// (button, edit, static): class registration, the notifications and
// colour requests every control sends its parent, mnemonic texts, and the
// dialog font's base units.
#pragma once

#include <string>

#include "user.h"

namespace platform::user {

// Registers the dialog class and the button, edit and static classes once
// (they survive the test reset of USER, as every class of the layer does).
void EnsureDialogClasses();
void RegisterButtonClass();
void RegisterEditClass();
void RegisterStaticClass();

// How the button and the static answer WM_ERASEBKGND (their paint fills
// the whole client area), WM_SETTEXT and WM_ENABLE (a repaint), and
// WM_SETFONT and WM_GETFONT (the control's font kept in `font`).
LRESULT TextControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, HFONT& font);

// True for the button kinds (BS_TYPEMASK of the style) that show a check:
// the check boxes, the 3-state boxes and the radio buttons.
bool IsCheckKind(DWORD kind);

// WM_COMMAND(id, MAKELONG(control, code)) to the control's parent.
void NotifyParent(HWND control, WORD code);
// Asks the parent (WM_CTLCOLOR) for the control's brush and sets the DC's
// colours; falls back on the window colours when the parent gives none.
HBRUSH ControlColors(HWND control, HDC dc, WORD kind);

// The text as shown: "&&" becomes "&", a single "&" marks the next
// character, whose index in the shown text goes to `mnemonicIndex` (-1
// when there is none).
std::string StripMnemonic(const std::string& text, int* mnemonicIndex);
// The mnemonic character of a control text, upper-cased; 0 when none.
char MnemonicOf(const std::string& text);
char UpperAnsiChar(char c);
char LowerAnsiChar(char c);

// Draws `shown` at (x, y) and underlines the character at `mnemonicIndex`.
void DrawMnemonicText(HDC dc, int x, int y, const std::string& shown, int mnemonicIndex);
// Width of `text` in the DC's font, in pixels.
int TextWidthIn(HDC dc, const std::string& text);
int TextHeightIn(HDC dc);

// The font a template names (FONT statement), or 0 for none: the caller
// owns it.
HFONT CreateDialogFont(const std::string& face, int pointSize);
// Average character width and height of a dialog's font (0: the system
// font), the base of dialog units.
SIZE DialogFontBaseUnits(HFONT font);

// The window's current style.
DWORD StyleOf(HWND hwnd);

// What the dialog manager keeps for each dialog window.
struct DialogState {
  DLGPROC proc = nullptr;
  std::string templateName;
  HWND owner;
  bool managed = false;  // made from a template by the dialog manager
  bool modal = false;
  bool looping = false;  // its modal loop runs
  bool ended = false;
  bool closing = false;  // its modal loop is destroying it on the way out
  // How an EndDialog called now ends the dialog in the test records.
  testing::DialogEnding endingNow = testing::DialogEnding::EndDialog;
  int result = 0;
  int recordIndex = -1;
  HWND savedFocus;
  // WM_INITDIALOG returned FALSE and focused nothing: the dialog itself
  // keeps the focus until it moves to a control.
  bool focusOnDialog = false;
  WORD defId = 0;
  SIZE base{8, 16};
  HFONT font;  // the template's font, owned by the dialog
};
// The state of a dialog window, or null.
DialogState* FindDialogState(HWND dialog);
DialogState& DialogStateFor(HWND dialog);

// Moves the focus as the dialog manager does: an edit gets its whole text
// selected, and a push button that gets the focus shows as the default
// (the dialog's default button again when the focus leaves the buttons).
void DlgSetFocus(HWND dialog, HWND control);
// Presses a button as a click does (auto check boxes and radio buttons
// change their state, then BN_CLICKED goes to the parent).
void ClickButton(HWND button);
// Win16 MulDiv: a * b / c rounded half away from zero.
int MulDivRound(int a, int b, int c);

}  // namespace platform::user
