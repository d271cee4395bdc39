// Painting, selection drawing, context menu and status of document
// windows (see doc_paint.h).
#include "view/doc_paint.h"

#include <algorithm>
#include <array>

#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "store/doc_context.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/record_cache.h"
#include "view/caret_context.h"
#include "view/colours_zoom.h"
#include "view/docwindow.h"
#include "view/format_runs.h"
#include "view/line_draw.h"
#include "view/line_layout.h"
#include "view/line_walk.h"

// Draws the lines from TopLine downwards and shows the selection by inverting pixels over the
// finished text. Inverting twice restores the pixels, so PrevSelection has to match what is
// inverted on the screen: UpdateSelectionHighlight compares it with the current ends and inverts
// only what differs, while a repaint draws plain text, saves the ends and inverts again.
// CaretLineLength is lent to each line while it is drawn and set again for the caret's line
// afterwards. The context menu, the status text and a width measurement for a line work from the
// same shared state.
SelectionEnds PrevSelection;
int CurrentLeftMargin = 0;
int CurrentRightMargin = 96;

namespace {

constexpr UINT kEditedElsewhereText = 32007;
constexpr UINT kDeletedText = 44;
constexpr int kEmptyLineBlock = 5;
constexpr int kBackPosition = 4;

// Which part of a line a selection rectangle covers.
enum class SelKind { FirstLine = 1, LastLine = 2, Between = 3, OneLine = 4 };

// The rectangle of the selected stretch [from, to) of a line; empty (left
// == right, no block) when the line cannot be opened.
RECT ColumnRect(HDC dc, int line, int from, int to, SelKind kind) {
  RECT r{0, 0, 0, 0};
  LineBuffer* b = LockLine(line);
  if (!b) return r;
  const int length = b->textLength;
  // The kind decides which of the passed columns count: a first line runs to its end, a last line
  // starts at 0, and a line in between does both. Callers pass 0 for the column that is replaced.
  if (kind == SelKind::FirstLine || kind == SelKind::Between) to = length;
  if (kind == SelKind::LastLine || kind == SelKind::Between) from = 0;
  // This comes before the measurements because it also sets the tab origin that the width of tabs
  // depends on.
  const int x0 = GetLineStartX(dc, b, length, line);
  r.left = x0 + MeasureFormattedRun(dc, b, 0, from);
  r.right = x0 + MeasureFormattedRun(dc, b, 0, to);
  r.top = GetLineTop(dc, line);
  r.bottom = r.top + GetLineHeight(dc, b);
  CloseLaidOutLine(line);
  // An empty line inside a longer selection shows as a small block.
  const bool emptyBetween = kind == SelKind::Between && from == 0 && to == 0;
  const bool emptyEnd = (kind == SelKind::FirstLine || kind == SelKind::LastLine) &&
                        r.left == r.right && length == 0;
  // Without the extra width such a line would have left equal to right, and SelectionRectOn would
  // report nothing to invert.
  if (emptyBetween || emptyEnd) r.right += kEmptyLineBlock;
  return r;
}

bool TopInClient(HDC dc, HWND hwnd, int line) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const int top = GetLineTop(dc, line);
  // Only the top of the line has to be in view, so a line cut off at the bottom still counts.
  // Lines stack downwards, which is why the loops over lines stop at the first one that fails this
  // test.
  return top >= client.top + TopStripHeight && top < client.bottom;
}

// The rectangle line `line` shows of a selection, or none.
bool SelectionRectOn(HDC dc, HWND hwnd, const SelectionSpan& s, int line, RECT& out) {
  if (s.Empty() || line < s.firstLine || line > s.lastLine || line < TopLine) return false;
  if (!TopInClient(dc, hwnd, line)) return false;
  if (s.firstLine == s.lastLine)
    out = ColumnRect(dc, line, s.firstColumn, s.lastColumn, SelKind::OneLine);
  else if (line == s.firstLine)
    out = ColumnRect(dc, line, s.firstColumn, 0, SelKind::FirstLine);
  else if (line == s.lastLine)
    out = ColumnRect(dc, line, 0, s.lastColumn, SelKind::LastLine);
  else
    out = ColumnRect(dc, line, 0, 0, SelKind::Between);
  // A line that could not be opened comes back with an all-zero rectangle and is reported as not
  // selected.
  return out.right > out.left;
}

