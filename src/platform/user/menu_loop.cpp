// The menu loop: what runs while a menu is open, from the menu bar (Alt,
// F10, Alt+letter, a click on the bar), from the system menu (Alt+Space),
// or from TrackPopupMenu. It runs inside the layer's modal loop with the
// message filter MSGF_MENU, so the owner gets WM_ENTERIDLE whenever the
// queue is empty, and it takes every keyboard and mouse message whatever
// window it is addressed to: a WM_KEYDOWN VK_RETURN posted to the frame
// chooses the highlighted item, as the program's menu help relies on.
//
// The owner gets WM_INITMENU when the loop starts, WM_INITMENUPOPUP before
// each popup shows, WM_MENUSELECT for every highlight and
// WM_MENUSELECT(0, MAKELONG(0xFFFF, 0)) when the menu closes; a chosen
// item is posted afterwards as WM_COMMAND (WM_SYSCOMMAND for the system
// menu of the bar loop). An exception passing through the loop destroys
// the popups and leaves no loop state behind.
#include "menu_objects.h"
#include "menu_paint.h"
#include "modal_loop.h"
#include "user_internal.h"

namespace platform::menus {
namespace {

constexpr char kPopupClass[] = "NoctilMenuPopup";

struct Level {
  HMENU menu;
  int hilite = -1;
  HWND window;  // the popup window; 0 for the menu bar
  RECT screen{};
};

struct Tracker {
  HWND owner;
  bool bar = false;     // level 0 is the owner's menu bar
  bool system = false;  // the first popup is the owner's system menu
  bool rightButton = false;
  std::vector<Level> levels;
  bool done = false;
  bool chosen = false;
  UINT chosenId = 0;
  user::ModalLoop* loop = nullptr;
};

Tracker* gTracker = nullptr;

POINT MousePoint(const MSG& msg) {
  POINT pt{static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam))};
  bool nonClient = msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK;
  if (!nonClient) ClientToScreen(msg.hwnd, &pt);
  return pt;
}

