// The print command (see print_command.h; CmdPrint is declared with the
// other report commands).
#include "report/print_command.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "commdlg.h"
#include "ctl3d.h"
#include "querydlg/combined_query.h"
#include "querydlg/search_list.h"
#include "report/export_command.h"
#include "report/header_footer.h"
#include "report/pagination.h"
#include "report/print_layout.h"
#include "report/printing.h"
#include "report/report_commands.h"
#include "report/report_dialogs.h"
#include "report/report_documents.h"
#include "report/report_output.h"
#include "report/report_template.h"
#include "search/engine_internal.h"
#include "search/search_engine.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/navigation.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/stored_objects.h"
#include "view/caret_context.h"
#include "view/docwindow.h"
#include "view/docwindow_flags.h"

namespace {

constexpr WORD kPrintTemplateId = 1133;
constexpr int kBreakPagesBox = 104;
constexpr int kCollateBox = 1041;
constexpr int kFromEdit = 1152;
constexpr int kRangeCurrent = 1056, kRangeMarked = 1057, kRangePages = 1058, kRangeReport = 1059,
              kRangeAll = 1060, kRangeSelected = 1061;
constexpr DWORD kPrintFlags = PD_RETURNDC | PD_SHOWHELP | PD_ENABLEPRINTHOOK |
                              PD_ENABLESETUPHOOK | PD_ENABLEPRINTTEMPLATE;
constexpr char kJobFailed[] = "Der Druckauftrag konnte nicht abgeschlossen werden.";
constexpr char kNothingFound[] = "Keine Eintr\xE4ge gefunden";
constexpr char kProductName[] = "Noctil";

// The document a search step made current, loaded into the window.
void LoadMatch() {
  GoToDocumentStart();
  LoadDocumentQuietly();
}

PRINTDLG PrintDialogData;

// The hook serves the one print dialog, whose structure is this one.
void SetRange(LPARAM value) { PrintDialogData.lCustData = value; }

// Output lines of a report printed at a time, and at most.
constexpr int kBatchLines = 10000;
constexpr int kBatchLinesAtMost = 16000;

// One print job: the abort dialog, the renderer on the printer, StartDoc
// and the first page, the page loop; End finishes the open page, ends the
// document and puts the window's view back.
class PrintJob {
 public:
  PrintJob(HWND owner, HDC dc, const PrintRequest& request)
      : owner_(owner), dc_(dc), request_(request) {}
  ~PrintJob() { End(); }
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  bool Started() const { return started_; }
  void Start() {
    if (started_) return;
    started_ = true;
    PrintCancelled = FALSE;
    HWND abort = CreateDialog(ProgramInstanceHandle, "AB_PRINT", owner_, ABORTMSGPROC);
    if (abort) ShowWindow(abort, SW_SHOW);
    EnableWindow(owner_, FALSE);
    SetAbortProc(dc_, PrintAbortProc);
    if (CurrentDocWindow) UpdateWindow(CurrentDocWindow);
    caretLine_ = CaretLine;
    caretColumn_ = CaretColumn;
    rendering_.emplace(dc_);
    SetTextAlign(dc_, TA_BASELINE);
    char title[kDocFilePathSize] = "";
    if (CurrentDocWindow) GetWindowText(CurrentDocWindow, title, sizeof title);
    DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), title, nullptr};
    docResult_ = StartDoc(dc_, &doc);
    StartPage(dc_);
    SetTextAlign(dc_, TA_BASELINE);
    PrintPageNumber = 1;
    loop_.emplace(dc_, request_);
  }
  PageLoop& Loop() { return *loop_; }
  bool Stopped() const { return loop_ && loop_->Stopped(); }
  // False when the printer system reported a failure that was not a cancel.
  bool End() {
    if (!started_) return ok_;
    started_ = false;
    loop_->Finish();
    const int endResult = EndDoc(dc_);
    loop_.reset();
    rendering_.reset();
    CaretLine = caretLine_;
    CaretColumn = caretColumn_;
    PrintPageNumber = 1;
    EnableWindow(owner_, TRUE);
    if (PrintAbortDialog) DestroyWindow(PrintAbortDialog);
    PrintAbortDialog = HWND();
    ok_ = PrintCancelled || (docResult_ > 0 && endResult > 0);
    return ok_;
  }

 private:
  HWND owner_;
  HDC dc_;
  PrintRequest request_;
  std::optional<PrinterRendering> rendering_;
  std::optional<PageLoop> loop_;
  bool started_ = false;
  bool ok_ = true;
  int docResult_ = 0;
  int caretLine_ = 0;
  BYTE caretColumn_ = 0;
};