void InvertSpan(HDC dc, int left, int right, int top, int bottom) {
  if (right <= left) return;
  RECT r{left, top, right, bottom};
  InvertRect(dc, &r);
}

// Inverts the part of one line where exactly one of the two rectangles
// lies (both share the line's top and bottom).
void InvertDifference(HDC dc, bool hasOld, const RECT& a, bool hasNew, const RECT& b) {
  if (!hasOld && !hasNew) return;
  // Only one rectangle exists when the line has just joined or left the selection. The same
  // inversion sets the highlight in the first case and removes it in the second.
  if (!hasOld || !hasNew) {
    InvertRect(dc, hasOld ? &a : &b);
    return;
  }
  if (a.right < b.left || b.right < a.left) {
    InvertRect(dc, &a);
    InvertRect(dc, &b);
    return;
  }
  // Where the two overlap the pixels are already right, so only the strips between the old and new
  // edges are inverted. Going from 10..50 to 10..80 has no left strip and inverts 50..80; going
  // back inverts the same strip and clears it.
  InvertSpan(dc, std::min(a.left, b.left), std::max(a.left, b.left), a.top, a.bottom);
  InvertSpan(dc, std::min(a.right, b.right), std::max(a.right, b.right), a.top, a.bottom);
}

bool FocusOn(HWND hwnd) { return hwnd && GetFocus() == hwnd; }

}  // namespace

SelectionSpan OrderedSelection(const SelectionEnds& e) {
  // Lines are compared first, and columns only on the same line. Anchor (7, 3) with extent (4, 12)
  // gives first (4, 12) and last (7, 3), so firstColumn can be greater than lastColumn when the
  // lines differ.
  const bool anchorFirst = e.anchorLine < e.extentLine ||
                           (e.anchorLine == e.extentLine && e.anchorColumn <= e.extentColumn);
  if (anchorFirst) return SelectionSpan{e.anchorLine, e.anchorColumn, e.extentLine, e.extentColumn};
  return SelectionSpan{e.extentLine, e.extentColumn, e.anchorLine, e.anchorColumn};
}

SelectionEnds CurrentSelectionEnds() {
  return SelectionEnds{SelAnchorLine, SelAnchorColumn, SelExtentLine, SelExtentColumn};
}

SelectionSpan GetPrevSelectionBounds() { return OrderedSelection(PrevSelection); }

// Must not come between a change of the ends and UpdateSelectionHighlight: old and new would then
// be equal and the screen would keep the old highlight.
void SaveSelection() { PrevSelection = CurrentSelectionEnds(); }

// Inverts the whole visible selection without regard to PrevSelection. It is meant for freshly
// drawn text; over lines already highlighted it would remove the highlight.
void DrawSelection(HWND hwnd, HDC dc) {
  const SelectionSpan s = OrderedSelection(CurrentSelectionEnds());
  if (s.Empty()) return;
  const bool focus = FocusOn(hwnd);
  // The caret must be off the screen while pixels under it change, or its own later drawing would
  // leave marks behind.
  if (focus) HideCaret(hwnd);
  for (int line = std::max(s.firstLine, TopLine); line <= s.lastLine; ++line) {
    if (!TopInClient(dc, hwnd, line)) break;
    RECT r{};
    if (SelectionRectOn(dc, hwnd, s, line, r)) InvertRect(dc, &r);
  }
  if (focus) ShowCaret(hwnd);
}

