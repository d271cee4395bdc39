// The meter and spin controls: their messages and window data, the meter's
// bar at several positions, the spin's faces, its steps at the ends with
// and without wrapping, and the auto-repeat while the button is held.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/meter_spin.h"
#include "shell/screenshots.h"
#include "support/headless_session.h"
#include "windows.h"

namespace {

using shelltest::ShotPath;
using support::HeadlessSession;

struct Notification {
  WPARAM id;
  WORD handle;
  WORD code;
  LRESULT value;
};
std::vector<Notification> gNotifications;

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    HWND spin = GetDlgItem(hwnd, static_cast<int>(wParam));
    gNotifications.push_back({wParam, LOWORD(lParam), HIWORD(lParam),
                              spin ? SendMessage(spin, SPM_GETVALUE, 0, 0) : -99999});
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gNotifications.clear();
    HINSTANCE instance = platform::ProgramInstance();
    ASSERT_TRUE(RegisterMeterClass(instance));
    ASSERT_TRUE(RegisterSpinClass(instance));
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = instance;
    wc.hbrBackground = HBRUSH(WORD(COLOR_BTNFACE + 1));
    wc.lpszClassName = "ControlsTestParent";
    ASSERT_TRUE(RegisterClass(&wc));
    parent_ = CreateWindow("ControlsTestParent", "Steuerelemente",
                           WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 40, 40, 260, 160, HWND(),
                           HMENU(), instance, nullptr);
    ASSERT_TRUE(parent_);
    session_.PumpUntilIdle();
  }

  HWND Meter(int width = 102, int height = 12) {
    return CreateWindow("NX Meter", "", WS_CHILD | WS_VISIBLE, 10, 10, width, height, parent_,
                        HMENU(WORD(104)), platform::ProgramInstance(), nullptr);
  }
  HWND Spin(DWORD style = 0, int width = 15, int height = 24) {
    return CreateWindow("Noctil Spin", "", WS_CHILD | WS_VISIBLE | style, 10, 40, width, height,
                        parent_, HMENU(WORD(340)), platform::ProgramInstance(), nullptr);
  }
  // Puts the pointer on a client point of `hwnd`.
  static void PointAt(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    SetCursorPos(p.x, p.y);
  }

  HeadlessSession session_;
  HWND parent_{};
};

TEST_F(ControlsTest, MeterStartsHalfFullAndKeepsItsData) {
  HWND meter = Meter();
  ASSERT_TRUE(meter);
  EXPECT_EQ(SendMessage(meter, MTM_GETRANGE, 0, 0), 100);
  EXPECT_EQ(SendMessage(meter, MTM_GETPOS, 0, 0), 50);
  EXPECT_EQ(static_cast<COLORREF>(SendMessage(meter, MTM_GETCOLORA, 0, 0)), RGB(0, 0, 255));
  EXPECT_EQ(static_cast<COLORREF>(SendMessage(meter, MTM_GETCOLORB, 0, 0)), RGB(255, 255, 255));
  EXPECT_EQ(SendMessage(meter, WM_GETDLGCODE, 0, 0), DLGC_STATIC);

  SendMessage(meter, MTM_SETRANGE, 0, 70000);
  SendMessage(meter, MTM_SETPOS, 0, -5);
  SendMessage(meter, MTM_SETCOLORA, 0, RGB(1, 2, 3));
  SendMessage(meter, MTM_SETCOLORB, 0, RGB(4, 5, 6));
  EXPECT_EQ(SendMessage(meter, MTM_GETRANGE, 0, 0), 70000);
  EXPECT_EQ(SendMessage(meter, MTM_GETPOS, 0, 0), -5);
  EXPECT_EQ(GetWindowLong(meter, 4), -5);
  EXPECT_EQ(static_cast<COLORREF>(SendMessage(meter, MTM_GETCOLORA, 0, 0)), RGB(1, 2, 3));
  EXPECT_EQ(static_cast<COLORREF>(GetWindowLong(meter, 12)), RGB(4, 5, 6));
}

