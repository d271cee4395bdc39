// The "static" control: text (left, centred, right, wrapped at words and
// at "\n"; "&" marks a mnemonic unless SS_NOPREFIX), filled rectangles and
// frames in the window-frame, desktop and window colours, and icons. The
// kind is read from the style at every paint, so a program may turn a
// rectangle into a text by changing the style bits. Statics are
// transparent to the mouse (HTTRANSPARENT) and take no focus.
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "gdi.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/user_internal.h"

namespace platform::user {

namespace {

// Paints a control that has no input of its own and keeps its icon and font in gStatics, keyed by
// window handle; the text and the style stay in the window object. WM_CREATE makes the map entry
// and, for an icon, loads it and sizes the window, and WM_NCDESTROY erases the entry. StaticProc
// sends WM_PAINT to Paint, which selects the font and hands over to the text, shape or icon
// painter. Text goes through WrapText, which only measures, before PaintText draws the pieces it
// returns.
constexpr char kStaticClass[] = "static";

struct StaticState {
  HICON icon;
  HFONT font;
};

std::unordered_map<WORD, StaticState> gStatics;

// A half-open piece of the text given to WrapText, as offsets and not a copy, so PaintText can
// still compare them with the position of the mnemonic.
struct LinePiece {
  std::size_t start;
  std::size_t length;
};

// Breaks `text` into lines no wider than `width` (at blanks; a word wider
// than the line stays whole) and at every "\n".
std::vector<LinePiece> WrapText(HDC dc, const std::string& text, int width, bool wrap) {
  // An empty text gives one empty line, and "a\n" gives two, {0,1} and {2,0}, because the loop
  // also runs with lineStart at the very end of the text.
  std::vector<LinePiece> lines;
  std::size_t lineStart = 0;
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t hard = text.find('\n', lineStart);
    std::size_t paragraphEnd = hard == std::string::npos ? text.size() : hard;
    std::size_t end = paragraphEnd;
    if (wrap) {
      // `fit` is the end of the last word that still fits. With "one two three" and room for "one
      // two", it moves to 3, then 7; measuring up to 13 is too wide, so the pieces are {0,7} and
      // {8,5}.
      std::size_t fit = lineStart;
      std::size_t pos = lineStart;
      while (pos < paragraphEnd) {
        std::size_t blank = text.find(' ', pos);
        std::size_t wordEnd =
            blank == std::string::npos || blank > paragraphEnd ? paragraphEnd : blank;
        // The width is tested only once a word has been accepted. Without that condition an
        // overlong first word would never be taken.
        if (fit > lineStart && TextWidthIn(dc, text.substr(lineStart, wordEnd - lineStart)) > width)
          break;
        fit = wordEnd;
        pos = wordEnd + 1;
      }
      if (fit > lineStart && fit < paragraphEnd) end = fit;
    }
    std::size_t length = end - lineStart;
    // Drops the "\r" of a "\r\n" pair, so that it is neither measured for alignment nor drawn.
    if (length > 0 && text[lineStart + length - 1] == '\r') --length;
    lines.push_back({lineStart, length});
    if (end >= text.size()) break;
    // Steps over the one character that ended the line, a blank or a "\n".
    lineStart = end + 1;
    i = lineStart;
  }
  return lines;
}

void PaintText(HWND hwnd, HDC dc, const RECT& client, DWORD style) {
  HBRUSH brush = ControlColors(hwnd, dc, CTLCOLOR_STATIC);
  FillRect(dc, &client, brush);
  // The window is looked up after the call to ControlColors, not before, since a pointer may not
  // outlive a message sent to a program.
  Window* w = PeekWindow(hwnd);
  if (!w) return;
  int mnemonic = -1;
  std::string shown = (style & SS_NOPREFIX) ? w->text : StripMnemonic(w->text, &mnemonic);
  DWORD kind = style & SS_TYPEMASK;
  bool wrap = kind != SS_SIMPLE && kind != SS_LEFTNOWORDWRAP;
  int width = client.right - client.left;
  int height = TextHeightIn(dc);
  SetBkMode(dc, TRANSPARENT);
  // Comes after ControlColors so that grey replaces whatever text colour was chosen there.
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  int y = client.top;
  for (const LinePiece& line : WrapText(dc, shown, width, wrap)) {
    // Tests the top of the line, so a last line that fits only in part is still drawn.
    if (y >= client.bottom) break;
    std::string piece = shown.substr(line.start, line.length);
    int x = client.left;
    int pieceWidth = TextWidthIn(dc, piece);
    // In a client 100 wide, a piece of 60 starts at 20 when centred and at 40 when right-aligned.
    // A piece wider than the client gets a negative offset and starts left of it.
    if (kind == SS_CENTER) x += (width - pieceWidth) / 2;
    if (kind == SS_RIGHT) x += width - pieceWidth;
    // Turns the position in the whole text into one within this line: mnemonic 9 in a line
    // starting at 8 underlines character 1. Other lines get -1, which means no underline.
    int underline = mnemonic >= static_cast<int>(line.start) &&
                            mnemonic < static_cast<int>(line.start + line.length)
                        ? mnemonic - static_cast<int>(line.start)
                        : -1;
    DrawMnemonicText(dc, x, y, piece, underline);
    y += height;
  }
}

// Relies on Paint to pass a rectangle or frame kind. The black kinds keep the initial window-frame
// colour, and the frame styles are numbered after the rectangle styles, so one comparison
// separates the two.
void PaintShape(HDC dc, const RECT& client, DWORD kind) {
  int colorIndex = COLOR_WINDOWFRAME;
  if (kind == SS_GRAYRECT || kind == SS_GRAYFRAME) colorIndex = COLOR_BACKGROUND;
  if (kind == SS_WHITERECT || kind == SS_WHITEFRAME) colorIndex = COLOR_WINDOW;
  HBRUSH brush = CreateSolidBrush(GetSysColor(colorIndex));
  if (kind >= SS_BLACKFRAME)
    FrameRect(dc, &client, brush);
  else
    FillRect(dc, &client, brush);
  DeleteObject(brush);
}

void PaintIcon(HWND hwnd, HDC dc, const RECT& client) {
  // The background is filled before the test for an icon, so a control whose icon was taken away
  // still clears its area.
  FillRect(dc, &client, ControlColors(hwnd, dc, CTLCOLOR_STATIC));
  if (!gStatics[hwnd.Value()].icon) return;
  RECT r{client.left, client.top, client.left + GetSystemMetrics(SM_CXICON),
         client.top + GetSystemMetrics(SM_CYICON)};
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &r, face);
  DeleteObject(face);
  HBRUSH ink = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(dc, &r, ink);
  DeleteObject(ink);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) {
    RECT client;
    GetClientRect(hwnd, &client);
    DWORD style = StyleOf(hwnd);
    DWORD kind = style & SS_TYPEMASK;
    // The font is read once, so the same handle decides both the selection here and the restoring
    // below, even if a handler changes the font during the paint.
    HFONT font = gStatics[hwnd.Value()].font;
    HGDIOBJ oldFont;
    if (font) oldFont = SelectObject(dc, font);
    if (kind == SS_ICON)
      PaintIcon(hwnd, dc, client);
    else if (kind >= SS_BLACKRECT && kind <= SS_WHITEFRAME)
      PaintShape(dc, client, kind);
    else if (kind != SS_USERITEM)
      PaintText(hwnd, dc, client, style);
    // Asking for colours can run program code that destroys the window, so the old font goes back
    // only while the window exists.
    if (font && IsWindow(hwnd)) SelectObject(dc, oldFont);
  }
  EndPaint(hwnd, &ps);
}

