// The document window's left mouse button (see doc_mouse.h): presses,
// drags with the auto-scroll on the frame's timer 2, releases and double
// clicks, over the line and column hit tests.
#include "view/doc_mouse.h"

#include <algorithm>

#include "search/doc_history.h"
#include "shell/command_dispatch.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "store/docformat.h"
#include "store/linestore.h"
#include "store/record_cache.h"
#include "view/caret_context.h"
#include "view/colours_zoom.h"
#include "view/doc_keyboard.h"
#include "view/doc_paint.h"
#include "view/docwindow.h"
#include "view/line_layout.h"
#include "view/line_walk.h"
#include "view/pointer_feedback.h"
#include "view/view_commands.h"

// Turns left-button messages into caret and selection changes. A press captures the mouse, finds
// the caret line and then the column on it, and leaves a mode in MouseState: 2 selects by
// characters, 1 stands for whole lines or an object, 0 means no press is in progress. Moves and
// the release act on that mode, while DragPending diverts both to dragging the selection. The ends
// of the selection are moved between a call of SaveSelection and one of UpdateSelectionHighlight,
// so that only the difference is redrawn.
BYTE MarginHover = 0;
BYTE HoverObject = 0;
BYTE HoverPicture = 0;
std::array<WORD, 256> CharWidthTable{};

