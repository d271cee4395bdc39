// The document window's keyboard and scroll bars: the caret keys with the
// selection rule (Shift extends from the caret, any other move collapses),
// word moves, paging, the Tab search for the next hyperlink, typing handed
// over to the query bar, and the four line scrolls that move the existing
// pixels with ScrollWindow. The document is never edited: no key inserts
// or deletes text.
#include "view/doc_keyboard.h"

#include <algorithm>

#include "search/doc_history.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/querybar.h"
#include "shell/settings.h"
#include "shell/statusline.h"
#include "store/linestore.h"
#include "store/navigation.h"
#include "view/caret_context.h"
#include "view/doc_paint.h"
#include "view/docwindow.h"
#include "view/line_layout.h"
#include "view/view_commands.h"

namespace {

// Runs each caret key through one fixed sequence: save the selection, fix the anchor, move
// CaretLine and CaretColumn, let the extent follow, then refresh the highlight, the caret context
// and the status line. Caret, selection and TopLine are globals shared with the painting code, so
// that order matters. Scroll bar messages and the Ctrl keys routed to them change only TopLine or
// HorizontalOrigin and leave the selection alone. Line text is read by locking a line, copying
// what is needed and unlocking it unchanged.
constexpr WPARAM kBackToPreviousLink = 2658;
// A format run with this code carries a link index from its column on; the value 0 ends the link.
constexpr BYTE kLinkCode = 17;
constexpr int kPageStep = 106;
constexpr int kOriginOffset = 20;
constexpr int kHorizontalSteps = 12;

// The high bit says that the key is held; the low bit, the toggle state, is ignored.
bool KeyIsDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// The byte at `column` of `line`; a blank beyond the text, so that the
// end of a line reads as the end of a word.
char CharAt(int line, int column) {
  LineBuffer* b = LockLine(line);
  if (!b) return ' ';
  // The byte is copied before the line is unlocked, because the buffer may be used only while it
  // is locked. A line that cannot be opened also reads as blank.
  char c = column >= 0 && column < b->textLength ? b->text[column] : ' ';
  UnlockLineDiscard(line);
  return c;
}

bool IsBlank(int line, int column) { return CharAt(line, column) == ' '; }

void ClampCaretColumn() {
  CaretLineLength = GetLineLength(CaretLine);
  // Moving from column 40 to a line of 12 characters puts the caret at 12. The old column is not
  // remembered, so moving back stays at 12.
  if (CaretColumn > CaretLineLength) CaretColumn = CaretLineLength;
}

// The selection rule of every caret-moving key, in two halves around the
// move itself.
void BeforeMove(bool shift) {
  // An existing selection keeps its anchor, and only an empty one is anchored at the caret. This
  // has to run before the move, while the caret still holds the old position.
  if (shift && SelectionIsEmpty()) {
    SelAnchorLine = CaretLine;
    SelAnchorColumn = CaretColumn;
  }
}

void AfterMove(bool shift) {
  SelExtentLine = CaretLine;
  SelExtentColumn = CaretColumn;
  // Without Shift both ends land on the caret, which leaves the selection empty.
  if (!shift) {
    SelAnchorLine = CaretLine;
    SelAnchorColumn = CaretColumn;
  }
}

// The common ending of a caret move: the changed part of the selection
// inverted (or all repainted when the top line moved), the caret placed
// and brought into view, the status line repainted.
void FinishMove(HWND hwnd, int oldTop) {
  if (TopLine != oldTop)
    InvalidateDocWindow(nullptr);
  else
    UpdateSelectionHighlight(hwnd);
  UpdateCaretContext(CaretLine, CaretColumn);
  RefreshStatusLine();
}

void DeselectObjects(HWND hwnd) {
  // ShowCaret is counted by Windows, so it must not be called when nothing was selected.
  if (!PictureSelected && !ObjectSelected) return;
  PictureSelected = 0;
  ObjectSelected = 0;
  ShowCaret(hwnd);
  InvalidateDocWindow(nullptr);
}

int ClientHeight(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return client.bottom - client.top;
}

// Lines that fit from `first` down, and from TopLine (or LastLine) up to
// line 1, in the window's client area.
int LinesFitFrom(HWND hwnd, int first) {
  RECT client{};
  GetClientRect(hwnd, &client);
  HDC dc = GetDC(hwnd);
  int n = CountLinesThatFitInWindow(dc, client, first);
  ReleaseDC(hwnd, dc);
  return n;
}

int LinesFitAbove(HWND hwnd, bool fromLastLine) {
  RECT client{};
  GetClientRect(hwnd, &client);
  HDC dc = GetDC(hwnd);
  int n = fromLastLine ? CountLinesThatFitAtEnd(dc, client, 0) : CountLinesThatFitAbove(dc, client, 0);
  ReleaseDC(hwnd, dc);
  return n;
}

int HeightOfLines(HWND hwnd, int first, int count) {
  HDC dc = GetDC(hwnd);
  int h = 0;
  for (int i = 0; i < count; ++i) h += LineHeightOf(dc, first + i);
  ReleaseDC(hwnd, dc);
  return h;
}

// Moves the area below the top strip by `dy` pixels and paints what was
// uncovered; the caret follows when the window has the focus.
void ScrollArea(HWND hwnd, int dy) {
  RECT area{};
  GetClientRect(hwnd, &area);
  // The strip at the top stays in place and is left out of both the scrolled and the clipped area.
  area.top += TopStripHeight;
  ScrollInProgress = 0;
  ScrollRepaint = 1;
  ScrollWindow(hwnd, 0, dy, &area, &area);
  // UpdateWindow paints the uncovered part at once, while ScrollRepaint is still set.
  // ScrollInProgress is 0 during that paint and is set again below; the calling scroll function
  // clears it at its end.
  UpdateWindow(hwnd);
  ScrollRepaint = 0;
  ScrollInProgress = 1;
  if (GetFocus() == hwnd) {
    POINT caret{};
    GetCaretPos(&caret);
    SetCaretPos(caret.x, caret.y + dy);
  }
}

// Scroll bar positions count from 1, so TopLine 0 is shown as position 1; the thumb code in
// DocWndVScroll subtracts the 1 again.
void SetVerticalPosition(HWND hwnd) { SetScrollPos(hwnd, SB_VERT, TopLine + 1, TRUE); }

void ShowCaretUnlessSelected(HWND hwnd) {
  if (!PictureSelected && !ObjectSelected) ShowCaret(hwnd);
}

void MoveLeft(HWND hwnd, bool ctrl) {
  if (ctrl) {
    WordLeft();
    return;
  }
  if (CaretColumn > 0) {
    --CaretColumn;
  } else if (CaretLine > 0) {
    // At column 0 the caret goes to the end of the line above, and only the very start of the
    // document beeps.
    --CaretLine;
    CaretLineLength = GetLineLength(CaretLine);
    CaretColumn = CaretLineLength;
  } else {
    BeepIfSoundOn(hwnd);
  }
}

void MoveRight(HWND hwnd, bool ctrl, bool shift) {
  if (ctrl) {
    WordRight(shift);
    return;
  }
  CaretLineLength = GetLineLength(CaretLine);
  if (CaretColumn < CaretLineLength) {
    // The length itself is a valid column, the place after the last character; only from there
    // does the caret pass to the next line.
    ++CaretColumn;
  } else if (CaretLine < LastLine) {
    ++CaretLine;
    CaretColumn = 0;
    CaretLineLength = GetLineLength(CaretLine);
  } else {
    BeepIfSoundOn(hwnd);
  }
}

void MoveUp(HWND hwnd) {
  if (CaretLine == 0) {
    BeepIfSoundOn(hwnd);
    return;
  }
  --CaretLine;
  ClampCaretColumn();
  // Scrolling is needed only when the caret has left the top of the window, and the scroll paints
  // the new lines itself.
  if (CaretLine < TopLine) ScrollUpTwoLines(hwnd);
}

void MoveDown(HWND hwnd) {
  if (CaretLine >= LastLine) {
    BeepIfSoundOn(hwnd);
    return;
  }
  ++CaretLine;
  ClampCaretColumn();
  HDC dc = GetDC(hwnd);
  const int top = GetLineTop(dc, CaretLine);
  const int height = LineHeightOf(dc, CaretLine);
  ReleaseDC(hwnd, dc);
  // A line that would be cut off at the bottom also scrolls: with its top at 590 and a height of
  // 20 in a client area of 600, its end at 610 lies outside.
  if (top >= 0 && top + height > ClientHeight(hwnd)) ScrollDownTwoLines(hwnd);
}

void CtrlEnd(HWND hwnd) {
  CaretLine = LastLine;
  const int n = LinesFitAbove(hwnd, true);
  int top = LastLine - n;
  if (top != 0) ++top;
  TopLine = std::max(TopLine, top);
  CaretLineLength = GetLineLength(CaretLine);
  CaretColumn = CaretLineLength;
}

// The end of a move by a page: the caret column fits the new line, the
// selection follows, and the window repaints when the top line moved
// (otherwise only the highlight changes).
void FinishPageMove(HWND hwnd, bool shift, int oldTop) {
  // The column is clamped first, because AfterMove copies it into the selection.
  ClampCaretColumn();
  AfterMove(shift);
  UpdateLineScrollRange(hwnd);
  if (TopLine != oldTop) {
    InvalidateDocWindow(nullptr);
    UpdateWindow(hwnd);
  } else {
    UpdateSelectionHighlight(hwnd);
  }
  UpdateCaretContext(CaretLine, CaretColumn);
  RefreshStatusLine();
}

void PageDown(HWND hwnd, bool shift) {
  if (CaretLine >= LastLine) {
    BeepIfSoundOn(hwnd);
    return;
  }
  const int oldTop = TopLine;
  SaveSelection();
  BeforeMove(shift);
  // The count is taken before TopLine changes and is added to both lines, so the caret keeps its
  // distance from the top. From top 10 and caret 15, 30 lines lead to 40 and 45; if the last line
  // is 42, the caret stops there.
  const int n = LinesFitFrom(hwnd, TopLine);
  TopLine = std::min(TopLine + n, LastLine);
  CaretLine = std::min(CaretLine + n, LastLine);
  FinishPageMove(hwnd, shift, oldTop);
}

// The link index in force at `column` of an open line, and the first link
// start at or after it.
struct LinkStart {
  bool found = false;
  int column = 0;
  BYTE index = 0;
};

LinkStart FindLinkStartOnLine(LineBuffer* b, int k) {
  const BYTE atStart = b->attributes.hyperlink;
  // A line that begins inside a link counts as a start when the search enters it at column 0.
  if (atStart != 0 && k == 0) return {true, 0, atStart};
  // Only runs before `k` count here, so a link run exactly at `k` can still be found below.
  BYTE inForce = LinkIndexAt(b, k);
  const int n = std::min<int>(b->runCount, kMaxRuns);
  for (int r = 0; r < n; ++r) {
    const FormatRun& run = b->runs[r];
    if (run.code != kLinkCode || run.column < k) continue;
    // A run that repeats the link in force is not a new start. With link 3 at column 5, its end at
    // 9 and link 4 at 12, a search from 9 begins inside link 3, passes the end and finds 12.
    if (run.value != 0 && run.value != inForce) return {true, run.column, run.value};
    inForce = run.value;
  }
  return {};
}

// The end of the link that starts at (line, column): the first run that
// ends a link after it, or the end of the line; a line wholly inside the
// link (no runs) hands the search on to the next one.
void FindLinkEnd(int line, int column, int& endLine, int& endColumn) {
  int j = line, k0 = column;
  for (int steps = 0; steps <= kLastLineIndex; ++steps) {
    LineBuffer* b = LockLine(j);
    if (!b) break;
    const int n = std::min<int>(b->runCount, kMaxRuns);
    const BYTE startLink = b->attributes.hyperlink;
    const int length = b->textLength;
    for (int r = 0; r < n; ++r) {
      // The comparison is strict so that a run at the start column itself is not taken for the
      // end.
      if (b->runs[r].code == kLinkCode && b->runs[r].column > k0 && b->runs[r].value == 0) {
        endLine = j;
        endColumn = b->runs[r].column;
        UnlockLineDiscard(j);
        return;
      }
    }
    UnlockLineDiscard(j);
    // The end of this line is noted as the answer for now and stands unless a later line continues
    // the link.
    endLine = j;
    endColumn = length;
    // The search goes on only from a line without runs that begins inside a link, and only if the
    // next line begins with the same index.
    if (!(startLink != 0 && n == 0 && j < LastLine)) return;
    BYTE nextLink = 0;
    if (LineBuffer* next = LockLine(j + 1)) {
      nextLink = next->attributes.hyperlink;
      UnlockLineDiscard(j + 1);
    }
    if (nextLink != startLink) return;
    ++j;
    // With -1, a run at column 0 of the next line can end the link.
    k0 = -1;
  }
}

void NextHyperlink(HWND hwnd) {
  SaveSelection();
  // The selection is kept in document order, to be put back if the document has no link to offer.
  const SelectionSpan s = OrderedSelection(CurrentSelectionEnds());
  // The search starts at the caret, which a successful Tab leaves at the end of the link, so
  // pressing Tab again moves on to the following one.
  int i = CaretLine, k = CaretColumn, wraps = 0;
  LinkStart start;
  for (int steps = 0; steps <= 2 * (LastLine + 1); ++steps) {
    LineBuffer* b = LockLine(i);
    if (b) {
      start = FindLinkStartOnLine(b, k);
      UnlockLineDiscard(i);
    }
    if (start.found) break;
    if (i >= LastLine) {
      if (++wraps > 1) break;
      i = 0;
    } else {
      ++i;
    }
    k = 0;
  }
  if (start.found) {
    int endLine = i, endColumn = start.column;
    FindLinkEnd(i, start.column, endLine, endColumn);
    // The whole link becomes the selection, with the anchor at its start and the caret at its end.
    SelAnchorLine = i;
    SelAnchorColumn = static_cast<BYTE>(start.column);
    SelExtentLine = CaretLine = endLine;
    SelExtentColumn = CaretColumn = static_cast<BYTE>(endColumn);
  } else {
    SelAnchorLine = s.firstLine;
    SelAnchorColumn = s.firstColumn;
    SelExtentLine = CaretLine = s.lastLine;
    SelExtentColumn = CaretColumn = s.lastColumn;
  }
  CaretLineLength = GetLineLength(CaretLine);
  UpdateSelectionHighlight(hwnd);
  UpdateLineScrollRange(hwnd);
  UpdateCaretContext(CaretLine, CaretColumn);
  RefreshStatusLine();
}

void ShowQueryBarForTyping() {
  if (!gSettings.commandLine && QueryBarWindow && IsWindow(QueryBarWindow)) {
    gSettings.commandLine = 1;
    ShowWindow(QueryBarWindow, SW_SHOWNORMAL);
    if (FrameWindow) {
      RECT client{};
      GetClientRect(FrameWindow, &client);
      // The frame's own size has not changed, so Windows would not send this by itself; the
      // message carries the present client size.
      SendMessage(FrameWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    }
  }
  HWND edit = QueryBarEditField();
  if (!edit) return;
  SetFocus(edit);
  const LRESULT length = SendMessage(edit, EM_LINELENGTH, 0, 0);
  // All of the text in the field is selected, so what is typed next replaces it.
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, static_cast<WORD>(length)));
}

