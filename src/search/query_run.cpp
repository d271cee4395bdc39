// The query run driver: RunQuery normalises the query text (blank runs
// packed as record text packs them; from the query bar also the bare
// connector words OR, AND, IN and NOT) and RunSearch prepares the query
// and drives the search: the first matching document is shown in the
// document window with its hits and the result navigator steps on.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "querydlg/query_dialogs.h"
#include "report/header_footer.h"
#include "report/report_documents.h"
#include "search/engine_internal.h"
#include "search/result_navigator.h"
#include "shell/frame.h"
#include "shell/message_helpers.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/stored_objects.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/navigation.h"
#include "store/record_cache.h"
#include "store/doc_context.h"
#include "view/caret_context.h"
#include "view/doc_paint.h"
#include "view/docwindow.h"
#include "view/ole_busy.h"
#include "view/ole_client.h"

HWND ResultsWindow;
HWND ResultsSourceWindow;
BYTE ReportOutputMode = 0;
WORD MultiFileSearch = 0;
BYTE OutputRedirection = 0;

namespace {

constexpr char kProductName[] = "Noctil";
constexpr char kNothingFound[] = "Keine Eintr\xE4ge gefunden";

BYTE Folded(char c) {
  BYTE b = static_cast<BYTE>(c);
  return (b >= 'a' && b <= 'z') ? static_cast<BYTE>(b - 32) : b;
}

// The length of the connector word at p (OR, AND, IN or NOT, any case)
// when it stands alone, else 0.
std::size_t ConnectorWordAt(LPCSTR p, bool atStart) {
  static const char* const kWords[] = {"OR", "AND", "IN", "NOT"};
  for (const char* w : kWords) {
    const std::size_t n = std::strlen(w);
    std::size_t i = 0;
    while (i < n && Folded(p[i]) == static_cast<BYTE>(w[i])) ++i;
    if (i < n) continue;
    if (static_cast<BYTE>(p[n]) > 32) continue;
    if (atStart && n != 3) continue;  // only NOT is rewritten at the start
    if (atStart && w[0] != 'N') continue;
    return n;
  }
  return 0;
}

void FreeWindowLines() {
  FreeAllLines();
  LastLine = 0;
}

void PlaceCaretOnHit(WORD line, WORD column) {
  CaretLine = line;
  CaretColumn = static_cast<BYTE>(column);
  SelAnchorLine = SelExtentLine = line;
  SelAnchorColumn = SelExtentColumn = static_cast<BYTE>(column);
  if (CurrentDocWindow) UpdateCaretContext(line, column);
}
void InvalidateActiveWindow() {
  InvalidateDocWindow(nullptr);
}
int CurrentTopLine() {
  return TopLine;
}

}  // namespace

SearchWindowServices DefaultSearchWindowServices() {
  SearchWindowServices s;
  s.freeLines = FreeWindowLines;
  s.loadDocument = LoadDocument;
  s.refreshEditMode = RefreshEditMode;
  s.updateCaret = PlaceCaretOnHit;
  s.invalidate = InvalidateActiveWindow;
  s.topLine = CurrentTopLine;
  return s;
}

SearchWindowServices SearchWindow = DefaultSearchWindowServices();

WORD ResultsLineCount() {
  return static_cast<WORD>(LastLine + 1);
}

void PackQueryText(LPSTR text, std::size_t capacity, BOOL queryBar) {
  if (!text || capacity == 0) return;
  std::size_t length = strnlen(text, capacity - 1);
  text[length] = 0;
  bool braces = false;
  bool brackets = false;
  std::size_t i = 0;
  while (text[i]) {
    if (text[i] == ' ' && text[i + 1] == ' ') {
      std::size_t n = 0;
      while (text[i + n] == ' ') ++n;
      const std::size_t rest = i + n;
      std::size_t write;
      if (n > 26) {
        text[i] = 27;
        text[i + 1] = static_cast<char>(std::min<std::size_t>(n, 255));
        write = i + 2;
      } else {
        text[i] = static_cast<char>(n);
        write = i + 1;
      }
      std::memmove(text + write, text + rest, length - rest + 1);
      length -= rest - write;
      i = write;
      continue;
    }
    const char c = text[i];
    if (braces) {
      if (c == '}') braces = false;
      ++i;
      continue;
    }
    if (brackets) {
      if (c == ']') brackets = false;
      ++i;
      continue;
    }
    if (queryBar) {
      const bool afterBlank = i == 0 || static_cast<BYTE>(text[i - 1]) <= 32;
      if (c == '{') {
        braces = true;
        ++i;
        continue;
      }
      if (c == '[' && afterBlank) {
        brackets = true;
        ++i;
        continue;
      }
      if (afterBlank) {
        const std::size_t n = ConnectorWordAt(text + i, i == 0);
        if (n && length + 2 < capacity) {
          std::memmove(text + i + n + 2, text + i + n, length - (i + n) + 1);
          std::memmove(text + i + 1, text + i, n);
          text[i] = '{';
          for (std::size_t k = 0; k < n; ++k) text[i + 1 + k] = static_cast<char>(Folded(text[i + 1 + k]));
          text[i + n + 1] = '}';
          length += 2;
          i += n + 2;
          continue;
        }
      }
    }
    ++i;
  }
}

