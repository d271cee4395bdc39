// Query evaluation: preparing a query (every reset, the collection pass in
// which leading commands run), positioning at the start of the file, the
// document loop that takes candidates from the current document source
// and reacts to the control codes of the commands, and the evaluation of
// one document term by term with {AND}, {OR}, {NOT}, {IN} and {VIC}.
//
// {AND} binds closer than {OR}; terms written one after the other must
// each hold, unless {OR} follows a false one directly.
#include <algorithm>
#include <cstring>

#include "report/report_output.h"
#include "search/engine_internal.h"
#include "search/index_preselect.h"
#include "search/prefilter.h"
#include "search/sort_engine.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/linestore.h"
#include "store/navigation.h"
#include "store/record_cache.h"

BYTE QueryBarRun = 0;
WORD SearchRunning = 0;
WORD ShowFirstHit = 0;
BYTE OutputFlags = 0;
BYTE DocumentSource = kSourceNone;

BYTE SearchEnded = 0;
DWORD LastMatchPos = 0;
BYTE NoSkipNext = 0;
DWORD NextDocPos = 0;
BYTE OutputProduced = 0;
WORD OutputCommandIndex = 0;
WORD DeepestBreakLevel = 0;
WORD GroupEndLevel = 0;
DWORD CandidateCount = 0;
DWORD CandidateIndex = 0;

// Terms a query can hold at most: every term takes at least one byte of
// the text, so a walk longer than the text has stopped advancing.
std::size_t QueryWalkLimit() {
  return (QueryText ? std::strlen(QueryText) : 0) + 2;
}

