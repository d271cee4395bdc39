// The loader's pump, its key table and the progressive display (see
// load_display.h).
#include "store/load_display.h"

#include <algorithm>
#include <initializer_list>

#include "search/result_navigator.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "shell/statusline.h"
#include "store/docformat.h"
#include "store/record_cache.h"
#include "view/colours_zoom.h"
#include "view/docwindow.h"
#include "view/line_draw.h"
#include "view/line_layout.h"

// Keeps the program responsive while a document loads: PumpWhileLoading works through the message
// queue and returns 1 when the load must stop or 0 when it may go on. It peeks at waiting close
// requests and commands before it removes a message, so those that end a load stay queued.
// ResetLoadDisplay starts a display run; DrawLineWhileLoading then expects lines in rising order,
// as gLoadY carries the height from call to call. DrawEndOfDocumentRule measures the lines afresh
// instead.
int DisplayLoadCounter = 0;
// Tells a caller that got 1 from PumpWhileLoading that the window being loaded is gone or no
// longer current. Each pump call clears it first.
BOOL LoadWindowClosing = 0;

// The first matching row wins, and a row with modifier 0 matches whatever else is held, so a key's
// modified row must come first: Shift+F9 finds 2620, but would post 2610 if the plain F9 row stood
// above it.
const std::array<UserKeyEntry, 20> UserKeyTable = {{
    {VK_INSERT, VK_CONTROL, 2200}, {'C', VK_CONTROL, 2200}, {'O', VK_CONTROL, 1200},
    {'P', VK_CONTROL, 1700},       {'R', VK_CONTROL, 7100}, {VK_F1, VK_SHIFT, 8205},
    {VK_F1, 0, 8200},              {VK_F2, VK_CONTROL, 2655}, {VK_F3, VK_SHIFT, 2400},
    {VK_F3, 0, 2440},              {VK_F6, 0, 11111},       {VK_F8, VK_SHIFT, 2630},
    {VK_F8, 0, 2640},              {VK_F9, VK_SHIFT, 2620}, {VK_F9, 0, 2610},
    {VK_HOME, VK_MENU, 2630},      {VK_END, VK_MENU, 2640}, {VK_PRIOR, VK_MENU, 2620},
    {VK_NEXT, VK_MENU, 2610},      {0, 0, 0},
}};

namespace {

constexpr WORD kNextDocument = 2610;
constexpr WORD kPreviousDocument = 2620;
constexpr UINT kEndOfFileText = 17;
constexpr UINT kStartOfFileText = 18;

// The y of the next line below the window's first line position, and the
// top line it was counted from.
int gLoadY = 0;
int gLoadYTop = 0;

// Stop and LetFinish leave the command queued and make the pump return 1 or 0; after Dropped the
// command is already gone and the pump looks again.
enum class Waiting { None, Stop, LetFinish, Dropped };

bool InRange(WORD id, WORD first, WORD last) { return id >= first && id <= last; }

// 2610 and 2620 are not listed because WaitingCommand stops for them only when there is a document
// to go to.
bool StopsTheLoad(WORD id) {
  if (InRange(id, 18250, 18265) || InRange(id, 1931, 1934) || InRange(id, 2695, 2698) ||
      InRange(id, 29873, 29880))
    return true;
  for (WORD stop : {1200, 1300, 1650, 1903, 1905, 1906, 1940, 2301, 2400, 2440, 2655, 2658, 2659,
                    3250, 3300, 3325, 3326, 3650, 7100, 7294, 7296, 8250, 18200, 2630, 2640})
    if (id == stop) return true;
  return false;
}

bool WaitsForTheLoad(WORD id) { return id == 1700 || id == 1901 || id == 1902 || id == 1904; }

bool LinkInsideFile(DWORD pos) { return pos > kChainHeadPos && pos < ChainEndOfData(); }

// A document before the one being loaded: its first record's previous
// link is not the chain head.
bool PreviousDocumentExists() {
  DWORD pos = CurrentRecordPos();
  for (DWORD steps = 0; steps <= ChainWalkLimit() && LinkInsideFile(pos); ++steps) {
    if (!ReadRecordHead(pos)) return false;
    if (RecordProbe.flags & kRecordFirst) return RecordProbe.previous != kChainHeadPos && RecordProbe.previous != 0;
    pos = RecordProbe.previous;
  }
  return false;
}

// A document after it: some record along the next links starts one.
bool NextDocumentExists() {
  // Starts from the current record's next link, as the current record may itself carry
  // kRecordFirst and would pass for a later document.
  if (!ReadRecordHead(CurrentRecordPos())) return false;
  DWORD pos = RecordProbe.next;
  for (DWORD steps = 0; steps <= ChainWalkLimit() && LinkInsideFile(pos); ++steps) {
    if (!ReadRecordHead(pos)) return false;
    if (RecordProbe.flags & kRecordFirst) return true;
    pos = RecordProbe.next;
  }
  return false;
}

// Reports the navigation limit at once and drops the command.
void DropAtLimit(UINT text) {
  MSG msg{};
  // Same window and filter as the peek in WaitingCommand, so this removes the command just
  // examined; left queued, it would be found again on every turn of the pump's loop.
  PeekMessage(&msg, FrameWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE);
  if (gSettings.stopSound) MessageBeep(0);
  char buffer[kStatusMessageSize];
  LoadText(text, buffer, sizeof buffer);
  SetStatusMessage(buffer);
}

Waiting WaitingCommand() {
  MSG msg{};
  if (!FrameWindow || !PeekMessage(&msg, FrameWindow, WM_COMMAND, WM_COMMAND, PM_NOREMOVE))
    return Waiting::None;
  const WORD id = static_cast<WORD>(msg.wParam);
  if (StopsTheLoad(id)) return Waiting::Stop;
  if (WaitsForTheLoad(id)) return Waiting::LetFinish;
  if (id == kPreviousDocument) {
    if (PreviousDocumentExists()) return Waiting::Stop;
    DropAtLimit(kStartOfFileText);
    return Waiting::Dropped;
  }
  if (id == kNextDocument) {
    if (NextDocumentExists()) return Waiting::Stop;
    DropAtLimit(kEndOfFileText);
    return Waiting::Dropped;
  }
  return Waiting::None;
}

bool CloseWaits() {
  MSG msg{};
  // The system uses the low four bits of wParam itself, so they are masked off before the
  // comparison.
  if (PeekMessage(&msg, HWND(), WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE) &&
      (msg.wParam & 0xFFF0) == SC_CLOSE)
    return true;
  if (PeekMessage(&msg, HWND(), WM_MDIDESTROY, WM_MDIDESTROY, PM_NOREMOVE)) return true;
  return PeekMessage(&msg, HWND(), WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) && msg.wParam == VK_TAB &&
         (GetKeyState(VK_CONTROL) & 0x8000);
}

// The order sets priority: a key taken by the result navigator does not reach the key table, and
// one taken there does not reach the MDI accelerators.
void DispatchOne(const MSG& msg) {
  if (ResultNavigator && IsDialogMessage(ResultNavigator, const_cast<MSG*>(&msg))) return;
  if (FrameWindow && TranslateUserKey(FrameWindow, msg)) return;
  if (MdiClient && TranslateMDISysAccel(MdiClient, const_cast<MSG*>(&msg))) return;
  TranslateMessage(&msg);
  DispatchMessage(&msg);
}

int LineHeightFor(HDC dc, int index) { return LineHeightOf(dc, index); }

}  // namespace

