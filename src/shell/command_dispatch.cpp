// The frame's command dispatcher (see command_dispatch.h): the checks that
// run before every command, in their fixed order, then the handler of the
// id from one table. Ids without a handler, and the ids whose handlers say
// so, go on to the active document window and to DefFrameProc.
#include "shell/command_dispatch.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "querydlg/query_dialogs.h"
#include "report/report_commands.h"
#include "report/report_documents.h"
#include "search/result_navigator.h"
#include "search/search_engine.h"
#include "shell/about_box.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/file_errors.h"
#include "shell/message_helpers.h"
#include "shell/open_document.h"
#include "shell/querybar.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "shell/toolbar.h"
#include "shell/winmain.h"
#include "store/doc_context.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/navigation.h"
#include "store/record_cache.h"
#include "view/caret_context.h"
#include "view/colours_zoom.h"
#include "view/docwindow.h"
#include "view/find_dialog.h"
#include "view/line_layout.h"
#include "view/view_commands.h"

// Takes each WM_COMMAND of the frame through a fixed chain: the checks may answer it themselves,
// send further commands first or let it pass. What passes is looked up by id in kHandlers, and the
// row's After value decides whether the handler's result is returned or the command travels on
// through SendOn. The handlers work on state shared with other areas, above all CurrentDocWindow,
// the header bytes and the flags defined here. The order in DispatchFrameCommand matters, because
// closing the navigator sends a nested command back through the same function, and moving the find
// box must come before the find dialog is cancelled.
WORD CommandBusy = 0;
BYTE MarkedTextExport = 0;
BYTE SelectedDocsExport = 0;

namespace {

constexpr WPARAM kNextFileCommand = 32123;
constexpr WPARAM kHelpModeCommand = 8205;
constexpr WPARAM kFindBoxCommand = 6543;
constexpr WPARAM kCloseAllCommand = 18200;
constexpr WPARAM kCloseNavigatorCommand = 19999;
// The two states a button can report. They arrive in the high word of lParam (OnExactToggle,
// OnFuzzyToggle) and are also the values handed to SetToolbarButtonState.
constexpr WORD kButtonStateDown = 200, kButtonStateUp = 100;
// Header byte with inverted sense: 0 while the exact-search button is down, 1 while it is up.
// UpdateSearchButtons in command_table.cpp reads it the same way.
constexpr std::size_t kCaseByte = 31;
constexpr LRESULT kCloseRefused = 15;
constexpr int kFindBoxStep = 10;

// The commands that code sends: they never become help requests, and
// neither does the program's own close-all.
constexpr std::array<WPARAM, 18> kNeverHelpCommands = {
    kCloseAllCommand, kCloseNavigatorCommand, kNextFileCommand, kFindBoxCommand,
    1930, 2150, 2250, 2655, 4150, 7050, 7200,
    29873, 29874, 29875, 29876, 29877, 29878, 29879};

// The commands that work beside the result navigator.
constexpr std::array<WPARAM, 12> kKeepNavigatorCommands = {
    1650, 1700, 2200, 2400, 2440, 2695, 2696, 2697, 3355, 6450, 11111, 19999};

// The array length is deduced, so one function serves both id lists although their sizes differ.
template <std::size_t N>
bool Contains(const std::array<WPARAM, N>& list, WPARAM id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// A handle can outlive its window, so a nonzero CurrentDocWindow alone proves nothing; IsWindow
// has to agree. Handlers that run a dialog or another message loop must ask again afterwards.
bool HaveDocWindow() { return CurrentDocWindow && IsWindow(CurrentDocWindow); }

// A wait cursor and CommandBusy for one step; both restored on the way out,
// also when a file error leaves through the recovery point.
class BusyStep {
 public:
  // SetCursor returns the cursor it replaces, so this one call shows the wait cursor and saves
  // what the destructor puts back.
  BusyStep() : previous_(SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT))) { CommandBusy = 1; }
  ~BusyStep() {
    SetCursor(previous_);
    CommandBusy = 0;
  }
  // A copy would run the destructor a second time and clear CommandBusy while the step is still
  // going on.
  BusyStep(const BusyStep&) = delete;
  BusyStep& operator=(const BusyStep&) = delete;

 private:
  HCURSOR previous_;
};

// How a handler's command ends: done, or sent on to the active document
// window and to DefFrameProc.
enum class After { Done, SendOn };

// One table row. The ids from first to last, both included, go to the same function, which
// receives the id so that it can tell them apart; a single command has first equal to last. With
// After::SendOn the value returned by run is dropped.
struct Handler {
  WORD first;
  WORD last;
  LRESULT (*run)(HWND frame, WPARAM id, LPARAM lParam);
  After after;
};