bool QueryBarShown() { return gSettings.commandLine && QueryBarWindow && IsWindow(QueryBarWindow); }

// The line scrolls of the scroll bar's page and thumb codes: a full
// repaint at the new top line.
void RepaintAfterScroll(HWND hwnd) {
  SetVerticalPosition(hwnd);
  // The flag must cover the UpdateWindow call, which paints before it returns.
  ScrollRepaint = 1;
  ShowCaretUnlessSelected(hwnd);
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  ScrollRepaint = 0;
}

}  // namespace

bool SelectionIsEmpty() { return SelAnchorLine == SelExtentLine && SelAnchorColumn == SelExtentColumn; }

BYTE LinkIndexAt(const LineBuffer* b, int column) {
  // The line's own link holds until a run before `column` changes it. A run at `column` itself
  // does not count yet: for a link from 5 to 9, column 5 is still outside and 6 to 9 are inside.
  // The last match wins, so the runs must be in column order.
  BYTE link = b->attributes.hyperlink;
  const int n = std::min<int>(b->runCount, kMaxRuns);
  for (int r = 0; r < n; ++r)
    if (b->runs[r].code == kLinkCode && b->runs[r].column < column) link = b->runs[r].value;
  return link;
}

void WordLeft() {
  // This notes whether the caret stands just after a word character. If so, only the rest of that
  // word is passed; otherwise blanks are passed first and then the word before them. In "one two"
  // the caret goes from 7 to 4 and then from 4 to 0.
  const bool w = CaretColumn > 0 && !IsBlank(CaretLine, CaretColumn - 1);
  for (int steps = 0; steps <= kLastLineIndex + 1; ++steps) {
    int k = CaretColumn;
    if (w) {
      while (k > 1 && !IsBlank(CaretLine, k - 1)) --k;
    } else {
      while (k > 1 && IsBlank(CaretLine, k - 1)) --k;
      while (k > 1 && !IsBlank(CaretLine, k - 1)) --k;
    }
    bool complete = false;
    // The scans stop at column 1, so the character at column 0 is judged separately: a non-blank
    // one completes the word there.
    if (k == 1) {
      k = 0;
      complete = !IsBlank(CaretLine, 0);
    }
    // No word start was found on this line, so the search goes on from the end of the line above.
    // On the first line the caret simply stops at column 0.
    if (k == 0 && !complete && CaretLine > 0) {
      --CaretLine;
      CaretLineLength = GetLineLength(CaretLine);
      CaretColumn = CaretLineLength;
      continue;
    }
    CaretColumn = static_cast<BYTE>(k);
    return;
  }
}