bool Inside(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

bool IsSystemMenu(HMENU menu) {
  const Menu* object = Find(menu);
  return object && object->sysWindow;
}

// The bar of the owner in screen coordinates: the strip just above the
// client area, as the window manager lays the non-client area out.
RECT BarScreenRect(HWND owner, const Menu& bar) {
  user::Window* w = user::PeekWindow(owner);
  if (!w) return {};
  RECT window = user::ScreenRect(*w);
  int width = w->client.right - w->client.left;
  int height = LayOutBar(bar, width).height;
  RECT r{window.left + w->client.left, window.top + w->client.top - height,
         window.left + w->client.right, window.top + w->client.top};
  return r;
}

// The item rectangles of a level in screen coordinates.
std::vector<RECT> ItemRects(const Level& level) {
  std::vector<RECT> rects;
  const Menu* menu = Find(level.menu);
  if (!menu) return rects;
  if (!level.window) {
    rects = LayOutBar(*menu, level.screen.right - level.screen.left).items;
  } else {
    rects = LayOutPopup(*menu).items;
  }
  // A popup's items start inside its one-pixel border.
  int inset = level.window ? 1 : 0;
  for (RECT& r : rects) OffsetRect(&r, level.screen.left + inset, level.screen.top + inset);
  return rects;
}

void UpdateIdleWindow(Tracker& t) {
  if (!t.loop) return;
  t.loop->loopWindow = t.levels.empty() ? HWND() : t.levels.back().window;
  if (!t.loop->loopWindow) t.loop->loopWindow = t.owner;
}

void EndLoop(Tracker& t) {
  t.done = true;
}

// Ends the loop when the owner or a menu of the loop went away during a
// message sent to the owner.
bool StillValid(Tracker& t) {
  if (!IsWindow(t.owner)) {
    t.done = true;
    return false;
  }
  for (const Level& level : t.levels)
    if (!Find(level.menu)) {
      t.done = true;
      return false;
    }
  return true;
}

void Select(Tracker& t, std::size_t index, int pos, bool mouse) {
  Level& level = t.levels[index];
  if (level.hilite == pos) return;
  level.hilite = pos;
  if (level.window) InvalidateRect(level.window, nullptr, FALSE);
  if (!level.window) DrawMenuBar(t.owner);
  const Menu* menu = Find(level.menu);
  if (!menu || pos < 0 || pos >= static_cast<int>(menu->items.size())) return;
  const Item& item = menu->items[pos];
  UINT flags = (item.flags & 0xFFFF) | MF_HILITE;
  if (mouse) flags |= MF_MOUSESELECT;
  if (IsSystemMenu(level.menu)) flags |= MF_SYSMENU;
  WPARAM id = (item.flags & MF_POPUP) ? static_cast<WORD>(item.popup) : static_cast<WORD>(item.id);
  HMENU hmenu = level.menu;
  SendMessage(t.owner, WM_MENUSELECT, id,
              MAKELPARAM(static_cast<WORD>(flags), static_cast<WORD>(hmenu)));
  StillValid(t);
}

void CloseAbove(Tracker& t, std::size_t keep) {
  while (t.levels.size() > keep) {
    HWND window = t.levels.back().window;
    t.levels.pop_back();
    if (window) DestroyWindow(window);
  }
  UpdateIdleWindow(t);
}

// Greys the system-menu commands that the window's style and state rule
// out, before the owner's own WM_INITMENUPOPUP.
void PrepareSystemMenu(HMENU menu, HWND hwnd) {
  DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  bool iconic = IsIconic(hwnd), zoomed = IsZoomed(hwnd);
  auto grey = [&](UINT id, bool off) { EnableMenuItem(menu, id, off ? MF_GRAYED : MF_ENABLED); };
  grey(SC_RESTORE, !iconic && !zoomed);
  grey(SC_MOVE, zoomed);
  grey(SC_SIZE, !(style & WS_THICKFRAME) || iconic || zoomed);
  grey(SC_MINIMIZE, !(style & WS_MINIMIZEBOX) || iconic);
  grey(SC_MAXIMIZE, !(style & WS_MAXIMIZEBOX) || zoomed);
}

void SelectFirst(Tracker& t) {
  const Menu* menu = Find(t.levels.back().menu);
  if (!menu) return;
  for (int i = 0; i < static_cast<int>(menu->items.size()); ++i)
    if (!(menu->items[i].flags & MF_SEPARATOR)) {
      Select(t, t.levels.size() - 1, i, false);
      return;
    }
}

bool OpenPopup(Tracker& t, HMENU popup, POINT at, int posInParent, bool selectFirst) {
  bool system = IsSystemMenu(popup);
  if (system) PrepareSystemMenu(popup, t.owner);
  SendMessage(t.owner, WM_INITMENUPOPUP, static_cast<WORD>(popup),
              MAKELPARAM(static_cast<WORD>(posInParent), system ? 1 : 0));
  if (!StillValid(t) || !Find(popup)) return false;
  PopupLayout layout = LayOutPopup(*Find(popup));
  int cx = layout.size.cx + 2, cy = layout.size.cy + 2;
  HWND window = CreateWindowEx(WS_EX_TOPMOST, kPopupClass, "", WS_POPUP | WS_BORDER, at.x, at.y, cx,
                               cy, user::TopLevelOf(t.owner), HMENU(), HINSTANCE(), nullptr);
  if (user::Window* w = user::PeekWindow(window)) w->neverActive = true;
  Level level;
  level.menu = popup;
  level.window = window;
  level.screen = {at.x, at.y, at.x + cx, at.y + cy};
  t.levels.push_back(level);
  if (window) ShowWindow(window, SW_SHOWNA);
  UpdateIdleWindow(t);
  if (selectFirst) SelectFirst(t);
  return true;
}

// Opens the popup of item `pos` of level `index` (which must be the
// innermost level), placed below a bar item or beside a popup item.
void OpenItemPopup(Tracker& t, std::size_t index, int pos, bool selectFirst) {
  const Menu* menu = Find(t.levels[index].menu);
  if (!menu || pos < 0 || pos >= static_cast<int>(menu->items.size())) return;
  const Item& item = menu->items[pos];
  if (!(item.flags & MF_POPUP) || !IsSelectable(item)) return;
  std::vector<RECT> rects = ItemRects(t.levels[index]);
  RECT r = rects[pos];
  POINT at = t.levels[index].window ? POINT{t.levels[index].screen.right - 2, r.top - 1}
                                    : POINT{r.left, r.bottom};
  OpenPopup(t, item.popup, at, pos, selectFirst);
}

void Choose(Tracker& t, std::size_t index, int pos, bool keyboard) {
  const Menu* menu = Find(t.levels[index].menu);
  if (!menu || pos < 0 || pos >= static_cast<int>(menu->items.size())) return;
  const Item& item = menu->items[pos];
  if (!IsSelectable(item)) return;
  if (item.flags & MF_POPUP) {
    CloseAbove(t, index + 1);
    OpenItemPopup(t, index, pos, keyboard);
    return;
  }
  t.chosen = true;
  t.chosenId = item.id;
  EndLoop(t);
}

// The next item from `from` in direction `step` that is no separator,
// wrapping around; from -1 the first (or last) one.
int StepSelectable(const Menu& menu, int from, int step) {
  int n = static_cast<int>(menu.items.size());
  int pos = from < 0 ? (step > 0 ? -1 : n) : from;
  for (int tries = 0; tries < n; ++tries) {
    pos = (pos + step + n) % n;
    if (!(menu.items[pos].flags & MF_SEPARATOR)) return pos;
  }
  return -1;
}

// Moves along the bar from the popup level: closes the popup, highlights
// the neighbouring bar item and opens its popup.
void MoveAlongBar(Tracker& t, int step) {
  const Menu* bar = Find(t.levels[0].menu);
  if (!bar) return;
  int pos = StepSelectable(*bar, t.levels[0].hilite, step);
  CloseAbove(t, 1);
  if (pos < 0) return;
  Select(t, 0, pos, false);
  if (!t.done && (bar = Find(t.levels[0].menu)) && (bar->items[pos].flags & MF_POPUP))
    OpenItemPopup(t, 0, pos, true);
}

void OnKeyDown(Tracker& t, MSG& msg) {
  std::size_t inner = t.levels.size() - 1;
  Level& level = t.levels[inner];
  const Menu* menu = Find(level.menu);
  if (!menu) return EndLoop(t);
  bool onBar = t.bar && inner == 0;
  switch (msg.wParam) {
    case VK_ESCAPE:
      if (inner == 0) return EndLoop(t);
      CloseAbove(t, inner);
      return;
    case VK_MENU:
    case VK_F10:
      return EndLoop(t);
    case VK_RETURN:
      if (level.hilite >= 0) Choose(t, inner, level.hilite, true);
      return;
    case VK_UP:
    case VK_DOWN:
      if (onBar) {
        if (level.hilite >= 0) OpenItemPopup(t, 0, level.hilite, true);
      } else {
        int pos = StepSelectable(*menu, level.hilite, msg.wParam == VK_DOWN ? 1 : -1);
        if (pos >= 0) Select(t, inner, pos, false);
      }
      return;
    case VK_LEFT:
    case VK_RIGHT: {
      int step = msg.wParam == VK_RIGHT ? 1 : -1;
      if (onBar) {
        int pos = StepSelectable(*menu, level.hilite, step);
        if (pos >= 0) Select(t, 0, pos, false);
        return;
      }
      bool hilitePopup = level.hilite >= 0 && (menu->items[level.hilite].flags & MF_POPUP);
      if (step > 0 && hilitePopup) {
        OpenItemPopup(t, inner, level.hilite, true);
      } else if (step < 0 && inner >= (t.bar ? 2u : 1u)) {
        CloseAbove(t, inner);
      } else if (t.bar) {
        MoveAlongBar(t, step);
      }
      return;
    }
    default:
      // Other keys may still be mnemonics: let them become WM_CHAR.
      TranslateMessage(&msg);
      return;
  }
}

void OnChar(Tracker& t, WPARAM ch) {
  std::size_t inner = t.levels.size() - 1;
  const Menu* menu = Find(t.levels[inner].menu);
  if (!menu) return EndLoop(t);
  char wanted = UpperAnsi(static_cast<char>(ch));
  for (int i = 0; i < static_cast<int>(menu->items.size()); ++i) {
    char mnemonic = 0;
    DisplayText(menu->items[i].text, &mnemonic);
    if (mnemonic && mnemonic == wanted) {
      Select(t, inner, i, false);
      if (!t.done) Choose(t, inner, i, true);
      return;
    }
  }
  UINT flags = (t.bar && inner == 0) ? 0 : MF_POPUP;
  if (IsSystemMenu(t.levels[inner].menu)) flags |= MF_SYSMENU;
  LRESULT answer =
      SendMessage(t.owner, WM_MENUCHAR, ch,
                  MAKELPARAM(static_cast<WORD>(flags), static_cast<WORD>(t.levels[inner].menu)));
  if (!StillValid(t)) return;
  switch (HIWORD(answer)) {
    case 1:
      return EndLoop(t);
    case 2:
      Choose(t, inner, LOWORD(answer), true);
      return;
    default:
      MessageBeep(0);
  }
}

// The level and item under a screen point: innermost popups first.
bool HitTest(const Tracker& t, POINT pt, std::size_t& index, int& pos) {
  for (std::size_t i = t.levels.size(); i-- > 0;) {
    const Level& level = t.levels[i];
    if (!Inside(level.screen, pt)) continue;
    std::vector<RECT> rects = ItemRects(level);
    index = i;
    pos = -1;
    for (int k = 0; k < static_cast<int>(rects.size()); ++k)
      if (Inside(rects[k], pt)) pos = k;
    return true;
  }
  return false;
}

void OnMouse(Tracker& t, const MSG& msg) {
  POINT pt = MousePoint(msg);
  std::size_t index = 0;
  int pos = -1;
  bool hit = HitTest(t, pt, index, pos);
  UINT m = msg.message;
  bool down = m == WM_LBUTTONDOWN || m == WM_NCLBUTTONDOWN || m == WM_RBUTTONDOWN ||
              m == WM_NCRBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_NCLBUTTONDBLCLK;
  bool up = m == WM_LBUTTONUP || m == WM_NCLBUTTONUP ||
            (t.rightButton && (m == WM_RBUTTONUP || m == WM_NCRBUTTONUP));
  bool move = m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE;
  if (!hit) {
    if (down) EndLoop(t);
    return;
  }
  if (pos < 0) return;
  bool onBar = t.bar && index == 0;
  if (onBar) {
    if (down && t.levels[0].hilite == pos && t.levels.size() > 1) return EndLoop(t);
    if (down || (move && t.levels.size() > 1 && t.levels[0].hilite != pos)) {
      CloseAbove(t, 1);
      Select(t, 0, pos, true);
      if (!t.done) OpenItemPopup(t, 0, pos, false);
    }
    return;
  }
  if (move || down) {
    if (t.levels[index].hilite != pos) {
      CloseAbove(t, index + 1);
      Select(t, index, pos, true);
      const Menu* menu = Find(t.levels[index].menu);
      if (!t.done && menu && (menu->items[pos].flags & MF_POPUP))
        OpenItemPopup(t, index, pos, false);
    }
  } else if (up) {
    Choose(t, index, pos, false);
  }
}

bool TakeMessage(Tracker& t, MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      OnKeyDown(t, msg);
      return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return true;
    case WM_CHAR:
    case WM_SYSCHAR:
      OnChar(t, msg.wParam);
      return true;
    default:
      break;
  }
  bool mouse = (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
               (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK);
  if (!mouse) return false;
  OnMouse(t, msg);
  return true;
}

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (gTracker)
        for (const Level& level : gTracker->levels)
          if (level.window == hwnd) PaintPopup(hdc, level.menu, level.hilite);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

void RegisterPopupClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASS wc{};
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = PopupProc;
  wc.lpszClassName = kPopupClass;
  registered = user::RegisterSystemClass(wc) != 0;
}

