// The jump history, its dialog and the URL dialog (see jump_history.h).
#include "view/jump_history.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kernel_files.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/open_document.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "store/doc_context.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/navigation.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "user_clipboard.h"
#include "user_controls.h"
#include "user_lists.h"
#include "view/caret_context.h"
#include "view/docwindow.h"
#include "view/line_layout.h"
#include "view/hyperlinks.h"
#include "view/view_commands.h"

// Remembers the places left by jumps, newest first, and returns to one the user picks.
// PushJumpHistory stores caret, path and document position in entry 0, and SetJumpLabel then
// labels that same entry, so it has to follow the push. The list dialog shows the entries in array
// order and returns the row plus one; GoToJumpHistoryEntry takes the zero-based index and moves
// the caret, loads the document or first brings up its file. The URL dialog is independent of the
// history and takes its text from gDialogUrl.
std::array<JumpHistoryEntry, kJumpHistorySize> JumpHistory{};

namespace {

constexpr int kHistoryList = 102;
constexpr int kHistoryHelpButton = 101;
constexpr DWORD kHistoryHelpContext = 2659;
constexpr int kUrlEdit = 433;
constexpr int kUrlHelpButton = 9119;
constexpr DWORD kUrlHelpContext = 5402;
constexpr int kUrlLimit = 256;

// The URL the dialog "ID_V_URL" shows next.
std::array<char, kUrlLimit> gDialogUrl{};

bool IsEmpty(const JumpHistoryEntry& e) {
  // Position 0 marks an unused entry, which is also what ClearJumpHistory leaves.
  return e.documentPos == 0;
}

bool ShowsActiveFile(LPCSTR path) {
  return CurrentDocWindow && lstrcmpi(DocFilePath, path) == 0;
}

void PlaceCaret(const JumpHistoryEntry& e) {
  CaretLine = std::clamp(e.caretLine, 0, std::max(LastLine, 0));
  CaretLineLength = GetLineLength(CaretLine);
  // Limited by the length of the clamped line, so CaretLineLength has to be set first.
  CaretColumn = std::min(e.caretColumn, CaretLineLength);
  // Anchor and extent both move to the caret, which leaves an empty selection.
  SelAnchorLine = SelExtentLine = CaretLine;
  SelAnchorColumn = SelExtentColumn = CaretColumn;
}

// The entry's document, loaded into the active window, with the caret.
void LoadEntryDocument(const JumpHistoryEntry& e) {
  GoToRecord(e.documentPos);
  // The lines of the document being left are dropped before the new one is loaded. PlaceCaret has
  // to wait until after LoadDocument, because it limits the caret by the lines then loaded.
  FreeAllLines();
  LoadDocument();
  CurrentDocNumber = 0;
  PlaceCaret(e);
  UpdateCaretContext(CaretLine, CaretColumn);
  InvalidateDocWindow(nullptr);
  if (CurrentDocWindow) UpdateLineScrollRange(CurrentDocWindow);
}

// The file of an entry that the active window does not show: its window
// is brought up, or the file opened. True when it is the active file then.
bool BringUpFile(HWND frame, LPCSTR path) {
  if (CurrentDocWindow) DeactivateDocWindow(CurrentDocWindow);
  // Mode 0 asks only whether the file exists.
  if (_access(path, 0) != 0) return false;
  if (HWND shown = FindDocumentWindow(path)) {
    if (MdiClient) SendMessage(MdiClient, WM_MDIACTIVATE, static_cast<WPARAM>(shown.Value()), 0);
    SetFocus(shown);
  } else {
    OpenFileWithoutAsking(frame, path);
  }
  // Keys and clicks that piled up during the switch are discarded, so they do not act on the
  // window now in front.
  FlushInputMessages();
  // Success is judged by the active file's path, so an opening that was refused or failed yields
  // false.
  return ShowsActiveFile(path);
}

void FillHistoryList(HWND dialog) {
  const int stops[2] = {0, 75};
  SendDlgItemMessage(dialog, kHistoryList, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
  for (const JumpHistoryEntry& e : JumpHistory) {
    // Pushes go in at the front, so the first empty entry ends the list. No entry is skipped,
    // which keeps row n equal to entry n.
    if (IsEmpty(e)) break;
    // strnlen cuts the label to the part shown; the tab then moves the path to the second column.
    std::string item(e.label.data(), strnlen(e.label.data(), kHistoryLabelShown));
    item += '\t';
    item += e.path.data();
    SendDlgItemMessage(dialog, kHistoryList, LB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(item.c_str()));
  }
  SendDlgItemMessage(dialog, kHistoryList, LB_SETCURSEL, 0, 0);
}

void EndWithSelection(HWND dialog) {
  const LRESULT selected = SendDlgItemMessage(dialog, kHistoryList, LB_GETCURSEL, 0, 0);
  // 0 stands for no choice, so the first row is returned as 1.
  EndDialog(dialog, selected == LB_ERR ? 0 : static_cast<int>(selected) + 1);
}

// Copies the edit's text (at most 255 characters) to the clipboard as
// CF_TEXT; nothing when the clipboard cannot be opened.
void CopyUrlToClipboard(HWND dialog) {
  char text[kUrlLimit] = {};
  GetDlgItemText(dialog, kUrlEdit, text, sizeof text);
  const std::size_t length = std::strlen(text);
  // The extra byte, zeroed by the allocation, ends the text as CF_TEXT requires. The clipboard
  // needs a movable block.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 1);
  if (!block) return;
  if (auto* bytes = static_cast<char*>(GlobalLock(block))) {
    std::memcpy(bytes, text, length);
    GlobalUnlock(block);
  }
  if (!OpenClipboard(FrameWindow)) {
    // The block is still ours until SetClipboardData hands it to the system; after that it must
    // not be freed here.
    GlobalFree(block);
    return;
  }
  EmptyClipboard();
  SetClipboardData(CF_TEXT, HANDLE(block));
  CloseClipboard();
}

}  // namespace

void PushJumpHistory() {
  // Each entry moves back one place and the oldest drops out. The ranges overlap, so copying
  // starts at the end; a forward copy would spread entry 0 over the whole array.
  std::copy_backward(JumpHistory.begin(), JumpHistory.end() - 1, JumpHistory.end());
  // Entry 0 still holds the previous newest entry after the shift. Its label is not replaced here
  // and stays until SetJumpLabel is called.
  JumpHistoryEntry& e = JumpHistory[0];
  e.caretLine = CaretLine;
  e.caretColumn = CaretColumn;
  lstrcpyn(e.path.data(), DocFilePath, kJumpPathSize);
  e.documentPos = DocumentStartPos;
}

void SetJumpLabel(LPCSTR prefix, LPCSTR text) {
  // Either part may be null and then counts as empty; the joined label is cut to fit its field.
  std::string label = std::string(prefix ? prefix : "") + (text ? text : "");
  lstrcpyn(JumpHistory[0].label.data(), label.c_str(), kJumpLabelSize);
}

void ClearJumpHistory() {
  JumpHistory = {};
}

void GoToJumpHistoryEntry(HWND frame, int index) {
  if (!CanLeaveDocument()) return;
  StopNetworkTimers();
  if (index < 0 || index >= kJumpHistorySize || IsEmpty(JumpHistory[index])) return;
  // A copy, so that changes to JumpHistory while a file is being opened cannot alter the target.
  const JumpHistoryEntry entry = JumpHistory[index];
  if (ShowsActiveFile(entry.path.data())) {
    // The document is already loaded, so only the caret moves and nothing is read again.
    if (entry.documentPos == DocumentStartPos) {
      PlaceCaret(entry);
      UpdateCaretContext(CaretLine, CaretColumn);
      InvalidateDocWindow(nullptr);
    } else {
      LoadEntryDocument(entry);
    }
    return;
  }
  if (!BringUpFile(frame, entry.path.data())) return;
  // Another file is active by now, so its own document must also agree to be left, and the timers
  // are stopped again before loading.
  if (!CanLeaveDocument()) return;
  StopNetworkTimers();
  LoadEntryDocument(entry);
}

BOOL HISTORYMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      CenterOverFrame(dialog, 0);
      FillHistoryList(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case IDOK:
          EndWithSelection(dialog);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kHistoryList:
          if (HIWORD(lParam) != LBN_DBLCLK) return FALSE;
          EndWithSelection(dialog);
          return TRUE;
        case kHistoryHelpButton:
          PostMessage(dialog, UM_HELP, 0, 0);
          return TRUE;
        default:
          return FALSE;
      }
    case UM_HELP:
      WinHelp(dialog, HelpFilePath, HELP_CONTEXT, kHistoryHelpContext);
      return TRUE;
    default:
      return FALSE;
  }
}

