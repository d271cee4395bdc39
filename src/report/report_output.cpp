// The report output state; a query run sets the margins to 0 and 96, a
// report run to its own.
#include "report/report_output.h"

#include <algorithm>
#include <cstring>

#include "search/engine_internal.h"
#include "store/linestore.h"

BYTE ReportOutputFlag = 0;
BYTE NewLineLeftMargin = 0;
BYTE NewLineRightMargin = 96;

int AppendReportText(LPCSTR text, int length, int /*endPosition*/) {
  if (!text || length <= 0) return 0;
  if (OutputRow > kLastLineIndex) return 0;
  while (LastLine < OutputRow || LineRecordHandle(LastLine) == 0) {
    if (LineRecordHandle(LastLine) != 0) {
      if (LastLine >= kLastLineIndex) return 0;
      ++LastLine;
    }
    if (!AppendLine()) return 0;
  }
  LineBuffer* line = LockLine(OutputRow);
  if (!line) return 0;
  std::size_t used = strnlen(line->text, kLineTextSize - 1);
  if (LineHasOutput && used > 0 && used < kLineTextSize - 1) line->text[used++] = ' ';
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), kLineTextSize - 1 - used);
  std::memcpy(line->text + used, text, n);
  line->text[used + n] = 0;
  line->textLength = static_cast<BYTE>(used + n);
  UnlockLine(OutputRow);
  LineHasOutput = 1;
  OutputProduced = 1;
  return static_cast<int>(n);
}