enum class Outcome { Printed, NothingFound, Failed, Ended };

Outcome JobOutcome(PrintJob& job) { return job.End() ? Outcome::Printed : Outcome::Failed; }

// The pages of the current window's lines on the held printer, counted
// while the wait cursor shows.
void CountPages() {
  HCURSOR cursor = SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT));
  PrintPageCount = static_cast<WORD>(PaginateForPrinter(CurrentDocWindow));
  SetCursor(cursor);
}

// Range 0: the lines of the window (the whole document, the marked text
// or a range of pages). A page range that begins after the window's last
// page goes on through the next documents of the file; the window shows
// its own document again afterwards.
Outcome PrintWindowLines(HWND owner, HDC dc, const PrintRequest& request) {
  const DWORD shown = DocumentStartPos;
  const bool records = !ResultsWindowFlag;
  PrintJob job(owner, dc, request);
  job.Start();
  job.Loop().PrintFromStart();
  const Outcome outcome = JobOutcome(job);
  if (records && DocumentStartPos != shown) {
    ReturnToDocument(shown);
    LoadDocumentQuietly();
  }
  return outcome;
}

// Range 2: every document of the file, from the first one.
Outcome PrintAllDocuments(HWND owner, HDC dc, const PrintRequest& request) {
  if (!GoToFirstDocument()) return Outcome::NothingFound;
  LoadDocumentQuietly();
  PrintJob job(owner, dc, request);
  job.Start();
  job.Loop().PrintFromStart();
  while (!job.Stopped() && GoToNextDocument()) {
    LoadDocumentQuietly();
    job.Loop().ContinueDocument();
  }
  return JobOutcome(job);
}

// The documents a prepared query matches, the first of them found and
// loaded already, each after the one before.
Outcome PrintMatches(HWND owner, HDC dc, const PrintRequest& request) {
  PrintJob job(owner, dc, request);
  job.Start();
  job.Loop().PrintFromStart();
  while (!job.Stopped()) {
    ResetHitList();
    if (FindNextMatch().kind != MatchKind::Document) break;
    LoadMatch();
    job.Loop().ContinueDocument();
  }
  return JobOutcome(job);
}

// Prepares QueryText and finds its first match; false when none.
bool FindFirstMatch() {
  ResetHitList();
  if (!StartQuery(0)) return false;
  RewindSearch();
  return FindNextMatch().kind == MatchKind::Document;
}

// Range 3: the documents of a combined query the user builds.
Outcome PrintSelectedDocuments(HWND owner, HDC dc, const PrintRequest& request) {
  if (!CanLeaveDocument()) return Outcome::Ended;
  StopNetworkTimers();
  OutputSelection = 0;
  ExportSelection = 0;
  MultiFileSearch = 0;
  if (DialogBox(ProgramInstanceHandle, "REPORT_SELECTION", owner, ReportSelectionDlgProc) != 1)
    return Outcome::Ended;
  if (!WriteSearchListRunForm()) return Outcome::Ended;
  if (!FindFirstMatch()) return Outcome::NothingFound;
  LoadMatch();
  return PrintMatches(owner, dc, request);
}

// Whether the window holds a line with text (a run without matches may
// leave one empty line).
bool HoldsText() {
  for (int i = 0; i < WindowLineCount(); ++i) {
    LineBuffer* line = LockLine(i);
    if (!line) continue;
    const bool text = line->textLength > 0 && line->text[0] != 0;
    UnlockLineDiscard(i);
    if (text) return true;
  }
  return false;
}