namespace {

// The string of the command error text.
constexpr UINT kCommandErrorStringId = 22702;

std::size_t TermWalkLimit() {
  return QueryWalkLimit();
}

bool IsQueryExactly(const char* text) {
  return QueryText && std::strcmp(QueryText, text) == 0;
}


// The one-character queries "*", ":" and ".": the character, else 0.
char OneCharacterQuery() {
  if (!QueryText) return 0;
  LPCSTR p = SkipBlanks(QueryText);
  if ((p[0] == '*' || p[0] == ':' || p[0] == '.') && *SkipBlanks(p + 1) == 0) return p[0];
  return 0;
}

// Walks the record heads from NextDocPos past the last record of the
// document it belongs to; NextDocPos is then the next document's start
// (0 at the end of the chain or at a damaged link).
void SkipToDocumentEnd() {
  DWORD pos = NextDocPos;
  const DWORD limit = ChainWalkLimit();
  for (DWORD step = 0; pos != 0 && step <= limit; ++step) {
    if (!ReadRecordHead(pos)) {
      NextDocPos = 0;
      return;
    }
    const DWORD next = RecordProbe.next;
    if (RecordProbe.flags & kRecordLast) {
      NextDocPos = ChainLinkValid(next, pos) ? next : 0;
      return;
    }
    if (!ChainLinkValid(next, pos)) {
      NextDocPos = 0;
      return;
    }
    pos = next;
  }
  NextDocPos = 0;
}

// The next document in file order made current; false when exhausted.
bool TakeFileOrderDocument() {
  const DWORD limit = ChainWalkLimit();
  for (DWORD step = 0; step <= limit; ++step) {
    if (NoSkipNext)
      NoSkipNext = 0;
    else
      SkipToDocumentEnd();
    const DWORD pos = NextDocPos;
    if (pos == 0 || pos <= kChainHeadPos || pos >= ChainEndOfData()) return false;
    // A document without the query's word is passed over unread.
    DWORD after = 0;
    bool deleted = false;
    if (PrefilterActive() && !PrefilterPasses(pos, after, deleted)) {
      NextDocPos = after;
      NoSkipNext = 1;
      if (!deleted) {
        ++CurrentDocNumber;
        SearchProgressTick();
      }
      continue;
    }
    SetCurrentRecordPos(pos);
    if (!FetchRecord()) return false;
    const DWORD next = CurrentRecordNext();
    NextDocPos = ChainLinkValid(next, pos) ? next : 0;
    DocumentStartPos = pos;
    if (CurrentRecordFlags() & kRecordLast) NoSkipNext = 1;
    if ((CurrentRecordFlags() & kRecordDeleted) && !IsQueryExactly(".")) continue;
    ++CurrentDocNumber;
    SearchProgressTick();
    return true;
  }
  return false;
}

// Makes the document start current again after its evaluation.
bool RefetchDocumentStart() {
  if (DocumentStartPos == 0) return false;
  if (CurrentRecordPos() != DocumentStartPos) {
    SetCurrentRecordPos(DocumentStartPos);
    if (!FetchRecord()) return false;
  }
  return true;
}

void KeepTotalsCount() {
  TotalsCount = std::max(TotalsCount, TotalsFilled);
}

MatchResult DocumentMatch() {
  MatchResult r;
  r.kind = MatchKind::Document;
  r.text = CurrentRecordText();
  return r;
}

MatchResult OutputMatch() {
  MatchResult r;
  r.kind = MatchKind::OutputOnly;
  return r;
}

// Runs every brace command of the query once for a group-end pass: each
// "{" at the first byte or after a byte of 32 or less. 1 when the pass
// wrote output, 0 when not, -1 after an error.
int RunGroupEndCommands() {
  LPCSTR p = EvalStart;
  const std::size_t limit = TermWalkLimit();
  for (std::size_t i = 0; i < limit && p && *p; ++i) {
    if (*p == '{' && (p == QueryText || static_cast<BYTE>(p[-1]) <= 32)) {
      ScanPos = p;
      RunBraceCommands();
      for (std::size_t j = 0; j < limit && CommandError && *ScanPos; ++j) RunBraceCommands();
      if (ErrorFlag) return -1;
      p = ScanPos > p ? ScanPos : p + 1;
    } else {
      ++p;
    }
  }
  return OutputProduced ? 1 : 0;
}

// The report lines before a document's evaluation, so that a group break
// found after the document wrote can take its lines back: the document is
// evaluated again after the group's end lines, and the delimited list
// drops such output the same way (the page buffer is emptied at the top
// of every pass).
struct OutputMark {
  bool valid = false;
  int lines = 0;
  WORD row = 0;
};

int ReportLineCount() {
  return LineRecordHandle(LastLine) != 0 ? LastLine + 1 : 0;
}

// Only a fresh document whose output starts on new lines can be taken back.
OutputMark MarkOutput() {
  OutputMark m;
  if (CommaListMode || CommandError || PageResume || !(OutputFlags & kListOutput)) return m;
  m.lines = ReportLineCount();
  m.row = OutputRow;
  m.valid = OutputRow >= m.lines;
  return m;
}

void TakeBackOutput(const OutputMark& m) {
  if (!m.valid || !OutputProduced) return;
  const int count = ReportLineCount();
  if (count <= m.lines) return;
  ReleaseOutputLine();
  for (int i = count - 1; i >= m.lines; --i) DeleteLine(i);
  LastLine = m.lines > 0 ? m.lines - 1 : 0;
  OutputRow = m.row;
  OutputProduced = 0;
}

enum class Step { Next, Again, Return, Exhausted, GroupPasses };

}  // namespace


