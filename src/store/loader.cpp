// The document loader (see loader.h): the record loop over the current
// document, the decoding of record text into display lines, the format
// entries of each record's trailer applied as line attributes and format
// runs, the end of the document, and the section lines of report
// templates.
//
// The loader works through one set of state for the line being built:
// the attributes in force at its start, the line-end attributes that follow
// every format change (the next line's start), the tab list, the run list,
// the style mask and the pending placeholder. Work areas are fixed: the
// line buffer holds 255 characters, the run list the 60 runs a line can
// keep, the tab list 49 pairs (12 of them reach a line).
#include "store/loader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "kernel_resources.h"
#include "report/pagination.h"
#include "report/report_output.h"
#include "search/doc_history.h"
#include "shell/file_errors.h"
#include "shell/frame.h"
#include "shell/message_helpers.h"
#include "shell/recovery.h"
#include "shell/statusline.h"
#include "store/charutil.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/link_entries.h"
#include "store/load_display.h"
#include "store/navigation.h"
#include "store/record_cache.h"
#include "store/stored_objects.h"
#include "store/window_tables.h"
#include "view/docwindow.h"
#include "view/ole_client.h"

BOOL QuietLoad = 0;
BOOL PositionAtFirstHit = 0;
BOOL OwnProgress = 0;
std::array<char, kAnchorNameLength + 1> PendingAnchorName{};
BOOL ReportLayoutMode = 0;
DWORD NextDocumentPosition = 0;
DocPageSettings DocPage;
HGLOBAL DocPageHeaderText;
HGLOBAL DocPageFooterText;
BOOL OwnFirstLineMargins = 0;
LoadPlacement LoadTarget;

namespace {

constexpr int kTabAreaPairs = 49;  // the 100-byte tab work area
constexpr BYTE kTabPlaceholder = 9;
constexpr BYTE kObjectPlaceholder = 31;
constexpr BYTE kLineBreak = 28;
constexpr BYTE kOwnFirstLineMarginBit = 0x10;
constexpr std::size_t kUpdateLinksAtLoad = 156;
constexpr UINT kStrNoMemory = 4;
constexpr UINT kStrRestoring = 9045;
constexpr UINT kStrInterrupted = 25214;
constexpr UINT kStrUpdateLinks = 31155;
constexpr char kProductName[] = "Noctil";

// Where the lines of a load go: the window's line table, or a section
// table of a report template.
enum class LineTarget { Document, Section };

struct LoaderState {
  LineAttributes current{};
  LineAttributes lineEnd{};
  BYTE tabCount = 0;
  std::array<TabStop, kTabAreaPairs> tabs{};
  std::array<FormatRun, kMaxRuns> runs{};
  int runCount = 0;
  BYTE styleMask = 0;
  BYTE placeholder = 0;  // 9 tab, 31 picture or object; 0 none

  // Position in the current record.
  int lineCounter = 0;
  int columnCounter = 0;
  int expansionOffset = 0;
  std::optional<FormatTrailerReader> reader;
  bool hasNext = false;
  FormatEntry next;

  char text[kLineTextSize] = {};
  int length = 0;
  char anchor[kAnchorNameLength + 1] = {};

  LineTarget target = LineTarget::Document;
  bool endAtCaretDot = false;  // "^." ends the load (report layouts)
  // Footer layout: lines are passed over (their formats still apply) up to
  // and including the line that begins with "^E".
  bool beforeFooter = false;
  bool footerMarkLine = false;  // the line being read begins with "^E"
  int sectionType = 1;
  int sectionLimit = 0;
  int lineCount = 0;
  bool quiet = false;
  bool progressive = false;
  bool stopped = false;  // interrupted, or a line could not be opened
  bool interruptLine = false;  // the stop appended the interrupt line
  int defaultFont = -1;        // the program's default font, once looked up
  int targetLine = -1;  // the line of the pending anchor name
  const BYTE* nextHit = nullptr;
  HCURSOR previousCursor;
  bool cursorSet = false;
};

LoaderState L;

bool PutChar(char c) {
  if (L.length >= kMaxLineCharacters) return false;
  L.text[L.length++] = c;
  return true;
}

bool PutBlanks(int n) {
  if (n < 0 || L.length + n > kMaxLineCharacters) return false;
  std::memset(L.text + L.length, ' ', static_cast<std::size_t>(n));
  L.length += n;
  return true;
}

BYTE RunColumn(int col) {
  return static_cast<BYTE>(std::clamp(col, 0, 255));
}

void AddRun(int col, FormatCode code, BYTE value) {
  if (L.runCount >= kMaxRuns) return;
  L.runs[static_cast<std::size_t>(L.runCount++)] = {RunColumn(col), static_cast<BYTE>(code), value};
}

// Runs placed in front of an entry's tab, picture or object pair.
void InsertRun(int at, int col, FormatCode code, BYTE value) {
  if (at < 0 || at >= L.runCount) {
    AddRun(col, code, value);
    return;
  }
  if (L.runCount >= kMaxRuns) return;
  for (int i = L.runCount; i > at; --i) L.runs[static_cast<std::size_t>(i)] = L.runs[static_cast<std::size_t>(i - 1)];
  L.runs[static_cast<std::size_t>(at)] = {RunColumn(col), static_cast<BYTE>(code), value};
  ++L.runCount;
}

// A placeholder's pair of runs; both or none, so a pair is never cut.
// Returns the index of the pair's first run, or -1.
int AddPair(int col, FormatCode code, BYTE value, BYTE second) {
  if (L.runCount + 2 > kMaxRuns) return -1;
  int at = L.runCount;
  AddRun(col, code, value);
  AddRun(col + 1, FormatCode::PairSecond, second);
  return at;
}

// The damaged-file error of a trailer; when the file's error was reported
// already the entry counts as the last one.
void TrailerDamage() {
  FileErrorAbort();
  L.hasNext = false;
}

void FetchNextEntry() {
  L.hasNext = false;
  if (!L.reader) return;
  if (L.reader->Next(L.next)) {
    L.hasNext = true;
  } else if (L.reader->Damage()) {
    TrailerDamage();
  }
}

// A RecordText of the trailer decoded into a new global block; 0 when it
// is empty or no block can be had.
HGLOBAL DecodedTextBlock(std::span<const BYTE> coded) {
  char decoded[2 * kMaxRecordData + 1];
  std::size_t n = DecodeRecordText(coded, std::span<char>(decoded, sizeof decoded));
  if (n == 0) return HGLOBAL();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(n + 1));
  if (!block) return block;
  if (auto* p = static_cast<char*>(GlobalLock(block))) {
    std::memcpy(p, decoded, n + 1);
    GlobalUnlock(block);
  }
  return block;
}

