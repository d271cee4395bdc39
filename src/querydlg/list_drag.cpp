// The drag that reorders a list box's entries (see list_drag.h). The drag
// owns the mouse from the press to the release: it captures the mouse,
// runs timer 100 of the list for the scrolling, and takes the mouse,
// keyboard and timer messages itself, so that the rest of the program's
// messages wait until the entry has been dropped.
#include "querydlg/list_drag.h"

#include <string>
#include <vector>

namespace {

// The list whose drag was cancelled by WM_CANCELMODE.
HWND gCancelledDrag{};

// Moves a list box entry by mouse inside a message loop of its own. TrackListDrag lets the list
// select the pressed entry, then hands moves to OnMove and timer ticks to OnTimer, which place the
// mark through PutMark. DragState carries the mark, the metrics and the device context through
// these steps. Inverting draws and erases alike, so the mark must be erased before its position,
// its kind or the list's scroll position changes. The loop ends by giving back what it took, and
// after that MoveListBoxLine changes the list. Coordinates are read as signed, because under
// capture the pointer can lie left of or above the list: 65535 means -1.
short SignedLow(LPARAM value) { return static_cast<short>(LOWORD(value)); }
short SignedHigh(LPARAM value) { return static_cast<short>(HIWORD(value)); }

// The entry count, the metrics and the source are taken once at the start and hold for the whole
// drag. markRow counts from the top entry, so the current top index must be added to get a gap in
// the list.
struct DragState {
  HWND list{};
  HDC dc{};
  int itemHeight = 1;
  int visible = 1;
  int count = 0;
  int width = 0;
  int source = -1;
  bool started = false;
  bool markShown = false;
  int markRow = -1;  // relative to the top entry
  DropMarkKind markKind = DropMarkKind::Between;
  POINT press{};
  const ListDragOptions* options = nullptr;
  HCURSOR savedCursor{};
  bool cursorHidden = false;
};

int TopIndex(HWND list) { return static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0)); }

// Erasing repeats exactly this call, so row, kind, width and height must still be those the mark
// was drawn with.
void DrawMark(DragState& s) {
  auto draw = s.options->drawMark ? s.options->drawMark : DrawListDropMark;
  draw(s.dc, s.markRow * s.itemHeight, s.width, s.markKind, s.itemHeight);
}

void EraseMark(DragState& s) {
  if (s.markShown) DrawMark(s);
  s.markShown = false;
}

void PutMark(DragState& s, int row, DropMarkKind kind) {
  // An unchanged mark is left alone, which spares it a flicker at each small mouse move.
  if (s.markShown && row == s.markRow && kind == s.markKind) return;
  EraseMark(s);
  s.markRow = row;
  s.markKind = kind;
  DrawMark(s);
  s.markShown = true;
}

// Just the height counts; moving sideways does not start a drag. With entries 16 high and a press
// at 40, the band around the press is left below 32 or above 48. For the entry in row 2, which
// covers 32 to 47, the other rule starts below 24 or from 56 on.
bool LeftStartBand(const DragState& s, int y) {
  const int h = s.itemHeight;
  if (s.options->start == ListDragStart::BandAroundPress)
    return y < s.press.y - h / 2 || y > s.press.y + h / 2;
  // The pressed entry's line, extended by half a line on either side.
  const int row = (s.source - TopIndex(s.list));
  const int top = row * h, bottom = top + h;
  return y < top - h / 2 || y >= bottom + h / 2;
}

void OnMove(DragState& s, int x, int y) {
  if (!s.started) {
    if (!LeftStartBand(s, y)) return;
    s.started = true;
    s.savedCursor = SetCursor(HCURSOR());
    s.cursorHidden = true;
  }
  RECT client;
  GetClientRect(s.list, &client);
  // Outside the list the mark stays where it was, and scrolling is left to OnTimer.
  if (x < client.left || x >= client.right || y < client.top || y >= client.bottom) return;
  const int h = s.itemHeight;
  const int top = TopIndex(s.list);
  int row;
  if (s.options->rule == ListDropRule::UpperHalfOfEntry) {
    // With entries 16 high, y 35 lies 3 into row 2 and puts the mark at gap 2, while y 45 lies 13
    // into it and changes nothing. The nearest-boundary rule turns 45 into gap 3.
    if (y % h >= h / 2) return;
    row = y / h;
  } else {
    row = (y + h / 2) / h;
  }
  // Below the last entry the mark goes to the gap behind it, which is the highest gap
  // MoveListBoxLine accepts.
  if (row + top > s.count) row = s.count - top;
  if (row < 0) row = 0;
  PutMark(s, row, DropMarkKind::Between);
}