// The output lines of a compiled report in list-output mode, collected
// into the window and printed in batches of about 10,000 lines, all in one
// job with its pages numbered on. `copies` drops to 1 once a second batch
// is needed.
Outcome PrintCollectedOutput(HWND owner, HDC dc, const PrintRequest& request, int& copies) {
  PrintRequest collected = request;
  collected.collected = true;
  PrintJob job(owner, dc, collected);
  int batches = 0;
  auto printBatch = [&] {
    ReleaseOutputLine();
    if (job.Started()) SelectObject(dc, GetStockObject(SYSTEM_FONT));
    PrintPageCount = static_cast<WORD>(PaginateForPrinter(CurrentDocWindow));
    if (!job.Started()) {
      job.Start();
      job.Loop().PrintFromStart();
    } else {
      job.Loop().ContinueBatch();
    }
    ++batches;
  };
  FreeAllLines();
  LastLine = 0;
  const BYTE gapLines = HeaderByte(27), separator = HeaderByte(28);
  const BYTE font = static_cast<BYTE>(DefaultProgramFontIndex());
  int separatorCount = 0;
  if (gapLines == 255 && separator > 31 && separator != 'P')
    separatorCount = SeparatorCount(CurrentDocWindow, separator, font);
  RecordFirstRow = OutputRow = static_cast<WORD>(WindowLineCount());
  MatchResult r = FindNextMatch();
  if (r.kind != MatchKind::TotalsShown) {
    while (r && !job.Stopped()) {
      const bool pageBuffer = PageResume || CommaListMode;
      if (!pageBuffer) WriteSeparation(gapLines, separator, separatorCount, font);
      const int lines = WindowLineCount();
      if ((!pageBuffer && lines > kBatchLines) || lines >= kBatchLinesAtMost) {
        printBatch();
        copies = 1;
        FreeAllLines();
        LastLine = 0;
      }
      RecordFirstRow = OutputRow = static_cast<WORD>(WindowLineCount());
      r = FindNextMatch();
    }
  }
  ReportOutputMode = 0;
  if (batches == 0) CloseWorkFiles();
  if (WindowLineCount() > 0) LastLine = WindowLineCount() - 1;
  if (batches == 0 && !HoldsText()) return Outcome::NothingFound;
  if (!job.Stopped() && WindowLineCount() > 0) printBatch();
  return JobOutcome(job);
}

// Range 1: a stored report, the one the run-report dialog named for a
// report print, else the one chosen in that dialog now. Its output is
// printed, or, when it writes none, the documents its selection finds.
Outcome PrintReport(HWND owner, HDC dc, const PrintRequest& request, bool reportPrint,
                    int& copies) {
  if (!CanLeaveDocument()) return Outcome::Ended;
  StopNetworkTimers();
  const DWORD shownPos = DocumentStartPos;
  CurrentReportPos = 0;
  RunReturnPos = DocumentStartPos;
  if (reportPrint) {
    SelectReportByName();
  } else {
    ReportRunMode = 1;
    ReportDialogForPrintRange = TRUE;
    const int chosen = DialogBox(ProgramInstanceHandle, "Rpt_Run", owner, REPORTMSGPROC);
    ReportDialogForPrintRange = FALSE;
    ReportPrintRequested = 0;
    if (chosen != 1) return Outcome::Ended;
  }
  if (CurrentReportPos == 0) {
    ReturnToDocument(shownPos);
    return Outcome::Ended;
  }
  HCURSOR cursor = SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT));
  for (int type = 1; type <= kSectionTableCount; ++type) FreeSectionLines(type);
  ReportOutputMode = 1;
  SetCurrentRecordPos(CurrentReportPos);
  FetchRecordDirect();
  ReportRunApproved = 1;
  CompileReportTemplate();
  Outcome outcome = Outcome::Ended;
  if (ReportRunApproved == 1) {
    ResetHitList();
    if (StartQuery(0)) {
      RewindSearch();
      if (OutputFlags & kListOutput) {
        outcome = PrintCollectedOutput(owner, dc, request, copies);
      } else if (FindNextMatch().kind == MatchKind::Document) {
        LoadMatch();
        ReportOutputMode = 0;
        outcome = PrintMatches(owner, dc, request);
      } else {
        outcome = Outcome::NothingFound;
      }
    }
  }
  ReportOutputMode = 0;
  // The options the report's command text set held for its run only
  // (after "Report drucken" the run-report command puts them back).
  if (!reportPrint) RestoreQueryOptions();
  SetCursor(cursor);
  if (outcome == Outcome::Ended || outcome == Outcome::NothingFound) {
    ReturnToDocument(shownPos);
    // The collection gave the window's lines up.
    if ((OutputFlags & kListOutput) && !ResultsWindowFlag) LoadDocumentQuietly();
  }
  return outcome;
}

