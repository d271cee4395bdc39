// Report output: the text style and the writing of output text into the
// lines of a results window (see report_output.h).
#include "report/report_output.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "search/engine_internal.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/record_cache.h"
#include "store/window_tables.h"
#include "view/docwindow.h"
#include "view/font_cache.h"
#include "view/format_runs.h"

// Turns report output into lines of the results window, wrapping it by pixel width and recording
// fonts and colours as format runs. InitTextStyle sets up the default style and the screen
// resolution, style commands then change CurrentTextStyle, and AppendReportText writes with it. A
// call reads plain text or record text, appends rows as needed, opens and closes the style around
// the text and holds a lock on the row it writes. The position lives in the shared OutputRow,
// OutputColumn and OutputX, so the next call goes on where this one stopped. In a group-end pass,
// text already standing behind the output column is moved aside first and put back afterwards.
BYTE ReportOutputFlag = 0;
BYTE NewLineLeftMargin = 0;
BYTE NewLineRightMargin = 96;

TextStyle CurrentTextStyle;
TextStyle SavedTextStyle;
// The baseline for format runs: text returns to this style at the end of an output call, so a
// later call mostly needs runs just for the fields that differ from it. Changing it while a line
// is half written would make the opening and closing runs disagree.
TextStyle DefaultTextStyle;

int OutputX = 0;
// Non-zero reaches an output column by padding with blanks instead of setting a tab stop.
BYTE ColumnsByBlanks = 0;
int BlankWidth = 0;
// The row whose lock is still held between writes, or -1 for none.
int LockedOutputLine = -1;
int ReportPixelsPerInch = 96;
BYTE DocumentOutputStart = 0;
DWORD GroupResultSourcePos = 0;

namespace {

constexpr const char* kLockFailedText = "Speicherbereich l\xE4\xDFt sich nicht sperren";
// The longest line text an output line may take (the buffer holds 255).
constexpr int kMaxOutputLength = kLineTextSize - 1;
// Compaction of a line's runs starts above this many.
constexpr int kCompactRunsAbove = 44;

BYTE ClampByte(int v, BYTE fallback) {
  return v >= 0 && v <= 255 ? static_cast<BYTE>(v) : fallback;
}

// LastLine is an index, so 0 can mean one line or none; the record handle at that index tells the
// two apart.
int OutputLineCount() { return LineRecordHandle(LastLine) != 0 ? LastLine + 1 : 0; }

int CountRuns(const LineBuffer* line) { return CountLineRuns(line); }

void AddRun(LineBuffer* line, int column, FormatCode code, BYTE value) {
  AppendLineRun(line, column, static_cast<BYTE>(code), value);
}

// Drops the runs at and behind `column` (the text there is cut off).
void DropRunsFrom(LineBuffer* line, int column) {
  int out = 0;
  const int n = CountRuns(line);
  for (int i = 0; i < n; ++i)
    if (line->runs[i].column < column) line->runs[out++] = line->runs[i];
  // The freed entries are zeroed because CountLineRuns finds the end by scanning for the end code;
  // stale entries would count as runs again.
  for (int i = out; i < n; ++i) line->runs[i] = FormatRun{0, 0, 0};
  line->runCount = static_cast<BYTE>(out);
}

// Adds a tab stop in position order; FALSE when the line holds 12.
bool AddTabStop(LineBuffer* line, int position, BYTE type) {
  int n = 0;
  while (n < kMaxTabStops && line->tabs[n].type != 0) ++n;
  if (n >= kMaxTabStops) return false;
  const BYTE pos = static_cast<BYTE>(std::clamp(position, 0, 255));
  // An insertion from the back keeps the stops sorted. With stops at 16 and 48, a new one at 32
  // moves 48 up and takes index 1; a stop at an equal position goes behind the existing one.
  int at = n;
  while (at > 0 && line->tabs[at - 1].position > pos) {
    line->tabs[at] = line->tabs[at - 1];
    --at;
  }
  line->tabs[at] = TabStop{pos, type};
  line->tabCount = static_cast<BYTE>(n + 1);
  return true;
}

// The nine fields of a style in the order runs are written, with their
// run codes.
struct StyleRunField {
  FormatCode code;
  BYTE TextStyle::*field;
};
// StartLineAttributes and CloseLineAttributes both loop over this table, so a field listed here is
// opened and closed alike.
constexpr std::array<StyleRunField, 9> kRunFields{{
    {FormatCode::Font, &TextStyle::font},
    {FormatCode::Size, &TextStyle::size},
    {FormatCode::Colour, &TextStyle::colour},
    {FormatCode::Background, &TextStyle::background},
    {FormatCode::Bold, &TextStyle::bold},
    {FormatCode::Italic, &TextStyle::italic},
    {FormatCode::Underline, &TextStyle::underline},
    {FormatCode::Script, &TextStyle::script},
    {FormatCode::StrikeOut, &TextStyle::strikeOut},
}};

// Where the text of an output call comes from: a plain text, or record
// text that may go on through the document's next records.
struct TextSource {
  const BYTE* p = nullptr;
  const BYTE* end = nullptr;
  // For record text, the position of the record in which the text ends; endLength then counts from
  // the start of that record's text.
  DWORD endPosition = 0;  // 0: a plain text
  int endLength = 0;
  DWORD steps = 0;

