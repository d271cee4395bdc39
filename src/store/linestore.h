// The line store: the display lines of the current document window. Each
// line is one packed LineRecord in swap memory, named by an entry of the
// window's LineTable; its text, format runs and tab stops are separate
// swap pieces that the record names. A caller opens a line with LockLine,
// which unpacks it into a LineBuffer in the local heap, and closes it with
// UnlockLine, which packs the buffer back. The same operations serve the
// four section line tables that hold the page header and footer lines of
// a report.
//
// The current-document values (the LineTable block, LastLine, the section
// tables, the defaults of new lines) are plain globals here; switching them
// per window is the document window context's job.
#pragma once

#include <array>
#include <cstddef>

#include "kernel.h"
#include "store/swapmem.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the packed line records hold little-endian values");

constexpr int kLineTableEntries = 16000;
constexpr int kLastLineIndex = 15998;  // entry 15,999 always stays null
constexpr int kMaxRuns = 60;
constexpr int kMaxTabStops = 12;
constexpr int kLineTextSize = 256;  // 255 characters and the NUL
constexpr int kSectionTableEntries = 20;
constexpr int kSectionLineLimit = 19;  // indexes 0..18 hold lines
constexpr int kSectionTableCount = 4;

// The codes of a FormatRun. Codes not listed here may be found in runs
// read from files; the renderer reports and removes them.
enum class FormatCode : BYTE {
  End = 0,
  NoEffect = 2,
  Font = 3,
  Colour = 4,
  Size = 5,
  InlineTab = 6,
  Picture = 7,
  OleObject = 8,
  PairSecond = 9,  // 1 tab, 2 picture, 3 object
  Bold = 10,
  Italic = 11,
  Underline = 12,
  StrikeOut = 13,
  Script = 14,
  Hyperlink = 17,
  Background = 18,
  Deleted = 0xFF,
};

// The bits of LineAttributes::flags.
enum LineFlags : BYTE {
  kLinePageBreak = 0x01,  // page break before the line (pagination)
  kLineHardPageBreak = 0x02,
  kLineSoftWrap = 0x04,  // the paragraph goes on in the next line
  kLineHorizontalRule = 0x08,
  kLineReportOutput = 0x20,
};

// Column, code, value; a run with code 0 ends a list.
struct [[gnu::packed]] FormatRun {
  BYTE column;
  BYTE code;
  BYTE value;
};
static_assert(sizeof(FormatRun) == 3);

// Position in 1/16 inch; type 2 left, 3 centred, 4 right, 5 decimal; type
// 0 ends the list.
struct [[gnu::packed]] TabStop {
  BYTE position;
  BYTE type;
};
static_assert(sizeof(TabStop) == 2);

// The format in force at the start of a line. Byte 3 is carried, never
// interpreted; byte 7 is never used. anchorName holds the id of the line's
// name in the anchor-name table (0 = none) where the 16-bit program kept a
// far pointer.
struct [[gnu::packed]] LineAttributes {
  BYTE font;
  BYTE size;
  BYTE colour;
  BYTE byte3;
  BYTE alignment;  // 2 left, 3 centred, 4 right
  BYTE leftMargin;
  BYTE rightMargin;
  BYTE byte7;
  BYTE flags;  // LineFlags
  BYTE bold;
  BYTE italic;
  BYTE underline;
  BYTE strikeOut;
  BYTE script;  // 0 normal, 1 superscript, 2 subscript
  BYTE spacing;
  BYTE firstLineMargin;
  BYTE hyperlink;
  BYTE background;
  DWORD anchorName;
};
static_assert(sizeof(LineAttributes) == 22);

// An open line (495 bytes), in the local heap while the line is open.
struct [[gnu::packed]] LineBuffer {
  char text[kLineTextSize];
  BYTE runCount;  // RunCount as format-run maintenance last counted it
  FormatRun runs[kMaxRuns];
  WORD lineHeight;
  BYTE textLength;
  DWORD sourcePos;
  DWORD sourceNumber;
  BYTE tabCount;
  TabStop tabs[kMaxTabStops];
  LineAttributes attributes;
};
static_assert(sizeof(LineBuffer) == 495);

