// The program's own two controls, which dialog templates name by class:
// "NX Meter", a progress bar, and "Noctil Spin", an up-down button pair
// that steps a number. Both are application-global classes registered at
// start and driven by private messages; their data lives in the window's
// extra bytes.
//
// "NX Meter" window data (16 extra bytes):
//   offset  size  field
//   0       4     range (signed; the value of a full bar)
//   4       4     position (signed)
//   8       4     colour A (a COLORREF; kept and returned only)
//   12      4     colour B (a COLORREF; kept and returned only)
//
// "Noctil Spin" window data (8 extra bytes):
//   offset  size  field
//   0       2     minimum (signed; low word of the range)
//   2       2     maximum (signed; high word of the range)
//   4       2     value (signed)
//   6       2     the half pressed last: 1 upper, 2 lower
// Bit 0 of a spin's window style turns wrapping on: stepping past one end
// goes on at the other end.
#pragma once

#include "windows.h"

// Meter messages (the result is 0 unless said).
constexpr UINT MTM_SETRANGE = WM_USER;         // lParam: range; repaints at once
constexpr UINT MTM_GETRANGE = WM_USER + 1;     // returns the range
constexpr UINT MTM_SETPOS = WM_USER + 2;       // lParam: position; repaints at once
constexpr UINT MTM_GETPOS = WM_USER + 3;       // returns the position
constexpr UINT MTM_SETCOLORA = WM_USER + 4;    // lParam: colour A
constexpr UINT MTM_GETCOLORA = WM_USER + 5;    // returns colour A
constexpr UINT MTM_GETCOLORB = WM_USER + 6;    // returns colour B
constexpr UINT MTM_SETCOLORB = WM_USER + 7;    // lParam: colour B

// Spin messages.
constexpr UINT SPM_SETRANGE = WM_USER;       // lParam: minimum low word, maximum high word
constexpr UINT SPM_GETRANGE = WM_USER + 1;   // returns the range in the same form
constexpr UINT SPM_SETVALUE = WM_USER + 2;   // wParam: value; lParam 0 notifies the parent
constexpr UINT SPM_GETVALUE = WM_USER + 3;   // returns the value, sign-extended
constexpr UINT SPM_STEP = WM_USER + 500;     // one auto-repeat step under the cursor
// The notification code of the WM_COMMAND a spin sends its parent (high
// word of lParam; the low word is the spin's handle, wParam its id).
constexpr WORD SPN_VALUECHANGED = 1;
// Style bit: wrap at the ends.
constexpr DWORD SPS_WRAP = 0x0001;

// The time between two auto-repeat steps while the button is held.
constexpr DWORD kSpinRepeatMs = 150;

// Register the classes as application-global classes of the program
// instance; a failure is not reported (the result is RegisterClass's).
ATOM RegisterMeterClass(HINSTANCE instance);
ATOM RegisterSpinClass(HINSTANCE instance);

LRESULT MeterWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SpinWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Sends the parent the spin's WM_COMMAND notification.
void NotifySpinParent(HWND spin);

// The four faces of the spin's halves, drawn into `dc` over a client area
// of `width` x `height` pixels.
void DrawSpinUpRaised(HDC dc, int width, int height);
void DrawSpinUpPressed(HDC dc, int width, int height);
void DrawSpinDownRaised(HDC dc, int width, int height);
void DrawSpinDownPressed(HDC dc, int width, int height);