  // The end of the text in the current record.
  void SetRecordEnd(BYTE imageMode) {
    const BYTE* base = CurrentRecordText();
    const BYTE* e = CurrentRecordTextEnd();
    if (CurrentRecordPos() == endPosition) {
      // The length is clamped to the record, and the end is not allowed to fall before the reading
      // position, so a bad length gives an empty rest rather than a range running backwards.
      const BYTE* limit = base + std::clamp(endLength, 0, static_cast<int>(e - base));
      end = std::max(p, limit);
      return;
    }
    while (e > p && (e[-1] == 0 || e[-1] == 1)) --e;
    // Positioned text keeps one of the trimmed 0 or 1 bytes, because the main loop needs to meet
    // it to break the line at the record's end. Streamed text runs on into the next record without
    // a break.
    if (imageMode != 0 && e < CurrentRecordTextEnd()) ++e;
    end = e;
  }
  // Goes on in the next record; false at the end of the text.
  bool NextRecord(BYTE imageMode) {
    if (endPosition == 0 || CurrentRecordPos() == endPosition) return false;
    // The step count bounds the walk when damaged links form a loop.
    if (++steps > ChainWalkLimit() || !NextDocumentRecord()) return false;
    p = CurrentRecordText();
    SetRecordEnd(imageMode);
    return true;
  }
};

// The tab stops, runs and text that a group-end pass moved aside from the
// line it writes into.
struct MovedAside {
  bool active = false;
  int cut = 0;
  std::array<TabStop, kMaxTabStops> tabs{};
  int tabCount = 0;
  std::array<FormatRun, kMaxRuns> runs{};
  int runCount = 0;
  std::array<char, kLineTextSize> text{};
  int textLength = 0;
};
MovedAside gMoved;

// Makes room for a group-end value in a line that already has text behind the output column. Stops
// up to the column stay, and the text is cut at the tab run of the first stop beyond it. With a
// left margin of 0, OutputColumn 32, stops at 16, 32 and 64 and tab runs at 5, 12 and 20, two
// stops stay and the line is cut at 20. Returns the length that remains; gMoved holds the rest
// until JoinRunsAfterWrap.
int SplitRunsAtWrap(LineBuffer* line, int length) {
  // Cleared before the early returns, so that a line with nothing to move leaves the join without
  // effect.
  gMoved = MovedAside{};
  if (OutputColumn == 0) return length;
  const int limit = LineMargins[0] + OutputColumn;
  int keep = 0;
  int n = 0;
  while (n < kMaxTabStops && line->tabs[n].type != 0) ++n;
  while (keep < n && line->tabs[keep].position <= limit) ++keep;
  if (keep == n) return length;
  // The keep-th tab run (in column order) starts what is moved.
  std::array<int, kMaxRuns> tabColumns{};
  int tabRuns = 0;
  const int runs = CountRuns(line);
  for (int i = 0; i < runs; ++i)
    if (line->runs[i].code == static_cast<BYTE>(FormatCode::InlineTab))
      tabColumns[tabRuns++] = line->runs[i].column;
  std::sort(tabColumns.begin(), tabColumns.begin() + tabRuns);
  if (keep >= tabRuns) return length;
  const int cut = std::min(tabColumns[keep], length);
  gMoved.active = true;
  gMoved.cut = cut;
  for (int i = keep; i < n; ++i) gMoved.tabs[gMoved.tabCount++] = line->tabs[i];
  for (int i = keep; i < n; ++i) line->tabs[i] = TabStop{0, 0};
  line->tabCount = static_cast<BYTE>(keep);
  // The runs have to be copied before DropRunsFrom zeroes them.
  for (int i = 0; i < runs; ++i)
    if (line->runs[i].column >= cut) gMoved.runs[gMoved.runCount++] = line->runs[i];
  DropRunsFrom(line, cut);
  gMoved.textLength = length - cut;
  std::memcpy(gMoved.text.data(), line->text + cut, static_cast<std::size_t>(gMoved.textLength));
  line->text[cut] = 0;
  line->textLength = static_cast<BYTE>(cut);
  return cut;
}

// Puts the moved part back behind the new text. The shift is the new length less the old cut: when
// a line cut at 20 has grown to 26, a run from column 23 goes to 29. Text beyond the buffer is
// dropped, and so are runs that would lie behind the text that is left.
void JoinRunsAfterWrap(LineBuffer* line, int length, int shift) {
  if (!gMoved.active) return;
  gMoved.active = false;
  for (int i = 0; i < gMoved.tabCount; ++i)
    AddTabStop(line, gMoved.tabs[i].position, gMoved.tabs[i].type);
  const int room = std::max(0, kMaxOutputLength - length);
  const int n = std::min(gMoved.textLength, room);
  std::memcpy(line->text + length, gMoved.text.data(), static_cast<std::size_t>(n));
  line->text[length + n] = 0;
  line->textLength = static_cast<BYTE>(length + n);
  for (int i = 0; i < gMoved.runCount; ++i) {
    const FormatRun r = gMoved.runs[i];
    const int column = r.column + shift;
    if (column <= length + n) AddRun(line, column, static_cast<FormatCode>(r.code), r.value);
  }
}

// The writer of one call: the line being written and the position on it.
struct LineWriter {
  LineBuffer* line = nullptr;
  int length = 0;
  int x = 0;
  int contentStart = 0;  // the line length after its positioning

