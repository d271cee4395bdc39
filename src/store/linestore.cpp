// The line store: packing display lines into swap memory and opening them
// into line buffers, the main LineTable with its insert and delete shifts,
// the four section line tables, and the anchor-name table of named lines.
//
// Index limits are checked before any table entry is touched: lines
// 0..15,998 can exist and entry 15,999 always stays null, so the shifting
// loops never write past the table. A fatal swap error may throw out of any
// operation; the guards below then leave the swap pieces alone (the
// recovery does not touch lines after such an error) and only give the
// table block back.
#include "store/linestore.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "report/pagination.h"
#include "report/report_output.h"
#include "shell/frame.h"
#include "store/window_objects.h"
#include "user.h"

HGLOBAL gLineTableBlock;
int LastLine = 0;
SectionLineTable* gSectionTables[kSectionTableCount] = {};
int gSectionCounts[kSectionTableCount] = {};
NewLineDefaults gNewLineDefaults;
BOOL DiscardLineChanges = FALSE;

namespace {

constexpr UINT kStrNoMemory = 4;
constexpr int kTabBytes = kMaxTabStops * static_cast<int>(sizeof(TabStop));
constexpr std::size_t kAnchorNameSize = 32;
constexpr std::size_t kMaxAnchorNames = 65535;

struct AnchorSlot {
  bool used = false;
  char name[kAnchorNameSize] = {};
};
std::vector<AnchorSlot> gAnchorNames;
std::deque<DWORD> gFreeAnchorIds;

// Holds the main table locked for one operation.
class TableLock {
 public:
  TableLock()
      : table_(gLineTableBlock ? static_cast<LineTable*>(GlobalLock(gLineTableBlock)) : nullptr),
        block_(gLineTableBlock) {}
  ~TableLock() {
    if (table_) GlobalUnlock(block_);
  }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
  LineTable* operator->() const { return table_; }
  explicit operator bool() const { return table_ != nullptr; }

 private:
  LineTable* table_;
  HGLOBAL block_;
};

// Holds one swap piece locked. When a fatal swap error passes through, the
// piece is not unlocked: the manager has failed and is left as it is.
class PieceLock {
 public:
  explicit PieceLock(SwapHandle h) : handle_(h), data_(sLock(h)) {}
  ~PieceLock() {
    if (data_ && std::uncaught_exceptions() == 0) sUnlock(handle_);
  }
  PieceLock(const PieceLock&) = delete;
  PieceLock& operator=(const PieceLock&) = delete;
  template <typename T>
  T* As() const {
    return static_cast<T*>(data_);
  }

