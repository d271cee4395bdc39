// Find in the document (see find_dialog.h). The box is the layer's
// modeless find box, offering only the text and the match-case choice;
// every search runs downwards from the caret, through the display lines
// of the current document, and wraps to line 0 only across trailing empty
// lines.
#include "view/find_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "store/linestore.h"
#include "view/caret_context.h"
#include "view/doc_paint.h"
#include "view/docwindow.h"
#include "view/line_layout.h"
#include "windows.h"

HWND FindDialog;
char FindWhatText[kFindWhatSize];
FINDREPLACE FindRequest;
int FindStartLine = 0;
BOOL FindWrapped = FALSE;

namespace {

constexpr UINT kKeepOffCommand = 6543;
constexpr UINT kProductNameString = 8;
constexpr UINT kDocumentEndString = 25;
constexpr UINT kNotFoundString = 26;
constexpr UINT kBlankFindString = 22711;
constexpr DWORD kBoxFlags = FR_DOWN | FR_SHOWHELP | FR_HIDEUPDOWN | FR_HIDEWHOLEWORD;
constexpr int kBoxStep = 10;

// Who runs a search: the box's find-next button or F3. The messages
// differ in owner and kind.
enum class FindSource { Box, FindNext };

struct CaretSpot {
  int line;
  BYTE column;
  int anchorLine, extentLine;
  BYTE anchorColumn, extentColumn;
};

CaretSpot TakeCaretSpot() {
  return {CaretLine, CaretColumn, SelAnchorLine, SelExtentLine, SelAnchorColumn, SelExtentColumn};
}

void MoveCaretTo(int line, BYTE column) {
  if (line != CaretLine) CaretLineLength = GetLineLength(line);
  CaretLine = line;
  CaretColumn = column;
}

// A failed search leaves the caret and the selection as they were.
void Restore(const CaretSpot& spot) {
  MoveCaretTo(spot.line, spot.column);
  SelAnchorLine = spot.anchorLine;
  SelExtentLine = spot.extentLine;
  SelAnchorColumn = spot.anchorColumn;
  SelExtentColumn = spot.extentColumn;
}

void NoteFindText() { FindTextStored = FindWhatText[0] != 0 ? TRUE : FALSE; }

// The selection when it lies within one line and has a width, turned
// forwards (caret at its end); false otherwise.
bool TakeOneLineSelection() {
  if (SelAnchorLine != SelExtentLine || SelAnchorColumn == SelExtentColumn) return false;
  if (SelAnchorColumn > SelExtentColumn) std::swap(SelAnchorColumn, SelExtentColumn);
  CaretColumn = SelExtentColumn;
  LineBuffer* b = LockLine(SelAnchorLine);
  if (!b) return false;
  const int from = std::min<int>(SelAnchorColumn, b->textLength);
  const int to = std::min<int>(SelExtentColumn, b->textLength);
  const int n = std::min(to - from, kFindWhatSize - 1);
  std::memcpy(FindWhatText, b->text + from, static_cast<std::size_t>(n));
  FindWhatText[n] = 0;
  UnlockLine(SelAnchorLine);
  NoteFindText();
  return true;
}

// The message of an ended search. `kind` says where the search ended:
// the wrap checks (1.2, 1.3) keep the exclamation box even from F3, the
// end of the document and the not-found end from F3 give a plain box.
enum class EndPlace { WrapCheck, DocumentEnd, NotFound };

void ShowFindMessage(FindSource source, EndPlace place, UINT textId) {
  char caption[15];
  LoadText(kProductNameString, caption, sizeof caption);
  char text[64];
  LoadText(textId, text, sizeof text);
  if (source == FindSource::Box || place == EndPlace::WrapCheck) {
    MessageBox(FindDialog, text, caption, MB_OK | MB_ICONEXCLAMATION);
  } else {
    MessageBoxPrintf(caption, "%s", text);
  }
  if (CurrentDocWindow) RedrawSelectionLines(CurrentDocWindow);
  if (!(source == FindSource::Box && place == EndPlace::WrapCheck)) {
    UpdateCaretContext(CaretLine, CaretColumn);
  }
}

// The first occurrence of `what` (length `whatLength`) in `text`, or -1.
int FindIn(const char* text, int length, const char* what, int whatLength) {
  if (whatLength == 0 || whatLength > length) return -1;
  const char* end = text + length;
  const char* hit = std::search(text, end, what, what + whatLength);
  return hit == end ? -1 : static_cast<int>(hit - text);
}

// Searches the open line `line` from CaretColumn; the offset of the match
// from CaretColumn, -1 for none, -2 when the line cannot be opened.
int SearchLine(int line, bool matchCase) {
  LineBuffer* b = LockLine(line);
  if (!b) return -2;
  if (CaretColumn > b->textLength) CaretColumn = b->textLength;
  char text[kLineTextSize];
  const int length = b->textLength - CaretColumn;
  std::memcpy(text, b->text + CaretColumn, static_cast<std::size_t>(length));
  UnlockLine(line);
  char what[kFindWhatSize];
  const int whatLength = static_cast<int>(strnlen(FindWhatText, kFindWhatSize - 1));
  std::memcpy(what, FindWhatText, static_cast<std::size_t>(whatLength));
  if (!matchCase) {
    AnsiLowerBuff(text, static_cast<UINT>(length));
    AnsiLowerBuff(what, static_cast<UINT>(whatLength));
  }
  return FindIn(text, length, what, whatLength);
}

void SelectMatch(int offset) {
  const int whatLength = static_cast<int>(strnlen(FindWhatText, kFindWhatSize - 1));
  SelAnchorColumn = static_cast<BYTE>(CaretColumn + offset);
  SelExtentColumn = static_cast<BYTE>(std::min(SelAnchorColumn + whatLength, 255));
  SelAnchorLine = SelExtentLine = CaretLine;
  CaretColumn = SelExtentColumn;
  TopLine = std::max(CaretLine - 5, 0);
  InvalidateDocWindow(nullptr);
  if (CurrentDocWindow) RedrawSelectionLines(CurrentDocWindow);
  UpdateCaretContext(CaretLine, CaretColumn);
}

void RunSearch(FindSource source) {
  const CaretSpot start = TakeCaretSpot();
  const bool down = (FindRequest.Flags & FR_DOWN) != 0;
  const bool matchCase = (FindRequest.Flags & FR_MATCHCASE) != 0;
  // Each line is looked at once, and once more after the wrap at most.
  long budget = 2L * (LastLine + 2) + 2;
  bool searching = down;
  while (searching && CaretLine <= LastLine && budget-- > 0) {
    while (CaretLine <= LastLine && GetLineLength(CaretLine) == 0) MoveCaretTo(CaretLine + 1, 0);
    if (FindWrapped && CaretLine > FindStartLine) {
      Restore(start);
      ShowFindMessage(source, EndPlace::WrapCheck, kDocumentEndString);
      return;
    }
    if (CaretLine > LastLine) {
      if (FindWrapped) {
        Restore(start);
        ShowFindMessage(source, EndPlace::WrapCheck, kDocumentEndString);
        return;
      }
      FindWrapped = TRUE;
      MoveCaretTo(0, 0);
      SelAnchorLine = SelExtentLine = 0;
      SelAnchorColumn = SelExtentColumn = 0;
      continue;
    }
    const int offset = SearchLine(CaretLine, matchCase);
    if (offset == -2) {
      searching = false;
      break;
    }
    if (offset >= 0) {
      SelectMatch(offset);
      return;
    }
    MoveCaretTo(CaretLine + 1, 0);
    if (CaretLine > LastLine) {
      Restore(start);
      ShowFindMessage(source, EndPlace::DocumentEnd, kDocumentEndString);
      return;
    }
  }
  MoveCaretTo(LastLine, CaretColumn);
  if (LastLine != 0) {
    Restore(start);
    ShowFindMessage(source, EndPlace::NotFound, kNotFoundString);
    return;
  }
  UpdateCaretContext(CaretLine, CaretColumn);
}

}  // namespace

