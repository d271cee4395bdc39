// Helpers shared by the dialog manager and the standard controls: parent
// notifications, WM_CTLCOLOR, mnemonic texts, text measuring, the dialog
// font's base units, and the dialog-unit calls of the API.
#include <cstdlib>

#include "gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/user_internal.h"

namespace platform::user {

namespace {

// Turns fonts into the base units that dialog coordinates scale by, and carries the services
// controls use to reach their parent and draw captions. MeasureBaseUnits feeds
// DialogFontBaseUnits, whose result GetDialogBaseUnits packs into a LONG and MapDialogRect scales
// with through MulDivRound. StripMnemonic yields a shown text and an index that belong together:
// DrawMnemonicText takes both, and MnemonicOf reads the character at that index. Apart from the
// system font's units, cached on first use, nothing is kept between calls.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kScreenDpi = 96;

// The average character of the DC's font: the width of the alphabet over
// 52, rounded, and the font's height.
SIZE MeasureBaseUnits(HFONT font) {
  // This default is the answer when no DC can be had, and each half of it stands when its own
  // measurement comes back as zero.
  SIZE base{8, 16};
  HDC dc = GetDC(HWND());
  if (!dc) return base;
  HGDIOBJ old;
  if (font) old = SelectObject(dc, font);
  DWORD extent = GetTextExtent(dc, kAlphabet, 52);
  // Dividing by 26, adding one and halving rounds extent / 52 to nearest: an extent of 390 gives
  // 15, then 16 / 2 = 8 for the exact 7.5.
  if (LOWORD(extent) > 0) base.cx = (LOWORD(extent) / 26 + 1) / 2;
  TEXTMETRIC tm{};
  if (GetTextMetrics(dc, &tm) && tm.tmHeight > 0)
    base.cy = tm.tmHeight;
  else if (HIWORD(extent) > 0)
    base.cy = HIWORD(extent);
  // The caller keeps ownership of the font, so it must leave the DC before the DC is released.
  if (font) SelectObject(dc, old);
  ReleaseDC(HWND(), dc);
  if (base.cx <= 0) base.cx = 1;
  if (base.cy <= 0) base.cy = 1;
  return base;
}

}  // namespace

// The 64-bit product cannot overflow, and adding half of |c| to the magnitude before dividing
// rounds halves outward: for -5 * 1 / 2 it computes (5 + 1) / 2 = 3 and returns -3. A zero divisor
// returns -1.
int MulDivRound(int a, int b, int c) {
  if (c == 0) return -1;
  long long product = static_cast<long long>(a) * b;
  long long half = std::llabs(static_cast<long long>(c)) / 2;
  long long q = (product >= 0) == (c > 0) ? (std::llabs(product) + half) / std::llabs(c)
                                          : -((std::llabs(product) + half) / std::llabs(c));
  return static_cast<int>(q);
}

// A window that no longer exists reads as style 0, so callers can test bits without checking the
// handle first.
DWORD StyleOf(HWND hwnd) {
  Window* w = PeekWindow(hwnd);
  return w ? w->style : 0;
}

// The message is sent, not posted: the parent's handler has run by the time this returns and may
// have destroyed the control, so callers must check before touching it again.
void NotifyParent(HWND control, WORD code) {
  Window* w = PeekWindow(control);
  if (!w || !(w->style & WS_CHILD)) return;
  HWND parent = w->parent;
  WPARAM id = static_cast<WPARAM>(GetDlgCtrlID(control));
  SendMessage(parent, WM_COMMAND, id, MAKELPARAM(control.Value(), code));
}

LRESULT TextControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, HFONT& font) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      font = HFONT(wParam);
      // The font is stored either way; lParam only says whether to repaint now.
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return font.Value();
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

HBRUSH ControlColors(HWND control, HDC dc, WORD kind) {
  // The window colours go in before the parent is asked, so that whatever its handler sets on the
  // DC wins.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  Window* w = PeekWindow(control);
  HWND parent = w && (w->style & WS_CHILD) ? w->parent : HWND();
  LRESULT brush = 0;
  if (parent)
    brush = SendMessage(parent, WM_CTLCOLOR, static_cast<WPARAM>(dc.Value()),
                        MAKELPARAM(control.Value(), kind));
  if (!brush) return gdi::SysColorBrush(COLOR_WINDOW);
  return HBRUSH(static_cast<WORD>(brush));
}

