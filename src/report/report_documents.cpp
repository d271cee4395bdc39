// The reports of a document file (see report_documents.h).
#include "report/report_documents.h"

#include <algorithm>
#include <cstring>

#include "search/engine_internal.h"
#include "shell/file_errors.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/record_cache.h"

char CurrentReportName[kReportNameSize] = "";
DWORD CurrentReportPos = 0;
char ReportCommandText[kReportCommandTextSize] = "";
DWORD ListReturnPos = 0;
DWORD RunReturnPos = 0;
WORD ReportRunApproved = 0;
WORD ReportPrintRequested = 0;
WORD ReportRunMode = 0;

char TemplateLine[kTemplateLineSize] = "";
int TemplateLineLength = 0;

namespace {

constexpr char kMailMergePrefix[] = "~m";

// The current record and document, put back after a walk.
struct SavedPosition {
  DWORD record = CurrentRecordPos();
  DWORD document = DocumentStartPos;
  void Restore() const {
    SetCurrentRecordPos(record);
    DocumentStartPos = document;
    if (record > kChainHeadPos && record < ChainEndOfData()) FetchRecordDirect();
  }
};

const BYTE* RecordTextOf() { return CurrentRecord ? CurrentRecord + kRecordHeadSize : nullptr; }

// A next link of the report chain: false at its end. A link to the record
// itself ends it too; one into the header area or past the data is damage.
bool FollowLink(DWORD from, DWORD next, DWORD& steps) {
  if (next == 0 || next == from) return false;
  if (next <= kChainHeadPos || next >= ChainEndOfData() || ++steps > ChainWalkLimit()) {
    FileErrorAbort();
    return false;
  }
  return true;
}

// Reads the record at `pos` as the current record.
bool ReadRecordAt(DWORD pos) {
  if (pos <= kChainHeadPos || pos >= ChainEndOfData()) return false;
  SetCurrentRecordPos(pos);
  return FetchRecordDirect() != nullptr;
}

// Expands stored bytes into TemplateLine.
void AppendExpanded(const BYTE* p, const BYTE* end) {
  auto put = [](char c) {
    if (TemplateLineLength < static_cast<int>(kTemplateLineSize) - 1)
      TemplateLine[TemplateLineLength++] = c;
  };
  while (p < end) {
    const BYTE c = *p++;
    if (c >= 2 && c <= 26) {
      for (int i = 0; i < c; ++i) put(' ');
    } else if (c == 27) {
      const int n = p < end ? *p++ : 0;
      for (int i = 0; i < n; ++i) put(' ');
    } else if (c >= 29 || c == ' ') {
      put(static_cast<char>(c));
    }
  }
  TemplateLine[TemplateLineLength] = 0;
}

// The bytes of the reader's next line in the current record: [start, end)
// and where the reader goes on. False at the end of the document.
bool NextLineBytes(TemplateReader& r, const BYTE*& start, const BYTE*& end) {
  for (;;) {
    if (r.done) return false;
    if (!ReadRecordAt(r.recordPos)) {
      r.done = true;
      return false;
    }
    const BYTE* text = RecordTextOf();
    const WORD length = CurrentTextLength;
    // The text ends at its first 0 or 1 byte.
    WORD textEnd = 0;
    while (textEnd < length && text[textEnd] > 1) ++textEnd;
    if (r.offset < textEnd) {
      start = text + r.offset;
      const BYTE* lineEnd = static_cast<const BYTE*>(std::memchr(start, 28, textEnd - r.offset));
      end = lineEnd ? lineEnd : text + textEnd;
      r.offset = static_cast<WORD>(end - text + (lineEnd ? 1 : 0));
      // A 28 that ends the record's text ends its last line only.
      if (lineEnd && r.offset >= textEnd) r.offset = textEnd;
      if (r.lineRecord != r.recordPos) {
        r.lineRecord = r.recordPos;
        r.line = 0;
      } else {
        ++r.line;
      }
      return true;
    }
    // The record's text is done: on to the next record of the document.
    if (CurrentRecordFlags() & kRecordLast) {
      r.done = true;
      return false;
    }
    const DWORD next = CurrentRecordNext();
    if (!FollowLink(r.recordPos, next, r.steps)) {
      r.done = true;
      return false;
    }
    // The next record belongs to another document, or holds no text.
    if (!ReadRecordAt(next) || (CurrentRecordFlags() & kRecordFirst) || CurrentRecordIsEmpty()) {
      r.done = true;
      return false;
    }
    r.recordPos = next;
    r.offset = 0;
  }
}

}  // namespace

TemplateReader TemplateReaderAt(DWORD pos) {
  TemplateReader r;
  r.recordPos = pos;
  r.done = pos == 0;
  return r;
}

bool ReadTemplateLine(TemplateReader& reader) {
  TemplateLineLength = 0;
  TemplateLine[0] = 0;
  const BYTE* start = nullptr;
  const BYTE* end = nullptr;
  if (!NextLineBytes(reader, start, end)) return false;
  AppendExpanded(start, end);
  return true;
}

