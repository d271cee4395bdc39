// Document navigation (see navigation.h).
#include "store/navigation.h"

#include <algorithm>
#include <cstring>

#include "report/progress_window.h"
#include "search/doc_history.h"
#include "shell/command_table.h"
#include "shell/file_errors.h"
#include "shell/frame.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/record_cache.h"
#include "view/docwindow.h"

BOOL ExpansionFlag = 0;

namespace {

constexpr UINT kIdsEndOfFile = 17;
constexpr UINT kIdsStartOfFile = 18;
constexpr UINT kCmdMarkedDocument = 4150;

enum class Link { Follow, End, Damaged };

// A next link: 0 ends the chain; the header area, the chain head, the
// record itself or a place at or past the end of data is damage.
Link CheckNext(DWORD from, DWORD to) {
  if (to == 0) return Link::End;
  if (to <= kChainHeadPos || to == from || to >= ChainEndOfData()) return Link::Damaged;
  return Link::Follow;
}

// A previous link: 0 and the chain head end the walk.
Link CheckPrevious(DWORD from, DWORD to) {
  if (to == 0 || to == kChainHeadPos) return Link::End;
  if (to < kChainHeadPos || to == from || to >= ChainEndOfData()) return Link::Damaged;
  return Link::Follow;
}

// A damaged chain: the file's damaged-file error. It returns only when the
// error was reported already; the walk then ends without success.
void ChainDamaged() {
  FileErrorAbort();
}

DWORD DocCount() {
  return HeaderDword(header_field::kDocCount);
}

void StopSoundBeep() {
  if (gSettings.stopSound) MessageBeep(0);
}

void ShowLimitText(UINT id) {
  StopSoundBeep();
  char text[kStatusMessageSize] = {};
  LoadString(platform::ProgramInstance(), id, text, sizeof text);
  SetStatusMessage(text);
}

void ShowDocument() {
  FreeAllLines();
  LoadDocument();
}

// Steps from `at` to its previous record; false when the walk ends there
// (the chain head or 0) or the link is damage.
bool FollowPrevious(DWORD& at, DWORD previous) {
  Link link = CheckPrevious(at, previous);
  if (link == Link::End) return false;
  if (link == Link::Damaged) {
    ChainDamaged();
    return false;
  }
  at = previous;
  return true;
}

// A file without documents (outside the results window) shows the empty
// view instead of paging.
bool ShowsNoDocuments() {
  if (ResultsWindowFlag || DocCount() != 0) return false;
  ResetDocumentView();
  return true;
}

// Shows the document a first or last command went to; its number in the
// status line is known from then on.
void ShowNumberedDocument() {
  StatusDocNumbering = 1;
  DocNumberKnown = 1;
  RecordMatchCount = 0;
  ShowDocument();
}

// Makes the first record at `pos` of the document found by a walk current.
void SettleOnDocument(DWORD pos, DWORD number, WalkDirection direction) {
  SetCurrentRecordPos(pos);
  DocumentStartPos = pos;
  FetchRecord(direction);
  DocumentStartOrdinal = number;
  RecordMatchCount = 0;
}

// The next and previous commands: without a document start, the walk
// begins at the document `start` goes to; a step beyond the last (or
// first) document shows `limitText`. True when the new document is shown.
bool StepToDocument(BOOL (*start)(), BOOL (*step)(), UINT limitText) {
  if (ShowsNoDocuments()) return false;
  if (NetworkLocking) StopNetworkTimers();
  if (DocumentStartPos == 0) start();
  if (!step()) {
    ShowLimitText(limitText);
    return false;
  }
  ShowDocument();
  return true;
}

// A copy of the record GoToRecord was asked for, so that its pointer stays
// valid while the cache moves on to the document's first record.
std::array<BYTE, kSingleRecordBufferSize> gRecordCopy{};

}  // namespace

void ResetHitList() {
  HitList.count = 0;
}

BOOL GoToFirstDocument() {
  DocumentStartOrdinal = 0;
  DWORD from = kChainHeadPos;
  DWORD next = HeaderDword(kChainHeadPos);
  const DWORD limit = ChainWalkLimit();
  for (DWORD step = 0;; ++step) {
    Link link = next == 0                                             ? Link::End
                : (next <= kChainHeadPos || next >= ChainEndOfData()) ? Link::Damaged
                                                                      : Link::Follow;
    if (from != kChainHeadPos) link = CheckNext(from, next);
    if (link == Link::End) return 0;
    if (link == Link::Damaged || step > limit) {
      ChainDamaged();
      return 0;
    }
    SetCurrentRecordPos(next);
    FetchRecord();
    // A continuation record belongs to the document before it, whatever
    // its own deleted bit says: only a document start can end the walk.
    BYTE flags = CurrentRecordFlags();
    if (flags & kRecordFirst) {
      ++DocumentStartOrdinal;
      if (!(flags & kRecordDeleted)) break;
    }
    from = next;
    next = CurrentRecordNext();
  }
  DocumentStartPos = CurrentRecordPos();
  return 1;
}