DWORD StartQuery(BOOL countOnly) {
  if (!QueryText) return countOnly ? 0xFFFFFFFFu : 0;
  const std::size_t length = std::strlen(QueryText);
  RecordCache.queryCapacity = std::max<std::size_t>(kQueryTextDefaultCapacity, length + 1);
  CloseWorkFiles();
  if (countOnly && std::strstr(QueryText, "\"\"")) return 0xFFFFFFFFu;

  ResetTotalsDecimals();
  if (HeaderByte(29)) SetHeaderByte(29, 1);
  RunFuzzyLevel = (QueryBarRun && HeaderByte(header_field::kFuzzyDefault)) ? FuzzyErrors() : 0;
  FuzzyLevel = RunFuzzyLevel;
  OutputColumn = OutputRow = RecordFirstRow = 0;
  RowSet = LineHasOutput = JustifyNext = 0;
  ColumnMode = 1;
  PageResume = 0;
  BreakLevel = GroupEndLevel = 0;
  SearchEnded = SyntaxError = 0;
  UserBreak = 0;
  ErrorFlag = 0;
  OutputProduced = 0;
  CommandError = kCmdNone;
  DocumentSource = kSourceNone;
  OutputFlags = 0;
  OutputCommandIndex = 0;
  DeepestBreakLevel = 0;
  DocumentPass = 0;
  AggregateKind = AnyOccurrence = TimeValues = OptionalField = NegateNext = 0;
  InFieldMode = CalendarState = DetailMode = SuppressDocument = 0;
  ClearReportPageBuffer();
  GroupResultSourcePos = 0;
  PageRowWidth = 160;
  SetNewGroupLevel(9);
  SetGroupEndRequests(false, false);
  LoadWordCharsAndNoiseWords();
  QueryPhase = 1;
  ClearFieldTotals();

  NextTermPos = EvalStart = SkipBlanks(QueryText);
  // The collection pass: every term is read, so leading commands run, and
  // the word index collects the terms it can answer.
  BeginIndexCollection();
  const std::size_t limit = TermWalkLimit();
  for (std::size_t i = 0; i < limit; ++i) {
    LPCSTR before = NextTermPos;
    if (!ReadNextTerm() || SyntaxError) break;
    if (NextTermPos == before && !CommandError) break;
    const bool termRead = !CommandError;
    const IndexTermSnapshot indexTerm = SnapshotIndexTerm();
    if (CommandError && CommandError != kCmdSyntax) CommandError = kCmdNone;
    // A field term whose value is not compared (NAME[ alone, NAME[==) and
    // a word with an "=" suffix write output lines: the query runs in list
    // mode. A compared field's operands are passed over.
    if (CalendarState && (OperatorCode || FieldKind)) {
      SkipDateOperands();
    } else if (FieldKind == 4) {
      if (InFieldMode) {
        InFieldMode = 0;
      } else if (OperatorCode) {
        for (std::size_t j = 0; j < limit && OperatorCode && *NextTermPos; ++j) {
          ReadNextTerm();
          ReadNextTerm();
        }
      } else if (!IsRightArrowToken(NextTermPos)) {
        OutputFlags |= kListOutput;
      }
    } else if (FieldKind == 1 && !OperatorCode) {
      OutputFlags |= kListOutput;
    }
    if (termRead) CollectIndexTerm(indexTerm);
    FieldKind = 0;
  }
  // A query the index cannot narrow, or a failed lookup, scans every
  // document in file order.
  const IndexEvaluation narrowing = EvaluateIndexTerms();
  const bool narrowed = narrowing.result == IndexNarrowing::Narrowed;
  if (countOnly) {
    FreeIndexTerms();
    QueryPhase = 0;
    return narrowed ? narrowing.count : 0xFFFFFFFFu;
  }
  CandidateIndex = 0;
  if (DocumentSource == kSourceNone || DocumentSource == kSourceSortPending)
    DocumentSource = kSourceFileOrder;
  if (narrowed) {
    DocumentSource = kSourceIndex;
    CandidateCount = narrowing.count;
  }
  QueryBarRun = 0;
  if (ErrorFlag) {
    QueryPhase = 0;
    return 0;
  }
  if (OutputCommandIndex) {
    // The allocation pass: TALLY reserves its counters.
    QueryPhase = 2;
    OutputFlags |= kListOutput;
    OutputCommandIndex = 0;
    ++DeepestBreakLevel;
    NextTermPos = SkipBlanks(QueryText);
    for (std::size_t i = 0; i < limit; ++i) {
      LPCSTR before = NextTermPos;
      if (!ScanTerm() || ErrorFlag) break;
      if (NextTermPos == before && !CommandError) break;
      CommandError = kCmdNone;
    }
    if (ErrorFlag) {
      QueryPhase = 0;
      return 0;
    }
  }
  QueryPhase = 0;
  NextTermPos = EvalStart = SkipBlanks(QueryText);
  if (OneCharacterQuery()) EvalStart = NextTermPos + 1;
  AndFollows = OrFollows = LinkFollows = OperatorCode = CalendarFollows = 0;
  CalendarState = NegateNext = OptionalField = 0;
  RecordMatchCount = 0;
  BreakLevel = GroupEndLevel = 0;
  OutputProduced = 0;
  CommandError = kCmdNone;
  DocumentPass = 1;
  PreparePrefilter();
  return 1;
}

