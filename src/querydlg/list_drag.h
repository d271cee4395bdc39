// Reordering the entries of a list box by dragging them with the mouse:
// the one drag of the query dialogs' lists (the sort keys, the search
// list, the boolean list). A list's subclass procedure hands the left
// button's press to TrackListDrag, which runs the drag in a loop of its
// own and says where the entry went; the owner then moves the entry of its
// own table the same way (MoveListBoxLine has already moved the line).
//
// The drag:
// - the press goes to the list box first (it selects the entry under the
//   pointer), followed by a release so that the list does not track the
//   mouse itself; an empty list ends the drag at once;
// - the drag starts only when the pointer leaves a band around the press
//   (ListDragStart); the pointer is hidden while dragging;
// - the drop mark stands at an entry boundary (ListDropRule) and is drawn
//   by inverting, so that drawing it twice erases it;
// - timer 100 of the list, every 100 ms, scrolls the list by one entry
//   while the pointer is above or below it, the mark then at that edge;
// - the release drops the entry at the mark; Esc, WM_CANCELMODE sent to
//   the list or the loss of the capture ends the drag without a change.
// While the drag runs only mouse, keyboard and timer messages are taken;
// everything else waits in the queue.
#pragma once

#include "windows.h"

constexpr UINT kListDragTimer = 100;
constexpr UINT kListDragTimerMs = 100;

// Where the drag starts.
enum class ListDragStart {
  // The pointer leaves a band one entry high centred on the press point.
  BandAroundPress,
  // The pointer leaves the pressed entry's line by half a line height.
  HalfLineOutsideEntry,
};
// Where the mark goes while the pointer moves inside the list.
enum class ListDropRule {
  // Only the upper half of an entry moves the mark, to the gap above it.
  UpperHalfOfEntry,
  // The mark goes to the entry boundary nearest the pointer.
  NearestBoundary,
};

// The kind of a mark: between two entries, at the list's top edge (its
// ticks reach only below) or at its bottom edge (only above).
enum class DropMarkKind { Between = 0, TopEdge = 1, BottomEdge = 2 };

// Draws (or, drawn again, erases) the drop mark at `y` in a list `width`
// pixels wide whose entries are `itemHeight` high: a 3-pixel bar from 3
// pixels in at the left to 3 pixels in at the right, and at both ends a
// tick 3 pixels wide reaching itemHeight/4 above and below the gap. The
// caller clips `dc` to the list.
void DrawListDropMark(HDC dc, int y, int width, DropMarkKind kind, int itemHeight);

struct ListDragOptions {
  ListDragStart start = ListDragStart::BandAroundPress;
  ListDropRule rule = ListDropRule::UpperHalfOfEntry;
  // The mark's drawing; DrawListDropMark when null.
  void (*drawMark)(HDC dc, int y, int width, DropMarkKind kind, int itemHeight) = nullptr;
};

struct ListDragResult {
  bool moved = false;
  int from = -1;  // the entry that was dragged
  int to = -1;    // the index it has now (the line is already moved and selected)
};

// Runs a drag of `list` from a press at `press` (client coordinates).
// `listProc` is the list box's own procedure (the press and release go to
// it). The list box's line is moved when the drop moves the entry.
ListDragResult TrackListDrag(HWND list, WNDPROC listProc, POINT press,
                             const ListDragOptions& options);

// Tells a running drag of `list` that WM_CANCELMODE arrived (the subclass
// procedure calls it); nothing when no drag runs.
void CancelListDrag(HWND list);

// The drag's part of a list's subclass procedure: a press of the left
// button runs the drag (TrackListDrag) and hands its result to `dropped`;
// WM_CANCELMODE ends a running drag. Every other message, WM_CANCELMODE
// included, goes on to the list's own procedure `listProc` (DefWindowProc
// when there is none).
using ListDropped = void (*)(HWND list, const ListDragResult& result);
LRESULT ListDragMessage(HWND list, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC listProc,
                        const ListDragOptions& options, ListDropped dropped);

// Puts `dragProc` in front of the procedure of `list` and returns the
// list's own procedure (for ListDragMessage).
WNDPROC SubclassListForDrag(HWND list, WNDPROC dragProc);
// Gives `list` its own procedure `listProc` back, when it has one, and
// forgets it; for the dialog's WM_DESTROY.
void RestoreListProc(HWND list, WNDPROC& listProc);

// Moves line `from` of a list box to the gap `gap` (0..count, counted
// before the move), keeping the top entry and selecting the moved line;
// returns its new index.
int MoveListBoxLine(HWND list, int from, int gap);
// The index an entry dropped on gap `gap` ends at.
inline int DropIndex(int from, int gap) { return gap > from ? gap - 1 : gap; }
