// The least loader (see loader.h): the current document's records as plain
// text lines. The document start is current again afterwards, so that the
// navigation walks go on from it.
#include "store/loader.h"

#include <cstring>

#include "search/doc_history.h"
#include "shell/frame.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/navigation.h"
#include "store/record_cache.h"

namespace {

bool AppendTextLine(const char* text, std::size_t length, DWORD sourcePos) {
  if (LineRecordHandle(LastLine) != 0) {
    if (LastLine >= kLastLineIndex) return false;
    ++LastLine;
  }
  if (!AppendLine()) return false;
  LineBuffer* line = LockLine(LastLine);
  if (!line) return false;
  std::size_t n = std::min<std::size_t>(length, kLineTextSize - 1);
  std::memcpy(line->text, text, n);
  line->text[n] = 0;
  line->textLength = static_cast<BYTE>(n);
  line->sourcePos = sourcePos;
  line->sourceNumber = DocumentStartOrdinal;
  UnlockLine(LastLine);
  return true;
}

}  // namespace

int LoadDocument() {
  HitList.count = 0;
  EngineHitTableCount = 0;
  LastLine = 0;
  const DWORD start = CurrentRecordPos();
  const DWORD limit = ChainWalkLimit();
  bool any = false;
  DWORD pos = start;
  for (DWORD step = 0; step <= limit; ++step) {
    char decoded[2 * kMaxRecordData + 1];
    std::size_t n =
        DecodeRecordText(std::span<const BYTE>(CurrentRecord + kRecordHeadSize, CurrentTextLength),
                         std::span<char>(decoded, sizeof decoded));
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i <= n; ++i) {
      if (i == n || decoded[i] == '\r') {
        any = AppendTextLine(decoded + lineStart, i - lineStart, pos) || any;
        if (i < n && i + 1 < n && decoded[i + 1] == '\n') ++i;
        lineStart = i + 1;
      }
    }
    if (CurrentRecordFlags() & kRecordLast) break;
    DWORD next = CurrentRecordNext();
    if (next == 0 || next <= kChainHeadPos || next == pos || next >= ChainEndOfData()) break;
    pos = next;
    SetCurrentRecordPos(pos);
    FetchRecord();
  }
  if (pos != start) {
    SetCurrentRecordPos(start);
    FetchRecord();
  }
  ExpansionFlag = 0;
  if (NetworkLocking && FrameWindow)
    SetTimer(FrameWindow, kBusyProbeTimer, kBusyProbeInterval, nullptr);
  return any ? 1 : 0;
}