// The active child gets the command before the default handling, and its answer is not used: the
// result comes from DefaultFrameResult alone. Without an MDI client or an active child only the
// default handling runs.
LRESULT SendOn(HWND frame, WPARAM id, LPARAM lParam) {
  if (MdiClient && IsWindow(MdiClient)) {
    // Only the low word of the reply is the child's handle; in 16-bit Windows the high word tells
    // whether the child is maximized.
    HWND active(static_cast<WORD>(SendMessage(MdiClient, WM_MDIGETACTIVE, 0, 0)));
    if (active && IsWindow(active)) SendMessage(active, WM_COMMAND, id, lParam);
  }
  return DefaultFrameResult(frame, WM_COMMAND, id, lParam);
}

// ---- file commands ----

LRESULT OnOpen(HWND frame, WPARAM, LPARAM) {
  if (HaveDocWindow()) DeactivateDocWindow(CurrentDocWindow);
  CmdFileOpen(frame);
  return 0;
}

LRESULT OnClose(HWND, WPARAM, LPARAM) {
  // SendMessage returns only after the window has dealt with WM_CLOSE. The command's result is 0
  // whether or not the window closed.
  if (HaveDocWindow()) SendMessage(CurrentDocWindow, WM_CLOSE, 0, 0);
  return 0;
}

LRESULT OnPrintSetup(HWND frame, WPARAM, LPARAM) {
  // Set to the command's own id before the call, so the value is in place while the call runs.
  // OnPrint and OnFind do the same with 1700 and 2400.
  CommonDialogHelpContext = 1650;
  CmdPrintSetup(frame);
  return 0;
}

LRESULT OnPrint(HWND frame, WPARAM, LPARAM) {
  if (!HaveDocWindow()) return 0;
  CommonDialogHelpContext = 1700;
  CmdPrint(frame);
  return 0;
}

// The export scope of one export command.
struct ExportScope {
  WORD id;
  BYTE bits;          // kExportCurrentBit and kExportMarkedBit as set
  bool wholeFile;     // QueryText ":" instead of empty
  UINT titleString;   // 0: no title (the selected documents)
  const char* title;
  // Copied into MarkedTextExport. Only the row of 1906 sets it; the scope bits of that row are
  // those of 1901, so this flag and the title are what separate the two.
  BYTE markedText;
};

// Command 1905 has no row, because kHandlers gives it to OnExportReport. An id missing here makes
// OnExport return without touching the header or the query text.
constexpr std::array<ExportScope, 5> kExportScopes = {{
    {1901, kExportCurrentBit, false, 109, "Export - Aktuelles Dokument", 0},
    {1902, 0, true, 110, "Export - Gesamte Datei", 0},
    {1903, kExportMarkedBit, false, 111, "Export - Markiertes Dokument", 0},
    {1904, 0, false, 0, nullptr, 0},
    {1906, kExportCurrentBit, false, 27124, "Export - Markierter Text", 1},
}};

void SetQueryText(LPCSTR text) {
  // Without a buffer, or with a capacity of 0, even the terminating zero below would have no room.
  // Otherwise the text is emptied first, so the append amounts to a replacement and an empty
  // argument leaves an empty query.
  if (!QueryText || QueryTextCapacity() == 0) return;
  QueryText[0] = 0;
  AppendQueryText(text);
}

// The scope reaches the export code through shared state, not arguments: first the header byte,
// then the query text, then one of the two flags. All of it has to be set before the export
// function is called.
LRESULT OnExport(HWND frame, WPARAM id, LPARAM) {
  CanLeaveDocument();
  const ExportScope* scope = nullptr;
  for (const ExportScope& s : kExportScopes)
    if (s.id == id) scope = &s;
  if (!scope) return 0;
  BYTE b = HeaderByte(kExportScopeByte);
  // Both scope bits are cleared before the new ones go in, and the other bits of the byte survive.
  // With 0x21 stored, command 1903 clears 0x60, which leaves 0x01, and adds 0x40, which gives
  // 0x41.
  b = static_cast<BYTE>((b & ~(kExportCurrentBit | kExportMarkedBit)) | scope->bits);
  SetHeaderByte(kExportScopeByte, b);
  char query[8] = "";
  if (scope->wholeFile) LoadTextOr(16059, query, sizeof query, ":");
  SetQueryText(query);
  // A null title marks the row for the selected documents, command 1904. The flag is raised just
  // for the one call and lowered right after it.
  if (!scope->title) {
    SelectedDocsExport = 1;
    ExportSelectedDocuments(frame);
    SelectedDocsExport = 0;
    return 0;
  }
  char title[128];
  LoadTextOr(scope->titleString, title, sizeof title, scope->title);
  // Assigned on every export with a title, not only when it is 1, so an export by 1901 after one
  // by 1906 sets it back to 0.
  MarkedTextExport = scope->markedText;
  ExportToFile(frame, title);
  return 0;
}