int RewindSearch() {
  LastMatchPos = CurrentRecordPos();
  ResetDocHistory();
  int result = 0;
  if (DocumentSource != kSourceIndex) {
    SetCurrentRecordPos(kChainHeadPos);
    NextDocPos = 0;
    if (HeaderDword(header_field::kNextRecordPos) > 256 && FetchRecord()) {
      NextDocPos = CurrentRecordNext();
      result = 1;
    }
  } else {
    RewindIndexCandidates();
    result = 1;
  }
  NoSkipNext = 1;
  return result;
}

namespace {

MatchResult ScanDocuments() {
  OutputProduced = 0;
  const std::size_t passLimit = 4 * (static_cast<std::size_t>(DeepestBreakLevel) + 2);
  std::size_t groupPasses = 0;
  bool evaluateCurrent = false;
top:
  ClearReportPageBuffer();
  OutputCommandIndex = 0;
  // In a detail listing a group's end lines close the group's last record;
  // the record of the document that broke the group begins when that
  // document is evaluated again. Without details the group's lines are
  // the record.
  if (BreakLevel != 0 && DetailMode) DocumentOutputStart = 0;
  while (BreakLevel != 0) {
    if (++groupPasses > passLimit) {
      BreakLevel = GroupEndLevel = 0;
      break;
    }
    SetHeaderByte(39, 0);
    SetHeaderByte(40, 160);
    LineHasOutput = 0;
    if (GroupEndLevel >= BreakLevel) {
      GroupEndLevel = 0;
      DocumentPass = 1;
      if (BreakLevel == DeepestBreakLevel) {
        BreakLevel = 0;
        DeepestBreakLevel = 0;
        return MatchResult{};
      }
      SetNewGroupLevel(BreakLevel);
      BreakLevel = 0;
      AggregateKind = 0;
      SuffixMode = 0;
      CloseReportLine();
      evaluateCurrent = true;
      break;
    }
    ++GroupEndLevel;
    JustifyNext = 0;
    OutputColumn = 0;
    DocumentPass = 0;
    int pass = RunGroupEndCommands();
    if (pass < 0) return MatchResult{};
    if (pass > 0) return OutputMatch();
  }
  if (!evaluateCurrent && !PageResume) MatchPtr = kNoTermSearched;

  const DWORD docLimit = ChainWalkLimit() + 2;
  for (DWORD round = 0; round <= docLimit; ++round) {
    bool exhausted = false;
    if (!evaluateCurrent && !PageResume) {
      if (IsUserBreak()) return MatchResult{};
      switch (DocumentSource) {
        case kSourceFileOrder:
          exhausted = !TakeFileOrderDocument();
          break;
        case kSourceHistory:
          if (!StepDocHistoryForward()) {
            --round;
            continue;
          }
          if (!FetchRecord()) exhausted = true;
          DocumentStartPos = CurrentRecordPos();
          break;
        case kSourceSorted:
          exhausted = !NextSortedDocument();
          break;
        case kSourceIndex:
          exhausted = !TakeIndexCandidate();
          break;
        default:
          exhausted = true;
          break;
      }
      // The candidates are exhausted with sort records collected: the
      // sorted documents follow, each walk of the loop counted anew.
      if (exhausted && StartSortedDelivery()) {
        round = 0;
        exhausted = !NextSortedDocument();
      }
      if (exhausted) break;
    }
    evaluateCurrent = false;
    const bool resumed = PageResume != 0;
    // The first line of this document's output is marked as its start.
    if (!resumed) DocumentOutputStart = 1;
    TotalsFilled = 0;
    const OutputMark mark = MarkOutput();
    const int r = EvaluateDocument();
    // Once a document of the group has written its values, a detail
    // listing prints the group's keys again only after the next group end.
    if (OutputProduced) SetNewGroupLevel(0);
    switch (CommandError) {
      case kCmdNone:
        break;
      case kCmdStopDocument:
      case kCmdShowMatched:
        CommandError = kCmdNone;
        if (SyntaxError) exhausted = true;
        break;
      case kCmdSyntax:
        return MatchResult{};
      case kCmdNotQualified:
        if (OutputProduced) return OutputMatch();
        CommandError = kCmdNone;
        if (SyntaxError) return MatchResult{};
        continue;
      case kCmdNextDocument:
        continue;
      case kCmdPageFull:
        if (OutputProduced) return OutputMatch();
        evaluateCurrent = true;
        continue;
      case kCmdGroupBreak:
        CommandError = kCmdNone;
        TakeBackOutput(mark);
        goto top;
      default:
        if (CommandError == kCmdSortTaken && IsUserBreak()) {
          ClearMessageText();
          return MatchResult{};
        }
        CommandError = kCmdNone;
        if (SyntaxError) return MatchResult{};
        ClearReportPageBuffer();
        continue;
    }
    if (exhausted) break;
    if (r == 0) {
      KeepTotalsCount();
      if (OutputProduced) return OutputMatch();
      if (SyntaxError) return MatchResult{};
      if (DocumentSource == kSourceIndex) {
        if (CandidateCount) --CandidateCount;
        if (CurrentDocNumber) --CurrentDocNumber;
      }
      continue;
    }
    if (MatchPtr == kNoTermSearched) {
      if (DocumentSource == kSourceSorted || DocumentSource == kSourceHistory)
        return DocumentMatch();
      const char c = OneCharacterQuery();
      const bool deleted = CurrentRecordFlags() & kRecordDeleted;
      if (!c) return MatchResult{};
      if ((deleted && (c == '.' || c == '*')) || (!deleted && (c == '*' || c == ':')))
        return DocumentMatch();
      continue;
    }
    KeepTotalsCount();
    if (OutputProduced) return OutputMatch();
    if (OutputFlags & kListOutput) continue;
    if (resumed || TotalsFilled || OutputCommandIndex) continue;
    if (DocumentSource != kSourceSorted && DocumentSource != kSourceHistory) {
      if (!RefetchDocumentStart()) continue;
    }
    if (CurrentRecordPos() <= kChainHeadPos) return MatchResult{};
    if (!SuppressDocument) return DocumentMatch();
  }
  // Exhausted.
  if (OutputProduced) {
    CommandError = kCmdNone;
    return MatchResult{};
  }
  if (SyntaxError) return MatchResult{};
  if (DeepestBreakLevel) {
    BreakLevel = DeepestBreakLevel;
    GroupEndLevel = 0;
    goto top;
  }
  NoSkipNext = 0;
  NextDocPos = 0;
  return MatchResult{};
}

}  // namespace