void ReplaceBlock(HGLOBAL& slot, HGLOBAL block) {
  if (slot) GlobalFree(slot);
  slot = block;
}

void FillDirectory(ObjectDirectory& dir, const EntryDirectory& stored) {
  dir.Clear();
  dir.count = stored.count;
  for (std::size_t k = 0; k < stored.count && k < dir.position.size(); ++k) {
    dir.position[k] = stored.Position(k);
  }
}

// The font part: the file's index mapped to a program font, capped at 254.
BYTE FontOf(BYTE stored) {
  int f = std::min<int>(stored, 254);
  return static_cast<BYTE>(std::clamp(ProgramFontFromFileIndex(f), 0, 255));
}

// A hyperlink start: the entry's position under the next link index.
// More than 254 starts in one document: the further ones are ignored (0).
BYTE StartHyperlink(DWORD position) {
  if (HyperlinkDirectory.count == 0) HyperlinkDirectory.count = 1;
  if (HyperlinkDirectory.count > kLastHyperlinkIndex) return 0;
  BYTE index = HyperlinkDirectory.count;
  HyperlinkDirectory.position[index] = position;
  HyperlinkDirectory.count = static_cast<BYTE>(index + 1);
  return index;
}

// An OLE object part: its run pair when the directory names a position
// inside the file's data and the object loaded into its slot.
int OleObjectPart(int col, BYTE k) {
  if (k >= OleDirectory.position.size()) return -1;
  DWORD pos = OleDirectory.position[k];
  if (pos == 0 || pos >= ChainEndOfData()) {
    OleDirectory.position[k] = 0;
    return -1;
  }
  LoadOleObject(k);
  L.placeholder = kObjectPlaceholder;
  return AddPair(col, FormatCode::OleObject, k, 3);
}

void SetStyleAttributes(LineAttributes& a, BYTE style) {
  a.bold = (style & kStyleBold) ? 1 : 0;
  a.italic = (style & kStyleItalic) ? 1 : 0;
  a.underline = (style & kStyleUnderline) ? 1 : 0;
  a.strikeOut = (style & kStyleStrikeOut) ? 1 : 0;
  a.script = (style & kStyleScript1) ? 1 : (style & kStyleScript2) ? 2 : 0;
}

