// The query run driver: RunQuery normalises the query text (blank runs
// packed as record text packs them; from the query bar also the bare
// connector words OR, AND, IN and NOT) and RunSearch prepares the query
// and drives the search: the first matching document is shown in the
// document window with its hits and the result navigator steps on.
#include <algorithm>
#include <cstring>

#include "search/engine_internal.h"
#include "search/result_navigator.h"
#include "shell/frame.h"
#include "shell/message_helpers.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/navigation.h"
#include "store/record_cache.h"
#include "store/doc_context.h"
#include "view/caret_context.h"
#include "view/doc_paint.h"
#include "view/docwindow.h"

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
    // Output lines into a results window come with the output commands,
    // which the interpreter refuses for now; nothing reaches here.
    EndSearchProgress();
    CloseWorkFiles();
    SearchRunning = 0;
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
  CloseWorkFiles();
  if (!MultiFileSearch) MessageBox(CurrentDocWindow, kNothingFound, kProductName, MB_OK);
  CurrentDocNumber = number;
  SearchWindow.invalidate();
  if (MultiFileSearch && FrameWindow) PostMessage(FrameWindow, WM_COMMAND, 32123, 0);
}

int CloseReportLine() {
  return 0;
}
