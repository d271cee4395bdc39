// The caret, with the Win16 rules the system's unpaired Show/Hide calls
// depend on: one caret at a time, a new caret starts hidden, HideCaret
// counts, ShowCaret shows again only when the count is back at 0, and only
// the focus window's caret is drawn. It is drawn by inverting its
// rectangle on the window's surface and blinks on the queue's clock.
#include "layer_log.h"
#include "platform/display/surface.h"
#include "platform/user/user_input.h"
#include "platform/user/user_internal.h"
#include "platform/user/user_private.h"

namespace platform::user {

namespace {

// One shared CaretState describes the only caret, and its drawn flag tells whether the pixels are
// inverted at the moment. Inverting the same rectangle twice restores it, so Undraw has to run
// before position, size or owner change. CaretTick flips the caret whenever nextTick is reached,
// while ShowCaret and SetCaretPos draw it at once through DrawNow. Painting brackets its work with
// CaretHideForPaint and CaretShowAfterPaint, which count their own hides.
struct CaretState {
  HWND owner;
  int width = 0;
  int height = 0;
  POINT pos{0, 0};
  int hide = 1;
  bool drawn = false;
  UINT blink = 500;
  DWORD nextTick = 0;
  int paintHides = 0;
};

CaretState& C() {
  static CaretState s;
  return s;
}

bool ShouldShow(const CaretState& c) {
  return c.owner && c.hide == 0 && c.owner == GetFocus() && IsWindowVisible(c.owner);
}

void Invert(CaretState& c) {
  DrawTarget t;
  if (!GetDrawTarget(c.owner, false, t) || !t.surface) return;
  RECT r{c.pos.x + t.origin.x, c.pos.y + t.origin.y, c.pos.x + t.origin.x + c.width,
         c.pos.y + t.origin.y + c.height};
  RectRegion area(r);
  area.Intersect(t.visible);
  if (area.IsEmpty()) return;
  t.surface->Flush();
  for (const RECT& part : area.Rects())
    for (int y = part.top; y < part.bottom; ++y) {
      std::uint32_t* row = t.surface->Row(y);
      // The mask keeps the top byte 0, so white 0x00FFFFFF turns to 0 and a second pass brings it
      // back.
      for (int x = part.left; x < part.right; ++x) row[x] = (~row[x]) & 0x00FFFFFFu;
    }
  t.surface->MarkDirty();
  SurfaceChanged(t.topLevel, area.BoundingBox());
}

void Undraw(CaretState& c) {
  if (c.drawn) {
    Invert(c);
    c.drawn = false;
  }
}

void DrawNow(CaretState& c) {
  if (!c.drawn && ShouldShow(c)) {
    Invert(c);
    c.drawn = true;
    c.nextTick = Now() + c.blink;
  }
}

}  // namespace

void CaretTick(DWORD now) {
  CaretState& c = C();
  if (!c.owner) return;
  if (!ShouldShow(c)) {
    Undraw(c);
    return;
  }
  // The signed difference survives the wrap of the tick counter: with now 5 and nextTick
  // 0xFFFFFFF0 it is 21, so the blink is due.
  if (static_cast<int32_t>(now - c.nextTick) < 0) return;
  if (c.drawn)
    Undraw(c);
  else {
    Invert(c);
    c.drawn = true;
  }
  c.nextTick = now + c.blink;
}

bool CaretOwned() {
  return C().owner != HWND();
}

DWORD CaretNextTick() {
  return C().nextTick;
}

void CaretFocusChanged() {
  CaretState& c = C();
  if (c.owner && c.owner != GetFocus()) Undraw(c);
}

void ForgetCaret(HWND hwnd) {
  CaretState& c = C();
  if (c.owner == hwnd) {
    // Only the flag is cleared; unlike DestroyCaret, this inverts no pixels.
    c.drawn = false;
    c.owner = HWND();
  }
}

void CaretHideForPaint(HWND hwnd) {
  CaretState& c = C();
  if (c.owner != hwnd) return;
  ++c.paintHides;
  HideCaret(hwnd);
}

void CaretShowAfterPaint(HWND hwnd) {
  CaretState& c = C();
  // A caret created during the paint starts with paintHides 0, so the end of that paint does not
  // show it by mistake.
  if (c.owner != hwnd || c.paintHides == 0) return;
  --c.paintHides;
  ShowCaret(hwnd);
}

void ResetCaret() {
  C() = CaretState{};
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

void CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!LookupWindow(hwnd, "CreateCaret")) return;
  // The old caret has to be erased while its owner, position and size are still stored.
  DestroyCaret();
  CaretState& c = C();
  c.owner = hwnd;
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  c.pos = POINT{0, 0};
  c.hide = 1;
  c.drawn = false;
  c.paintHides = 0;
}

void DestroyCaret() {
  CaretState& c = C();
  Undraw(c);
  c.owner = HWND();
  c.paintHides = 0;
}

void SetCaretPos(int x, int y) {
  CaretState& c = C();
  if (!c.owner) return;
  bool wasDrawn = c.drawn;
  Undraw(c);
  c.pos = POINT{x, y};
  // Draws at once even if the blink was in its dark phase, so a moving caret stays visible.
  if (wasDrawn || c.hide == 0) DrawNow(c);
}

void GetCaretPos(LPPOINT point) {
  if (point) *point = C().pos;
}

void ShowCaret(HWND hwnd) {
  CaretState& c = C();
  if (!c.owner || (hwnd && hwnd != c.owner)) return;
  if (c.hide == 0) return;
  // After two hides the first call only lowers the count to 1; the second reaches 0 and draws.
  if (--c.hide == 0) DrawNow(c);
}

void HideCaret(HWND hwnd) {
  CaretState& c = C();
  if (!c.owner || (hwnd && hwnd != c.owner)) return;
  ++c.hide;
  Undraw(c);
}

void SetCaretBlinkTime(UINT ms) {
  // A tick already scheduled keeps its time; the new interval counts from the next one set.
  C().blink = ms ? ms : 500;
}
UINT GetCaretBlinkTime() {
  return C().blink;
}

platform::testing::CaretView platform::testing::Caret() {
  CaretState& c = C();
  return CaretView{c.owner, c.pos, SIZE{c.width, c.height}, c.hide, c.drawn};
}
