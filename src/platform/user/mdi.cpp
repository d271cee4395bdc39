// MDI: the "MDICLIENT" window, its children and the frame's and children's
// default procedures.
//
// The client keeps, per client window, the active child, the children in
// creation order (their ids run from the first child id on, and close up
// when one goes), the window menu that lists them, and which child's
// system menu and restore item sit in the frame's menu bar while that
// child is maximised. Activation is the client's business: the child
// losing activation gets WM_NCACTIVATE(FALSE) and WM_MDIACTIVATE first,
// then the new child comes to the top and gets WM_NCACTIVATE(TRUE),
// WM_MDIACTIVATE and the focus. Destroying the active child activates the
// next one before the child goes, so the new activation is complete when
// WM_MDIDESTROY returns. A maximised state passes on to the child that is
// activated next.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi.h"
#include "layer_log.h"
#include "platform/user/mdi_controls.h"
#include "platform/user/user_internal.h"

namespace platform::user {

void RegisterListBoxClasses();
void RegisterComboBoxClass();
void RegisterScrollBarClass();

namespace {

// Children past the ninth in creation order get no menu item, which keeps the "&1" to "&9"
// mnemonics to one digit.
constexpr int kWindowMenuItems = 9;
constexpr std::size_t kMenuTitleLimit = 60;
constexpr const char* kMaxSysMenuText = "-";
constexpr const char* kMaxRestoreText = "\xAB\xBB";

// The handles are references to windows and menus that this record does not own. maxChild and
// maxMenu are set and cleared together, and `listed` tells which command ids, from firstId on, the
// window menu currently holds.
struct MdiClient {
  HWND frame;
  HMENU windowMenu;
  UINT firstId = 0;
  DWORD style = 0;
  HWND active;
  std::vector<HWND> children;  // creation order
  int listed = 0;              // children listed in the window menu
  bool separatorAdded = false;
  HWND maxChild;  // whose system menu is in the frame's menu bar
  HMENU maxMenu;  // the frame menu that holds it
};

// Keyed by the client's handle value. A pointer into the map stays valid while other clients are
// added, but dies when its own entry is erased in WM_NCDESTROY.
std::unordered_map<WORD, MdiClient> gClients;

// Call this again after anything that can run a window procedure: a handler may have destroyed the
// client, and the old pointer would then dangle. Null means that the client is unknown or gone.
MdiClient* ClientOf(HWND client) {
  auto it = gClients.find(client.Value());
  if (it == gClients.end() || !PeekWindow(client)) return nullptr;
  return &it->second;
}

// Tests the parent only. A child still inside CreateWindow passes this test but not Listed,
// because CreateChild enters it in the books after the window exists.
bool IsMdiChild(HWND client, HWND child) {
  Window* w = PeekWindow(child);
  return w && w->parent == client && ClientOf(client);
}

bool Listed(const MdiClient& c, HWND child) {
  return std::find(c.children.begin(), c.children.end(), child) != c.children.end();
}

// The children that take part in activation and arranging, topmost first.
std::vector<HWND> ZOrder(HWND client, HWND skip = HWND()) {
  std::vector<HWND> out;
  Window* cw = PeekWindow(client);
  MdiClient* c = ClientOf(client);
  if (!cw || !c) return out;
  // The result is a copy, so callers can activate, move or destroy windows while walking it; they
  // must still check that a handle is alive.
  for (HWND h : cw->children) {
    Window* w = PeekWindow(h);
    if (!w || h == skip || w->destroying || !(w->style & WS_VISIBLE) || !Listed(*c, h)) continue;
    out.push_back(h);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Menus

void RemoveMaxItems(MdiClient& c) {
  HMENU menu = c.maxMenu;
  HWND child = c.maxChild;
  // Cleared before the early return, so the record is empty even when the menu has already been
  // destroyed.
  c.maxMenu = HMENU();
  c.maxChild = HWND();
  if (!menu || GetMenuItemCount(menu) <= 0) return;
  int last = GetMenuItemCount(menu) - 1;
  // The item is taken out only if it is still the last one, so that something appended after it is
  // not removed in its place. This end goes first because removing position 0 would shift `last`.
  if (GetMenuItemID(menu, last) == SC_RESTORE)
    RemoveMenu(menu, static_cast<UINT>(last), MF_BYPOSITION);
  HMENU sys = IsWindow(child) ? GetSystemMenu(child, FALSE) : HMENU();
  HMENU first = GetSubMenu(menu, 0);
  // RemoveMenu detaches the popup without destroying it, as the menu still belongs to the child.
  // When the child is gone there is no handle to compare, and a popup in the first place is taken
  // to be its menu.
  if (first && (first == sys || !sys)) RemoveMenu(menu, 0, MF_BYPOSITION);
  if (IsWindow(c.frame) && GetMenu(c.frame) == menu) DrawMenuBar(c.frame);
}

// Puts the maximised active child's system menu and restore item into the
// frame's menu bar, or takes them out when no child is maximised.
void UpdateMaxItems(HWND client) {
  MdiClient* c = ClientOf(client);
  if (!c) return;
  HWND want = (c->active && IsWindow(c->active) && IsZoomed(c->active)) ? c->active : HWND();
  HMENU bar = IsWindow(c->frame) ? GetMenu(c->frame) : HMENU();
  // Child and menu bar are both compared: the items must move when the frame gets another menu,
  // even if the same child stays maximised. With neither changed, repeated WM_SIZE messages cause
  // no redraw.
  if (want == c->maxChild && bar == c->maxMenu) return;
  RemoveMaxItems(*c);
  if (!want || !bar) return;
  HMENU sys = GetSystemMenu(want, FALSE);
  if (!sys) return;
  // First and last place are where RemoveMaxItems looks for these two items, so the positions must
  // agree.
  InsertMenu(bar, 0, MF_BYPOSITION | MF_POPUP | MF_STRING, sys.Value(), kMaxSysMenuText);
  AppendMenu(bar, MF_STRING | MF_HELP, SC_RESTORE, kMaxRestoreText);
  c->maxChild = want;
  c->maxMenu = bar;
  DrawMenuBar(c->frame);
}

void RemoveWindowMenuItems(MdiClient& c) {
  // A negative count means that the handle no longer names a menu, so there is nothing to delete
  // and only the bookkeeping is reset.
  if (!c.windowMenu || GetMenuItemCount(c.windowMenu) < 0) {
    c.listed = 0;
    c.separatorAdded = false;
    return;
  }
  // Works by command id, independent of the children vector, which may already have changed. With
  // firstId 100 and three listed, it deletes 100, 101 and 102.
  for (int i = 0; i < c.listed; ++i)
    DeleteMenu(c.windowMenu, c.firstId + static_cast<UINT>(i), MF_BYCOMMAND);
  int count = GetMenuItemCount(c.windowMenu);
  // A separator has id 0. Once the child items are gone it should be last; if something else
  // follows it, it is left alone.
  if (c.separatorAdded && count > 0 && GetMenuItemID(c.windowMenu, count - 1) == 0)
    DeleteMenu(c.windowMenu, static_cast<UINT>(count - 1), MF_BYPOSITION);
  c.listed = 0;
  c.separatorAdded = false;
}

void RefreshWindowMenu(HWND client) {
  MdiClient* c = ClientOf(client);
  if (!c) return;
  // The list is rebuilt from scratch, so a changed title, order or check mark needs no separate
  // update path.
  RemoveWindowMenuItems(*c);
  if (!c->windowMenu || GetMenuItemCount(c->windowMenu) < 0) return;
  int n = std::min<int>(kWindowMenuItems, static_cast<int>(c->children.size()));
  if (n == 0) return;
  // A menu with no items of its own gets no separator above the list.
  if (GetMenuItemCount(c->windowMenu) > 0) {
    AppendMenu(c->windowMenu, MF_SEPARATOR, 0, nullptr);
    c->separatorAdded = true;
  }
  for (int i = 0; i < n; ++i) {
    HWND child = c->children[static_cast<std::size_t>(i)];
    char title[kMenuTitleLimit + 1] = {};
    GetWindowText(child, title, sizeof title);
    std::string text = "&" + std::to_string(i + 1) + " " + title;
    UINT flags = MF_STRING | (child == c->active ? MF_CHECKED : MF_UNCHECKED);
    // The id is firstId plus the position in `children`, the same sum that DefFrameProc undoes to
    // find the chosen child.
    AppendMenu(c->windowMenu, flags, c->firstId + static_cast<UINT>(i), text.c_str());
  }
  c->listed = n;
}

void Renumber(MdiClient& c) {
  // A child window keeps its id in the menu field. If the second of three goes with firstId 100,
  // the third changes from 102 to 101, so ids stay equal to firstId plus position.
  for (std::size_t i = 0; i < c.children.size(); ++i)
    if (Window* w = PeekWindow(c.children[i])) w->menu = HMENU(static_cast<WORD>(c.firstId + i));
}

// ---------------------------------------------------------------------------
// Activation

bool FocusInside(HWND child) {
  HWND focus = GetFocus();
  return focus && (focus == child || IsChild(child, focus));
}

// Makes `child` (0: none) the active child. `leaving` is a child on its way
// out, which keeps its maximised state instead of being restored.
void Activate(HWND client, HWND child, HWND leaving = HWND()) {
  MdiClient* c = ClientOf(client);
  if (!c) return;
  // A null child is allowed and leaves the client without an active one. A child already being
  // destroyed is refused, as it could not complete the activation.
  if (child && (!IsMdiChild(client, child) || PeekWindow(child)->destroying)) return;
  HWND old = PeekWindow(c->active) ? c->active : HWND();
  if (old == child) return;
  // Recorded before any message goes out. A handler that activates another child changes this
  // field, and the checks below then notice it and stop, leaving the nested call's result in
  // place.
  c->active = child;
  if (old) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    // The low word names the child gaining activation and the high word the one losing it; either
    // can be 0.
    SendMessage(old, WM_MDIACTIVATE, FALSE, MAKELPARAM(child.Value(), old.Value()));
    if (!(c = ClientOf(client)) || c->active != child) return;
  }
  if (child) {
    if (old && IsWindow(old) && IsZoomed(old)) {
      // The new child is maximised before the old one is restored. Both calls can run program
      // code, hence the full check that follows.
      if (!IsZoomed(child)) ShowWindow(child, SW_SHOWMAXIMIZED);
      if (old != leaving && IsWindow(old)) ShowWindow(old, SW_SHOWNOACTIVATE);
      if (!(c = ClientOf(client)) || c->active != child || !IsWindow(child)) return;
    }
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessage(child, WM_NCACTIVATE, TRUE, 0);
    if (!(c = ClientOf(client)) || c->active != child) return;
    SendMessage(child, WM_MDIACTIVATE, TRUE, MAKELPARAM(child.Value(), old.Value()));
    if (!(c = ClientOf(client)) || c->active != child) return;
    // The focus moves only if this client's top-level window is the active one, so activating a
    // child in a background program does not pull the focus over. A control inside the child that
    // already has the focus keeps it.
    if (GetActiveWindow() == TopLevelOf(client) && !FocusInside(child)) SetFocus(child);
  } else if (FocusInside(old)) {
    // With no successor, the focus would otherwise stay in a child that is no longer active.
    SetFocus(client);
  }
  UpdateMaxItems(client);
  RefreshWindowMenu(client);
}

// Takes a child out of the client's books before it is destroyed:
// activates the next child when it was the active one.
void ChildLeaving(HWND client, HWND child) {
  MdiClient* c = ClientOf(client);
  // WM_MDIDESTROY gets here first, and the WM_PARENTNOTIFY of the destruction comes here again;
  // the second call finds the child unlisted and does nothing. A plain DestroyWindow arrives by
  // the notification alone.
  if (!c || !Listed(*c, child)) return;
  if (c->active == child) {
    std::vector<HWND> order = ZOrder(client, child);
    HWND next;
    // The topmost child that is not an icon is preferred; only if the others are all icons does
    // the topmost icon become active.
    for (HWND h : order)
      if (!IsIconic(h)) {
        next = h;
        break;
      }
    if (!next && !order.empty()) next = order.front();
    Activate(client, next, child);
    if (!(c = ClientOf(client))) return;
    // Activate can return without replacing the child, and the record must not keep a handle that
    // is about to die.
    if (c->active == child) c->active = HWND();
  }
  // Done while the child still exists, so that its system menu can be compared with the one in the
  // bar.
  if (c->maxChild == child) RemoveMaxItems(*c);
  c->children.erase(std::remove(c->children.begin(), c->children.end(), child), c->children.end());
  // The ids must close up before the menu is rebuilt, or items and child ids would disagree.
  Renumber(*c);
  RefreshWindowMenu(client);
  UpdateMaxItems(client);
}

// ---------------------------------------------------------------------------
// Layout: default positions, icons, tiling and cascading

int Width(const RECT& r) {
  return r.right - r.left;
}
int Height(const RECT& r) {
  return r.bottom - r.top;
}

int CascadeStep() {
  // With a caption of 20 and a frame of 4, the step is 23 pixels, which leaves the caption of the
  // window underneath in view.
  return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) - 1;
}

POINT IconSlot(HWND client, int slot) {
  RECT r;
  GetClientRect(client, &r);
  int sx = std::max(1, GetSystemMetrics(SM_CXICONSPACING));
  int sy = std::max(1, GetSystemMetrics(SM_CYICONSPACING));
  // At least one icon per row, so a very narrow client does not lead to a division by zero below.
  int perRow = std::max(1, Width(r) / sx);
  int col = slot % perRow, row = slot / perRow;
  // Slots run from left to right and from the bottom row upwards. In a client 400 wide and 300
  // high, with spacing 75 and icons 32 wide, a row holds 5; slot 7 is column 2, row 1, at x = 150
  // + 21 = 171 and y = 300 - 150 + 2 = 152.
  return POINT{col * sx + (sx - GetSystemMetrics(SM_CXICON)) / 2, r.bottom - (row + 1) * sy + 2};
}

void PlaceIcon(HWND client, HWND child) {
  std::vector<POINT> taken;
  // The child itself is left out, so its present position does not count as taken.
  for (HWND h : ZOrder(client, child))
    if (Window* w = PeekWindow(h); w && (w->style & WS_MINIMIZE))
      taken.push_back(POINT{w->rect.left, w->rect.top});
  for (int slot = 0;; ++slot) {
    POINT p = IconSlot(client, slot);
    // Only an exact match occupies a slot; an icon that was moved away from its slot leaves it
    // free.
    bool used = std::any_of(taken.begin(), taken.end(),
                            [&](const POINT& t) { return t.x == p.x && t.y == p.y; });
    // The limit ends the search at slot 1001 even if that slot is taken.
    if (!used || slot > 1000) {
      SetWindowPos(child, HWND(), p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return;
    }
  }
}

int ArrangeIcons(HWND client) {
  int slot = 0;
  MdiClient* c = ClientOf(client);
  if (!c) return 0;
  // Walks a copy in creation order, since SetWindowPos sends messages whose handlers may change
  // the list.
  for (HWND h : std::vector<HWND>(c->children)) {
    if (!IsWindow(h) || !IsIconic(h) || !IsWindowVisible(h)) continue;
    POINT p = IconSlot(client, slot++);
    SetWindowPos(h, HWND(), p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(client, nullptr, TRUE);
  // The number of icons placed; Tile and Cascade hand it to ArrangeArea to keep their rows free.
  return slot;
}

// The part of the client that tiling and cascading use: above the icons.
RECT ArrangeArea(HWND client, int icons) {
  RECT r;
  GetClientRect(client, &r);
  if (icons > 0) {
    int sx = std::max(1, GetSystemMetrics(SM_CXICONSPACING));
    int perRow = std::max(1, Width(r) / sx);
    // Rounds up: 6 icons at 5 per row need (6 + 4) / 5 = 2 rows.
    int rows = (icons + perRow - 1) / perRow;
    // If the icon rows are taller than the client, the area shrinks to height 0 and does not turn
    // negative.
    r.bottom = std::max(r.top, r.bottom - rows * GetSystemMetrics(SM_CYICONSPACING));
  }
  return r;
}

std::vector<HWND> Arrangeable(HWND client, bool skipDisabled) {
  std::vector<HWND> out;
  for (HWND h : ZOrder(client))
    if (!IsIconic(h) && !(skipDisabled && !IsWindowEnabled(h))) out.push_back(h);
  return out;
}

void RestoreMaximised(HWND client) {
  MdiClient* c = ClientOf(client);
  if (c && c->active && IsZoomed(c->active)) ShowWindow(c->active, SW_SHOWNOACTIVATE);
}

BOOL Tile(HWND client, WPARAM how) {
  // Must come before the sizes are set, because a child left maximised would not take part as a
  // normal window. ArrangeIcons follows, as its count decides the area that is left.
  RestoreMaximised(client);
  int icons = ArrangeIcons(client);
  std::vector<HWND> list = Arrangeable(client, (how & MDITILE_SKIPDISABLED) != 0);
  if (list.empty()) return FALSE;
  RECT area = ArrangeArea(client, icons);
  int n = static_cast<int>(list.size());
  // The whole part of the square root: 3 windows make one band, 4 to 8 make two, 9 make three.
  int bands = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
  bool horizontal = (how & MDITILE_HORIZONTAL) != 0;
  // Vertical tiling puts the windows side by side in `bands` rows;
  // horizontal tiling stacks them in `bands` columns. The last bands take
  // one window more when n does not divide evenly.
  int index = 0;
  for (int b = 0; b < bands; ++b) {
    // For 5 windows in 2 bands, n % bands is 1, so band 0 gets 2 windows and band 1 gets 3.
    int inBand = n / bands + (b >= bands - n % bands ? 1 : 0);
    for (int k = 0; k < inBand && index < n; ++k, ++index) {
      RECT r;
      if (horizontal) {
        // Each edge is computed from the full width, not by adding up a rounded cell size, so
        // neighbours share their edges and the last one ends at the border. A width of 100 in
        // three columns gives 0, 33, 66 and 100.
        int x0 = area.left + Width(area) * b / bands,
            x1 = area.left + Width(area) * (b + 1) / bands;
        int y0 = area.top + Height(area) * k / inBand,
            y1 = area.top + Height(area) * (k + 1) / inBand;
        r = RECT{x0, y0, x1, y1};
      } else {
        int y0 = area.top + Height(area) * b / bands,
            y1 = area.top + Height(area) * (b + 1) / bands;
        int x0 = area.left + Width(area) * k / inBand,
            x1 = area.left + Width(area) * (k + 1) / inBand;
        r = RECT{x0, y0, x1, y1};
      }
      HWND h = list[static_cast<std::size_t>(index)];
      if (IsWindow(h))
        SetWindowPos(h, HWND(), r.left, r.top, Width(r), Height(r), SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return TRUE;
}

BOOL Cascade(HWND client) {
  RestoreMaximised(client);
  int icons = ArrangeIcons(client);
  std::vector<HWND> list = Arrangeable(client, false);
  if (list.empty()) return FALSE;
  RECT area = ArrangeArea(client, icons);
  int n = static_cast<int>(list.size());
  int step = CascadeStep();
  // The windows shrink so that the last one still fits, but not below half the area. With width
  // 800 and step 23, 5 windows are 800 - 92 = 708 wide, while 30 would come to 133 and get 400.
  int cx = std::max(Width(area) - step * (n - 1), Width(area) / 2);
  int cy = std::max(Height(area) - step * (n - 1), Height(area) / 2);
  // The bottom window first, so the topmost one ends furthest in.
  for (int i = 0; i < n; ++i) {
    HWND h = list[static_cast<std::size_t>(n - 1 - i)];
    // The offset wraps at half the smaller side. In an 800 by 600 area with step 23, window 13
    // sits at 299 and window 14 at 322 % 300 = 22. The step as lower bound keeps the divisor from
    // reaching 0 in a tiny client.
    int offset = (i * step) % std::max(step, std::min(Width(area), Height(area)) / 2);
    if (IsWindow(h))
      SetWindowPos(h, HWND(), area.left + offset, area.top + offset, cx, cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// The client's messages

LRESULT CreateChild(HWND client, const MDICREATESTRUCT* mcs) {
  MdiClient* c = ClientOf(client);
  if (!c || !mcs) return 0;
  DWORD style = static_cast<DWORD>(mcs->style);
  constexpr DWORD kChildFrame = WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU |
                                WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  bool visible = true;
  // With this client style the caller's style bits count, including a missing WS_VISIBLE.
  // Otherwise the child gets the standard frame, keeps only the few bits listed below and is shown
  // in any case.
  if (c->style & MDIS_ALLCHILDSTYLES) {
    visible = (style & WS_VISIBLE) != 0;
    style |= WS_CHILD | WS_CLIPSIBLINGS;
  } else {
    style = kChildFrame | (style & (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL |
                                    WS_CLIPCHILDREN | WS_DISABLED));
  }
  // A new child takes over the maximised state of the active one. This wins over a request for an
  // icon, because ShowWindow below tests `maximise` first.
  bool maximise = (style & WS_MAXIMIZE) != 0 || (c->active && IsZoomed(c->active));
  bool minimise = (style & WS_MINIMIZE) != 0 && !(style & WS_MAXIMIZE);
  // The child is created hidden and in normal state; the wanted state is applied after it has
  // entered `children`, since ZOrder and the activation handlers ignore an unlisted child.
  style &= ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);

  RECT area;
  GetClientRect(client, &area);
  int step = CascadeStep();
  int slot = static_cast<int>(c->children.size());
  int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
  if (x == CW_USEDEFAULT || x == static_cast<int>(0x80000000)) {
    // Default positions start again at the corner after `span` children: with a smaller side of
    // 600 and step 23, 600 / 2 / 23 = 13, so child 13 lands at 0 again. A default x also replaces
    // the given y.
    int span = std::max(1, std::min(Width(area), Height(area)) / 2 / std::max(1, step));
    x = y = (slot % span) * step;
  }
  // A default width replaces the height too, whatever cy holds.
  if (cx == CW_USEDEFAULT || cx == static_cast<int>(0x80000000)) {
    cx = Width(area) * 3 / 4;
    cy = Height(area) * 3 / 4;
  }
  UINT id = c->firstId + static_cast<UINT>(c->children.size());
  HWND child =
      CreateWindow(mcs->szClass, mcs->szTitle, style, x, y, cx, cy, client,
                   HMENU(static_cast<WORD>(id)), mcs->hOwner, const_cast<MDICREATESTRUCT*>(mcs));
  // Creation runs the child's own handlers, which may destroy the client, so the pointer is
  // fetched again before use.
  if (!child || !(c = ClientOf(client))) return 0;
  c->children.push_back(child);
  // A handler that created or destroyed another child during CreateWindow makes the id chosen
  // above out of date; this sets it right.
  Renumber(*c);
  if (visible) {
    ShowWindow(child, maximise   ? SW_SHOWMAXIMIZED
                      : minimise ? SW_SHOWMINNOACTIVE
                                 : SW_SHOWNOACTIVATE);
    if (!IsWindow(child)) return 0;
  }
  Activate(client, child);
  if (!IsWindow(child)) return 0;
  RefreshWindowMenu(client);
  return static_cast<LRESULT>(child.Value());
}

LRESULT Next(HWND client, HWND from, bool previous) {
  MdiClient* c = ClientOf(client);
  if (!c) return 0;
  if (!from) from = c->active;
  std::vector<HWND> order = ZOrder(client);
  auto it = std::find(order.begin(), order.end(), from);
  if (order.size() < 2 || it == order.end()) return 0;
  std::size_t i = static_cast<std::size_t>(it - order.begin());
  // Both directions wrap. Adding the size before subtracting 1 keeps the unsigned index from going
  // below 0.
  HWND target =
      previous ? order[(i + order.size() - 1) % order.size()] : order[(i + 1) % order.size()];
  Activate(client, target);
  // Sending the old child to the bottom makes repeated calls go round all children instead of
  // swapping the top two. From A, B, C the order becomes B, A, C on activation and then B, C, A;
  // "previous" from there brings back A, B, C.
  if (!previous && IsWindow(from))
    SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return 0;
}

LRESULT SetMenus(HWND client, WPARAM refreshOnly, LPARAM lParam) {
  MdiClient* c = ClientOf(client);
  if (!c) return 0;
  HMENU oldFrame = IsWindow(c->frame) ? GetMenu(c->frame) : HMENU();
  if (!refreshOnly) {
    // The low word is the frame's new menu and the high word the new window menu; a zero leaves
    // that menu as it is.
    HMENU frameMenu(LOWORD(lParam)), windowMenu(HIWORD(lParam));
    if (windowMenu && windowMenu != c->windowMenu) {
      // The old menu's items must go before the handle is replaced, because `listed` and
      // `separatorAdded` describe that menu.
      RemoveWindowMenuItems(*c);
      c->windowMenu = windowMenu;
    }
    if (frameMenu && frameMenu != oldFrame) {
      // Taken out first, so the caller gets the old menu back without the child's system menu and
      // restore item in it.
      RemoveMaxItems(*c);
      SetMenu(c->frame, frameMenu);
      if (!(c = ClientOf(client))) return static_cast<LRESULT>(oldFrame.Value());
    }
  }
  RefreshWindowMenu(client);
  UpdateMaxItems(client);
  if ((c = ClientOf(client)) && IsWindow(c->frame)) DrawMenuBar(c->frame);
  return static_cast<LRESULT>(oldFrame.Value());
}

void PaintIconTitles(HWND client) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint must run even when there are no icons, or the update region would stay
  // and WM_PAINT would keep coming.
  HDC dc = BeginPaint(client, &ps);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  int sx = GetSystemMetrics(SM_CXICONSPACING);
  for (HWND h : ZOrder(client)) {
    Window* w = PeekWindow(h);
    if (!w || !(w->style & WS_MINIMIZE) || w->text.empty()) continue;
    std::string title = w->text;
    DWORD ext = GetTextExtent(dc, title.c_str(), static_cast<int>(title.size()));
    // Cut from the end, one character at a time, until the title fits the icon spacing; at least
    // one character remains.
    while (title.size() > 1 && LOWORD(ext) > sx) {
      title.pop_back();
      ext = GetTextExtent(dc, title.c_str(), static_cast<int>(title.size()));
    }
    int cx = (w->rect.left + w->rect.right) / 2;
    // The title lies below the icon's window, in the client's own area. Changes to icons or their
    // titles therefore have to invalidate the client.
    TextOut(dc, cx - LOWORD(ext) / 2, w->rect.bottom + 2, title.c_str(),
            static_cast<int>(title.size()));
  }
  EndPaint(client, &ps);
}

LRESULT MdiClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      MdiClient c;
      c.frame = GetParent(hwnd);
      c.style = cs ? static_cast<DWORD>(cs->style) : 0;
      // Without creation parameters the client works with no window menu and a first id of 0.
      if (auto* ccs = cs ? static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams) : nullptr) {
        c.windowMenu = ccs->hWindowMenu;
        c.firstId = ccs->idFirstChild;
      }
      gClients[hwnd.Value()] = c;
      return 0;
    }
    case WM_DESTROY:
      if (MdiClient* c = ClientOf(hwnd)) {
        RemoveMaxItems(*c);
        RemoveWindowMenuItems(*c);
        // A child that goes after this is no longer the active one, so ChildLeaving does not
        // activate its siblings one after another during the teardown.
        c->active = HWND();
      }
      return 0;
    case WM_NCDESTROY:
      gClients.erase(hwnd.Value());
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_MDICREATE:
      return CreateChild(hwnd, reinterpret_cast<const MDICREATESTRUCT*>(lParam));
    case WM_MDIDESTROY: {
      HWND child(static_cast<WORD>(wParam));
      if (!IsMdiChild(hwnd, child) || PeekWindow(child)->destroying) return 0;
      ChildLeaving(hwnd, child);
      // ChildLeaving sends activation messages, and one of their handlers may already have
      // destroyed the child.
      if (IsWindow(child)) DestroyWindow(child);
      return 0;
    }
    case WM_PARENTNOTIFY:
      // Catches children that are destroyed directly, without WM_MDIDESTROY.
      if (wParam == WM_DESTROY) ChildLeaving(hwnd, HWND(LOWORD(lParam)));
      return 0;
    case WM_MDIACTIVATE: {
      HWND child(static_cast<WORD>(wParam));
      if (IsMdiChild(hwnd, child)) Activate(hwnd, child);
      return 0;
    }
    case WM_MDIGETACTIVE: {
      MdiClient* c = ClientOf(hwnd);
      HWND active = c && IsWindow(c->active) ? c->active : HWND();
      // The handle is in the low word, and the high word is 1 if that child is maximised.
      return MAKELRESULT(active.Value(), static_cast<WORD>(active && IsZoomed(active) ? 1 : 0));
    }
    case WM_MDINEXT:
      return Next(hwnd, HWND(static_cast<WORD>(wParam)), lParam != 0);
    case WM_MDIMAXIMIZE: {
      HWND child(static_cast<WORD>(wParam));
      if (IsMdiChild(hwnd, child)) ShowWindow(child, SW_SHOWMAXIMIZED);
      return 0;
    }
    case WM_MDIRESTORE: {
      HWND child(static_cast<WORD>(wParam));
      if (IsMdiChild(hwnd, child)) ShowWindow(child, SW_SHOWNORMAL);
      return 0;
    }
    case WM_MDITILE:
      return Tile(hwnd, wParam);
    case WM_MDICASCADE:
      return Cascade(hwnd);
    case WM_MDIICONARRANGE:
      ArrangeIcons(hwnd);
      return 0;
    case WM_MDISETMENU:
      return SetMenus(hwnd, wParam, lParam);
    case WM_SETFOCUS:
      // The client passes the focus on to its active child, but keeps it when that child is an
      // icon.
      if (MdiClient* c = ClientOf(hwnd); c && IsWindow(c->active) && !IsIconic(c->active))
        SetFocus(c->active);
      return 0;
    case WM_SIZE:
      if (MdiClient* c = ClientOf(hwnd); c && IsWindow(c->active) && IsZoomed(c->active)) {
        // A maximised child follows the client's size.
        HWND child = c->active;
        Window* w = PeekWindow(child);
        RECT r{0, 0, LOWORD(lParam), HIWORD(lParam)};
        int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
        int cap = CaptionHeight(*w);
        // Must agree with ChildMinMax: frame and caption are pushed outside the client. With a
        // frame of 4, a caption of 20 and a 640 by 400 client, the child goes to (-4, -24) with
        // size 648 by 428.
        SetWindowPos(child, HWND(), -fx, -fy - cap, Width(r) + 2 * fx, Height(r) + 2 * fy + cap,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case WM_PAINT:
      PaintIconTitles(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// Children

void PaintIcon(HWND hwnd) {
  // The window DC is needed because the icon covers the whole window, not just its client area.
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT r{0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
  // A system colour plus 1 stands for a brush of that colour, so no brush has to be created or
  // deleted.
  FillRect(dc, &r, HBRUSH(WORD(COLOR_WINDOW + 1)));
  RECT bar{r.left, r.top, r.right, r.top + r.bottom / 4};
  Window* w = PeekWindow(hwnd);
  MdiClient* c = w ? ClientOf(w->parent) : nullptr;
  bool active = c && c->active == hwnd;
  FillRect(dc, &bar, HBRUSH(WORD((active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION) + 1)));
  FrameRect(dc, &r, HBRUSH(WORD(COLOR_WINDOWFRAME + 1)));
  ReleaseDC(hwnd, dc);
}

void ChildMinMax(HWND hwnd, MINMAXINFO* mmi) {
  Window* w = PeekWindow(hwnd);
  Window* p = w ? PeekWindow(w->parent) : nullptr;
  if (!mmi || !w || !p) return;
  // The offsets depend on the child's style: without a thick frame, only the caption has to be
  // moved out of sight.
  int fx = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : 0;
  int fy = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CYFRAME) : 0;
  int cap = CaptionHeight(*w);
  int cw = Width(p->client), ch = Height(p->client);
  // The caption and the frame of a maximised child lie outside the client.
  mmi->ptMaxPosition = POINT{-fx, -fy - cap};
  mmi->ptMaxSize = POINT{cw + 2 * fx, ch + 2 * fy + cap};
  // The tracking limit is only ever raised here; a smaller limit would cut the maximised size down
  // again.
  mmi->ptMaxTrackSize.x = std::max(mmi->ptMaxTrackSize.x, mmi->ptMaxSize.x);
  mmi->ptMaxTrackSize.y = std::max(mmi->ptMaxTrackSize.y, mmi->ptMaxSize.y);
}

LRESULT ChildSysCommand(HWND hwnd, HWND client, WPARAM command, LPARAM lParam) {
  // The low four bits of a system command are used by the system itself and must be masked before
  // comparing.
  switch (command & 0xFFF0) {
    case SC_NEXTWINDOW:
      SendMessage(client, WM_MDINEXT, hwnd.Value(), 0);
      return 0;
    case SC_PREVWINDOW:
      SendMessage(client, WM_MDINEXT, hwnd.Value(), 1);
      return 0;
    case SC_CLOSE: {
      Window* w = PeekWindow(hwnd);
      if (w && (w->cls->wc.style & CS_NOCLOSE)) return 0;
      // Closing goes through WM_CLOSE so that the child's own procedure can refuse; if it passes
      // the message on, DefMDIChildProc turns it into WM_MDIDESTROY.
      SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    }
    case SC_KEYMENU:
    case SC_MOUSEMENU:
      // The maximised child has no caption of its own: its system menu is
      // in the frame's menu bar, so the keyboard menu is the frame's.
      if (IsZoomed(hwnd) || lParam != 0) {
        if (MdiClient* c = ClientOf(client); c && IsWindow(c->frame))
          return SendMessage(c->frame, WM_SYSCOMMAND, command, lParam);
      }
      return DefWindowProc(hwnd, WM_SYSCOMMAND, command, lParam);
    default:
      return DefWindowProc(hwnd, WM_SYSCOMMAND, command, lParam);
  }
}

}  // namespace

void RegisterListAndMdiClasses() {
  static bool done = false;
  // Later calls return at once, so the classes are registered a single time.
  if (done) return;
  done = true;
  WNDCLASS wc{};
  wc.style = 0;
  wc.lpfnWndProc = MdiClientProc;
  wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
  wc.hbrBackground = HBRUSH(WORD(COLOR_APPWORKSPACE + 1));
  wc.lpszClassName = "MDICLIENT";
  RegisterSystemClass(wc);
  RegisterScrollBarClass();
  RegisterListBoxClasses();
  RegisterComboBoxClass();
}

}  // namespace platform::user

using namespace platform::user;

LRESULT DefFrameProc(HWND hwnd, HWND hwndClient, UINT message, WPARAM wParam, LPARAM lParam) {
  MdiClient* c = ClientOf(hwndClient);
  switch (message) {
    case WM_COMMAND:
      if (c) {
        // Covers all children, including those past the ninth that have no menu item. With firstId
        // 100 and three children, 100 to 102 are taken, and the difference is the index into
        // `children`.
        if (wParam >= c->firstId && wParam < c->firstId + c->children.size()) {
          HWND child = c->children[wParam - c->firstId];
          SendMessage(hwndClient, WM_MDIACTIVATE, child.Value(), 0);
          if (IsWindow(child) && IsIconic(child)) ShowWindow(child, SW_SHOWNORMAL);
          return 0;
        }
        // System commands chosen from the menu bar, such as the restore item, are meant for the
        // maximised child whose menu sits there. The child ids are tested first.
        if (wParam >= 0xF000 && IsWindow(c->maxChild)) {
          SendMessage(c->maxChild, WM_SYSCOMMAND, wParam, lParam);
          return 0;
        }
      }
      return 0;
    case WM_SETFOCUS:
      if (IsWindow(hwndClient)) SetFocus(hwndClient);
      return 0;
    case WM_SIZE:
      // Minimising the frame leaves the client's size alone, so the children are not laid out for
      // an empty area.
      if (IsWindow(hwndClient) && wParam != SIZE_MINIMIZED)
        MoveWindow(hwndClient, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_NCACTIVATE:
      // The active child's caption follows the frame's: both turn inactive when the program loses
      // activation.
      if (c && IsWindow(c->active)) SendMessage(c->active, WM_NCACTIVATE, wParam, 0);
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_MENUCHAR:
      // Alt+'-' opens the system menu of the active child.
      if (c && IsWindow(c->active) && LOBYTE(wParam) == '-') {
        // Posted rather than sent, so the present menu closes before the child's opens. The 1 in
        // the high word of the result asks for that closing.
        PostMessage(c->active, WM_SYSCOMMAND, SC_KEYMENU, '-');
        return MAKELRESULT(0, 1);
      }
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = PeekWindow(hwnd);
  if (!w) return 0;
  // Read in advance, because the window may be gone once a handler below has run.
  HWND client = w->parent;
  switch (message) {
    case WM_CLOSE:
      SendMessage(client, WM_MDIDESTROY, hwnd.Value(), 0);
      return 0;
    case WM_CHILDACTIVATE:
    case WM_SETFOCUS:
      // Activate itself sets the focus and so leads back here; the comparison with the active
      // child ends that circle. Listed keeps out a child that is still being created.
      if (MdiClient* c = ClientOf(client); c && c->active != hwnd && Listed(*c, hwnd))
        Activate(client, hwnd);
      return 0;
    case WM_MOUSEACTIVATE: {
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      if (MdiClient* c = ClientOf(client); c && c->active != hwnd && Listed(*c, hwnd))
        Activate(client, hwnd);
      return r;
    }
    case WM_GETMINMAXINFO:
      ChildMinMax(hwnd, reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_SIZE: {
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      // The default handling may have run code that destroyed the child; its client is then left
      // alone here.
      if (!IsWindow(hwnd)) return r;
      if (wParam == SIZE_MINIMIZED) PlaceIcon(client, hwnd);
      UpdateMaxItems(client);
      // Icon titles are drawn by the client, so a child turning into an icon or back makes them
      // out of date.
      InvalidateRect(client, nullptr, TRUE);
      return r;
    }
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      // Comes after the default handling, because the menu reads the title back with
      // GetWindowText.
      RefreshWindowMenu(client);
      if (IsIconic(hwnd)) InvalidateRect(client, nullptr, TRUE);
      return r;
    }
    case WM_SYSCOMMAND:
      return ChildSysCommand(hwnd, client, wParam, lParam);
    case WM_MENUCHAR:
      if (MdiClient* c = ClientOf(client); c && IsWindow(c->frame))
        return SendMessage(c->frame, WM_MENUCHAR, wParam, lParam);
      return 0;
    case WM_NCPAINT:
      // An icon has no normal frame or scroll bars, so its whole picture is drawn by PaintIcon.
      if (IsIconic(hwnd)) {
        PaintIcon(hwnd);
        return 0;
      }
      DefWindowProc(hwnd, message, wParam, lParam);
      // After the default painting, so that the frame does not cover the scroll bars.
      PaintWindowScrollBars(hwnd);
      return 0;
    case WM_NCACTIVATE: {
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      // The strip at the top of an icon shows the active state, so it is redrawn over whatever the
      // default handling did.
      if (IsWindow(hwnd) && IsIconic(hwnd)) PaintIcon(hwnd);
      return r;
    }
    case WM_NCLBUTTONDOWN:
      if (TrackScrollBarPress(hwnd, wParam, lParam)) return 0;
      if (MdiClient* c = ClientOf(client); c && c->active != hwnd && Listed(*c, hwnd))
        Activate(client, hwnd);
      return DefWindowProc(hwnd, message, wParam, lParam);
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

BOOL TranslateMDISysAccel(HWND hwndClient, LPMSG msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  MdiClient* c = ClientOf(hwndClient);
  if (!c || !IsWindow(c->active) || !IsWindowEnabled(c->active)) return FALSE;
  // Ctrl must be down and Alt up; the high bit of the key state means that the key is held.
  if (!(GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000)) return FALSE;
  WPARAM command;
  if (msg->wParam == VK_F4)
    command = SC_CLOSE;
  else if (msg->wParam == VK_F6)
    command = (GetKeyState(VK_SHIFT) & 0x8000) ? SC_PREVWINDOW : SC_NEXTWINDOW;
  else
    return FALSE;
  // Ctrl+F4 closes the active child, Ctrl+F6 goes to the next and Shift+Ctrl+F6 to the previous.
  // The command goes through the child's own procedure, so a program can handle it before
  // ChildSysCommand does.
  SendMessage(c->active, WM_SYSCOMMAND, command, 0);
  return TRUE;
}