namespace {

constexpr UINT kAutoScrollTimer = 2;
constexpr UINT kAutoScrollInterval = 80;
constexpr int kDocWindowHelpContext = 312;
constexpr WPARAM kPasteCommand = 2250;

POINT PointOf(LPARAM lParam) {
  // The casts to SHORT keep the sign. With the mouse captured the pointer can be left of or above
  // the client area, and a low word of 0xFFFB must become -5, not 65531.
  return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

void CollapseSelectionAtCaret() {
  SelAnchorLine = SelExtentLine = CaretLine;
  SelAnchorColumn = SelExtentColumn = CaretColumn;
}

// Whether the press at the caret lies inside the selection: its line
// between the first and last lines, its column strictly between the
// columns of the two ends, whatever their lines.
bool PressInsideSelection() {
  if (SelectionIsEmpty()) return false;
  const SelectionSpan s = OrderedSelection(CurrentSelectionEnds());
  const int lo = std::min(s.firstColumn, s.lastColumn), hi = std::max(s.firstColumn, s.lastColumn);
  return CaretLine >= s.firstLine && CaretLine <= s.lastLine && CaretColumn > lo && CaretColumn < hi;
}

// Whether the release point (the caret) lies inside the dragged selection.
bool ReleaseInsideSelection() {
  // Both end points count as inside here, unlike in PressInsideSelection, so a release exactly on
  // an end of the selection sends no command.
  const SelectionSpan s = OrderedSelection(CurrentSelectionEnds());
  if (s.firstLine == s.lastLine)
    return CaretLine == s.firstLine && CaretColumn >= s.firstColumn && CaretColumn <= s.lastColumn;
  if (CaretLine == s.firstLine) return CaretColumn >= s.firstColumn;
  if (CaretLine == s.lastLine) return CaretColumn <= s.lastColumn;
  return CaretLine > s.firstLine && CaretLine < s.lastLine;
}

// Set by a press that selected a picture or an object; its release
// repaints the window when a link jump ended that selection.
bool gPressSelectedObject = false;

void SelectWholeLines(bool ctrl, bool shift) {
  if (ctrl) {
    SelAnchorLine = 0;
    SelAnchorColumn = 0;
    SelExtentLine = LastLine;
    SelExtentColumn = GetLineLength(LastLine);
  } else if (shift) {
    SelExtentLine = CaretLine;
    SelExtentColumn = CaretLine < SelAnchorLine ? 0 : GetLineLength(CaretLine);
  } else {
    SelAnchorLine = SelExtentLine = CaretLine;
    SelAnchorColumn = 0;
    SelExtentColumn = GetLineLength(CaretLine);
  }
}

// The x of the line's first character: a point left of it is column 0.
int LineStartX(HWND hwnd, int line) {
  LineBuffer* b = LockLine(line);
  if (!b) return 0;
  HDC dc = GetDC(hwnd);
  // GetLineStartX leaves the tab origin of this line in TabOriginX, so the shared value is put
  // back after the measurement.
  const int saved = TabOriginX;
  const int x0 = GetLineStartX(dc, b, b->textLength, line);
  TabOriginX = saved;
  ReleaseDC(hwnd, dc);
  UnlockLineDiscard(line);
  return x0;
}

void StartAutoScroll() {
  // A second SetTimer with the same id would restart the interval, and a steady stream of mouse
  // moves could then hold off the tick. The flag lets the running timer go on.
  if (AutoScrollActive || !FrameWindow) return;
  SetTimer(FrameWindow, kAutoScrollTimer, kAutoScrollInterval, nullptr);
  AutoScrollActive = 1;
}

void StopAutoScroll() {
  if (!AutoScrollActive) return;
  if (FrameWindow) KillTimer(FrameWindow, kAutoScrollTimer);
  AutoScrollActive = 0;
}

// Auto-scroll while a drag is held beyond the window; true when the
// timer runs and the move ends there.
bool AutoScrollForPoint(HWND hwnd, POINT p) {
  RECT client{};
  GetClientRect(hwnd, &client);
  HDC dc = GetDC(hwnd);
  const int fit = CountLinesThatFitInWindow(dc, client, TopLine);
  ReleaseDC(hwnd, dc);
  // The timer runs only while there is something left to scroll to. With TopLine 10 and 20 lines
  // that fit, the last one in view is 29, so dragging below the window scrolls as long as LastLine
  // is at least 30. Upwards, TopLine must be 1 or more.
  if ((p.y > client.bottom && TopLine + fit - 1 < LastLine) || (p.y < client.top && TopLine >= 1)) {
    StartAutoScroll();
    return true;
  }
  StopAutoScroll();
  return false;
}

void PlaceCaretAt(HWND hwnd) {
  LineBuffer* b = LockLine(CaretLine);
  if (!b) return;
  HDC dc = GetDC(hwnd);
  const int y = GetLineTop(dc, CaretLine);
  // A negative top means that the line has no place in the view; the caret then stays where it
  // was.
  if (y >= 0) PlaceCaret(hwnd, dc, CaretColumn, b, y, CaretLine);
  ReleaseDC(hwnd, dc);
  UnlockLineDiscard(CaretLine);
}

void SelectWordAtCaret(bool ctrl) {
  LineBuffer* b = LockLine(CaretLine);
  if (!b) return;
  const int length = b->textLength;
  // The line length is stored here because a double click, unlike a press, does not set it before
  // the call.
  CaretLineLength = static_cast<BYTE>(length);
  SelAnchorLine = SelExtentLine = CaretLine;
  if (ctrl) {
    SelAnchorColumn = 0;
    SelExtentColumn = CaretColumn = static_cast<BYTE>(length);
    UnlockLineDiscard(CaretLine);
    return;
  }
  auto separator = [&](int k) {
    const unsigned char c = static_cast<unsigned char>(b->text[k]);
    return c == ' ' || c == '\t' || c == 31;
  };
  // The start is limited to the text length, then both ends move outwards until they meet a
  // separator. In "ab cd ef" with the caret at column 4 they stop at 3 and 5, and the blank after
  // the word moves the end to 6. A tab after the word is not taken in.
  int start = std::min<int>(CaretColumn, length), end = start;
  while (start > 0 && !separator(start - 1)) --start;
  while (end < length && !separator(end)) ++end;
  if (end < length && b->text[end] == ' ') ++end;
  UnlockLineDiscard(CaretLine);
  SelAnchorColumn = static_cast<BYTE>(start);
  SelExtentColumn = CaretColumn = static_cast<BYTE>(end);
}

// A press in the margin strip or the text (no object under the pointer).
void PressInText(HWND hwnd, POINT p, bool ctrl, bool shift) {
  DeselectObjectsOf(hwnd);
  // The margin case needs no column: CaretLine, set by DocWndButtonDown, is enough to select whole
  // lines.
  if (MarginHover) {
    MouseState = 1;
    SaveSelection();
    SelectWholeLines(ctrl, shift);
    UpdateSelectionHighlight(hwnd);
    return;
  }
  MouseState = 2;
  // The column has to be known before the tests below, since PressInsideSelection compares
  // CaretColumn with the selection.
  HitTestColumn(p.x, p.y);
  if (FollowHyperlink(FrameWindow)) {
    ReleaseCapture();
    RefreshStatusLine();
    // A followed link ends the press at once. With MouseState 0 the moves that follow count as
    // hovering and DocWndButtonUp returns without doing anything.
    MouseState = 0;
    return;
  }
  SaveSelection();
  // The selection is left standing here, because it is what gets dragged. The release collapses
  // it, so a plain click inside a selection still ends with just a caret.
  if (gSettings.dragAndDrop && PressInsideSelection()) {
    SetCursor(LoadCursor(HINSTANCE(), IDC_ARROW));
    DragPending = 1;
    return;
  }
  // Shift keeps the old anchor, so the selection grows or shrinks towards the new caret.
  if (!shift) {
    SelAnchorLine = CaretLine;
    SelAnchorColumn = CaretColumn;
  }
  SelExtentLine = CaretLine;
  SelExtentColumn = CaretColumn;
  UpdateSelectionHighlight(hwnd);
}

}  // namespace

int HitTestLine(HWND hwnd, int y) {
  HDC dc = GetDC(hwnd);
  int sum = TopStripHeight;
  int found = LastLine;
  for (int line = std::max(TopLine, 0); line <= LastLine; ++line) {
    sum += LineHeightOf(dc, line);
    if (sum > y) {
      found = line;
      break;
    }
  }
  ReleaseDC(hwnd, dc);
  return std::clamp(found, 0, std::max(LastLine, 0));
}

int HitTestLineColumn(HWND hwnd, int line, int x) {
  LineBuffer* b = LockLine(line);
  if (!b) return 0;
  HDC dc = GetDC(hwnd);
  const int saved = TabOriginX;
  // One entry is kept free for the zero width stored at index `length`, so at most 255 characters
  // are measured.
  const int length = std::min<int>(b->textLength, static_cast<int>(CharWidthTable.size()) - 1);
  const int x0 = GetLineStartX(dc, b, b->textLength, line);
  const int origin = TabOriginX;
  int s = x0;
  for (int k = 0; k < length; ++k) {
    // The running position moves on with each character, so that a tab
    // measures the gap it draws.
    TabOriginX = origin + (s - x0);
    const int w = MeasureFormattedRun(dc, b, k, k + 1);
    CharWidthTable[k] = static_cast<WORD>(std::max(w, 0));
    s += w;
  }
  // The zero width stands for the position behind the last character, which the search below
  // visits as a column of its own.
  CharWidthTable[length] = 0;
  TabOriginX = saved;
  ReleaseDC(hwnd, dc);
  UnlockLineDiscard(line);
  if (x < x0) return 0;
  s = x0;
  int previousHalf = x0;
  for (int k = 0; k <= length; ++k) {
    const int half = CharWidthTable[k] / 2;
    // With x0 20 and widths 10 and 8, x 20 to 24 gives column 0, 25 to 33 gives column 1, and 34
    // onwards gives column 2, the text length. The `x + 1` closes the gap that halving an odd
    // width leaves between neighbouring columns.
    if (x + 1 >= s - previousHalf && x < s + half) return k;
    previousHalf = half;
    s += CharWidthTable[k];
  }
  return length;
}

void HitTestColumn(int x, int) {
  if (!CurrentDocWindow) return;
  // CaretLine must already be the line under the pointer, because the column is measured on that
  // line's text.
  CaretColumn = static_cast<BYTE>(HitTestLineColumn(CurrentDocWindow, CaretLine, x));
}

void DocWndButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // In help mode the click only asks for help; caret, focus and selection stay as they are.
  if (HelpMode) {
    EndHelpModeWithHelp(kDocWindowHelpContext);
    return;
  }
  const POINT p = PointOf(lParam);
  const bool ctrl = (wParam & MK_CONTROL) != 0;
  const bool shift = (wParam & MK_SHIFT) != 0;
  if (GetFocus() != hwnd) SetFocus(hwnd);
  if (HitList.count > 0) {
    HitList.count = 0;
    InvalidateRect(hwnd, nullptr, FALSE);
    // The repaint is forced now, while caret and selection still have their old values.
    UpdateWindow(hwnd);
  }
  // Capture keeps the moves coming when the pointer leaves the window, which the auto-scroll
  // depends on.
  SetCapture(hwnd);
  MouseState = 1;
  // HideCaret calls add up, so this one needs the ShowCaret at the end. PressInText returns early
  // in several cases, but control still comes back here.
  HideCaret(hwnd);
  CaretLine = HitTestLine(hwnd, p.y);
  CaretLineLength = GetLineLength(CaretLine);
  gPressSelectedObject = false;
  if (HoverObject || HoverPicture) {
    PressOnObject(hwnd, p, HoverObject == 0);
    gPressSelectedObject = PictureSelected || ObjectSelected;
  } else {
    PressInText(hwnd, p, ctrl, shift);
  }
  PlaceCaretAt(hwnd);
  ShowCaret(hwnd);
}