MatchResult FindNextMatch() {
  if (SearchEnded) return MatchResult{};
  MatchResult r = ScanDocuments();
  if (r) {
    if (!(OutputFlags & kListOutput)) PushDocHistory();
    LastMatchPos = DocumentStartPos ? DocumentStartPos : CurrentRecordPos();
    return r;
  }
  if (LastMatchPos) {
    SetCurrentRecordPos(LastMatchPos);
    FetchRecord();
    DocumentStartPos = LastMatchPos;
  }
  SearchEnded = 1;
  if (ShowFieldTotals() == 2) {
    MatchResult totals;
    totals.kind = MatchKind::TotalsShown;
    return totals;
  }
  return MatchResult{};
}

int EvaluateDocument() {
  InFieldMode = CalendarState = JustifyNext = OptionalField = TimeValues = 0;
  RowSet = 0;
  FuzzyLevel = RunFuzzyLevel;
  if (CommandError) {
    if (PageResume) {
      OutputColumn = 0;
      RecordMatchCount = 0;
      LineHasOutput = 0;
    }
    FieldKind = 0;
  } else {
    LinkedTerm = LinkedTermSave{};
    TotalsFilled = 0;
    TotalsCursor = 0;
    ColumnMode = 1;
    OutputColumn = 0;
    OutputCommandIndex = 0;
    RecordMatchCount = 0;
    LineHasOutput = 0;
    SuppressDocument = 0;
    NextTermPos = EvalStart;
  }
  BYTE mask = ReadNextTerm();
  const int result = 1;
  BYTE committed = 0;
  const std::size_t limit = TermWalkLimit();
  for (std::size_t i = 0; i < limit; ++i) {
    if (CommandError != kCmdNone && CommandError != kCmdStopDocument &&
        CommandError != kCmdShowMatched)
      return 0;
    if (mask == 0) {
      if (SyntaxError) return 0;
      if (CommandError == kCmdStopDocument || CommandError == kCmdShowMatched)
        return CommandError == kCmdShowMatched;
      return result;
    }
    const bool negateBefore = NegateNext != 0;
    int r;
    if (CommandError == kCmdStopDocument || CommandError == kCmdShowMatched) {
      r = CommandError == kCmdShowMatched;
    } else if (OperatorCode && CalendarState) {
      r = CompareDateTerm();
      if (r && OperatorCode > 7 && OperatorCode != 255 && !CommandError) r = EvaluateExpression(1);
      CalendarState = 0;
    } else if (OperatorCode) {
      r = EvaluateExpression(0);
      // A left operand that failed (a field the document lacks) leaves
      // the operator and its operands unread: they are passed over, so
      // that the connector after them ({OR} and the next clause) counts.
      if (!r && !CommandError && OperatorCode) {
        DocumentPass = 0;
        for (std::size_t j = 0; j < limit && OperatorCode && *NextTermPos; ++j) {
          ReadNextTerm();
          ReadNextTerm();
        }
        DocumentPass = 1;
      }
    } else {
      r = EvaluateFieldTerm();
      FuzzyLevel = RunFuzzyLevel;
    }
    if (negateBefore || NegateNext) r = !r;
    if (OptionalField) r = 1;
    NegateNext = OptionalField = 0;
    if (CommandError == kCmdSyntax) {
      if (!MessageText[0]) {
        char text[64];
        LoadText(kCommandErrorStringId, text, sizeof text);
        SetMessageText(text);
      }
      ReportCommandErrorAt();
      return 0;
    }
    if (r) {
      if (!AndFollows) committed = RecordMatchCount;
      if (OrFollows)
        for (std::size_t j = 0; j < limit && (OrFollows || AndFollows) && *NextTermPos; ++j)
          SkipConnectorGroup();
    } else {
      RecordMatchCount = committed;
      if (AndFollows)
        for (std::size_t j = 0; j < limit && (AndFollows || LinkFollows == 2) && *NextTermPos; ++j)
          SkipConnectorGroup();
      if (!OrFollows) return 0;
    }
    mask = ReadNextTerm();
  }
  return 0;
}