// An entry that applies at column 0: the line-start state changes.
void ApplyAtLineStart(const FormatEntry& e, int col) {
  LineAttributes& a = L.current;
  if (e.style) {
    SetStyleAttributes(a, *e.style);
    L.styleMask = *e.style & 0x3F;
  }
  if (e.font) a.font = FontOf(*e.font);
  if (e.size) a.size = std::min<BYTE>(*e.size, 127);
  if (e.colour) a.colour = *e.colour;
  if (e.tab) {
    AddPair(col, FormatCode::InlineTab, *e.tab, 1);
    L.placeholder = kTabPlaceholder;
  }
  if (e.leftMargin) a.leftMargin = *e.leftMargin;
  if (e.rightMargin) a.rightMargin = *e.rightMargin;
  if (e.alignSpacing) {
    if (*e.alignSpacing & 0x0F) a.alignment = *e.alignSpacing & 0x0F;
    if (*e.alignSpacing >> 4) a.spacing = *e.alignSpacing >> 4;
  }
  if (e.tabCount) {
    // The copy ends early at a zero byte; the rest of the list is zero.
    L.tabs.fill(TabStop{0, 0});
    L.tabCount = static_cast<BYTE>(std::min<int>(*e.tabCount, kTabAreaPairs));
    bool ended = false;
    for (std::size_t k = 0; k < static_cast<std::size_t>(L.tabCount) * 2 && k < e.tabStops.size(); ++k) {
      BYTE v = ended ? 0 : e.tabStops[k];
      if (v == 0) ended = true;
      if (k % 2 == 0) L.tabs[k / 2].position = v; else L.tabs[k / 2].type = v;
    }
  }
  if (e.lineFlags) {
    a.flags = *e.lineFlags & static_cast<BYTE>(~kOwnFirstLineMarginBit);
    if (*e.lineFlags & kOwnFirstLineMarginBit) OwnFirstLineMargins = 1;
  }
  if (e.pictureDirectory) {
    FillDirectory(PictureDirectory, *e.pictureDirectory);
    MakeDirectoryPictures();
  }
  if (e.picture) {
    AddPair(col, FormatCode::Picture, *e.picture, 2);
    L.placeholder = kObjectPlaceholder;
  }
  if (e.pageLeft) DocPage.left = *e.pageLeft;
  if (e.pageRight) DocPage.right = *e.pageRight;
  if (e.pageTop) DocPage.top = *e.pageTop;
  if (e.pageBottom) DocPage.bottom = *e.pageBottom;
  if (e.orientation) DocPage.landscape = *e.orientation ? 1 : 0;
  if (e.oleDirectory) FillDirectory(OleDirectory, *e.oleDirectory);
  if (e.oleObject) OleObjectPart(col, *e.oleObject);
  if (e.pageHeaderText) ReplaceBlock(DocPageHeaderText, DecodedTextBlock(*e.pageHeaderText));
  if (e.pageFooterText) ReplaceBlock(DocPageFooterText, DecodedTextBlock(*e.pageFooterText));
  if (e.firstLineMargin) a.firstLineMargin = *e.firstLineMargin;
  if (e.anchorName) {
    DecodeRecordText(*e.anchorName, std::span<char>(L.anchor, sizeof L.anchor));
  }
  if (e.background) a.background = *e.background;
  if (e.hyperlinkStart) a.hyperlink = StartHyperlink(*e.hyperlinkStart);
  if (e.hyperlinkEnd) a.hyperlink = 0;
  L.lineEnd = a;
}

BYTE* StyleByte(LineAttributes& a, int bit) {
  switch (bit) {
    case 0: return &a.bold;
    case 1: return &a.italic;
    case 2: return &a.underline;
    case 3: return &a.strikeOut;
    default: return &a.script;
  }
}

// An entry at a column above 0: runs, and the line-end attributes follow.
void ApplyAtColumn(const FormatEntry& e, int col) {
  LineAttributes& end = L.lineEnd;
  if (e.style) {
    BYTE s = *e.style;
    BYTE change;
    if (s == kStyleAllOff) {
      change = L.styleMask;
    } else {
      if (s & (kStyleScript1 | kStyleScript2)) {
        if (L.styleMask & kStyleScript1) L.styleMask &= static_cast<BYTE>(~kStyleScript1);
        else L.styleMask &= static_cast<BYTE>(~kStyleScript2);
      }
      change = static_cast<BYTE>((s ^ L.styleMask) & 0x3F);
    }
    for (int b = 0; b < 6; ++b) {
      BYTE bit = static_cast<BYTE>(1 << b);
      if (!(change & bit)) continue;
      L.styleMask ^= bit;
      bool set = (L.styleMask & bit) != 0;
      BYTE value = set ? (b == 4 ? 2 : 1) : 0;
      auto code = b < 4 ? static_cast<FormatCode>(static_cast<BYTE>(FormatCode::Bold) + b)
                        : FormatCode::Script;
      AddRun(col, code, value);
      *StyleByte(end, b) = value;
    }
  }
  if (e.font) {
    BYTE f = FontOf(*e.font);
    AddRun(col, FormatCode::Font, f);
    end.font = f;
  }
  if (e.size) {
    BYTE size = std::min<BYTE>(*e.size, 127);
    AddRun(col, FormatCode::Size, size);
    end.size = size;
  }
  if (e.colour) {
    AddRun(col, FormatCode::Colour, *e.colour);
    end.colour = *e.colour;
  }
  int pairAt = -1;
  auto notePair = [&](int at) {
    if (pairAt < 0) pairAt = at;
  };
  if (e.tab) {
    notePair(AddPair(col, FormatCode::InlineTab, *e.tab, 1));
    L.placeholder = kTabPlaceholder;
  }
  if (e.picture) {
    notePair(AddPair(col, FormatCode::Picture, *e.picture, 2));
    L.placeholder = kObjectPlaceholder;
  }
  if (e.oleObject) notePair(OleObjectPart(col, *e.oleObject));
  if (e.background) {
    InsertRun(pairAt, col, FormatCode::Background, *e.background);
    if (pairAt >= 0) pairAt += 1;
    end.background = *e.background;
  }
  if (e.hyperlinkStart) {
    BYTE index = StartHyperlink(*e.hyperlinkStart);
    if (index != 0) {
      InsertRun(pairAt, col, FormatCode::Hyperlink, index);
      if (pairAt >= 0) pairAt += 1;
    }
  }
  if (e.hyperlinkEnd) {
    InsertRun(pairAt, col, FormatCode::Hyperlink, 0);
    end.hyperlink = 0;
  }
}

