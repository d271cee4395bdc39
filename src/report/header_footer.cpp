// The page header and footer (see header_footer.h).
#include "report/header_footer.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "report/report_output.h"
#include "shell/fonts.h"
#include "shell/settings.h"
#include "store/dates.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/window_tables.h"
#include "view/caret_context.h"
#include "view/docwindow.h"
#include "view/format_runs.h"
#include "view/line_draw.h"
#include "view/line_layout.h"

// Measures and draws page headers and footers, and expands a report's header for the screen.
// RenderHeaderFooter takes its lines from the section tables when there are section lines, else
// from a plain text block that BuildPlainTextLines splits into styled lines; both kinds end in
// PlaceLine. CodeText supplies the text of caret codes for both. GetHeaderFooterHeight and
// DrawHeaderFooter share this one path. PrintPageNumber and PrintPageCount must hold the page's
// values before either is called, as they are read during the expansion.
WORD PrintPageNumber = 1;
WORD PrintPageCount = 1;

namespace {

constexpr int kMaxText = kLineTextSize - 1;
constexpr std::size_t kFileWidePage = 162;
constexpr std::size_t kDateTimeFlags = 15;
constexpr int kMaxPlainLines = 64;
constexpr int kFontListFaces = 100;

BYTE Upper(BYTE c) { return (c >= 'a' && c <= 'z') ? static_cast<BYTE>(c - 32) : c; }

void AddRun(LineBuffer* line, int column, FormatCode code, BYTE value) {
  AppendLineRun(line, column, static_cast<BYTE>(code), value);
}

// Moves the runs at or behind `from` by `delta` columns (not before `floor`).
void ShiftRuns(LineBuffer* line, int from, int delta, int floor) {
  const int n = CountLineRuns(line);
  for (int i = 0; i < n; ++i) {
    FormatRun& r = line->runs[i];
    // The column is a byte, hence the cap at 255. With from 7 and delta 3, a run at column 9 moves
    // to 12 and one at 5 stays; floor is the lowest column a moved run can get.
    if (r.column >= from) r.column = static_cast<BYTE>(std::clamp(r.column + delta, floor, 255));
  }
}

// The text a code stands for; false for a letter without one.
bool CodeText(char code, bool screen, std::string& out) {
  char buffer[128] = "";
  switch (Upper(static_cast<BYTE>(code))) {
    case 'D': {
      BYTE style = HeaderByte(header_field::kDateCode);
      FormatTodayDate(static_cast<char>(style ? style : 'N'));
      out = DateText;
      return true;
    }
    case 'W':
      FormatTodayDate((HeaderByte(kDateTimeFlags) & 8) ? 'C' : 'D');
      out = DateText;
      return true;
    case 'T': {
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      const BYTE flags = HeaderByte(kDateTimeFlags);
      // Flag 2 is tested first, so with both 2 and 4 set the 12-hour time shows seconds; with
      // neither it is the 24-hour time.
      const char* format = (flags & 2) ? "%I:%M:%S %p" : (flags & 4) ? "%I:%M %p" : "%H:%M:%S";
      std::strftime(buffer, 80, format, &local);
      out = buffer;
      return true;
    }
    case 'P':
      out = screen ? "1" : std::to_string(PrintPageNumber);
      return true;
    case 'N':
      out = screen ? "1" : std::to_string(PrintPageCount);
      return true;
    case 'F': {
      char title[260] = "";
      if (CurrentDocWindow) GetWindowText(CurrentDocWindow, title, sizeof title);
      // The one code here where letter case counts: F gives the window title as it is, f only the
      // file name and extension in it. Without a window both are empty.
      if (code == 'F') {
        out = title;
      } else {
        char drive[8], dir[260], name[260], ext[260];
        _splitpath(title, drive, dir, name, ext);
        out = std::string(name) + ext;
      }
      return true;
    }
    default:
      return false;
  }
}

// The program's default line format, as plain page texts start from it.
LineAttributes PlainDefaults() {
  const DefaultFormat f = CurrentDefaultFormat();
  LineAttributes a{};
  a.font = f.font;
  a.size = f.size;
  a.bold = f.bold;
  a.italic = f.italic;
  a.colour = SettingColour(gSettings.fontColor, 1);
  a.background = SettingColour(gSettings.fontBkColor, 16);
  a.alignment = static_cast<BYTE>(gSettings.alignment >= 2 && gSettings.alignment <= 6 ? gSettings.alignment : 2);
  a.underline = gSettings.underline ? 1 : 0;
  a.strikeOut = gSettings.strikeout ? 1 : 0;
  a.leftMargin = static_cast<BYTE>(std::clamp(gSettings.lineLeftMargin, 0, 255));
  a.rightMargin = static_cast<BYTE>(std::clamp(gSettings.lineRightMargin, 0, 255));
  a.firstLineMargin = a.leftMargin;
  a.spacing = 2;
  return a;
}

BYTE RunningAlignmentStart() {
  return static_cast<BYTE>(gSettings.alignment >= 2 && gSettings.alignment <= 6 ? gSettings.alignment : 2);
}

// The face of the first 100 font-list entries named `name`, case ignored;
// the last that matches, or -1.
int FaceByName(const std::string& name) {
  int found = -1;
  for (int i = 0; i < std::min(FaceCount, kFontListFaces); ++i) {
    const FontListEntry e = FaceTableEntry(i);
    if (strncasecmp(e.faceName, name.c_str(), sizeof e.faceName) == 0) found = i;
  }
  return found;
}

// Places a line as the page layout does and draws it; its height.
int PlaceLine(HDC dc, int originX, int y, LineBuffer* line, int margin, bool draw) {
  const int height = GetLineHeight(dc, line);
  if (!draw) return height;
  const int ppx = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
  const double ld = margin * ppx / 16.0 + 1;
  const double rd = line->attributes.rightMargin * ppx / 16.0 + 1;
  const int w = MeasureFormattedRun(dc, line, 0, line->textLength);
  int x = static_cast<int>(ld);
  switch (line->attributes.alignment) {
    case 3:
      x = w == 0 ? static_cast<int>((rd - ld) / 2 + ld)
                 : static_cast<int>(std::abs(static_cast<int>((rd - ld) / 2) - w / 2) + ld);
      break;
    case 4:
      x = static_cast<int>(rd) - w;
      break;
    case 6:
      x = static_cast<int>(rd - w);
      break;
    default:
      break;
  }
  // A line too wide for the space starts at its left margin whatever its alignment, and runs past
  // the right one.
  if (w > static_cast<int>(rd - ld)) x = static_cast<int>(margin * ppx / 16.0);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  DrawFormattedRun(dc, originX + x, y, line, 0, line->textLength, nullptr);
  return height;
}

}  // namespace

