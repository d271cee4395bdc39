// System metrics and colours with the values of Windows 3.1 on a VGA
// screen; the screen size comes from the display backend.
#include "layer_log.h"
#include "platform/display/display.h"
#include "platform/user/user_internal.h"

namespace {

// Answers queries for system sizes and colours, the sizes from a fixed switch and the colours from
// this table, which SetSysColors can change while the program runs. The entries must stay in the
// order of the COLOR_ indexes, since GetSysColor uses its argument directly as the position. A
// change is stored first and then announced to the top-level windows, which are also invalidated.
COLORREF gSysColors[COLOR_ENDCOLORS + 1] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(192, 192, 192),  // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(255, 255, 232),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
};

}  // namespace

int GetSystemMetrics(int index) {
  // Asked of the backend on every call, so a change of screen size shows at once.
  SIZE screen = platform::display::CurrentBackend().ScreenSize();
  switch (index) {
    case SM_CXSCREEN:
      return screen.cx;
    case SM_CYSCREEN:
      return screen.cy;
    case SM_CXVSCROLL:
      return 17;
    case SM_CYHSCROLL:
      return 17;
    case SM_CYCAPTION:
      return 20;
    case SM_CXBORDER:
      return 1;
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
      return 4;
    case SM_CYDLGFRAME:
      return 4;
    case SM_CYVTHUMB:
      return 17;
    case SM_CXHTHUMB:
      return 17;
    case SM_CXICON:
      return 32;
    case SM_CYICON:
      return 32;
    case SM_CXCURSOR:
      return 32;
    case SM_CYCURSOR:
      return 32;
    case SM_CYMENU:
      return 18;
    case SM_CXFULLSCREEN:
      return screen.cx;
    case SM_CYFULLSCREEN:
      // The screen height less one caption of SM_CYCAPTION: 480 gives 460.
      return screen.cy - 20;
    case SM_CYKANJIWINDOW:
      return 0;
    case SM_MOUSEPRESENT:
      return 1;
    case SM_CYVSCROLL:
      return 17;
    case SM_CXHSCROLL:
      return 17;
    case SM_DEBUG:
      return 0;
    case SM_SWAPBUTTON:
      return 0;
    case SM_CXMIN:
      return 100;
    case SM_CYMIN:
      return 28;
    case SM_CXSIZE:
      return 18;
    case SM_CYSIZE:
      return 18;
    case SM_CXFRAME:
      return 4;
    case SM_CYFRAME:
      return 4;
    case SM_CXMINTRACK:
      return 100;
    case SM_CYMINTRACK:
      return 28;
    case SM_CXDOUBLECLK:
      return 4;
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXICONSPACING:
      return 64;
    case SM_CYICONSPACING:
      return 64;
    case SM_MENUDROPALIGNMENT:
      return 0;
    case SM_PENWINDOWS:
      return 0;
    case SM_DBCSENABLED:
      return 0;
    // Zero is also a real answer for several indexes, so the log line is what tells an unknown
    // index apart.
    default:
      platform::LayerLog("GetSystemMetrics: unknown index %d", index);
      return 0;
  }
}

COLORREF GetSysColor(int index) {
  // COLOR_ENDCOLORS is itself a valid index, hence the table's extra element. A bad index returns
  // 0, which is also black.
  if (index < 0 || index > COLOR_ENDCOLORS) {
    platform::LayerLog("GetSysColor: unknown index %d", index);
    return 0;
  }
  return gSysColors[index];
}

void SetSysColors(int count, const int* indexes, const COLORREF* colors) {
  if (!indexes || !colors) return;
  // Pairs with an index out of range are skipped without stopping the rest. The mask keeps the
  // three colour bytes, so 0x02FF0000 is stored as 0x00FF0000.
  for (int i = 0; i < count; ++i)
    if (indexes[i] >= 0 && indexes[i] <= COLOR_ENDCOLORS)
      gSysColors[indexes[i]] = colors[i] & 0x00FFFFFF;
  // Runs after the whole loop above, so a window that asks for colours while handling the message
  // sees the complete new set. It also runs when no entry was changed.
  for (HWND h : platform::user::TopLevelWindows()) {
    SendMessage(h, WM_SYSCOLORCHANGE, 0, 0);
    InvalidateRect(h, nullptr, TRUE);
  }
}