namespace {

// The running number of results windows ("Noctil1", "Noctil2", ...).
WORD ResultsWindowNumber = 0;

// Lines of output in a results window at most; the next document's
// output is not written once the window holds more.
constexpr int kOutputLineLimit = 15000;

bool AppendOutputLine(const char* text, BYTE font, BYTE flags) {
  if (LineRecordHandle(LastLine) != 0) {
    if (LastLine >= kLastLineIndex) return false;
    ++LastLine;
  }
  if (!AppendLine()) return false;
  LineBuffer* line = LockLine(LastLine);
  if (!line) return false;
  const std::size_t n = std::min<std::size_t>(std::strlen(text), kLineTextSize - 1);
  std::memcpy(line->text, text, n);
  line->text[n] = 0;
  line->textLength = static_cast<BYTE>(n);
  line->attributes.font = font;
  line->attributes.leftMargin = LineMargins[0];
  line->attributes.rightMargin = LineMargins[1];
  line->attributes.flags = static_cast<BYTE>(line->attributes.flags | flags);
  UnlockLine(LastLine);
  return true;
}

}  // namespace

int WindowLineCount() {
  return LineRecordHandle(LastLine) != 0 ? LastLine + 1 : 0;
}

int SeparatorCount(HWND window, BYTE c, BYTE font) {
  if (!AppendLine()) return 0;
  LineBuffer* line = LockLine(0);
  int count = 0;
  if (line) {
    line->text[0] = static_cast<char>(c);
    line->text[1] = 0;
    line->textLength = 1;
    line->attributes.font = font;
    line->attributes.leftMargin = LineMargins[0];
    line->attributes.rightMargin = LineMargins[1];
    const DWORD measure = MeasureRunAndLineWidth(window, line, 0, 1, 0);
    const int width = LOWORD(measure);
    const int usable = HIWORD(measure);
    if (width > 0 && width < usable) count = (usable + width - 1) / width;
    UnlockLineDiscard(0);
  }
  FreeAllLines();
  LastLine = 0;
  return std::min(count, 254);
}

void WriteSeparation(BYTE gapLines, BYTE separator, int separatorCount, BYTE font) {
  if (gapLines == 255) {
    if (separator == 'P') {
      if (LineBuffer* line = LockLine(LastLine)) {
        line->attributes.flags = static_cast<BYTE>(line->attributes.flags | kLineHardPageBreak);
        UnlockLine(LastLine);
      }
    } else if (separator > 31 && separatorCount > 0) {
      std::string text(static_cast<std::size_t>(separatorCount), static_cast<char>(separator));
      AppendOutputLine(text.c_str(), font, 0);
    }
  } else {
    for (int i = 0; i < gapLines; ++i) AppendOutputLine("", font, 0);
  }
}

namespace {

// The page header and footer lines (section tables 1 and 2) of a report,
// on their way from the window it was compiled in to its results window.
struct PageSectionLines {
  SectionLineTable tables[2] = {};
  int counts[2] = {};
};

PageSectionLines TakePageSectionLines() {
  PageSectionLines taken;
  for (int i = 0; i < 2; ++i) {
    if (!gSectionTables[i]) continue;
    taken.tables[i] = *gSectionTables[i];
    taken.counts[i] = gSectionCounts[i];
    *gSectionTables[i] = SectionLineTable{};
    gSectionCounts[i] = 0;
  }
  return taken;
}

void GivePageSectionLines(const PageSectionLines& taken) {
  if (!taken.counts[0] && !taken.counts[1] && !taken.tables[0].line[0] && !taken.tables[1].line[0])
    return;
  CreateSectionLineTables();
  for (int i = 0; i < 2; ++i) {
    if (!gSectionTables[i]) continue;
    *gSectionTables[i] = taken.tables[i];
    gSectionCounts[i] = taken.counts[i];
  }
}

}  // namespace