// The icon a template names: "#32515" is the number 32515.
HICON LoadNamedIcon(HINSTANCE instance, const std::string& name) {
  if (name.empty()) return HICON();
  if (name[0] == '#') {
    // "#0", "#abc" and "#70000" give no number from 1 to 65535 and are looked up as ordinary names
    // instead.
    unsigned long id = std::strtoul(name.c_str() + 1, nullptr, 10);
    if (id > 0 && id < 0x10000) return LoadIcon(instance, NOCTIL_INTRESOURCE(id));
  }
  return LoadIcon(instance, name.c_str());
}

LRESULT OnCreate(HWND hwnd, const CREATESTRUCT* cs) {
  // Overwrites any entry already stored under this handle value, so the control starts without
  // icon or font.
  gStatics[hwnd.Value()] = StaticState{};
  if ((StyleOf(hwnd) & SS_TYPEMASK) == SS_ICON && cs) {
    std::string name = cs->lpszName ? cs->lpszName : "";
    gStatics[hwnd.Value()].icon = LoadNamedIcon(cs->hInstance, name);
    // An icon control takes the icon size whatever size it was created with, even when no icon was
    // found. SWP_NOMOVE makes the zero position count for nothing.
    SetWindowPos(hwnd, HWND(), 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 0;
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
    case WM_NCDESTROY:
      gStatics.erase(hwnd.Value());
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_SETFONT:
    case WM_GETFONT:
      return TextControlMessage(hwnd, message, wParam, lParam, gStatics[hwnd.Value()].font);
    case STM_SETICON: {
      // The previous icon is returned, not destroyed, so its fate is up to the sender.
      HICON old = gStatics[hwnd.Value()].icon;
      gStatics[hwnd.Value()].icon = HICON(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old.Value();
    }
    case STM_GETICON:
      return gStatics[hwnd.Value()].icon.Value();
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterStaticClass() {
  // Makes repeated calls harmless: RegisterClass would log a line and fail for a name that exists.
  if (FindClass(kStaticClass, HINSTANCE())) return;
  RegisterControlClass(kStaticClass, StaticProc, 0, IDC_ARROW);
}

}  // namespace platform::user
