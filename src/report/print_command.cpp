// The print command (see print_command.h; CmdPrint is declared with the
// other report commands).
#include "report/print_command.h"

#include <algorithm>
#include <cstring>

#include "commdlg.h"
#include "ctl3d.h"
#include "report/header_footer.h"
#include "report/pagination.h"
#include "report/print_layout.h"
#include "report/printing.h"
#include "report/report_commands.h"
#include "report/report_documents.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/navigation.h"
#include "store/open_file.h"
#include "view/caret_context.h"
#include "view/docwindow.h"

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

// Brings the document whose first record is current into the window,
// without drawing or pumping.
void LoadQuietly() {
  const BOOL quiet = QuietLoad, own = OwnProgress;
  QuietLoad = TRUE;
  OwnProgress = TRUE;
  FreeAllLines();
  LoadDocument();
  QuietLoad = quiet;
  OwnProgress = own;
}

PRINTDLG PrintDialogData;

// The hook serves the one print dialog, whose structure is this one.
void SetRange(LPARAM value) { PrintDialogData.lCustData = value; }

// One job of the current window's lines (allDocuments: of every document
// of the file, from the first one, which is loaded); false when the
// printer system reported a failure that was not a cancel.
bool RunPrintJob(HWND owner, HDC dc, const PrintRequest& request, bool allDocuments) {
  PrintCancelled = FALSE;
  HWND abort = CreateDialog(ProgramInstanceHandle, "AB_PRINT", owner, ABORTMSGPROC);
  if (abort) ShowWindow(abort, SW_SHOW);
  EnableWindow(owner, FALSE);
  SetAbortProc(dc, PrintAbortProc);
  if (CurrentDocWindow) UpdateWindow(CurrentDocWindow);
  const int caretLine = CaretLine;
  const BYTE caretColumn = CaretColumn;
  int docResult = 0, endResult = 0;
  {
    PrinterRendering rendering(dc);
    SetTextAlign(dc, TA_BASELINE);
    char title[kDocFilePathSize] = "";
    if (CurrentDocWindow) GetWindowText(CurrentDocWindow, title, sizeof title);
    DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), title, nullptr};
    docResult = StartDoc(dc, &doc);
    StartPage(dc);
    SetTextAlign(dc, TA_BASELINE);
    PrintPageNumber = 1;
    PageLoop loop(dc, request);
    loop.PrintFromStart();
    while (allDocuments && !loop.Stopped() && GoToNextDocument()) {
      LoadQuietly();
      loop.ContinueDocument();
    }
    loop.Finish();
    endResult = EndDoc(dc);
  }
  CaretLine = caretLine;
  CaretColumn = caretColumn;
  PrintPageNumber = 1;
  EnableWindow(owner, TRUE);
  if (PrintAbortDialog) DestroyWindow(PrintAbortDialog);
  PrintAbortDialog = HWND();
  return PrintCancelled || (docResult > 0 && endResult > 0);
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
      // The report range and the selected documents are not offered yet.
      for (int id : {kRangeReport, kRangeSelected})
        if (HWND b = GetDlgItem(dialog, id)) EnableWindow(b, FALSE);
      SetRange(0);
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
  // A report print reruns the report for the printer, which is not built
  // yet: nothing is printed.
  if (!CurrentDocWindow || ReportPrintRequested) return;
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
  pd.Flags = kPrintFlags | (emptySelection ? PD_NOSELECTION : 0);
  HCURSOR cursor = SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT));
  PrintPageCount = static_cast<WORD>(PaginateForPrinter(CurrentDocWindow));
  SetCursor(cursor);
  pd.nFromPage = 1;
  pd.nToPage = PrintPageCount;
  pd.nMinPage = 1;
  pd.nMaxPage = 0xFFFD;
  pd.hInstance = ProgramInstanceHandle;
  pd.lCustData = 0;
  pd.lpPrintTemplateName = MAKEINTRESOURCE(kPrintTemplateId);
  pd.lpfnPrintHook = PRINTHOOKPROC;
  pd.lpfnSetupHook = PRINTSETUPHOOKPROC;
  if (!PrintDlg(&pd)) {
    ShowCommDlgError(CommDlgExtendedError());
  } else {
    KeepPrinterHandles(pd.hDevMode, pd.hDevNames);
    PrintRequest request;
    request.breakPages = gSettings.breakPages != 0;
    request.keepRecords = gSettings.keepReportDocs != 0;
    if (pd.Flags & PD_PAGENUMS) {
      request.pageRange = true;
      request.fromPage = pd.nFromPage;
      request.toPage = pd.nToPage;
    }
    if ((pd.Flags & PD_SELECTION) && !emptySelection) {
      request.selection = true;
      request.selFirstLine = firstLine;
      request.selLastLine = lastLine;
      request.selFirstColumn = firstColumn;
      request.selLastColumn = lastColumn;
    }
    const LPARAM range = pd.lCustData;
    if (range == 2) {
      // Every document of the file: no page range, no marked text.
      request.pageRange = false;
      request.selection = false;
    }
    if (range == 0 || range == 2) {
      for (int copies = std::max<int>(pd.nCopies, 1); copies >= 1; --copies) {
        if (range == 2) {
          if (!GoToFirstDocument()) {
            MessageBox(FrameWindow, kNothingFound, kProductName, MB_OK);
            break;
          }
          LoadQuietly();
        }
        if (!RunPrintJob(owner, pd.hDC, request, range == 2)) {
          ShowErrorBox(kJobFailed);
          break;
        }
        if (PrintCancelled) break;
      }
      if (range == 2) CmdFirstDocument();
    }
  }
  if (pd.hDC) DeleteDC(pd.hDC);
  pd.hDC = HDC();
  InvalidateDocWindow(nullptr);
  UpdateCaretContext(CaretLine, CaretColumn);
}
