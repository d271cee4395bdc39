// The text and comma-separated writers of the export (see export_text.h).
#include "report/export_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "report/export_command.h"
#include "report/export_output.h"
#include "report/output_buffer.h"
#include "report/rtf_writer.h"
#include "search/engine_internal.h"
#include "search/search_engine.h"
#include "shell/command_dispatch.h"
#include "shell/settings.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/navigation.h"
#include "store/record_cache.h"

namespace {

using namespace export_field;

// Writes documents to the export file along two paths. ExportDocument loads the current document,
// and WriteLoadedDocument turns its display lines into text, or hands them to the RTF writer, and
// adds the separator. For a query pass, CollectFieldNames first extends QueryText with the form's
// fields, and WriteExportPageBuffer then writes the output page after a document. gRowOpen links
// successive page fills of one comma-separated row; CollectFieldNames clears it before a new pass.
constexpr BYTE kPlaceholder = 0x1F;
constexpr int kLineBufferSize = 256;
constexpr int kGapCopies = 72;

// A comma-separated row whose values go on in the next fill of the page.
bool gRowOpen = false;

const char* LineEndOfType() { return ExportType == kExportRtf ? "\\par\r\n" : "\r\n"; }

}  // namespace

void ExportWrite(const void* data, DWORD length) {
  if (ExportType == kExportRtf) OutputFlushToExport();
  WriteExportChecked(ExportOutputFile, data, length);
}

void ExportWriteText(LPCSTR text) { ExportWrite(text, static_cast<DWORD>(std::strlen(text))); }

void ExportDocument(int firstLine, int firstColumn, int lastLine, int lastColumn) {
  if (CurrentRecordPos() == 0) GoToFirstDocument();
  // SearchRunning and QuietLoad are raised just for the load and then put back, so a caller that
  // had set either finds it unchanged.
  const WORD searchRunning = SearchRunning;
  SearchRunning = 1;
  FreeAllLines();
  const BOOL quiet = QuietLoad;
  QuietLoad = TRUE;
  LoadDocument();
  QuietLoad = quiet;
  SearchRunning = searchRunning;
  WriteLoadedDocument(firstLine, firstColumn, lastLine, lastColumn);
}

void WriteLoadedDocument(int firstLine, int firstColumn, int lastLine, int lastColumn) {
  if (!MarkedTextExport) lastLine = LastLine;
  if (ExportType == kExportRtf) {
    if (MarkedTextExport)
      WriteRtfBody(firstLine, firstColumn, lastLine, lastColumn, RtfTarget::File);
    else
      WriteRtfBody(0, 0, lastLine, 0, RtfTarget::File);
  } else {
    const bool ansi = ExportAnsiFormat();
    for (int i = firstLine; i <= lastLine; ++i) {
      LineBuffer* b = LockLine(i);
      if (b) {
        const int length = std::min<int>(b->textLength, kLineBufferSize - 1);
        // Only the first line is cut at firstColumn, and only the last line of a marked-text
        // export at lastColumn, which is exclusive. On a single line with columns 5 and 9,
        // characters 5 to 8 are written; an end before the start gives an empty piece.
        int from = 0, to = length;
        if (i == firstLine) from = std::min(firstColumn, length);
        if (MarkedTextExport && i == lastLine) to = std::clamp(lastColumn, from, length);
        char line[kLineBufferSize] = {};
        int n = 0;
        // Zero bytes are left out together with the place-holder, so the strlen below covers the
        // whole piece. The array is zero-filled and length is at most 255, which leaves room for
        // the closing zero.
        for (int c = from; c < to; ++c)
          if (static_cast<BYTE>(b->text[c]) != kPlaceholder && b->text[c] != 0) line[n++] = b->text[c];
        UnlockLineDiscard(i);
        if (!ansi) AnsiToOem(line, line);
        ExportWrite(line, static_cast<DWORD>(std::strlen(line)));
      }
      // This stands outside the lock test: a line that cannot be locked still leaves its line
      // break, so the lines after it keep their places.
      if (i != lastLine) ExportWriteText("\r\n");
    }
  }
  WriteExportSeparator();
}

