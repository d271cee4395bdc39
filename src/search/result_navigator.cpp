// The search's floating window: while the search runs it shows a meter
// and a Cancel button and lets messages through between documents; once
// the first match is shown it is the result navigator, stepping to the
// next and previous matching documents and through the hits of the shown
// one. It casts a drop shadow drawn by two companion windows.
//
// The navigator's texts are German, as the program's other texts are.
#include "search/result_navigator.h"

#include <cstdio>

#include "querydlg/query_dialogs.h"
#include "search/engine_internal.h"
#include "shell/frame.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "shell/small_caption.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/record_cache.h"

// Runs one window through two phases that share ResultNavigator, CurrentHit and PumpStopped.
// OpenRetrieveWindow disables the frame and creates the window, SearchProgressTick then moves the
// meter and handles waiting messages, and ShowNavigatorResting enables the buttons once there is a
// document to step from. Clicks and keys arrive in OnNavigatorCommand as WM_COMMAND, which steps
// through documents or hits, or cancels. OnDestroy clears the handles, so the helpers look
// children up through ResultNavigator at each call and do nothing once it is null.
HWND ResultNavigator;
HWND ResultNavigatorShadow;
WORD SearchStopFlag = 0;
// Zero-based index into HitList of the hit last stepped to. It may be stale after a document
// change until FirstDocumentHit resets it, so MoveCaretToHit checks it against the count.
WORD CurrentHit = 0;

