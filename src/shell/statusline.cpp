// The status line (see statusline.h). Pane widths come from sample texts
// measured once in the status font; the message pane takes what is left,
// so on a narrow frame its width goes negative and the other panes run off
// the left edge while staying aligned at the right.
#include "shell/statusline.h"

#include <cstdio>
#include <cstring>

#include "search/search_engine.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/record_cache.h"
#include "view/docwindow.h"

// The message text is the one pane content kept between paints: SetStatusMessage sends it to the
// window as WM_PASTE, which copies it here and invalidates the line. The other panes are worked
// out while drawing, by WM_PAINT for the whole line or by WM_COMMAND 1 for the three number panes.
// Both paths need the font and the pane widths that WM_CREATE prepares, and WM_CLOSE deletes that
// font again.
char StatusMessage[kStatusMessageSize] = {};
DWORD CurrentDocNumber = 0;
BOOL DocNumberKnown = 0;
BOOL StatusDocNumbering = 0;

namespace {

constexpr int kPaneCount = 9;
constexpr int kHelpContext = 310;
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kHitRed = RGB(255, 0, 0);

// The texts of the panes and their width samples, with the string ids.
struct PaneSample {
  UINT id;
  const char* text;
  int extra;  // pixels added to the sample's width
};
// Entry i belongs to pane i + 1, because pane 0 has no fixed width. The overwrite text is split
// after its escape since B and E are hex digits and would otherwise be read as part of the
// character code.
constexpr PaneSample kSamples[kPaneCount - 1] = {
    {22833, "Dok 00000 / 00000", 4}, {23297, "S 000", 4}, {23298, "Z 00000", 4},
    {22830, "\xDC" "BER", 4},        {22831, "CAPS", 4},  {22832, "NUM", 4},
    {22834, "FEST", 4},              {22835, "UMBR", 6}};

HFONT gStatusFont;
int gPaneWidth[kPaneCount - 1] = {};
int gStatusHeight = 0;
RECT gClient{};

void Load(UINT id, LPSTR buffer, int size, LPCSTR fallback) { LoadTextOr(id, buffer, size, fallback); }

void ReadyText(LPSTR buffer, int size) { Load(22838, buffer, size, "Fertig..."); }

// IsWindow catches a handle that is still set although its window has been destroyed.
bool HaveDocument() { return CurrentDocWindow && IsWindow(CurrentDocWindow); }

bool ShownDocumentDeleted() {
  return HaveDocument() && CurrentRecord && (CurrentRecordFlags() & kRecordDeleted);
}

int SumOfPaneWidths() {
  int sum = 0;
  for (int w : gPaneWidth) sum += w;
  return sum;
}

void CopyMessage(LPCSTR text) {
  lstrcpyn(StatusMessage, text ? text : "", kStatusMessageSize);
}

void MakeStatusFont(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  // A negative height asks for the character height without internal leading. For 8 points at 96
  // dots per inch, 8 * 96 / 72 gives 10 in integer division, so the height is -10.
  int height = -(8 * GetDeviceCaps(dc, LOGPIXELSY) / 72);
  char face[32];
  Load(22563, face, sizeof face, "ARIAL");
  gStatusFont = CreateFont(height, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, face);
  // The font has to be selected before measuring; otherwise the extents and metrics would be those
  // of the DC's default font.
  HGDIOBJ old = SelectObject(dc, gStatusFont);
  for (int i = 0; i < kPaneCount - 1; ++i) {
    char sample[40];
    Load(kSamples[i].id, sample, sizeof sample, kSamples[i].text);
    gPaneWidth[i] = LOWORD(GetTextExtent(dc, sample, lstrlen(sample))) + kSamples[i].extra;
  }
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  gStatusHeight = tm.tmHeight + tm.tmOverhang + 7;
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
}

// The counter pane: its text, and whether it is the red hit counter.
bool CounterText(LPSTR buffer, int size) {
  buffer[0] = 0;
  // Asking for the text also changes state: without a document window the number is reset, so a
  // stale number cannot show up later.
  if (!HaveDocument()) CurrentDocNumber = 0;
  if (ShownDocumentDeleted()) {
    Load(23295, buffer, size, "Dok gel\xF6scht");
    return false;
  }
  if (!HaveDocument() || !CurrentRecord) return false;
  char label[16], slash[8];
  Load(22837, slash, sizeof slash, " / ");
  // Hits take precedence over the plain counter. CurrentDocNumber is shown against the number of
  // index candidates, for example "Tref. 3 / 17", and the caller paints it in red.
  if (ShownThroughWordIndex()) {
    Load(23381, label, sizeof label, "Tref. ");
    std::snprintf(buffer, size, "%s%lu%s%lu", label, static_cast<unsigned long>(CurrentDocNumber),
                  slash, static_cast<unsigned long>(IndexCandidateCount()));
    // From here on the number no longer counts as a document number, so the "Dok" counter stays
    // empty after the index view until other code sets DocNumberKnown again.
    DocNumberKnown = 0;
    return true;
  }
  if (DocNumberKnown) {
    Load(23296, label, sizeof label, "Dok ");
    std::snprintf(buffer, size, "%s%lu%s%lu", label, static_cast<unsigned long>(CurrentDocNumber),
                  slash, static_cast<unsigned long>(HeaderDword(header_field::kDocCount)));
  }
  return false;
}

void IndicatorText(bool on, UINT id, LPCSTR text, LPSTR buffer, int size) {
  if (on) Load(id, buffer, size, text);
  else Load(22836, buffer, size, "  ");
}

void PaneFrame(HDC dc, const RECT& r, int h) {
  HPEN grey = CreatePen(PS_SOLID, 1, kGrey);
  HPEN white = CreatePen(PS_SOLID, 1, kWhite);
  // Grey on the top and left and white on the bottom and right make the pane look sunken.
  HGDIOBJ old = SelectObject(dc, grey);
  MoveTo(dc, r.left, 4);
  LineTo(dc, r.right, 4);
  MoveTo(dc, r.left, 4);
  LineTo(dc, r.left, h - 1);
  SelectObject(dc, white);
  MoveTo(dc, r.left, h - 2);
  LineTo(dc, r.right, h - 2);
  MoveTo(dc, r.right, 4);
  LineTo(dc, r.right, h - 1);
  // The pens must be out of the DC before they are deleted, because a selected GDI object must not
  // be deleted.
  SelectObject(dc, old);
  DeleteObject(grey);
  DeleteObject(white);
}

void PaneText(HDC dc, int pane, const RECT& r, int h) {
  char text[kStatusMessageSize + 32];
  bool red = pane == 1 ? CounterText(text, sizeof text) : (StatusPaneText(pane, text, sizeof text), false);
  // The clip rectangle lies inside the frame lines, so redrawing a text never damages the frame.
  // RedrawNumberPanes depends on this, as it draws no frames.
  RECT clip{r.left + 1, 5, r.right - 1, h - 3};
  // A normal text as wide as its sample w starts at left + 1 in a pane of w + 4. The word-wrap
  // text starts at left + 4, and its pane has 6 extra pixels, so it ends at left + w + 4, just
  // inside the clip edge at left + w + 5.
  int x = (pane == 8 || red) ? r.left + 4 : r.left + 1;
  SetTextColor(dc, red ? kHitRed : GetSysColor(COLOR_BTNTEXT));
  // ETO_OPAQUE fills the clip rectangle with the background colour in the same call. That wipes
  // out a longer old text, which is why the callers can invalidate without erasing.
  ExtTextOut(dc, x, 5, ETO_OPAQUE | ETO_CLIPPED, &clip, text, lstrlen(text), nullptr);
}

void PaintStatusLine(HWND hwnd) {
  // The lock key states are refreshed before any pane is drawn, since the CAPS and NUM panes read
  // them from shared variables.
  UpdateLockKeyStates();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  if (ps.fErase) FillRect(dc, &client, face);
  DeleteObject(face);
  int h = gStatusHeight + 1;
  HPEN pens[3] = {CreatePen(PS_SOLID, 1, kBlack), CreatePen(PS_SOLID, 1, kGrey),
                  CreatePen(PS_SOLID, 1, kWhite)};
  HGDIOBJ oldPen = SelectObject(dc, pens[0]);
  for (int y = 0; y < 3; ++y) {
    SelectObject(dc, pens[y]);
    MoveTo(dc, 0, y);
    LineTo(dc, client.right, y);
  }
  SelectObject(dc, oldPen);
  for (HPEN p : pens) DeleteObject(p);
  HGDIOBJ oldFont = SelectObject(dc, gStatusFont);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  StatusPaneLayout layout = StatusPanesFor(client.right);
  for (int pane = 0; pane < kPaneCount; ++pane) {
    const RECT& r = layout.panes[pane];
    // On a narrow frame the message pane has no width left and is skipped. The other panes are
    // still drawn, and the window clips what lies beyond its left edge.
    if (r.right <= r.left && pane == 0) continue;
    PaneFrame(dc, r, h);
    PaneText(dc, pane, r, h);
  }
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

// WM_COMMAND 1: the counter, column and line texts at once, without frames.
void RedrawNumberPanes(HWND hwnd) {
  // This draws straight into the window without waiting for WM_PAINT, so the font and background
  // colour have to be set up here as well.
  HDC dc = GetDC(hwnd);
  HGDIOBJ oldFont = SelectObject(dc, gStatusFont);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  RECT client;
  GetClientRect(hwnd, &client);
  StatusPaneLayout layout = StatusPanesFor(client.right);
  for (int pane = 1; pane <= 3; ++pane) PaneText(dc, pane, layout.panes[pane], gStatusHeight + 1);
  SelectObject(dc, oldFont);
  ReleaseDC(hwnd, dc);
}

void OnMenuSelect(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  WORD flags = LOWORD(lParam);
  // Flags of 0xFFFF with a zero high word report that the menu was closed. In that case, and for
  // an item that opens a submenu, the present message stays.
  bool closing = flags == 0xFFFF && HIWORD(lParam) == 0;
  if (closing || (flags & MF_POPUP)) return;
  char hint[kStatusMessageSize];
  // The command id doubles as the string id of its hint. An item without a string clears the pane,
  // so that the hint of the previous item does not linger.
  if (LoadString(ProgramInstanceHandle, static_cast<UINT>(wParam), hint, sizeof hint) <= 0)
    hint[0] = 0;
  CopyMessage(hint);
  InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace

StatusPaneLayout StatusPanesFor(int width) {
  StatusPaneLayout layout{};
  // The 33 pixels are the left margin of 5, the gap of 5 after the message, seven gaps of 3 and a
  // right margin of 2. With a width of 640 and a sum of 300, the message pane is 307 wide from 5
  // to 312, pane 1 starts at 317 and the last pane ends at 638.
  int messageWidth = width - (SumOfPaneWidths() + 33);
  int left = 5;
  int h = gStatusHeight + 1;
  layout.panes[0] = RECT{left, 4, left + messageWidth, h - 1};
  left = left + messageWidth + 5;
  for (int i = 1; i < kPaneCount; ++i) {
    layout.panes[i] = RECT{left, 4, left + gPaneWidth[i - 1], h - 1};
    left = layout.panes[i].right + 3;
  }
  return layout;
}

void StatusPaneText(int pane, LPSTR buffer, int size) {
  buffer[0] = 0;
  char label[16];
  switch (pane) {
    case 0:
      lstrcpyn(buffer, StatusMessage, size);
      break;
    case 1:
      CounterText(buffer, size);
      break;
    case 2:
      if (!HaveDocument()) break;
      Load(23220, label, sizeof label, "S ");
      std::snprintf(buffer, size, "%s%d", label, CaretColumn + 1);
      break;
    case 3:
      if (!HaveDocument()) break;
      Load(23213, label, sizeof label, "Z ");
      std::snprintf(buffer, size, "%s%d", label, CaretLine + 1);
      break;
    case 4:
      IndicatorText(InsertMode == 0, 22830, "\xDC" "BER", buffer, size);
      break;
    case 5:
      IndicatorText(StatusCapsLock != 0, 22831, "CAPS", buffer, size);
      break;
    case 6:
      IndicatorText(StatusNumLock != 0, 22832, "NUM", buffer, size);
      break;
    case 7:
      // No command of this program enters the fixed data-entry mode.
      IndicatorText(false, 22834, "FEST", buffer, size);
      break;
    case 8:
      IndicatorText(gSettings.wordWrap != 0, 22835, "UMBR", buffer, size);
      break;
    default:
      break;
  }
}

void SetStatusMessage(LPCSTR text) {
  if (StatusLineWindow && IsWindow(StatusLineWindow)) {
    char copy[kStatusMessageSize];
    // A null text becomes an empty string here, so lParam is not 0 and the window clears the pane
    // instead of ignoring the message.
    lstrcpyn(copy, text ? text : "", sizeof copy);
    // SendMessage returns only after the window has handled the text, so the local buffer lives
    // long enough; a posted message would find it gone.
    SendMessage(StatusLineWindow, WM_PASTE, 0, reinterpret_cast<LPARAM>(copy));
    return;
  }
  // Without a window the text is only stored, and WM_CREATE later replaces it with the ready text.
  CopyMessage(text);
}

void ShowReadyMessage() {
  char ready[64];
  ReadyText(ready, sizeof ready);
  SetStatusMessage(ready);
}

void RefreshStatusLine() {
  if (StatusLineWindow && IsWindow(StatusLineWindow))
    SendMessage(StatusLineWindow, WM_COMMAND, 1, 0);
}

void ShowModeMessage() {
  char text[kStatusMessageSize];
  // Being edited elsewhere outranks being deleted when both apply.
  if (HaveDocument() && DocumentBusyElsewhere) {
    Load(32007, text, sizeof text, "Dokument wird von anderer Station bearbeitet.");
    SetStatusMessage(text);
  } else if (ShownDocumentDeleted()) {
    Load(44, text, sizeof text, "GEL\xD6SCHT");
    SetStatusMessage(text);
  } else {
    ShowReadyMessage();
  }
}

int StatusLineHeight() { return gStatusFont ? gStatusHeight : 0; }

LRESULT STATLINECHILDWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      char ready[64];
      ReadyText(ready, sizeof ready);
      CopyMessage(ready);
      MakeStatusFont(hwnd);
      return 0;
    }
    case WM_SIZE:
      GetClientRect(hwnd, &gClient);
      return 0;
    case WM_PAINT:
      PaintStatusLine(hwnd);
      return 0;
    case WM_PASTE:
      // A paste without a text (lParam 0) is not a message.
      if (!lParam) return 0;
      CopyMessage(reinterpret_cast<LPCSTR>(lParam));
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_COMMAND:
      if (wParam == 1) RedrawNumberPanes(hwnd);
      return 0;
    case WM_MENUSELECT:
      OnMenuSelect(hwnd, wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN:
      if (HelpMode) EndHelpModeWithHelp(kHelpContext);
      return 0;
    case WM_CLOSE:
      if (gStatusFont) DeleteObject(gStatusFont);
      gStatusFont = HFONT();
      gStatusHeight = 0;
      // Clearing the handle before DestroyWindow makes SetStatusMessage and RefreshStatusLine stop
      // sending to this window.
      if (StatusLineWindow == hwnd) StatusLineWindow = HWND();
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}