  // Does not check for room: the caller must make sure that length is below kMaxOutputLength,
  // which leaves a byte for the NUL. The line's own textLength stays out of date until WriteBack.
  void Store(char c, int width) {
    line->text[length++] = c;
    line->text[length] = 0;
    x += width;
  }
  void WriteBack() {
    if (!line) return;
    line->text[length] = 0;
    line->textLength = static_cast<BYTE>(length);
  }
};

BYTE StyleValue(const TextStyle& s, int i) { return s.*(kRunFields[static_cast<std::size_t>(i)].field); }

const FontCacheSlot& CurrentSlot(int slot) { return CachedFontSlot(slot); }

int CharWidth(const FontCacheSlot& slot, BYTE c) { return slot.widths[c]; }

// Locks OutputRow as the output line (unlocking the one before), making
// the lines up to it; null with the error set when it cannot.
LineBuffer* LockOutputRow() {
  // A failed append ends the loop with the row still missing; the range check below then leaves
  // the line null and the error is set.
  while (OutputLineCount() <= OutputRow) {
    if (!AppendReportLine()) break;
  }
  LineBuffer* line = nullptr;
  if (OutputRow < OutputLineCount() && OutputRow <= kLastLineIndex) {
    if (LockedOutputLine >= 0 && LockedOutputLine != OutputRow) ReleaseOutputLine();
    line = LockLine(OutputRow);
  }
  if (!line) {
    std::snprintf(MessageText, sizeof MessageText, "%s", kLockFailedText);
    CommandError = kCmdSyntax;
    return nullptr;
  }
  // The row was locked again although its lock was already held, so one is given back and
  // ReleaseOutputLine needs to unlock it just once.
  if (LockedOutputLine == OutputRow) UnlockLine(OutputRow);  // one lock per row
  LockedOutputLine = OutputRow;
  return line;
}

}  // namespace

// Counts by scanning for the end code and does not rely on runCount.
int CountLineRuns(const LineBuffer* line) {
  int n = 0;
  while (n < kMaxRuns && line->runs[n].code != static_cast<BYTE>(FormatCode::End)) ++n;
  return n;
}

void AppendLineRun(LineBuffer* line, int column, BYTE code, BYTE value) {
  const int n = CountLineRuns(line);
  // The last entry is kept for the end mark. A run that finds the table full or has a column
  // outside 0 to 255 is dropped without an error, which is why CloseLineAttributes compacts the
  // table in good time.
  if (n >= kMaxRuns - 1 || column < 0 || column > 255) return;
  line->runs[n] = FormatRun{static_cast<BYTE>(column), code, value};
  line->runs[n + 1] = FormatRun{0, 0, 0};
  line->runCount = static_cast<BYTE>(n + 1);
}

BYTE SettingColour(int value, BYTE fallback) {
  return value >= 1 && value <= 16 ? static_cast<BYTE>(value) : fallback;
}

// A sixteenth is 1/16 inch, so at 96 pixels per inch 24 becomes 144 pixels. The division cuts off
// fractions.
int SixteenthsToPixels(int sixteenths) {
  return sixteenths * std::max(1, ReportPixelsPerInch) / 16;
}

// Loses the pixels below a full sixteenth: at 96 pixels per inch, 100 pixels become 16, which
// converts back to 96. OutputX keeps the exact pixel position for this reason.
int PixelsToSixteenths(int pixels) { return pixels * 16 / std::max(1, ReportPixelsPerInch); }

