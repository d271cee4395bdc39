// Scroll bars of the USER family: the scroll bars that WS_VSCROLL and
// WS_HSCROLL give a window in its non-client area, and the "scrollbar"
// control class. Both report to their owner with WM_VSCROLL/WM_HSCROLL in
// the Win16 layout: wParam = the SB_* code, LOWORD(lParam) = the thumb
// position (for SB_THUMBTRACK and SB_THUMBPOSITION), HIWORD(lParam) = the
// control's handle (0 for a window's own scroll bar).
//
// The list box and combo box constants live in user_lists.h, included at
// the end of this header.
#pragma once

#include "user.h"

// Which scroll bar
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

// WM_VSCROLL/WM_HSCROLL codes
constexpr WPARAM SB_LINEUP = 0;
constexpr WPARAM SB_LINELEFT = 0;
constexpr WPARAM SB_LINEDOWN = 1;
constexpr WPARAM SB_LINERIGHT = 1;
constexpr WPARAM SB_PAGEUP = 2;
constexpr WPARAM SB_PAGELEFT = 2;
constexpr WPARAM SB_PAGEDOWN = 3;
constexpr WPARAM SB_PAGERIGHT = 3;
constexpr WPARAM SB_THUMBPOSITION = 4;
constexpr WPARAM SB_THUMBTRACK = 5;
constexpr WPARAM SB_TOP = 6;
constexpr WPARAM SB_LEFT = 6;
constexpr WPARAM SB_BOTTOM = 7;
constexpr WPARAM SB_RIGHT = 7;
constexpr WPARAM SB_ENDSCROLL = 8;

// Scroll-bar control styles
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;
constexpr DWORD SBS_TOPALIGN = 0x0002;
constexpr DWORD SBS_LEFTALIGN = 0x0002;
constexpr DWORD SBS_BOTTOMALIGN = 0x0004;
constexpr DWORD SBS_RIGHTALIGN = 0x0004;
constexpr DWORD SBS_SIZEBOXTOPLEFTALIGN = 0x0002;
constexpr DWORD SBS_SIZEBOXBOTTOMRIGHTALIGN = 0x0004;
constexpr DWORD SBS_SIZEBOX = 0x0008;

// Scroll-bar control messages. SBM_SETPOS: wParam = position, lParam =
// redraw, returns the previous position. SBM_SETRANGE: wParam = redraw,
// lParam = MAKELONG(min, max). SBM_GETRANGE returns MAKELONG(min, max).
// SBM_ENABLE_ARROWS: wParam = ESB_* flags.
constexpr UINT SBM_SETPOS = WM_USER + 0;
constexpr UINT SBM_GETPOS = WM_USER + 1;
constexpr UINT SBM_SETRANGE = WM_USER + 2;
constexpr UINT SBM_GETRANGE = WM_USER + 3;
constexpr UINT SBM_ENABLE_ARROWS = WM_USER + 4;

// EnableScrollBar flags
constexpr UINT ESB_ENABLE_BOTH = 0x0000;
constexpr UINT ESB_DISABLE_BOTH = 0x0003;
constexpr UINT ESB_DISABLE_LEFT = 0x0001;
constexpr UINT ESB_DISABLE_RIGHT = 0x0002;
constexpr UINT ESB_DISABLE_UP = 0x0001;
constexpr UINT ESB_DISABLE_DOWN = 0x0002;
constexpr UINT ESB_DISABLE_LTUP = ESB_DISABLE_LEFT;
constexpr UINT ESB_DISABLE_RTDN = ESB_DISABLE_RIGHT;

// A new window scroll bar has the range 0..100 and the position 0.
// Positions outside the range are clamped. Setting a window scroll bar's
// range to min == max hides it (the style bit goes and the client area
// grows); a range with min < max shows it again. SetScrollPos returns the
// previous position, 0 on failure.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos);
// SB_HORZ, SB_VERT, SB_BOTH or SB_CTL (shows or hides the control).
void ShowScrollBar(HWND hwnd, int bar, BOOL show);
// Returns FALSE when nothing changed.
BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows);

#if __has_include("user_lists.h")
#include "user_lists.h"
#endif
