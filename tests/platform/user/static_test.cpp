// Tests of the static control: clicks pass through it, rectangles and
// frames in their colours, the style bit that turns a filled rectangle
// into a text, text alignment, mnemonics of labels and group boxes, and
// icons.
#include "dialog_test_support.h"

namespace {

using namespace dlgtest;
using support::HeadlessSession;

// Checks how static controls paint and react inside a modeless dialog. The fixture creates the
// STATICS dialog under the frame window, and tests reach its controls by number through Item().
// Painting is judged by reading pixels back and comparing them with system colours, so a change
// must be invalidated and pumped, or updated directly, before pixels are read. Messages are
// observed through the shared dialog log, whose react hook can also answer them.
class StaticTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    dialog_ = CreateDialog(Inst(), "STATICS", frame_, RecordingDialogProc);
    ASSERT_TRUE(dialog_);
    Log().endOn.clear();
    PumpModeless(dialog_);
  }
  HWND Item(int id) { return GetDlgItem(dialog_, id); }
  // The columns of the control's client area that hold a pixel other than
  // the background.
  std::pair<int, int> InkColumns(int id) {
    HWND s = Item(id);
    RECT r;
    GetClientRect(s, &r);
    COLORREF background = GetSysColor(COLOR_WINDOW);
    // Both stay -1 when every pixel has the background colour, so callers check the first column
    // before they use the pair.
    int first = -1, last = -1;
    for (int x = 0; x < r.right; ++x)
      for (int y = 0; y < r.bottom; ++y)
        if (HeadlessSession::ClientPixel(s, x, y) != background) {
          if (first < 0) first = x;
          last = x;
          // One differing pixel settles a column; this leaves only the inner loop.
          break;
        }
    return {first, last};
  }

  HWND dialog_;
};

