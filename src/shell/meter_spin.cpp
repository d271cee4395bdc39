// The meter and spin controls (see meter_spin.h): their classes, their
// messages, their painting, and the spin's auto-repeat while the mouse
// button is held on it.
#include "shell/meter_spin.h"

#include <algorithm>
#include <cstdint>

namespace {

// Implements two small window classes, a progress bar and an up/down button pair, whose state
// lives in the extra bytes of each window, so several controls can exist side by side. The window
// procedures turn messages into reads and writes of those bytes and into painting. A press on the
// spin stays inside WM_LBUTTONDOWN until the button is released: SpinButtonDown runs HoldSpin,
// which sends SPM_STEP; SpinStep sends SPM_SETVALUE, and SetSpinValue stores the value and tells
// the parent. The parent's handler can destroy the control during that time, so the window is
// checked again before further use.
constexpr char kMeterClass[] = "NX Meter";
constexpr char kSpinClass[] = "Noctil Spin";

// Meter data offsets.
constexpr int kMeterRange = 0;
constexpr int kMeterPos = 4;
constexpr int kMeterColorA = 8;
constexpr int kMeterColorB = 12;
// Four LONG fields of 4 bytes each. A new field needs a larger count here, since
// RegisterMeterClass reserves exactly this much per window.
constexpr int kMeterExtraBytes = 16;

// Spin data offsets.
constexpr int kSpinMin = 0;
constexpr int kSpinMax = 2;
constexpr int kSpinValue = 4;
constexpr int kSpinHalf = 6;
// Four WORD fields of 2 bytes each, accessed with GetWindowWord and SetWindowWord.
constexpr int kSpinExtraBytes = 8;

// Extra bytes start as zero, which matches neither half, so a spin that was never pressed has no
// recorded half.
enum class SpinHalf : WORD { Upper = 1, Lower = 2 };

// The timer that only wakes the hold loop for its next step; its
// WM_TIMER is never dispatched.
constexpr UINT kSpinWakeTimer = 500;

constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// --- Meter ---------------------------------------------------------------

LONG MeterField(HWND hwnd, int offset) {
  return static_cast<LONG>(GetWindowLong(hwnd, offset));
}

void SetMeterField(HWND hwnd, int offset, LONG value) {
  SetWindowLong(hwnd, offset, value);
}

// UpdateWindow has WM_PAINT handled at once, so the bar moves even while the caller is busy and
// reads no messages. Nothing is erased first, because PaintMeter covers the client area itself.
void RepaintNow(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

// Draws an open line through `points`; `count` must be at least 1. LineTo leaves out its end
// pixel, so the last point stays undrawn, and callers choose their end points with that in mind.
void DrawEdge(HDC dc, COLORREF colour, const POINT* points, int count) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveTo(dc, points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) LineTo(dc, points[i].x, points[i].y);
  // The pen has to leave the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void FillWith(HDC dc, const RECT& rect, COLORREF colour) {
  // An empty or reversed rectangle is skipped; the bar at position 0 gives one, with left and
  // right both 1.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// The right end (excluded) of the bar: 1 + (W - 2) x position / range,
// truncated. The product is taken in 64 bits so that a large position
// cannot overflow; the result is kept within what a coordinate can hold.
int MeterBarEnd(int width, LONG range, LONG position) {
  // A range of 0 would divide by zero; it is shown as an empty bar instead. Otherwise, with width
  // 102, range 100 and position 50, the end is 1 + 100 x 50 / 100 = 51, and the bar covers x = 1
  // to 50.
  if (range == 0) {
    range = 1;
    position = 0;
  }
  std::int64_t end = 1 + static_cast<std::int64_t>(width - 2) * position / range;
  return static_cast<int>(std::clamp<std::int64_t>(end, -32768, 32767));
}

void PaintMeter(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  int w = client.right, h = client.bottom;

  // The shadow takes the left and top sides, the highlight the right and bottom ones. As end
  // pixels are left out, each line stops just before the corner where the other begins, and no
  // pixel is drawn twice.
  const POINT shadow[] = {{0, h - 1}, {0, 0}, {w - 1, 0}};
  DrawEdge(dc, GetSysColor(COLOR_BTNSHADOW), shadow, 3);
  const POINT light[] = {{w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
  DrawEdge(dc, GetSysColor(COLOR_BTNHIGHLIGHT), light, 3);

  int end = MeterBarEnd(w, MeterField(hwnd, kMeterRange), MeterField(hwnd, kMeterPos));
  // A button face of RGB(0, 0, 128) lies close to the usual bar colour, so the bar turns black
  // there.
  COLORREF barColour = GetSysColor(COLOR_BTNFACE) == RGB(0, 0, 128) ? kBlack : RGB(0, 0, 192);
  FillWith(dc, RECT{1, 1, end, h - 1}, barColour);
  // The rest of the inside, up to and with x = W - 2, in the button face.
  FillWith(dc, RECT{std::max(end, 1), 1, w - 1, h - 1}, GetSysColor(COLOR_BTNFACE));
  EndPaint(hwnd, &ps);
}

void CreateMeter(HWND hwnd) {
  SetMeterField(hwnd, kMeterRange, 100);
  SetMeterField(hwnd, kMeterPos, 50);
  SetMeterField(hwnd, kMeterColorA, static_cast<LONG>(RGB(0, 0, 255)));
  SetMeterField(hwnd, kMeterColorB, static_cast<LONG>(RGB(255, 255, 255)));
  InvalidateRect(hwnd, nullptr, FALSE);
}

// --- Spin ----------------------------------------------------------------

SHORT SpinField(HWND hwnd, int offset) {
  // The cast restores the sign of the stored word: 0xFFFF is read as -1, so ranges may go below
  // zero.
  return static_cast<SHORT>(GetWindowWord(hwnd, offset));
}

void SetSpinField(HWND hwnd, int offset, SHORT value) {
  SetWindowWord(hwnd, offset, static_cast<WORD>(value));
}

SIZE ClientSize(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  return SIZE{client.right, client.bottom};
}

// The face, its edges and the black triangle of one half.
struct HalfFace {
  RECT face;
  // When false, `light` is not drawn; the pressed faces leave it empty.
  bool lightEdges;
  POINT light[3];
  POINT dark[3];
  POINT triangle[3];
  // Must lie inside the triangle's outline: FloodFill spreads from here until it meets black, and
  // from outside it would blacken the face instead.
  POINT fill;
};

void DrawHalf(HDC dc, const HalfFace& f) {
  // Pen and brush share one colour, so the rectangle wipes out the earlier edges and triangle of
  // this half without leaving a border.
  HBRUSH brush = CreateSolidBrush(kLightGrey);
  HPEN pen = CreatePen(PS_SOLID, 1, kLightGrey);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Rectangle(dc, f.face.left, f.face.top, f.face.right, f.face.bottom);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);

  if (f.lightEdges) DrawEdge(dc, kWhite, f.light, 3);
  // Drawn after the light edges, so the dark colour wins at the corners both lines touch.
  DrawEdge(dc, kGrey, f.dark, 3);

  // The first point is repeated to close the outline; a gap would let the flood fill run out over
  // the face.
  const POINT outline[] = {f.triangle[0], f.triangle[1], f.triangle[2], f.triangle[0]};
  DrawEdge(dc, kBlack, outline, 4);
  HBRUSH black = CreateSolidBrush(kBlack);
  oldBrush = SelectObject(dc, black);
  FloodFill(dc, f.fill.x, f.fill.y, kBlack);
  SelectObject(dc, oldBrush);
  DeleteObject(black);
}

void DrawHalfPressed(HDC dc, HWND hwnd, SpinHalf half) {
  SIZE s = ClientSize(hwnd);
  if (half == SpinHalf::Upper)
    DrawSpinUpPressed(dc, s.cx, s.cy);
  else
    DrawSpinDownPressed(dc, s.cx, s.cy);
}

SpinHalf HalfAt(HWND hwnd, int y) {
  // With a height of 21 the border is 21 / 2 = 10: rows up to 9 belong to the upper half, rows
  // from 10 on to the lower.
  return y < ClientSize(hwnd).cy / 2 ? SpinHalf::Upper : SpinHalf::Lower;
}

void PaintSpin(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  SIZE s = ClientSize(hwnd);
  // The dividing line keeps a row of its own. With a height of 40 it is row 20, while the upper
  // half ends at row 19 and the lower starts at row 21.
  MoveTo(dc, 0, s.cy / 2);
  LineTo(dc, s.cx, s.cy / 2);
  DrawSpinUpRaised(dc, s.cx, s.cy);
  DrawSpinDownRaised(dc, s.cx, s.cy);
  EndPaint(hwnd, &ps);
}

// Stores the value without checking it against the range. A nonzero `lParam` keeps the change
// silent; with 0 the parent is told after the value is stored, so an SPM_GETVALUE from its handler
// gets the new one.
void SetSpinValue(HWND hwnd, SHORT value, LPARAM lParam) {
  SetSpinField(hwnd, kSpinValue, value);
  if (lParam == 0) NotifySpinParent(hwnd);
}

// One auto-repeat step: the half under the cursor steps the value up or
// down (wrapping when the style asks for it) and the parent is told, also
// when the value stayed at an end.
void SpinStep(HWND hwnd) {
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(hwnd, &p);
  RECT client;
  GetClientRect(hwnd, &client);
  // With the cursor off the control the step is skipped; stepping goes on when it comes back with
  // the button still down.
  if (!PtInRect(&client, p)) return;

  SHORT value = SpinField(hwnd, kSpinValue);
  SHORT minimum = SpinField(hwnd, kSpinMin);
  SHORT maximum = SpinField(hwnd, kSpinMax);
  bool wrap = (GetWindowLong(hwnd, GWL_STYLE) & SPS_WRAP) != 0;
  SpinHalf half = HalfAt(hwnd, p.y);
  // Redraws only when the cursor has crossed into the other half since the last step: both halves
  // are raised, then the current one is pressed.
  if (static_cast<WORD>(half) != GetWindowWord(hwnd, kSpinHalf)) {
    HDC dc = GetDC(hwnd);
    DrawSpinUpRaised(dc, client.right, client.bottom);
    DrawSpinDownRaised(dc, client.right, client.bottom);
    DrawHalfPressed(dc, hwnd, half);
    ReleaseDC(hwnd, dc);
  }
  if (half == SpinHalf::Upper) {
    // Testing before stepping keeps a SHORT at 32767 from overflowing. With a range of 0 to 10, a
    // value of 10 goes to 0 when wrapping and otherwise stays 10.
    if (value < maximum)
      ++value;
    else if (wrap)
      value = minimum;
  } else {
    if (value > minimum)
      --value;
    else if (wrap)
      value = maximum;
  }
  // SpinWndProc casts wParam back to SHORT, so a negative value survives the trip. The 0 in lParam
  // asks for the notice to the parent.
  SendMessage(hwnd, SPM_SETVALUE, static_cast<WPARAM>(value), 0);
  SetWindowWord(hwnd, kSpinHalf, static_cast<WORD>(half));
}

// While the left button is held, one step at once and then one each time
// 150 ms have passed. No message is taken from the queue meanwhile; the
// loop only waits for the next step or for input (WaitMessage), woken by
// a timer whose message stays unhandled and goes with KillTimer.
void HoldSpin(HWND hwnd) {
  // Taken before the step, so the time the parent spends on the notice counts towards the
  // interval.
  DWORD last = GetTickCount();
  SendMessage(hwnd, SPM_STEP, 0, 0);
  // The button is asked for directly, because its release stays unread in the queue while this
  // loop runs. The window is checked first, since a step may have led the parent to destroy it.
  while (IsWindow(hwnd) && (GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    DWORD elapsed = GetTickCount() - last;
    if (elapsed >= kSpinRepeatMs) {
      last = GetTickCount();
      SendMessage(hwnd, SPM_STEP, 0, 0);
      continue;
    }
    // Only the rest of the interval is waited for: 40 ms after the last step the timer is set to
    // 110 ms. Using the same id replaces the earlier timer instead of adding one.
    SetTimer(hwnd, kSpinWakeTimer, kSpinRepeatMs - elapsed, nullptr);
    WaitMessage();
  }
  // The timers of a destroyed window are gone with it, so there is nothing to stop.
  if (!IsWindow(hwnd)) return;
  KillTimer(hwnd, kSpinWakeTimer);
}

void SpinButtonDown(HWND hwnd, LPARAM lParam) {
  SpinHalf half = HalfAt(hwnd, static_cast<SHORT>(HIWORD(lParam)));
  // Recorded before the hold loop, so the first SpinStep finds the half unchanged and does not
  // redraw it.
  SetWindowWord(hwnd, kSpinHalf, static_cast<WORD>(half));
  HDC dc = GetDC(hwnd);
  DrawHalfPressed(dc, hwnd, half);
  // Released before the hold loop, which may last as long as the user keeps the button down.
  ReleaseDC(hwnd, dc);
  SetCapture(hwnd);
  HoldSpin(hwnd);
  ReleaseCapture();
  if (!IsWindow(hwnd)) return;
  // A full repaint raises the pressed half again, since PaintSpin draws both halves raised.
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
}

// The range starts as 0 to 0, so steps leave the value at 0 until SPM_SETRANGE arrives. The last
// argument keeps the parent from being told while the control is still being created.
void CreateSpin(HWND hwnd) {
  SetSpinField(hwnd, kSpinMin, 0);
  SetSpinField(hwnd, kSpinMax, 0);
  SetSpinValue(hwnd, 0, 1);
}

}  // namespace

ATOM RegisterMeterClass(HINSTANCE instance) {
  WNDCLASS wc{};
  // The redraw styles repaint the whole control on a size change, which the bar needs because its
  // length depends on the width. No background brush is set, as PaintMeter fills the whole client
  // area.
  wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MeterWndProc;
  wc.cbWndExtra = kMeterExtraBytes;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
  wc.lpszClassName = kMeterClass;
  return RegisterClass(&wc);
}

ATOM RegisterSpinClass(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = SpinWndProc;
  wc.cbWndExtra = kSpinExtraBytes;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
  // A class brush may be given as a system colour number plus one; the added one keeps colour 0
  // apart from "no brush".
  wc.hbrBackground = HBRUSH(WORD(COLOR_BTNFACE + 1));
  wc.lpszClassName = kSpinClass;
  return RegisterClass(&wc);
}

LRESULT MeterWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateMeter(hwnd);
      return 0;
    case WM_PAINT:
      PaintMeter(hwnd);
      return 0;
    case MTM_SETRANGE:
      SetMeterField(hwnd, kMeterRange, static_cast<LONG>(lParam));
      RepaintNow(hwnd);
      return 0;
    case MTM_GETRANGE:
      return MeterField(hwnd, kMeterRange);
    case MTM_SETPOS:
      SetMeterField(hwnd, kMeterPos, static_cast<LONG>(lParam));
      RepaintNow(hwnd);
      return 0;
    case MTM_GETPOS:
      return MeterField(hwnd, kMeterPos);
    case MTM_SETCOLORA:
      SetMeterField(hwnd, kMeterColorA, static_cast<LONG>(lParam));
      return 0;
    case MTM_GETCOLORA:
      return static_cast<DWORD>(MeterField(hwnd, kMeterColorA));
    case MTM_GETCOLORB:
      return static_cast<DWORD>(MeterField(hwnd, kMeterColorB));
    case MTM_SETCOLORB:
      SetMeterField(hwnd, kMeterColorB, static_cast<LONG>(lParam));
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT SpinWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateSpin(hwnd);
      return 0;
    case WM_PAINT:
      PaintSpin(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      SpinButtonDown(hwnd, lParam);
      return 0;
    case SPM_SETRANGE:
      // The low word is the minimum, the high word the maximum. The current value is not moved
      // into the new range; a caller who needs that sends SPM_SETVALUE as well.
      SetSpinField(hwnd, kSpinMin, static_cast<SHORT>(LOWORD(lParam)));
      SetSpinField(hwnd, kSpinMax, static_cast<SHORT>(HIWORD(lParam)));
      return 0;
    case SPM_GETRANGE:
      // The two words come back without sign extension, so a caller with a negative limit has to
      // cast each half to SHORT.
      return MAKELONG(GetWindowWord(hwnd, kSpinMin), GetWindowWord(hwnd, kSpinMax));
    case SPM_SETVALUE:
      SetSpinValue(hwnd, static_cast<SHORT>(wParam), lParam);
      return 0;
    case SPM_GETVALUE:
      return SpinField(hwnd, kSpinValue);
    case SPM_STEP:
      SpinStep(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// Sends WM_COMMAND in its 16-bit form: the control id in wParam, the window handle in the low word
// of lParam and the notice code in the high word. The value is not included; SPM_GETVALUE supplies
// it. The call returns only after the parent has handled the notice.
void NotifySpinParent(HWND spin) {
  HWND parent = GetParent(spin);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, GetWindowWord(spin, GWW_ID), MAKELPARAM(spin.Value(), SPN_VALUECHANGED));
}

// For w = 20 and hh = 40, h is 20: the triangle has its tip at (10, 2) and its base on row 17 from
// x = 2 to 17, and the fill starts at (10, 16), just above the base. The dark edge runs to y = -1
// so that row 0 is still drawn.
void DrawSpinUpRaised(HDC dc, int w, int hh) {
  int h = hh / 2;
  DrawHalf(dc, HalfFace{RECT{0, 0, w, h - 1}, true,
                        {{0, h - 1}, {0, 0}, {w, 0}},
                        {{0, h - 1}, {w - 1, h - 1}, {w - 1, -1}},
                        {{w / 2, 2}, {w - 3, h - 3}, {2, h - 3}},
                        {w / 2, h - 4}});
}

// Dark edges at the left and top, with no light ones, make the half look sunken. The triangle's
// base moves one pixel right and down, while its tip moves only down: (10, 3), (18, 18) and (3,
// 18) for w = 20, hh = 40.
void DrawSpinUpPressed(HDC dc, int w, int hh) {
  int h = hh / 2;
  DrawHalf(dc, HalfFace{RECT{0, 0, w, h - 1}, false,
                        {},
                        {{0, h - 1}, {0, 0}, {w, 0}},
                        {{w / 2, 3}, {w - 2, h - 2}, {3, h - 2}},
                        {w / 2, h - 4}});
}

// The mirror image, below the dividing row h: for w = 20 and hh = 40 the base lies on row 23, the
// tip is at (10, 37), and the fill starts at (10, 24), just under the base.
void DrawSpinDownRaised(HDC dc, int w, int hh) {
  int h = hh / 2;
  DrawHalf(dc, HalfFace{RECT{0, h + 1, w, hh}, true,
                        {{0, hh}, {0, h + 1}, {w, h + 1}},
                        {{0, hh - 1}, {w - 1, hh - 1}, {w - 1, h}},
                        {{2, h + 3}, {w - 3, h + 3}, {w / 2, hh - 3}},
                        {w / 2, h + 4}});
}

// Here the whole triangle moves one pixel right and down, to (3, 24), (18, 24) and (11, 38) for w
// = 20, hh = 40; the fill point moves down with it to stay inside.
void DrawSpinDownPressed(HDC dc, int w, int hh) {
  int h = hh / 2;
  DrawHalf(dc, HalfFace{RECT{0, h + 1, w, hh}, false,
                        {},
                        {{0, hh}, {0, h + 1}, {w, h + 1}},
                        {{3, h + 4}, {w - 2, h + 4}, {w / 2 + 1, hh - 2}},
                        {w / 2, h + 5}});
}
