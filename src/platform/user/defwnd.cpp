// DefWindowProc: the default handling of every message, including the
// default non-client area (border, caption with system-menu box and
// minimise/maximise buttons, the menu bar through the menu module's hooks)
// with its layout, hit testing, painting and clicks. A window procedure
// replaces any of it by handling the message itself.
#include <cstring>

#include "gdi.h"
#include "layer_log.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/user/mdi_controls.h"
#include "platform/user/move_size.h"
#include "platform/user/user_internal.h"
#include "platform/user/user_private.h"

namespace platform::user {

namespace {

// The parts of a window as both painting and hit testing see them. A part the window lacks stays
// an empty rectangle, and callers test for that rather than for the style.
struct NcLayout {
  RECT window;   // window coordinates (0,0 = top-left)
  RECT inside;   // inside the border
  RECT caption;  // empty without WS_CAPTION
  RECT sysBox;
  RECT minBox;
  RECT maxBox;
  RECT menuBar;
  RECT client;
};

// Computes the parts afresh on each call from the window's style, size and stored client area, so
// there is nothing to invalidate.
NcLayout Layout(const Window& w) {
  NcLayout l{};
  l.window = RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
  l.client = w.client;
  // The client area as the defaults would place it, which may differ from the stored one if the
  // window handled WM_NCCALCSIZE itself. It is used just to find where the menu bar ends.
  RECT probe = DefaultClientRect(w, l.window);
  l.inside = l.window;
  SIZE border = FrameBorder(w);
  InflateRect(&l.inside, -border.cx, -border.cy);
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Testing for a nonzero result would
  // take any bordered window for one with a caption.
  if ((w.style & WS_CAPTION) == WS_CAPTION) {
    int h = CaptionHeight(w);
    l.caption = RECT{l.inside.left, l.inside.top, l.inside.right, l.inside.top + h};
    int box = GetSystemMetrics(SM_CXSIZE);
    int right = l.caption.right;
    if (w.style & WS_SYSMENU)
      l.sysBox = RECT{l.caption.left, l.caption.top, l.caption.left + box, l.caption.bottom};
    if (w.style & WS_MAXIMIZEBOX) {
      // The boxes are laid out from the right edge inwards. With a right edge of 200 and boxes 18
      // wide, maximise takes 182 to 200 and minimise 164 to 182; without a maximise box, minimise
      // takes the outer place.
      l.maxBox = RECT{right - box, l.caption.top, right, l.caption.bottom};
      right -= box;
    }
    if (w.style & WS_MINIMIZEBOX)
      l.minBox = RECT{right - box, l.caption.top, right, l.caption.bottom};
  }
  int menuTop = IsRectEmpty(&l.caption) ? l.inside.top : l.caption.bottom;
  if (!(w.style & WS_CHILD) && w.menu && GetMenuHooks().barHeight) {
    // The bar's height is whatever the default layout leaves between the caption and the client
    // area: a menuTop of 24 and a probe.top of 43 give 19. Without a gap there is no bar.
    int h = probe.top - menuTop;
    if (h > 0) l.menuBar = RECT{l.inside.left, menuTop, l.inside.right, menuTop + h};
  }
  return l;
}

bool IsActiveLook(const Window& w) {
  return w.ncActive;
}

void PaintCaption(HWND hwnd, HDC dc, const Window& w, const NcLayout& l) {
  if (IsRectEmpty(&l.caption)) return;
  bool active = IsActiveLook(w);
  FillRect(dc, &l.caption,
           gdi::SysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  // The lowest pixel row of the caption is a dividing line, which is why the title below is
  // centred in one row less.
  RECT line{l.caption.left, l.caption.bottom - 1, l.caption.right, l.caption.bottom};
  FillRect(dc, &line, gdi::SysColorBrush(COLOR_WINDOWFRAME));
  HBRUSH face = gdi::SysColorBrush(COLOR_BTNFACE);
  HBRUSH frame = gdi::SysColorBrush(COLOR_WINDOWFRAME);
  if (!IsRectEmpty(&l.sysBox)) {
    FillRect(dc, &l.sysBox, face);
    int cy = (l.sysBox.top + l.sysBox.bottom) / 2;
    RECT bar{l.sysBox.left + 4, cy - 1, l.sysBox.right - 4, cy + 2};
    FillRect(dc, &bar, gdi::SysColorBrush(COLOR_BTNTEXT));
    RECT edge{l.sysBox.right - 1, l.sysBox.top, l.sysBox.right, l.sysBox.bottom};
    FillRect(dc, &edge, frame);
  }
  for (const RECT* box : {&l.minBox, &l.maxBox}) {
    if (IsRectEmpty(box)) continue;
    FillRect(dc, box, face);
    RECT edge{box->left, box->top, box->left + 1, box->bottom};
    FillRect(dc, &edge, frame);
    // The maximise arrow points up; it points down when a click would restore the window. The
    // minimise arrow always points down.
    bool up = box == &l.maxBox && !(w.style & WS_MAXIMIZE);
    int cx = (box->left + box->right) / 2;
    int cy = (box->top + box->bottom) / 2;
    for (int i = 0; i < 4; ++i) {
      // The rows widen from 1 to 7 pixels as i grows. Going down from cy - 2 gives an arrow
      // pointing up, and going up from cy + 1 one pointing down.
      int y = up ? cy - 2 + i : cy + 1 - i;
      RECT row{cx - i, y, cx + i + 1, y + 1};
      FillRect(dc, &row, gdi::SysColorBrush(COLOR_BTNTEXT));
    }
  }
  // The title gets the space between the system box and the leftmost box at the right.
  int left = IsRectEmpty(&l.sysBox) ? l.caption.left : l.sysBox.right;
  int right = !IsRectEmpty(&l.minBox)   ? l.minBox.left
              : !IsRectEmpty(&l.maxBox) ? l.maxBox.left
                                        : l.caption.right;
  if (!w.text.empty() && right > left) {
    DWORD ext = GetTextExtent(dc, w.text.c_str(), static_cast<int>(w.text.size()));
    // Centres the title. With left = 18, right = 164 and text 46 wide, x is 18 + 50 = 68. A title
    // too long for the space starts at its left edge.
    int x = left + std::max(0, ((right - left) - LOWORD(ext)) / 2);
    int y = l.caption.top + std::max(0, ((l.caption.bottom - l.caption.top - 1) - HIWORD(ext)) / 2);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    TextOut(dc, x, y, w.text.c_str(), static_cast<int>(w.text.size()));
  }
  (void)hwnd;
}

// Paints border, caption, menu bar and the ground under the scroll bars. The bars themselves are
// drawn by PaintWindowScrollBars, which DefWindowProc calls afterwards where it handles WM_NCPAINT
// and WM_NCACTIVATE.
void PaintNonClient(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  if (!w || (w->style & WS_MINIMIZE)) return;
  NcLayout l = Layout(*w);
  RectRegion nc(l.window);
  // Taking the client area out of the region keeps the fills below from painting over the window's
  // contents.
  nc.Subtract(l.client);
  if (nc.IsEmpty()) return;
  HDC dc = gdi::OpenWindowDC(hwnd, true, &nc);
  if (!EqualRect(&l.window, &l.inside)) {
    bool thick = (w->style & WS_THICKFRAME) != 0;
    HBRUSH fill = gdi::SysColorBrush(
        thick ? (IsActiveLook(*w) ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
              : ((w->style & WS_CAPTION) == WS_DLGFRAME ? COLOR_ACTIVECAPTION : COLOR_WINDOWFRAME));
    RectRegion border(l.window);
    // Leaves the ring between the window's edge and the inside, which is empty for a window
    // without a border.
    border.Subtract(l.inside);
    for (const RECT& r : border.Rects()) FillRect(dc, &r, fill);
    FrameRect(dc, &l.window, gdi::SysColorBrush(COLOR_WINDOWFRAME));
    if (thick) {
      RECT in = l.inside;
      // Grown by one pixel, the rectangle lies on the innermost border row, so the thick frame
      // gets a line at each side.
      InflateRect(&in, 1, 1);
      FrameRect(dc, &in, gdi::SysColorBrush(COLOR_WINDOWFRAME));
    }
  }
  PaintCaption(hwnd, dc, *w, l);
  if (!IsRectEmpty(&l.menuBar) && GetMenuHooks().paintBar)
    GetMenuHooks().paintBar(hwnd, w->menu, dc, l.menuBar);
  if (w->style & (WS_VSCROLL | WS_HSCROLL)) {
    RectRegion bars(RECT{l.inside.left, l.menuBar.bottom > 0 ? l.menuBar.bottom : l.inside.top,
                         l.inside.right, l.inside.bottom});
    bars.Subtract(l.client);
    RECT top{0, 0, l.window.right,
             IsRectEmpty(&l.menuBar) ? (IsRectEmpty(&l.caption) ? l.inside.top : l.caption.bottom)
                                     : l.menuBar.bottom};
    // The window may have a client area that starts lower than the default, so caption and menu
    // are taken out to keep the scroll bar colour off them.
    bars.Subtract(top);
    for (const RECT& r : bars.Rects()) FillRect(dc, &r, gdi::SysColorBrush(COLOR_SCROLLBAR));
  }
  gdi::CloseWindowDC(dc);
}

// Takes a screen point and turns it into window coordinates to compare it with the layout.
LRESULT HitTest(const Window& w, POINT screen) {
  RECT wr = ScreenRect(w);
  if (!PtInRect(&wr, screen)) return HTNOWHERE;
  // A minimised window counts as caption all over, so pressing it anywhere starts a move.
  if (w.style & WS_MINIMIZE) return HTCAPTION;
  POINT p{screen.x - wr.left, screen.y - wr.top};
  NcLayout l = Layout(w);
  if (PtInRect(&l.client, p)) return HTCLIENT;
  // Outside the inner rectangle means on the border, and there a window without a thick frame
  // cannot be sized.
  if (!PtInRect(&l.inside, p)) {
    if (!(w.style & WS_THICKFRAME)) return HTBORDER;
    int corner = GetSystemMetrics(SM_CXSIZE);
    bool left = p.x < l.inside.left, right = p.x >= l.inside.right;
    bool top = p.y < l.inside.top, bottom = p.y >= l.inside.bottom;
    // On the top or bottom edge, the last stretch at each end counts as a corner, so corners are
    // easier to hit. With corner = 18 and a width of 300, x = 10 gives HTTOPLEFT, 150 gives HTTOP
    // and 290 gives HTTOPRIGHT.
    if (!left && !right) {
      left = p.x < corner;
      right = p.x >= l.window.right - corner;
      if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
      return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    }
    // The point is on the left or right edge here, and its height decides between side and corner
    // in the same way.
    top = p.y < corner;
    bottom = p.y >= l.window.bottom - corner;
    if (left) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  // The boxes lie inside the caption, so they must be tested before it. An empty rectangle
  // contains no point, so missing parts need no check of their own.
  if (PtInRect(&l.sysBox, p)) return HTSYSMENU;
  if (PtInRect(&l.minBox, p)) return HTREDUCE;
  if (PtInRect(&l.maxBox, p)) return HTZOOM;
  if (PtInRect(&l.caption, p)) return HTCAPTION;
  if (PtInRect(&l.menuBar, p)) return HTMENU;
  // A bar is recognised by lying beside the client area, within its height. The corner where two
  // bars meet thus falls through to HTNOWHERE.
  if ((w.style & WS_VSCROLL) && p.x >= l.client.right && p.y >= l.client.top &&
      p.y < l.client.bottom)
    return HTVSCROLL;
  if ((w.style & WS_HSCROLL) && p.y >= l.client.bottom && p.x >= l.client.left &&
      p.x < l.client.right)
    return HTHSCROLL;
  return HTNOWHERE;
}

// A child without a system menu hands menu keys to its top-level window. A child with one, such as
// an MDI child, handles them itself.
HWND SysCommandTarget(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  if (!w || !(w->style & WS_CHILD) || (w->style & WS_SYSMENU)) return hwnd;
  return TopLevelOf(hwnd);
}

LRESULT SysCommand(HWND hwnd, WPARAM command, LPARAM lParam) {
  Window* w = PeekWindow(hwnd);
  if (!w) return 0;
  // The low four bits carry extra detail, such as the border being dragged, and are masked off to
  // find the command: 0xF012 becomes SC_MOVE, 0xF010.
  switch (command & 0xFFF0) {
    case SC_CLOSE:
      if (w->cls->wc.style & CS_NOCLOSE) return 0;
      // Sent as a message, so the window can ask the user or refuse; the default for WM_CLOSE
      // destroys it.
      SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case SC_MINIMIZE:
      ShowWindow(hwnd, SW_MINIMIZE);
      return 0;
    case SC_MAXIMIZE:
      ShowWindow(hwnd, SW_SHOWMAXIMIZED);
      return 0;
    case SC_RESTORE:
      ShowWindow(hwnd, SW_RESTORE);
      return 0;
    case SC_KEYMENU:
      if (GetMenuHooks().keyMenu)
        GetMenuHooks().keyMenu(hwnd, w->menu, static_cast<int>(LOWORD(lParam)));
      return 0;
    case SC_MOUSEMENU:
      if (GetMenuHooks().barClick)
        GetMenuHooks().barClick(
            hwnd, w->menu,
            POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      return 0;
    case SC_MOVE:
    case SC_SIZE:
      // Gets the unmasked command, since the low bits say which border is dragged. The casts to
      // SHORT keep coordinates left of or above the screen negative: 0xFFF6 is -10.
      TrackMoveSize(
          hwnd, command,
          POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      return 0;
    case SC_TASKLIST:
      LayerLog("DefWindowProc: SC_TASKLIST has no task list here");
      return 0;
    default:
      return 0;
  }
}

LRESULT DefaultCursor(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  Window* w = PeekWindow(hwnd);
  if (!w) return FALSE;
  // The parent is asked first and can settle the cursor for its children by returning nonzero.
  if ((w->style & WS_CHILD) && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
  // The hit code is signed: without the cast HTERROR, which is -2, would not match its case.
  int hit = static_cast<SHORT>(LOWORD(lParam));
  UINT mouse = HIWORD(lParam);
  if (!(w = PeekWindow(hwnd))) return FALSE;
  switch (hit) {
    case HTERROR:
      if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) {
        // A click on a window that cannot take it, as when a modal dialog is open, brings the
        // popup in front of it forward.
        if (HWND popup = GetLastActivePopup(hwnd); popup && popup != hwnd) SetActiveWindow(popup);
#if __has_include("user_msgbox.h")
        MessageBeep(0);
#endif
      }
      return FALSE;
    case HTCLIENT:
      // A class without a cursor leaves the choice to the window, so the present cursor stays.
      if (w->cls->wc.hCursor) {
        SetCursor(w->cls->wc.hCursor);
        return TRUE;
      }
      return FALSE;
    case HTLEFT:
    case HTRIGHT:
      SetCursor(LoadCursor(HINSTANCE(), IDC_SIZEWE));
      return TRUE;
    case HTTOP:
    case HTBOTTOM:
      SetCursor(LoadCursor(HINSTANCE(), IDC_SIZENS));
      return TRUE;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      SetCursor(LoadCursor(HINSTANCE(), IDC_SIZENWSE));
      return TRUE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      SetCursor(LoadCursor(HINSTANCE(), IDC_SIZENESW));
      return TRUE;
    default:
      SetCursor(LoadCursor(HINSTANCE(), IDC_ARROW));
      return TRUE;
  }
}

// Turns a press on the frame into a WM_SYSCOMMAND sent to the window itself, so a window procedure
// can intercept the action however it was started.
LRESULT NcButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam) {
  Window* w = PeekWindow(hwnd);
  if (!w) return 0;
  switch (static_cast<int>(hit)) {
    case HTCAPTION:
      if (!(w->style & WS_CHILD)) SetActiveWindow(hwnd);
      SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      return 0;
    case HTSYSMENU:
      SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
      return 0;
    case HTMENU:
      SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
      return 0;
    case HTREDUCE:
      SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
      return 0;
    case HTZOOM:
      SendMessage(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    default:
      // The border hit codes follow one another, so they map to the sizing directions by
      // subtraction: HTLEFT (10) gives SC_SIZE + 1 and HTBOTTOMRIGHT (17) gives SC_SIZE + 8.
      if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + 1), lParam);
      return 0;
  }
}

}  // namespace

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = PeekWindow(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE:
      // A zero here would make the window creation fail.
      return TRUE;
    case WM_NCCALCSIZE: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // The rectangle comes in as the window's and goes back as its client area.
      if (r) *r = DefaultClientRect(*w, *r);
      return 0;
    }
    case WM_NCHITTEST:
      return HitTest(*w,
                     POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
    case WM_NCPAINT:
      PaintNonClient(hwnd);
      // After the frame, since PaintNonClient fills the area of the bars with a plain colour.
      PaintWindowScrollBars(hwnd);
      return 0;
    case WM_NCACTIVATE:
      w->ncActive = wParam != 0;
      PaintNonClient(hwnd);
      PaintWindowScrollBars(hwnd);
      // TRUE lets the change of activation go ahead.
      return TRUE;
    case WM_NCLBUTTONDOWN:
      if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
        TrackWindowScrollBar(
            hwnd, wParam,
            POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
        return 0;
      }
      return NcButtonDown(hwnd, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
      // A double click on the caption does the same as the maximise box, so it needs that style.
      if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        SendMessage(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE,
                    lParam);
      else if (wParam == HTSYSMENU)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Painting nothing still validates the update region; without it WM_PAINT would keep coming.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = w->cls->wc.hbrBackground;
      COLORREF ignored;
      // A background brush without a colour leaves the area as it is. The result 0 tells the
      // caller that nothing was erased.
      if (!gdi::BrushColor(brush, ignored)) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(HDC(static_cast<WORD>(wParam)), &r, brush);
      return 1;
    }
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<LPCSTR>(lParam);
      w->text = text ? text : "";
      // The caption shows the text, so it is redrawn at once if the window is visible.
      if (IsWindowVisible(hwnd)) PaintNonClient(hwnd);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      // Room is kept for the NUL, and the result counts the characters without it.
      std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1u);
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_SETREDRAW:
      w->redraw = wParam != 0;
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;
    case WM_ACTIVATE:
      // A nonzero high word means the window is minimised, and then it does not take the focus.
      if (wParam != WA_INACTIVE && !HIWORD(lParam)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      if (w->style & WS_CHILD) {
        // The parent may decide for its children; 0 means it has no answer and the default
        // applies.
        LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR:
      return DefaultCursor(hwnd, wParam, lParam);
    case WM_SYSCOMMAND:
      return SysCommand(hwnd, wParam, lParam);
    case WM_SYSKEYDOWN:
      // Bit 29 is set while Alt is held, so this is Alt+F4. It closes the top-level window even if
      // a child has the focus.
      if (wParam == VK_F4 && (lParam & (1 << 29))) {
        SendMessage(TopLevelOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
      }
      if (wParam == VK_F10) SendMessage(SysCommandTarget(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    case WM_SYSCHAR:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
      // The typed character goes along in lParam, so the menu hook can look for a matching
      // mnemonic; F10 sends 0.
      SendMessage(SysCommandTarget(hwnd), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    // WM_SIZE and WM_MOVE are made here. A window that handles this message without passing it on
    // does not get them from this code.
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!wp) return 0;
      // While needSizeMove is set, a visible window gets both messages even if this change neither
      // moved nor sized it.
      bool send = w->needSizeMove && (w->style & WS_VISIBLE);
      if (send || !(wp->flags & SWP_NOSIZE)) {
        w->needSizeMove = false;
        WPARAM kind = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                      : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                 : SIZE_RESTORED;
        SendMessage(hwnd, WM_SIZE, kind,
                    MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left),
                               static_cast<WORD>(w->client.bottom - w->client.top)));
        // The WM_SIZE handler may have destroyed the window, and the code below reads its
        // rectangle.
        if (!(w = PeekWindow(hwnd))) return 0;
      }
      if (send || !(wp->flags & SWP_NOMOVE)) {
        // Reports the origin of the client area, not of the window: a window at 50 with its client
        // area 4 further in gives 54.
        SendMessage(hwnd, WM_MOVE, 0,
                    MAKELPARAM(static_cast<WORD>(w->rect.left + w->client.left),
                               static_cast<WORD>(w->rect.top + w->client.top)));
      }
      return 0;
    }
    case WM_CTLCOLOR: {
      HDC dc(static_cast<WORD>(wParam));
      if (HIWORD(lParam) == 5)
        return static_cast<LRESULT>(gdi::SysColorBrush(COLOR_SCROLLBAR).Value());
      // The text and background colours are set to go with the returned brush, so text drawn
      // opaquely blends into the control's ground.
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return static_cast<LRESULT>(gdi::SysColorBrush(COLOR_WINDOW).Value());
    }
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      // Tells the list box to carry out its own default action for the key.
      return -1;
    default:
      return 0;
  }
}