 private:
  SwapHandle handle_;
  void* data_;
};

bool ReportCaseForAppend() {
  return ReportOutputFlag != 0 || gNewLineDefaults.reportWindow;
}

LineAttributes DefaultAttributes(bool reportCase) {
  const NewLineDefaults& d = gNewLineDefaults;
  LineAttributes a{};
  a.font = reportCase ? d.reportFace : d.font;
  a.size = reportCase ? 10 : d.size;
  a.leftMargin = reportCase ? NewLineLeftMargin : d.leftMargin;
  a.rightMargin = reportCase ? NewLineRightMargin : d.rightMargin;
  a.firstLineMargin = d.firstLineMargin;
  a.bold = d.bold;
  a.italic = d.italic;
  a.colour = d.colour;
  a.background = d.background;
  a.alignment = d.alignment;
  a.underline = d.underline;
  a.strikeOut = d.strikeOut;
  a.script = 0;
  a.spacing = 2;
  return a;
}

SwapHandle NewLineRecord(bool reportCase) {
  SwapHandle h = sAlloc(sizeof(LineRecord));
  PieceLock lock(h);
  LineRecord* r = lock.As<LineRecord>();
  std::memset(static_cast<void*>(r), 0, sizeof(LineRecord));
  r->attributes = DefaultAttributes(reportCase);
  return h;
}

int CountRuns(const FormatRun* runs) {
  int n = 0;
  while (n < kMaxRuns && runs[n].code != static_cast<BYTE>(FormatCode::End)) ++n;
  return n;
}

void FreeOpenBuffer(LineRecord* r) {
  if (r->bufferHandle) {
    HLOCAL h(r->bufferHandle);
    LocalUnlock(h);
    LocalFree(h);
  }
  r->openBuffer = nullptr;
  r->bufferHandle = 0;
  r->openCount = 0;
}

// Frees what a record refers to (not the record itself). With
// `releaseObjects` the pictures and OLE objects named by its runs are
// released too, as deleting a single line does.
void FreeLinePieces(LineRecord* r, bool releaseObjects) {
  if (r->runs) {
    if (releaseObjects) {
      FormatRun runs[kMaxRuns] = {};
      if (r->openCount && r->openBuffer) {
        std::memcpy(runs, r->openBuffer->runs, sizeof runs);
      } else {
        PieceLock stored(r->runs);
        std::memcpy(runs, stored.As<FormatRun>(),
                    std::min<int>(r->runEntries, kMaxRuns) * sizeof(FormatRun));
      }
      int n = CountRuns(runs);
      for (int i = 0; i < n; ++i) {
        if (runs[i].code == static_cast<BYTE>(FormatCode::Picture))
          ReleaseRunPicture(runs[i].value);
        if (runs[i].code == static_cast<BYTE>(FormatCode::OleObject))
          ReleaseRunOleObject(runs[i].value);
      }
    }
    sFreeQuick(r->runs);
    r->runs = 0;
  }
  DWORD anchor = r->attributes.anchorName;
  if (anchor) FreeAnchorName(anchor);
  r->attributes.anchorName = 0;
  if (r->openBuffer && r->openBuffer->attributes.anchorName &&
      r->openBuffer->attributes.anchorName != anchor)
    FreeAnchorName(r->openBuffer->attributes.anchorName);
  if (r->tabs) sFreeQuick(r->tabs);
  r->tabs = 0;
  if (r->text) sFreeQuick(r->text);
  r->text = 0;
  if (r->openCount || r->openBuffer || r->bufferHandle) FreeOpenBuffer(r);
}

// Frees a whole line: its pieces, its buffer and the record.
void FreeLine(SwapHandle h, bool releaseObjects) {
  {
    PieceLock lock(h);
    FreeLinePieces(lock.As<LineRecord>(), releaseObjects);
  }
  sFreeQuick(h);
}

LineBuffer* OpenLine(SwapHandle h) {
  PieceLock lock(h);
  LineRecord* r = lock.As<LineRecord>();
  if (r->openCount != 0) {
    // A count at its limit, or a count without a buffer, cannot be opened
    // once more without breaking the pairing of opens and closes.
    if (r->openCount == 255 || !r->openBuffer) return nullptr;
    r->openCount++;
    return r->openBuffer;
  }
  HLOCAL hb = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(LineBuffer));
  if (!hb) return nullptr;
  auto* b = static_cast<LineBuffer*>(LocalLock(hb));
  if (!b) {
    LocalFree(hb);
    return nullptr;
  }
  b->attributes = r->attributes;
  b->tabCount = r->tabCount;
  b->lineHeight = r->lineHeight;
  b->sourcePos = r->sourcePos;
  b->sourceNumber = r->sourceNumber;
  b->runCount = r->savedRunCount;
  if (r->runs) {
    PieceLock runs(r->runs);
    std::memcpy(b->runs, runs.As<FormatRun>(),
                std::min<int>(r->runEntries, kMaxRuns) * sizeof(FormatRun));
  }
  if (r->tabs) {
    PieceLock tabs(r->tabs);
    std::memcpy(b->tabs, tabs.As<TabStop>(), kTabBytes);
  }
  if (r->text) {
    PieceLock text(r->text);
    std::size_t n = std::min<std::size_t>(r->textLength, kLineTextSize - 1);
    std::memcpy(b->text, text.As<char>(), n);
    b->text[n] = 0;
  }
  b->textLength = r->textLength;
  r->openBuffer = b;
  r->bufferHandle = static_cast<WORD>(hb);
  r->openCount = 1;
  return b;
}

// Closes one open of the line; the last close packs the buffer back unless
// changes are discarded. A main line keeps its new height even then; a
// section line (`keepHeightOnDiscard` false) does not.
void CloseLine(SwapHandle h, bool keepHeightOnDiscard) {
  PieceLock lock(h);
  LineRecord* r = lock.As<LineRecord>();
  if (r->openCount >= 2) {
    r->openCount--;
    return;
  }
  if (r->openCount == 0) return;
  LineBuffer* b = r->openBuffer;
  if (!b) {
    FreeOpenBuffer(r);
    return;
  }
  bool freedQuick = false;
  if (!DiscardLineChanges || keepHeightOnDiscard) r->lineHeight = b->lineHeight;
  if (!DiscardLineChanges) {
    r->attributes = b->attributes;
    r->tabCount = b->tabCount;
    r->sourcePos = b->sourcePos;
    r->sourceNumber = b->sourceNumber;
    r->savedRunCount = b->runCount;

    int n = CountRuns(b->runs);
    WORD runBytes = static_cast<WORD>(n * sizeof(FormatRun));
    if (n > 0) {
      if (!r->runs)
        r->runs = sAlloc(runBytes);
      else if (r->runEntries != n)
        r->runs = sReAlloc(r->runs, runBytes);
      PieceLock runs(r->runs);
      std::memcpy(runs.As<FormatRun>(), b->runs, runBytes);
    } else if (r->runs) {
      sFreeQuick(r->runs);
      r->runs = 0;
      freedQuick = true;
    }
    r->runEntries = static_cast<BYTE>(n);

    if (b->tabs[0].type != 0) {
      if (!r->tabs) r->tabs = sAlloc(kTabBytes);
      PieceLock tabs(r->tabs);
      std::memcpy(tabs.As<TabStop>(), b->tabs, kTabBytes);
    } else if (r->tabs) {
      sFreeQuick(r->tabs);
      r->tabs = 0;
      freedQuick = true;
    }

    std::size_t len = strnlen(b->text, kLineTextSize - 1);
    if (r->text && len > 0) {
      if (r->textLength != len) r->text = sReAlloc(r->text, static_cast<WORD>(len + 1));
      r->textLength = static_cast<BYTE>(len);
    } else if (r->text) {
      sFreeQuick(r->text);
      r->text = 0;
      r->textLength = 0;
      freedQuick = true;
    } else if (len > 0) {
      r->textLength = static_cast<BYTE>(len);
      r->text = sAlloc(static_cast<WORD>(len + 1));
    }
    if (r->text) {
      PieceLock text(r->text);
      std::memcpy(text.As<char>(), b->text, len);
      text.As<char>()[len] = 0;
    }
  }
  FreeOpenBuffer(r);
  if (freedQuick) sFix();
}