void OnTimer(DragState& s) {
  if (!s.started) return;
  POINT p;
  GetCursorPos(&p);
  RECT window;
  GetWindowRect(s.list, &window);
  const int top = TopIndex(s.list);
  // The pointer and the window are both in screen coordinates here, unlike in OnMove. Scrolling
  // stops once the first or the last entry is in view.
  if (p.y < window.top && top > 0) {
    EraseMark(s);
    SendMessage(s.list, LB_SETTOPINDEX, static_cast<WPARAM>(top - 1), 0);
    // The scrolled list is painted at once; a paint arriving later would run over the inverted
    // mark and the next erase would leave traces.
    UpdateWindow(s.list);
    PutMark(s, 0, DropMarkKind::TopEdge);
  } else if (p.y >= window.bottom && top + s.visible < s.count) {
    EraseMark(s);
    SendMessage(s.list, LB_SETTOPINDEX, static_cast<WPARAM>(top + 1), 0);
    UpdateWindow(s.list);
    PutMark(s, s.visible, DropMarkKind::BottomEdge);
  }
}

// Mouse messages come before keys, and timer messages are taken when neither is waiting. The null
// window covers all windows of the thread, so the loop has to sort out which messages are its own.
bool TakeDragMessage(MSG& msg) {
  return PeekMessage(&msg, HWND(), WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE) ||
         PeekMessage(&msg, HWND(), WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
         PeekMessage(&msg, HWND(), WM_TIMER, WM_TIMER, PM_REMOVE);
}

}  // namespace

void DrawListDropMark(HDC dc, int y, int width, DropMarkKind kind, int itemHeight) {
  const int tick = itemHeight / 4;
  PatBlt(dc, 3, y - 1, width - 6, 3, DSTINVERT);
  // The end is exclusive. With entries 16 high a tick covers y-4 to y+4 around the three rows of
  // the bar; an edge mark cuts one side back to the bar itself.
  int from = y - tick, to = y + tick + 1;
  if (kind == DropMarkKind::TopEdge) from = y - 1;
  if (kind == DropMarkKind::BottomEdge) to = y + 2;
  // The ticks stand beside the bar, so that no pixel is inverted twice.
  PatBlt(dc, 0, from, 3, to - from, DSTINVERT);
  PatBlt(dc, width - 3, from, 3, to - from, DSTINVERT);
}

// An index or gap out of range changes nothing and returns `from`. Moving entry 1 to gap 4 ends at
// index 3, because removing it shifts the later entries down; moving entry 4 to gap 1 ends at 1.
int MoveListBoxLine(HWND list, int from, int gap) {
  const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  if (from < 0 || from >= count || gap < 0 || gap > count) return from;
  const int top = TopIndex(list);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  // Text and item data are read before the deletion, which discards both. The extra byte holds the
  // closing zero, also when the length is reported as an error.
  const int length = static_cast<int>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(from), 0));
  std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, 0);
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(text.data()));
  const LPARAM data = SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(from), 0);
  SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(from), 0);
  const int to = DropIndex(from, gap);
  SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(text.data()));
  SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(to), data);
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
  // Selecting a line can scroll it into view, so the old top entry is set after the selection.
  SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  // Turning redraw on again does not repaint what changed in the meantime.
  InvalidateRect(list, nullptr, TRUE);
  return to;
}

// This just leaves a note that the loop in TrackListDrag checks on its next round.
void CancelListDrag(HWND list) { gCancelledDrag = list; }