bool ReadStoredLine(TemplateReader& reader, char* out, std::size_t size) {
  if (size == 0) return false;
  out[0] = 0;
  const BYTE* start = nullptr;
  const BYTE* end = nullptr;
  if (!NextLineBytes(reader, start, end)) return false;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(end - start), size - 1);
  std::memcpy(out, start, n);
  out[n] = 0;
  return true;
}

void WalkReportChainRecords(bool (*visit)(const ReportChainRecord&, void*), void* context) {
  const SavedPosition saved;
  DWORD pos = HeaderDword(kReportChainHeadOffset);
  DWORD steps = 0;
  if (pos != 0 && (pos <= kChainHeadPos || pos >= ChainEndOfData())) {
    FileErrorAbort();
    pos = 0;
  }
  while (pos != 0) {
    if (!ReadRecordAt(pos)) break;
    const ReportChainRecord record{pos, CurrentRecordFlags(), RecordTextOf(), CurrentTextLength};
    const DWORD next = CurrentRecordNext();
    if (!visit(record, context)) break;
    if (!FollowLink(pos, next, steps)) break;
    pos = next;
  }
  saved.Restore();
}

namespace {

// A record that starts a listed or selectable report, and its name's
// length (up to the first line end or the end of the text).
bool StartsReport(const ReportChainRecord& r, std::size_t& nameLength) {
  if (!r.text || r.textLength == 0 || r.text[0] <= 1) return false;
  if (!(r.flags & kRecordFirst) || (r.flags & kRecordDeleted)) return false;
  nameLength = 0;
  while (nameLength < r.textLength && r.text[nameLength] > 1 && r.text[nameLength] != 28)
    ++nameLength;
  return true;
}

}  // namespace

void FillReportList(HWND dialog) {
  ListReturnPos = DocumentStartPos;
  WalkReportChain([dialog](const ReportChainRecord& r) {
    std::size_t n = 0;
    if (!StartsReport(r, n)) return true;
    char name[kReportNameSize];
    n = std::min(n, kReportNameSize - 1);
    std::memcpy(name, r.text, n);
    name[n] = 0;
    if (std::strncmp(name, kMailMergePrefix, 2) != 0)
      SendDlgItemMessage(dialog, kReportListCombo, CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(name));
    return true;
  });
}

int SelectReportByName() {
  if (HeaderDword(kReportChainHeadOffset) == 0) return 0;
  const std::size_t wanted = strnlen(CurrentReportName, kReportNameSize - 1);
  DWORD found = 0;
  WalkReportChain([&](const ReportChainRecord& r) {
    std::size_t n = 0;
    if (!StartsReport(r, n)) return true;
    if (n == wanted && std::memcmp(r.text, CurrentReportName, n) == 0) {
      found = r.pos;
      return false;
    }
    return true;
  });
  if (found == 0) return 0;
  if (std::strncmp(CurrentReportName, kMailMergePrefix, 2) == 0)
    std::memmove(CurrentReportName, CurrentReportName + 2, wanted - 2 + 1);
  CurrentReportPos = found;
  return 1;
}

void LoadReportSelection(SearchListTable& list) {
  const SavedPosition saved;
  TemplateReader reader = TemplateReaderAt(CurrentReportPos);
  int entries = 0;
  ReportCommandText[0] = 0;
  char stored[kTemplateLineSize];
  if (ReadStoredLine(reader, stored, sizeof stored)) {  // the name
    bool inSelection = false;
    while (ReadStoredLine(reader, stored, sizeof stored)) {
      if (!inSelection) {
        if (stored[0] == '^' && stored[1] == '.') {
          // A longer command text is cut at the buffer's 49 characters.
          const std::size_t n = std::min(std::strlen(stored + 2), sizeof ReportCommandText - 1);
          std::memcpy(ReportCommandText, stored + 2, n);
          ReportCommandText[n] = 0;
          inSelection = true;
        }
        continue;
      }
      TemplateLineLength = 0;
      const BYTE* p = reinterpret_cast<const BYTE*>(stored);
      AppendExpanded(p, p + std::strlen(stored));
      if (TemplateLineLength == 0 || entries >= kSearchListEntries) break;
      SetSearchClause(list[static_cast<std::size_t>(entries)], TemplateLine);
      ++entries;
    }
  }
  for (int i = entries; i < kSearchListEntries; ++i) list[static_cast<std::size_t>(i)][0] = 0;
  saved.Restore();
}

void ReturnToDocument(DWORD pos) {
  if (pos == 0) return;
  SetCurrentRecordPos(pos);
  DocumentStartPos = pos;
  if (pos > kChainHeadPos && pos < ChainEndOfData()) FetchRecordDirect();
}

void RunReportCommandLine() {
  // The command text is run from a copy, so that QueryText keeps its own
  // buffer and the interpreter reads a terminated text.
  char commands[kReportCommandTextSize + 1];
  const std::size_t n = strnlen(ReportCommandText, sizeof ReportCommandText - 1);
  std::memcpy(commands, ReportCommandText, n);
  commands[n] = 0;
  const BYTE documentPass = DocumentPass;
  const LPCSTR scan = ScanPos;
  ScanPos = commands;
  DocumentPass = 1;
  CommandError = 0;
  RunBraceCommands();
  CommandError = 0;
  DocumentPass = documentPass;
  ScanPos = scan;
}