BOOL GoToLastDocument() {
  DocumentStartOrdinal = HeaderDword(header_field::kDocStartCount);
  DWORD pos = HeaderDword(header_field::kLastRecord);
  if (pos != kChainHeadPos && (pos < kChainHeadPos || pos >= ChainEndOfData())) {
    ChainDamaged();
    return 0;
  }
  const DWORD limit = ChainWalkLimit();
  for (DWORD step = 0;; ++step) {
    if (step > limit) {
      ChainDamaged();
      return 0;
    }
    SetCurrentRecordPos(pos);
    FetchRecord(WalkDirection::Backward);
    if (pos == kChainHeadPos) break;
    BYTE flags = CurrentRecordFlags();
    if (flags & kRecordFirst) {
      if (!(flags & kRecordDeleted)) break;
      if (DocumentStartOrdinal > 0) --DocumentStartOrdinal;
    }
    DWORD previous = CurrentRecordPrevious();
    Link link = CheckPrevious(pos, previous);
    if (link == Link::Damaged) {
      ChainDamaged();
      return 0;
    }
    pos = link == Link::End ? kChainHeadPos : previous;
  }
  DocumentStartPos = pos;
  return pos > kChainHeadPos;
}

BOOL GoToNextDocument() {
  FetchRecordDirect();
  DWORD number = DocumentStartOrdinal;
  DWORD from = CurrentRecordPos();
  // A link back to the first record of the document on screen would show
  // it again as the next one, for ever: that is a damaged chain.
  const DWORD shown = DocumentStartPos ? DocumentStartPos : from;
  DWORD next = CurrentRecordNext();
  const DWORD limit = ChainWalkLimit();
  for (DWORD step = 0;; ++step) {
    Link link = CheckNext(from, next);
    if (link == Link::Follow && next == shown) link = Link::Damaged;
    if (link == Link::End) return 0;
    if (link == Link::Damaged || step > limit) {
      ChainDamaged();
      return 0;
    }
    if (!ReadRecordHead(next)) return 0;
    if (RecordProbe.flags & kRecordFirst) {
      ++number;
      if (!(RecordProbe.flags & kRecordDeleted)) break;
    }
    from = next;
    next = RecordProbe.next;
  }
  SettleOnDocument(next, number, WalkDirection::Forward);
  return 1;
}

BOOL GoToPreviousDocument() {
  FetchRecordDirect();
  DWORD number = DocumentStartOrdinal;
  const DWORD limit = ChainWalkLimit();
  DWORD at = CurrentRecordPos();
  if (!ExpansionFlag) {
    // Back to the current document's first record, then one step before it.
    BYTE flags = CurrentRecordFlags();
    DWORD previous = CurrentRecordPrevious();
    for (DWORD step = 0; !(flags & kRecordFirst); ++step) {
      Link link = CheckPrevious(at, previous);
      if (link == Link::End) return 0;
      if (link == Link::Damaged || step > limit) {
        ChainDamaged();
        return 0;
      }
      at = previous;
      if (!ReadRecordHead(at)) return 0;
      flags = RecordProbe.flags;
      previous = RecordProbe.previous;
    }
    if (!FollowPrevious(at, previous)) return 0;
  }
  for (DWORD step = 0;; ++step) {
    if (at <= kChainHeadPos || !ReadRecordHead(at)) return 0;
    if (step > limit) {
      ChainDamaged();
      return 0;
    }
    if (RecordProbe.flags & kRecordFirst) {
      if (number > 0) --number;
      if (!(RecordProbe.flags & kRecordDeleted)) break;
    }
    if (!FollowPrevious(at, RecordProbe.previous)) return 0;
  }
  SettleOnDocument(at, number, WalkDirection::Backward);
  return 1;
}

void CmdFirstDocument() {
  if (ShowsNoDocuments()) return;
  if (NetworkLocking) StopNetworkTimers();
  if (!GoToFirstDocument()) {
    StopSoundBeep();
    return;
  }
  ShowNumberedDocument();
  CurrentDocNumber = 1;
}

void CmdLastDocument() {
  if (NetworkLocking) StopNetworkTimers();
  if (ShowsNoDocuments()) return;
  if (!GoToLastDocument()) {
    StopSoundBeep();
    return;
  }
  ShowNumberedDocument();
  CurrentDocNumber = DocCount();
}

void CmdNextDocument() {
  if (StepToDocument(GoToFirstDocument, GoToNextDocument, kIdsEndOfFile))
    CurrentDocNumber = std::min(CurrentDocNumber + 1, DocCount());
}