// Works from left to right with i on the next character to look at. An alignment code is removed
// and may stand anywhere on the line; another known code is replaced by its text. On page 1,
// ^CPage ^P shrinks from 9 characters to 7 and then to the 6 of Page 1, centred. The caller hands
// the same alignment to the next line, so a line without a code takes over the setting before it.
void ExpandLineCodes(LineBuffer* line, BYTE& alignment, bool screen) {
  if (!line) return;
  line->attributes.alignment = alignment;
  int length = std::min<int>(line->textLength, kMaxText);
  line->text[length] = 0;
  for (int i = 0; i < length && i < 256;) {
    if (line->text[i] != '^' || i + 1 >= length) {
      ++i;
      continue;
    }
    const char code = line->text[i + 1];
    const BYTE u = Upper(static_cast<BYTE>(code));
    if (u == 'C' || u == 'L' || u == 'R') {
      std::memmove(line->text + i, line->text + i + 2, static_cast<std::size_t>(length - i - 2 + 1));
      length -= 2;
      ShiftRuns(line, i + 2, -2, i);
      alignment = u == 'C' ? 3 : u == 'L' ? 2 : 4;
      line->attributes.alignment = alignment;
      // i stays where it is, since another code may now stand at this place.
      continue;
    }
    std::string text;
    if (!CodeText(code, screen, text)) {
      // An unknown code stays in the text with its caret, unlike in BuildPlainTextLines, which
      // drops the caret.
      i += 2;
      continue;
    }
    // The room is counted with the two characters of the code already gone. An expansion that does
    // not fit is cut at its end, so the text behind the code is kept.
    const int room = kMaxText - (length - 2);
    if (static_cast<int>(text.size()) > room) text.resize(static_cast<std::size_t>(std::max(room, 0)));
    const int n = static_cast<int>(text.size());
    std::memmove(line->text + i + n, line->text + i + 2, static_cast<std::size_t>(length - i - 2 + 1));
    std::memcpy(line->text + i, text.data(), static_cast<std::size_t>(n));
    if (n > 2) ShiftRuns(line, i + 2, n - 2, 0);
    length += n - 2;
    // Steps over the inserted text, so a caret in a window title is not taken for a code.
    i += n;
  }
  line->textLength = static_cast<BYTE>(length);
  line->text[length] = 0;
}