void ApplyEntry(const FormatEntry& e, int col) {
  if (col <= 0) {
    ApplyAtLineStart(e, 0);
  } else {
    ApplyAtColumn(e, col);
  }
}

bool EntryDue() {
  if (!L.hasNext || L.next.appliesLine != L.lineCounter) return false;
  int c = L.next.appliesColumn;
  return c == L.columnCounter || (c != 0 && c <= L.columnCounter);
}

void ApplyDueEntries() {
  while (EntryDue()) {
    FormatEntry e = L.next;
    ApplyEntry(e, e.appliesColumn == 0 ? 0 : e.appliesColumn + L.expansionOffset);
    FetchNextEntry();
  }
}

void ApplyEntriesDueExactly() {
  while (L.hasNext && L.next.appliesLine == L.lineCounter &&
         L.next.appliesColumn == L.columnCounter) {
    FormatEntry e = L.next;
    ApplyEntry(e, e.appliesColumn == 0 ? 0 : e.appliesColumn + L.expansionOffset);
    FetchNextEntry();
  }
}

void ShowNoMemoryBox() {
  char text[128] = {};
  LoadText(kStrNoMemory, text, sizeof text);
  MessageBox(FrameWindow, text, kProductName, MB_OK | MB_ICONSTOP);
}

// Opens a new line at index L.lineCount of the target table; null (after
// the memory box, with the line removed again) when it cannot be opened.
LineBuffer* OpenNewLine() {
  if (L.target == LineTarget::Section) {
    if (L.lineCount >= L.sectionLimit || !AppendSectionLine(L.sectionType)) return nullptr;
    gSectionCounts[L.sectionType - 1] = L.lineCount + 1;
    LineBuffer* line = LockSectionLine(L.lineCount, L.sectionType);
    if (!line) ShowNoMemoryBox();
    return line;
  }
  LastLine = L.lineCount;
  if (!AppendLine()) {
    ShowNoMemoryBox();
    return nullptr;
  }
  LineBuffer* line = LockLine(L.lineCount);
  if (!line) {
    // A line without its buffer would stay empty: it goes again, and the
    // load ends after the memory box.
    DeleteLine(L.lineCount);
    ShowNoMemoryBox();
  }
  return line;
}

void CloseNewLine() {
  if (L.target == LineTarget::Section) {
    UnlockSectionLine(L.lineCount, L.sectionType);
  } else {
    UnlockLine(L.lineCount);
  }
}

void ClearLineBuffer() {
  L.length = 0;
  L.text[0] = 0;
}

void EndInterrupted();

// Ending a line: the line buffer and the format state become the next
// display line.
void EndLine() {
  L.text[L.length] = 0;
  const bool toSection = L.target == LineTarget::Section;
  if ((!toSection && L.lineCount >= kMaxLoadedLines) ||
      (toSection && (L.beforeFooter || L.lineCount >= L.sectionLimit))) {
    if (L.footerMarkLine) L.beforeFooter = false;
    L.footerMarkLine = false;
    // Dropped: the state still moves on to the next line.
    LineBuffer scratch{};
    FinishLoadedLine(scratch);
    L.anchor[0] = 0;
    ClearLineBuffer();
    return;
  }
  if (!L.quiet && !toSection && PumpWhileLoading()) {
    EndInterrupted();
    return;
  }
  LineBuffer* line = OpenNewLine();
  if (!line) {
    L.stopped = true;
    return;
  }
  if (L.anchor[0]) {
    line->attributes.anchorName = NewAnchorName(L.anchor);
    if (PendingAnchorName[0] && lstrcmpi(PendingAnchorName.data(), L.anchor) == 0) {
      L.targetLine = L.lineCount;
      PendingAnchorName[0] = 0;
      L.progressive = true;
    }
    L.anchor[0] = 0;
  }
  if (!toSection && PositionAtFirstHit && HitList.count > 0 &&
      HitList.hits[0].line == L.lineCount) {
    // Drawing starts at the first hit; the view goes there at the end.
    L.progressive = true;
  }
  DWORD anchorId = line->attributes.anchorName;
  std::memcpy(line->text, L.text, static_cast<std::size_t>(L.length) + 1);
  line->textLength = static_cast<BYTE>(L.length);
  line->sourcePos = DocumentStartPos;
  line->sourceNumber = DocumentStartOrdinal;
  FinishLoadedLine(*line);
  line->attributes.anchorName = anchorId;
  if (!OwnFirstLineMargins) {
    line->attributes.firstLineMargin = line->attributes.leftMargin;
    if (ReportOutputFlag) {
      if (L.defaultFont < 0) L.defaultFont = DefaultProgramFontIndex();
      line->attributes.font = static_cast<BYTE>(L.defaultFont);
    }
  }
  if (!toSection && L.progressive && !L.quiet) {
    DrawLineWhileLoading(CurrentDocWindow, *line, L.lineCount);
  }
  CloseNewLine();
  ++L.lineCount;
  ClearLineBuffer();
}