void WriteExportPageBuffer() {
  const bool csv = ExportType == kExportCsv;
  const int length = PageFill < 0 ? 0 : std::min<int>(PageFill, kReportPageRows * kMaxPageRowWidth);
  const bool continues = PageResume != 0;
  if (length > 0) {
    char* text = reinterpret_cast<char*>(ReportPageBuffer.data());
    if (!ExportAnsiFormat()) AnsiToOemBuff(text, text, static_cast<UINT>(length));
    // A row that goes on from the last fill: the first value of this fill
    // has no comma before it.
    if (csv && gRowOpen) ExportWriteText(",");
    const int width = std::max<int>(1, std::min<int>(PageRowWidth ? PageRowWidth : kMaxPageRowWidth, kMaxPageRowWidth));
    for (int at = 0; at < length; at += width)
      ExportWrite(text + at, static_cast<DWORD>(std::min(width, length - at)));
    if (!(csv && continues)) ExportWriteText("\r\n");
  }
  // An empty fill that continues leaves an open row open, so the comma is still owed to the next
  // fill with values; the last fill closes the row.
  gRowOpen = csv && continues && (length > 0 || gRowOpen);
  if (continues) return;
  const BYTE gapLines = HeaderByte(kGapLines);
  const BYTE gapChar = HeaderByte(kGapChar);
  // 255 means that gapChar says what to write: P is a page break, another character above 31 a
  // line of 72 copies. Values from 1 to 254 are that many blank lines. Character lines and blank
  // lines are left out of comma-separated files, where they would read as rows.
  if (gapLines == 255 && gapChar > 31) {
    if (gapChar == 'P') {
      ExportWriteText(ExportType == kExportRtf ? "\\page " : "\f");
    } else if (!csv) {
      std::string copies(kGapCopies, static_cast<char>(gapChar));
      copies += LineEndOfType();
      ExportWriteText(copies.c_str());
    }
  } else if (gapLines >= 1 && gapLines <= 254 && !csv) {
    for (int i = 0; i < gapLines; ++i) ExportWriteText(LineEndOfType());
  }
}

void CollectFieldNames(HWND owner) {
  gRowOpen = false;
  const DWORD head = HeaderDword(kTemplateHead);
  if (head == 0 || head < kChainHeadPos || head >= ChainEndOfData()) {
    if (gSettings.stopSound) MessageBeep(0);
    MessageBox(owner, "Keine Felder definiert", "Noctil", MB_OK);
    StopRequested = 1;
    return;
  }
  if (!QueryText) return;
  ResetRecordCache();
  const DWORD saved = CurrentRecordPos();
  SetHeaderByte(kShowAll, 0);
  SetHeaderByte(kImageOutput, 0);
  if (std::strcmp(QueryText, ":") == 0) {
    QueryText[0] = 0;
  } else if (std::strlen(QueryText) > 1) {
    AppendQueryText(" ");
  }
  const char fieldChar = static_cast<char>(HeaderByte(header_field::kFieldChar) ? HeaderByte(header_field::kFieldChar) : '[');
  std::string names;  // the names appended, each followed by a blank
  std::string query = QueryText;
  DWORD pos = head;
  const DWORD limit = ChainWalkLimit();
  // The step limit ends a walk whose links run in a circle; a link to itself or out of the data is
  // caught below.
  for (DWORD steps = 0; pos != 0 && steps <= limit; ++steps) {
    SetCurrentRecordPos(pos);
    if (!FetchRecordDirect() || !CurrentRecord) break;
    const BYTE* text = CurrentRecord + kRecordHeadSize;
    const BYTE* end = text + CurrentTextLength;
    const BYTE* p = text;
    while (p < end && *p > 1) {
      if (*p <= 32) {
        p += (*p == 27) ? 2 : 1;
        continue;
      }
      const BYTE* start = p;
      const BYTE* q = p + 1;
      while (q < end && *q > 32 && static_cast<char>(*q) != fieldChar) ++q;
      if (q < end && static_cast<char>(*q) == fieldChar) {
        // The blanks on both sides make the search match whole names: NAME[ is not taken as
        // present because SURNAME[ is. The leading blank is not appended, since the one that ends
        // names already serves.
        std::string key(1, ' ');
        key.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(q + 1 - start));
        key.push_back(' ');
        if (names.find(key) == std::string::npos) {
          if (names.empty()) names.push_back(' ');
          names.append(key, 1, std::string::npos);
          // An optional term: a document without the field still gives its
          // row, with an empty value in the field's place.
          query.append("{OPT}");
          query.append(key, 1, std::string::npos);
        }
        p = q + 1;
      } else {
        p = q;
      }
    }
    // The flags and the link have to be read while the record is still in the cache.
    const BYTE flags = CurrentRecordFlags();
    const DWORD next = CurrentRecordNext();
    EmptyRecordCache();
    if (flags & kRecordLast) break;
    if (next == pos || next < kChainHeadPos || next >= ChainEndOfData()) break;
    pos = next;
  }
  const std::size_t need = query.size() + 1;
  // The shift asks for the shortfall plus 2 bytes: 500 needed with 400 available gives 102.
  // QueryText is tested and filled only after it.
  if (need > QueryTextCapacity()) ShiftRecordCacheStart(static_cast<std::ptrdiff_t>(need - QueryTextCapacity() + 2));
  if (QueryText) {
    QueryText[0] = 0;
    AppendQueryText(query.c_str());
  }
  SetCurrentRecordPos(saved);
  if (saved >= kChainHeadPos) FetchRecordDirect();
}