LRESULT OnExportReport(HWND frame, WPARAM, LPARAM) {
  CanLeaveDocument();
  ExportReport(frame);
  return 0;
}

LRESULT OnRecentFile(HWND frame, WPARAM id, LPARAM) {
  if (HaveDocWindow()) DeactivateDocWindow(CurrentDocWindow);
  OpenRecentFile(frame, static_cast<WORD>(id));
  return 0;
}

LRESULT OnExit(HWND frame, WPARAM, LPARAM) {
  SendMessage(frame, WM_CLOSE, 0, 0);
  return 0;
}

// ---- edit commands ----

LRESULT OnCopy(HWND frame, WPARAM, LPARAM) {
  if (!HaveDocWindow()) return 0;
  HWND edit = QueryBarEditField();
  // While the focus is in the query bar's edit field, copy means the text selected there. With the
  // focus anywhere else the document's selection is copied.
  if (edit && GetFocus() == edit) {
    SendMessage(edit, WM_COPY, 0, 0);
    return 0;
  }
  CopySelectionToClipboard(frame, 2200);
  return 0;
}

LRESULT OnSelectAll(HWND, WPARAM, LPARAM) {
  if (!HaveDocWindow()) return 0;
  SelAnchorLine = 0;
  SelAnchorColumn = 0;
  SelExtentLine = LastLine;
  SelExtentColumn = GetLineLength(LastLine);
  InvalidateDocWindow(nullptr);
  return 0;
}

LRESULT OnFind(HWND frame, WPARAM, LPARAM) {
  if (!HaveDocWindow()) return 0;
  CommonDialogHelpContext = 2400;
  CmdFindText(frame);
  return 0;
}

LRESULT OnFindNext(HWND frame, WPARAM, LPARAM) {
  if (HaveDocWindow()) CmdFindNext(frame);
  return 0;
}

// ---- view commands ----

// Before a next or previous step from a view without a loaded document,
// the document number follows the file's "Add" byte.
void NumberBeforeStep(WPARAM id) {
  if (!NewDocumentShown) return;
  BYTE add = HeaderByte(header_field::kAddMode);
  DWORD count = HeaderDword(header_field::kDocCount);
  bool next = id == 2610;
  // With 40 documents and the current number 7: add 0 turns 7 into 8 before a previous step and
  // leaves it for a next step; add 1 sets 1 before a next step and leaves 7 for a previous one;
  // any other value gives 40 before a next step and 41 before a previous one.
  if (add == 0) {
    if (!next) CurrentDocNumber += 1;
  } else if (add == 1) {
    if (next) CurrentDocNumber = 1;
  } else {
    CurrentDocNumber = next ? count : count + 1;
  }
}

LRESULT OnNavigate(HWND, WPARAM id, LPARAM) {
  if (!HaveDocWindow()) return 0;
  {
    // The inner block limits the busy time. Its end restores the cursor and clears CommandBusy
    // before the hover refresh below.
    BusyStep busy;
    CanLeaveDocument();
    // Only the relative steps start from the current number; first and last do not need it
    // prepared.
    if (id == 2610 || id == 2620) NumberBeforeStep(id);
    ResetHitList();
    switch (id) {
      case 2610: CmdNextDocument(); break;
      case 2620: CmdPreviousDocument(); break;
      case 2630: CmdFirstDocument(); break;
      // Only 2640 arrives here, as kHandlers sends no other id to this function.
      default: CmdLastDocument(); break;
    }
    if (StatusLineWindow && IsWindow(StatusLineWindow))
      InvalidateRect(StatusLineWindow, nullptr, TRUE);
    InvalidateDocWindow(nullptr);
  }
  // Has to stay outside the block above: the document window ignores the mouse while CommandBusy
  // is 1, and the restored cursor would replace the shape chosen here.
  RefreshHoverAtCursor();
  return 0;
}

LRESULT OnJumpBack(HWND frame, WPARAM, LPARAM) {
  GoToJumpHistoryEntry(frame, 0);
  return 0;
}