BYTE FlagsOf(SwapHandle h) {
  PieceLock lock(h);
  const LineRecord* r = lock.As<LineRecord>();
  if (r->openCount) return r->openBuffer ? r->openBuffer->attributes.flags : 0;
  return r->attributes.flags;
}

bool MainIndexOk(int index) {
  return index >= 0 && index < kLineTableEntries - 1;
}

SectionLineTable* SectionTable(int type) {
  if (type < 1 || type > kSectionTableCount) return nullptr;
  return gSectionTables[type - 1];
}

SwapHandle SectionEntry(int index, int type) {
  SectionLineTable* t = SectionTable(type);
  if (!t || index < 0 || index >= kSectionLineLimit) return 0;
  return t->line[index];
}

// Sets DiscardLineChanges for one close and restores it on every path.
class DiscardScope {
 public:
  DiscardScope() : saved_(DiscardLineChanges) { DiscardLineChanges = TRUE; }
  ~DiscardScope() { DiscardLineChanges = saved_; }
  DiscardScope(const DiscardScope&) = delete;
  DiscardScope& operator=(const DiscardScope&) = delete;

 private:
  BOOL saved_;
};

}  // namespace

BOOL CreateLineTable() {
  gLineTableBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LineTable));
  if (gLineTableBlock) return TRUE;
  char text[128] = {};
  LoadString(platform::ProgramInstance(), kStrNoMemory, text, sizeof text);
  MessageBox(FrameWindow, text, "Noctil", MB_OK | MB_ICONSTOP);
  return FALSE;
}

BOOL FreeLineTable() {
  if (!gLineTableBlock) return FALSE;
  GlobalFree(gLineTableBlock);
  gLineTableBlock = HGLOBAL();
  return TRUE;
}

SwapHandle LineRecordHandle(int index) {
  if (!MainIndexOk(index)) return 0;
  TableLock t;
  return t ? t->line[index] : 0;
}

BOOL AppendLine() {
  if (!MainIndexOk(LastLine)) return FALSE;
  TableLock t;
  if (!t || t->line[LastLine]) return FALSE;
  t->line[LastLine] = NewLineRecord(ReportCaseForAppend());
  t->usedEnd = std::max<DWORD>(t->usedEnd, static_cast<DWORD>(LastLine) + 1);
  return TRUE;
}

BOOL InsertLine(int index) {
  if (!MainIndexOk(index) || index > LastLine) return FALSE;
  TableLock t;
  if (!t) return FALSE;
  // The shift ends at the first free entry; a table without one before
  // the last entry is full, and the last entry stays null.
  // Entries from usedEnd on are null, so the search stops there at the
  // latest.
  int freeAt = index;
  const int usedEnd = static_cast<int>(std::min<DWORD>(t->usedEnd, kLastLineIndex + 1));
  while (freeAt < usedEnd && t->line[freeAt]) ++freeAt;
  if (freeAt > kLastLineIndex) return FALSE;
  SwapHandle h = NewLineRecord(gNewLineDefaults.reportWindow);
  for (int i = freeAt; i > index; --i) t->line[i] = t->line[i - 1];
  t->line[index] = h;
  t->usedEnd = std::max<DWORD>(t->usedEnd, static_cast<DWORD>(freeAt) + 1);
  return TRUE;
}

