// Output of values: every text a query writes (a field value, a number, an
// aggregate, the text of an output command) passes through
// AppendOutputText, which sends it to the report output lines of the
// results window, or, while the comma-separated export runs
// (CommaListMode), to the ReportPageBuffer: as one delimited line of
// quoted values per document, or as a character page of 20 rows when
// positioned output (header byte 29) is in force. When the buffer fills
// in the middle of a document the output stops in a resumable state.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "report/report_output.h"
#include "search/engine_internal.h"
#include "search/number_text.h"
#include "shell/message_helpers.h"
#include "store/docfile.h"
#include "store/record_cache.h"

WORD CommaListMode = 0;
WORD PageRowWidth = 80;
std::array<BYTE, kReportPageBufferSize> ReportPageBuffer;
// At start the whole buffer counts as written, so that the first clear
// blanks all of it.
int PageFill = static_cast<int>(kReportPageBufferSize) - 1;

namespace {

// The value range refused by a full delimited list, written first when
// the output resumes.
const BYTE* RefusedStart = nullptr;
const BYTE* RefusedEnd = nullptr;

bool ListEmpty() {
  return PageFill < 0;
}

void PutListByte(BYTE c) {
  if (PageFill < 0) PageFill = 0;
  if (static_cast<std::size_t>(PageFill) < ReportPageBuffer.size()) ReportPageBuffer[PageFill++] = c;
}

// Texts of values are bounded by MessageText (255 characters).
std::size_t BoundedLength(const BYTE* start, const BYTE* end) {
  std::size_t n = 0;
  while ((!end || start + n < end) && start[n] != 0 && n < kMessageTextSize - 1) ++n;
  return n;
}

}  // namespace

void ClearReportPageBuffer() {
  if (PageFill >= 0) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(PageFill) + 1,
                                                 ReportPageBuffer.size());
    std::memset(ReportPageBuffer.data(), ' ', n);
  }
  PageFill = -1;
}

BOOL IsOutputPageFull() {
  if (OutputRow > 19) {
    PageResume = 2;
    CommandError = kCmdPageFull;
    return 1;
  }
  return 0;
}

void AppendDelimitedValue(const BYTE* start, const BYTE* end) {
  const std::size_t n = BoundedLength(start, end);
  // A quote inside a value is doubled, as comma-separated readers expect.
  const std::size_t quotes = static_cast<std::size_t>(std::count(start, start + n, BYTE{'"'}));
  const std::size_t limit = static_cast<std::size_t>(kReportPageRows) * kMaxPageRowWidth - 1;
  // Quotes and the separator count too, so the list never passes the
  // buffer's end.
  if (!ListEmpty() && static_cast<std::size_t>(PageFill) + n + quotes + 3 > limit) {
    PageResume = 2;
    CommandError = kCmdPageFull;
    RefusedStart = start;
    RefusedEnd = end;
    ScanPos = CommandStart;
    return;
  }
  if (!ListEmpty()) PutListByte(',');
  PutListByte('"');
  for (std::size_t i = 0; i < n; ++i) {
    const BYTE c = start[i];
    if (c == 27 && i + 1 < n) {
      PutListByte(' ');
      PutListByte(' ');
      ++i;
    } else {
      if (c == '"') PutListByte(c);
      PutListByte(c < 32 ? ' ' : c);
    }
  }
  PutListByte('"');
}

void AppendListSeparator() {
  const std::size_t limit = static_cast<std::size_t>(kReportPageRows) * kMaxPageRowWidth - 1;
  if (!ListEmpty() && static_cast<std::size_t>(PageFill) + 3 > limit) {
    PageResume = 2;
    CommandError = kCmdPageFull;
    RefusedStart = RefusedEnd = nullptr;
    return;
  }
  if (!ListEmpty()) PutListByte(',');
  PutListByte('"');
  PutListByte('"');
}