// The list mode of a search: a new results window "Noctil"+n, filled with
// the output lines of every matching document, each document's output
// followed by the file's separation.
void RunListOutput() {
  if (MultiFileSearch) { MultiFileSearch = 0; EndMultiFileSearch(); }
  char title[32];
  std::snprintf(title, sizeof title, "%s%u", kProductName, ++ResultsWindowNumber);
  const BYTE gapLines = HeaderByte(27);
  const BYTE separator = HeaderByte(28);
  EndSearchProgress();
  // A report's page header and footer lines go with its output into the
  // results window; the window they were compiled in keeps none.
  PageSectionLines pageSections = TakePageSectionLines();
  ResultsSourceWindow = CurrentDocWindow;
  char tempPath[kDocFilePathSize] = {};
  GetTempFileName(0, "qel", 0, tempPath);

  int size = CW_USEDEFAULT;
  DWORD style = WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL;
  if (CurrentDocWindow && IsZoomed(CurrentDocWindow)) style |= WS_MAXIMIZE;
  MDICREATESTRUCT create{kDocWindowClass, OutputRedirection == 'D' ? DocFilePath : title,
                         platform::ProgramInstance(), CW_USEDEFAULT, CW_USEDEFAULT, size, size,
                         static_cast<LONG>(style), 0};
  // The new window's file is made only after it exists: its activation
  // must not take up a file position first.
  const WORD opening = FileOpenInProgress;
  FileOpenInProgress = 1;
  // The search goes on counting documents in the new window: its output
  // lines carry the numbers of the documents they came from.
  const DWORD counted = CurrentDocNumber;
  HWND window = MdiClient ? HWND(LOWORD(SendMessage(MdiClient, WM_MDICREATE, 0,
                                                    reinterpret_cast<LPARAM>(&create))))
                          : HWND();
  FileOpenInProgress = opening;
  if (!window || !IsWindow(window)) {
    if (tempPath[0]) _unlink(tempPath);
    CloseWorkFiles();
    SearchRunning = 0;
    return;
  }
  ResultsWindow = window;
  if (CurrentDocWindow != window) {
    CurrentDocWindow = window;
    ActivateDocWindow(window);
  }
  // The results window is a client document of its own, named by its
  // file; it revokes the registration when it closes.
  LHCLIENTDOC clientDocument = 0;
  if (CheckOleStatus(OleRegisterClientDoc(kProductName, tempPath, 0, &clientDocument)) == OLE_OK)
    OleClientDocument = clientDocument;
  CurrentDocNumber = counted;
  if (ReportOutputMode) AdoptReportPageTexts();
  SetHeaderByte(27, gapLines);
  SetHeaderByte(28, separator);
  GivePageSectionLines(pageSections);
  HCURSOR cursor = SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT));
  FreeAllLines();
  LastLine = 0;
  LoadWordCharsAndNoiseWords();
  const BYTE font = static_cast<BYTE>(DefaultProgramFontIndex());
  int separatorCount = 0;
  if (gapLines == 255 && separator > 31 && separator != 'P')
    separatorCount = SeparatorCount(window, separator, font);
  // The report's page header heads its output.
  ExpandHeaderLines();

  RecordFirstRow = OutputRow = static_cast<WORD>(WindowLineCount());
  MatchResult r = FindNextMatch();
  MatchKind last = r.kind;
  if (r.kind != MatchKind::TotalsShown) {
    for (int guard = 0; r && guard < 1000000; ++guard) {
      if (!PageResume) WriteSeparation(gapLines, separator, separatorCount, font);
      if (WindowLineCount() > kOutputLineLimit && !PageResume) {
        MessageBox(window,
                   "Die Ausgabe ist gr\xF6\xDF" "er als die Grenze von 16.000 Zeilen.\n"
                   "Only the first 15,000 lines will be output.",
                   kProductName, MB_OK);
        InvalidateDocWindow(nullptr);
        break;
      }
      RecordFirstRow = OutputRow = static_cast<WORD>(WindowLineCount());
      r = FindNextMatch();
      last = r.kind;
    }
  }
  CloseWorkFiles();
  SetCursor(cursor);
  if (OutputRedirection != 'D') SearchRunning = 0;
  const bool hasLines = WindowLineCount() > 0;
  if (hasLines) LastLine = WindowLineCount() - 1;
  if (!hasLines && last == MatchKind::Nothing) MessageBox(window, kNothingFound, title, MB_OK);

  lstrcpyn(DocFilePath, tempPath, kDocFilePathSize);
  CreateDocFile();
  bool kept = true;
  if (LastLine == 0) {
    LineBuffer* line = LockLine(0);
    kept = line && line->text[0] != 0;
    if (line) UnlockLineDiscard(0);
  }
  SetHeaderByte(153, 0);
  ResultsWindowFlag = 1;
  ReadOnlyWindow = 0;
  EditMode = 0;
  UpdateLineScrollRange(window);
  CurrentDocNumber = 1;
  SetFocus(window);
  SendMessage(window, WM_SETFOCUS, 0, 0);
  InvalidateDocWindow(nullptr);
  if (!kept) SendMessage(window, WM_CLOSE, 0, 0);
}