int TranslateUserKey(HWND hwnd, const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return 0;
  for (const UserKeyEntry& e : UserKeyTable) {
    if (e.command == 0) break;
    if (msg.wParam != e.key) continue;
    if (e.modifier && !(GetKeyState(e.modifier) & 0x8000)) continue;
    return PostCommand(hwnd, e.command);
  }
  return 0;
}

int PostCommand(HWND hwnd, WORD id) {
  PostMessage(hwnd, WM_COMMAND, id, 0);
  return 1;
}

int PumpWhileLoading() {
  LoadWindowClosing = 0;
  // Taken before any dispatch, since a handler may change CurrentDocWindow.
  const HWND loading = CurrentDocWindow;
  for (;;) {
    if (CloseWaits()) return 1;
    switch (WaitingCommand()) {
      case Waiting::Stop:
        return 1;
      case Waiting::LetFinish:
        return 0;
      case Waiting::Dropped:
        continue;
      case Waiting::None:
        break;
    }
    MSG msg{};
    if (!PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) return 0;
    if (msg.message == WM_QUIT) {
      // The peek removed WM_QUIT, so it is posted again for the outer message loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return 1;
    }
    DispatchOne(msg);
    // The window being loaded was closed, or another one took its place
    // in the current-document globals: the load stops and adds nothing.
    if (loading && (!IsWindow(loading) || CurrentDocWindow != loading)) {
      LoadWindowClosing = 1;
      return 1;
    }
  }
}

void ResetLoadDisplay() {
  ++DisplayLoadCounter;
  gLoadY = 0;
  gLoadYTop = TopLine;
}

void DrawLineWhileLoading(HWND hwnd, const LineBuffer& line, int index) {
  if (!hwnd || !IsWindow(hwnd)) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  HDC dc = GetDC(hwnd);
  if (gLoadYTop != TopLine) {
    // The view was scrolled: the next line stands below the lines from
    // the new top line.
    gLoadYTop = TopLine;
    gLoadY = 0;
    for (int i = TopLine; i < index && gLoadY < client.bottom; ++i) gLoadY += LineHeightFor(dc, i);
  }
  LineBuffer copy = line;
  const int y = gLoadY + TopStripHeight;
  const int height = GetLineHeight(dc, &copy);
  HideCaret(hwnd);
  // The line drawer takes the length of the line it draws from
  // CaretLineLength, as painting hands it over line by line.
  const BYTE keptLength = CaretLineLength;
  CaretLineLength = copy.textLength;
  if (index >= TopLine && y < client.bottom) DrawDisplayLineAt(hwnd, dc, index, y, &copy);
  CaretLineLength = keptLength;
  if (index >= TopLine) gLoadY += height;
  ShowCaret(hwnd);
  ReleaseDC(hwnd, dc);
}

void DrawEndOfDocumentRule(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  HDC dc = GetDC(hwnd);
  int y = TopStripHeight;
  int line = std::max(TopLine, 0);
  for (; line <= LastLine && y < client.bottom; ++line) y += LineHeightFor(dc, line);
  // The loop also ends when the window is full; the mark is drawn only if the lines ran out with
  // room left.
  if (line > LastLine && y < client.bottom) {
    RECT below{client.left, y, client.right, client.bottom};
    SetBkColor(dc, WindowBackgroundColour());
    // With ETO_OPAQUE an empty string just fills the rectangle, clearing what stood below the last
    // line.
    ExtTextOut(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &below, "", 0, nullptr);
    DrawEndMark(dc, y);
  }
  ReleaseDC(hwnd, dc);
}