int AppendOutputText(LPCSTR text) {
  const std::size_t length = text ? std::strlen(text) : 0;
  if (length == 0) {
    JustifyNext = 0;
    if (CommaListMode) AppendListSeparator();
    return 0;
  }
  OutputProduced = 1;
  if (!CommaListMode) return AppendReportText(text, static_cast<int>(length), 0);
  if (HeaderByte(29) == 0) {
    if (PageResume == 2) {
      PageResume = 0;
      OutputColumn = HeaderByte(39);
      if (RefusedStart) {
        AppendDelimitedValue(RefusedStart, RefusedEnd);
        RefusedStart = RefusedEnd = nullptr;
        return static_cast<int>(length);
      }
    }
    const BYTE* p = reinterpret_cast<const BYTE*>(text);
    AppendDelimitedValue(p, p + length);
    return static_cast<int>(length);
  }
  const WORD width = std::min<WORD>(PageRowWidth, kMaxPageRowWidth);
  std::size_t n = length;
  if (OutputColumn + n > width) {
    if (LineHasOutput || OutputColumn >= width) {
      ++OutputRow;
      if (IsOutputPageFull()) return 0;
      OutputColumn = 0;
      n = std::min<std::size_t>(n, width);
    } else {
      n = width - OutputColumn;
    }
  }
  if (IsOutputPageFull()) return 0;
  const std::size_t offset = static_cast<std::size_t>(OutputRow) * width + OutputColumn;
  if (offset + n > ReportPageBuffer.size()) return 0;
  std::memcpy(ReportPageBuffer.data() + offset, text, n);
  if (PageFill < 0 || offset + n > static_cast<std::size_t>(PageFill))
    PageFill = static_cast<int>(offset + n);
  OutputColumn = static_cast<WORD>(OutputColumn + n + 1);
  LineHasOutput = 1;
  return static_cast<int>(n + 1);
}

void AppendFormattedNumber(LPSTR numberText, std::size_t size) {
  FormatWithThousands(numberText, size, 0);
  AppendOutputText(numberText);
}

WORD ExpandBlankRuns(const BYTE* text, const BYTE* end) {
  std::size_t n = 0;
  const std::size_t room = kMessageTextSize - 1;
  for (const BYTE* p = text; (!end || p < end) && *p != 0 && n < room; ++p) {
    const BYTE c = *p;
    if (c > 28) {
      if (end) {
        // The whole run of plain text at once.
        const std::size_t k =
            LeadingTextBytes(p, std::min<std::size_t>(static_cast<std::size_t>(end - p), room - n), 0);
        std::memcpy(MessageText + n, p, k);
        n += k;
        p += k - 1;
        continue;
      }
      MessageText[n++] = static_cast<char>(c);
    } else if (c == 28) {
      MessageText[n++] = ' ';
    } else if (c == 27) {
      if ((end && p + 1 >= end) || p[1] == 0) break;
      const std::size_t blanks = p[1];
      ++p;
      for (std::size_t i = 0; i < blanks && n < room; ++i) MessageText[n++] = ' ';
    } else if (c == 1) {
      break;
    } else {
      for (std::size_t i = 0; i < c && n < room; ++i) MessageText[n++] = ' ';
    }
  }
  MessageText[n] = 0;
  return static_cast<WORD>(n);
}

int AppendFieldValue(const BYTE* start, const BYTE* end) {
  if (HeaderByte(30) == 0 && end > start) {
    if (end[-1] == ']') --end;
    if (end - start >= 2 && end[-2] == 27)
      end -= 2;
    else if (end > start && end[-1] <= 32)
      --end;
  }
  if (start >= end) {
    if (CommaListMode) AppendListSeparator();
    return 0;
  }
  ExpandBlankRuns(start, end);
  AppendOutputText(MessageText);
  MessageText[0] = 0;
  return 1;
}

int OutputFieldValue() {
  if (!MatchPtr || MatchPtr == kNoTermSearched) return 0;
  const BYTE* textEnd = CurrentRecordTextEnd();
  const BYTE* p = MatchPtr + TermLength;
  const BYTE* v = p;
  while (v < textEnd && *v <= 32 && *v > 1 && *v != 28) v += (*v == 27 && v + 1 < textEnd) ? 2 : 1;
  const BYTE* e = FindBracketEndInText(p, textEnd);
  if (HeaderByte(30) == 1) {
    AppendFieldValue(MatchPtr, (e < textEnd && *e == ']') ? e + 1 : e);
    return 1;
  }
  return AppendFieldValue(std::min(v, e), e);
}

void OutputAggregate(double value, WORD count) {
  char text[64];
  const int decimals = TotalsDecimalDigit() - '0';
  auto number = [&](double v) {
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    AppendFormattedNumber(text, sizeof text);
  };
  auto counter = [&](unsigned c) {
    std::snprintf(text, sizeof text, "%u", c);
    AppendOutputText(text);
  };
  switch (AggregateKind) {
    case 'A':
      number(count ? value / count : 0);
      break;
    case 'C':
      counter(count);
      break;
    case 'S':
    case '>':
    case '<':
      number(value);
      break;
    default:
      number(value);
      if (count >= 2 && HeaderByte(30) != 3) {
        AppendOutputText(" / ");
        counter(count);
        AppendOutputText(" = ");
        number(value / count);
      }
      break;
  }
}

const BYTE* GetRecordTextEnd() {
  FetchRecord();
  const BYTE* text = CurrentRecordText();
  const BYTE* end = CurrentRecordTextEnd();
  while (end > text && end[-1] == 1) --end;
  return end;
}