void RunQuery() {
  if (CurrentDocWindow) DeactivateDocWindow(CurrentDocWindow);
  SetHeaderByte(39, 0);
  SetHeaderByte(40, 96);
  LineMargins[0] = 0;
  LineMargins[1] = 96;
  if (!QueryText) return;
  // Room for the rewrite: every connector word grows by two bytes.
  const std::size_t length = std::strlen(QueryText);
  const std::size_t wanted = std::max<std::size_t>(kQueryTextDefaultCapacity, 2 * length + 2);
  if (RecordCache.queryCapacity < wanted && wanted < RecordCache.block.size() / 2) {
    RecordCache.queryCapacity = wanted;
    ResetRecordCache();
  }
  PackQueryText(QueryText, QueryTextCapacity(), QueryBarRun);
  RunSearch();
}

void RunSearch() {
  StopNetworkTimers();
  const DWORD number = CurrentDocNumber;
  UserBreak = 0;
  ResetHitList();
  if (!StartQuery(0)) return;
  SearchRunning = 1;
  OpenRetrieveWindow();
  RewindSearch();
  if (OutputFlags & kListOutput) {
    RunListOutput();
    return;
  }
  MatchResult r = FindNextMatch();
  if (r) {
    SearchRunning = 0;
    SearchWindow.freeLines();
    NavigatorEnableSteps(TRUE);
    ShowFirstHit = 1;
    GoToDocumentStart();
    SearchWindow.loadDocument();
    SearchWindow.refreshEditMode();
    FirstDocumentHit();
    ShowNavigatorResting();
    SearchWindow.invalidate();
    ShowDocumentHitCount();
    return;
  }
  EndSearchProgress();
  SearchRunning = 0;
  HypertextSearchFlag = 0;
  if (ReportOutputMode && CurrentDocWindow) {
    // A report read its template records: the source window's own state
    // comes back, and the cache holds none of the report's records.
    ActivateDocWindow(CurrentDocWindow);
    EmptyRecordCache();
  }
  CloseWorkFiles();
  if (!MultiFileSearch) MessageBox(CurrentDocWindow, kNothingFound, kProductName, MB_OK);
  CurrentDocNumber = number;
  SearchWindow.invalidate();
  if (ReportOutputMode) {
    // The document shown when the report run started is current again.
    ReturnToDocument(RunReturnPos);
  }
  if (MultiFileSearch && FrameWindow) PostMessage(FrameWindow, WM_COMMAND, 32123, 0);
}

namespace {
bool GroupPageBreakPending = false;
bool GroupBlankLinePending = false;
}  // namespace

void SetGroupEndRequests(bool blankLine, bool pageBreak) {
  GroupBlankLinePending = blankLine;
  GroupPageBreakPending = pageBreak;
}

int CloseReportLine() {
  if (GroupPageBreakPending) {
    GroupPageBreakPending = false;
    if (LineBuffer* line = LockLine(LastLine)) {
      line->attributes.flags = static_cast<BYTE>(line->attributes.flags | kLineHardPageBreak);
      UnlockLine(LastLine);
    }
    return 1;
  }
  if (GroupBlankLinePending) {
    GroupBlankLinePending = false;
    AppendOutputLine("", static_cast<BYTE>(DefaultProgramFontIndex()), 0);
    OutputRow = RecordFirstRow = static_cast<WORD>(WindowLineCount());
    return 1;
  }
  return 0;
}
