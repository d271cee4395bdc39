// The pointer over a document window, and the mouse's selection and sizing
// of pictures and OLE objects (see pointer_feedback.h).
#include "view/pointer_feedback.h"

#include <algorithm>
#include <cstdlib>

#include "shell/command_dispatch.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "store/linestore.h"
#include "store/record_cache.h"
#include "store/stored_objects.h"
#include "view/colours_zoom.h"
#include "view/doc_keyboard.h"
#include "view/doc_mouse.h"
#include "view/doc_paint.h"
#include "view/docwindow.h"
#include "view/line_walk.h"
#include "view/line_layout.h"
#include "view/hyperlinks.h"
#include "view/ole_client.h"

// Finds what lies under the pointer and lets the mouse select and size pictures and OLE objects.
// TrackPointer leaves its result in HoverPicture or HoverObject as index + 1, with 0 for nothing.
// PressOnObject turns that into a selection and notes the sizing handle hit, 1 to 8;
// SizeSelectedObject then works from that handle until EndObjectPress clears it. Handles and
// tracking frames are drawn by inversion, so drawing twice erases, and the order of drawing and
// changing the selection state matters throughout.
BYTE PictureHandleHit = 0;
BYTE ObjectHandleHit = 0;

namespace {

// HandleAtPoint lets the last match win, so later entries have priority. When a small rectangle
// makes the squares overlap, the edge handles 6, 8, 4, 2 beat the corners.
constexpr int kHandleTestOrder[8] = {7, 5, 1, 3, 6, 8, 4, 2};

// The program's own cursor of that name; the arrow when the resources lack
// it, so that the pointer never disappears.
HCURSOR ProgramCursor(LPCSTR name) {
  HCURSOR cursor = LoadCursor(ProgramInstanceHandle, name);
  return cursor ? cursor : LoadCursor(HINSTANCE(), IDC_ARROW);
}

void SetStandardCursor(LPCSTR id) {
  SetCursor(LoadCursor(HINSTANCE(), id));
}

RECT Inflated(const RECT& r, int by) {
  return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

bool Contains(const RECT& r, POINT p) {
  // Right and bottom are outside, as usual for Windows rectangles: 0 to 10 holds 9 but not 10.
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool PictureHasImage(BYTE index) {
  PictureRecord* table = LockPictureTable();
  if (!table) return false;
  // The last slot of the table is not accepted as a picture; the display rectangle functions use
  // the same limit.
  const bool has = index < kPictureSlots - 1 &&
                   (table[index].handle != 0 || table[index].head.kind == kPictureKindImaging);
  UnlockPictureTable();
  return has;
}

// A run of `code` in the open line whose display rectangle, enlarged by
// the slack, contains p: its value (the object or picture index) + 1, or 0.
int HitRun(const LineBuffer* b, FormatCode code, POINT p) {
  // The stored count is capped at the array's size, and an End code stops the search earlier.
  const int runs = std::min<int>(b->runCount, kMaxRuns);
  for (int r = 0; r < runs; ++r) {
    const FormatRun& run = b->runs[r];
    if (run.code == static_cast<BYTE>(FormatCode::End)) break;
    if (run.code != static_cast<BYTE>(code)) continue;
    RECT shown{};
    const bool exists = code == FormatCode::OleObject
                            ? ObjectDisplayRect(run.value, shown)
                            : PictureHasImage(run.value) && PictureDisplayRect(run.value, shown);
    // The first matching run wins. Adding 1 lets index 0 be told from no hit.
    if (exists && Contains(Inflated(shown, kObjectHitSlack), p)) return run.value + 1;
  }
  return 0;
}

// The margin strip of `line` ends before this x.
int MarginBoundary(const LineBuffer* b, int line) {
  // A soft-wrapped line above means that this one continues its paragraph and takes the left
  // margin instead of the first-line one.
  const bool wrapped = line > 0 && (GetLineFlags(line - 1) & kLineSoftWrap);
  const int m = wrapped ? b->attributes.leftMargin : b->attributes.firstLineMargin;
  // At 96 pixels per inch one margin unit is 6 pixels. A margin of 10 gives x 61 unscrolled, and
  // 31 with the origin at 30.
  return m * (LogPixelsX / 16) - HorizontalOrigin + 1;
}

void ShowLinkStatus(BYTE index) {
  char text[kStatusMessageSize] = {};
  if (LinkStatusText(index, gSettings.hypertextStatusbar, text, sizeof text))
    SetStatusMessage(text);
}

// The hover on the line under the pointer, with CaretLine borrowed.
void HoverOnLine(HWND hwnd, int line, POINT p) {
  int column = HitTestLineColumn(hwnd, line, p.x);
  LineBuffer* b = LockLine(line);
  if (!b) return;
  if (p.x < MarginBoundary(b, line)) {
    UnlockLineDiscard(line);
    if (!CommandBusy) SetCursor(ProgramCursor("REV_CUR"));
    MarginHover = 1;
    HoverPicture = 0;
    return;
  }
  // While a command is busy the hover state stays as it was, and so does the cursor.
  if (CommandBusy) {
    UnlockLineDiscard(line);
    return;
  }
  MarginHover = 0;
  HoverObject = static_cast<BYTE>(HitRun(b, FormatCode::OleObject, p));
  // On a placeholder character the link is looked up one column further on.
  if (column < b->textLength && b->text[column] == kPlaceholderChar) ++column;
  const BYTE link = LinkIndexAt(b, column);
  // An object hides a picture at the same point.
  const int picture = HoverObject ? 0 : HitRun(b, FormatCode::Picture, p);
  UnlockLineDiscard(line);
  if (link) {
    SetCursor(ProgramCursor("HAND_CUR"));
    CommandBusy = 0;
    ShowLinkStatus(link);
  }
  if (HoverObject) {
    HoverPicture = 0;
    return;
  }
  if (picture) {
    // A linked picture keeps the hand cursor set above.
    if (!link) {
      SetStandardCursor(IDC_ARROW);
      CommandBusy = 0;
    }
    HoverPicture = static_cast<BYTE>(picture);
    RECT shown{};
    const BYTE index = static_cast<BYTE>(picture - 1);
    // Sizing cursors appear on the selected picture alone, and there they replace the hand.
    if (PictureSelected && SelectedPicture == index && PictureDisplayRect(index, shown)) {
      if (int handle = HandleAtPoint(shown, p)) SetCursor(ProgramCursor(HandleCursorName(handle)));
    }
    return;
  }
  if (!link) SetStandardCursor(IDC_IBEAM);
  HoverPicture = 0;
  HoverObject = 0;
}

bool RectOf(bool picture, BYTE index, RECT& rect) {
  return picture ? PictureDisplayRect(index, rect) : ObjectDisplayRect(index, rect);
}

void InvertHandlesOfRect(HWND hwnd, const RECT& rect) {
  HDC dc = GetDC(hwnd);
  InvertHandlesOn(dc, rect);
  ReleaseDC(hwnd, dc);
}

// Moves the edge pair of a corner by one common amount, in the corner's
// outward directions (sx, sy: +1 right or bottom, -1 left or top).
void SizeCornerDiagonally(RECT& r, LONG& ex, LONG& ey, int sx, int sy, POINT p) {
  const int dx = sx * (p.x - ex), dy = sy * (p.y - ey);
  const int ax = std::abs(dx), ay = std::abs(dy);
  int amount = 0;
  // Both differences count outwards as positive. From corner (100, 100), a pointer at (110, 104)
  // gives 4, the smaller move; (103, 110) gives 10, as an outward dy wins when it is the larger;
  // (97, 90) gives -3. Equal distances change nothing.
  if ((ay > 0 && ay < ax) || (dy > 0 && ax < ay)) {
    amount = dy;
  } else if ((ax > 0 && ax < ay) || (dx > 0 && ay < ax)) {
    amount = dx;
  } else {
    return;
  }
  RECT moved = r;
  // ex and ey must refer to edges of r itself: their addresses tell which edges of the copy to
  // move. The copy replaces r only when both sides keep the minimum size.
  LONG* mx = &ex == &r.left ? &moved.left : &moved.right;
  LONG* my = &ey == &r.top ? &moved.top : &moved.bottom;
  *mx += sx * amount;
  *my += sy * amount;
  if (moved.right - moved.left < kMinObjectSize || moved.bottom - moved.top < kMinObjectSize)
    return;
  r = moved;
}

}  // namespace

// Handles run clockwise from the top right corner: odd numbers are corners, even ones edge
// middles, and 8 is the top middle. Each square is centred on its point, so half of it lies
// outside the rectangle.
RECT HandleRect(const RECT& rect, int handle) {
  const int midX = rect.left + (rect.right - rect.left) / 2;
  const int midY = rect.top + (rect.bottom - rect.top) / 2;
  POINT c{};
  switch (handle) {
    case 1:
      c = {rect.right, rect.top};
      break;
    case 2:
      c = {rect.right, midY};
      break;
    case 3:
      c = {rect.right, rect.bottom};
      break;
    case 4:
      c = {midX, rect.bottom};
      break;
    case 5:
      c = {rect.left, rect.bottom};
      break;
    case 6:
      c = {rect.left, midY};
      break;
    case 7:
      c = {rect.left, rect.top};
      break;
    default:
      c = {midX, rect.top};
      break;
  }
  const int half = kHandleSize / 2;
  return RECT{c.x - half, c.y - half, c.x + half, c.y + half};
}

int HandleAtPoint(const RECT& rect, POINT p) {
  int hit = 0;
  for (int handle : kHandleTestOrder)
    if (Contains(HandleRect(rect, handle), p)) hit = handle;
  return hit;
}

LPCSTR HandleCursorName(int handle) {
  switch (handle) {
    case 2:
    case 6:
      return "PIC_H";
    case 4:
    case 8:
      return "PIC_V";
    default:
      return "PIC_V_H";
  }
}

// The dragged edge follows the pointer but stops kMinObjectSize short of the opposite edge, so the
// rectangle cannot turn inside out. With ctrl a corner's two edges move freely; without it both
// move by one amount. A handle outside 1 to 8 returns the rectangle unchanged.
RECT SizeByHandle(const RECT& rect, int handle, POINT p, bool ctrl) {
  RECT r = rect;
  auto right = [&] { r.right = std::max<LONG>(p.x, r.left + kMinObjectSize); };
  auto bottom = [&] { r.bottom = std::max<LONG>(p.y, r.top + kMinObjectSize); };
  auto left = [&] { r.left = std::min<LONG>(p.x, r.right - kMinObjectSize); };
  auto top = [&] { r.top = std::min<LONG>(p.y, r.bottom - kMinObjectSize); };
  switch (handle) {
    case 2:
      right();
      break;
    case 4:
      bottom();
      break;
    case 6:
      left();
      break;
    case 8:
      top();
      break;
    case 1:
      if (ctrl) {
        right();
        top();
      } else {
        SizeCornerDiagonally(r, r.right, r.top, 1, -1, p);
      }
      break;
    case 3:
      if (ctrl) {
        right();
        bottom();
      } else {
        SizeCornerDiagonally(r, r.right, r.bottom, 1, 1, p);
      }
      break;
    case 5:
      if (ctrl) {
        left();
        bottom();
      } else {
        SizeCornerDiagonally(r, r.left, r.bottom, -1, 1, p);
      }
      break;
    case 7:
      if (ctrl) {
        left();
        top();
      } else {
        SizeCornerDiagonally(r, r.left, r.top, -1, -1, p);
      }
      break;
    default:
      break;
  }
  return r;
}

void TrackPointer(HWND hwnd, POINT p) {
  if (hwnd != CurrentDocWindow) {
    SetStandardCursor(IDC_ARROW);
    CommandBusy = 0;
    return;
  }
  const int savedCaretLine = CaretLine;
  const int line = HitTestLine(hwnd, p.y);
  CaretLine = line;
  HoverOnLine(hwnd, line, p);
  // Put back at once, so that moving the mouse does not move the caret.
  CaretLine = savedCaretLine;
}

void InvertHandlesOn(HDC dc, const RECT& rect) {
  for (int handle = 1; handle <= 8; ++handle) {
    const RECT square = HandleRect(rect, handle);
    InvertRect(dc, &square);
  }
}

void InvertObjectHandles(HWND hwnd, BYTE index) {
  RECT rect{};
  // Nothing is inverted unless this index is the selected one. Callers must therefore erase old
  // handles before they change the selection, and draw new ones after.
  if (!ObjectSelected || index != SelectedObject || !ObjectDisplayRect(index, rect)) return;
  InvertHandlesOfRect(hwnd, rect);
}

void InvertPictureHandles(HWND hwnd, BYTE index) {
  RECT rect{};
  if (!PictureSelected || index != SelectedPicture || !PictureDisplayRect(index, rect)) return;
  InvertHandlesOfRect(hwnd, rect);
}

void DrawTrackingFrame(HWND hwnd, const RECT* old, const RECT& now) {
  HDC dc = GetDC(hwnd);
  // With this mode a second drawing of the same frame restores the pixels, so the old frame is
  // erased by repeating it. The null brush leaves the inside alone.
  const int mode = SetROP2(dc, R2_NOTXORPEN);
  HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  HGDIOBJ previousPen = SelectObject(dc, pen);
  HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  if (old) Rectangle(dc, old->left, old->top, old->right, old->bottom);
  Rectangle(dc, now.left, now.top, now.right, now.bottom);
  // The old objects go back before the pen is deleted, since a pen still selected into a DC must
  // not be deleted.
  SelectObject(dc, previousBrush);
  SelectObject(dc, previousPen);
  DeleteObject(pen);
  SetROP2(dc, mode);
  ReleaseDC(hwnd, dc);
}

bool PictureDisplayRect(BYTE index, RECT& rect) {
  PictureRecord* table = LockPictureTable();
  if (!table) return false;
  bool shown = false;
  if (index < kPictureSlots - 1) {
    const PictureRecord& p = table[index];
    // Filled in even when the result is false because the rectangle is empty, so callers go by the
    // return value.
    rect = RECT{p.left, p.top, p.right, p.bottom};
    shown = p.right > p.left && p.bottom > p.top;
  }
  UnlockPictureTable();
  return shown;
}

bool ObjectDisplayRect(BYTE index, RECT& rect) {
  // Index 255 fails here, which is also what a hover value of 0 becomes after subtracting 1 in a
  // BYTE.
  if (index >= kOleObjectSlots || !OleObjectTable[index]) return false;
  rect = OleObjectTable[index]->shown;
  return rect.right > rect.left && rect.bottom > rect.top;
}

void SetPictureDisplayRect(BYTE index, const RECT& rect) {
  PictureRecord* table = LockPictureTable();
  if (!table) return;
  if (index < kPictureSlots - 1) {
    PictureRecord& p = table[index];
    // The picture record holds 16-bit coordinates.
    p.left = static_cast<SHORT>(rect.left);
    p.top = static_cast<SHORT>(rect.top);
    p.right = static_cast<SHORT>(rect.right);
    p.bottom = static_cast<SHORT>(rect.bottom);
  }
  UnlockPictureTable();
}

void SetObjectDisplayRect(BYTE index, const RECT& rect) {
  if (index < kOleObjectSlots && OleObjectTable[index]) OleObjectTable[index]->shown = rect;
}

// The matching hover value must be nonzero. The references below let one body serve both kinds,
// each with its own selection and handle variables.
void PressOnObject(HWND hwnd, POINT p, bool picture) {
  const BYTE index = static_cast<BYTE>((picture ? HoverPicture : HoverObject) - 1);
  BYTE& selectedFlag = picture ? PictureSelected : ObjectSelected;
  BYTE& selected = picture ? SelectedPicture : SelectedObject;
  BYTE& handleHit = picture ? PictureHandleHit : ObjectHandleHit;
  MouseState = picture ? 4 : 3;
  // Handles count on an item that was already selected, so a first press selects and a later one
  // can size.
  if (selectedFlag && selected == index) {
    RECT rect{};
    handleHit = RectOf(picture, index, rect) ? static_cast<BYTE>(HandleAtPoint(rect, p)) : 0;
  } else if (selectedFlag) {
    // Erases the old item's handles while it is still the selected one; after the change the call
    // would do nothing.
    if (picture)
      InvertPictureHandles(hwnd, selected);
    else
      InvertObjectHandles(hwnd, selected);
    handleHit = 0;
  } else {
    // Hidden once per selection. Windows counts these calls, and DeselectObjectsOf makes the
    // matching ShowCaret.
    HideCaret(hwnd);
    handleHit = 0;
  }
  if (handleHit && DocumentBusyElsewhere) {
    // Sizing is refused while the document is busy elsewhere; the button-up sent here ends the
    // press before the selection is touched.
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    return;
  }
  SaveSelection();
  HitTestColumn(p.x, p.y);
  // Anchor and extent meet at the caret, so the text selection is empty.
  SelAnchorLine = SelExtentLine = CaretLine;
  SelAnchorColumn = SelExtentColumn = CaretColumn;
  // Set before the handles are drawn, because the invert functions check both values.
  selectedFlag = 1;
  selected = index;
  UpdateSelectionHighlight(hwnd);
  // The handles are an XOR: a second press on the selected one (not on a
  // handle) takes them off the screen while it stays selected.
  if (GetLinkAtCaret() == 0) {
    if (picture)
      InvertPictureHandles(hwnd, index);
    else
      InvertObjectHandles(hwnd, index);
  }
}

// Meant for repeated calls during a drag. The new rectangle is stored at once, so it is the next
// call's starting point and the frame that call erases.
bool SizeSelectedObject(HWND hwnd, POINT p, bool ctrl) {
  const bool picture = PictureSelected && PictureHandleHit;
  const bool object = ObjectSelected && ObjectHandleHit;
  if (!picture && !object) return false;
  const BYTE index = picture ? SelectedPicture : SelectedObject;
  const int handle = picture ? PictureHandleHit : ObjectHandleHit;
  RECT before{};
  if (!RectOf(picture, index, before)) return false;
  const RECT after = SizeByHandle(before, handle, p, ctrl);
  DrawTrackingFrame(hwnd, &before, after);
  if (picture)
    SetPictureDisplayRect(index, after);
  else
    SetObjectDisplayRect(index, after);
  return true;
}

void EndObjectPress(HWND hwnd, bool hadSelection) {
  if (PictureSelected && PictureHandleHit) {
    // Clearing the handle ends the sizing: SizeSelectedObject returns false from now on. The full
    // repaint then shows the item in its new rectangle.
    PictureHandleHit = 0;
    InvertPictureHandles(hwnd, SelectedPicture);
    InvalidateRect(hwnd, nullptr, TRUE);
  } else if (ObjectSelected && ObjectHandleHit) {
    ObjectHandleHit = 0;
    InvertObjectHandles(hwnd, SelectedObject);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  // A selection that was there before the press and is gone now needs a repaint too.
  if (hadSelection && !PictureSelected && !ObjectSelected) InvalidateRect(hwnd, nullptr, TRUE);
}

void DeselectObjectsOf(HWND hwnd) {
  if (PictureSelected) {
    // The handles go first, since the invert function needs the flag and index that are cleared
    // next.
    InvertPictureHandles(hwnd, SelectedPicture);
    PictureSelected = 0;
    SelectedPicture = 0;
    PictureHandleHit = 0;
    ShowCaret(hwnd);
  }
  if (ObjectSelected) {
    InvertObjectHandles(hwnd, SelectedObject);
    ObjectSelected = 0;
    SelectedObject = 0;
    ObjectHandleHit = 0;
    ShowCaret(hwnd);
  }
}

void DoubleClickOnObject(HWND) {
  if (DocumentBusyElsewhere || !HoverObject) return;
  const BYTE index = static_cast<BYTE>(HoverObject - 1);
  if (index >= kOleObjectSlots || !OleObjectTable[index]) return;
  // Forgets the handle and the selection before activation, so that mouse moves arriving meanwhile
  // do not size the object.
  ObjectHandleHit = 0;
  ObjectSelected = 0;
  ActivateOleObject(0, OleObjectTable[index]);
}
