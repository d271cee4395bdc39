// The list box control ("listbox"): items with texts and item data,
// single, multiple and extended selection, sorting, tab stops in dialog
// units, prefix and exact searches, LB_DIR, owner-drawn items of fixed or
// variable height, WM_SETREDRAW, keyboard and mouse selection, and the
// periodic auto-scroll while the button is held above or below the list.
//
// The auto-scroll ticks arrive as WM_SYSTIMER sent to the list box's
// current procedure, so that a subclass sees them as it would in Windows.
// Notifications go to the parent as WM_COMMAND(id, MAKELONG(hwnd, code));
// LBN_SELCHANGE and LBN_DBLCLK only with LBS_NOTIFY and only for changes
// the user makes, LBN_SETFOCUS and LBN_KILLFOCUS always.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi.h"
#include "kernel_text.h"
#include "layer_log.h"
#include "platform/user/listbox_internal.h"
#include "platform/user/mdi_controls.h"
#include "platform/user/user_internal.h"

namespace platform::user {

namespace {

// Message indices are read as signed 16-bit values, so this is the largest count for which every
// index stays positive; Insert refuses to go beyond it.
constexpr int kMaxItems = 32767;
constexpr UINT kAutoScrollTimer = 0xFFF1;
constexpr UINT kAutoScrollMs = 100;
// In dialog units, each a quarter of the average character width, so the default stop lies 32 / 4
// = 8 average characters in.
constexpr int kDefaultTabDlu = 32;

// Which fields matter depends on the style: `text` is filled only when HasStrings holds, and
// `selected` counts only in multiple or extended selection lists, while a single-selection list
// uses ListBox::current.
struct Item {
  std::string text;
  LPARAM data = 0;
  bool selected = false;
  // Zero means not measured yet, and HeightOf then falls back to the height common to the list.
  int height = 0;  // owner-drawn variable items
};

// State of one list box window, kept in gLists from WM_CREATE to WM_NCDESTROY. `top`, `caret` and
// `anchor` are item indices, so Insert, Delete and Reset must adjust them together with `items`.
struct ListBox {
  // Copied from the creation parameters; the code here tests this copy, not the live window style.
  DWORD style = 0;
  std::vector<Item> items;
  // Index of the first item shown. Changed and SetTop keep it at or below MaxTop, so the last page
  // stays filled.
  int top = 0;
  int caret = 0;     // the item with the focus rectangle
  int anchor = 0;    // start of an extended selection
  int current = -1;  // the selection of a single-selection list
  int itemHeight = 0;
  // Measured from the text's left margin, not from the client edge. The last entry also serves as
  // the repeat interval for further tabs.
  std::vector<int> tabs;  // pixels
  HFONT font;
  bool focused = false;
  bool tracking = false;
  int scrollDir = 0;  // -1 above, +1 below, 0 inside while tracking
  // Set once from WS_VSCROLL at creation. UpdateScrollBar leaves the window alone without it.
  bool hadVScroll = false;
  // Guards against recursion: WM_SIZE calls UpdateScrollBar too, so a size change raised while the
  // bar is being set would otherwise enter it again.
  bool updatingBar = false;
  int horizontalExtent = 0;
  int columnWidth = 0;
  bool extendedUi = false;
};

// Keyed by window handle value. Adding entries to an unordered_map does not move existing ones, so
// a ListBox pointer stays good until its own entry is erased in WM_NCDESTROY.
std::unordered_map<WORD, ListBox> gLists;

// Returns null once the entry or the window is gone. A message sent to the parent may destroy the
// list box, so code that goes on after such a send has to call this again instead of reusing its
// old pointer.
ListBox* Find(HWND hwnd) {
  auto it = gLists.find(hwnd.Value());
  return it == gLists.end() || !PeekWindow(hwnd) ? nullptr : &it->second;
}

bool MultiSel(const ListBox& lb) {
  return (lb.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
bool OwnerDraw(const ListBox& lb) {
  return (lb.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
// An owner-drawn list without LBS_HASSTRINGS keeps only the caller's 32-bit value per item;
// adding, comparing, searching and reading text all branch on this.
bool HasStrings(const ListBox& lb) {
  return !OwnerDraw(lb) || (lb.style & LBS_HASSTRINGS);
}
int Count(const ListBox& lb) {
  return static_cast<int>(lb.items.size());
}
bool Valid(const ListBox& lb, int i) {
  return i >= 0 && i < Count(lb);
}

int ClientHeight(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r.bottom - r.top;
}

// The result is at least 1, so loops that add up heights always advance.
int HeightOf(const ListBox& lb, int i) {
  if ((lb.style & LBS_OWNERDRAWVARIABLE) && Valid(lb, i) && lb.items[i].height > 0)
    return lb.items[static_cast<std::size_t>(i)].height;
  return std::max(1, lb.itemHeight);
}

// The number of items that fit from `top` down (at least 1).
int PageSize(HWND hwnd, const ListBox& lb, int from) {
  int h = ClientHeight(hwnd), used = 0, n = 0;
  for (int i = std::max(0, from); i < Count(lb); ++i) {
    used += HeightOf(lb, i);
    // An item that is only partly visible does not count towards the page.
    if (used > h) break;
    ++n;
  }
  // Nothing was counted, either because no item follows `from` or because the first one is taller
  // than the window. The common height then gives an estimate: 100 pixels at 16 per item makes 6.
  if (n == 0) n = std::max(1, h / std::max(1, lb.itemHeight));
  return std::max(1, n);
}

// The smallest top index at which the last item is still fully visible, found by adding heights
// from the end. With 10 items of 16 pixels in a 100 pixel window, items 9 to 4 use 96, item 3
// would make 112, and the result is 4. If everything fits, the loop runs out and the result is 0.
int MaxTop(HWND hwnd, const ListBox& lb) {
  int h = ClientHeight(hwnd), used = 0;
  int i = Count(lb) - 1;
  for (; i >= 0; --i) {
    used += HeightOf(lb, i);
    if (used > h) break;
  }
  return std::max(0, i + 1);
}

// The parent, or for a combo box's drop-down list the combo box.
HWND NotifyTarget(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  if (!w) return HWND();
  // Tested before the style, so a drop-down list reports to its combo box whatever its own parent
  // or owner is.
  if (HANDLE combo = GetProp(hwnd, kComboOwnerProp)) return HWND(combo.Value());
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

// The send is synchronous and the receiver may destroy the list box. Callers therefore make it
// their last step and do not touch the state afterwards.
void Notify(HWND hwnd, WORD code) {
  if (HWND target = NotifyTarget(hwnd))
    SendMessage(target, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)),
                MAKELPARAM(hwnd.Value(), code));
}

void NotifyUser(HWND hwnd, WORD code) {
  ListBox* lb = Find(hwnd);
  if (lb && (lb->style & LBS_NOTIFY)) Notify(hwnd, code);
}

// ---------------------------------------------------------------------------
// Metrics, scroll bar, painting

void MeasureFont(HWND hwnd, ListBox& lb) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old;
  if (lb.font) old = SelectObject(dc, lb.font);
  DWORD ext = GetTextExtent(dc, "Xg", 2);
  // The font is put back before the DC is released, under the same test that guarded selecting it,
  // since `old` is set only in that case.
  if (lb.font) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  if (!(lb.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)))
    lb.itemHeight = std::max<int>(1, HIWORD(ext));
}

int AverageCharWidth(HWND hwnd, const ListBox& lb) {
  static const char kSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  HDC dc = GetDC(hwnd);
  HGDIOBJ old;
  if (lb.font) old = SelectObject(dc, lb.font);
  DWORD ext = GetTextExtent(dc, kSample, 52);
  if (lb.font) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // The sample has 52 letters, so dividing by 26 gives twice the average, and adding 1 before
  // halving rounds it to the nearest pixel. A width of 390 gives 15, then 16 / 2 = 8.
  return std::max(1, (LOWORD(ext) / 26 + 1) / 2);
}

// Sets the bar from MaxTop: a real range when the list can scroll, a disabled bar when it cannot
// but LBS_DISABLENOSCROLL is set, and otherwise an empty range.
void UpdateScrollBar(HWND hwnd) {
  ListBox* lb = Find(hwnd);
  if (!lb || !lb->hadVScroll || lb->updatingBar) return;
  lb->updatingBar = true;
  int maxTop = MaxTop(hwnd, *lb);
  if (maxTop > 0) {
    // The range is set without redrawing, because the position call that follows redraws the bar.
    SetScrollRange(hwnd, SB_VERT, 0, maxTop, FALSE);
    SetScrollPos(hwnd, SB_VERT, std::min(lb->top, maxTop), TRUE);
    EnableScrollBar(hwnd, SB_VERT, ESB_ENABLE_BOTH);
  } else if (lb->style & LBS_DISABLENOSCROLL) {
    SetScrollRange(hwnd, SB_VERT, 0, 1, FALSE);
    SetScrollPos(hwnd, SB_VERT, 0, FALSE);
    EnableScrollBar(hwnd, SB_VERT, ESB_DISABLE_BOTH);
  } else {
    // Equal minimum and maximum make Windows hide the bar, which widens the client area.
    SetScrollRange(hwnd, SB_VERT, 0, 0, TRUE);
  }
  // Looked up again because the scroll bar calls can send messages to the window while they run.
  if ((lb = Find(hwnd))) lb->updatingBar = false;
}

// Only invalidates; the drawing happens in Paint when WM_PAINT arrives. Nothing is marked while
// WM_SETREDRAW has turned redrawing off.
void Repaint(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  if (w && w->redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

// Content changed: scroll bar and picture follow unless redrawing is off.
void Changed(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  ListBox* lb = Find(hwnd);
  if (!w || !lb) return;
  // Done even when redrawing is off, so `top` stays in range for later calls. WM_SETREDRAW with a
  // nonzero wParam runs this function again to bring the bar and the picture up to date.
  lb->top = std::min(lb->top, MaxTop(hwnd, *lb));
  if (!w->redraw || (lb->style & LBS_NOREDRAW)) return;
  UpdateScrollBar(hwnd);
  Repaint(hwnd);
}

// The position is relative to `top`, so items scrolled off above get negative coordinates. With
// items 16 high and top 3, item 5 starts at 32 and item 1 at -32.
RECT ItemRect(HWND hwnd, const ListBox& lb, int i) {
  RECT client;
  GetClientRect(hwnd, &client);
  int y = 0;
  if (i >= lb.top)
    for (int k = lb.top; k < i; ++k) y += HeightOf(lb, k);
  else
    for (int k = i; k < lb.top; ++k) y -= HeightOf(lb, k);
  return RECT{0, y, client.right, y + HeightOf(lb, i)};
}

// Returns -1 above the client area and below the last item, which callers reject through Valid.
// The window's lower edge is not tested here.
int ItemAt(HWND hwnd, const ListBox& lb, int y) {
  if (y < 0) return -1;
  int at = 0;
  for (int i = lb.top; i < Count(lb); ++i) {
    at += HeightOf(lb, i);
    if (y < at) return i;
  }
  (void)hwnd;
  return -1;
}

bool IsSelected(const ListBox& lb, int i) {
  if (!Valid(lb, i)) return false;
  return MultiSel(lb) ? lb.items[static_cast<std::size_t>(i)].selected : lb.current == i;
}

// Draws the text piece by piece between tabs and moves x to the next stop after each piece. The 2
// in the calculations is the left margin that DrawItem passes in as x.
void DrawTabbed(HDC dc, const ListBox& lb, int x, int y, const std::string& text) {
  std::size_t start = 0;
  int col = 0;
  while (true) {
    // Without LBS_USETABSTOPS no tab is looked for, so the whole text goes out in one call and the
    // loop ends.
    std::size_t tab = (lb.style & LBS_USETABSTOPS) ? text.find('\t', start) : std::string::npos;
    std::string part =
        text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    TextOut(dc, x, y, part.c_str(), static_cast<int>(part.size()));
    if (tab == std::string::npos) return;
    DWORD ext = GetTextExtent(dc, part.c_str(), static_cast<int>(part.size()));
    int end = x + LOWORD(ext);
    int next = end + 1;
    if (col < static_cast<int>(lb.tabs.size())) {
      // Stops are taken by tab number, not by position. Text that already reaches past its stop
      // continues one pixel further on and does not skip to a later stop.
      next = std::max(end + 1, 2 + lb.tabs[static_cast<std::size_t>(col)]);
    } else {
      int step = lb.tabs.empty() ? 8 * 4 : std::max(1, lb.tabs.back());
      // Past the listed stops, the last one is repeated as an interval. With a single stop of 56
      // and text ending at 70, (70 - 2) / 56 + 1 = 2, so the next piece starts at 2 * 56 + 2 =
      // 114.
      next = ((end - 2) / step + 1) * step + 2;
    }
    x = next;
    ++col;
    start = tab + 1;
  }
}

// An owner-drawn item is handed to the parent entirely, including its selected and focused look.
// The send may destroy the list box, so `lb` must not be used after this returns until the caller
// has looked it up again.
void DrawItem(HWND hwnd, HDC dc, const ListBox& lb, int i, UINT action, HBRUSH background) {
  RECT r = ItemRect(hwnd, lb, i);
  bool selected = IsSelected(lb, i);
  bool focus = lb.focused && lb.caret == i;
  if (OwnerDraw(lb)) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemID = static_cast<UINT>(i);
    dis.itemAction = action;
    dis.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) |
                    (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = static_cast<DWORD>(lb.items[static_cast<std::size_t>(i)].data);
    SendMessage(NotifyTarget(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  // A system colour index plus 1 stands for that colour's brush, the usual Windows convention for
  // FillRect.
  FillRect(dc, &r, selected ? HBRUSH(WORD(COLOR_HIGHLIGHT + 1)) : background);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(!IsWindowEnabled(hwnd) ? COLOR_GRAYTEXT
                               : selected             ? COLOR_HIGHLIGHTTEXT
                                                      : COLOR_WINDOWTEXT));
  DrawTabbed(dc, lb, r.left + 2, r.top, lb.items[static_cast<std::size_t>(i)].text);
  if (focus) FrameRect(dc, &r, HBRUSH(WORD(COLOR_WINDOWFRAME + 1)));
}

// BeginPaint and EndPaint are paired even if the list box state disappears in between, as both
// WM_CTLCOLOR and WM_DRAWITEM give the parent a chance to destroy it.
void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  ListBox* lb = Find(hwnd);
  if (lb) {
    HGDIOBJ old;
    if (lb->font) old = SelectObject(dc, lb->font);
    HBRUSH background(WORD(COLOR_WINDOW + 1));
    if (HWND target = NotifyTarget(hwnd)) {
      // The parent may set colours in the DC and return a brush; a zero result keeps the default
      // window brush.
      LRESULT b =
          SendMessage(target, WM_CTLCOLOR, dc.Value(), MAKELPARAM(hwnd.Value(), CTLCOLOR_LISTBOX));
      if (b) background = HBRUSH(static_cast<WORD>(b));
    }
    if ((lb = Find(hwnd))) {
      RECT client;
      GetClientRect(hwnd, &client);
      // The full client area is filled here because WM_ERASEBKGND claims to have erased without
      // drawing anything. This also covers the space below the last item.
      FillRect(dc, &client, background);
      int y = 0;
      for (int i = lb->top; i < Count(*lb) && y < client.bottom; ++i) {
        DrawItem(hwnd, dc, *lb, i, ODA_DRAWENTIRE, background);
        if (!(lb = Find(hwnd))) break;
        y += HeightOf(*lb, i);
      }
      if (lb && lb->font) SelectObject(dc, old);
    }
  }
  EndPaint(hwnd, &ps);
}

// ---------------------------------------------------------------------------
// Items

void MeasureItem(HWND hwnd, ListBox& lb, int i) {
  if (!(lb.style & LBS_OWNERDRAWVARIABLE) && !(lb.style & LBS_OWNERDRAWFIXED && i < 0)) return;
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_LISTBOX;
  mis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  mis.itemID = static_cast<UINT>(std::max(0, i));
  RECT r;
  GetClientRect(hwnd, &r);
  mis.itemWidth = static_cast<UINT>(r.right);
  // Preset with the current height, so a parent that ignores the message leaves a usable value
  // behind.
  mis.itemHeight = static_cast<UINT>(std::max(1, lb.itemHeight));
  if (i >= 0) mis.itemData = static_cast<DWORD>(lb.items[static_cast<std::size_t>(i)].data);
  SendMessage(NotifyTarget(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  // The parent may have destroyed the list or changed its items, so the answer is stored through a
  // new lookup and the index is checked again.
  ListBox* again = Find(hwnd);
  if (!again) return;
  // Same limits as LB_SETITEMHEIGHT accepts.
  int h = std::clamp(static_cast<int>(mis.itemHeight), 1, 255);
  if (i < 0)
    again->itemHeight = h;
  else if (Valid(*again, i))
    again->items[static_cast<std::size_t>(i)].height = h;
}

// Negative means `a` sorts before the item at `indexB`. Lists with strings compare without regard
// to case; the others leave the decision to the parent through WM_COMPAREITEM.
int CompareItems(HWND hwnd, const ListBox& lb, const Item& a, int indexB) {
  const Item& b = lb.items[static_cast<std::size_t>(indexB)];
  if (HasStrings(lb)) return lstrcmpi(a.text.c_str(), b.text.c_str());
  COMPAREITEMSTRUCT cis{};
  cis.CtlType = ODT_LISTBOX;
  cis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  cis.hwndItem = hwnd;
  // The new item is not in the list yet, so it has no index to report.
  cis.itemID1 = static_cast<UINT>(-1);
  cis.itemData1 = static_cast<DWORD>(a.data);
  cis.itemID2 = static_cast<UINT>(indexB);
  cis.itemData2 = static_cast<DWORD>(b.data);
  return static_cast<int>(
      SendMessage(NotifyTarget(hwnd), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)));
}

Item MakeItem(const ListBox& lb, LPARAM lParam) {
  Item item;
  if (HasStrings(lb)) {
    // A null pointer gives an item with empty text. In a list with strings, `data` stays 0 until
    // LB_SETITEMDATA.
    if (auto* text = reinterpret_cast<LPCSTR>(lParam)) item.text = text;
  } else {
    item.data = lParam;
  }
  return item;
}

// Adds an item and shifts the stored indices so that they keep naming the same items. With
// `sorted` the given index is ignored and the place is found by binary search, which relies on the
// existing items already being in order.
LRESULT Insert(HWND hwnd, int index, LPARAM lParam, bool sorted) {
  ListBox* lb = Find(hwnd);
  if (!lb) return LB_ERR;
  if (Count(*lb) >= kMaxItems) {
    Notify(hwnd, LBN_ERRSPACE);
    return LB_ERRSPACE;
  }
  Item item = MakeItem(*lb, lParam);
  if (sorted) {
    // Equal items go behind the existing ones. Adding "b" to a, b, c compares with index 1, finds
    // them equal and sets lo to 2, then compares with c and ends at index 2.
    int lo = 0, hi = Count(*lb);
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      int cmp = CompareItems(hwnd, *lb, item, mid);
      // WM_COMPAREITEM runs the parent's code, so the list is looked up after each comparison.
      if (!(lb = Find(hwnd))) return LB_ERR;
      if (cmp < 0)
        hi = mid;
      else
        lo = mid + 1;
    }
    index = lo;
  } else if (index < 0 || index > Count(*lb)) {
    // -1 asks for the end of the list; any other index outside 0 to Count is an error.
    if (index != -1) return LB_ERR;
    index = Count(*lb);
  }
  lb->items.insert(lb->items.begin() + index, std::move(item));
  if (!MultiSel(*lb) && lb->current >= index) ++lb->current;
  // The count already includes the new item. The first item of an empty list must leave caret and
  // anchor at 0, because 1 would point past the end.
  if (lb->caret >= index && Count(*lb) > 1) ++lb->caret;
  if (lb->anchor >= index && Count(*lb) > 1) ++lb->anchor;
  MeasureItem(hwnd, *lb, index);
  Changed(hwnd);
  return index;
}

// Must run before the item is erased, since the message carries the item's data so that the owner
// can free what it attached.
void SendDeleteItem(HWND hwnd, const ListBox& lb, int i) {
  if (!OwnerDraw(lb)) return;
  DELETEITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.itemID = static_cast<UINT>(i);
  dis.hwndItem = hwnd;
  dis.itemData = static_cast<DWORD>(lb.items[static_cast<std::size_t>(i)].data);
  SendMessage(NotifyTarget(hwnd), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

LRESULT Delete(HWND hwnd, int index) {
  ListBox* lb = Find(hwnd);
  if (!lb || !Valid(*lb, index)) return LB_ERR;
  SendDeleteItem(hwnd, *lb, index);
  // The handler of WM_DELETEITEM may have destroyed the list or shortened it.
  if (!(lb = Find(hwnd)) || !Valid(*lb, index)) return LB_ERR;
  lb->items.erase(lb->items.begin() + index);
  if (!MultiSel(*lb)) {
    // Deleting the selected item leaves no selection; a selection further down moves up with its
    // item.
    if (lb->current == index)
      lb->current = -1;
    else if (lb->current > index)
      --lb->current;
  }
  // Covers items below the deleted one and also the last position. With five items and the caret
  // on 4, deleting item 4 leaves four, so the caret becomes 3. In an emptied list it stays at 0.
  if (lb->caret > index || lb->caret >= Count(*lb)) lb->caret = std::max(0, lb->caret - 1);
  if (lb->anchor > index || lb->anchor >= Count(*lb)) lb->anchor = std::max(0, lb->anchor - 1);
  Changed(hwnd);
  return Count(*lb);
}

// Owner-drawn items are announced one at a time from the end, then all are dropped together.
// WM_DESTROY calls this too, so the parent gets its WM_DELETEITEM messages while the state still
// exists.
void Reset(HWND hwnd) {
  ListBox* lb = Find(hwnd);
  if (!lb) return;
  for (int i = Count(*lb) - 1; i >= 0 && OwnerDraw(*lb); --i) {
    SendDeleteItem(hwnd, *lb, i);
    if (!(lb = Find(hwnd))) return;
    // If the handler removed items, the loop goes on from the new end: `i` becomes the count and
    // the decrement makes it the last valid index.
    if (i >= Count(*lb)) i = Count(*lb);
  }
  lb->items.clear();
  lb->top = lb->caret = lb->anchor = 0;
  lb->current = -1;
  Changed(hwnd);
}

// Without strings the key is the item value itself and `exact` has no effect. With strings a null
// key matches nothing, while an empty prefix matches every item. Both comparisons ignore case.
bool Matches(const ListBox& lb, int i, LPARAM lParam, bool exact) {
  const Item& item = lb.items[static_cast<std::size_t>(i)];
  if (!HasStrings(lb)) return item.data == lParam;
  auto* key = reinterpret_cast<LPCSTR>(lParam);
  if (!key) return false;
  std::size_t n = std::strlen(key);
  if (exact) return lstrcmpi(item.text.c_str(), key) == 0;
  if (item.text.size() < n) return false;
  for (std::size_t k = 0; k < n; ++k)
    if (AnsiUpperChar(static_cast<BYTE>(item.text[k])) != AnsiUpperChar(static_cast<BYTE>(key[k])))
      return false;
  return true;
}

// Searches from the item after `start` (-1: from the first), wrapping
// round to `start` itself.
LRESULT FindItem(const ListBox& lb, int start, LPARAM lParam, bool exact) {
  int n = Count(lb);
  if (n == 0) return LB_ERR;
  // A start outside the list counts as -1, so the search begins at the first item.
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    // With five items and start 3 the order is 4, 0, 1, 2, 3; with start -1 it is 0 to 4.
    int i = (start + k) % n;
    if (Matches(lb, i, lParam, exact)) return i;
  }
  return LB_ERR;
}

// ---------------------------------------------------------------------------
// Selection

void EnsureVisible(HWND hwnd, ListBox& lb, int i) {
  if (!Valid(lb, i)) return;
  int old = lb.top;
  if (i < lb.top) {
    lb.top = i;
  } else {
    while (lb.top < i && i >= lb.top + PageSize(hwnd, lb, lb.top)) ++lb.top;
  }
  lb.top = std::min(lb.top, MaxTop(hwnd, lb));
  if (old != lb.top) Changed(hwnd);
}

// Clamps the request, so callers may pass positions before the start or past the end. An unchanged
// position returns early and causes no repaint.
void SetTop(HWND hwnd, int top) {
  ListBox* lb = Find(hwnd);
  if (!lb) return;
  top = std::clamp(top, 0, MaxTop(hwnd, *lb));
  if (top == lb->top) return;
  lb->top = top;
  Changed(hwnd);
}

// Both ends are included, may come in either order and are clipped to the list. Selecting 0 to
// Count - 1 in an empty list swaps to -1 to 0, and the count test then stops the loop at once.
void SelectRange(ListBox& lb, int a, int b, bool on) {
  if (a > b) std::swap(a, b);
  for (int i = std::max(0, a); i <= b && i < Count(lb); ++i)
    lb.items[static_cast<std::size_t>(i)].selected = on;
}

// The user moved to item `i` (keyboard or mouse). `toggle` flips it in a
// multiple-selection list; `extend` and `add` are Shift and Ctrl of an
// extended-selection list. Returns true when the selection changed.
bool UserSelect(HWND hwnd, int i, bool toggle, bool extend, bool add) {
  ListBox* lb = Find(hwnd);
  if (!lb || !Valid(*lb, i)) return false;
  // The old flags are kept so that the result reports a real change: clicking the one item already
  // selected returns false and sends no LBN_SELCHANGE.
  std::vector<bool> before;
  for (const Item& it : lb->items) before.push_back(it.selected);
  int beforeCurrent = lb->current;
  lb->caret = i;
  if (lb->style & LBS_EXTENDEDSEL) {
    if (extend) {
      // Shift alone replaces the selection, while Ctrl with it keeps the other items. The anchor
      // does not move here, so a range can shrink again: with anchor 2, extending to 5 and then to
      // 3 leaves 2 to 3.
      if (!add) SelectRange(*lb, 0, Count(*lb) - 1, false);
      SelectRange(*lb, lb->anchor, i, true);
    } else if (add) {
      lb->items[static_cast<std::size_t>(i)].selected =
          !lb->items[static_cast<std::size_t>(i)].selected;
      lb->anchor = i;
    } else if (!toggle) {
      // A plain click or key move selects this item alone and makes it the start of later Shift
      // selections.
      SelectRange(*lb, 0, Count(*lb) - 1, false);
      lb->items[static_cast<std::size_t>(i)].selected = true;
      lb->anchor = i;
    }
  } else if (lb->style & LBS_MULTIPLESEL) {
    // Without `toggle`, a multiple-selection list only moves its caret.
    if (toggle)
      lb->items[static_cast<std::size_t>(i)].selected =
          !lb->items[static_cast<std::size_t>(i)].selected;
  } else {
    lb->current = i;
  }
  EnsureVisible(hwnd, *lb, i);
  if (!(lb = Find(hwnd))) return false;
  Repaint(hwnd);
  bool changed = lb->current != beforeCurrent;
  for (int k = 0; k < Count(*lb) && !changed; ++k)
    changed =
        lb->items[static_cast<std::size_t>(k)].selected != before[static_cast<std::size_t>(k)];
  return changed;
}

// ---------------------------------------------------------------------------
// Keyboard and mouse

bool Down(int vk) {
  return (GetKeyState(vk) & 0x8000) != 0;
}

// Works out a target item from the key, or takes it from the parent, and then moves there. A
// multiple-selection list moves only the caret; the other kinds select through UserSelect and
// notify if something changed.
void KeyDown(HWND hwnd, WPARAM vk) {
  ListBox* lb = Find(hwnd);
  if (!lb) return;
  int target = -1;
  if (lb->style & LBS_WANTKEYBOARDINPUT) {
    LRESULT r = SendMessage(NotifyTarget(hwnd), WM_VKEYTOITEM, vk,
                            MAKELPARAM(hwnd.Value(), static_cast<WORD>(lb->caret)));
    // -2 means the parent has handled the key completely. Other negative answers fall through to
    // the default key handling, and values from 0 up name the item to go to.
    if (!(lb = Find(hwnd)) || r == -2) return;
    if (r >= 0) target = static_cast<int>(r);
  }
  int n = Count(*lb);
  if (n == 0) return;
  // A single-selection list moves from its selection, or from the caret if nothing is selected.
  int from = MultiSel(*lb) ? lb->caret : (lb->current < 0 ? lb->caret : lb->current);
  int page = PageSize(hwnd, *lb, lb->top);
  bool multi = (lb->style & LBS_MULTIPLESEL) != 0;
  if (target < 0) {
    switch (vk) {
      case VK_UP:
      case VK_LEFT:
        target = std::max(0, from - 1);
        // With nothing selected yet, the first arrow key selects the caret item instead of moving
        // past it.
        if (lb->current < 0 && !MultiSel(*lb)) target = from;
        break;
      case VK_DOWN:
      case VK_RIGHT:
        target = std::min(n - 1, from + 1);
        if (lb->current < 0 && !MultiSel(*lb)) target = from;
        break;
      case VK_PRIOR:
        // One item less than a page, so one stays in view as overlap: with six per page, 10 goes
        // to 5.
        target = std::max(0, from - (page - 1));
        break;
      case VK_NEXT:
        target = std::min(n - 1, from + (page - 1));
        break;
      case VK_HOME:
        target = 0;
        break;
      case VK_END:
        target = n - 1;
        break;
      case VK_SPACE:
        if (multi || (lb->style & LBS_EXTENDEDSEL)) {
          // In an extended list `add` is set as well, because UserSelect flips an item there
          // through its Ctrl branch and not through `toggle`. Space does nothing in a
          // single-selection list.
          if (UserSelect(hwnd, from, true, false, (lb->style & LBS_EXTENDEDSEL) != 0))
            NotifyUser(hwnd, LBN_SELCHANGE);
        }
        return;
      default:
        return;
    }
  }
  // An index supplied by the parent may lie beyond the list.
  target = std::clamp(target, 0, n - 1);
  if (multi) {
    lb->caret = target;
    EnsureVisible(hwnd, *lb, target);
    Repaint(hwnd);
    return;
  }
  if (UserSelect(hwnd, target, false, Down(VK_SHIFT), false)) NotifyUser(hwnd, LBN_SELCHANGE);
}

// Owner-drawn lists without strings that want keyboard input ask the parent which item belongs to
// the character. Lists with strings look for the next item starting with it.
void Char(HWND hwnd, WPARAM ch) {
  ListBox* lb = Find(hwnd);
  if (!lb) return;
  if ((lb->style & LBS_WANTKEYBOARDINPUT) && !HasStrings(*lb)) {
    LRESULT r = SendMessage(NotifyTarget(hwnd), WM_CHARTOITEM, ch,
                            MAKELPARAM(hwnd.Value(), static_cast<WORD>(lb->caret)));
    if (!(lb = Find(hwnd)) || r < 0) return;
    // UserSelect rejects an index outside the list, so the parent's answer needs no check of its
    // own.
    if (UserSelect(hwnd, static_cast<int>(r), false, false, false)) NotifyUser(hwnd, LBN_SELCHANGE);
    return;
  }
  if (!HasStrings(*lb) || ch < 0x20) return;
  char key[2] = {static_cast<char>(ch), 0};
  // Starting after the current item makes repeated presses of one key step through all items with
  // that first letter and wrap round.
  int start = MultiSel(*lb) ? lb->caret : lb->current;
  LRESULT found = FindItem(*lb, start, reinterpret_cast<LPARAM>(key), false);
  if (found == LB_ERR) return;
  if (lb->style & LBS_MULTIPLESEL) {
    lb->caret = static_cast<int>(found);
    EnsureVisible(hwnd, *lb, lb->caret);
    Repaint(hwnd);
    return;
  }
  if (UserSelect(hwnd, static_cast<int>(found), false, false, false))
    NotifyUser(hwnd, LBN_SELCHANGE);
}

void ButtonDown(HWND hwnd, LPARAM lParam, bool dbl) {
  // Done before the lookup, because the focus change sends messages that may alter or destroy the
  // list.
  if (GetFocus() != hwnd) SetFocus(hwnd);
  ListBox* lb = Find(hwnd);
  if (!lb) return;
  // Read as signed, since coordinates can be negative while the mouse is captured.
  int y = static_cast<SHORT>(HIWORD(lParam));
  int i = ItemAt(hwnd, *lb, y);
  // The first click of the pair has already selected the item, so the second only notifies and
  // does not start tracking.
  if (dbl) {
    if (Valid(*lb, i)) NotifyUser(hwnd, LBN_DBLCLK);
    return;
  }
  // Tracking starts even on the empty space below the items, so a drag from there into the list
  // still selects.
  lb->tracking = true;
  lb->scrollDir = 0;
  SetCapture(hwnd);
  if (!Valid(*lb, i)) return;
  bool multi = (lb->style & LBS_MULTIPLESEL) != 0;
  bool changed = UserSelect(hwnd, i, multi, Down(VK_SHIFT), Down(VK_CONTROL));
  if (changed) NotifyUser(hwnd, LBN_SELCHANGE);
}

void MouseMove(HWND hwnd, LPARAM lParam) {
  ListBox* lb = Find(hwnd);
  if (!lb || !lb->tracking) return;
  int y = static_cast<SHORT>(HIWORD(lParam));
  int h = ClientHeight(hwnd);
  int dir = y < 0 ? -1 : y >= h ? 1 : 0;
  // The timer is touched only when the direction changes. Restarting it on every mouse move would
  // keep putting off the next tick.
  if (dir != lb->scrollDir) {
    lb->scrollDir = dir;
    if (dir)
      SetTimer(hwnd, kAutoScrollTimer, kAutoScrollMs, nullptr);
    else
      KillTimer(hwnd, kAutoScrollTimer);
  }
  if (dir || (lb->style & LBS_MULTIPLESEL)) return;
  int i = ItemAt(hwnd, *lb, y);
  // Moves within the caret item are ignored. In an extended list `extend` is set, so dragging
  // selects from the anchor set by the button press to the item under the mouse.
  if (Valid(*lb, i) && i != lb->caret &&
      UserSelect(hwnd, i, false, (lb->style & LBS_EXTENDEDSEL) != 0, Down(VK_CONTROL)))
    NotifyUser(hwnd, LBN_SELCHANGE);
}

// Moves the caret one item in the scroll direction per tick, and EnsureVisible scrolls along. At
// either end the clamp keeps the target on the last item reached, and in an empty list the
// validity test ends the tick.
void AutoScrollTick(HWND hwnd) {
  ListBox* lb = Find(hwnd);
  if (!lb || !lb->tracking || !lb->scrollDir) return;
  int target = std::clamp(lb->caret + lb->scrollDir, 0, std::max(0, Count(*lb) - 1));
  if (!Valid(*lb, target)) return;
  if (lb->style & LBS_MULTIPLESEL) {
    lb->caret = target;
    EnsureVisible(hwnd, *lb, target);
    Repaint(hwnd);
    return;
  }
  if (UserSelect(hwnd, target, false, (lb->style & LBS_EXTENDEDSEL) != 0, false))
    NotifyUser(hwnd, LBN_SELCHANGE);
}

// Common end of a drag for button release, WM_CANCELMODE and loss of focus. `tracking` is cleared
// first, so a repeated call made while the capture is released returns at once.
void ButtonUp(HWND hwnd) {
  ListBox* lb = Find(hwnd);
  if (!lb || !lb->tracking) return;
  lb->tracking = false;
  lb->scrollDir = 0;
  KillTimer(hwnd, kAutoScrollTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
}

// Takes the scroll code from wParam and the thumb position from the low word of lParam, as in
// 16-bit Windows. SetTop limits the range, which is why the steps need no checks and SB_BOTTOM can
// simply pass the count.
void VScroll(HWND hwnd, WPARAM code, LPARAM lParam) {
  ListBox* lb = Find(hwnd);
  if (!lb) return;
  int page = std::max(1, PageSize(hwnd, *lb, lb->top) - 1);
  switch (code) {
    case SB_LINEUP:
      SetTop(hwnd, lb->top - 1);
      break;
    case SB_LINEDOWN:
      SetTop(hwnd, lb->top + 1);
      break;
    case SB_PAGEUP:
      SetTop(hwnd, lb->top - page);
      break;
    case SB_PAGEDOWN:
      SetTop(hwnd, lb->top + page);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      SetTop(hwnd, static_cast<SHORT>(LOWORD(lParam)));
      break;
    case SB_TOP:
      SetTop(hwnd, 0);
      break;
    case SB_BOTTOM:
      SetTop(hwnd, Count(*lb));
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Messages

LRESULT GetText(const ListBox& lb, int i, LPSTR buffer) {
  if (!Valid(lb, i)) return LB_ERR;
  const Item& item = lb.items[static_cast<std::size_t>(i)];
  if (!HasStrings(lb)) {
    if (buffer) {
      auto data = static_cast<DWORD>(item.data);
      std::memcpy(buffer, &data, sizeof data);
    }
    return sizeof(DWORD);
  }
  if (buffer) {
    std::memcpy(buffer, item.text.data(), item.text.size());
    buffer[item.text.size()] = 0;
  }
  return static_cast<LRESULT>(item.text.size());
}

// Only for lists that allow several selections. Index -1 sets or clears all items and leaves the
// caret alone; a single index also moves the caret there. No notification is sent, as the program
// made the change.
LRESULT SetSel(HWND hwnd, bool on, int index) {
  ListBox* lb = Find(hwnd);
  if (!lb || !MultiSel(*lb)) return LB_ERR;
  if (index == -1 || index == 0xFFFF) {
    SelectRange(*lb, 0, Count(*lb) - 1, on);
  } else {
    if (!Valid(*lb, index)) return LB_ERR;
    lb->items[static_cast<std::size_t>(index)].selected = on;
    lb->caret = index;
  }
  Repaint(hwnd);
  return 0;
}

LRESULT SetCurSel(HWND hwnd, int index) {
  ListBox* lb = Find(hwnd);
  if (!lb || MultiSel(*lb)) return LB_ERR;
  // Passing -1 is the normal way to clear the selection, and it returns LB_ERR even though the
  // clearing worked.
  if (!Valid(*lb, index)) {
    lb->current = -1;
    Repaint(hwnd);
    return LB_ERR;
  }
  lb->current = lb->caret = index;
  EnsureVisible(hwnd, *lb, index);
  Repaint(hwnd);
  return index;
}

LRESULT SetTabStops(HWND hwnd, int count, const int* stops) {
  ListBox* lb = Find(hwnd);
  if (!lb) return FALSE;
  int unit = AverageCharWidth(hwnd, *lb);
  lb->tabs.clear();
  if (count <= 0 || !stops) {
    // One entry is enough, because DrawTabbed repeats the last stop as an interval. With an
    // average width of 7 this is 32 * 7 / 4 = 56 pixels.
    lb->tabs.push_back(kDefaultTabDlu * unit / 4);
    return TRUE;
  }
  count = std::min(count, 64);
  // Converts dialog units to pixels: a stop of 40 at an average width of 7 becomes 70. Negative
  // stops count as 0.
  for (int i = 0; i < count; ++i) lb->tabs.push_back(std::max(0, stops[i]) * unit / 4);
  Repaint(hwnd);
  return TRUE;
}

// Unlike SetSel with a single index, this leaves the caret where it is.
LRESULT SelItemRange(HWND hwnd, bool on, int first, int last) {
  ListBox* lb = Find(hwnd);
  if (!lb || !MultiSel(*lb)) return LB_ERR;
  SelectRange(*lb, first, last, on);
  Repaint(hwnd);
  return 0;
}

LRESULT Create(HWND hwnd, const CREATESTRUCT* cs) {
  ListBox lb;
  lb.style = cs ? static_cast<DWORD>(cs->style) : 0;
  // If both styles are given, multiple selection wins. UserSelect tests for extended selection
  // first, so the bit has to go.
  if (lb.style & LBS_MULTIPLESEL) lb.style &= ~LBS_EXTENDEDSEL;
  lb.hadVScroll = (lb.style & WS_VSCROLL) != 0;
  // Assignment replaces whatever an earlier window with the same handle value may have left.
  gLists[hwnd.Value()] = lb;
  ListBox* stored = Find(hwnd);
  MeasureFont(hwnd, *stored);
  if (stored->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
    stored->itemHeight = std::max<int>(1, stored->itemHeight);
    // MeasureFont skips owner-drawn lists, so the height is still at its minimum here. The text
    // height becomes the default that the parent sees in WM_MEASUREITEM.
    if (stored->itemHeight <= 1) {
      HDC dc = GetDC(hwnd);
      stored->itemHeight = std::max<int>(1, HIWORD(GetTextExtent(dc, "Xg", 2)));
      ReleaseDC(hwnd, dc);
    }
    // Fixed-height lists ask once, now; variable-height lists ask for each item in Insert.
    if (stored->style & LBS_OWNERDRAWFIXED) MeasureItem(hwnd, *stored, -1);
  }
  // The parent may have destroyed the window while answering WM_MEASUREITEM.
  if ((stored = Find(hwnd))) SetTabStops(hwnd, 0, nullptr);
  UpdateScrollBar(hwnd);
  return 0;
}

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // These come before the lookup because no state exists until Create has stored it.
  if (message == WM_NCCREATE || message == WM_CREATE) {
    if (message == WM_CREATE) return Create(hwnd, reinterpret_cast<CREATESTRUCT*>(lParam));
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  ListBox* lb = Find(hwnd);
  if (!lb) return DefWindowProc(hwnd, message, wParam, lParam);
  // The signed 16-bit reading turns 0xFFFF into -1, which the individual messages take as append,
  // search from the start, or clear the selection.
  int index = static_cast<SHORT>(wParam);
  switch (message) {
    case WM_NCDESTROY:
      // The state is dropped only here and not in WM_DESTROY, because messages can still arrive
      // between the two.
      gLists.erase(hwnd.Value());
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_DESTROY:
      Reset(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the background itself, so reporting it as erased avoids filling it twice.
      return 1;
    case WM_NCPAINT:
      DefWindowProc(hwnd, message, wParam, lParam);
      PaintWindowScrollBars(hwnd);
      return 0;
    case WM_NCLBUTTONDOWN:
      if (TrackScrollBarPress(hwnd, wParam, lParam)) return 0;
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_MOUSEACTIVATE:
      // A list that is not a child window, such as a drop-down, must not take the activation away
      // from the window it belongs to.
      if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) return MA_NOACTIVATE;
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SIZE:
      lb->top = std::min(lb->top, MaxTop(hwnd, *lb));
      UpdateScrollBar(hwnd);
      return 0;
    case WM_SETREDRAW:
      // Runs first, because Changed tests the window's redraw flag and nothing in this file sets
      // it.
      DefWindowProc(hwnd, message, wParam, lParam);
      if (wParam) Changed(hwnd);
      return 0;
    case WM_SETFONT:
      lb->font = HFONT(static_cast<WORD>(wParam));
      MeasureFont(hwnd, *lb);
      if (lParam) Changed(hwnd);
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(lb->font.Value());
    case WM_SETFOCUS:
      lb->focused = true;
      Repaint(hwnd);
      Notify(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      lb->focused = false;
      // Ends a drag in progress, so neither the timer nor the capture outlives the focus.
      ButtonUp(hwnd);
      Repaint(hwnd);
      Notify(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      Repaint(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      KeyDown(hwnd, wParam);
      return 0;
    case WM_CHAR:
      Char(hwnd, wParam);
      return 0;
    case WM_LBUTTONDOWN:
      ButtonDown(hwnd, lParam, false);
      return 0;
    case WM_LBUTTONDBLCLK:
      ButtonDown(hwnd, lParam, true);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, lParam);
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(hwnd);
      return 0;
    case WM_CANCELMODE:
      ButtonUp(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == kAutoScrollTimer) {
        SendMessage(hwnd, WM_SYSTIMER, wParam, 0);
        return 0;
      }
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SYSTIMER:
      AutoScrollTick(hwnd);
      return 0;
    case WM_VSCROLL:
      VScroll(hwnd, wParam, lParam);
      return 0;
    case LB_ADDSTRING:
      return Insert(hwnd, -1, lParam, (lb->style & LBS_SORT) != 0);
    case LB_INSERTSTRING:
      // Goes in at the given index even in a list with LBS_SORT.
      return Insert(hwnd, index, lParam, false);
    case LB_DELETESTRING:
      return Delete(hwnd, index);
    case LB_RESETCONTENT:
      Reset(hwnd);
      return 0;
    case LB_GETCOUNT:
      return Count(*lb);
    case LB_SETSEL:
      return SetSel(hwnd, wParam != 0, static_cast<int>(static_cast<SHORT>(LOWORD(lParam))));
    case LB_GETSEL:
      return Valid(*lb, index) ? (IsSelected(*lb, index) ? 1 : 0) : LB_ERR;
    case LB_SETCURSEL:
      return SetCurSel(hwnd, index);
    case LB_GETCURSEL:
      // With several selections possible there is no single current item, so the caret index is
      // returned instead.
      if (MultiSel(*lb)) return Count(*lb) ? lb->caret : LB_ERR;
      return Valid(*lb, lb->current) ? lb->current : LB_ERR;
    case LB_GETTEXT:
      return GetText(*lb, index, reinterpret_cast<LPSTR>(lParam));
    case LB_GETTEXTLEN:
      return GetText(*lb, index, nullptr);
    case LB_FINDSTRING:
      return FindItem(*lb, index, lParam, false);
    case LB_FINDSTRINGEXACT:
      return FindItem(*lb, index, lParam, true);
    case LB_SELECTSTRING: {
      LRESULT found = FindItem(*lb, index, lParam, false);
      if (found == LB_ERR) return LB_ERR;
      if (MultiSel(*lb)) {
        SetSel(hwnd, true, static_cast<int>(found));
        if ((lb = Find(hwnd))) EnsureVisible(hwnd, *lb, static_cast<int>(found));
        return found;
      }
      return SetCurSel(hwnd, static_cast<int>(found));
    }
    case LB_DIR:
      return ListDirectory(hwnd, wParam, reinterpret_cast<LPCSTR>(lParam));
    case LB_GETTOPINDEX:
      return lb->top;
    case LB_SETTOPINDEX:
      // Index 0 is accepted for an empty list, where no index is valid.
      if (!Valid(*lb, index) && !(index == 0 && Count(*lb) == 0)) return LB_ERR;
      SetTop(hwnd, index);
      return 0;
    case LB_GETSELCOUNT: {
      if (!MultiSel(*lb)) return LB_ERR;
      return std::count_if(lb->items.begin(), lb->items.end(),
                           [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!MultiSel(*lb)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // Writes at most wParam indices, in ascending order; a null buffer gives 0.
      for (int i = 0; i < Count(*lb) && out && n < static_cast<int>(wParam); ++i)
        if (lb->items[static_cast<std::size_t>(i)].selected) out[n++] = i;
      return n;
    }
    case LB_SETTABSTOPS:
      return SetTabStops(hwnd, static_cast<int>(wParam), reinterpret_cast<const int*>(lParam));
    case LB_GETHORIZONTALEXTENT:
      return lb->horizontalExtent;
    case LB_SETHORIZONTALEXTENT:
      lb->horizontalExtent = static_cast<int>(wParam);
      return 0;
    case LB_SETCOLUMNWIDTH:
      lb->columnWidth = static_cast<int>(wParam);
      return 0;
    case LB_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!Valid(*lb, index) || !r) return LB_ERR;
      *r = ItemRect(hwnd, *lb, index);
      return 0;
    }
    case LB_GETITEMDATA:
      return Valid(*lb, index) ? lb->items[static_cast<std::size_t>(index)].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!Valid(*lb, index)) return LB_ERR;
      lb->items[static_cast<std::size_t>(index)].data = lParam;
      return 0;
    case LB_SELITEMRANGE:
      return SelItemRange(hwnd, wParam != 0, static_cast<SHORT>(LOWORD(lParam)),
                          static_cast<SHORT>(HIWORD(lParam)));
    case LB_SETCARETINDEX:
      if (!Valid(*lb, index)) return LB_ERR;
      lb->caret = index;
      EnsureVisible(hwnd, *lb, index);
      Repaint(hwnd);
      return 0;
    case LB_GETCARETINDEX:
      return lb->caret;
    case LB_SETITEMHEIGHT: {
      int h = static_cast<int>(LOWORD(lParam));
      if (h <= 0 || h > 255) return LB_ERR;
      // Variable-height lists set one item's height; otherwise the index is ignored and the height
      // applies to the whole list.
      if (lb->style & LBS_OWNERDRAWVARIABLE) {
        if (!Valid(*lb, index)) return LB_ERR;
        lb->items[static_cast<std::size_t>(index)].height = h;
      } else {
        lb->itemHeight = h;
      }
      Changed(hwnd);
      return 0;
    }
    case LB_GETITEMHEIGHT:
      if ((lb->style & LBS_OWNERDRAWVARIABLE) && !Valid(*lb, index)) return LB_ERR;
      return HeightOf(*lb, index);
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

// Makes the procedure callable from outside, as ListBoxProc itself is local to this file.
LRESULT ListBoxWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ListBoxProc(hwnd, message, wParam, lParam);
}

// The drop-down list of a combo box runs on the same procedure under its own class; NotifyTarget
// tells the two apart by a window property. CS_DBLCLKS is needed, as Windows sends
// WM_LBUTTONDBLCLK only to classes that have it.
void RegisterListBoxClasses() {
  RegisterControlClass("listbox", ListBoxProc, CS_DBLCLKS, IDC_ARROW);
  RegisterControlClass(kComboListClass, ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW);
}

}  // namespace platform::user