void DocWndMouseMove(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  ShowDocStatusMode();
  const POINT p = PointOf(lParam);
  // The button alone is not enough: after a followed link it may still be down while MouseState is
  // 0, and the move is then mere hovering.
  const bool pressed = (wParam & MK_LBUTTON) != 0 && MouseState != 0;
  if (!pressed && !DragPending) {
    TrackPointer(hwnd, p);
    return;
  }
  if (AutoScrollForPoint(hwnd, p)) return;
  if (DragPending) {
    if (CurrentRecordFlags() & kRecordDeleted) return;
    // During a drag only the caret follows the pointer, to show the drop point. The selection's
    // ends are not touched, since the release is tested against them.
    CaretLine = HitTestLine(hwnd, p.y);
    CaretLineLength = GetLineLength(CaretLine);
    CaretColumn = static_cast<BYTE>(HitTestLineColumn(hwnd, CaretLine, p.x));
    MouseState = 2;
    PlaceCaretAt(hwnd);
    RefreshStatusLine();
    return;
  }
  if (PictureSelected || ObjectSelected) {
    SizeSelectedObject(hwnd, p, (wParam & MK_CONTROL) != 0);
    return;
  }
  CaretLine = HitTestLine(hwnd, p.y);
  CaretLineLength = GetLineLength(CaretLine);
  SaveSelection();
  if (MouseState >= 2) {
    CaretColumn = static_cast<BYTE>(p.x < LineStartX(hwnd, CaretLine) ? 0 : HitTestLineColumn(hwnd, CaretLine, p.x));
    SelExtentLine = CaretLine;
    SelExtentColumn = CaretColumn;
  } else {
    SelExtentLine = CaretLine;
    if (CaretLine < SelAnchorLine) {
      SelAnchorColumn = GetLineLength(SelAnchorLine);
      SelExtentColumn = CaretColumn = 0;
    } else {
      SelAnchorColumn = 0;
      SelExtentColumn = CaretColumn = CaretLineLength;
    }
  }
  UpdateSelectionHighlight(hwnd);
  PlaceCaretAt(hwnd);
}