namespace {

constexpr char kNavigatorClass[] = "NX_Ret";
constexpr char kShadowClass[] = "ShadowWClass";
constexpr char kMeterClass[] = "NX Meter";
constexpr char kIndexTitle[] = "Noctil Index";
constexpr int kNavigatorWidth = 300;
constexpr int kNavigatorHeight = 53;
constexpr int kShadowWidth = 8;

enum : WORD {
  // Equal to IDCANCEL, so the Escape key that IsDialogMessage translates arrives as the same
  // command as a click on the button.
  kIdCancel = 2,
  kIdMeter = 100,
  kIdHitForward = 101,
  kIdHitBack = 102,
  kIdNext = 200,
  kIdPrevious = 300,
};

// Calls of SearchProgressTick since the last meter update.
WORD ProgressTick = 0;
WORD ProgressStep = 250;
// Ends PumpMessages, even in the middle of its loop, and turns later ticks into mere counting.
// Only OpenRetrieveWindow clears it.
BOOL PumpStopped = 0;
HWND SecondShadow;
HFONT ButtonFont;

HWND Child(WORD id) {
  return ResultNavigator ? GetDlgItem(ResultNavigator, id) : HWND();
}

void EnableChild(WORD id, BOOL enable) {
  if (HWND h = Child(id)) EnableWindow(h, enable);
}

void SetMeterPosition(DWORD value) {
  if (HWND meter = Child(kIdMeter)) SendMessage(meter, WM_USER + 2, static_cast<WPARAM>(value), 0);
}

void EnableFrame(BOOL enable) {
  if (FrameWindow) EnableWindow(FrameWindow, enable);
}

// Hides both shadows before reading the new position, so a minimised navigator leaves none behind.
// With the window at 100,50 and 300 by 53 in size, the right shadow starts at 400,58 and the
// bottom one at 108,103; both end at 408,111 and so meet in the corner. SWP_NOACTIVATE keeps the
// focus where it is.
void PlaceShadows() {
  if (!ResultNavigator) return;
  if (ResultNavigatorShadow) ShowWindow(ResultNavigatorShadow, SW_HIDE);
  if (SecondShadow) ShowWindow(SecondShadow, SW_HIDE);
  if (IsIconic(ResultNavigator)) return;
  RECT r;
  GetWindowRect(ResultNavigator, &r);
  if (ResultNavigatorShadow) {
    SetWindowPos(ResultNavigatorShadow, HWND(), r.right, r.top + kShadowWidth, kShadowWidth,
                 r.bottom - r.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  if (SecondShadow) {
    SetWindowPos(SecondShadow, HWND(), r.left + kShadowWidth, r.bottom, r.right - r.left,
                 kShadowWidth, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
}

void MoveCaretToHit(WORD index) {
  if (index >= HitList.count) return;
  // Only the low byte of the stored column is the caret column.
  SearchWindow.updateCaret(HitList.hits[index].line, HitList.hits[index].column & 0xFF);
}

// Advances until the view scrolls, so hits already visible together are passed in one click.
// Stepping past the last hit wraps to the first and stops there: with 3 hits and CurrentHit 2, the
// index becomes 3 and is set to 0. The loop bound ends the search for a scroll after one round.
void StepHitsForward() {
  EnableFrame(TRUE);
  if (HitList.count == 0) return;
  const int top = SearchWindow.topLine();
  for (WORD i = 0; i < HitList.count; ++i) {
    ++CurrentHit;
    if (CurrentHit >= HitList.count) {
      CurrentHit = 0;
      MoveCaretToHit(CurrentHit);
      break;
    }
    MoveCaretToHit(CurrentHit);
    if (SearchWindow.topLine() != top) break;
  }
  SearchWindow.invalidate();
}

// The counterpart of StepHitsForward, but without wrapping: at the first hit it stays there.
void StepHitsBack() {
  EnableFrame(TRUE);
  if (HitList.count == 0) return;
  const int top = SearchWindow.topLine();
  for (WORD i = 0; i < HitList.count; ++i) {
    if (CurrentHit == 0) break;
    --CurrentHit;
    MoveCaretToHit(CurrentHit);
    if (SearchWindow.topLine() != top) break;
  }
  // Needed when CurrentHit was 0 on entry: the loop then left without placing the caret, which may
  // have been moved elsewhere since.
  MoveCaretToHit(CurrentHit);
  SearchWindow.invalidate();
}

// "Naechste >>" and "<< Vorige": one step through the matching documents.
void StepDocuments(bool forward) {
  SearchRunning = 1;
  EnableFrame(FALSE);
  // The focus has to leave the step buttons before they are disabled, as a disabled window gets no
  // keyboard input. The hit-back button is the one step button left enabled here.
  if (HWND h = Child(kIdHitBack)) SetFocus(h);
  EnableChild(kIdNext, FALSE);
  EnableChild(kIdPrevious, FALSE);
  EnableChild(kIdHitForward, FALSE);
  const int shown = forward ? RetrieveNextDocument() : RetrievePreviousDocument();
  EnableFrame(TRUE);
  SearchRunning = 0;
  // Puts CurrentHit back to 0 for the new document; the index still belongs to the previous one
  // until then.
  FirstDocumentHit();
  EnableChild(kIdNext, TRUE);
  EnableChild(kIdPrevious, TRUE);
  EnableChild(kIdHitForward, TRUE);
  // When a forward step ran out of documents, the meter goes to the full document count instead of
  // stopping at the last document read.
  SetMeterPosition(forward && SearchEnded ? HeaderDword(229) : CurrentDocNumber);
  if (ResultNavigator) {
    ShowWindow(ResultNavigator, SW_SHOW);
    SetFocus(ResultNavigator);
    if (HWND h = Child(forward ? kIdNext : kIdPrevious)) SetFocus(h);
  }
  if (HitList.count) MoveCaretToHit(CurrentHit);
  SearchWindow.invalidate();
  if (shown) ShowDocumentHitCount();
}

void CancelSearch() {
  // The position has to be saved first, because EndSearchProgress below may already destroy the
  // window.
  if (ResultNavigator) {
    RECT r;
    GetWindowRect(ResultNavigator, &r);
    gSettings.searchStatusPosX = r.left;
    gSettings.searchStatusPosY = r.top;
  }
  CloseWorkFiles();
  UserBreak = 1;
  EndSearchProgress();
  if (MultiFileSearch) { MultiFileSearch = 0; EndMultiFileSearch(); }
  ShowReadyMessage();
  HypertextSearchFlag = 0;
  EnableFrame(TRUE);
  // Tested again since the window may be gone by now, in which case OnDestroy has cleared the
  // handle. The shadow goes first, as it is owned by the navigator and would be destroyed along
  // with it.
  if (ResultNavigator) {
    if (ResultNavigatorShadow && IsWindow(ResultNavigatorShadow)) DestroyWindow(ResultNavigatorShadow);
    ResultNavigatorShadow = HWND();
    if (IsWindow(ResultNavigator)) DestroyWindow(ResultNavigator);
    ResultNavigator = HWND();
  }
}

void OnNavigatorCommand(WORD id) {
  // While this mode is set every button is ignored, Cancel included.
  if (ReportOutputMode) return;
  switch (id) {
    // IDOK, which IsDialogMessage sends for Enter when no default button id is found; it acts like
    // the next-document button.
    case 1:
    case kIdNext:
      StepDocuments(true);
      break;
    case kIdPrevious:
      StepDocuments(false);
      break;
    case kIdHitForward:
      StepHitsForward();
      break;
    case kIdHitBack:
      StepHitsBack();
      break;
    case kIdCancel:
      CancelSearch();
      break;
    default:
      break;
  }
}

void DrawHitButton(const DRAWITEMSTRUCT* item) {
  if (!item) return;
  const bool pressed = item->itemState & ODS_SELECTED;
  FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(pressed ? GRAY_BRUSH : LTGRAY_BRUSH)));
  FrameRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const char* arrow = item->CtlID == kIdHitBack ? "<" : ">";
  RECT r = item->rcItem;
  SetBkMode(item->hDC, TRANSPARENT);
  DrawText(item->hDC, arrow, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (item->itemState & ODS_FOCUS) {
    InflateRect(&r, -3, -3);
    FrameRect(item->hDC, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  }
}

HWND MakeButton(HWND parent, const char* text, WORD id, int x, int width, DWORD style) {
  return CreateWindow("BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, 2, width, 22,
                      parent, HMENU(id),
                      platform::ProgramInstance(), nullptr);
}

void OnCreate(HWND hwnd) {
  // Set here and not from the result of CreateWindow, because move and size messages can reach
  // PlaceShadows before that call returns.
  ResultNavigator = hwnd;
  // Only these three get the bold font below; the two owner-drawn hit buttons are painted by
  // DrawHitButton. The literal with \xE4 is split because the following "c" would otherwise be
  // read as another hex digit.
  HWND buttons[3] = {
      MakeButton(hwnd, "<< &Vorige", kIdPrevious, 2, 80, BS_PUSHBUTTON),
      MakeButton(hwnd, "&Abbrechen", kIdCancel, 84, 80, BS_PUSHBUTTON),
      MakeButton(hwnd, "&N\xE4" "chste >>", kIdNext, 166, 80, BS_DEFPUSHBUTTON),
  };
  MakeButton(hwnd, " <", kIdHitBack, 248, 22, BS_OWNERDRAW);
  MakeButton(hwnd, " >", kIdHitForward, 272, 22, BS_OWNERDRAW);
  CreateWindow(kMeterClass, "", WS_CHILD | WS_VISIBLE, 2, 27, kNavigatorWidth - 6, 12, hwnd,
               HMENU(kIdMeter), platform::ProgramInstance(),
               nullptr);
  // Popups owned by the navigator stay above it and are destroyed with it. They are created
  // hidden; PlaceShadows sizes and shows them.
  ResultNavigatorShadow = CreateWindow(kShadowClass, "", WS_POPUP, 0, 0, kShadowWidth, kShadowWidth,
                                       hwnd, HMENU(), platform::ProgramInstance(), nullptr);
  SecondShadow = CreateWindow(kShadowClass, "", WS_POPUP, 0, 0, kShadowWidth, kShadowWidth, hwnd,
                              HMENU(), platform::ProgramInstance(), nullptr);
  HDC dc = GetDC(hwnd);
  // A negative height asks for the character height without internal leading. For 8 points at 96
  // dpi, 768 / 72 is rounded to 11, giving -11.
  const int height = -MulDiv(8, dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72);
  if (dc) ReleaseDC(hwnd, dc);
  ButtonFont = CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Helv");
  for (HWND b : buttons)
    if (b && ButtonFont) SendMessage(b, WM_SETFONT, ButtonFont.Value(), 0);
  FirstDocumentHit();
  SearchWindow.invalidate();
  if (HitList.count) MoveCaretToHit(CurrentHit);
}

// Runs inside DestroyWindow, whoever called it, so the globals are null once that call returns.
// The shadow may already have been destroyed by the caller, hence the IsWindow tests.
void OnDestroy() {
  if (SecondShadow && IsWindow(SecondShadow)) DestroyWindow(SecondShadow);
  SecondShadow = HWND();
  if (ResultNavigatorShadow && IsWindow(ResultNavigatorShadow)) DestroyWindow(ResultNavigatorShadow);
  ResultNavigatorShadow = HWND();
  if (ButtonFont) DeleteObject(ButtonFont);
  ButtonFont = HFONT();
  ResultNavigator = HWND();
}

LRESULT SHADWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      static const WORD kPattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
      HBITMAP bits = CreateBitmap(8, 8, 1, 1, kPattern);
      HBRUSH brush = bits ? CreatePatternBrush(bits) : HBRUSH();
      RECT r;
      GetClientRect(hwnd, &r);
      if (brush) {
        HGDIOBJ old = SelectObject(dc, brush);
        PatBlt(dc, 0, 0, r.right, r.bottom, 0xA000C9);
        // The brush must be out of the device context before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(brush);
      }
      if (bits) DeleteObject(bits);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // A click on the shadow gives the focus back to the navigator, so its keys keep working.
      if (ResultNavigator) SetFocus(ResultNavigator);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// The classes are registered on first use (and again after the window
// system was reset).
void RegisterClasses() {
  WNDCLASS known{};
  // The two classes are registered together, so finding the navigator's stands for both.
  if (GetClassInfo(platform::ProgramInstance(), kNavigatorClass, &known)) return;
  WNDCLASS wc{};
  wc.lpfnWndProc = RETRIEVEMSGPROC;
  // Dialog default processing keeps its own data in these extra window bytes, so the class has to
  // reserve them.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = platform::ProgramInstance();
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
  wc.lpszClassName = kNavigatorClass;
  RegisterClass(&wc);
  // No background brush is given, so nothing is erased before SHADWNDPROC paints its pattern.
  WNDCLASS shadow{};
  shadow.lpfnWndProc = SHADWNDPROC;
  shadow.hInstance = platform::ProgramInstance();
  shadow.lpszClassName = kShadowClass;
  RegisterClass(&shadow);
}

// Takes and handles every waiting message; the navigator's dialog keys
// first. Returns when the queue is empty or the pump was stopped.
void PumpMessages(bool refuseWindowKeys) {
  MSG msg;
  // PumpStopped is tested before each message is taken: once a dispatched Cancel sets it, the rest
  // stay in the queue for the main loop. The guard returns to the search after 10000 messages even
  // if new ones keep arriving.
  for (int guard = 0; guard < 10000 && !PumpStopped && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE); ++guard) {
    if (msg.message == WM_QUIT) {
      // Posted again because PeekMessage has removed it, and the outer message loop still has to
      // see it to end the program.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (ResultNavigator && IsDialogMessage(ResultNavigator, &msg)) continue;
    // Ctrl+F4, Ctrl+F6 and Ctrl+Tab close or switch MDI document windows, which would change the
    // active document in the middle of a search.
    if (refuseWindowKeys && msg.message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000) &&
        (msg.wParam == VK_F4 || msg.wParam == VK_F6 || msg.wParam == VK_TAB)) {
      MessageBeep(0x30);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

}  // namespace

LRESULT RETRIEVEMSGPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(hwnd);
      return 0;
    case WM_MOVE:
    case WM_SIZE:
      PlaceShadows();
      return SmallCaptionDefProc(hwnd, message, wParam, lParam);
    case WM_CLOSE:
      // The dialog default would post Cancel a second time.
      PostMessage(hwnd, WM_COMMAND, kIdCancel, 0);
      return 0;
    case WM_DRAWITEM:
      DrawHitButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        PostMessage(hwnd, WM_COMMAND, kIdCancel, 0);
        return 0;
      }
      return SmallCaptionDefProc(hwnd, message, wParam, lParam);
    case WM_DESTROY:
      OnDestroy();
      return 0;
    // System command ids such as SC_CLOSE (0xF060) lie above 0xEFFF, well clear of the button ids.
    case WM_COMMAND:
      // A command chosen in the small caption's system menu.
      if (wParam > 0xEFFF) return SmallCaptionDefProc(hwnd, message, wParam, lParam);
      OnNavigatorCommand(LOWORD(wParam));
      return 0;
    default:
      return SmallCaptionDefProc(hwnd, message, wParam, lParam);
  }
}

void OpenRetrieveWindow() {
  CurrentDocNumber = 0;
  ProgressTick = 0;
  // The number of documents to be tried: the index's candidates if the search, or the one behind
  // the history, used the index, otherwise the count from the file header.
  DWORD count = (DocumentSource == kSourceIndex ||
                 (DocumentSource == kSourceHistory && SavedSource == kSourceIndex))
                    ? CandidateCount
                    : HeaderDword(229);
  // About ten meter updates per search: 11 documents give a step of 1, 2500 give 250. Larger
  // counts keep 250, and with 10 or fewer the ticks never reach the step, so the meter is not
  // moved by them.
  ProgressStep = (count > 10 && count <= 2500) ? static_cast<WORD>(count / 10) : 250;
  PumpStopped = 0;
  EnableFrame(FALSE);
  // Closes a navigator left from an earlier search, before a new one takes over the same global
  // handle.
  if (ResultNavigator && FrameWindow) SendMessage(FrameWindow, WM_COMMAND, 19999, 0);
  RegisterClasses();
  const char* title = DocumentSource == kSourceIndex ? kIndexTitle : "";
  CreateWindow(kNavigatorClass, title, WS_POPUP | WS_VISIBLE | WS_BORDER | WS_SYSMENU | 0x0400,
               gSettings.searchStatusPosX, gSettings.searchStatusPosY, kNavigatorWidth,
               kNavigatorHeight, FrameWindow, HMENU(), platform::ProgramInstance(), nullptr);
  if (!ResultNavigator) return;
  if (HWND cancel = Child(kIdCancel)) SetFocus(cancel);
  ShowWindow(ResultNavigator, SW_SHOW);
  if (HWND meter = Child(kIdMeter)) {
    // The range travels as two 16-bit halves, so 100000 documents are capped to 65535 rather than
    // cut to their low word.
    SendMessage(meter, WM_USER, 0, MAKELPARAM(0, count > 0xFFFF ? 0xFFFF : count));
    SetMeterPosition(CurrentDocNumber);
  }
  // Until a match is shown there is nothing to step from, so only Cancel stays usable.
  EnableChild(kIdNext, FALSE);
  EnableChild(kIdPrevious, FALSE);
  EnableChild(kIdHitForward, FALSE);
  EnableChild(kIdHitBack, FALSE);
  // Lets the new window paint itself before the search starts its work.
  PumpMessages(false);
}

// Called repeatedly by a running search. The meter moves only at every ProgressStep-th call, but
// messages are handled at each one, so Cancel does not wait for the next meter update.
void SearchProgressTick() {
  ++ProgressTick;
  if (PumpStopped) return;
  if (ProgressTick >= ProgressStep) {
    SetMeterPosition(CurrentDocNumber);
    ProgressTick = 0;
  }
  PumpMessages(true);
}

void EndSearchProgress() {
  // The frame is enabled before the navigator goes: with its owner still disabled, Windows would
  // activate some other window instead.
  EnableFrame(TRUE);
  if (FrameWindow)
    SendMessage(FrameWindow, WM_COMMAND, 19999, 0);
  else if (ResultNavigator && IsWindow(ResultNavigator))
    DestroyWindow(ResultNavigator);
  PumpStopped = 1;
  // Not used as a step while the pump is stopped, since SearchProgressTick returns before
  // comparing; OpenRetrieveWindow computes it anew.
  ProgressStep = 0;
}

void NavigatorEnableSteps(BOOL enable) {
  EnableChild(kIdNext, enable);
  EnableChild(kIdPrevious, enable);
}

void ShowNavigatorResting() {
  if (!ResultNavigator) return;
  ShowWindow(ResultNavigator, SW_SHOW);
  EnableChild(kIdNext, TRUE);
  EnableChild(kIdPrevious, TRUE);
  EnableChild(kIdHitForward, TRUE);
  EnableChild(kIdHitBack, TRUE);
  SetFocus(ResultNavigator);
  EnableFrame(TRUE);
}

// Returns the display line of the first hit, or 0 without touching CurrentHit or the caret when
// the record has flag 0x01 or there are no hits.
WORD FirstDocumentHit() {
  if ((CurrentRecordFlags() & 0x01) || HitList.count == 0) return 0;
  CurrentHit = 0;
  MoveCaretToHit(0);
  return HitList.hits[0].line;
}

void ShowDocumentHitCount() {
  char text[64];
  // A full list may have dropped further hits, so the text gives a lower bound, one less than the
  // capacity, instead of an exact number.
  if (HitList.count >= kMaxSearchHits)
    std::snprintf(text, sizeof text, "Mehr als %d Treffer in diesem Dokument", kMaxSearchHits - 1);
  else
    std::snprintf(text, sizeof text, "%d Treffer in diesem Dokument", HitList.count);
  SetStatusMessage(text);
}

// Gives 0 after EndSearchProgress, until the next OpenRetrieveWindow.
WORD NavigatorProgressStep() {
  return ProgressStep;
}