LRESULT OnHistory(HWND frame, WPARAM, LPARAM) {
  // The dialog's result is counted from 1, so choice 1 opens entry 0, the one OnJumpBack uses.
  // Both 0 and the -1 of a dialog that could not be made leave the document as it is.
  int chosen = DialogBox(ProgramInstanceHandle, "HISTORY", frame, HISTORYMSGPROC);
  if (chosen > 0) GoToJumpHistoryEntry(frame, chosen - 1);
  return 0;
}

LRESULT OnZoomDialog(HWND frame, WPARAM, LPARAM) {
  RunZoomDialog(frame);
  return 0;
}

LRESULT OnZoomIn(HWND, WPARAM, LPARAM) {
  ZoomIn();
  return 0;
}

LRESULT OnZoomOut(HWND, WPARAM, LPARAM) {
  ZoomOut();
  return 0;
}

LRESULT OnRecount(HWND, WPARAM, LPARAM) {
  RecountDocuments();
  return 0;
}

LRESULT OnFollowLink(HWND frame, WPARAM, LPARAM) {
  FollowHyperlink(frame);
  return 0;
}

// ---- query commands ----

template <void (*Launch)(HWND)>
LRESULT Launcher(HWND frame, WPARAM, LPARAM) {
  // Gives a command that needs only the frame the signature the table asks for. Each command named
  // as template argument becomes its own function, so no per-command wrapper is needed.
  Launch(frame);
  return 0;
}

LRESULT OnReload(HWND, WPARAM, LPARAM) {
  // A results window is not reloaded. The row of 3214 says SendOn, so the command still goes on to
  // the active window after this early return.
  if (!HaveDocWindow() || ResultsWindowFlag) return 0;
  // The position goes back to the document's first record before loading, and the old lines are
  // freed before the new ones are read. A start position of 0 leaves the record position alone.
  if (DocumentStartPos) SetCurrentRecordPos(DocumentStartPos);
  FreeAllLines();
  LoadDocument();
  return 0;
}

LRESULT OnHypertextSearch(HWND frame, WPARAM, LPARAM) {
  CanLeaveDocument();
  CmdHypertextSearch(frame);
  return 0;
}

// The button state in lParam decides, not a flip of the stored value, so a repeated message does
// no harm. A high word other than 200 or 100 changes nothing.
LRESULT OnExactToggle(HWND, WPARAM, LPARAM lParam) {
  WORD state = HIWORD(lParam);
  if (state == kButtonStateDown) {
    SetHeaderByte(kCaseByte, 0);
    SetToolbarButtonState(6450, kButtonStateDown);
  } else if (state == kButtonStateUp) {
    SetHeaderByte(kCaseByte, 1);
    SetToolbarButtonState(6450, kButtonStateUp);
  }
  return 0;
}

LRESULT OnFuzzyToggle(HWND, WPARAM, LPARAM lParam) {
  WORD state = HIWORD(lParam);
  // Only the flag changes here; UpdateSearchButtons turns it into the look of the button.
  if (state == kButtonStateDown) FuzzyToggle = 1;
  else if (state == kButtonStateUp) FuzzyToggle = 0;
  return 0;
}

LRESULT OnRunReport(HWND frame, WPARAM, LPARAM) {
  if (!HaveDocWindow() || !CanLeaveDocument()) return 0;
  // Clears what an earlier run left, printChosen included, before the dialog can set anything.
  ReportRunState = ReportRunStateRecord{};
  ReportRunState.returnPosition = DocumentStartPos;
  ReportRunState.sourceWindow = CurrentDocWindow;
  ReportRunState.dialogOpen = 1;
  ReportRunState.running = 1;
  // The dialog chooses the report afresh; Cancel goes back to this
  // document.
  CurrentReportPos = 0;
  RunReturnPos = DocumentStartPos;
  ReportRunMode = 1;
  // A modal dialog keeps dispatching messages, timer messages among them, so the frame's timers 3
  // and 4 are stopped before it opens.
  KillTimer(frame, 3);
  KillTimer(frame, 4);
  // A dialog that could not be made (-1) chose nothing, like Cancel.
  int chosen = DialogBox(ProgramInstanceHandle, "Rpt_Run", frame, REPORTMSGPROC);
  ReportRunState.dialogOpen = 0;
  if (chosen > 0) {
    char text[64];
    LoadTextOr(263, text, sizeof text, "Report Ausgabe");
    SetStatusMessage(text);
    // Asked again because the dialog ran its own message loop, in which the window or the state of
    // its document may have changed since the check at the top.
    if (HaveDocWindow() && CanLeaveDocument()) {
      SetStatusMessage(text);
      if (ReportRunState.printChosen) {
        CommonDialogHelpContext = 1700;
        CmdPrint(frame);
        ReportRunState.printChosen = 0;
      } else {
        RunSelectedReport(frame);
      }
    }
  }
  // The search options the report's command text set go back.
  if (HaveDocWindow()) RestoreQueryOptions();
  // Cancel, a failed dialog and a finished run all come through here. The early return at the top
  // needs no such reset, because it happens before the flags are set.
  ReportRunMode = 0;
  ReportRunState.running = 0;
  return 0;
}

