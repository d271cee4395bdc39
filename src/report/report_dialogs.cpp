// The run-report and report-code dialogs (see report_dialogs.h).
#include "report/report_dialogs.h"

#include <cstring>
#include <string>

#include "report/report_commands.h"
#include "querydlg/search_list.h"
#include "report/report_documents.h"
#include "search/search_engine.h"
#include "shell/frame.h"
#include "shell/frame_window.h"
#include "shell/startup.h"
#include "store/docfile.h"
#include "store/record_cache.h"

// Lets the user choose a stored report by name and shows compiled report code for approval. The
// run dialog fills its combo box, settles on a valid CurrentReportName and keeps it in step with
// the selection. OK matches the typed text against the list and selects that report, while Cancel
// returns to the document position saved when the dialog opened. Both empty the list before ending
// the dialog. The request dialog only displays QueryText and reports OK or Cancel.
BOOL ReportDialogForPrintRange = FALSE;

namespace {

constexpr char kProductName[] = "Noctil";
constexpr char kNoReports[] = "Keine Reports vorhanden, verwenden Sie Neuen Report";
constexpr char kNameNotFound[] = "Reportname in der Datei nicht vorhanden";

BYTE Fold(BYTE c) {
  if (c >= 'a' && c <= 'z') return static_cast<BYTE>(c - 32);
  // Accented Latin letters also lie 32 apart, so 0xE4 becomes 0xC4. 0xF7 is the division sign and
  // 0xFF has no capital 32 below it, so both stay unchanged.
  if (c >= 0xE0 && c != 0xF7 && c != 0xFF) return static_cast<BYTE>(c - 32);
  return c;
}

bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (Fold(static_cast<BYTE>(*a)) != Fold(static_cast<BYTE>(*b))) return false;
    // Reached only when the folded bytes agree, so a zero here ends both strings; a mere prefix
    // has already failed the comparison above.
    if (!*a) return true;
  }
}

std::string EntryText(HWND dialog, int index) {
  char text[kReportNameSize] = "";
  // The reported length leaves out the terminator, so it must be strictly smaller than the buffer.
  // A longer entry is not fetched and yields an empty string.
  if (SendDlgItemMessage(dialog, kReportNameCombo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) <
      static_cast<LRESULT>(sizeof text))
    SendDlgItemMessage(dialog, kReportNameCombo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(text));
  return text;
}