void DocWndButtonUp(HWND hwnd, WPARAM, LPARAM) {
  if (MouseState == 0) return;
  StopAutoScroll();
  if (DragPending) {
    // SendMessage returns only after the command has been handled, so the command runs while
    // DragPending and the selection still stand. Both are cleared afterwards.
    if (!ReleaseInsideSelection() && FrameWindow) SendMessage(FrameWindow, WM_COMMAND, kPasteCommand, 0);
    DragPending = 0;
    SaveSelection();
    CollapseSelectionAtCaret();
    UpdateSelectionHighlight(hwnd);
    ReleaseCapture();
    UpdateCaretContext(CaretLine, CaretColumn);
    RefreshStatusLine();
    MouseState = 0;
    return;
  }
  ReleaseCapture();
  UpdateCaretContext(CaretLine, CaretColumn);
  RefreshStatusLine();
  MouseState = 0;
  // A drag selection that ends inside link text follows that link.
  if (FollowHyperlink(FrameWindow)) {
    ReleaseCapture();
    UpdateCaretContext(CaretLine, CaretColumn);
    RefreshStatusLine();
  }
  EndObjectPress(hwnd, gPressSelectedObject);
  gPressSelectedObject = false;
}

void DocWndDoubleClick(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const POINT p = PointOf(lParam);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  HideCaret(hwnd);
  CaretLine = HitTestLine(hwnd, p.y);
  CaretColumn = static_cast<BYTE>(HitTestLineColumn(hwnd, CaretLine, p.x));
  SaveSelection();
  // The selection is collapsed first, so the jump and link tests work with the clicked point
  // alone. MouseState is not set here, so the release that follows a double click finds 0 and
  // leaves the selected word alone.
  CollapseSelectionAtCaret();
  ShowCaret(hwnd);
  UpdateSelectionHighlight(hwnd);
  // The first of these that applies ends the double click; a word is selected only when there is
  // no jump, link or object.
  if (JumpToResultSource(hwnd) || FollowHyperlink(FrameWindow)) return;
  if (HoverObject) {
    DoubleClickOnObject(hwnd);
    return;
  }
  SaveSelection();
  SelectWordAtCaret((wParam & MK_CONTROL) != 0);
  UpdateSelectionHighlight(hwnd);
  UpdateCaretContext(CaretLine, CaretColumn);
}