LRESULT OnEndReportDesign(HWND, WPARAM, LPARAM) { return 0; }

// ---- window commands ----

LRESULT OnMdiArrange(HWND frame, WPARAM id, LPARAM lParam) {
  UINT message = id == 18050 ? WM_MDITILE : id == 18100 ? WM_MDICASCADE : WM_MDIICONARRANGE;
  if (MdiClient && IsWindow(MdiClient)) SendMessage(MdiClient, message, 0, 0);
  // Returns the default result itself instead of using SendOn, so the active child does not get
  // the command. That is why the table row says Done.
  return DefaultFrameResult(frame, WM_COMMAND, id, lParam);
}

LRESULT OnCloseAll(HWND frame, WPARAM, LPARAM) { return CloseAllDocWindows(frame); }

// ---- help commands ----

LRESULT OnHelpIndexOfWinHelp(HWND frame, WPARAM, LPARAM) {
  char file[64];
  LoadTextOr(97, file, sizeof file, "WINHELP.HLP");
  WinHelp(frame, file, HELP_INDEX, 0);
  return 0;
}

LRESULT OnHelpSearch(HWND frame, WPARAM, LPARAM) {
  static char empty[] = "";
  if (HelpFilePath[0])
    WinHelp(frame, HelpFilePath, HELP_PARTIALKEY, reinterpret_cast<LONG_PTR>(empty));
  return 0;
}

LRESULT OnHelpKeys(HWND frame, WPARAM, LPARAM) {
  static char key[32];
  LoadTextOr(98, key, sizeof key, "Tasten");
  if (HelpFilePath[0]) WinHelp(frame, HelpFilePath, HELP_KEY, reinterpret_cast<LONG_PTR>(key));
  return 0;
}

LRESULT OnHelpIndex(HWND frame, WPARAM, LPARAM) {
  if (HelpFilePath[0]) WinHelp(frame, HelpFilePath, HELP_INDEX, 0);
  return 0;
}

LRESULT OnHelpModeToggle(HWND frame, WPARAM, LPARAM) {
  // The menu's check mark holds the state: it is flipped first and then read back, and HelpMode
  // follows it. UpdateCommandStates keeps the mark in step when the frame gets another menu.
  ToggleMenuCheck(frame, kHelpModeCommand);
  UINT state = GetMenuState(GetMenu(frame), kHelpModeCommand, MF_BYCOMMAND);
  // GetMenuState returns -1 for an item that does not exist. All its bits are set, MF_CHECKED too,
  // so that value has to be excluded before the bit is tested.
  bool checked = state != static_cast<UINT>(-1) && (state & MF_CHECKED);
  // Without a menu there is no mark to read, so the flag itself is flipped.
  if (!GetMenu(frame)) checked = !HelpMode;
  if (checked) {
    HelpMode = 1;
    SetToolbarButtonState(kHelpModeCommand, kButtonStateDown);
    SetCursor(LoadCursor(ProgramInstanceHandle, "HELP_CUR"));
  } else {
    HelpMode = 0;
    POINT p;
    GetCursorPos(&p);
    // Moving the cursor to where it already is makes Windows ask the window below for its cursor
    // shape again, which removes the help cursor at once.
    SetCursorPos(p.x, p.y);
    SetToolbarButtonState(kHelpModeCommand, kButtonStateUp);
  }
  return 0;
}

LRESULT OnAbout(HWND frame, WPARAM, LPARAM) {
  ShowAboutBox(frame);
  return 0;
}

// ---- other commands ----

LRESULT OnFocusSwitch(HWND, WPARAM, LPARAM) {
  if (!HaveDocWindow() || !ResultNavigator || !IsWindow(ResultNavigator)) return 0;
  HWND focus = GetFocus();
  // The focus may sit on a child control of the navigator, so children count as the navigator. If
  // the focus is in neither window, it stays where it is.
  if (focus == ResultNavigator || (focus && IsChild(ResultNavigator, focus)))
    SetFocus(CurrentDocWindow);
  else if (focus == CurrentDocWindow)
    SetFocus(ResultNavigator);
  return 0;
}