ListDragResult TrackListDrag(HWND list, WNDPROC listProc, POINT press,
                             const ListDragOptions& options) {
  ListDragResult result;
  const LPARAM at = MAKELPARAM(press.x, press.y);
  // The messages go straight to the list's own procedure. Sent to the window, the press would
  // reach the subclass procedure and start another drag.
  CallWindowProc(listProc, list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  CallWindowProc(listProc, list, WM_LBUTTONUP, 0, at);
  DragState s;
  s.list = list;
  s.options = &options;
  s.press = press;
  s.count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  s.source = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
  // Nothing has been acquired at this point, so there is nothing to give back.
  if (s.count <= 0 || s.source < 0) return result;
  s.itemHeight = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  if (s.itemHeight <= 0) s.itemHeight = 1;
  RECT window;
  GetWindowRect(list, &window);
  s.visible = (window.bottom - window.top) / s.itemHeight;
  if (s.visible < 1) s.visible = 1;
  s.width = window.right - window.left - 1;
  // When not all entries fit, the strip of the vertical scroll bar is taken off the mark's width.
  if (s.visible < s.count) s.width -= GetSystemMetrics(SM_CXVSCROLL) + 1;
  s.dc = GetDC(list);
  RECT client;
  GetClientRect(list, &client);
  IntersectClipRect(s.dc, client.left, client.top, client.right, client.bottom);
  // Besides scrolling, the timer wakes WaitMessage, so a cancel or a lost capture is noticed even
  // when the mouse rests.
  SetTimer(list, kListDragTimer, kListDragTimerMs, nullptr);
  SetCapture(list);
  // A note left from a time without a drag must not end this one.
  gCancelledDrag = HWND();

  bool dropped = false;
  for (;;) {
    if (gCancelledDrag == list || GetCapture() != list) break;
    MSG msg;
    if (!TakeDragMessage(msg)) {
      WaitMessage();
      continue;
    }
    if (msg.message == WM_MOUSEMOVE && msg.hwnd == list) {
      OnMove(s, SignedLow(msg.lParam), SignedHigh(msg.lParam));
    } else if (msg.message == WM_LBUTTONUP && msg.hwnd == list) {
      dropped = true;
      break;
    } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      // Esc lets the entry go back where it was; the key goes no further.
      break;
    } else if (msg.message == WM_TIMER && msg.hwnd == list && msg.wParam == kListDragTimer) {
      OnTimer(s);
    } else if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
      // Mouse messages of other windows are used up by the drag.
    } else {
      // Other keys and the timers of other windows go on as usual.
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // Both values are taken before EraseMark clears markShown. Without a visible mark there is no
  // target and the release moves nothing.
  const bool wasStarted = s.started && s.markShown;
  const int target = s.markRow + TopIndex(list);
  EraseMark(s);
  // If the capture was lost, another window may hold it now and must keep it.
  if (GetCapture() == list) ReleaseCapture();
  if (s.cursorHidden) SetCursor(s.savedCursor);
  gCancelledDrag = HWND();
  ReleaseDC(list, s.dc);
  KillTimer(list, kListDragTimer);
  // The gaps on either side of the entry leave it in place: for entry 3, gaps 3 and 4 both lead to
  // index 3. The result then says that nothing moved.
  if (dropped && wasStarted && target != s.source && target != s.source + 1) {
    result.moved = true;
    result.from = s.source;
    result.to = MoveListBoxLine(list, s.source, target);
  }
  return result;
}

LRESULT ListDragMessage(HWND list, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC listProc,
                        const ListDragOptions& options, ListDropped dropped) {
  if (message == WM_LBUTTONDOWN && listProc) {
    const POINT press{SignedLow(lParam), SignedHigh(lParam)};
    const ListDragResult result = TrackListDrag(list, listProc, press, options);
    // This is called after each press, also after a plain click or a cancelled drag, so the
    // receiver has to look at `moved`.
    if (dropped) dropped(list, result);
    // The list has already had its press from TrackListDrag and must not get it a second time.
    return 0;
  }
  if (message == WM_CANCELMODE) CancelListDrag(list);
  if (!listProc) return DefWindowProc(list, message, wParam, lParam);
  return CallWindowProc(listProc, list, message, wParam, lParam);
}

// The returned procedure must be kept: ListDragMessage needs it to reach the list, and
// RestoreListProc to undo the change.
WNDPROC SubclassListForDrag(HWND list, WNDPROC dragProc) {
  if (!list) return nullptr;
  return reinterpret_cast<WNDPROC>(SetWindowLong(list, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(dragProc)));
}

void RestoreListProc(HWND list, WNDPROC& listProc) {
  if (list && listProc) SetWindowLong(list, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(listProc));
  // Clearing the pointer makes a second call harmless to the list, since nothing is set without a
  // procedure.
  listProc = nullptr;
}