void RestoreCursor() {
  if (L.cursorSet) {
    SetCursor(L.previousCursor);
    L.cursorSet = false;
  }
}

// The pump asked for a stop: one more line says so, unless the window is
// being closed.
void EndInterrupted() {
  L.stopped = true;
  if (DisplayLoadCounter > 0) --DisplayLoadCounter;
  PendingAnchorName[0] = 0;
  if (!LoadWindowClosing) {
    LastLine = L.lineCount;
    if (L.lineCount <= kLastLineIndex && AppendLine()) {
      if (LineBuffer* line = LockLine(L.lineCount)) {
        LoadText(kStrInterrupted, line->text, kLineTextSize);
        line->textLength = static_cast<BYTE>(std::strlen(line->text));
        line->attributes.bold = 1;
        line->attributes.alignment = 3;
        UnlockLine(L.lineCount);
        L.interruptLine = true;
      }
    }
  }
  LoadWindowClosing = 0;
  RestoreCursor();
  ClearLineBuffer();
}

bool IsBlankCode(BYTE b) {
  return (b >= 2 && b <= 27) || (b >= 29 && b <= 31);
}

// The blanks of the blank code at text[i] (27: the next byte counts) and
// the bytes the code takes.
int BlankCount(const BYTE* text, std::size_t n, std::size_t i, std::size_t& step) {
  if (text[i] != 27) {
    step = 1;
    return text[i];
  }
  step = i + 1 < n ? 2 : 1;
  return i + 1 < n ? text[i + 1] : 0;
}

// Steps to the next record of the document; false at its end (a link to
// 0) and after the damaged-file error for a link that leaves the file,
// returns to the document's start or loops past the records that fit.
bool StepToNextRecord(DWORD start, DWORD& steps, DWORD limit) {
  const DWORD here = CurrentRecordPos();
  const DWORD next = CurrentRecordNext();
  if (next == 0) return false;
  if (CheckChainLink(here, next, ChainEndOfData()) != FormatCheck::None || next == start ||
      ++steps > limit) {
    FileErrorAbort();
    return false;
  }
  SetCurrentRecordPos(next);
  FetchRecord();
  return true;
}

// The records of the rest of the document are fetched without being
// shown, up to its last record.
void SkipToDocumentEnd(DWORD& steps, DWORD limit) {
  while (!(CurrentRecordFlags() & kRecordLast)) {
    if (!StepToNextRecord(DocumentStartPos, steps, limit)) return;
  }
}

enum class RecordEnd { Next, EndOfDocument };

// Before a report's footer: notes whether the line at `i` begins, after
// its blanks, with "^E".
void NoteFooterMark(const BYTE* text, std::size_t n, std::size_t i) {
  if (!L.beforeFooter) return;
  while (i < n && (text[i] == ' ' || IsBlankCode(text[i]))) i += text[i] == 27 ? 2 : 1;
  L.footerMarkLine = i + 1 < n && text[i] == '^' && (text[i + 1] == 'E' || text[i + 1] == 'e');
}