// With FALSE the defaults of an earlier call stay in force; the resolution, the current style and
// the pixel position are set anew either way.
void InitTextStyle(BOOL fromDefaults) {
  if (fromDefaults) {
    const DefaultFormat f = CurrentDefaultFormat();
    TextStyle s;
    s.size = f.size;
    s.font = f.font;
    s.bold = f.bold;
    s.underline = f.underline;
    s.italic = f.italic;
    s.strikeOut = f.strikeOut;
    s.colour = SettingColour(gSettings.fontColor, 1);
    s.background = SettingColour(gSettings.fontBkColor, 16);
    s.script = 0;
    s.normal = 0;
    s.leftMargin = ClampByte(gSettings.lineLeftMargin, 0);
    s.rightMargin = ClampByte(gSettings.lineRightMargin, 96);
    DefaultTextStyle = s;
  }
  HWND window = CurrentDocWindow;
  if (HDC dc = GetDC(window)) {
    ReportPixelsPerInch = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(window, dc);
  }
  CurrentTextStyle = DefaultTextStyle;
  OutputX = 0;
}

void SaveTextStyle() { SavedTextStyle = CurrentTextStyle; }
void RestoreTextStyle() { CurrentTextStyle = SavedTextStyle; }
void ResetTextStyle() { CurrentTextStyle = DefaultTextStyle; }

// A font is created just when the cache slot found for the style has none yet. BlankWidth is set
// here as a side effect and belongs to the style at the time of the call, so code that uses it
// must select the font first.
int SelectReportFont() {
  const TextStyle& s = CurrentTextStyle;
  FontKey key;
  key.face = s.font;
  key.pointSize = s.size;
  key.bold = s.bold;
  key.italic = s.italic;
  key.underline = s.underline;
  key.strikeOut = s.strikeOut;
  key.script = s.script;
  int slot = FindCachedFont(key);
  if (!CachedFontSlot(slot).font) {
    HWND window = CurrentDocWindow;
    HDC dc = GetDC(window);
    if (dc) {
      slot = CachedFormatFont(dc, key, false);
      ReleaseDC(window, dc);
    }
  }
  BlankWidth = CachedFontSlot(slot).widths[' '];
  return slot;
}

int MeasureReportText(LPCSTR text, int length) {
  const FontCacheSlot& slot = CachedFontSlot(SelectReportFont());
  int w = 0;
  for (int i = 0; text && i < length && text[i]; ++i) w += slot.widths[static_cast<BYTE>(text[i])];
  return w;
}

BOOL AppendReportLine() {
  const int index = OutputLineCount();
  if (index > kLastLineIndex) return FALSE;
  // LastLine already names the new line while AppendLine runs and is taken back when that fails.
  // Index 0 needs no undo, since OutputLineCount recognises an empty window by the missing handle.
  LastLine = index;
  if (!AppendLine()) {
    if (index > 0) LastLine = index - 1;
    return FALSE;
  }
  LineBuffer* line = LockLine(index);
  if (!line) return FALSE;
  LineAttributes& a = line->attributes;
  a.leftMargin = a.firstLineMargin = LineMargins[0];
  a.rightMargin = LineMargins[1];
  a.font = DefaultTextStyle.font;
  a.size = DefaultTextStyle.size;
  a.bold = DefaultTextStyle.bold;
  UnlockLine(index);
  return TRUE;
}

void ReleaseOutputLine() {
  if (LockedOutputLine < 0) return;
  UnlockLine(LockedOutputLine);
  LockedOutputLine = -1;
}

void StartLineAttributes(LineBuffer* line, int position) {
  if (!line) return;
  const TextStyle& s = CurrentTextStyle;
  // At column 0 the style becomes the line's own attributes and needs no runs. Further right, runs
  // switch away from the default style; at column 1 all nine are written, elsewhere just those
  // that differ.
  if (position == 0) {
    LineAttributes& a = line->attributes;
    a.font = s.font;
    a.size = s.size;
    a.colour = s.colour;
    a.bold = s.bold;
    a.italic = s.italic;
    a.underline = s.underline;
    a.strikeOut = s.strikeOut;
    a.script = s.script;
    a.background = s.background;
    return;
  }
  for (int i = 0; i < static_cast<int>(kRunFields.size()); ++i)
    if (position == 1 || StyleValue(s, i) != StyleValue(DefaultTextStyle, i))
      AddRun(line, position, kRunFields[static_cast<std::size_t>(i)].code, StyleValue(s, i));
}

void CloseLineAttributes(LineBuffer* line, int position) {
  if (!line) return;
  // Many short outputs on one line pile up opening and closing runs, and a full table would lose
  // later ones. Compaction therefore starts while there is still room for the closing runs below.
  if (CountRuns(line) > kCompactRunsAbove) {
    // Normalising keeps runs only inside the text: the line ends in a
    // non-blank character for the call.
    const int length = line->textLength;
    const char last = length > 0 ? line->text[length - 1] : 0;
    const bool patched = length == 0 || last == ' ';
    if (patched) {
      if (length == 0) {
        line->text[0] = 'x';
        line->text[1] = 0;
        line->textLength = 1;
      } else {
        line->text[length - 1] = 'x';
      }
    }
    NormaliseFormatRuns(line);
    if (patched) {
      if (length == 0) {
        line->text[0] = 0;
        line->textLength = 0;
      } else {
        line->text[length - 1] = last;
      }
    }
  }
  // Switches back the fields that differ from the default: bold text over a default that is not
  // bold gets a run with bold off here. The current style must still be the one the text was
  // opened with.
  for (int i = 0; i < static_cast<int>(kRunFields.size()); ++i)
    if (StyleValue(CurrentTextStyle, i) != StyleValue(DefaultTextStyle, i))
      AddRun(line, position, kRunFields[static_cast<std::size_t>(i)].code,
             StyleValue(DefaultTextStyle, i));
}

