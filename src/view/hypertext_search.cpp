// The hypertext search in another open file (command 4362): the text
// selected within one line is searched for, as plain words, in the file of
// a window the user picks in the dialog "HYPERFILE".
#include <algorithm>
#include <cstring>

#include "search/result_navigator.h"
#include "search/search_engine.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/startup.h"
#include "store/linestore.h"
#include "store/record_cache.h"
#include "user_lists.h"
#include "view/caret_context.h"
#include "view/docwindow.h"
#include "view/hyperlinks.h"
#include "view/view_commands.h"

// Searches another open document for text selected on one line of the current one.
// CmdHypertextSearchInFile copies the selection, runs the dialog to choose a window, puts the text
// into QueryText, activates the window and starts the query. The dialog lists windows by title
// only, so the chosen title goes into LastHypertextTitle and a second enumeration turns it back
// into a handle in HypertextTarget. The command clears HypertextTarget before the dialog and reads
// it only after a result of 1.
HWND HypertextTarget;
char LastHypertextTitle[256] = {};

namespace {

constexpr int kWindowList = 101;
constexpr int kTitleSize = 256;

// The windows listed: children of the MDI client without an owner.
bool Listed(HWND w) {
  // EnumChildWindows also visits the children of each document window, which the parent test
  // drops. The owner test drops the icon titles, which are owned windows inside the MDI client.
  return GetParent(w) == MdiClient && !GetWindow(w, GW_OWNER);
}

BOOL HYPERENUMPROC(HWND w, LPARAM lParam) {
  if (!Listed(w)) return TRUE;
  char title[kTitleSize] = {};
  GetWindowText(w, title, sizeof title);
  // lParam carries the dialog's handle value, packed at WM_INITDIALOG, and is narrowed back to a
  // 16-bit handle here.
  SendDlgItemMessage(HWND(static_cast<WORD>(lParam)), kWindowList, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(title));
  return TRUE;
}

BOOL HYPERGOENUMPROC(HWND w, LPARAM) {
  if (!Listed(w)) return TRUE;
  char title[kTitleSize] = {};
  GetWindowText(w, title, sizeof title);
  // Whole titles are compared, case ignored. The first match ends the enumeration, so of two
  // windows with equal titles the one enumerated first is taken.
  if (lstrcmpi(title, LastHypertextTitle) != 0) return TRUE;
  HypertextTarget = w;
  return FALSE;
}

// The first entry that begins with the title chosen last, case ignored.
void PreselectLastTitle(HWND dialog) {
  const std::size_t length = std::strlen(LastHypertextTitle);
  // An empty title is a prefix of everything and would select the first row.
  if (length == 0) return;
  const LRESULT count = SendDlgItemMessage(dialog, kWindowList, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char item[kTitleSize] = {};
    // LB_GETTEXT takes no buffer size, so the length is asked first; 255 characters is the longest
    // title that fits with its terminator.
    if (SendDlgItemMessage(dialog, kWindowList, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >=
        kTitleSize)
      continue;
    SendDlgItemMessage(dialog, kWindowList, LB_GETTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(item));
    // The entry is cut to the length of the last title, which makes the comparison a prefix test:
    // with "A.TXT" remembered, "a.txt:2" is cut to "a.txt" and matches.
    item[std::min(std::strlen(item), length)] = 0;
    if (lstrcmpi(item, LastHypertextTitle) == 0) {
      SendDlgItemMessage(dialog, kWindowList, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
}

void ChooseSelectedWindow(HWND dialog) {
  const LRESULT selected = SendDlgItemMessage(dialog, kWindowList, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR || SendDlgItemMessage(dialog, kWindowList, LB_GETTEXTLEN,
                                               static_cast<WPARAM>(selected), 0) >= kTitleSize) {
    EndDialog(dialog, 0);
    return;
  }
  SendDlgItemMessage(dialog, kWindowList, LB_GETTEXT, static_cast<WPARAM>(selected),
                     reinterpret_cast<LPARAM>(LastHypertextTitle));
  // Cleared first, so that a title no window bears any longer leaves it null and the dialog ends
  // with 0.
  HypertextTarget = HWND();
  if (MdiClient) EnumChildWindows(MdiClient, HYPERGOENUMPROC, 0);
  if (HypertextTarget && IsIconic(HypertextTarget) && MdiClient)
    SendMessage(MdiClient, WM_MDIRESTORE, static_cast<WPARAM>(HypertextTarget.Value()), 0);
  EndDialog(dialog, HypertextTarget ? 1 : 0);
}

}  // namespace

BOOL HYPERFILEMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      CenterOverFrame(dialog, 0);
      if (MdiClient)
        EnumChildWindows(MdiClient, HYPERENUMPROC, static_cast<LPARAM>(dialog.Value()));
      PreselectLastTitle(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case IDOK:
          ChooseSelectedWindow(dialog);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kWindowList:
          // In the 16-bit message layout wParam is the control's id alone and the notification
          // code is in the high word of lParam.
          if (HIWORD(lParam) != LBN_DBLCLK) return FALSE;
          InvalidateRect(GetDlgItem(dialog, kWindowList), nullptr, TRUE);
          UpdateWindow(GetDlgItem(dialog, kWindowList));
          // Posted, so the choice is handled as if OK had been pressed, after this notification
          // has returned.
          PostMessage(dialog, WM_COMMAND, IDOK, 0);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

void CmdHypertextSearchInFile(HWND frame) {
  if (!CurrentDocWindow) return;
  int firstLine = 0, lastLine = 0;
  BYTE firstColumn = 0, lastColumn = 0;
  GetSelectionBounds(&firstLine, &lastLine, &firstColumn, &lastColumn);
  if (firstLine != lastLine || firstColumn == lastColumn) return;
  // The line is read before any window changes.
  char selected[kQueryTextDefaultCapacity] = {};
  if (LineBuffer* b = LockLine(firstLine)) {
    // The last column is exclusive and may lie behind the text: columns 3 to 9 on a line of 7
    // characters give end 7 and length 4. A length of zero or less copies nothing.
    const int end = std::min<int>(lastColumn, b->textLength);
    const int length =
        std::min<int>(end - firstColumn, static_cast<int>(kQueryTextDefaultCapacity) - 1);
    if (length > 0) std::memcpy(selected, b->text + firstColumn, static_cast<std::size_t>(length));
    UnlockLineDiscard(firstLine);
  }
  HypertextTarget = HWND();
  if (DialogBox(ProgramInstanceHandle, "HYPERFILE", frame, HYPERFILEMSGPROC) != 1) return;
  if (!HypertextTarget || !IsWindow(HypertextTarget)) return;
  if (QueryText) {
    // The smaller capacity bounds both the clearing and the copy; copying at most capacity - 1
    // bytes keeps the terminating zero.
    const std::size_t capacity = std::min(QueryTextCapacity(), kQueryTextDefaultCapacity);
    std::memset(QueryText, 0, capacity);
    std::memcpy(QueryText, selected, std::min(std::strlen(selected), capacity - 1));
  }
  if (MdiClient)
    SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(HypertextTarget.Value()), 0);
  SetFocus(HypertextTarget);
  // On a refusal the chosen window stays active and QueryText keeps the new text, but no query
  // runs.
  if (!CanLeaveDocument()) return;
  HypertextSearchFlag = 1;
  RunQuery();
  if (!ResultNavigator && CurrentDocWindow) SetFocus(CurrentDocWindow);
  InvalidateDocWindow(nullptr);
}