// One record's text into lines; `skipFirstLine` for the first record of a
// report layout, whose first line is its name.
RecordEnd LoadRecordText(bool skipFirstLine) {
  if (L.target == LineTarget::Document) {
    RefindShowAllMatches();
    L.nextHit = NextHitInRecord();
  }
  const std::size_t n = CurrentTextLength;
  BYTE* text = CurrentRecord + kRecordHeadSize;
  if (UsesOldRecordFormat(DocVersion())) {
    OemToAnsiRecordText(std::span<BYTE>(CurrentRecord, kRecordHeadSize + n));
  }
  L.columnCounter = 0;
  L.expansionOffset = 0;
  LocateFormatTrailer();
  std::size_t i = 0;
  if (skipFirstLine) {
    while (i < n && text[i] > 1 && text[i] != kLineBreak) ++i;
    if (i < n && text[i] == kLineBreak) ++i;
    L.lineCounter = 1;
  }
  NoteFooterMark(text, n, i);
  bool overflow = false;
  while (i < n && text[i] > 1 && !L.stopped) {
    if (L.endAtCaretDot && text[i] == '^' && i + 1 < n && text[i + 1] == '.') {
      return RecordEnd::EndOfDocument;
    }
    ApplyDueEntries();
    if (L.stopped) break;
    const BYTE b = text[i];
    if (L.placeholder) {
      if (!PutChar(static_cast<char>(L.placeholder))) {
        overflow = true;
        break;
      }
      L.placeholder = 0;
      ++i;
      ++L.columnCounter;
      continue;
    }
    if (b == kLineBreak) {
      EndLine();
      L.columnCounter = 0;
      L.expansionOffset = 0;
      ++L.lineCounter;
      ++i;
      NoteFooterMark(text, n, i);
      continue;
    }
    if (IsBlankCode(b)) {
      std::size_t step = 1;
      int count = BlankCount(text, n, i, step);
      L.columnCounter += count;
      if (!PutBlanks(count)) {
        overflow = true;
        break;
      }
      i += step;
      continue;
    }
    if (b == '^' && ExpansionFlag && i + 1 < n && text[i + 1] > 1) {
      char code[kSpecialCodeTextSize];
      int len = ExpandSpecialCode(text[i + 1], std::span<char>(code, sizeof code));
      if (len > 0 && L.length + len <= kMaxLineCharacters) {
        std::memcpy(L.text + L.length, code, static_cast<std::size_t>(len));
        L.length += len;
        i += 2;
        BYTE after = i < n ? text[i] : 0;
        if (after <= 1) break;
        if (IsBlankCode(after)) {
          std::size_t step = 1;
          int count = BlankCount(text, n, i, step);
          i += step;
          L.columnCounter += count + 2;
          if (count + 2 >= len) {
            if (!PutBlanks(count + 2 - len)) {
              overflow = true;
              break;
            }
          } else {
            L.expansionOffset += len - 2;
            if (!PutBlanks(count)) {
              overflow = true;
              break;
            }
          }
        } else {
          L.columnCounter += 2;
          L.expansionOffset += len - 2;
        }
        continue;
      }
      if (len > 0) {
        // The code's text does not fit: the "^" is dropped and the letter
        // is taken as a character.
        ++i;
        ++L.columnCounter;
        --L.expansionOffset;
      }
    }
    const BYTE c = text[i];
    ++L.columnCounter;
    if (L.length >= kMaxLineCharacters) {
      overflow = true;
      break;
    }
    if (L.nextHit == text + i && HitList.count < kMaxSearchHits) {
      SearchHit& hit = HitList.hits[HitList.count];
      hit.line = static_cast<WORD>(L.lineCount);
      hit.column = static_cast<WORD>(L.length);
      ++HitList.count;
      L.nextHit = NextHitInRecord();
    }
    PutChar(static_cast<char>(c));
    ++i;
  }
  (void)overflow;  // the rest of an overflowing record is not shown
  if (L.stopped) return RecordEnd::EndOfDocument;
  ApplyEntriesDueExactly();
  ++L.lineCounter;
  EndLine();
  return RecordEnd::Next;
}

// An empty record (text beginning with byte 0 or 1).
enum class EmptyRecord { Skip, Lines, DocumentEnds };

EmptyRecord ClassifyEmptyRecord() {
  BYTE first = CurrentTextLength > 0 ? CurrentRecord[kRecordHeadSize] : 0;
  BYTE flags = CurrentRecordFlags();
  if (first == 0 && (flags & kRecordFirst) && !(flags & kRecordLast)) return EmptyRecord::Skip;
  if (L.lineCount == 0) return EmptyRecord::Lines;
  return EmptyRecord::DocumentEnds;
}

void EmptyRecordLines() {
  L.columnCounter = 0;
  L.expansionOffset = 0;
  L.lineCounter = 0;
  LocateFormatTrailer();
  ApplyEntriesDueExactly();
  EndLine();
  if (L.stopped) return;
  ++L.lineCounter;
  ApplyEntriesDueExactly();
  EndLine();
}

bool RecordTextEmpty() {
  return CurrentTextLength == 0 || CurrentRecord[kRecordHeadSize] <= 1;
}

void UpdateLinkedObjects() {
  for (std::size_t k = 0; k < OleDirectory.position.size(); ++k) {
    OleClientObject* record = OleObjectTable[k];
    if (OleDirectory.position[k] == 0 || !record || !record->object) continue;
    if (record->type != static_cast<DWORD>(OT_LINK)) continue;
    CheckOleStatus(OleUpdate(record->object));
  }
}