// Looks ahead, without moving ScanPos, for a following code that begins with SPA and has a 0 as
// its fifth character, in upper or lower case. "SPA 0" and "spa=0" give TRUE, "SPA 2" gives FALSE.
// AppendReportText then leaves out its trailing blank.
BOOL IsNextCodeSpaceZero() {
  LPCSTR p = ScanPos;
  if (!p) return FALSE;
  // The current item's code ends at its byte 28 (report code) or at the
  // closing brace.
  while (*p && *p != 28 && *p != '}') ++p;
  if (!*p) return FALSE;
  ++p;
  while (*p && static_cast<BYTE>(*p) <= 32) ++p;
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  if (upper(p[0]) != 'S' || upper(p[1]) != 'P' || upper(p[2]) != 'A') return FALSE;
  return p[3] != 0 && p[4] == '0';
}

// With endPosition 0, `length` bytes of `text` are written; otherwise the text runs through the
// document's records up to `length` bytes into the record at endPosition. Header byte 29 picks the
// layout: 0 lets text flow and wrap at words, 1 keeps stored lines and drops what goes past the
// limit, and higher values stop the output there. Returns the new OutputColumn in sixteenths.
int AppendReportText(LPCSTR text, int length, DWORD endPosition) {
  const FontCacheSlot& slot = CurrentSlot(SelectReportFont());
  OutputProduced = 1;
  const BYTE entryImageMode = HeaderByte(29);
  const BYTE entryColumnMode = ColumnMode;
  BYTE imageMode = entryImageMode;

  int startX = 0;
  if (JustifyNext)
    startX = 0;
  else if (ColumnMode == 1)
    startX = SixteenthsToPixels(OutputColumn);
  else
    startX = OutputX;

  // The right limit in pixels. Mode 1 allows 14 inches; from mode 2 on the mode value is itself
  // the limit in sixteenths, so 160 means 10 inches, or 960 pixels at 96 per inch.
  int rightLimit = 0;
  if (entryImageMode == 0)
    rightLimit = SixteenthsToPixels(HeaderByte(40));
  else if (entryImageMode == 1)
    rightLimit = SixteenthsToPixels(14 * 16);
  else
    rightLimit = SixteenthsToPixels(entryImageMode);

  TextSource src;
  src.p = reinterpret_cast<const BYTE*>(text);
  if (!src.p) length = 0;
  if (endPosition == 0) {
    src.end = src.p + std::max(0, length);
  } else {
    src.endPosition = endPosition;
    src.endLength = length;
    const BYTE* base = CurrentRecordText();
    // A start outside the current record's text is replaced by the beginning of that text.
    if (src.p < base || src.p > CurrentRecordTextEnd()) src.p = base;
    src.SetRecordEnd(imageMode);
  }

  while (OutputLineCount() <= OutputRow)
    if (!AppendReportLine()) break;
  if (DocumentOutputStart && OutputRow < OutputLineCount()) {
    if (LineBuffer* first = LockLine(OutputRow)) {
      first->attributes.flags |= kLineReportOutput;
      UnlockLine(OutputRow);
    }
    DocumentOutputStart = 0;
  }

  LineWriter w;
  // Text cut off at a wrap that is output again on the next line.
  std::array<char, kLineTextSize> carry{};
  int carryLength = 0;
  bool pendingEmptyLine = false;

  // Opens OutputRow for writing: its source, leading blanks and column.
  auto beginLine = [&](int lineStartX) -> bool {
    LineBuffer* line = LockOutputRow();
    if (!line) return false;
    w.line = line;
    w.length = std::min<int>(line->textLength, kMaxOutputLength);
    // Output that follows the previous one on an empty line starts at 0.
    if (w.length == 0 && ColumnMode == 0) lineStartX = 0;
    w.x = lineStartX;
    line->sourcePos = (BreakLevel && !DetailMode && GroupResultSourcePos) ? GroupResultSourcePos
                                                                          : DocumentStartPos;
    line->sourceNumber = CurrentDocNumber;
    if (BreakLevel && w.length > 0) w.length = SplitRunsAtWrap(line, w.length);
    if (ColumnMode > 1) {
      // The blanks number one less than ColumnMode: a mode of 4 stores three.
      for (int i = 1; i < ColumnMode && w.length < kMaxOutputLength; ++i) w.Store(' ', BlankWidth);
    }
    if (ColumnMode == 1 && OutputColumn != 0) {
      bool byBlanks = ColumnsByBlanks != 0;
      if (!byBlanks) {
        w.x = lineStartX;
        // AddTabStop comes last in the test because it changes the line; without room for the tab
        // it must not run. When it refuses for lack of a free stop, the column is reached with
        // blanks.
        if (w.length < kMaxOutputLength - 1 &&
            AddTabStop(line, LineMargins[0] + OutputColumn, JustifyNext ? 4 : 2)) {
          AddRun(line, w.length, FormatCode::InlineTab, 1);
          AddRun(line, w.length + 1, FormatCode::PairSecond, 1);
          // The tab counts as zero wide, since w.x has already been set to the column it leads to.
          w.Store('\t', 0);
        } else {
          byBlanks = true;
        }
      }
      if (byBlanks) {
        // The width used so far is estimated as if all characters were blanks. With 10 characters,
        // a blank of 8 pixels and a target of 144, the estimate is 80 and eight blanks follow.
        w.x = w.length * BlankWidth;
        while (w.x < lineStartX && w.length < kMaxOutputLength) w.Store(' ', BlankWidth);
      }
    } else {
      w.x = lineStartX;
    }
    StartLineAttributes(line, w.length);
    // Positioning is used up once per row; endLine sets the mode again so that a continuation row
    // is positioned too.
    ColumnMode = 0;
    w.contentStart = w.length;
    return true;
  };
  // Ends the written line and moves to the next row.
  auto endLine = [&](bool softWrap) -> bool {
    if (softWrap) {
      // Several blanks at a wrap shrink to one and a missing one is added if there is room: "abc
      // " and "abc" both end as "abc ".
      while (w.length > w.contentStart + 1 && w.line->text[w.length - 1] == ' ' &&
             w.line->text[w.length - 2] == ' ')
        --w.length;
      if (w.length > 0 && w.line->text[w.length - 1] != ' ' && w.length < kMaxOutputLength)
        w.Store(' ', BlankWidth);
      w.line->attributes.flags |= kLineSoftWrap;
    }
    // The order matters: closing the style reads the stored length, and the moved text must come
    // behind the closing runs so that it does not take on the style of the new text.
    w.WriteBack();
    CloseLineAttributes(w.line, w.length);
    JoinRunsAfterWrap(w.line, w.length, w.length - gMoved.cut);
    w.length = w.line->textLength;
    if (OutputRow >= kLastLineIndex) {
      std::snprintf(MessageText, sizeof MessageText, "%s", kLockFailedText);
      CommandError = kCmdSyntax;
      return false;
    }
    ++OutputRow;
    ColumnMode = entryColumnMode;
    return beginLine(SixteenthsToPixels(HeaderByte(39)));
  };
  // Cuts the line at `cut` (its text from there goes).
  auto cutLine = [&](int cut) {
    // w.x is not corrected here, so a call to endLine has to follow, which sets it for the next
    // row. Style runs lost with the cut are opened again there.
    w.length = std::max(cut, 0);
    w.line->text[w.length] = 0;
    DropRunsFrom(w.line, w.length);
  };

  if (!beginLine(startX)) return OutputColumn;
  const int callStart = w.length;
  // The current word: where it began in the text and on the line.
  const BYTE* wordSrc = src.p;
  int wordLine = callStart;
  // True while this call's text may still continue a word that an earlier call left on the line; a
  // blank or a new row ends that.
  bool wordIsFirst = true;
  bool lastWasBlank = callStart > 0 && w.line->text[callStart - 1] == ' ';
  bool afterLineEnd = false;
  bool stop = false;

  auto wrapAt = [&](const BYTE* failing) -> bool {
    // Returns false when output must stop.
    if (imageMode >= 2) return false;
    if (imageMode == 1) {
      // The rest of the stored line is dropped; the next line end breaks.
      while (true) {
        while (src.p < src.end && *src.p != 28 && *src.p != 0 && *src.p != 1) ++src.p;
        if (src.p < src.end || !src.NextRecord(imageMode)) break;
      }
      return true;
    }
    const BYTE* resume = failing;
    bool soft = true;
    // A word split over two calls is moved as a whole. If the line holds "Preis 12" and this
    // call's "345" does not fit, the cut is at 6, "12" is carried to the next row and this call's
    // word is read again, giving "12345" there.
    if (wordIsFirst && callStart > 0 && w.line->text[callStart - 1] != ' ') {
      int cut = -1;
      for (int i = callStart - 1; i >= 0; --i)
        if (w.line->text[i] == ' ') {
          cut = i + 1;
          break;
        }
      if (cut > 0) {
        carryLength = callStart - cut;
        std::memcpy(carry.data(), w.line->text + cut, static_cast<std::size_t>(carryLength));
        cutLine(cut);
        resume = wordSrc;
      } else {
        soft = true;  // no blank at all: cut at the character
      }
    } else if (wordLine > w.contentStart) {
      // The word is taken off the row and read again from its first byte. A word that fills the
      // row from its content start has no earlier break and is split at the character that did not
      // fit.
      cutLine(wordLine);
      resume = wordSrc;
    }
    src.p = resume;
    if (!endLine(soft)) return false;
    for (int i = 0; i < carryLength && w.length < kMaxOutputLength; ++i)
      w.Store(carry[static_cast<std::size_t>(i)], CharWidth(slot, static_cast<BYTE>(carry[static_cast<std::size_t>(i)])));
    carryLength = 0;
    wordSrc = src.p;
    wordLine = w.contentStart;
    wordIsFirst = false;
    // A leading blank code is skipped.
    if (src.p < src.end && (*src.p == ' ' || (*src.p >= 29 && *src.p <= 31))) ++src.p;
    lastWasBlank = false;
    return true;
  };

  auto storeBlank = [&]() -> bool {
    // The caller has already stepped over the blank, so at a wrap it is simply dropped and the
    // next row begins with the text behind it.
    if (w.length >= kMaxOutputLength || w.x + BlankWidth > rightLimit) {
      // A blank that does not fit ends the line in streamed text.
      if (imageMode == 0) {
        if (!endLine(true)) return false;
        wordSrc = src.p;
        wordLine = w.contentStart;
        wordIsFirst = false;
        lastWasBlank = false;
        return true;
      }
      return wrapAt(src.p) ? true : false;
    }
    w.Store(' ', BlankWidth);
    lastWasBlank = true;
    wordIsFirst = false;
    return true;
  };

  for (DWORD guard = 0; !stop && guard < 1000000; ++guard) {
    if (src.p >= src.end) {
      if (!src.NextRecord(imageMode)) break;
      continue;
    }
    const BYTE c = *src.p;
    if (c > 32) {
      // The empty line after a paragraph is made when more text arrives, so line ends at the very
      // end leave none behind. In streamed text, "A", two 28 bytes and "B" give the rows "A ", an
      // empty one and "B".
      if (pendingEmptyLine) {
        pendingEmptyLine = false;
        if (!endLine(false)) return OutputColumn;
        wordLine = w.contentStart;
      }
      afterLineEnd = false;
      const int cw = CharWidth(slot, c);
      // The first character of a row is stored even when it is wider than the limit; wrapping it
      // would lead to the same state again without progress.
      if (w.length >= kMaxOutputLength || (w.x + cw > rightLimit && w.length > w.contentStart)) {
        if (!wrapAt(src.p)) break;
        continue;
      }
      if (lastWasBlank || w.length == w.contentStart) {
        wordSrc = src.p;
        wordLine = w.length;
      }
      w.Store(static_cast<char>(c), cw);
      lastWasBlank = false;
      ++src.p;
      continue;
    }
    if (c == ' ' || (c >= 29 && c <= 31)) {
      if (afterLineEnd && imageMode == 0) {
        ++src.p;  // indentation after a single line end
        continue;
      }
      ++src.p;
      if (!storeBlank()) break;
      wordSrc = src.p;
      wordLine = w.length;
      continue;
    }
    // Packed blanks: a byte from 2 to 26 is its own count, and 27 takes the count from the next
    // byte, so 5 means five blanks and 27, 40 means forty. A 27 at the end of the text counts as
    // none.
    if ((c >= 2 && c <= 26) || c == 27) {
      int n = c;
      ++src.p;
      if (c == 27) {
        n = src.p < src.end ? *src.p : 0;
        if (src.p < src.end) ++src.p;
      }
      if (afterLineEnd && imageMode == 0) continue;
      for (int i = 0; i < n; ++i) {
        // Blanks that go past the limit are dropped here and do not wrap the line.
        if (w.length >= kMaxOutputLength || w.x + BlankWidth > rightLimit) break;
        w.Store(' ', BlankWidth);
      }
      lastWasBlank = w.length > 0 && w.line->text[w.length - 1] == ' ';
      wordIsFirst = false;
      wordSrc = src.p;
      wordLine = w.length;
      continue;
    }
    // A line end (28) or a record end (0, 1).
    const bool recordEnd = c != 28;
    ++src.p;
    if (imageMode == 0) {
      if (afterLineEnd) {
        // The paragraph ends: the next text begins after an empty line.
        afterLineEnd = false;
        if (!endLine(false)) return OutputColumn;
        pendingEmptyLine = true;
        imageMode = entryImageMode;
        wordSrc = src.p;
        wordLine = w.contentStart;
        wordIsFirst = false;
        lastWasBlank = false;
        continue;
      }
      // A record end alone does not start the count towards a paragraph end, but one that follows
      // a 28 completes it.
      if (!recordEnd) afterLineEnd = true;
      // A single line end becomes a blank, so that stored lines flow together without joining
      // their words.
      if (!lastWasBlank && w.length > w.contentStart) {
        if (!storeBlank()) break;
      }
      wordSrc = src.p;
      wordLine = w.length;
      continue;
    }
    // Positioned text: every line end breaks the line.
    if (!endLine(false)) return OutputColumn;
    imageMode = entryImageMode;
    wordSrc = src.p;
    wordLine = w.contentStart;
    wordIsFirst = false;
    lastWasBlank = false;
    // The rest of the record is skipped after a 0 or 1. Plain text has no next record and ends
    // here.
    if (recordEnd && !src.NextRecord(imageMode)) break;
  }

  // The text normally ends with a blank that separates it from the next output. A pending
  // JustifyNext suppresses it and is used up by doing so.
  if (JustifyNext) {
    JustifyNext = 0;
  } else if (!IsNextCodeSpaceZero() && w.length < kMaxOutputLength) {
    w.Store(' ', BlankWidth);
  }
  w.WriteBack();
  CloseLineAttributes(w.line, w.length);
  // The style may change back just after the closing runs are written, because CloseLineAttributes
  // works out from CurrentTextStyle which fields to close.
  if (BreakLevel) RestoreTextStyle();
  JoinRunsAfterWrap(w.line, w.length, w.length - gMoved.cut);
  ReleaseOutputLine();
  OutputX = w.x;
  LineHasOutput = 1;
  OutputColumn = static_cast<WORD>(std::clamp(PixelsToSixteenths(w.x), 0, 0xFFFF));
  return OutputColumn;
}