void ShowUrlDialog(HWND owner, LPCSTR url) {
  // Copied before the dialog starts, since WM_INITDIALOG reads it from the buffer. A null URL
  // shows as empty and a longer one is cut to 255 characters.
  lstrcpyn(gDialogUrl.data(), url ? url : "", kUrlLimit);
  DialogBox(ProgramInstanceHandle, "ID_V_URL", owner, URL_MSGPROC);
}

BOOL URL_MSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CenterOverFrame(dialog, 0);
      SendDlgItemMessage(dialog, kUrlEdit, EM_LIMITTEXT, kUrlLimit, 0);
      SetDlgItemText(dialog, kUrlEdit, gDialogUrl.data());
      // Selects the whole text: in the 16-bit form of EM_SETSEL the low word is the start and the
      // high word the end.
      SendDlgItemMessage(dialog, kUrlEdit, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
      return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case IDOK:
          // The dialog stays open after copying; only IDCANCEL closes it.
          CopyUrlToClipboard(dialog);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kUrlHelpButton:
          PostMessage(dialog, UM_HELP, 0, 0);
          return TRUE;
        default:
          return FALSE;
      }
    case UM_HELP:
      // The help of following hypertext links, which is what led here.
      if (HelpFilePath[0]) WinHelp(dialog, HelpFilePath, HELP_CONTEXT, kUrlHelpContext);
      return TRUE;
    default:
      return FALSE;
  }
}