void CmdFindText(HWND owner) {
  if (!TakeOneLineSelection() && FindWhatText[0] == 0) {
    LoadText(kBlankFindString, FindWhatText, kFindWhatSize);
    NoteFindText();
  }
  FindStartLine = CaretLine;
  FindWrapped = FALSE;
  FindRequest = FINDREPLACE{};
  FindRequest.lStructSize = kFindReplaceWin16Size;
  FindRequest.hwndOwner = owner;
  FindRequest.Flags = kBoxFlags;
  FindRequest.lpstrFindWhat = FindWhatText;
  FindRequest.wFindWhatLen = kFindWhatSize - 1;
  FindDialog = FindText(&FindRequest);
  KeepFindBoxOffSelection(FindDialog);
  ShowCommDlgError(CommDlgExtendedError());
}

LRESULT OnFindReplaceMessage(HWND, UINT, WPARAM, LPARAM lParam) {
  const auto* request = reinterpret_cast<const FINDREPLACE*>(lParam);
  if (!request) return 0;
  if (request != &FindRequest) FindRequest = *request;
  if (FindRequest.Flags & FR_DIALOGTERM) {
    FindDialog = HWND();
    if (CurrentDocWindow) {
      SetFocus(CurrentDocWindow);
      UpdateCaretContext(CaretLine, CaretColumn);
    }
    return 0;
  }
  if (FindRequest.Flags & FR_FINDNEXT) {
    NoteFindText();
    if (CurrentDocWindow) RunSearch(FindSource::Box);
    KeepFindBoxOffSelection(FindDialog);
  }
  return 0;
}

void CmdFindNext(HWND) {
  KeepFindBoxOffSelection(FindDialog);
  if (TakeOneLineSelection()) {
    FindRequest.lpstrFindWhat = FindWhatText;
    FindRequest.wFindWhatLen = static_cast<WORD>(std::strlen(FindWhatText));
  }
  FindStartLine = CaretLine;
  FindWrapped = FALSE;
  RunSearch(FindSource::FindNext);
}

void KeepFindBoxOffSelection(HWND findBox) {
  if (!findBox || !FrameWindow) return;
  // The box moves 10 pixels a step; no screen needs more steps than this.
  const int limit = GetSystemMetrics(SM_CYSCREEN) / kBoxStep + 2;
  for (int i = 0; i < limit; ++i) {
    if (SendMessage(FrameWindow, WM_COMMAND, kKeepOffCommand, MAKELPARAM(findBox.Value(), 0)) != 1)
      return;
  }
}