void DrawSelectionOwnDC(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  DrawSelection(hwnd, dc);
  ReleaseDC(hwnd, dc);
}

void UpdateSelectionHighlight(HWND hwnd) {
  const SelectionSpan before = GetPrevSelectionBounds();
  const SelectionSpan now = OrderedSelection(CurrentSelectionEnds());
  // Saved as soon as the old bounds have been read, so that the early returns below also leave
  // PrevSelection up to date.
  SaveSelection();
  const bool same = before.firstLine == now.firstLine && before.lastLine == now.lastLine &&
                    before.firstColumn == now.firstColumn && before.lastColumn == now.lastColumn;
  if (same) return;
  // When both selections end above the top line, nothing on the screen changes. Selections below
  // the window need no such test, because the loop stops at its first line out of view.
  if (before.lastLine < TopLine && now.lastLine < TopLine) return;
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  const bool focus = FocusOn(hwnd);
  if (focus) HideCaret(hwnd);
  RECT client{};
  GetClientRect(hwnd, &client);
  // The loop covers the lines of both selections, as a line that has left the selection must be
  // inverted back.
  const int first = std::max(TopLine, std::min(before.firstLine, now.firstLine));
  const int last = std::max(before.lastLine, now.lastLine);
  for (int line = first; line <= last && line <= LastLine; ++line) {
    if (!TopInClient(dc, hwnd, line)) break;
    RECT a{}, b{};
    const bool hasOld = SelectionRectOn(dc, hwnd, before, line, a);
    const bool hasNew = SelectionRectOn(dc, hwnd, now, line, b);
    InvertDifference(dc, hasOld, a, hasNew, b);
  }
  if (focus) ShowCaret(hwnd);
  ReleaseDC(hwnd, dc);
}

void RedrawSelectionLines(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  // The loop overwrites CaretLineLength with the length of each line drawn; the caret's own value
  // is put back afterwards, like DiscardLineChanges.
  const BYTE keptLength = CaretLineLength;
  const SelectionSpan now = OrderedSelection(CurrentSelectionEnds());
  const SelectionSpan before = GetPrevSelectionBounds();
  const BOOL keptDiscard = DiscardLineChanges;
  DiscardLineChanges = TRUE;
  const bool focus = FocusOn(hwnd);
  if (focus) HideCaret(hwnd);
  CaretHiddenForBatch = TRUE;
  RECT client{};
  GetClientRect(hwnd, &client);
  const int n = CountLinesThatFitInWindow(dc, client, TopLine) + 1;
  const int from = std::max(std::min(now.firstLine, before.firstLine), TopLine);
  const int to = std::min(std::max(now.lastLine, before.lastLine), TopLine + n);
  for (int line = from; line <= to; ++line) {
    CaretLineLength = GetLineLength(line);
    DrawDisplayLine(hwnd, dc, line);
  }
  CaretHiddenForBatch = FALSE;
  DiscardLineChanges = keptDiscard;
  CaretLineLength = keptLength;
  if (focus) ShowCaret(hwnd);
  // The redrawn lines carry no highlight any more, so the whole current selection is inverted
  // afresh and the saved ends are made to match it.
  SaveSelection();
  DrawSelection(hwnd, dc);
  ReleaseDC(hwnd, dc);
}