void CmdPreviousDocument() {
  if (StepToDocument(GoToLastDocument, GoToPreviousDocument, kIdsStartOfFile) &&
      CurrentDocNumber > 0)
    --CurrentDocNumber;
}

BYTE* GoToRecord(DWORD pos) {
  ResetDocHistory();
  RecordMatchCount = 0;
  if (NextRecordPos() < RecordCache.capacity) {
    SetCurrentRecordPos(kChainHeadPos);
    FetchRecord();
  }
  // A position from a bookmark or a link that names no record is ignored:
  // the chain head stands in for it.
  if (pos < kChainHeadPos || pos >= ChainEndOfData()) pos = kChainHeadPos;
  SetCurrentRecordPos(pos);
  BYTE* record = FetchRecord();
  std::size_t size = std::min<std::size_t>(kRecordHeadSize + CurrentDataLength, gRecordCopy.size());
  std::memcpy(gRecordCopy.data(), record, size);
  if (CurrentRecordFlags() & kRecordFirst) {
    DocumentStartPos = pos;
  } else {
    DocumentStartPos = 0;
    GoToDocumentStart();
  }
  if (CurrentRecordIsEmpty()) SkipEmptyRecords();
  return gRecordCopy.data();
}

void GoToDocumentStart() {
  if (RecordCacheEmpty()) FetchRecordDirect();
  if (DocumentStartPos == CurrentRecordPos()) return;
  if (DocumentStartPos) {
    SetCurrentRecordPos(DocumentStartPos);
    FetchRecord();
    return;
  }
  const DWORD limit = ChainWalkLimit();
  DWORD pos = CurrentRecordPos();
  for (DWORD step = 0; pos != kChainHeadPos && !(CurrentRecordFlags() & kRecordFirst); ++step) {
    DWORD previous = CurrentRecordPrevious();
    Link link = CheckPrevious(pos, previous);
    if (link == Link::Damaged || step > limit) {
      ChainDamaged();
      break;
    }
    pos = link == Link::End ? kChainHeadPos : previous;
    SetCurrentRecordPos(pos);
    FetchRecord(WalkDirection::Backward);
  }
  DocumentStartPos = CurrentRecordPos();
}

void GoToCurrentRecordChecked() {
  DWORD pos = CurrentRecordPos();
  if (pos < kChainHeadPos || pos > ChainEndOfData()) SetCurrentRecordPos(kChainHeadPos);
  FetchRecordDirect();
  if (CurrentRecordPos() == kChainHeadPos) {
    DWORD first = HeaderDword(kChainHeadPos);
    if (first != 0) {
      if (first <= kChainHeadPos || first >= ChainEndOfData()) {
        ChainDamaged();
        return;
      }
      SetCurrentRecordPos(first);
      FetchRecord();
    }
  }
  if (CurrentRecordIsEmpty()) SkipEmptyRecords();
}

void SkipEmptyRecords() {
  const DWORD limit = ChainWalkLimit();
  for (DWORD step = 0; CurrentRecordNext() != 0 && CurrentRecordPrevious() == 0; ++step) {
    DWORD from = CurrentRecordPos();
    Link link = CheckNext(from, CurrentRecordNext());
    if (link != Link::Follow || step > limit) {
      if (link == Link::Damaged || step > limit) ChainDamaged();
      return;
    }
    SetCurrentRecordPos(CurrentRecordNext());
    FetchRecordDirect();
    if (!CurrentRecordIsEmpty()) return;
  }
}

void ResetDocumentView() {
  ExpansionFlag = 1;
  if (!ProgressWindow) UpdateCommandStates();
  if (RecordCacheEmpty()) {
    BYTE add = HeaderByte(header_field::kAddMode);
    DWORD last = HeaderDword(header_field::kLastRecord);
    DWORD pos = CurrentRecordPos();
    if (add & 1) {
      pos = kChainHeadPos;
    } else if ((add & 2) || DocCount() == 1 || pos == 0) {
      pos = last;
    }
    if (pos != kChainHeadPos && (pos < kChainHeadPos || pos >= ChainEndOfData())) {
      pos = kChainHeadPos;
    }
    SetCurrentRecordPos(pos);
    if (NetworkLocking) {
      FetchRecordDirect();
    } else {
      FetchRecord();
    }
  }
  DocumentStartPos = 0;
  HitList.count = 0;
  EngineHitTableCount = 0;
  FreeAllLines();
  LastLine = 0;
  AppendLine();
  if (FrameWindow) {
    if (HMENU menu = GetMenu(FrameWindow)) EnableMenuItem(menu, kCmdMarkedDocument, MF_GRAYED);
  }
  if (CurrentDocWindow) InvalidateRect(CurrentDocWindow, nullptr, TRUE);
  if (NetworkMode) {
    DocumentBusyElsewhere = 0;
    if (FrameWindow) KillTimer(FrameWindow, kBusyProbeTimer);
  }
}
