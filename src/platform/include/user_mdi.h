// MDI of the USER family: the "MDICLIENT" window class, the frame's and
// the children's default procedures, and the WM_MDI* messages in the Win16
// parameter layout:
//   WM_MDICREATE     lParam = MDICREATESTRUCT*; returns the child (LOWORD)
//   WM_MDIDESTROY    wParam = the child; destroys it and activates the
//                    next child before it returns
//   WM_MDIACTIVATE   to the client: wParam = the child to activate; to a
//                    child: wParam = TRUE for the child gaining activation,
//                    lParam = MAKELONG(activated, deactivated); the child
//                    losing activation hears first
//   WM_MDIGETACTIVE  returns MAKELONG(active child, maximised)
//   WM_MDINEXT       wParam = the child (0: the active one), lParam = 0
//                    for the next, non-zero for the previous
//   WM_MDIMAXIMIZE, WM_MDIRESTORE  wParam = the child
//   WM_MDITILE       wParam = MDITILE_* flags
//   WM_MDICASCADE, WM_MDIICONARRANGE
//   WM_MDISETMENU    wParam = TRUE only to refresh the window menu;
//                    lParam = MAKELONG(frame menu, window menu), 0 halves
//                    keep the current menu; returns the previous frame menu
// A maximised child puts its system menu at the left of the frame's menu
// bar and a restore item at its right. Minimised children show as icons
// along the bottom of the client with their titles below them.
#pragma once

#include "user.h"

struct CLIENTCREATESTRUCT {
  HMENU hWindowMenu;  // the popup that lists the children, or 0
  UINT idFirstChild;  // the command id of the first child in that list
};
using LPCLIENTCREATESTRUCT = CLIENTCREATESTRUCT*;

struct MDICREATESTRUCT {
  LPCSTR szClass;
  LPCSTR szTitle;
  HINSTANCE hOwner;
  int x;
  int y;
  int cx;
  int cy;
  LONG style;
  LPARAM lParam;  // reaches the child's WM_CREATE
};
using LPMDICREATESTRUCT = MDICREATESTRUCT*;

// Client window style: children may have any style, not only the MDI ones.
constexpr DWORD MDIS_ALLCHILDSTYLES = 0x0001;

constexpr WPARAM MDITILE_VERTICAL = 0x0000;
constexpr WPARAM MDITILE_HORIZONTAL = 0x0001;
constexpr WPARAM MDITILE_SKIPDISABLED = 0x0002;

LRESULT DefFrameProc(HWND hwnd, HWND hwndClient, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 closes and Ctrl+F6 (Ctrl+Shift+F6) moves to the next (previous)
// child of `hwndClient`; returns TRUE when the key was taken.
BOOL TranslateMDISysAccel(HWND hwndClient, LPMSG msg);