// Runs for the user's own command and for the one CloseRetrieveBeforeCommand sends ahead of
// another command. The hit list is reset and the document redrawn only if a document window is
// still there.
LRESULT OnCloseNavigator(HWND, WPARAM, LPARAM) {
  if (!ResultNavigator) return 0;
  CloseRetrieveWindow();
  if (HaveDocWindow()) {
    ResetHitList();
    if (CurrentRecordFlags() & kRecordDeleted) EditMode = 1;
    InvalidateDocWindow(nullptr);
  }
  return 0;
}

LRESULT OnLinkCommand(HWND frame, WPARAM id, LPARAM lParam) {
  HandleLinkCommand(frame, id, lParam);
  return 0;
}

// Every command with a handler, by id (ranges for the recent files and
// the link commands).
constexpr Handler kHandlers[] = {
    {1200, 1200, OnOpen, After::Done},
    {1300, 1300, OnClose, After::Done},
    {1650, 1650, OnPrintSetup, After::Done},
    {1700, 1700, OnPrint, After::Done},
    {1901, 1904, OnExport, After::Done},
    {1905, 1905, OnExportReport, After::Done},
    {1906, 1906, OnExport, After::Done},
    {1931, 1934, OnRecentFile, After::Done},
    {1940, 1940, OnExit, After::Done},
    {2200, 2200, OnCopy, After::Done},
    {2301, 2301, OnSelectAll, After::Done},
    {2400, 2400, OnFind, After::Done},
    {2440, 2440, OnFindNext, After::Done},
    {2610, 2610, OnNavigate, After::Done},
    {2620, 2620, OnNavigate, After::Done},
    {2630, 2630, OnNavigate, After::Done},
    {2640, 2640, OnNavigate, After::Done},
    {2658, 2658, OnJumpBack, After::Done},
    {2659, 2659, OnHistory, After::Done},
    {2695, 2695, OnZoomDialog, After::Done},
    {2696, 2696, OnZoomIn, After::Done},
    {2697, 2697, OnZoomOut, After::Done},
    {2698, 2698, OnRecount, After::Done},
    {5402, 5402, OnFollowLink, After::Done},
    {3050, 3050, Launcher<CmdBooleanSearch>, After::Done},
    {3075, 3075, Launcher<CmdFieldOutput>, After::Done},
    {3080, 3080, Launcher<CmdFieldSearch>, After::Done},
    {3090, 3090, Launcher<CmdNumericSearch>, After::Done},
    {3100, 3100, Launcher<CmdShowSearch>, After::Done},
    {3150, 3150, Launcher<CmdVicinitySearch>, After::Done},
    {3200, 3200, Launcher<CmdDateSearchRange>, After::Done},
    {3205, 3205, Launcher<CmdDateCompare>, After::Done},
    {3210, 3210, Launcher<CmdDateSearchSingle>, After::Done},
    {3214, 3214, OnReload, After::SendOn},
    {3250, 3250, Launcher<CmdCountWords>, After::Done},
    {3300, 3300, Launcher<CmdSort>, After::Done},
    {3325, 3325, Launcher<CmdCombinedQuery>, After::Done},
    {3326, 3326, Launcher<CmdSearchAllFiles>, After::Done},
    {3650, 3650, Launcher<CmdIndexWordList>, After::Done},
    {4362, 4362, Launcher<CmdHypertextSearchInFile>, After::Done},
    {4363, 4363, OnHypertextSearch, After::Done},
    {6450, 6450, OnExactToggle, After::Done},
    {6475, 6475, OnFuzzyToggle, After::Done},
    {7100, 7100, OnRunReport, After::Done},
    {7598, 7598, OnEndReportDesign, After::Done},
    {18050, 18150, OnMdiArrange, After::Done},
    {18200, 18200, OnCloseAll, After::Done},
    {8050, 8050, OnHelpIndexOfWinHelp, After::SendOn},
    {8100, 8100, OnHelpSearch, After::SendOn},
    {8150, 8150, OnHelpKeys, After::SendOn},
    {8200, 8200, OnHelpIndex, After::SendOn},
    {8205, 8205, OnHelpModeToggle, After::SendOn},
    {8250, 8250, OnAbout, After::SendOn},
    {11111, 11111, OnFocusSwitch, After::SendOn},
    {19999, 19999, OnCloseNavigator, After::SendOn},
    {29873, 29879, OnLinkCommand, After::SendOn},
};

// The first matching row wins and the whole table is searched, so rows need no sorting by id. For
// example, 18051 lies inside the window range but gives nullptr, and the dispatcher then sends it
// on like any id without a row.
const Handler* HandlerOf(WPARAM id) {
  for (const Handler& h : kHandlers) {
    if (id < h.first || id > h.last) continue;
    // The window range holds only its three commands.
    if (h.first == 18050 && id != 18050 && id != 18100 && id != 18150) return nullptr;
    return &h;
  }
  return nullptr;
}