void WordRight(bool shift) {
  CaretLineLength = GetLineLength(CaretLine);
  // The end of a line counts as being in a word. The value is kept for the whole search, even when
  // it passes to another line.
  const bool w = CaretColumn >= CaretLineLength || !IsBlank(CaretLine, CaretColumn);
  bool nextLine = CaretColumn == CaretLineLength && CaretLineLength > 0;
  for (int steps = 0; steps <= kLastLineIndex + 1; ++steps) {
    if (!nextLine) {
      const int length = CaretLineLength;
      int k = CaretColumn;
      bool complete = false;
      auto skip = [&](bool blanks) {
        while (k < length && IsBlank(CaretLine, k) == blanks) ++k;
      };
      // A plain move goes to the start of the next word, while Shift stops at the end of a word so
      // that the selection takes in no trailing blanks. In "one two" from column 0, the plain move
      // gives 4 and Shift gives 3; Shift again gives 7.
      if (!shift) {
        if (w) {
          skip(false);
          skip(true);
        } else {
          skip(true);
        }
      } else {
        if (w) {
          skip(false);
        } else {
          skip(true);
          skip(false);
        }
        // Reaching the end of the line is a valid stop for Shift; a plain move goes on to the next
        // line instead.
        complete = k == length;
      }
      if (k == length && !complete && CaretLine < LastLine) {
        nextLine = true;
      } else {
        CaretColumn = static_cast<BYTE>(k);
        return;
      }
    }
    nextLine = false;
    ++CaretLine;
    CaretColumn = 0;
    CaretLineLength = GetLineLength(CaretLine);
    if (!shift) {
      // The selection collapses onto the new line at once. A line that starts with a word ends the
      // move at column 0; an empty or indented one is scanned further by the next round.
      SelAnchorLine = SelExtentLine = CaretLine;
      SelAnchorColumn = SelExtentColumn = 0;
      if (CaretLineLength != 0 && !IsBlank(CaretLine, 0)) return;
    }
  }
}