void AskAboutLinks() {
  bool onRequest = false;
  for (OleClientObject* record : OleObjectTable) {
    if (record && record->object && record->type == static_cast<DWORD>(OT_LINK) &&
        record->linkUpdateOption == oleupdate_oncall) {
      onRequest = true;
    }
  }
  bool yes = false;
  if (onRequest) {
    char text[256] = {};
    LoadText(kStrUpdateLinks, text, sizeof text);
    yes = MessageBox(FrameWindow, text, kProductName, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
  }
  for (OleClientObject* record : OleObjectTable) {
    if (!record || !record->object || record->type != static_cast<DWORD>(OT_LINK)) continue;
    if (record->linkUpdateOption == oleupdate_always ||
        (record->linkUpdateOption == oleupdate_oncall && yes)) {
      CheckOleStatus(OleUpdate(record->object));
    }
  }
}

// The view stands at `line`: top and caret line, the caret and an empty
// selection at `column`; the window is repainted.
void PlaceView(int line, BYTE column) {
  TopLine = line;
  CaretLine = line;
  CaretColumn = column;
  SelAnchorLine = SelExtentLine = line;
  SelAnchorColumn = SelExtentColumn = column;
  if (LineBuffer* b = LockLine(line)) {
    CaretLineLength = b->textLength;
    UnlockLine(line);
  }
  InvalidateDocWindow(nullptr);
}

void EndOfDocument() {
  NextDocumentPosition = CurrentRecordNext();
  if (HeaderByte(kUpdateLinksAtLoad)) UpdateLinkedObjects();
  for (int k = 0; k < HyperlinkDirectory.count; ++k) {
    if (HyperlinkDirectory.Position(static_cast<std::size_t>(k)) != 0) ReadHyperlinkEntry(1, k);
  }
  LastLine = std::max(L.lineCount - 1, 0);
  ExpansionFlag = 0;
  if (!L.quiet) DrawEndOfDocumentRule(CurrentDocWindow);
  if (!OwnProgress) {
    if (!DocumentBusyElsewhere) ShowReadyMessage();
    RestoreCursor();
    PaginationState(1);
  }
  if (OleLoadMessageId) {
    char text[256] = {};
    LoadText(OleLoadMessageId, text, sizeof text);
    OleLoadMessageId = 0;
    MessageBox(FrameWindow, text, kProductName, MB_OK);
  }
  if (!HeaderByte(kUpdateLinksAtLoad) && !OwnProgress) AskAboutLinks();
  if (FileErrorLogged) Throw(RecoveryPoint, -2);
  if (NetworkLocking && FrameWindow) {
    SetTimer(FrameWindow, kBusyProbeTimer, kBusyProbeInterval, nullptr);
  }
  if (L.targetLine >= 0) {
    LoadTarget = {L.targetLine, 0, 0};
    PlaceView(L.targetLine, 0);
  }
  if (PositionAtFirstHit && HitList.count > 0) {
    const SearchHit& hit = HitList.hits[0];
    LoadTarget = {hit.line, static_cast<BYTE>(hit.column), 1};
    PositionAtFirstHit = 0;
    PlaceView(hit.line, static_cast<BYTE>(hit.column));
  }
  if (!L.quiet && DisplayLoadCounter > 0) --DisplayLoadCounter;
  PendingAnchorName[0] = 0;
}

void PrepareLoad() {
  L = LoaderState{};
  L.quiet = QuietLoad != 0;
  L.progressive = !(PendingAnchorName[0] || PositionAtFirstHit);
  if (!L.quiet) ResetLoadDisplay();
  OwnFirstLineMargins = 0;
  FreeDocPageTexts();
  if (!OwnProgress) {
    char text[kStatusMessageSize] = {};
    LoadText(kStrRestoring, text, sizeof text);
    SetStatusMessage(text);
    L.previousCursor = SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT));
    L.cursorSet = true;
  }
  HitList.count = 0;
  EngineHitTableCount = 0;
  LastLine = 0;
  LoadTarget = LoadPlacement{};
  CaretLine = 0;
  CaretColumn = 0;
  CaretLineLength = 0;
  SelAnchorLine = SelExtentLine = 0;
  SelAnchorColumn = SelExtentColumn = 0;
  TopLine = 0;
  PictureDirectory.Clear();
  HyperlinkDirectory.Clear();
  OleDirectory.Clear();
  OleLoadMessageId = 0;
  DocPage = DocPageSettings{};
}

}  // namespace

void FreeDocPageTexts() {
  ReplaceBlock(DocPageHeaderText, HGLOBAL());
  ReplaceBlock(DocPageFooterText, HGLOBAL());
}

void ResetLoaderFormat() {
  const NewLineDefaults& d = gNewLineDefaults;
  LineAttributes a{};
  a.font = d.font;
  a.size = d.size;
  a.colour = d.colour;
  a.bold = d.bold;
  a.italic = d.italic;
  a.underline = d.underline;
  a.strikeOut = d.strikeOut;
  if (WindowDefaultFormat) {
    // The window's DefaultFormat gives the face and the styles.
    const DefaultFormat f = CurrentDefaultFormat();
    a.font = f.font;
    a.size = f.size;
    a.bold = f.bold;
    a.italic = f.italic;
    a.underline = f.underline;
    a.strikeOut = f.strikeOut;
  }
  a.spacing = 2;
  a.background = d.background;
  a.alignment = 2;
  a.leftMargin = HeaderByte(201);
  a.rightMargin = HeaderByte(203) ? HeaderByte(203) : 96;
  a.firstLineMargin = HeaderByte(202);
  L.current = a;
  L.lineEnd = a;
  L.styleMask = 0;
  L.tabCount = 0;
  L.tabs.fill(TabStop{0, 0});
  L.runCount = 0;
  L.placeholder = 0;
}

int LocateFormatTrailer() {
  L.lineCounter = 0;
  L.hasNext = false;
  L.reader.reset();
  const std::size_t trailerAt = kRecordHeadSize + CurrentTextLength + 1;
  std::span<const BYTE> trailer(CurrentRecord + trailerAt, CurrentTrailerLength);
  if (CurrentTrailerLength == 0) return 0;
  L.reader.emplace(trailer, FontTableCount(), CurrentRecordPos());
  FetchNextEntry();
  return L.hasNext ? L.next.appliesColumn : 0;
}