// ---------------------------------------------------------------------------
// Style commands

LPCSTR ApplyStyleLetters(LPCSTR p, TextStyle& style) {
  // Reads either a bracketed list, in which blanks may separate the letters, or a bare word that
  // ends at a blank. The closing bracket is consumed, while a closing brace or a byte 28 is left
  // for the caller. Unknown letters are skipped. Returns where reading stopped.
  if (!p) return p;
  while (*p == ' ') ++p;
  const bool list = *p == '[';
  if (list) ++p;
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  for (int guard = 0; *p && guard < 256; ++guard) {
    const char c = upper(*p);
    if (list && c == ']') {
      ++p;
      break;
    }
    if (c == '}' || c == 28) break;
    if (c == ' ') {
      if (!list) break;
      ++p;
      continue;
    }
    switch (c) {
      case 'N':
        // Letters act in order, so "NB" clears the style and then sets bold, while "BN" ends up
        // plain. Font, size and colours are not touched.
        style.bold = style.italic = style.underline = style.strikeOut = style.script = 0;
        style.normal = 1;
        break;
      case 'B':
      case 'I':
      case 'U':
        SwitchOnStyleLetter(c, style);
        break;
      case 'S': {
        const char next = upper(p[1]);
        if (next == 'T')
          style.strikeOut = 1;
        else if (next == 'U')
          style.script = 2;
        else
          style.script = 1;
        // The character after S is consumed with it unless it is a blank or ends the letters: in
        // "STB" the T selects strike-out and B is then read on its own, whereas in "SB" the B is
        // used up.
        if (p[1] && p[1] != ' ' && p[1] != '}' && p[1] != ']' && p[1] != 28) ++p;
        break;
      }
      default:
        break;
    }
    ++p;
  }
  return p;
}