// A results window of a report begins with its page header lines, which
// print as the running page header: they are taken off the window while
// it prints. The count taken off.
int TakeOffPageHeaderLines() {
  if (!ResultsWindowFlag || gSectionCounts[0] <= 0) return 0;
  int taken = 0;
  for (int i = 0; i < gSectionCounts[0] && LineRecordHandle(0) != 0; ++i) {
    DeleteLine(0);
    ++taken;
    if (LastLine > 0) --LastLine;
  }
  return taken;
}

// The page header lines go back to the top of the window, expanded for
// the screen.
void PutBackPageHeaderLines() {
  const int before = WindowLineCount();
  ExpandHeaderLines();
  const int added = WindowLineCount() - before;
  for (int k = 0; k < added && before > 0; ++k) {
    const int from = before + k;
    LineBuffer* line = LockLine(from);
    if (!line) continue;
    LineBuffer copy = *line;
    UnlockLineDiscard(from);
    DeleteLine(from);
    --LastLine;
    if (!InsertLine(k)) break;
    ++LastLine;
    if (LineBuffer* top = LockLine(k)) {
      copy.attributes.anchorName = top->attributes.anchorName;
      *top = copy;
      UnlockLine(k);
    }
  }
}

}  // namespace

UINT CALLBACK PRINTHOOKPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      Ctl3dSubclassDlg(dialog, CTL3D_ALL);
      CenterOverFrame(dialog, 5);
      if (HWND collate = GetDlgItem(dialog, kCollateBox)) {
        ShowWindow(collate, SW_HIDE);
        EnableWindow(collate, FALSE);
      }
      SetFocus(GetDlgItem(dialog, IDOK));
      if (ReportPrintRequested) {
        // A report print: the dialog closes by itself with the report
        // range and the printer as it is.
        SetRange(1);
        PostMessage(GetDlgItem(dialog, kRangeReport), BM_SETCHECK, 1, 0);
        PostMessage(dialog, WM_COMMAND, IDOK,
                    MAKELPARAM(GetDlgItem(dialog, IDOK).Value(), BN_CLICKED));
      } else {
        SetRange(0);
      }
      CheckDlgButton(dialog, kBreakPagesBox, gSettings.breakPages ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        gSettings.breakPages = IsDlgButtonChecked(dialog, kBreakPagesBox) == BST_CHECKED ? 1 : 0;
        return FALSE;
      }
      if (id < kRangeCurrent || id > kRangeSelected) return FALSE;
      for (int other = kRangeCurrent; other <= kRangeSelected; ++other)
        SendDlgItemMessage(dialog, other, BM_SETCHECK, other == id ? 1 : 0, 0);
      if (HIWORD(lParam) == BN_CLICKED) {
        LPARAM range = 0;
        if (id == kRangeReport) range = 1;
        else if (id == kRangeAll) range = 2;
        else if (id == kRangeSelected) range = 3;
        SetRange(range);
        if (id == kRangePages) SetFocus(GetDlgItem(dialog, kFromEdit));
      }
      return FALSE;
    }
    case WM_NEXTDLGCTL:
      return TRUE;
    default:
      return FALSE;
  }
}

