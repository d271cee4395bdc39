// The recovery after a fatal error (see recovery.h).
#include "shell/recovery.h"

#include "report/progress_window.h"
#include "search/result_navigator.h"
#include "search/word_index.h"
#include "shell/frame.h"
#include "shell/message_helpers.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/swapmem.h"
#include "store/window_objects.h"
#include "store/window_tables.h"
#include "view/docwindow.h"
#include "view/docwindow_flags.h"
#include "view/ole_client.h"

CATCHBUF RecoveryPoint;
BOOL ClosingWindow = 0;

namespace {

constexpr WPARAM kCloseNavigatorCommand = 19999;

void FreeBlock(HGLOBAL& block) {
  if (block) GlobalFree(block);
  block = HGLOBAL();
}

// The close is repeated while the drive retry box answers Retry; any other
// answer gives the handle up, which then counts as closed.
void CloseDocumentFile() {
  if (DocFileHandle > 0) {
    UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    while (_lclose(DocFileHandle) == HFILE_ERROR) {
      if (DriveRetryBox(DocFilePath) != IDRETRY) break;
    }
    SetErrorMode(previousMode);
  }
  DriveRetryArmed = 1;
  DocFileHandle = 0;
}

void DestroyDocumentWindow(HWND window) {
  ClosingWindow = 1;
  DragAcceptFiles(window, FALSE);
  if (MdiClient)
    SendMessage(MdiClient, WM_MDIDESTROY, static_cast<WPARAM>(static_cast<WORD>(window)), 0);
  // Nothing of the closed window may stay behind, also when no MDI client
  // took the window down.
  if (IsWindow(window)) DestroyWindow(window);
  if (CurrentDocWindow == window) CurrentDocWindow = HWND();
  ClosingWindow = 0;
}

}  // namespace

void RecoverFromThrow(int value) {
  if (value != -1) return;
  HWND window = CurrentDocWindow;
  if (!window) return;
  // A window whose creation the error broke off is gone already; what it
  // had made and the file opened for it are released all the same.
  const bool alive = IsWindow(window);

  CloseIndexIfOpen();
  BusyFlag = 0;

  if (ProgressWindow && IsWindow(ProgressWindow)) DestroyWindow(ProgressWindow);
  ProgressWindow = HWND();

  if (ResultNavigator && IsWindow(ResultNavigator))
    SendMessage(FrameWindow, WM_COMMAND, kCloseNavigatorCommand, 0);

  if (FrameWindow) EnableWindow(FrameWindow, TRUE);
  ClosingWindow = 0;
  EmptyRecordCache();

  CloseDocumentFile();

  if (ResultsWindowFlag && DocFilePath[0]) _unlink(DocFilePath);

  FreeWindowTables();
  FreeSectionLineTables();
  if (alive) SetWindowLong(window, kDocWindowContextOffset, 0);
  FreeBlock(WindowContextBlock);
  RevokeOleClientDocument();

  if (!SwapFailed) {
    FreeAllLines();
    FreeLineTable();
  } else {
    // The lines stay where the failed swap manager left them, but the
    // window's object tables do not depend on it and are released.
    FreeWindowObjects();
  }

  if (alive)
    DestroyDocumentWindow(window);
  else
    CurrentDocWindow = HWND();
}
