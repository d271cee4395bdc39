// The small-caption frame (see small_caption.h). The strip's thickness and
// the box's toggle flag live on the window as the properties "ibSize" and
// "ibFlag" from WM_NCCREATE to WM_NCDESTROY.
#include "shell/small_caption.h"

#include "search/search_engine.h"

namespace {

// Messages pass through SmallCaptionDefProc, which mostly lets the default procedure work first
// and then adds the strip: it takes the strip's height off the client area, names the strip's
// parts in hit tests and draws over the finished frame. Painting, hit testing and the menu box all
// take their geometry from SmallCaptionRect, so a change there moves them together. The toggle
// flag links hit tests and button presses, so that a second click on the box closes the menu
// instead of opening it again.
constexpr char kSizeProp[] = "ibSize";
constexpr char kFlagProp[] = "ibFlag";

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool IsSmallCaption(HWND hwnd) { return (Style(hwnd) & kSmallCaptionStyle) != 0; }
bool HasSysMenu(HWND hwnd) { return (Style(hwnd) & WS_SYSMENU) != 0; }

// The style is read on each call, so one window procedure can serve both dialogs and plain
// windows.
LRESULT Default(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (Style(hwnd) & kDefWindowProcStyle) return DefWindowProc(hwnd, message, wParam, lParam);
  return DefDlgProc(hwnd, message, wParam, lParam);
}

int Flag(HWND hwnd) { return GetProp(hwnd, kFlagProp).Value(); }
// The number itself is carried in the property's handle, so there is no memory behind it to free.
void SetFlag(HWND hwnd, int value) { SetProp(hwnd, kFlagProp, HANDLE(static_cast<WORD>(value))); }

void FillColour(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The box is a grey square with a frame-coloured column at its right; together they are as wide as
// the strip is thick. With a thickness of 11 the square takes pixels 0 to 9, the column pixel 10,
// and the title area starts at 11.
void DrawMenuBox(HWND hwnd, HDC dc) {
  int size = SmallCaptionSize(hwnd);
  RECT box = SmallCaptionMenuBox(hwnd);
  FillColour(dc, box, GetNearestColor(dc, RGB(192, 192, 192)));
  RECT column{box.right, box.top, box.right + 1, box.bottom};
  FillColour(dc, column, GetSysColor(COLOR_WINDOWFRAME));
  if (size <= 4) return;
  // One rectangle is drawn three times: grey as the shadow, black one pixel up and left, then
  // white inside the black. For thickness 11 and a box at 0,0 the white part is {3, 5, 7, 6}, a
  // line four pixels wide and one high.
  RECT bar{box.left + 3, box.top + (size - 1) / 2, box.right - 1, box.top + (size - 1) / 2 + 3};
  FillColour(dc, bar, RGB(128, 128, 128));
  OffsetRect(&bar, -1, -1);
  FillColour(dc, bar, RGB(0, 0, 0));
  InflateRect(&bar, -1, -1);
  FillColour(dc, bar, RGB(255, 255, 255));
}

void PaintStrip(HWND hwnd, bool active) {
  int size = SmallCaptionSize(hwnd);
  RECT caption = SmallCaptionRect(hwnd);
  COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  COLORREF text = GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
  // An active strip turns dark red while ShownThroughWordIndex() holds; an inactive one keeps the
  // system colour either way.
  COLORREF strip = active ? (ShownThroughWordIndex() ? RGB(128, 0, 0) : GetSysColor(COLOR_ACTIVECAPTION))
                          : GetSysColor(COLOR_INACTIVECAPTION);
  RECT area = caption;
  if (HasSysMenu(hwnd)) area.left += size;
  HDC dc = GetWindowDC(hwnd);
  RECT line{caption.left, caption.bottom - 1, caption.right, caption.bottom};
  FillColour(dc, line, frame);
  RECT fill = area;
  // The last pixel row belongs to the dividing line drawn above, so neither the strip's colour nor
  // the title may cover it.
  fill.bottom -= 1;
  FillColour(dc, fill, strip);
  char title[128];
  int length = GetWindowText(hwnd, title, sizeof title);
  if (length > 0) {
    // A negative height asks for a character height without internal leading. Thickness 11 gives
    // -8 and "Small Fonts"; from 13 on (-10) the face is Arial, and from 20 on it is bold.
    int height = 3 - size;
    HFONT font = CreateFont(height, 0, 0, 0, size >= 20 ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            VARIABLE_PITCH | FF_SWISS, height < -9 ? "Arial" : "Small Fonts");
    HGDIOBJ old = SelectObject(dc, font);
    DWORD extent = GetTextExtent(dc, title, length);
    int x = area.left + ((area.right - area.left) - LOWORD(extent)) / 2;
    // A title wider than the strip starts at the left edge, so its beginning stays readable and
    // its end is clipped.
    if (x < area.left) x = area.left;
    int y = area.top + ((fill.bottom - area.top) - HIWORD(extent)) / 2;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    ExtTextOut(dc, x, y, ETO_CLIPPED, &fill, title, length, nullptr);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  if (HasSysMenu(hwnd)) DrawMenuBox(hwnd, dc);
  ReleaseDC(hwnd, dc);
}

void GreyIf(HMENU menu, UINT command, bool grey) {
  EnableMenuItem(menu, command, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
}

// TrackPopupMenu returns only once the menu is closed, so the box stays inverted for that time and
// is then redrawn. The window DC is released before the menu opens and fetched again afterwards,
// not held while the menu runs.
LRESULT OpenSystemMenu(HWND hwnd) {
  if (!HasSysMenu(hwnd)) return 0;
  HDC dc = GetWindowDC(hwnd);
  DrawMenuBox(hwnd, dc);
  RECT box = SmallCaptionMenuBox(hwnd);
  InvertRect(dc, &box);
  ReleaseDC(hwnd, dc);
  DWORD style = Style(hwnd);
  bool zoomed = IsZoomed(hwnd), iconic = IsIconic(hwnd);
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  if (menu) {
    // The items are set by hand from the current style and state before each showing, because the
    // menu is opened as an ordinary popup.
    GreyIf(menu, SC_MOVE, zoomed || iconic || !(style & (WS_BORDER | WS_DLGFRAME)));
    GreyIf(menu, SC_SIZE, !(style & WS_THICKFRAME) || iconic || zoomed);
    GreyIf(menu, SC_MINIMIZE, !(style & WS_MINIMIZEBOX));
    GreyIf(menu, SC_MAXIMIZE, !(style & WS_MAXIMIZEBOX) && !iconic);
    GreyIf(menu, SC_RESTORE, !zoomed);
    // One pixel above the client area's origin is the strip's lower edge, so the menu drops from
    // under the box.
    POINT p{0, -1};
    ClientToScreen(hwnd, &p);
    RECT window;
    GetWindowRect(hwnd, &window);
    TrackPopupMenu(menu, TPM_LEFTBUTTON, p.x, p.y, 0, hwnd, &window);
  }
  dc = GetWindowDC(hwnd);
  DrawMenuBox(hwnd, dc);
  ReleaseDC(hwnd, dc);
  return 0;
}

// The halves are sign-extended because screen coordinates can be negative: 0xFFF6 means -10, not
// 65526.
POINT ScreenPoint(LPARAM lParam) {
  return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

}  // namespace

int SmallCaptionSize(HWND hwnd) {
  if (!IsSmallCaption(hwnd)) return 0;
  return GetProp(hwnd, kSizeProp).Value();
}

RECT SmallCaptionRect(HWND hwnd) {
  RECT window;
  GetWindowRect(hwnd, &window);
  RECT r{0, 0, window.right - window.left, window.bottom - window.top};
  DWORD style = Style(hwnd);
  int bx = 0, by = 0;
  // The styles are tested from the widest frame to the thinnest, since a window can carry several
  // of these bits and only one border width may be taken off.
  if (style & WS_THICKFRAME) {
    bx = GetSystemMetrics(SM_CXFRAME);
    by = GetSystemMetrics(SM_CYFRAME);
  } else if (style & WS_DLGFRAME) {
    bx = GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXDLGFRAME);
    by = GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYDLGFRAME);
  } else if (style & WS_BORDER) {
    bx = GetSystemMetrics(SM_CXBORDER);
    by = GetSystemMetrics(SM_CYBORDER);
  }
  InflateRect(&r, -bx, -by);
  // Without the strip style the thickness is 0 and the rectangle is empty, so no point can lie in
  // it.
  r.bottom = r.top + SmallCaptionSize(hwnd);
  return r;
}

RECT SmallCaptionMenuBox(HWND hwnd) {
  RECT r = SmallCaptionRect(hwnd);
  int size = SmallCaptionSize(hwnd);
  return RECT{r.left, r.top, r.left + size - 1, r.top + size - 1};
}

LRESULT SmallCaptionDefProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      // The thickness is stored for every window, with or without the strip; SmallCaptionSize
      // checks the style when asked. A system caption of 20 pixels gives 11.
      SetProp(hwnd, kSizeProp, HANDLE(static_cast<WORD>(GetSystemMetrics(SM_CYCAPTION) / 2 + 1)));
      SetFlag(hwnd, 0);
      DWORD style = Style(hwnd);
      // WS_DLGFRAME together with WS_BORDER makes a standard caption, so the bit goes before the
      // default procedure sees the message.
      if ((style & kSmallCaptionStyle) && (style & WS_DLGFRAME))
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style & ~static_cast<DWORD>(WS_DLGFRAME)));
      return Default(hwnd, message, wParam, lParam);
    }
    case WM_NCDESTROY:
      RemoveProp(hwnd, kSizeProp);
      RemoveProp(hwnd, kFlagProp);
      return Default(hwnd, message, wParam, lParam);
    case WM_NCCALCSIZE: {
      LRESULT result = Default(hwnd, message, wParam, lParam);
      // In both forms of this message lParam starts with a RECT, which the default procedure has
      // by now turned into the client area.
      if (!IsIconic(hwnd) && IsSmallCaption(hwnd) && lParam)
        reinterpret_cast<RECT*>(lParam)->top += SmallCaptionSize(hwnd);
      return result;
    }
    case WM_NCHITTEST: {
      LRESULT hit = Default(hwnd, message, wParam, lParam);
      // The default procedure knows no strip and reports HTNOWHERE there; its other answers, such
      // as the sizing borders, are kept.
      if (!IsIconic(hwnd) && IsSmallCaption(hwnd) && hit == HTNOWHERE) {
        RECT window;
        GetWindowRect(hwnd, &window);
        POINT p = ScreenPoint(lParam);
        p.x -= window.left;
        p.y -= window.top;
        RECT box = SmallCaptionMenuBox(hwnd);
        RECT caption = SmallCaptionRect(hwnd);
        // The box lies inside the caption rectangle and must be tested first. HTCAPTION leaves
        // dragging the window to the default procedure.
        if (HasSysMenu(hwnd) && PtInRect(&box, p)) hit = HTSYSMENU;
        else if (PtInRect(&caption, p)) hit = HTCAPTION;
      }
      // Once the pointer is found off the box, the next click on it opens the menu again.
      if (hit != HTSYSMENU) SetFlag(hwnd, 0);
      return hit;
    }
    case WM_NCPAINT:
    case WM_NCACTIVATE: {
      LRESULT result = Default(hwnd, message, wParam, lParam);
      if (!IsIconic(hwnd) && IsSmallCaption(hwnd))
        PaintStrip(hwnd, message == WM_NCPAINT ? GetActiveWindow() == hwnd : wParam != 0);
      return result;
    }
    case WM_NCLBUTTONDOWN:
      if (wParam != HTSYSMENU || IsIconic(hwnd) || !IsSmallCaption(hwnd)) break;
      if (Flag(hwnd) || !HasSysMenu(hwnd)) {
        SetFlag(hwnd, 0);
      } else {
        // The flag is set before the menu opens, because the call returns only after it closes and
        // a click on the box may follow at once.
        SetFlag(hwnd, 1);
        OpenSystemMenu(hwnd);
      }
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wParam != HTSYSMENU || IsIconic(hwnd) || !IsSmallCaption(hwnd)) break;
      SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSCHAR:
      if (wParam == ' ' && IsSmallCaption(hwnd)) return OpenSystemMenu(hwnd);
      [[fallthrough]];
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      // The default procedure must not open the standard system menu.
      DWORD style = Style(hwnd);
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style & ~static_cast<DWORD>(WS_SYSMENU)));
      LRESULT result = Default(hwnd, message, wParam, lParam);
      // The default procedure may have destroyed the window, for example when a key closes it, so
      // the style is restored only on a live one.
      if (IsWindow(hwnd)) SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
      return result;
    }
    case WM_COMMAND:
      // Choices from the popup arrive as WM_COMMAND, while the system commands, from 0xF000 up,
      // are carried out through WM_SYSCOMMAND.
      if (wParam > 0xEFFF) PostMessage(hwnd, WM_SYSCOMMAND, wParam, lParam);
      break;
    case WM_MOUSEACTIVATE:
      return (Style(hwnd) & kNoActivateStyle) ? MA_NOACTIVATE : MA_ACTIVATE;
    default:
      break;
  }
  return Default(hwnd, message, wParam, lParam);
}