int DecodeFormatTrailer(int column) {
  if (!L.hasNext) return 0;
  const int line = L.next.appliesLine;
  do {
    FormatEntry e = L.next;
    ApplyEntry(e, column);
    FetchNextEntry();
  } while (L.hasNext && L.next.appliesLine == line && column == 0 && L.next.appliesColumn == 0);
  if (!L.hasNext || L.next.appliesLine != line) return 0;
  return L.next.appliesColumn;
}

void FinishLoadedLine(LineBuffer& line) {
  DWORD anchorName = line.attributes.anchorName;
  line.attributes = L.current;
  line.attributes.anchorName = anchorName;
  line.attributes.byte7 = 0;
  L.current = L.lineEnd;
  const int tabs = std::min<int>(L.tabCount, kMaxTabStops);
  line.tabCount = static_cast<BYTE>(tabs);
  for (int k = 0; k < kMaxTabStops; ++k) {
    line.tabs[k] = k < tabs ? L.tabs[static_cast<std::size_t>(k)] : TabStop{0, 0};
  }
  line.runCount = static_cast<BYTE>(L.runCount);
  for (int k = 0; k < kMaxRuns; ++k) {
    line.runs[k] = k < L.runCount ? L.runs[static_cast<std::size_t>(k)] : FormatRun{0, 0, 0};
  }
  L.runCount = 0;
}

int LoadDocument() {
  PrepareLoad();
  if (CurrentRecordPos() == 0) GoToFirstDocument();
  if (DocumentStartPos) SetCurrentRecordPos(DocumentStartPos);
  const DWORD start = CurrentRecordPos();
  if (DocumentStartPos == 0) DocumentStartPos = start;
  FetchRecordDirect();
  if (CurrentTextLength > 0 && CurrentRecord[kRecordHeadSize] == 1) SkipEmptyRecords();
  ResetLoaderFormat();
  HyperlinkDirectory.Clear();
  L.endAtCaretDot = ReportLayoutMode != 0;

  const DWORD limit = ChainWalkLimit();
  DWORD steps = 0;
  bool firstOfDocument = true;
  bool atEnd = false;
  while (!atEnd && !L.stopped) {
    if (RecordTextEmpty()) {
      switch (ClassifyEmptyRecord()) {
        case EmptyRecord::Skip:
          break;
        case EmptyRecord::Lines:
          EmptyRecordLines();
          break;
        case EmptyRecord::DocumentEnds:
          SkipToDocumentEnd(steps, limit);
          atEnd = true;
          continue;
      }
    } else if (LoadRecordText(ReportLayoutMode && firstOfDocument) == RecordEnd::EndOfDocument) {
      if (!L.stopped) SkipToDocumentEnd(steps, limit);
      break;
    }
    firstOfDocument = false;
    if (L.stopped || (CurrentRecordFlags() & kRecordLast)) break;
    if (!StepToNextRecord(DocumentStartPos, steps, limit)) break;
  }
  if (L.stopped) {
    ExpansionFlag = 0;
    RestoreCursor();
    if (!L.interruptLine) LastLine = std::max(L.lineCount - 1, 0);
  } else {
    EndOfDocument();
  }
  const bool any = L.lineCount > 0;
  // The document start is current again, so that the navigation walks go
  // on from it.
  if (CurrentRecordPos() != start) {
    SetCurrentRecordPos(start);
    FetchRecord();
  }
  return any ? 1 : 0;
}

namespace {

// The lines of the current record chain of a report template into a
// section table, from the template's second line.
void LayoutSectionLines(int type, int limit, bool endAtCaretDot) {
  L = LoaderState{};
  L.quiet = true;
  L.target = LineTarget::Section;
  L.sectionType = type;
  L.sectionLimit = std::min(limit, kSectionLineLimit);
  L.endAtCaretDot = endAtCaretDot;
  L.beforeFooter = type == 2;
  FreeSectionLines(type);
  gSectionCounts[type - 1] = 0;
  ResetLoaderFormat();
  const DWORD start = CurrentRecordPos();
  const DWORD limitSteps = ChainWalkLimit();
  DWORD steps = 0;
  bool first = true;
  while (L.lineCount < L.sectionLimit && !L.stopped) {
    if (!RecordTextEmpty() && LoadRecordText(first) == RecordEnd::EndOfDocument) break;
    first = false;
    if (CurrentRecordFlags() & kRecordLast) break;
    if (!StepToNextRecord(start, steps, limitSteps)) break;
  }
  if (CurrentRecordPos() != start) {
    SetCurrentRecordPos(start);
    FetchRecord();
  }
}

}  // namespace

void LayoutHeaderLines(int count) {
  LayoutSectionLines(1, count, false);
}

void LayoutFooterLines() {
  LayoutSectionLines(2, kSectionLineLimit, true);
}