// Reads the text in one pass, with p on the next source character and length counting what the
// line has received. The running style and the tab mode carry on from line to line.
int BuildPlainTextLines(LPCSTR text, LineBuffer* out, int capacity) {
  if (!text || !out || capacity <= 0) return 0;
  const LineAttributes defaults = PlainDefaults();
  LineAttributes style = defaults;  // the running style
  bool tabMode = false;
  int count = 0;
  const char* p = text;
  while (*p && count < capacity) {
    LineBuffer& line = out[count];
    std::memset(static_cast<void*>(&line), 0, sizeof line);
    int length = 0;
    int fromCode = 0;  // source characters since the line start or the last code
    // Characters beyond the line's room are dropped, while reading goes on to the line end.
    auto put = [&](char c) {
      if (length < kMaxText) line.text[length++] = c;
    };
    while (*p && *p != '\r' && *p != '\n') {
      const BYTE c = static_cast<BYTE>(*p);
      // A caret right before a line break or the end of the text is an ordinary character.
      if (c == '^' && p[1] && p[1] != '\r' && p[1] != '\n') {
        const char k = p[1];
        const BYTE u = Upper(static_cast<BYTE>(k));
        p += 2;
        fromCode = 0;
        switch (u) {
          case '.':
          case '@':
            break;
          case 'B':
          case 'I':
          case 'U':
            SwitchOnStyleLetter(static_cast<char>(u), style);
            break;
          case 'K':
            style.strikeOut = 1;
            break;
          case 'S':
            // Two digits are tried first: ^S12 sets 12, and ^S9 followed by a letter sets 9. A
            // lone digit below 8 is no size, so ^S5 leaves S5 in the text.
            if (p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9') {
              style.size = static_cast<BYTE>((p[0] - '0') * 10 + (p[1] - '0'));
              p += 2;
            } else if (p[0] == '8' || p[0] == '9') {
              style.size = static_cast<BYTE>(p[0] - '0');
              p += 1;
            } else {
              put(k);  // only the caret is dropped
            }
            break;
          case 'O':
            // Unlike a size, a colour may be any single digit: ^O7 and ^O07 are the same.
            if (p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9') {
              style.colour = static_cast<BYTE>((p[0] - '0') * 10 + (p[1] - '0'));
              p += 2;
            } else if (p[0] >= '0' && p[0] <= '9') {
              style.colour = static_cast<BYTE>(p[0] - '0');
              p += 1;
            } else {
              put(k);
            }
            break;
          case 'A': {
            if (*p == '"') ++p;
            std::string name;
            while (*p && *p != '"' && *p != '^' && *p != '\r' && *p != '\n') name += *p++;
            if (*p == '"' || *p == '^') ++p;  // the character that ends the name
            const int face = FaceByName(name);
            if (face >= 0) style.font = static_cast<BYTE>(face);
            break;
          }
          case 'M':
            tabMode = true;
            break;
          case 'C':
            style.alignment = 3;
            break;
          case 'L':
            style.alignment = 2;
            break;
          case 'R':
            style.alignment = 4;
            break;
          default: {
            std::string inserted;
            if (CodeText(k, false, inserted)) {
              for (char ch : inserted) put(ch);
            } else {
              put(k);
            }
            break;
          }
        }
        continue;
      }
      // A tab character is dropped but counts as one position for the tab stops worked out below.
      if (c == 9) {
        ++p;
        ++fromCode;
        continue;
      }
      if (tabMode && c <= 32) {
        // A run of three or more blanks that ends in a printable character
        // on the line becomes one tab.
        const char* q = p;
        while (*q && static_cast<BYTE>(*q) <= 32 && *q != '\r' && *q != '\n') ++q;
        const int run = static_cast<int>(q - p);
        if (run >= 3 && *q && *q != '\r' && *q != '\n') {
          // n is the position reached behind the blanks. With 5 characters since the line start
          // and 4 blanks, n is 9 and the stop goes to (9 * 4 + 1) / 3 = 12, capped at 255 because
          // it is kept in a byte.
          const int n = fromCode + run;
          int tabs = 0;
          while (tabs < kMaxTabStops && line.tabs[tabs].type != 0) ++tabs;
          if (tabs < kMaxTabStops && length < kMaxText) {
            line.tabs[tabs] = TabStop{static_cast<BYTE>(std::min((n * 4 + 1) / 3, 255)), 2};
            line.tabCount = static_cast<BYTE>(tabs + 1);
            AddRun(&line, length, FormatCode::InlineTab, 1);
            AddRun(&line, length + 1, FormatCode::PairSecond, 1);
            put('\t');
          }
          // The blanks are used up even when no stop or room was left, and counting goes on from
          // their end.
          fromCode = n;
          p = q;
          continue;
        }
      }
      put(static_cast<char>(c));
      ++p;
      ++fromCode;
    }
    line.text[length] = 0;
    line.textLength = static_cast<BYTE>(length);
    // The style reached at the end of the line holds for the whole line: ^K in its middle strikes
    // it out from the start and stays on for the following lines. Margins, background and spacing
    // come from the defaults.
    LineAttributes a = defaults;
    a.font = style.font;
    a.size = style.size;
    a.colour = style.colour;
    a.alignment = style.alignment;
    a.bold = style.bold;
    a.italic = style.italic;
    a.underline = style.underline;
    a.strikeOut = style.strikeOut;
    line.attributes = a;
    ++count;
    // The line break: CR, LF or CR LF; a final one makes no further line.
    if (*p == '\r') ++p;
    if (*p == '\n') ++p;
  }
  return count;
}