// The packed line, one swap piece. Other areas read the fields of a closed
// line directly, so the order is fixed. The open-buffer field is a native
// pointer (the 16-bit program kept a near pointer there); the record lives
// only in memory and in the swap file, which no other program reads.
struct [[gnu::packed]] LineRecord {
  SwapHandle text;  // textLength + 1 bytes with the NUL; null when empty
  BYTE savedRunCount;
  SwapHandle runs;  // runEntries * 3 bytes; null when there are none
  BYTE runEntries;
  WORD lineHeight;
  BYTE textLength;
  DWORD sourcePos;
  DWORD sourceNumber;
  BYTE tabCount;
  SwapHandle tabs;  // 24 bytes, the 12 TabStop slots; null when none
  LineAttributes attributes;
  LineBuffer* openBuffer;
  BYTE openCount;  // nested opens share one buffer
  WORD bufferHandle;
};
static_assert(sizeof(LineRecord) == 59);

// The 16,000 entries and, behind them, one past the highest entry that may
// hold a line: every entry from there on is null. It lives in the table's
// block so that it follows the block from window to window, and it lets
// freeing, inserting and deleting touch only the used part of the table.
struct LineTable {
  std::array<SwapHandle, kLineTableEntries> line;
  DWORD usedEnd;
};
static_assert(sizeof(LineTable) == kLineTableEntries * 4 + 4);

struct SectionLineTable {
  std::array<SwapHandle, kSectionTableEntries> line;
};

// What a new line starts with, filled from the window's DefaultFormat, the
// file header (bytes 201 to 203) and the program's settings. The report
// case uses reportFace, size 10 and the report margins.
struct NewLineDefaults {
  BYTE font = 0;
  BYTE size = 10;
  BYTE bold = 0;
  BYTE italic = 0;
  BYTE leftMargin = 0;
  BYTE firstLineMargin = 0;
  BYTE rightMargin = 96;
  BYTE colour = 0;
  BYTE background = 0;
  BYTE alignment = 2;
  BYTE underline = 0;
  BYTE strikeOut = 0;
  BYTE reportFace = 0;        // NewLineFace
  bool reportWindow = false;  // the window's report-layout flag
};

// Current-document values.
extern HGLOBAL gLineTableBlock;
extern int LastLine;
extern SectionLineTable* gSectionTables[kSectionTableCount];
extern int gSectionCounts[kSectionTableCount];
extern NewLineDefaults gNewLineDefaults;

// While set, closing a line drops the changes made in its buffer.
extern BOOL DiscardLineChanges;

BOOL CreateLineTable();
BOOL FreeLineTable();
BOOL AppendLine();
BOOL InsertLine(int index);
BOOL DeleteLine(int index);
LineBuffer* LockLine(int index);
BOOL UnlockLine(int index);
void UnlockLineDiscard(int index);
void FreeAllLines();
BYTE GetLineFlags(int index);

// The SwapHandle of the line's record (0 when none), for the areas that
// read a closed line's record directly.
SwapHandle LineRecordHandle(int index);

// Section line tables, type 1..4 (1 page header, 2 page footer).
BOOL CreateSectionLineTables();
void FreeSectionLineTables();
BOOL AppendSectionLine(int type);
LineBuffer* LockSectionLine(int index, int type);
BOOL UnlockSectionLine(int index, int type);
void UnlockSectionLineDiscard(int index, int type);
void FreeSectionLines(int type);

// Names of named lines (at most 31 characters), referred to by the
// anchorName field. NewAnchorName cuts longer names and returns 0 when the
// table is full.
DWORD NewAnchorName(LPCSTR name);
LPCSTR AnchorNameText(DWORD id);  // null for 0 or a freed id
void FreeAnchorName(DWORD id);