// Pre-check 1: the next file of a search over several files.
void NextFileOfSearch() {
  if (!MultiFileSearch) return;
  BusyStep busy;
  // 0 ends the search. The flag is cleared before the message box opens, so a further next-file
  // command arriving while it is up returns at once. The busy state lasts until the box is closed.
  if (SearchNextFile() == 0) {
    MultiFileSearch = 0;
    EndMultiFileSearch();
    char text[64], caption[32];
    LoadTextOr(23053, text, sizeof text, "Suche beendet");
    LoadTextOr(8, caption, sizeof caption, "Noctil");
    MessageBox(FrameWindow, text, caption, MB_ICONINFORMATION);
  }
}

// Pre-check 3: F1 on a menu item opens the item's topic.
void MenuItemHelp(WPARAM id) {
  // Cleared first, so one F1 request serves one command.
  MenuHelpPending = 0;
  if (HaveDocWindow() && !DocumentMenuShown) {
    SendMessage(CurrentDocWindow, UM_HELP, 0, 0);
  } else {
    RebuildHelpFilePath();
  }
  if (HelpFilePath[0]) WinHelp(FrameWindow, HelpFilePath, HELP_CONTEXT, static_cast<LONG_PTR>(id));
}

// Pre-check 5: moves the find box off the selection's rows. 1 when it
// moved.
LRESULT KeepFindBoxOffSelection(LPARAM lParam) {
  // The sender passes the box's window handle in the low word of lParam.
  HWND box(LOWORD(lParam));
  if (!HaveDocWindow()) return 0;
  // Pending painting is finished before anything is measured or moved.
  UpdateWindow(CurrentDocWindow);
  if (!box || !IsWindow(box)) return 0;
  int firstLine, lastLine;
  BYTE firstColumn, lastColumn;
  GetSelectionBounds(&firstLine, &lastLine, &firstColumn, &lastColumn);
  if (firstLine == lastLine && firstColumn == lastColumn) return 0;
  RECT client;
  GetClientRect(CurrentDocWindow, &client);
  HDC dc = GetDC(CurrentDocWindow);
  int top = -1, bottom = -1;
  // Selected rows above the visible part are skipped, and the loop stops at the first row below
  // the client area. If no selected row is visible, top stays -1 and the box is left alone.
  for (int line = std::max(firstLine, TopLine); line <= lastLine; ++line) {
    int y = GetLineTop(dc, line);
    if (y >= client.bottom) break;
    if (top < 0) top = y;
    bottom = y + LineHeightOf(dc, line);
  }
  ReleaseDC(CurrentDocWindow, dc);
  if (top < 0) return 0;
  POINT a{0, top}, b{0, bottom};
  ClientToScreen(CurrentDocWindow, &a);
  ClientToScreen(CurrentDocWindow, &b);
  // The band is in screen coordinates like the box's rectangle. It is far wider than the window,
  // so in practice the rows alone decide whether the two overlap.
  RECT band{0, a.y, 28000, b.y};
  RECT boxRect, overlap;
  GetWindowRect(box, &boxRect);
  if (!IntersectRect(&overlap, &band, &boxRect)) return 0;
  HDC screen = GetDC(HWND());
  int half = GetDeviceCaps(screen, VERTRES) / 2;
  ReleaseDC(HWND(), screen);
  // One call moves the box by a single step, up when the band starts in the lower half of the
  // screen, otherwise down. With a band from 150 to 190 on a screen 768 high, a box with its top
  // at 170 goes to 180 and then 190; the next call finds edges that only touch, which is no
  // overlap, and returns 0.
  int dy = band.top > half ? -kFindBoxStep : kFindBoxStep;
  MoveWindow(box, boxRect.left, boxRect.top + dy, boxRect.right - boxRect.left,
             boxRect.bottom - boxRect.top, TRUE);
  return 1;
}

}  // namespace

// Uses the same lookup as the dispatcher, so the two cannot disagree. The commands 32123 and 6543
// are answered by the checks and have no row, so they count as NoHandler.
CommandRoute RouteOfCommand(CommandId id) {
  return HandlerOf(id) ? CommandRoute::Handler : CommandRoute::NoHandler;
}