TEST_F(StaticTest, ClicksGoThroughToTheDialog) {
  EXPECT_EQ(SendMessage(Item(501), WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  // Drops the messages of the dialog's creation, so that a WM_LBUTTONDOWN found below comes from
  // this click.
  Log().messages.clear();
  session_.Click(Item(501), 3, 3);
  PumpModeless(dialog_);
  EXPECT_NE(std::find(Log().messages.begin(), Log().messages.end(), WM_LBUTTONDOWN),
            Log().messages.end());
  EXPECT_NE(GetFocus(), Item(501));
}

TEST_F(StaticTest, RectanglesAndFramesUseTheirColours) {
  RECT r;
  GetClientRect(Item(504), &r);
  COLORREF frameColour = GetSysColor(COLOR_WINDOWFRAME);
  // Control 504 is filled, so its centre has the frame colour; 505 is only a frame, coloured at
  // the corner but not in the centre.
  EXPECT_EQ(HeadlessSession::ClientPixel(Item(504), r.right / 2, r.bottom / 2), frameColour);
  EXPECT_EQ(HeadlessSession::ClientPixel(Item(505), 0, 0), frameColour);
  EXPECT_EQ(HeadlessSession::ClientPixel(Item(505), r.right / 2, r.bottom / 2),
            GetSysColor(COLOR_WINDOW));
}

TEST_F(StaticTest, ClearingStyleBitTwoTurnsAFilledRectangleIntoText) {
  HWND marker = Item(504);
  SetWindowText(marker, "00120 00045");
  LONG_PTR style = GetWindowLong(marker, GWL_STYLE);
  // The type is a number in the low style bits: 4 is SS_BLACKRECT, and clearing that bit leaves 0,
  // which is SS_LEFT.
  SetWindowLong(marker, GWL_STYLE, style & ~LONG_PTR{4});
  EXPECT_EQ(GetWindowLong(marker, GWL_STYLE) & SS_TYPEMASK, SS_LEFT);
  InvalidateRect(marker, nullptr, TRUE);
  PumpModeless(dialog_);
  RECT r;
  GetClientRect(marker, &r);
  // The bottom right corner lies away from left-aligned text, so the frame colour there would mean
  // that the rectangle is still being filled.
  EXPECT_NE(HeadlessSession::ClientPixel(marker, r.right - 1, r.bottom - 1),
            GetSysColor(COLOR_WINDOWFRAME));
  char text[24];
  GetWindowText(marker, text, sizeof text);
  EXPECT_STREQ(text, "00120 00045");
}

TEST_F(StaticTest, TextIsPlacedByItsAlignment) {
  RECT r;
  GetClientRect(Item(501), &r);
  // The width measured on 501 is used for 502 and 503 too, so the three controls must be equally
  // wide in the dialog.
  auto [leftFirst, leftLast] = InkColumns(501);
  auto [rightFirst, rightLast] = InkColumns(502);
  auto [centreFirst, centreLast] = InkColumns(503);
  ASSERT_GE(leftFirst, 0);
  ASSERT_GE(rightFirst, 0);
  ASSERT_GE(centreFirst, 0);
  EXPECT_LT(leftFirst, 3);
  EXPECT_LT(leftLast, r.right / 2);
  EXPECT_GT(rightFirst, r.right / 2);
  EXPECT_GE(rightLast, r.right - 3);
  // Centred ink leaves equal margins, so first plus last comes close to the width: columns 30 to
  // 69 of 100 add up to 99.
  EXPECT_NEAR(centreFirst + centreLast, r.right, 4);
}

TEST_F(StaticTest, MnemonicsOfLabelsAndGroupBoxesFocusTheNextControl) {
  // Without a focus at the start, finding it on 508 afterwards shows that the mnemonic put it
  // there.
  SetFocus(HWND());
  session_.KeyCombo({VK_MENU}, 'G');
  PumpModeless(dialog_);
  EXPECT_EQ(IdOf(GetFocus()), 508);
  // SS_NOPREFIX: "&&" stays as it is and gives no mnemonic.
  char text[32];
  GetWindowText(Item(503), text, sizeof text);
  EXPECT_STREQ(text, "A&&B ohne");
  SetFocus(Item(508));
  session_.KeyCombo({VK_MENU}, 'B');
  PumpModeless(dialog_);
  EXPECT_EQ(IdOf(GetFocus()), 508);
}

TEST_F(StaticTest, ParentChoosesTheColoursThroughCtlColor) {
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  std::vector<std::pair<int, WORD>> asked;
  // WM_CTLCOLOR carries the device context in wParam, the control's handle in the low word of
  // lParam and the kind of control in the high word. Every request is noted, but only the one for
  // 501 is answered with a colour and a brush.
  Log().react = [&](HWND, UINT m, WPARAM w, LPARAM l, BOOL& r) {
    if (m != WM_CTLCOLOR) return false;
    HWND control(LOWORD(static_cast<std::uintptr_t>(l)));
    asked.emplace_back(GetDlgCtrlID(control), HIWORD(static_cast<std::uintptr_t>(l)));
    if (GetDlgCtrlID(control) != 501) return false;
    SetTextColor(HDC(w), RGB(255, 0, 0));
    r = static_cast<BOOL>(yellow.Value());
    return true;
  };
  InvalidateRect(Item(501), nullptr, TRUE);
  InvalidateRect(Item(508), nullptr, TRUE);
  PumpModeless(dialog_);
  RECT r;
  GetClientRect(Item(501), &r);
  // The corner is free of text, so it shows the brush that the parent returned.
  EXPECT_EQ(HeadlessSession::ClientPixel(Item(501), r.right - 1, r.bottom - 1), RGB(255, 255, 0));
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(501, CTLCOLOR_STATIC)),
            asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(508, CTLCOLOR_EDIT)), asked.end());
  // The hook holds references to asked and yellow, so it has to go before the brush is deleted and
  // these locals end.
  Log().react = nullptr;
  DeleteObject(yellow);
}

TEST_F(StaticTest, APopupStaticShowsCentredText) {
  HWND popup = CreateWindow("static", "Bitte warten", WS_POPUP | WS_BORDER | SS_CENTER | WS_VISIBLE,
                            100, 100, 200, 30, frame_, HMENU(), HINSTANCE(), nullptr);
  ASSERT_TRUE(popup);
  UpdateWindow(popup);
  RECT r;
  GetClientRect(popup, &r);
  // The same scan as InkColumns, which takes the number of a dialog control and so cannot serve
  // this popup.
  int first = -1, last = -1;
  for (int x = 0; x < r.right; ++x)
    for (int y = 0; y < r.bottom; ++y)
      if (HeadlessSession::ClientPixel(popup, x, y) != GetSysColor(COLOR_WINDOW)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  ASSERT_GE(first, 0);
  EXPECT_NEAR(first + last, r.right, 4);
  DestroyWindow(popup);
}

TEST_F(StaticTest, IconStaticTakesTheIconSize) {
  HWND icon = Item(506);
  EXPECT_TRUE(SendMessage(icon, STM_GETICON, 0, 0));
  RECT r;
  GetClientRect(icon, &r);
  // The client area has to match the system's icon size exactly, in both directions.
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYICON));
}

}  // namespace
