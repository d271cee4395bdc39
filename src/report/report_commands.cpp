// The report, printing and export commands (see report_commands.h). The
// print command is in print_command.cpp, the export entry points in
// export_command.cpp, the printer setup in printing.cpp.
#include "report/report_commands.h"

#include <cstring>

#include "report/report_documents.h"
#include "report/report_template.h"
#include "search/search_engine.h"
#include "store/doc_context.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/record_cache.h"
#include "view/caret_context.h"
#include "view/docwindow.h"

// Runs a stored report, either the one at CurrentReportPos or one named by a link. A link's name
// is copied into a static buffer and posted to the frame; RunNamedReport then selects that report
// and hands over to RunSelectedReport, which compiles it and runs the search in report output
// mode. The shown document's position is saved before the current record moves, so that a failed
// start can return to it.
ReportRunStateRecord ReportRunState;

namespace {

constexpr char kMissingLinkTarget[] =
    "Die Hypertext-Verkn\xFCpfung verweist auf eine nicht existierende Datei.";
constexpr char kProductName[] = "Noctil";
constexpr std::size_t kLinkNameLength = 31;

// The name a report link posts, copied so that it outlives the line it
// came from.
char PostedReportName[kLinkNameLength + 1] = "";

}  // namespace

void RunSelectedReport(HWND) {
  if (CurrentDocWindow) DeactivateDocWindow(CurrentDocWindow);
  for (int type = 1; type <= kSectionTableCount; ++type) FreeSectionLines(type);
  // Set before compiling and tested afterwards: the search runs only if the value is still 1 once
  // CompileReportTemplate returns.
  ReportRunApproved = 1;
  if (CurrentReportPos == 0) return;
  RunReturnPos = DocumentStartPos;
  SetCurrentRecordPos(CurrentReportPos);
  FetchRecordDirect();
  CompileReportTemplate();
  if (ReportRunApproved == 1) {
    // Report mode covers just this search and is cleared right after it, so later searches do not
    // run as reports.
    ReportOutputMode = 1;
    RunSearch();
    ReportOutputMode = 0;
    if (!(OutputFlags & kListOutput)) {
      InvalidateDocWindow(nullptr);
    } else if (QueryTextCapacity() > kQueryTextDefaultCapacity) {
      RecordCache.queryCapacity = kQueryTextDefaultCapacity;
      ResetRecordCache();
    }
    return;
  }
  if (OutputRedirection != 'D') ReturnToDocument(RunReturnPos);
}

void ReportLinkCommand(HWND frame, LPCSTR reportName) {
  if (!reportName || !CanLeaveDocument()) return;
  StopNetworkTimers();
  // A 40-character name is cut to 31, and the terminator goes into the last of the buffer's 32
  // bytes.
  const std::size_t n = strnlen(reportName, kLinkNameLength);
  std::memmove(PostedReportName, reportName, n);
  PostedReportName[n] = 0;
  PostMessage(frame, WM_COMMAND, kRunNamedReportCommand, reinterpret_cast<LPARAM>(PostedReportName));
}

bool IsPostedReportName(LPARAM lParam) {
  // Compares addresses, not text: an equal name stored elsewhere does not match.
  return reinterpret_cast<LPCSTR>(lParam) == PostedReportName;
}

void RunNamedReport(HWND frame, LPCSTR name) {
  if (!name) return;
  const std::size_t n = strnlen(name, kReportNameSize - 1);
  std::memmove(CurrentReportName, name, n);
  CurrentReportName[n] = 0;
  if (CurrentDocWindow) DeactivateDocWindow(CurrentDocWindow);
  ListReturnPos = DocumentStartPos;
  if (SelectReportByName()) {
    RunSelectedReport(frame);
    return;
  }
  ReturnToDocument(ListReturnPos);
  MessageBox(frame, kMissingLinkTarget, kProductName, MB_OK);
}