// The first entry equal to `name` without regard to case, or -1.
int FindEntry(HWND dialog, const char* name) {
  const int count = static_cast<int>(SendDlgItemMessage(dialog, kReportNameCombo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (EqualNoCase(EntryText(dialog, i).c_str(), name)) return i;
  return -1;
}

void SetReportName(const std::string& name) {
  // Longer names are clipped so that the terminator always fits.
  const std::size_t n = std::min(name.size(), kReportNameSize - 1);
  std::memcpy(CurrentReportName, name.data(), n);
  CurrentReportName[n] = 0;
}

// Selects the named report and loads its command text, and its selection
// into the active window's search list, where the combined query shows it.
void SelectAndLoad() {
  if (SelectReportByName()) LoadReportSelection(SearchList);
}

void OnOk(HWND dialog) {
  ReportRunMode = 1;
  char typed[kReportNameSize] = "";
  GetDlgItemText(dialog, kReportNameCombo, typed, sizeof typed);
  // Typed text need not match the list's case; the entry found replaces it below, so
  // CurrentReportName gets the stored spelling.
  const int found = FindEntry(dialog, typed);
  ReportPrintRequested = IsDlgButtonChecked(dialog, kReportPrintCheck) ? 1 : 0;
  ReportRunState.printChosen = ReportPrintRequested;
  // An unknown name leaves the dialog open for another try; the print choice and run mode set
  // above remain in force.
  if (found < 0) {
    MessageBox(dialog, kNameNotFound, kProductName, MB_OK);
    return;
  }
  const std::string entry = EntryText(dialog, found);
  SetDlgItemText(dialog, kReportNameCombo, entry.c_str());
  SetReportName(entry);
  SelectReportByName();
  SendDlgItemMessage(dialog, kReportNameCombo, CB_RESETCONTENT, 0, 0);
  EndDialog(dialog, 1);
}

void OnCancel(HWND dialog) {
  SendDlgItemMessage(dialog, kReportNameCombo, CB_RESETCONTENT, 0, 0);
  ReportRunMode = 0;
  ReturnToDocument(RunReturnPos);
  EndDialog(dialog, 0);
}

}  // namespace

BOOL REPORTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      CenterOverFrame(dialog, 0);
      // Command 7100 and the print command open the dialog in run mode
      // (ReportRunMode set, CurrentReportPos cleared); the export opens it
      // without. Cancel goes back to the document shown now.
      RunReturnPos = DocumentStartPos;
      FillReportList(dialog);
      const int count =
          static_cast<int>(SendDlgItemMessage(dialog, kReportNameCombo, CB_GETCOUNT, 0, 0));
      if (count <= 0) {
        MessageBox(dialog, kNoReports, kProductName, MB_OK);
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (CurrentReportName[0] == 0) SetReportName(EntryText(dialog, 0));
      // A name left from an earlier use is kept if the list still has it; otherwise the first
      // entry takes its place.
      int at = FindEntry(dialog, CurrentReportName);
      if (at < 0) {
        at = 0;
        SetReportName(EntryText(dialog, 0));
      }
      SendDlgItemMessage(dialog, kReportNameCombo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
      // CB_SETCURSEL sends no CBN_SELCHANGE, so the initial report has to be loaded explicitly.
      SelectAndLoad();
      if (ReportDialogForPrintRange) EnableWindow(GetDlgItem(dialog, kReportPrintCheck), FALSE);
      if (OutputRedirection == 'D') ShowWindow(GetDlgItem(dialog, kReportPrintCheck), SW_HIDE);
      return TRUE;
    }
    case WM_COMMAND: {
      const WORD id = static_cast<WORD>(wParam);
      // Follows the 16-bit message layout, with the control id in wParam and the notification code
      // in the high word of lParam.
      const WORD code = HIWORD(lParam);
      if (id == kReportNameCombo) {
        if (code == CBN_DBLCLK) {
          OnOk(dialog);
        } else if (code == CBN_SELCHANGE) {
          const int sel =
              static_cast<int>(SendDlgItemMessage(dialog, kReportNameCombo, CB_GETCURSEL, 0, 0));
          if (sel >= 0) {
            SetReportName(EntryText(dialog, sel));
            // In run mode a new selection changes only the name, and OnOk selects the report
            // later. Outside run mode the report and its selection are loaded at once.
            if (!ReportRunMode) SelectAndLoad();
          }
        }
        return TRUE;
      }
      if (id == kReportOkButton || id == IDOK) {
        OnOk(dialog);
        return TRUE;
      }
      if (id == IDCANCEL) {
        OnCancel(dialog);
        return TRUE;
      }
      if (id == kReportHelpButton) {
        WinHelp(FrameWindow, HelpFilePath, HELP_CONTEXT, kReportHelpContext);
        return TRUE;
      }
      return FALSE;
    }
    case UM_HELP:
      WinHelp(FrameWindow, HelpFilePath, HELP_CONTEXT, kReportHelpContext);
      return TRUE;
    case WM_CLOSE:
      OnCancel(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL REQUESTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      CenterOverFrame(dialog, 0);
      std::string text = QueryText ? QueryText : "";
      for (char& c : text)
        if (static_cast<BYTE>(c) < 32) c = ' ';
      SetDlgItemText(dialog, kRequestCodeEdit, text.c_str());
      EnableWindow(GetDlgItem(dialog, kRequestCodeEdit), FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) {
        EndDialog(dialog, wParam == IDOK ? 1 : 0);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      // Closing goes through the Cancel branch, so the dialog ends with 0.
      PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

int RunRequestDialog(HWND owner) {
  const int result = DialogBox(ProgramInstanceHandle, "Request", owner, REQUESTMSGPROC);
  // DialogBox returns -1 when the dialog cannot be created; that becomes 0, so callers see it as
  // Cancel.
  return result == 1 ? 1 : 0;
}