void CloseRetrieveBeforeCommand(WPARAM id) {
  // 19999 is itself in the list of commands to keep. Otherwise the command sent below would send
  // itself again without end.
  if (!ResultNavigator || Contains(kKeepNavigatorCommands, id)) return;
  if (FrameWindow) SendMessage(FrameWindow, WM_COMMAND, kCloseNavigatorCommand, 0);
}

void RefreshHoverAtCursor() {
  if (!HaveDocWindow()) return;
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(CurrentDocWindow, &p);
  RECT client;
  GetClientRect(CurrentDocWindow, &client);
  // The cursor may be over another window or the frame; the document window then gets no simulated
  // move.
  if (!PtInRect(&client, p)) return;
  DocWndMouseMove(CurrentDocWindow, 0, MAKELPARAM(p.x, p.y));
}

void RecountDocuments() {
  if (!HaveDocWindow() || HeaderDword(header_field::kDocCount) == 0) return;
  // The walk below moves both positions, so they are saved here and put back at the end.
  DWORD savedPos = CurrentRecordPos();
  DWORD savedStart = DocumentStartPos;
  BusyStep busy;
  DWORD limit = ChainWalkLimit();
  DWORD end = NextRecordPos();
  // The first record of the shown document: back along the previous links.
  DWORD target = savedPos;
  for (DWORD steps = 0;; ++steps) {
    // The step limit ends a walk through links that form a loop. A link of 0 or to the record
    // itself is caught separately further down.
    if (steps > limit || !ReadRecordHead(target)) {
      FileErrorAbort();
      return;
    }
    if (RecordProbe.flags & kRecordFirst) break;
    DWORD previous = RecordProbe.previous;
    if (previous == 0 || previous == target) {
      FileErrorAbort();
      return;
    }
    target = previous;
  }
  DocNumberKnown = 1;
  DWORD number = 0;
  // GoToFirstDocument also leaves DocumentStartPos on the first document, which is where the count
  // starts.
  if (GoToFirstDocument() && DocumentStartPos == target) {
    number = 1;
  } else {
    number = 1;
    DWORD doc = DocumentStartPos;
    DWORD steps = 0;
    // The outer loop goes from document to document, the inner one along the records of a document
    // to its last, whose next link leads to the following document. Both share one step counter,
    // so the limit covers the whole walk.
    while (doc != target) {
      DWORD pos = doc;
      for (;;) {
        if (++steps > limit || !ReadRecordHead(pos)) {
          FileErrorAbort();
          return;
        }
        if (RecordProbe.flags & kRecordLast) break;
        DWORD next = RecordProbe.next;
        if (next == 0 || next == pos) {
          FileErrorAbort();
          return;
        }
        pos = next;
      }
      DWORD following = RecordProbe.next;
      // Deleted documents are passed but not counted. With A, a deleted B and the shown document
      // C, the number starts at 1, becomes 2 after A, stays 2 after B, and C is document 2.
      if (!(RecordProbe.flags & kRecordDeleted)) ++number;
      if (following == 0 || following > end || following == doc) {
        FileErrorAbort();
        return;
      }
      doc = following;
    }
  }
  CurrentDocNumber = number;
  SetCurrentRecordPos(savedPos);
  DocumentStartPos = savedStart;
}

LRESULT DispatchFrameCommand(HWND frame, WPARAM wParam, LPARAM lParam) {
  // Answered before the other checks, so moving to the next file neither closes the navigator nor
  // cancels the find dialog.
  if (wParam == kNextFileCommand) {
    NextFileOfSearch();
    return 0;
  }
  bool mayBecomeHelp = !Contains(kNeverHelpCommands, wParam);
  // In help mode a command opens its help instead of running. The help-mode command is exempt, or
  // the mode could not be switched off by it.
  if (HelpMode && wParam != kHelpModeCommand && mayBecomeHelp) {
    EndHelpModeWithHelp(static_cast<int>(wParam));
    return 0;
  }
  if (MenuHelpPending && mayBecomeHelp) {
    MenuItemHelp(wParam);
    return 0;
  }
  CloseRetrieveBeforeCommand(wParam);
  // Must precede the next line, which would cancel the find dialog.
  if (wParam == kFindBoxCommand) return KeepFindBoxOffSelection(lParam);
  if (FindDialog && IsWindow(FindDialog)) SendMessage(FindDialog, WM_COMMAND, IDCANCEL, 0);

  const Handler* handler = HandlerOf(wParam);
  if (!handler) return SendOn(frame, wParam, lParam);
  // This result reaches the caller only for rows marked Done; otherwise the one from SendOn
  // replaces it.
  LRESULT result = handler->run(frame, wParam, lParam);
  if (handler->after == After::SendOn) return SendOn(frame, wParam, lParam);
  return result;
}