// Runs the loop over the prepared tracker and posts the chosen command.
void Run(Tracker& t, bool sysCommand) {
  user::ModalLoop loop;
  loop.owner = t.owner;
  loop.filterCode = MSGF_MENU;
  loop.disableOwner = false;
  loop.done = [&t] { return t.done || t.levels.empty() || !IsWindow(t.owner); };
  loop.preTranslate = [&t](MSG& msg) { return TakeMessage(t, msg); };
  loop.onExit = [&t] {
    CloseAbove(t, 0);
    t.loop = nullptr;
    gTracker = nullptr;
  };
  t.loop = &loop;
  gTracker = &t;
  UpdateIdleWindow(t);
  // The bar shows its highlighted title while the loop runs, and loses it
  // when the loop ends, whether a command was chosen or not.
  if (t.bar) DrawMenuBar(t.owner);
  user::ModalEnd end = user::RunModalLoop(loop);
  if (t.bar) DrawMenuBar(t.owner);
  if (!IsWindow(t.owner)) return;
  SendMessage(t.owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  if (end == user::ModalEnd::Done && t.chosen && IsWindow(t.owner))
    PostMessage(t.owner, sysCommand ? WM_SYSCOMMAND : WM_COMMAND, static_cast<WPARAM>(t.chosenId),
                0);
}

// Starts the system-menu loop of `hwnd` (no bar level).
void RunSystemMenuLoop(HWND hwnd) {
  if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_SYSMENU)) return;
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  if (!menu) return;
  RegisterPopupClass();
  Tracker t;
  t.owner = hwnd;
  t.system = true;
  SendMessage(hwnd, WM_INITMENU, static_cast<WORD>(menu), 0);
  if (!IsWindow(hwnd) || !Find(menu)) return;
  RECT window;
  GetWindowRect(hwnd, &window);
  POINT at{window.left + GetSystemMetrics(SM_CXFRAME),
           window.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION)};
  if (!OpenPopup(t, menu, at, 0, true)) return;
  Run(t, true);
}

