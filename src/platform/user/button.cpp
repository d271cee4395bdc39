// The "button" control: push and default push buttons, check boxes (plain,
// automatic, 3-state), radio buttons (plain and automatic, which uncheck
// the others of their group), group boxes and owner-drawn buttons
// (WM_DRAWITEM to the parent). Mouse and Space press a button; the click
// goes to the parent as BN_CLICKED. Drawn in the plain Windows 3.1 look.
#include <algorithm>
#include <unordered_map>

#include "gdi.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/user_internal.h"

namespace platform::user {

namespace {

// Button states sit in a map keyed by window handle, set fresh at WM_CREATE and erased at
// WM_NCDESTROY. ButtonProc turns mouse and Space input into changes of the pushed flag, and a
// completed press runs ClickButton, which updates the check state of the automatic kinds before it
// notifies the parent. Changes of state invalidate the window, except that an owner-drawn button
// has its parent draw press and focus changes at once. Paint chooses the drawing routine from the
// type bits of the style, which BM_SETSTYLE can change while the window lives.
constexpr char kButtonClass[] = "button";
constexpr int kBoxSize = 12;
constexpr int kBoxGap = 4;

struct ButtonState {
  UINT check = BST_UNCHECKED;
  // Separate from tracking: while the mouse is held, tracking stays true and pushed follows the
  // pointer in and out of the button.
  bool pushed = false;
  bool focused = false;
  bool tracking = false;  // the mouse went down on the button
  // Remembers that Space went down here, so that a key-up whose key-down went to another window
  // does not click.
  bool spaceDown = false;
  HFONT font;
};

std::unordered_map<WORD, ButtonState> gButtons;

// Creates a default state if the handle has none. The reference stays good when other buttons are
// added, since unordered_map does not move its elements, but it dies when WM_NCDESTROY erases the
// entry.
ButtonState& StateOf(HWND hwnd) {
  return gButtons[hwnd.Value()];
}

DWORD Kind(HWND hwnd) {
  return StyleOf(hwnd) & BS_TYPEMASK;
}

bool IsRadioKind(DWORD kind) {
  return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

void Fill(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void Frame(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

// LineTo leaves out the end pixel, so callers pass an end point one step past the last pixel they
// want. The old pen goes back into the DC before the new one is deleted, because a selected pen
// must not be deleted.
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveTo(dc, x1, y1);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

std::string WindowTextOf(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  return w ? w->text : std::string();
}

void DrawLabel(HWND hwnd, HDC dc, const RECT& area, bool centred) {
  int mnemonic;
  std::string shown = StripMnemonic(WindowTextOf(hwnd), &mnemonic);
  int width = TextWidthIn(dc, shown), height = TextHeightIn(dc);
  // Text 40 wide in an area 100 wide starts 30 from the left when centred.
  int x = centred ? area.left + (area.right - area.left - width) / 2 : area.left;
  int y = area.top + (area.bottom - area.top - height) / 2;
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawMnemonicText(dc, x, y, shown, mnemonic);
  if (StateOf(hwnd).focused && !shown.empty()) {
    // The focus frame lies one pixel outside the text on each side; a button without text shows
    // none.
    RECT focus{x - 1, y - 1, x + width + 1, y + height + 1};
    Frame(dc, focus, GetSysColor(COLOR_GRAYTEXT));
  }
}

void PaintPush(HWND hwnd, HDC dc, const RECT& client, bool isDefault) {
  const ButtonState& st = StateOf(hwnd);
  // The returned brush is not used here: the face is filled with COLOR_BTNFACE, and the text
  // colour is set again before the label is drawn.
  ControlColors(hwnd, dc, CTLCOLOR_BTN);
  Fill(dc, client, GetSysColor(COLOR_BTNFACE));
  RECT r = client;
  Frame(dc, r, GetSysColor(COLOR_WINDOWFRAME));
  InflateRect(&r, -1, -1);
  // The default button gets a second frame inside the first, which moves the bevel in by one more
  // pixel.
  if (isDefault) {
    Frame(dc, r, GetSysColor(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  // A pressed button has only shadow lines at the top and left, and its label moves by one pixel
  // right and down, so that the face seems to sink.
  if (st.pushed) {
    Line(dc, r.left, r.top, r.right, r.top, shadow);
    Line(dc, r.left, r.top, r.left, r.bottom, shadow);
  } else {
    Line(dc, r.left, r.top, r.right - 1, r.top, light);
    Line(dc, r.left, r.top, r.left, r.bottom - 1, light);
    Line(dc, r.right - 1, r.top, r.right - 1, r.bottom, shadow);
    Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, shadow);
  }
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  if (st.pushed) OffsetRect(&r, 1, 1);
  DrawLabel(hwnd, dc, r, true);
}

void PaintCheck(HWND hwnd, HDC dc, const RECT& client, DWORD kind) {
  const ButtonState& st = StateOf(hwnd);
  HBRUSH background = ControlColors(hwnd, dc, CTLCOLOR_BTN);
  FillRect(dc, &client, background);
  bool leftText = (StyleOf(hwnd) & BS_LEFTTEXT) != 0;
  // Centres the box vertically: in a client area 20 high it starts at 4. BS_LEFTTEXT moves it to
  // the right edge and leaves the text the space before it.
  int top = client.top + (client.bottom - client.top - kBoxSize) / 2;
  int left = leftText ? client.right - kBoxSize : client.left;
  RECT box{left, top, left + kBoxSize, top + kBoxSize};
  Fill(dc, box, st.pushed ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
  COLORREF ink = GetSysColor(COLOR_WINDOWFRAME);
  if (IsRadioKind(kind)) {
    // An octagon stands for the round box of a radio button.
    int l = box.left, t = box.top, rr = box.right - 1, b = box.bottom - 1;
    // The eight strokes form a closed chain. Each starts at the pixel the one before left out, so
    // no corner is missing.
    Line(dc, l + 3, t, rr - 3, t, ink);
    Line(dc, rr - 3, t, rr, t + 3, ink);
    Line(dc, rr, t + 3, rr, b - 3, ink);
    Line(dc, rr, b - 3, rr - 3, b, ink);
    Line(dc, rr - 3, b, l + 3, b, ink);
    Line(dc, l + 3, b, l, b - 3, ink);
    Line(dc, l, b - 3, l, t + 3, ink);
    Line(dc, l, t + 3, l + 3, t, ink);
    if (st.check) {
      // In the 12-pixel box the dot covers offsets 4 to 7, which leaves 4 pixels free on each
      // side.
      RECT dot{l + 4, t + 4, rr - 3, b - 3};
      Fill(dc, dot, ink);
    }
  } else {
    Frame(dc, box, ink);
    if (st.check == BST_CHECKED) {
      // Both strokes cover offsets 2 to 9 of the box: this one stops before 10, while the next
      // starts at 9 and stops before 1.
      Line(dc, box.left + 2, box.top + 2, box.right - 2, box.bottom - 2, ink);
      Line(dc, box.right - 3, box.top + 2, box.left + 1, box.bottom - 2, ink);
    } else if (st.check == BST_INDETERMINATE) {
      RECT inner{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
      Fill(dc, inner, GetSysColor(COLOR_GRAYTEXT));
    }
  }
  RECT text = client;
  if (leftText)
    text.right = box.left - kBoxGap;
  else
    text.left = box.right + kBoxGap;
  DrawLabel(hwnd, dc, text, false);
}

void PaintGroup(HWND hwnd, HDC dc, const RECT& client) {
  HBRUSH background = ControlColors(hwnd, dc, CTLCOLOR_BTN);
  int mnemonic;
  std::string shown = StripMnemonic(WindowTextOf(hwnd), &mnemonic);
  int height = TextHeightIn(dc);
  RECT frame = client;
  // The top line runs through the middle of the caption: with text 16 high it lies 8 below the
  // client top.
  frame.top += height / 2;
  Frame(dc, frame, GetSysColor(COLOR_WINDOWFRAME));
  if (shown.empty()) return;
  int x = client.left + 8;
  // Painting this strip with the background breaks the frame line behind the caption, with a
  // margin of 2 pixels on either side.
  RECT behind{x - 2, client.top, x + TextWidthIn(dc, shown) + 2, client.top + height};
  FillRect(dc, &behind, background);
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawMnemonicText(dc, x, client.top, shown, mnemonic);
}

// Asks the parent to draw the button. The structure lives on this stack frame, so the message has
// to be sent and not posted. Windows without WS_CHILD are skipped.
void SendDrawItem(HWND hwnd, HDC dc, UINT action) {
  Window* w = PeekWindow(hwnd);
  if (!w || !(w->style & WS_CHILD)) return;
  const ButtonState& st = StateOf(hwnd);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.itemID = 0;
  dis.itemAction = action;
  dis.itemState = (st.pushed ? ODS_SELECTED : 0) | (st.focused ? ODS_FOCUS : 0) |
                  (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  GetClientRect(hwnd, &dis.rcItem);
  SendMessage(w->parent, WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID),
              reinterpret_cast<LPARAM>(&dis));
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) {
    RECT client;
    GetClientRect(hwnd, &client);
    HFONT font = StateOf(hwnd).font;
    HGDIOBJ oldFont;
    if (font) oldFont = SelectObject(dc, font);
    switch (DWORD kind = Kind(hwnd)) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
        PaintPush(hwnd, dc, client, kind == BS_DEFPUSHBUTTON);
        break;
      case BS_GROUPBOX:
        PaintGroup(hwnd, dc, client);
        break;
      case BS_OWNERDRAW:
        SendDrawItem(hwnd, dc, ODA_DRAWENTIRE);
        break;
      default:
        // Types that are neither handled above nor check kinds are painted as plain push buttons.
        if (IsCheckKind(kind))
          PaintCheck(hwnd, dc, client, kind);
        else
          PaintPush(hwnd, dc, client, false);
        break;
    }
    // The parent's code can run during WM_DRAWITEM and may destroy the window, so the old font is
    // put back only if the window still exists.
    if (font && IsWindow(hwnd)) SelectObject(dc, oldFont);
  }
  EndPaint(hwnd, &ps);
}

// A change of state: owner-drawn buttons hear of it at once, the others
// repaint.
void Changed(HWND hwnd, UINT ownerDrawAction) {
  // A hidden owner-drawn button fails this test and is merely invalidated like the other kinds.
  if (Kind(hwnd) == BS_OWNERDRAW && IsWindowVisible(hwnd)) {
    HDC dc = GetDC(hwnd);
    if (dc) {
      SendDrawItem(hwnd, dc, ownerDrawAction);
      ReleaseDC(hwnd, dc);
    }
    return;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

void SetPushed(HWND hwnd, bool pushed) {
  ButtonState& st = StateOf(hwnd);
  // Leaving early when nothing changes keeps mouse moves and repeated key-downs from redrawing the
  // button each time.
  if (st.pushed == pushed) return;
  st.pushed = pushed;
  Changed(hwnd, ODA_SELECT);
}

void SetCheck(HWND hwnd, UINT check) {
  DWORD kind = Kind(hwnd);
  if (!IsCheckKind(kind)) return;
  bool threeState = kind == BS_3STATE || kind == BS_AUTO3STATE;
  // Three-state kinds clamp the value and the others reduce it to 0 or 1, so a request for 5 gives
  // 2 or 1.
  UINT value = threeState ? std::min<UINT>(check, BST_INDETERMINATE) : (check ? 1u : 0u);
  ButtonState& st = StateOf(hwnd);
  if (st.check == value) return;
  st.check = value;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The automatic radio buttons of `hwnd`'s group other than itself.
void UncheckGroupSiblings(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  if (!w) return;
  Window* parent = PeekWindow(w->parent);
  if (!parent) return;
  // Works on a copy of the child list, so the iterators do not depend on the parent's own list
  // staying unchanged.
  std::vector<HWND> kids = parent->children;
  auto at = std::find(kids.begin(), kids.end(), hwnd);
  if (at == kids.end()) return;
  // The group runs from the nearest WS_GROUP window at or before this one up to the next WS_GROUP
  // window, which is left out. With children A (group), B, C, D (group) and a click on C, the
  // range is A to C.
  auto first = at;
  while (first != kids.begin() && !(StyleOf(*first) & WS_GROUP)) --first;
  auto end = at + 1;
  while (end != kids.end() && !(StyleOf(*end) & WS_GROUP)) ++end;
  for (auto it = first; it != end; ++it) {
    if (*it == hwnd || !PeekWindow(*it)) continue;
    // The class is checked first because the low style bits mean other things in other control
    // classes.
    WindowClass* cls = PeekWindow(*it)->cls;
    if (!cls || cls->name != kButtonClass) continue;
    if ((StyleOf(*it) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) SetCheck(*it, BST_UNCHECKED);
  }
}

LRESULT DlgCode(HWND hwnd) {
  switch (Kind(hwnd)) {
    case BS_PUSHBUTTON:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON:
      return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
      return DLGC_STATIC;
    default:
      return DLGC_BUTTON;
  }
}

bool Inside(HWND hwnd, LPARAM lParam) {
  RECT client;
  GetClientRect(hwnd, &client);
  // The casts to SHORT keep the sign: with the mouse captured, a pointer left of the button can
  // give 0xFFFF, which must count as -1 and not 65535.
  POINT p{static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam))),
          static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
  return PtInRect(&client, p) != FALSE;
}

LRESULT OnButtonDown(HWND hwnd) {
  if (Kind(hwnd) == BS_GROUPBOX) return 0;
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // SetFocus sends messages whose handlers may destroy the button, so it is checked again before
  // any state is touched.
  if (!IsWindow(hwnd)) return 0;
  // With the capture, the release reaches this button even when the pointer has left it.
  SetCapture(hwnd);
  StateOf(hwnd).tracking = true;
  SetPushed(hwnd, true);
  return 0;
}

LRESULT OnButtonUp(HWND hwnd, LPARAM lParam) {
  ButtonState& st = StateOf(hwnd);
  if (!st.tracking) return 0;
  // Cleared before the calls below, so that any message they cause finds the press already over.
  st.tracking = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  bool click = Inside(hwnd, lParam);
  // The button is raised before the click is reported, and only a release inside the client area
  // counts as a click.
  SetPushed(hwnd, false);
  if (click && IsWindow(hwnd)) ClickButton(hwnd);
  return 0;
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      StateOf(hwnd) = ButtonState{};
      return 0;
    case WM_NCDESTROY:
      gButtons.erase(hwnd.Value());
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCHITTEST:
      // Lets the mouse reach the controls that a group box surrounds.
      if (Kind(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE:
      return DlgCode(hwnd);
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_SETFONT:
    case WM_GETFONT:
      return TextControlMessage(hwnd, message, wParam, lParam, StateOf(hwnd).font);
    case WM_SETFOCUS:
      StateOf(hwnd).focused = true;
      Changed(hwnd, ODA_FOCUS);
      return 0;
    case WM_KILLFOCUS: {
      ButtonState& st = StateOf(hwnd);
      st.focused = false;
      st.spaceDown = false;
      // Losing the focus drops a press made with Space, without a click. A mouse press goes on
      // under its own tracking. The flag is set directly because Changed follows anyway.
      if (st.pushed && !st.tracking) st.pushed = false;
      Changed(hwnd, ODA_FOCUS);
      return 0;
    }
    case WM_LBUTTONDOWN:
    // The second press of a double click acts as an ordinary press, so quick clicking loses none.
    case WM_LBUTTONDBLCLK:
      return OnButtonDown(hwnd);
    case WM_MOUSEMOVE:
      if (StateOf(hwnd).tracking) SetPushed(hwnd, Inside(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP:
      return OnButtonUp(hwnd, lParam);
    case WM_CANCELMODE:
      // Ends the press without a click; a later button-up finds tracking false and does nothing.
      StateOf(hwnd).tracking = false;
      SetPushed(hwnd, false);
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && Kind(hwnd) != BS_GROUPBOX) {
        StateOf(hwnd).spaceDown = true;
        SetPushed(hwnd, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && StateOf(hwnd).spaceDown) {
        StateOf(hwnd).spaceDown = false;
        SetPushed(hwnd, false);
        if (IsWindow(hwnd)) ClickButton(hwnd);
      }
      return 0;
    case BM_GETCHECK:
      return StateOf(hwnd).check;
    case BM_SETCHECK:
      SetCheck(hwnd, wParam);
      return 0;
    case BM_GETSTATE: {
      const ButtonState& st = StateOf(hwnd);
      // The check value fills the low bits and the flags lie above it: checked with focus is 1 | 8
      // = 9.
      return st.check | (st.pushed ? BST_PUSHED : 0) | (st.focused ? BST_FOCUS : 0);
    }
    case BM_SETSTATE:
      // Changes only the look; no click is sent.
      SetPushed(hwnd, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      Window* w = PeekWindow(hwnd);
      if (!w) return 0;
      w->style = (w->style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

// The check state changes before BN_CLICKED goes out, so the parent reads the new value in its
// handler. The non-automatic kinds keep their state and leave the change to the parent. A window
// of another class only sends the notification, and a disabled one does nothing.
void ClickButton(HWND button) {
  if (!IsWindow(button) || !IsWindowEnabled(button)) return;
  Window* w = PeekWindow(button);
  if (w && w->cls && w->cls->name == kButtonClass) {
    switch (Kind(button)) {
      case BS_AUTOCHECKBOX:
        SetCheck(button, StateOf(button).check ? BST_UNCHECKED : BST_CHECKED);
        break;
      case BS_AUTO3STATE:
        // Steps through unchecked, checked and indeterminate: 0, 1, 2 and back to 0.
        SetCheck(button, (StateOf(button).check + 1) % 3);
        break;
      case BS_AUTORADIOBUTTON:
        SetCheck(button, BST_CHECKED);
        UncheckGroupSiblings(button);
        break;
      default:
        break;
    }
  }
  NotifyParent(button, BN_CLICKED);
}

bool IsCheckKind(DWORD kind) {
  switch (kind) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON:
      return true;
    default:
      return false;
  }
}

void RegisterButtonClass() {
  if (FindClass(kButtonClass, HINSTANCE())) return;
  RegisterControlClass(kButtonClass, ButtonProc, CS_DBLCLKS, IDC_ARROW);
}

}  // namespace platform::user