namespace {

// The group form takes effect while a group break is being handled, the plain form during the
// document pass; elsewhere the command is parsed without changing the style.
bool StylePassApplies(BOOL groupForm) { return groupForm ? BreakLevel != 0 : DocumentPass != 0; }

}  // namespace

void StyleValueCommand(StyleField field, BOOL groupForm) {
  // The number is parsed before the pass is tested, so a syntax error ends the command whether or
  // not it would apply.
  const WORD value = ParseBoundedNumber(255);
  if (CommandError == kCmdSyntax) return;
  if (!StylePassApplies(groupForm)) return;
  const BYTE v = static_cast<BYTE>(value);
  switch (field) {
    case StyleField::Font:
      CurrentTextStyle.font = v;
      break;
    case StyleField::Size:
      CurrentTextStyle.size = v;
      break;
    case StyleField::Colour:
      CurrentTextStyle.colour = v;
      break;
    case StyleField::Background:
      CurrentTextStyle.background = v;
      break;
  }
}

void StyleLettersCommand(BOOL groupForm) {
  LPCSTR p = ScanPos;
  while (static_cast<BYTE>(*p) > 32 && *p != '}') ++p;  // the command word
  // The letters are applied to a copy, so that ScanPos can move past them in a pass where the
  // style must stay as it is.
  TextStyle style = CurrentTextStyle;
  LPCSTR end = ApplyStyleLetters(p, style);
  if (StylePassApplies(groupForm)) CurrentTextStyle = style;
  if (end) ScanPos = end;
}