char UpperAnsiChar(char c) {
  auto u = static_cast<unsigned char>(c);
  // In Windows-1252 the accented letters lie 0x20 apart like the ASCII ones, so 0xE9 becomes 0xC9.
  // 0xF7 is the division sign, and 0xFF has its capital elsewhere, so both stay as they are.
  if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
    return static_cast<char>(u - 0x20);
  return c;
}

char LowerAnsiChar(char c) {
  auto u = static_cast<unsigned char>(c);
  // 0xD7 is the multiplication sign and 0xDF has no partner 0x20 above, so neither is changed.
  if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
    return static_cast<char>(u + 0x20);
  return c;
}

std::string StripMnemonic(const std::string& text, int* mnemonicIndex) {
  std::string shown;
  int index = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "&File && &Go" becomes "File & Go" with index 0: later marks are dropped from the text but
    // do not move the index. A "&" at the very end has nothing to mark and is kept as text.
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && index < 0) index = static_cast<int>(shown.size());
    }
    shown += text[i];
  }
  if (mnemonicIndex) *mnemonicIndex = index;
  return shown;
}

char MnemonicOf(const std::string& text) {
  int index;
  std::string shown = StripMnemonic(text, &index);
  return index >= 0 ? UpperAnsiChar(shown[static_cast<std::size_t>(index)]) : 0;
}

int TextWidthIn(HDC dc, const std::string& text) {
  if (text.empty()) return 0;
  return LOWORD(GetTextExtent(dc, text.data(), static_cast<int>(text.size())));
}

int TextHeightIn(HDC dc) {
  int h = HIWORD(GetTextExtent(dc, "X", 1));
  return h > 0 ? h : 16;
}

void DrawMnemonicText(HDC dc, int x, int y, const std::string& shown, int mnemonicIndex) {
  if (!shown.empty()) TextOut(dc, x, y, shown.data(), static_cast<int>(shown.size()));
  if (mnemonicIndex < 0 || mnemonicIndex >= static_cast<int>(shown.size())) return;
  int left = x + TextWidthIn(dc, shown.substr(0, static_cast<std::size_t>(mnemonicIndex)));
  int right = left + TextWidthIn(dc, shown.substr(static_cast<std::size_t>(mnemonicIndex), 1));
  // The underline sits on the last pixel row of the text cell; LineTo leaves out its end point, so
  // it covers left to right - 1.
  int baseline = y + TextHeightIn(dc) - 1;
  HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveTo(dc, left, baseline);
  LineTo(dc, right, baseline);
  // GDI does not delete a pen that is still selected, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(pen);
}

HFONT CreateDialogFont(const std::string& face, int pointSize) {
  if (pointSize <= 0 || face.empty()) return HFONT();
  // A negative height asks for the character height without internal leading; 8 points give 8 * 96
  // / 72 = 10.67, hence -11.
  int height = -MulDivRound(pointSize, kScreenDpi, 72);
  return CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face.c_str());
}

SIZE DialogFontBaseUnits(HFONT font) {
  if (!font) {
    // Measured on the first call only; a template font is measured each time.
    static SIZE system = MeasureBaseUnits(HFONT());
    return system;
  }
  return MeasureBaseUnits(font);
}

}  // namespace platform::user

using namespace platform::user;

LONG GetDialogBaseUnits() {
  SIZE base = DialogFontBaseUnits(HFONT());
  return static_cast<LONG>(MAKELONG(static_cast<WORD>(base.cx), static_cast<WORD>(base.cy)));
}

void MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect) return;
  SIZE base = DialogFontBaseUnits(HFONT());
  // A known dialog scales by its own font's units, others by the system font's.
  if (DialogState* st = FindDialogState(dialog)) base = st->base;
  // Horizontal units are quarters of the base width and vertical ones eighths of its height: with
  // a base of 8 by 16, x = 50 becomes 100 and y = 14 becomes 28.
  rect->left = MulDivRound(rect->left, base.cx, 4);
  rect->right = MulDivRound(rect->right, base.cx, 4);
  rect->top = MulDivRound(rect->top, base.cy, 8);
  rect->bottom = MulDivRound(rect->bottom, base.cy, 8);
}
