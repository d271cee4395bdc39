// The ring of the last 41 retrieved documents and the navigator's steps
// back and forth through it (see doc_history.h). Going back leaves the
// search's own document source for the ring; stepping forward again
// replays the remembered documents before the search goes on where it
// stopped.
#include <array>

#include "search/engine_internal.h"
#include "shell/frame.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "shell/statusline.h"
#include "store/navigation.h"
#include "store/record_cache.h"

// Two parallel arrays hold each document's record position and number, and indices wrap around
// them by hand. New documents enter through PushDocHistory; a step back moves HistoryCurrent,
// counts the step in HistoryForward and switches DocumentSource to the ring. Stepping forward
// works that count down to 0, then puts the saved source, next position and skip flag back.
DWORD DocHistoryResets = 0;
BYTE SavedSource = 0;
DWORD SavedNextPos = 0;
BYTE SavedNoSkipNext = 0;

namespace {

std::array<DWORD, kDocHistorySize> HistoryPos{};
std::array<DWORD, kDocHistorySize> HistoryNumber{};
WORD HistoryCount = 0;
WORD HistoryCurrent = 0;
WORD HistoryNext = 0;
WORD HistoryOldest = 0;
// Steps back not yet replayed; at 0 the next step forward leaves the ring.
WORD HistoryForward = 0;

// Wraps by hand: slot 0 goes to 40, where a plain decrement would give 65535 in a WORD.
WORD Back(WORD i) {
  return i == 0 ? kDocHistorySize - 1 : static_cast<WORD>(i - 1);
}
WORD Forward(WORD i) {
  return i == kDocHistorySize - 1 ? 0 : static_cast<WORD>(i + 1);
}

void LoadEntry() {
  CurrentDocNumber = HistoryNumber[HistoryCurrent];
  SetCurrentRecordPos(HistoryPos[HistoryCurrent]);
}

}  // namespace

void ResetDocHistory() {
  ++DocHistoryResets;
  HistoryCount = HistoryCurrent = HistoryNext = HistoryOldest = HistoryForward = 0;
}

void PushDocHistory() {
  if (DocumentSource == kSourceHistory) return;
  // The count is tested first because after a reset the slot still holds an old position.
  if (HistoryCount != 0 && HistoryPos[HistoryCurrent] == CurrentRecordPos()) return;
  HistoryCurrent = HistoryNext;
  HistoryNumber[HistoryCurrent] = CurrentDocNumber;
  HistoryPos[HistoryCurrent] = CurrentRecordPos();
  HistoryNext = Forward(HistoryNext);
  // In a full ring the new entry has overwritten the oldest one, so the 42nd push reuses slot 0
  // and the oldest becomes slot 1.
  if (HistoryCount == kDocHistorySize)
    HistoryOldest = Forward(HistoryOldest);
  else
    ++HistoryCount;
}

void StoreDocHistoryEntry() {
  HistoryPos[HistoryCurrent] = CurrentRecordPos();
  HistoryNumber[HistoryCurrent] = CurrentDocNumber;
}

void RetreatDocHistoryIndex() {
  HistoryCurrent = Back(HistoryCurrent);
}

void StepDocHistoryBack() {
  HistoryCurrent = Back(HistoryCurrent);
  ++HistoryForward;
  SavedSource = DocumentSource;
  DocumentSource = kSourceHistory;
  LoadEntry();
}

int StepDocHistoryForward() {
  // After two steps back, two calls return 1 with an entry loaded; the third restores the search's
  // own state and returns 0.
  if (HistoryForward == 0) {
    if (DocumentSource == kSourceHistory) {
      DocumentSource = SavedSource;
      NextDocPos = SavedNextPos;
      NoSkipNext = SavedNoSkipNext;
    }
    return 0;
  }
  HistoryCurrent = Forward(HistoryCurrent);
  --HistoryForward;
  LoadEntry();
  return 1;
}

int RetrievePreviousDocument() {
  if (HistoryCount == 0 || HistoryCurrent == HistoryOldest) return 0;
  HistoryCurrent = Back(HistoryCurrent);
  ++HistoryForward;
  PageResume = 0;
  CommandError = kCmdNone;
  // Saved on the first step back only: a further step would save the ring itself as the source,
  // and a NextDocPos already overwritten below.
  if (DocumentSource != kSourceHistory) {
    SavedSource = DocumentSource;
    DocumentSource = kSourceHistory;
    SavedNextPos = NextDocPos;
    SavedNoSkipNext = NoSkipNext;
  }
  // Emptied before the load, since the loader appends at HitList.count.
  HitList.count = 0;
  LoadEntry();
  if (!FetchRecord()) return 0;
  NextDocPos = CurrentRecordNext();
  SearchEnded = 0;
  EvaluateDocument();
  GoToDocumentStart();
  SearchWindow.freeLines();
  SearchWindow.loadDocument();
  SearchWindow.refreshEditMode();
  return 1;
}

int RetrieveNextDocument() {
  const DWORD number = CurrentDocNumber;
  SearchRunning = 1;
  // The shown document keeps its hits when no further document matches:
  // it stays shown, and "Suche beendet" stays on the status line.
  const HitListTable shownHits = HitList;
  // The copy above is by value, so emptying the list here leaves the shown hits restorable.
  HitList.count = 0;
  MatchResult r = FindNextMatch();
  if (!r) {
    HitList = shownHits;
    CurrentDocNumber = number;
    SearchRunning = 0;
    if (MultiFileSearch) {
      if (FrameWindow) PostMessage(FrameWindow, WM_COMMAND, 32123, 0);
    } else {
      SetStatusMessage("Suche beendet");
      if (gSettings.stopSound) Beep();
    }
    return 0;
  }
  if (!(OutputFlags & kListOutput)) {
    SearchRunning = 0;
    SearchWindow.freeLines();
    NavigatorEnableSteps(TRUE);
    ShowFirstHit = 1;
    SearchWindow.loadDocument();
    SearchWindow.refreshEditMode();
  }
  SearchRunning = 0;
  return 1;
}