// Prepares the bar level; false when the window shows no usable bar.
bool StartBar(Tracker& t, HWND hwnd) {
  HMENU bar = GetMenu(hwnd);
  if (!bar) return false;
  RegisterPopupClass();
  t.owner = hwnd;
  t.bar = true;
  SendMessage(hwnd, WM_INITMENU, static_cast<WORD>(bar), 0);
  bar = GetMenu(hwnd);
  const Menu* object = Find(bar);
  if (!IsWindow(hwnd) || !object || object->items.empty()) return false;
  Level level;
  level.menu = bar;
  level.screen = BarScreenRect(hwnd, *object);
  t.levels.push_back(level);
  return true;
}

}  // namespace

void RunBarLoopByKey(HWND hwnd, int key) {
  if (gTracker || !IsWindow(hwnd)) return;
  if (key == ' ' || !GetMenu(hwnd)) {
    if (key == ' ') RunSystemMenuLoop(hwnd);
    return;
  }
  Tracker t;
  if (!StartBar(t, hwnd)) return;
  if (key == 0) {
    Select(t, 0, 0, false);
  } else {
    const Menu* bar = Find(t.levels[0].menu);
    char wanted = UpperAnsi(static_cast<char>(key));
    int found = -1;
    for (int i = 0; bar && i < static_cast<int>(bar->items.size()) && found < 0; ++i) {
      char mnemonic = 0;
      DisplayText(bar->items[i].text, &mnemonic);
      if (mnemonic == wanted) found = i;
    }
    if (found < 0) {
      MessageBeep(0);
      SendMessage(hwnd, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
      return;
    }
    Select(t, 0, found, false);
    if (!t.done) Choose(t, 0, found, true);
    if (t.done) {
      // A command item on the bar itself runs without a loop.
      SendMessage(hwnd, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
      if (t.chosen && IsWindow(hwnd)) PostMessage(hwnd, WM_COMMAND, t.chosenId, 0);
      return;
    }
  }
  if (!t.done) Run(t, false);
}

void RunBarLoopByClick(HWND hwnd, POINT screen) {
  if (gTracker || !IsWindow(hwnd)) return;
  // A click outside the bar is one on the system-menu box.
  const Menu* shown = Find(GetMenu(hwnd));
  if (!shown || !Inside(BarScreenRect(hwnd, *shown), screen)) return RunSystemMenuLoop(hwnd);
  Tracker t;
  if (!StartBar(t, hwnd)) return;
  std::vector<RECT> rects = ItemRects(t.levels[0]);
  int pos = -1;
  for (int k = 0; k < static_cast<int>(rects.size()); ++k)
    if (Inside(rects[k], screen)) pos = k;
  if (pos < 0) {
    SendMessage(hwnd, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
    return;
  }
  Select(t, 0, pos, true);
  if (!t.done) OpenItemPopup(t, 0, pos, false);
  if (!t.done) Run(t, false);
}

}  // namespace platform::menus

using namespace platform::menus;

BOOL TrackPopupMenu(HMENU hmenu, UINT flags, int x, int y, int, HWND owner, LPCRECT) {
  if (gTracker || !Find(hmenu) || !platform::user::LookupWindow(owner, "TrackPopupMenu"))
    return FALSE;
  RegisterPopupClass();
  Tracker t;
  t.owner = owner;
  t.rightButton = (flags & TPM_RIGHTBUTTON) != 0;
  SendMessage(owner, WM_INITMENU, static_cast<WORD>(hmenu), 0);
  if (!IsWindow(owner) || !Find(hmenu)) return FALSE;
  int width = LayOutPopup(*Find(hmenu)).size.cx + 2;
  if (flags & TPM_CENTERALIGN) x -= width / 2;
  if (flags & TPM_RIGHTALIGN) x -= width;
  if (!OpenPopup(t, hmenu, POINT{x, y}, 0, false)) return FALSE;
  Run(t, false);
  return TRUE;
}

namespace platform {

bool InMenuLoop() {
  return menus::gTracker != nullptr;
}

namespace menus {
int BarHilite(HWND hwnd) {
  return gTracker && gTracker->bar && gTracker->owner == hwnd && !gTracker->levels.empty()
             ? gTracker->levels[0].hilite
             : -1;
}
}  // namespace menus

namespace testing {

int HighlightedMenuPosition() {
  return menus::gTracker && !menus::gTracker->levels.empty() ? menus::gTracker->levels.back().hilite
                                                             : -1;
}

HMENU HighlightedMenu() {
  return menus::gTracker && !menus::gTracker->levels.empty() ? menus::gTracker->levels.back().menu
                                                             : HMENU();
}

}  // namespace testing
}  // namespace platform