BOOL DeleteLine(int index) {
  if (!MainIndexOk(index)) return FALSE;
  TableLock t;
  if (!t || !t->line[index]) return FALSE;
  FreeLine(t->line[index], true);
  // Only the used part moves; the entry that held the last used line
  // becomes null.
  const int usedEnd = static_cast<int>(
      std::clamp<DWORD>(t->usedEnd, static_cast<DWORD>(index) + 1, kLineTableEntries - 1));
  for (int i = index; i < usedEnd - 1; ++i) t->line[i] = t->line[i + 1];
  t->line[usedEnd - 1] = 0;
  t->usedEnd = static_cast<DWORD>(usedEnd - 1);
  return TRUE;
}

LineBuffer* LockLine(int index) {
  if (!MainIndexOk(index)) return nullptr;
  TableLock t;
  if (!t || !t->line[index]) return nullptr;
  return OpenLine(t->line[index]);
}

BOOL UnlockLine(int index) {
  if (!MainIndexOk(index)) return FALSE;
  TableLock t;
  if (!t || !t->line[index]) return FALSE;
  CloseLine(t->line[index], true);
  return TRUE;
}

void UnlockLineDiscard(int index) {
  DiscardScope discard;
  UnlockLine(index);
}

void FreeAllLines() {
  PaginationState(2);
  {
    TableLock t;
    if (t) {
      const DWORD usedEnd = std::min<DWORD>(t->usedEnd, kLineTableEntries);
      for (DWORD i = 0; i < usedEnd; ++i) {
        SwapHandle& h = t->line[i];
        if (h) {
          FreeLine(h, false);
          h = 0;
        }
      }
      t->usedEnd = 0;
      sFix();
    }
  }
  FreeWindowObjects();
}

BYTE GetLineFlags(int index) {
  if (!MainIndexOk(index)) return 0;
  TableLock t;
  if (!t || !t->line[index]) return 0;
  return FlagsOf(t->line[index]);
}

BOOL CreateSectionLineTables() {
  for (int i = 0; i < kSectionTableCount; ++i) {
    if (!gSectionTables[i]) {
      gSectionTables[i] = static_cast<SectionLineTable*>(_fcalloc(1, sizeof(SectionLineTable)));
      if (!gSectionTables[i]) return FALSE;
    }
    gSectionCounts[i] = 0;
  }
  return TRUE;
}

void FreeSectionLineTables() {
  for (int i = 0; i < kSectionTableCount; ++i) {
    if (!gSectionTables[i]) continue;
    FreeSectionLines(i + 1);
    _ffree(gSectionTables[i]);
    gSectionTables[i] = nullptr;
    gSectionCounts[i] = 0;
  }
}

BOOL AppendSectionLine(int type) {
  SectionLineTable* t = SectionTable(type);
  if (!t) return FALSE;
  int count = gSectionCounts[type - 1];
  if (count < 0 || count >= kSectionLineLimit || t->line[count]) return FALSE;
  t->line[count] = NewLineRecord(ReportCaseForAppend());
  return TRUE;
}

LineBuffer* LockSectionLine(int index, int type) {
  SwapHandle h = SectionEntry(index, type);
  return h ? OpenLine(h) : nullptr;
}

BOOL UnlockSectionLine(int index, int type) {
  SwapHandle h = SectionEntry(index, type);
  if (!h) return FALSE;
  CloseLine(h, false);
  return TRUE;
}

void UnlockSectionLineDiscard(int index, int type) {
  DiscardScope discard;
  UnlockSectionLine(index, type);
}

void FreeSectionLines(int type) {
  SectionLineTable* t = SectionTable(type);
  if (!t) return;
  PaginationState(2);
  // Every entry of the table is visited, so a count of 19 (whose "count +
  // 1" would lie past the table) frees exactly what the table holds.
  for (SwapHandle& h : t->line)
    if (h) {
      FreeLine(h, false);
      h = 0;
    }
  sFix();
}

DWORD NewAnchorName(LPCSTR name) {
  DWORD id;
  if (!gFreeAnchorIds.empty()) {
    id = gFreeAnchorIds.front();
    gFreeAnchorIds.pop_front();
  } else {
    if (gAnchorNames.size() >= kMaxAnchorNames) return 0;
    gAnchorNames.emplace_back();
    id = static_cast<DWORD>(gAnchorNames.size());
  }
  AnchorSlot& slot = gAnchorNames[id - 1];
  slot.used = true;
  std::memset(slot.name, 0, sizeof slot.name);
  if (name) std::memcpy(slot.name, name, strnlen(name, kAnchorNameSize - 1));
  return id;
}

LPCSTR AnchorNameText(DWORD id) {
  if (id == 0 || id > gAnchorNames.size() || !gAnchorNames[id - 1].used) return nullptr;
  return gAnchorNames[id - 1].name;
}

void FreeAnchorName(DWORD id) {
  if (id == 0 || id > gAnchorNames.size() || !gAnchorNames[id - 1].used) return;
  gAnchorNames[id - 1].used = false;
  gFreeAnchorIds.push_back(id);
}