namespace {

// Paints the visible lines from TopLine; returns the bottom of the last
// line drawn and whether the end of the document was reached.
int PaintLines(HWND hwnd, HDC dc, const RECT& client, const RECT& paint, bool& reachedEnd) {
  const BYTE keptLength = CaretLineLength;
  int y = TopStripHeight;
  int line = std::max(TopLine, 0);
  for (; y < client.bottom && line <= LastLine; ++line) {
    LineBuffer* b = LockLine(line);
    // A line that cannot be opened takes no height; the next one is drawn in its place.
    if (!b) continue;
    const int runs = render::RunListLength(b);
    // A last run that starts at or beyond the end of the text applies to no character. The runs
    // are put in order before the height is measured and the line drawn, and LineRunsRepaired
    // records that it happened.
    if (runs > 0 && b->runs[runs - 1].column >= b->textLength) {
      NormaliseFormatRuns(b);
      LineRunsRepaired = TRUE;
    }
    const int height = GetLineHeight(dc, b);
    RECT area{0, y, client.right, y + height}, both{};
    // Lines outside the area to be painted are still measured, because the position of every later
    // line depends on their height.
    if (IntersectRect(&both, &area, &paint)) {
      CaretLineLength = b->textLength;
      DrawDisplayLineAt(hwnd, dc, line, y, b);
    }
    CloseLaidOutLine(line);
    y += height;
  }
  CaretLineLength = keptLength;
  // Running out of lines counts as the end even when the last line reaches past the bottom of the
  // window.
  reachedEnd = line > LastLine;
  return y;
}

void PaintBelowDocument(HDC dc, const RECT& client, int y) {
  // When the last line fills the window to the bottom there is nothing to clear, but the end mark
  // is still handed its position.
  if (y < client.bottom) {
    RECT below{client.left, y, client.right, client.bottom};
    SetBkColor(dc, WindowBackgroundColour());
    // With an empty string and ETO_OPAQUE, ExtTextOut just fills the rectangle with the background
    // colour.
    ExtTextOut(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &below, "", 0, nullptr);
  }
  DrawEndMark(dc, y);
}

// Puts the caret on its line, whose top is `top`.
void PlaceCaretOnLine(HWND hwnd, HDC dc, int top) {
  if (LineBuffer* b = LockLine(CaretLine)) {
    PlaceCaret(hwnd, dc, CaretColumn, b, top, CaretLine);
    CloseLaidOutLine(CaretLine);
  }
}

void PutCaretBack(HWND hwnd, HDC dc, const RECT& client, bool focus) {
  if (ScrollRepaint) {
    const int top = GetLineTop(dc, CaretLine);
    if (top < 0) {
      // The caret's line is out of view after the scroll, so the caret is parked left of the
      // client area, where it cannot be seen.
      SetCaretPos(-5, 0);
      return;
    }
    DrawDisplayLine(hwnd, dc, CaretLine);
    PlaceCaretOnLine(hwnd, dc, top);
    return;
  }
  // The caret belongs to the window with the focus; without it there is nothing to place.
  if (!focus) return;
  const int fit = CountLinesThatFitInWindow(dc, client, TopLine);
  if (CaretLine < TopLine || CaretLine > TopLine + fit) {
    const int top = GetLineTop(dc, CaretLine);
    if (top >= 0) PlaceCaretOnLine(hwnd, dc, top);
  } else {
    UpdateCaretContext(CaretLine, CaretColumn);
  }
}

}  // namespace

void PaintDocWindow(HWND hwnd) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client{};
  GetClientRect(hwnd, &client);
  RECT paint = ps.rcPaint;
  // An empty update rectangle would intersect with no line and leave the text undrawn, so the
  // whole client area is taken.
  if (IsRectEmpty(&paint)) paint = client;

  {
    // A window in the background paints from its own state.
    BackgroundWindowScope own(hwnd);
    UpdateLineScrollRange(hwnd);
    const bool focus = FocusOn(hwnd);
    if (focus) HideCaret(hwnd);
    CaretHiddenForBatch = TRUE;
    bool reachedEnd = false;
    const int bottom = PaintLines(hwnd, dc, client, paint, reachedEnd);
    if (reachedEnd) PaintBelowDocument(dc, client, bottom);
    CaretHiddenForBatch = FALSE;
    // PaintLines has put back the earlier value; it is read again here so that the caret is placed
    // with the length its line has now.
    CaretLineLength = GetLineLength(CaretLine);
    PutCaretBack(hwnd, dc, client, focus);
    if (focus) ShowCaret(hwnd);
    SaveSelection();
    // The device context from BeginPaint is clipped to the update region. Only the freshly drawn
    // part is inverted, and a highlight still standing outside it is not inverted a second time.
    DrawSelection(hwnd, dc);
  }
  EndPaint(hwnd, &ps);
}