int RenderHeaderFooter(HDC dc, int x, int y, BOOL isHeader, const RECT*, BOOL measureOnly) {
  if (!dc) return 0;
  int total = 0;
  // One count above 0 switches both header and footer to the section tables. A table without lines
  // then gives the height 0, and the plain text is not used in its place.
  const bool sections = gSectionCounts[0] > 0 || gSectionCounts[1] > 0;
  if (sections) {
    const int type = isHeader ? 1 : 2;
    BYTE alignment = RunningAlignmentStart();
    bool previousSoftWrap = false;
    for (int i = 0; i < kSectionLineLimit; ++i) {
      LineBuffer* section = LockSectionLine(i, type);
      if (!section) break;
      // The expansion works on a copy, so the stored line keeps its codes and the next page gets
      // its own number.
      LineBuffer scratch = *section;
      UnlockSectionLineDiscard(i, type);
      scratch.attributes.anchorName = 0;
      NormaliseFormatRuns(&scratch);
      ExpandLineCodes(&scratch, alignment, false);
      // The rest of a soft-wrapped line starts no new paragraph, so it takes the left margin and
      // not the first-line margin.
      const int margin = previousSoftWrap ? scratch.attributes.leftMargin
                                          : scratch.attributes.firstLineMargin;
      total += PlaceLine(dc, x, y + total, &scratch, margin, !measureOnly);
      previousSoftWrap = (scratch.attributes.flags & kLineSoftWrap) != 0;
    }
    return total;
  }
  const bool fileWide = HeaderByte(kFileWidePage) != 0;
  HGLOBAL block = fileWide ? (isHeader ? FilePageHeaderText : FilePageFooterText)
                           : (isHeader ? DocPageHeaderText : DocPageFooterText);
  if (!block) return 0;
  const char* text = static_cast<const char*>(GlobalLock(block));
  if (!text) return 0;
  const std::size_t size = GlobalSize(block);
  // The block size bounds the length, so a text without a closing zero ends there. The copy lets
  // the block be unlocked before the lines are built.
  std::string copy(text, strnlen(text, size));
  GlobalUnlock(block);
  std::vector<LineBuffer> lines(kMaxPlainLines);
  const int n = BuildPlainTextLines(copy.c_str(), lines.data(), kMaxPlainLines);
  for (int i = 0; i < n; ++i)
    total += PlaceLine(dc, x, y + total, &lines[static_cast<std::size_t>(i)],
                       lines[static_cast<std::size_t>(i)].attributes.leftMargin, !measureOnly);
  return total;
}

int GetHeaderFooterHeight(HDC dc, BOOL isHeader) {
  return RenderHeaderFooter(dc, 0, 0, isHeader, nullptr, TRUE);
}

int DrawHeaderFooter(HDC dc, int x, int y, const RECT* body, BOOL isHeader) {
  return RenderHeaderFooter(dc, x, y, isHeader, body, FALSE);
}

int ExpandHeaderLines() {
  BYTE alignment = RunningAlignmentStart();
  for (int i = 0; i < kSectionLineLimit; ++i) {
    LineBuffer* section = LockSectionLine(i, 1);
    if (!section) break;
    LineBuffer copy = *section;
    UnlockSectionLineDiscard(i, 1);
    // When the window holds no line record the first line goes to index 0, else behind LastLine.
    const int index = LineRecordHandle(LastLine) != 0 ? LastLine + 1 : 0;
    if (index > kLastLineIndex) break;
    LastLine = index;
    if (!AppendLine()) {
      if (index > 0) LastLine = index - 1;
      break;
    }
    LineBuffer* line = LockLine(index);
    if (!line) continue;
    // Copying the whole line would overwrite the new line's own anchor, so it is kept aside and
    // put back; the section line's anchor is not carried over.
    const DWORD anchor = line->attributes.anchorName;
    *line = copy;
    line->attributes.anchorName = anchor;
    ExpandLineCodes(line, alignment, true);
    UnlockLine(index);
  }
  CaretColumn = 0;
  return 0;
}

void AdoptReportPageTexts() { FreeDocPageTexts(); }