// The bar runs from x = 1 to 1 + (W - 2) x position / range, excluded; the
// rest of the inside is button face; the border is shadow on the left and
// top, highlight on the right and bottom.
TEST_F(ControlsTest, MeterBarAtSeveralPositions) {
  struct Case {
    LONG range, position;
    int barEnd;  // first pixel after the bar
    const char* shot;
  };
  const Case cases[] = {
      {100, 0, 1, "meter_0.png"},       {100, 25, 26, "meter_25.png"},
      {100, 50, 51, "meter_50.png"},    {100, 100, 101, "meter_100.png"},
      {3, 1, 34, "meter_third.png"},    {0, 40, 1, "meter_range0.png"},
      {100, 150, 151, "meter_over.png"}};
  HWND meter = Meter(102, 12);
  const COLORREF bar = RGB(0, 0, 192), face = GetSysColor(COLOR_BTNFACE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    SendMessage(meter, MTM_SETRANGE, 0, c.range);
    SendMessage(meter, MTM_SETPOS, 0, c.position);
    session_.PumpUntilIdle();
    ASSERT_TRUE(HeadlessSession::Screenshot(parent_, ShotPath(c.shot)));
    EXPECT_EQ(HeadlessSession::ClientPixel(meter, 0, 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(HeadlessSession::ClientPixel(meter, 50, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(HeadlessSession::ClientPixel(meter, 50, 11), GetSysColor(COLOR_BTNHIGHLIGHT));
    if (c.barEnd <= 101)
      EXPECT_EQ(HeadlessSession::ClientPixel(meter, 101, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    else
      EXPECT_EQ(HeadlessSession::ClientPixel(meter, 101, 5), bar) << "the bar runs over the edge";
    if (c.barEnd > 1) {
      EXPECT_EQ(HeadlessSession::ClientPixel(meter, 1, 1), bar);
      EXPECT_EQ(HeadlessSession::ClientPixel(meter, std::min(c.barEnd, 102) - 1, 10), bar);
    }
    if (c.barEnd < 101) {
      EXPECT_EQ(HeadlessSession::ClientPixel(meter, c.barEnd, 5), face);
      EXPECT_EQ(HeadlessSession::ClientPixel(meter, 100, 10), face);
    }
  }
}

TEST_F(ControlsTest, MeterBarIsBlackOnANavyButtonFace) {
  const int index = COLOR_BTNFACE;
  const COLORREF old = GetSysColor(COLOR_BTNFACE), navy = RGB(0, 0, 128);
  SetSysColors(1, &index, &navy);
  HWND meter = Meter();
  session_.PumpUntilIdle();
  EXPECT_EQ(HeadlessSession::ClientPixel(meter, 10, 5), RGB(0, 0, 0));
  EXPECT_EQ(HeadlessSession::ClientPixel(meter, 80, 5), navy);
  SetSysColors(1, &index, &old);
}

TEST_F(ControlsTest, SpinRangeValueAndNotification) {
  HWND spin = Spin();
  ASSERT_TRUE(spin);
  EXPECT_EQ(SendMessage(spin, SPM_GETRANGE, 0, 0), 0);
  EXPECT_EQ(SendMessage(spin, SPM_GETVALUE, 0, 0), 0);
  EXPECT_TRUE(gNotifications.empty()) << "creation sets the value without telling the parent";
  EXPECT_EQ(SendMessage(spin, WM_GETDLGCODE, 0, 0), DLGC_STATIC);

  SendMessage(spin, SPM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(-3), 31));
  EXPECT_EQ(static_cast<DWORD>(SendMessage(spin, SPM_GETRANGE, 0, 0)),
            MAKELONG(static_cast<WORD>(-3), 31));
  EXPECT_EQ(static_cast<SHORT>(GetWindowWord(spin, 0)), -3);
  EXPECT_EQ(GetWindowWord(spin, 2), 31);

  SendMessage(spin, SPM_SETVALUE, 7, 1);
  EXPECT_TRUE(gNotifications.empty());
  EXPECT_EQ(SendMessage(spin, SPM_GETVALUE, 0, 0), 7);
  SendMessage(spin, SPM_SETVALUE, static_cast<WPARAM>(static_cast<WORD>(-2)), 0);
  EXPECT_EQ(SendMessage(spin, SPM_GETVALUE, 0, 0), -2);
  ASSERT_EQ(gNotifications.size(), 1u);
  EXPECT_EQ(gNotifications[0].id, 340);
  EXPECT_EQ(gNotifications[0].handle, spin.Value());
  EXPECT_EQ(gNotifications[0].code, SPN_VALUECHANGED);
  EXPECT_EQ(gNotifications[0].value, -2);
}

// One step under the cursor: up in the upper half, down in the lower one;
// at an end the value stays (and the parent still hears of it) or wraps.
TEST_F(ControlsTest, SpinStepsAtTheEnds) {
  struct Case {
    DWORD style;
    SHORT value;
    bool upper;
    SHORT expected;
  };
  const Case cases[] = {
      {0, 5, true, 6},          {0, 5, false, 4},         {0, 12, true, 12},
      {0, 1, false, 1},         {SPS_WRAP, 12, true, 1},  {SPS_WRAP, 1, false, 12},
      {SPS_WRAP, 11, true, 12}, {SPS_WRAP, 2, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " value " << c.value
                                    << (c.upper ? " up" : " down"));
    HWND spin = Spin(c.style);
    SendMessage(spin, SPM_SETRANGE, 0, MAKELPARAM(1, 12));
    SendMessage(spin, SPM_SETVALUE, static_cast<WPARAM>(c.value), 1);
    gNotifications.clear();
    PointAt(spin, 7, c.upper ? 3 : 20);
    SendMessage(spin, SPM_STEP, 0, 0);
    EXPECT_EQ(SendMessage(spin, SPM_GETVALUE, 0, 0), c.expected);
    ASSERT_EQ(gNotifications.size(), 1u);
    EXPECT_EQ(gNotifications[0].value, c.expected);
    EXPECT_EQ(GetWindowWord(spin, 6), c.upper ? 1 : 2);
    DestroyWindow(spin);
  }
}

TEST_F(ControlsTest, SpinStepOutsideTheControlDoesNothing) {
  HWND spin = Spin();
  SendMessage(spin, SPM_SETRANGE, 0, MAKELPARAM(0, 9));
  SendMessage(spin, SPM_SETVALUE, 4, 1);
  PointAt(spin, 40, 3);
  SendMessage(spin, SPM_STEP, 0, 0);
  EXPECT_EQ(SendMessage(spin, SPM_GETVALUE, 0, 0), 4);
  EXPECT_TRUE(gNotifications.empty());
}

// What the user sees of a spin: two light grey halves, each with a black
// triangle pointing away from the middle; white edges top and left of a
// raised half, grey at its bottom and right. A pressed half loses its white.
TEST_F(ControlsTest, SpinFaces) {
  HWND spin = Spin(0, 15, 24);
  session_.PumpUntilIdle();
  ASSERT_TRUE(HeadlessSession::Screenshot(parent_, ShotPath("spin_raised.png")));
  const COLORREF white = RGB(255, 255, 255), grey = RGB(128, 128, 128),
                 light = RGB(192, 192, 192), black = RGB(0, 0, 0);
  auto px = [&](int x, int y) { return HeadlessSession::ClientPixel(spin, x, y); };
  // Upper half: h = 12, face rows 0..10.
  EXPECT_EQ(px(0, 5), white);
  EXPECT_EQ(px(7, 0), white);
  EXPECT_EQ(px(14, 5), grey);
  EXPECT_EQ(px(7, 11), grey);
  EXPECT_EQ(px(7, 6), black) << "the up triangle is filled";
  EXPECT_EQ(px(3, 4), light) << "the face beside the triangle";
  EXPECT_EQ(px(7, 12), black) << "the middle line";
  // Lower half: face rows 13..23.
  EXPECT_EQ(px(0, 18), white);
  EXPECT_EQ(px(7, 13), white);
  EXPECT_EQ(px(14, 18), grey);
  EXPECT_EQ(px(7, 23), grey);
  EXPECT_EQ(px(7, 17), black) << "the down triangle is filled";
  EXPECT_EQ(px(3, 20), light);

  HDC dc = GetDC(spin);
  DrawSpinUpPressed(dc, 15, 24);
  DrawSpinDownPressed(dc, 15, 24);
  ReleaseDC(spin, dc);
  ASSERT_TRUE(HeadlessSession::Screenshot(parent_, ShotPath("spin_pressed.png")));
  EXPECT_EQ(px(0, 5), grey) << "a pressed half is shadowed top and left";
  EXPECT_EQ(px(7, 0), grey);
  EXPECT_EQ(px(7, 7), black);
  EXPECT_EQ(px(0, 18), grey);
  EXPECT_EQ(px(7, 18), black);
}

// Holding the button: a step at once, then one each 150 ms; moving onto
// the lower half turns the stepping downwards; outside the control the
// steps do nothing, yet the hold goes on until the button is let go.
TEST_F(ControlsTest, SpinAutoRepeatWhileHeld) {
  HWND spin = Spin();
  SendMessage(spin, SPM_SETRANGE, 0, MAKELPARAM(0, 100));
  SendMessage(spin, SPM_SETVALUE, 50, 1);

  struct Step {
    DWORD tick;
    LRESULT valueBefore;
  };
  static std::vector<Step> steps;
  static std::function<void(std::size_t)> onStep;
  static WNDPROC original;
  steps.clear();
  original = reinterpret_cast<WNDPROC>(GetWindowLong(spin, GWL_WNDPROC));
  SetWindowLong(spin, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                  if (m == SPM_STEP) {
                    steps.push_back({GetTickCount(), SendMessage(h, SPM_GETVALUE, 0, 0)});
                    LRESULT r = CallWindowProc(original, h, m, w, l);
                    onStep(steps.size());
                    return r;
                  }
                  return CallWindowProc(original, h, m, w, l);
                }));
  onStep = [&](std::size_t n) {
    if (n == 3) PointAt(spin, 7, 20);           // onto the lower half
    if (n == 5) PointAt(spin, 60, 20);          // off the control
    if (n == 7) session_.MouseUp(spin, 60, 20);  // let go
  };
  DWORD start = GetTickCount();
  session_.MouseDown(spin, 7, 3);
  session_.PumpUntilIdle();

  ASSERT_EQ(steps.size(), 7u);
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].tick - start, 150 * i) << i;
  // Up, up, up (50 -> 53), down, down (-> 51), then nothing outside.
  EXPECT_EQ(steps[1].valueBefore, 51);
  EXPECT_EQ(steps[3].valueBefore, 53);
  EXPECT_EQ(steps[5].valueBefore, 51);
  EXPECT_EQ(SendMessage(spin, SPM_GETVALUE, 0, 0), 51);
  EXPECT_EQ(gNotifications.size(), 5u);
  EXPECT_EQ(GetCapture(), HWND()) << "the capture ends with the hold";
  EXPECT_EQ(HeadlessSession::ClientPixel(spin, 0, 18), RGB(255, 255, 255))
      << "both halves are raised again";
  onStep = nullptr;
}

}  // namespace