void ShowDocContextMenu(HWND hwnd, LPARAM lParam) {
  if (!ContextMenu) return;
  HMENU popup = GetSubMenu(ContextMenu, 0);
  if (!popup) return;
  EnableMenuItem(popup, kBackPosition, MF_BYPOSITION | (ReadOnlyWindow ? MF_GRAYED : MF_ENABLED));
  // The frame's menu initialisation sets these for every menu it opens;
  // they are set here as well so the menu is right whoever opens it.
  const SelectionSpan s = OrderedSelection(CurrentSelectionEnds());
  const bool selection = !s.Empty() || PictureSelected || ObjectSelected;
  // An empty selection has equal columns and fails this test, so both commands need at least one
  // selected character within a single line.
  const bool oneLine = s.firstLine == s.lastLine && s.firstColumn != s.lastColumn;
  EnableMenuItem(popup, 2200, MF_BYCOMMAND | (selection ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(popup, 4363, MF_BYCOMMAND | (oneLine ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(popup, 4362, MF_BYCOMMAND | (oneLine ? MF_ENABLED : MF_GRAYED));
  POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  // TrackPopupMenu expects screen coordinates, while the point taken from lParam is relative to
  // the window. The chosen command goes to FrameWindow, not to this window.
  ClientToScreen(hwnd, &p);
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, p.x, p.y, 0, FrameWindow, nullptr);
}

void RefreshEditMode() {
  // While the record is marked deleted, EditMode keeps its previous value.
  if (CurrentRecordFlags() & kRecordDeleted) return;
  EditMode = ReadOnlyWindow ? 1 : 0;
  if (StatusLineWindow) InvalidateRect(StatusLineWindow, nullptr, TRUE);
}

void ShowDocStatusMode() {
  char text[kStatusMessageSize];
  // Being busy elsewhere takes precedence over the deleted mark, so a record to which both apply
  // shows only the first message.
  if (DocumentBusyElsewhere) {
    LoadText(kEditedElsewhereText, text, sizeof text);
    SetStatusMessage(text);
  } else if (CurrentRecordFlags() & kRecordDeleted) {
    LoadText(kDeletedText, text, sizeof text);
    SetStatusMessage(text);
  } else {
    ShowReadyMessage();
  }
}

DWORD MeasureRunAndLineWidth(HWND hwnd, LineBuffer* b, int from, int to, int index) {
  if (!b) return 0;
  HDC dc = GetDC(hwnd);
  // The result is dropped; the call is needed for the tab origin it sets up for the measurement
  // that follows.
  GetLineStartX(dc, b, b->textLength, index);
  const int width = MeasureFormattedRun(dc, b, from, to);
  if (dc) ReleaseDC(hwnd, dc);
  const bool wrapped = index > 0 && (GetLineFlags(index - 1) & kLineSoftWrap);
  CurrentLeftMargin = wrapped ? b->attributes.leftMargin : b->attributes.firstLineMargin;
  CurrentRightMargin = b->attributes.rightMargin;
  const double r = LogPixelsX;
  // Margins count sixteenths of an inch, scaled by the pixels per inch. With margins 0 and 96 at
  // 96 pixels per inch the ends are 1 and 577, which leaves 576 pixels. The low word of the result
  // is the width of the run, the high word this usable width.
  const int usable = static_cast<int>((CurrentRightMargin / 16.0 * r + 1) -
                                      (CurrentLeftMargin / 16.0 * r + 1));
  return MAKELONG(static_cast<WORD>(width), static_cast<WORD>(usable));
}

void BeepIfSoundOn(HWND) {
  if (gSettings.stopSound) MessageBeep(0);
}