void CmdPrint(HWND owner) {
  if (!CurrentDocWindow) return;
  const bool reportPrint = ReportPrintRequested != 0;
  PRINTDLG& pd = PrintDialogData;
  pd = PRINTDLG{};
  PrepareHeldDevMode();
  if (auto* mode = static_cast<DEVMODE*>(PrinterDevMode ? GlobalLock(PrinterDevMode) : nullptr)) {
    mode->dmCopies = 1;
    GlobalUnlock(PrinterDevMode);
  }
  int firstLine = 0, lastLine = 0;
  BYTE firstColumn = 0, lastColumn = 0;
  GetSelectionBounds(&firstLine, &lastLine, &firstColumn, &lastColumn);
  const bool emptySelection = firstLine == lastLine && firstColumn == lastColumn;
  pd.lStructSize = kPrintDlgWin16Size;
  pd.hwndOwner = owner;
  pd.hDevMode = PrinterDevMode;
  pd.hDevNames = PrinterDevNames;
  pd.Flags = kPrintFlags | (emptySelection && !reportPrint ? PD_NOSELECTION : 0);
  CountPages();
  pd.nFromPage = 1;
  pd.nToPage = PrintPageCount;
  pd.nMinPage = 1;
  pd.nMaxPage = 0xFFFD;
  pd.hInstance = ProgramInstanceHandle;
  pd.lCustData = reportPrint ? 1 : 0;
  pd.lpPrintTemplateName = MAKEINTRESOURCE(kPrintTemplateId);
  pd.lpfnPrintHook = PRINTHOOKPROC;
  pd.lpfnSetupHook = PRINTSETUPHOOKPROC;
  if (!PrintDlg(&pd)) {
    ShowCommDlgError(CommDlgExtendedError());
    // The document-busy probe goes on for a file under network locking.
    if (NetworkMode && NetworkLocking && !EditMode && FrameWindow)
      SetTimer(FrameWindow, kBusyProbeTimer, kBusyProbeInterval, nullptr);
  } else {
    KeepPrinterHandles(pd.hDevMode, pd.hDevNames);
    const LPARAM range = pd.lCustData;
    PrintRequest request;
    request.breakPages = gSettings.breakPages != 0;
    request.keepRecords = gSettings.keepReportDocs != 0;
    if (range == 0 && (pd.Flags & PD_PAGENUMS)) {
      request.pageRange = true;
      request.fromPage = pd.nFromPage;
      request.toPage = pd.nToPage;
    }
    if (range == 0 && (pd.Flags & PD_SELECTION) && !emptySelection) {
      request.selection = true;
      request.selFirstLine = firstLine;
      request.selLastLine = lastLine;
      request.selFirstColumn = firstColumn;
      request.selLastColumn = lastColumn;
    }
    const BOOL busy = BusyFlag;
    BusyFlag = TRUE;
    const int headerLines = range == 0 ? TakeOffPageHeaderLines() : 0;
    int copies = std::max<int>(pd.nCopies, 1);
    bool printed = false;
    for (; copies >= 1; --copies) {
      Outcome outcome = Outcome::Ended;
      switch (range) {
        case 0: outcome = PrintWindowLines(owner, pd.hDC, request); break;
        case 1: outcome = PrintReport(owner, pd.hDC, request, reportPrint, copies); break;
        case 2: outcome = PrintAllDocuments(owner, pd.hDC, request); break;
        case 3: outcome = PrintSelectedDocuments(owner, pd.hDC, request); break;
        default: break;
      }
      if (outcome == Outcome::NothingFound) {
        BusyFlag = busy;
        MessageBox(range == 3 ? CurrentDocWindow : FrameWindow, kNothingFound, kProductName, MB_OK);
      } else if (outcome == Outcome::Failed) {
        ShowErrorBox(kJobFailed);
      }
      if (outcome == Outcome::Printed || outcome == Outcome::Failed) printed = true;
      if (outcome != Outcome::Printed || PrintCancelled) break;
    }
    BusyFlag = busy;
    if (range != 0 && printed) {
      CmdFirstDocument();
      for (int type = 1; type <= kSectionTableCount; ++type) FreeSectionLines(type);
    }
    if (headerLines > 0) PutBackPageHeaderLines();
  }
  ReportPrintRequested = 0;
  if (pd.hDC) DeleteDC(pd.hDC);
  pd.hDC = HDC();
  InvalidateDocWindow(nullptr);
  UpdateCaretContext(CaretLine, CaretColumn);
  if (QueryTextCapacity() > kQueryTextDefaultCapacity) {
    RecordCache.queryCapacity = kQueryTextDefaultCapacity;
    ResetRecordCache();
  }
}