LRESULT DocWndKeyDown(HWND hwnd, WPARAM wParam, LPARAM) {
  const bool shift = KeyIsDown(VK_SHIFT);
  const bool ctrl = KeyIsDown(VK_CONTROL);
  const int oldTop = TopLine;
  // Keys that do not follow the common caret path are finished here and return; those that break
  // out go on to the shared sequence below.
  switch (wParam) {
    case VK_TAB:
      if (!ctrl) NextHyperlink(hwnd);
      return 0;
    case VK_RETURN:
      // Enter first tries the link, and only if none was followed does it try the source of a
      // result.
      if (!FollowHyperlink(FrameWindow)) JumpToResultSource(hwnd);
      return 0;
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_INSERT:
      ShowReadyMessage();
      return 0;
    case VK_PRIOR:
      if (ctrl)
        DocWndHScroll(hwnd, SB_LINELEFT, 0);
      else
        PageUpKey(hwnd, shift);
      return 0;
    case VK_NEXT:
      if (ctrl)
        DocWndHScroll(hwnd, SB_LINERIGHT, 0);
      else
        PageDown(hwnd, shift);
      return 0;
    case VK_UP:
      if (ctrl) {
        DocWndVScroll(hwnd, SB_LINEUP, 0);
        return 0;
      }
      break;
    case VK_DOWN:
      if (ctrl) {
        DocWndVScroll(hwnd, SB_LINEDOWN, 0);
        return 0;
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
      break;
    default:
      return 0;
  }
  DeselectObjects(hwnd);
  // The selection is saved before BeforeMove can change the anchor, so the state before the key is
  // what gets recorded.
  SaveSelection();
  BeforeMove(shift);
  switch (wParam) {
    case VK_LEFT:
      MoveLeft(hwnd, ctrl);
      break;
    case VK_RIGHT:
      MoveRight(hwnd, ctrl, shift);
      break;
    case VK_UP:
      MoveUp(hwnd);
      break;
    case VK_DOWN:
      MoveDown(hwnd);
      break;
    case VK_HOME:
      if (ctrl) {
        CaretLine = 0;
        TopLine = 0;
      }
      CaretColumn = 0;
      CaretLineLength = GetLineLength(CaretLine);
      break;
    case VK_END:
      if (ctrl) {
        CtrlEnd(hwnd);
      } else {
        CaretLineLength = GetLineLength(CaretLine);
        CaretColumn = CaretLineLength;
      }
      break;
    default:
      break;
  }
  // This comes after every move, including word moves that already set both ends themselves.
  AfterMove(shift);
  if (wParam == VK_UP || wParam == VK_DOWN) {
    // The two-line scrolls painted the new lines themselves.
    UpdateSelectionHighlight(hwnd);
    UpdateCaretContext(CaretLine, CaretColumn);
    RefreshStatusLine();
  } else {
    FinishMove(hwnd, oldTop);
  }
  if (TopLine != oldTop) UpdateLineScrollRange(hwnd);
  return 0;
}

LRESULT DocWndKeyUp(HWND, WPARAM wParam, LPARAM) {
  if (wParam == VK_CAPITAL || wParam == VK_NUMLOCK) {
    ShowReadyMessage();
  } else if (wParam == VK_INSERT && !KeyIsDown(VK_SHIFT) && !KeyIsDown(VK_CONTROL)) {
    // The mode changes on release, so holding the key down, which repeats only the key-down
    // message, does not flip it again and again. Insert with Shift or Ctrl leaves it alone.
    InsertMode = InsertMode ? 0 : 1;
    ShowReadyMessage();
  }
  return 0;
}

LRESULT DocWndChar(HWND hwnd, WPARAM wParam, LPARAM) {
  // Any character message drops the hit list, even one that the tests below then ignore, and the
  // window repaints without it.
  if (HitList.count > 0) {
    ResetHitList();
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  const WPARAM code = wParam & 0xFF;
  // Codes up to 26 are the Ctrl+letter characters, among them Tab, Enter and Backspace; nothing
  // more is done with them here.
  if (code <= 26) return 0;
  if (code == 27) {
    // Escape opens a hidden query bar, but not in a read-only window or in edit mode 1. A bar
    // already shown gets the focus in either case.
    if (!QueryBarShown() && (ReadOnlyWindow || EditMode == 1)) return 0;
    ShowQueryBarForTyping();
    return 0;
  }
  if (code == 'B' || code == 'b') {
    if (FrameWindow) SendMessage(FrameWindow, WM_COMMAND, kBackToPreviousLink, 0);
    return 0;
  }
  // Ordinary typing goes to the bar only if it is already shown.
  if (QueryBarShown())
    if (HWND edit = QueryBarEditField()) SetFocus(edit);
  return 0;
}

void PageUpKey(HWND hwnd, bool shift) {
  if (CaretLine == 0) {
    BeepIfSoundOn(hwnd);
    return;
  }
  // This brings the caret into view and may move TopLine, so `oldTop` is read only afterwards.
  UpdateCaretContext(CaretLine, CaretColumn);
  const int oldTop = TopLine;
  SaveSelection();
  BeforeMove(shift);
  const int n = LinesFitAbove(hwnd, false);
  // Both lines move by the same count: top 40 and caret 45 with 30 lines become 10 and 15, and the
  // next page up takes both to 0.
  TopLine = std::max(TopLine - n, 0);
  CaretLine = std::max(CaretLine - n, 0);
  FinishPageMove(hwnd, shift, oldTop);
}

LRESULT DocWndVScroll(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case SB_LINEUP:
      ScrollLineUp(hwnd);
      break;
    case SB_LINEDOWN:
      ScrollLineDown(hwnd);
      break;
    case SB_PAGEUP:
      // Only the view moves; the caret may end up outside the window until the next caret key.
      TopLine = std::max(TopLine - LinesFitAbove(hwnd, false), 0);
      RepaintAfterScroll(hwnd);
      break;
    case SB_PAGEDOWN:
      TopLine = std::min(TopLine + LinesFitFrom(hwnd, TopLine), LastLine);
      RepaintAfterScroll(hwnd);
      break;
    case SB_THUMBPOSITION:
      // The thumb position comes in the low word of lParam and counts from 1. The inner maximum
      // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
      // Thumb tracking is ignored, so the text moves when the thumb is released.
      TopLine = std::clamp(static_cast<int>(LOWORD(lParam)) - 1, 0, std::max(LastLine, 0));
      RepaintAfterScroll(hwnd);
      break;
    default:
      break;
  }
  RefreshStatusLine();
  return 0;
}

LRESULT DocWndHScroll(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // Later codes, such as the end-of-scroll message, would otherwise reach the default case and be
  // taken for a thumb position.
  if (wParam > SB_THUMBTRACK) return 0;
  // An origin of -20 is position 0, 86 is 1 and 192 is 2; an origin in between rounds down. The
  // assignment after the switch is the reverse calculation.
  int p = (HorizontalOrigin + kOriginOffset) / kPageStep;
  // The caret may have carried the page beyond the scroll bar's usual
  // range; that range grew with it, and the bar's moves start from there.
  int minPos = 0, maxPos = kHorizontalSteps;
  GetScrollRange(hwnd, SB_HORZ, &minPos, &maxPos);
  const int last = std::max(maxPos, kHorizontalSteps);
  switch (wParam) {
    case SB_LINELEFT:
      if (p >= 1) --p;
      break;
    case SB_LINERIGHT:
      if (p < last) ++p;
      break;
    case SB_PAGELEFT:
      p = p >= 2 ? p - 2 : 0;
      break;
    case SB_PAGERIGHT:
      // Within two steps of the end the position goes straight to the end.
      p = p <= last - 2 ? p + 2 : last;
      break;
    default:
      // Both thumb codes arrive here, so unlike the vertical bar the page follows the thumb while
      // it is dragged.
      p = std::clamp(static_cast<int>(LOWORD(lParam)), 0, last);
      break;
  }
  HorizontalOrigin = kPageStep * p - kOriginOffset;
  SetScrollPos(hwnd, SB_HORZ, p, TRUE);
  ScrollRepaint = 1;
  InvalidateDocWindow(nullptr);
  UpdateWindow(hwnd);
  ScrollRepaint = 0;
  return 0;
}

void ScrollLineDown(HWND hwnd) {
  if (TopLine >= LastLine) {
    TopLine = LastLine;
    return;
  }
  ScrollInProgress = 1;
  // The line about to leave the window sets the distance, so it is measured before TopLine
  // changes.
  const int h = HeightOfLines(hwnd, TopLine, 1);
  ++TopLine;
  SetVerticalPosition(hwnd);
  ScrollArea(hwnd, -h);
  ScrollInProgress = 0;
  ShowCaretUnlessSelected(hwnd);
}

void ScrollLineUp(HWND hwnd) {
  if (TopLine <= 0) {
    TopLine = 0;
    return;
  }
  ScrollInProgress = 1;
  --TopLine;
  SetVerticalPosition(hwnd);
  // Here the line coming in sets the distance, so it is measured after TopLine has moved to it.
  const int h = HeightOfLines(hwnd, TopLine, 1);
  ScrollArea(hwnd, h);
  ScrollInProgress = 0;
  ShowCaretUnlessSelected(hwnd);
}

void ScrollDownTwoLines(HWND hwnd) {
  if (TopLine >= LastLine) {
    TopLine = LastLine;
    return;
  }
  ScrollInProgress = 1;
  // With LastLine 99, a top line of 97 moves by two to 99, and 98 moves by one, so TopLine does
  // not pass the last line.
  const int k = TopLine + 1 < LastLine ? 2 : 1;
  const int h = HeightOfLines(hwnd, TopLine, k);
  TopLine += k;
  SetVerticalPosition(hwnd);
  ScrollArea(hwnd, -h);
  ScrollInProgress = 0;
  CaretLineLength = GetLineLength(CaretLine);
}

void ScrollUpTwoLines(HWND hwnd) {
  if (TopLine <= 0) {
    TopLine = 0;
    return;
  }
  ScrollInProgress = 1;
  const int k = TopLine - 1 > 0 ? 2 : 1;
  TopLine -= k;
  SetVerticalPosition(hwnd);
  const int h = HeightOfLines(hwnd, TopLine, k);
  ScrollArea(hwnd, h);
  ScrollInProgress = 0;
  CaretLineLength = GetLineLength(CaretLine);
}
