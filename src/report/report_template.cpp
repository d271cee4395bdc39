// The report template compiler (see report_template.h).
#include "report/report_template.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "report/report_dialogs.h"
#include "report/report_documents.h"
#include "report/report_output.h"
#include "search/engine_internal.h"
#include "shell/fonts.h"
#include "shell/frame.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "store/dates.h"
#include "store/docfile.h"
#include "store/docformat.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/program_prompts.h"
#include "store/record_cache.h"
#include "store/stored_objects.h"
#include "view/font_cache.h"

namespace {

// Byte 28 ends an item of the report code and separates the stored selection lines. The "\x1c"
// appended after the selection is the same byte.
constexpr BYTE kEnd = 28;
constexpr std::size_t kReportCodeReserve = 1632;
// Group fields past this number are still compiled, but their place in the code is not noted, so
// the summary rewrite at the end does not start from them.
constexpr int kMaxGroupPositions = 10;

// Copy of the code of the last compile. It is cleared when a compile starts, so it stays empty
// after an early return or a failed prompt.
std::string gLastCode;

BYTE Upper(BYTE c) { return (c >= 'a' && c <= 'z') ? static_cast<BYTE>(c - 32) : c; }

std::string Format(const char* format, int a) {
  char text[32];
  std::snprintf(text, sizeof text, format, a);
  return text;
}
std::string Format2(const char* format, int a, int b) {
  char text[40];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The stored formats of the record a template line comes from, applied to
// CurrentTextStyle as measuring moves along the line.
struct TemplateFormats {
  // The record the entries were read from. StartTemplateLine compares it with the record of the
  // new line and reloads only when they differ, so `next` keeps its place across the lines of one
  // record.
  DWORD record = 0;
  std::vector<FormatEntry> entries;
  std::size_t next = 0;
  int line = 0;  // the current template line within its record

  // Reads the trailer of CurrentRecord without fetching anything, so the record at `pos` must be
  // the current one when this is called. A record without a trailer leaves the list empty.
  void Load(DWORD pos) {
    record = pos;
    entries.clear();
    next = 0;
    if (!CurrentRecord || CurrentTrailerLength == 0) return;
    const BYTE* trailer = CurrentRecord + kRecordHeadSize + CurrentTextLength + 1;
    FormatTrailerReader reader(std::span<const BYTE>(trailer, CurrentTrailerLength), -1, pos);
    FormatEntry e;
    // The guard bounds the list at 4096 entries, so that a damaged trailer cannot keep the loop
    // running.
    for (int guard = 0; guard < 4096 && reader.Next(e); ++guard) {
      // Measuring uses the style, font, size, colours and margins of an entry; the tab stops, page
      // texts and anchor name are dropped before the entry is kept.
      e.tabStops = {};
      e.pageHeaderText.reset();
      e.pageFooterText.reset();
      e.anchorName.reset();
      entries.push_back(e);
    }
  }
  // The column of the next entry on the current line, or -1.
  int NextColumn() const {
    // Relies on the entries being in line and column order. Entries already applied lie before
    // `next`, so after measuring up to a character the result is a column to its right, or -1.
    if (next >= entries.size() || entries[next].appliesLine != line) return -1;
    return entries[next].appliesColumn;
  }
};

// The state of one compile. The reader delivers a line, measuring turns character offsets into
// columns and moves CurrentTextStyle along, and the emitters append to `code` what has changed.
// CurrentTextStyle, SavedTextStyle, LineMargins and the header bytes are globals that it changes
// as it goes, so two compiles cannot be interleaved.
struct Compiler {
  std::string code;  // the whole report code
  std::size_t capacity = 0;
  BYTE fieldChar = '[';
  TemplateFormats formats;
  TemplateReader reader;
  // Measuring of the current line.
  int measuredColumn = 0;
  // Pixels from the line's start to measuredColumn. It only grows within a line, so offsets must
  // be asked for from left to right: a smaller offset than the last returns the position already
  // reached.
  int measuredX = 0;
  // Template state.
  bool hasField = false;
  bool hasPlain = false;
  bool hasGroup = false;
  bool hasTotal = false;
  bool hasCount = false;
  int groupFields = 0;  // G options of the template
  // The level the next G field gets in its BRE code. It starts at the number of group fields and
  // counts down to 1, so the first group field in the template is given the highest number.
  int groupLevelNext = 0;
  bool firstField = true;
  // Offsets into `code` behind which the style codes of a group field stand. They stay valid
  // because the summary rewrite replaces four characters by four.
  std::vector<std::size_t> groupPositions;
  // Row and position state.
  int rowCounter = 1;
  // The row last written to the code. Its distance from rowCounter becomes the ROW+ step of the
  // next item that starts a line.
  int lastRow = 1;
  // False when the next item simply follows the previous one, without a COL code or a ROW+ step.
  bool positionFlag = true;
  bool rowPending = false;  // after ^R
  bool firstBodyToken = true;
  bool spaSet = false;     // the previous item set SPA by a caret code
  bool glued = false;      // a non-blank followed the previous item directly
  bool afterWideField = false;  // the previous item was an X or + field
  int lastLeft = -1, lastRight = -1;  // the report margins written last
  int groupLevel = 0;  // of the current line; 0 none
  // Set when a piece of code does not fit or a run-time prompt fails. ReportRunApproved tells the
  // two apart afterwards: a failed prompt sets it to 0.
  bool stopped = false;

  // A piece that would pass the capacity is left out whole, so the code is not cut inside an
  // item's text; setting `stopped` then ends the main pass.
  void Append(const std::string& text) {
    if (code.size() + text.size() > capacity) {
      stopped = true;
      return;
    }
    code += text;
  }
  void AppendByte(char c) { Append(std::string(1, c)); }

  // --- Measuring --------------------------------------------------------------
  void ApplyFormatEntries(int column) {
    while (formats.next < formats.entries.size()) {
      const FormatEntry& e = formats.entries[formats.next];
      // Entries of earlier lines that are still waiting do not stop the loop. They are applied
      // first, so a format set on a line that was not measured to its end still takes effect.
      if (e.appliesLine > formats.line) break;
      if (e.appliesLine == formats.line && e.appliesColumn > column) break;
      TextStyle& s = CurrentTextStyle;
      if (e.style) {
        const BYTE v = *e.style;
        // A stored style replaces the whole set of styles, so all of them are cleared first.
        // `normal` records that this happened; EmitStyleCodes needs it to tell that a style was
        // switched off.
        s.bold = s.italic = s.underline = s.strikeOut = s.script = 0;
        s.normal = 1;
        s.bold = (v & kStyleBold) ? 1 : 0;
        s.italic = (v & kStyleItalic) ? 1 : 0;
        s.underline = (v & kStyleUnderline) ? 1 : 0;
        s.strikeOut = (v & kStyleStrikeOut) ? 1 : 0;
        if (v & kStyleScript2) s.script = 2;
        // Tested last, so superscript wins when both script bits are set.
        if (v & kStyleScript1) s.script = 1;
      }
      if (e.font)
        s.font = static_cast<BYTE>(ProgramFontFromFileIndex(std::min<int>(*e.font, 254)));
      if (e.size) s.size = *e.size;
      if (e.colour) s.colour = *e.colour;
      if (e.leftMargin && e.rightMargin) {
        s.leftMargin = *e.leftMargin;
        s.rightMargin = *e.rightMargin;
        // Measuring therefore writes code too: PMA lands ahead of the item being measured. Header
        // byte 40 takes the width between the line margins, so margins of 8 and 96 give 88, and
        // crossed margins give 0.
        if (s.leftMargin != LineMargins[0] || s.rightMargin != LineMargins[1]) {
          LineMargins[0] = s.leftMargin;
          LineMargins[1] = s.rightMargin;
          Append(Format2("PMA %d %d ", s.leftMargin, s.rightMargin));
          SetHeaderByte(40, static_cast<BYTE>(std::max(0, s.rightMargin - s.leftMargin)));
        }
      }
      if (e.background) s.background = *e.background;
      ++formats.next;
    }
  }
  void StartTemplateLine() {
    measuredColumn = 0;
    measuredX = 0;
    if (reader.lineRecord != formats.record) formats.Load(reader.lineRecord);
    formats.line = reader.line;
  }
  // The position in 1/16 inch of character `offset` of the line.
  int GetColumnOfOffset(int offset) {
    offset = std::min(offset, TemplateLineLength);
    while (measuredColumn < offset) {
      // Applied before the width is added, so that a character standing at a format change is
      // measured in the new font.
      ApplyFormatEntries(measuredColumn);
      const FontCacheSlot& slot = CachedFontSlot(SelectReportFont());
      measuredX += slot.widths[static_cast<BYTE>(TemplateLine[measuredColumn])];
      ++measuredColumn;
    }
    // Formats at `offset` itself are applied as well, so on return CurrentTextStyle is the style
    // of that character. EmitStyleCodes depends on this. At 96 pixels per inch, 96 pixels measured
    // give column 16.
    ApplyFormatEntries(offset);
    return PixelsToSixteenths(measuredX);
  }

  // --- Style codes ------------------------------------------------------------
  void EmitStyleCodes(bool groupLine, const TextStyle& against) {
    const TextStyle& c = CurrentTextStyle;
    const char* g = groupLine ? "G" : "";
    std::string out;
    if (c.font != against.font) out += Format((std::string(g) + "FON %d ").c_str(), c.font);
    if (c.size != against.size) out += Format((std::string(g) + "SIZ %d ").c_str(), c.size);
    if (c.colour != against.colour) out += Format((std::string(g) + "HUE %d ").c_str(), c.colour);
    if (c.background != against.background)
      out += Format((std::string(g) + "BG %d ").c_str(), c.background);
    std::string letters;
    // True when a stored format turned off something that `against` has on. Letters can only
    // switch on, so N is written first and the styles still on are listed again: from bold italic
    // to italic gives "STY [N I] ".
    const bool switchedOff = c.normal && !(c.bold >= against.bold && c.italic >= against.italic &&
                                           c.underline >= against.underline &&
                                           c.strikeOut >= against.strikeOut &&
                                           (c.script != 0 || against.script == 0));
    int count = 0;
    if (switchedOff || groupLine) {
      letters += "N ";
      ++count;
    }
    auto on = [&](BYTE now, BYTE before, const char* letter) {
      if (now && (now != before || switchedOff || groupLine)) {
        letters += letter;
        ++count;
      }
    };
    on(c.bold, against.bold, "B ");
    on(c.italic, against.italic, "I ");
    on(c.strikeOut, against.strikeOut, "ST ");
    if (c.script == 2) on(1, against.script == 2, "SU ");
    if (c.script == 1) on(1, against.script == 1, "SP ");
    on(c.underline, against.underline, "U ");
    // A group line starts with N in any case; when N stands alone and the styles equal those of
    // `against`, it would change nothing and is left out.
    if (count > 0 && !(count == 1 && groupLine && letters == "N " && !switchedOff &&
                       c.bold == against.bold && c.italic == against.italic &&
                       c.underline == against.underline && c.strikeOut == against.strikeOut &&
                       c.script == against.script)) {
      std::string sty = std::string(g) + "STY  " + letters;
      if (count > 1) {
        // Two blanks follow STY, and with more than one letter the second becomes the opening
        // bracket while the last blank becomes the closing one. One letter keeps both blanks, as
        // in "STY  B ".
        sty[std::strlen(g) + 4] = '[';
        sty.back() = ']';
        sty += ' ';
      }
      out += sty;
    }
    Append(out);
  }

  // --- Margins ----------------------------------------------------------------
  void EmitReportMarginsIfChanged() {
    const int left = HeaderByte(39), right = HeaderByte(40);
    if (left != lastLeft && right != lastRight) {
      Append(Format2("MAR %d %d ", left, right));
      lastLeft = left;
      lastRight = right;
    }
  }
};

// The options of a field placeholder.
struct FieldOptions {
  bool group = false, total = false, sort = false, braceInstead = false;
  bool inFlag = false, hasL = false;
  std::string sortLetters;
  std::string lLetters;
  int plusWidth = 0;  // characters from the name's start to the last "+"
  int xEnd = -1;      // offset after the X run
  char punctuation = 0;
  // For a brace this is the offset of "{" itself, otherwise the first character behind the
  // options.
  int end = 0;        // offset after the options
};

// CopyFieldSpec: ":" ("[" when the field character is not "["), the
// option letters, and a blank when anything follows the colon. Bounded by
// the option capacity.
std::string FieldSpec(BYTE fieldChar, const std::string& letters) {
  std::string spec = ":";
  if (fieldChar != '[') spec += '[';
  spec += letters;
  // A result of ":" alone means no options, which the callers test with size() > 1. With field
  // character "[" the letters "AB" give ":AB "; with "#" and no letters the result is ":[ ".
  if (spec.size() > 1) spec += ' ';
  if (spec.size() > kFieldOptionCapacity) spec.resize(kFieldOptionCapacity);
  return spec;
}

// Letters such as G, T and L do not end the sort letters; they are taken as part of them. In
// "City[SA,G" the comma ends the sort letters at "A", and G then counts as the group option.
bool IsSortStop(BYTE c) {
  return c <= 32 || c == '^' || c == ',' || c == 'x' || c == 'X' || c == '+';
}

// Scans the options behind the field character without changing anything, so the sort pass and the
// main pass can both call it on the same text. `nameStart` serves for the "+" width alone.
FieldOptions ReadFieldOptions(const char* line, int length, int nameStart, int fieldCharAt) {
  FieldOptions o;
  int p = fieldCharAt + 1;
  // Reads 0 past the end of the line, which ends the runs and look-aheads below.
  auto at = [&](int i) -> BYTE { return i < length ? static_cast<BYTE>(line[i]) : 0; };
  if (at(p) == '{') {
    o.braceInstead = true;
    o.end = p;
    return o;
  }
  auto punct = [&](int i) {
    const BYTE c = at(i);
    return c == ',' || c == ';' || c == ':' || c == '.' || c == '?' || c == '!';
  };
  // A mark directly behind the field character takes the place of the options. The caller writes
  // it as a literal of its own, set against the field with SPA 0.
  if (punct(p)) {
    o.punctuation = static_cast<char>(at(p));
    o.end = p + 1;
    return o;
  }
  while (p < length && at(p) > 32 && at(p) != '^') {
    const BYTE c = Upper(at(p));
    if (c == 'G') {
      o.group = true;
      ++p;
    } else if (c == 'T') {
      o.total = true;
      ++p;
    } else if (c == 'S') {
      o.sort = true;
      ++p;
      while (p < length && !IsSortStop(at(p))) o.sortLetters += static_cast<char>(at(p++));
      if (punct(p) && at(p) != ',') {
        o.punctuation = static_cast<char>(at(p));
        ++p;
        break;
      }
    } else if (c == '+') {
      while (at(p) == '+') ++p;
      // The width counts the name and the field character too: "Name[+++" gives 8.
      o.plusWidth = p - nameStart;
    } else if (c == 'X') {
      while (Upper(at(p)) == 'X') ++p;
      o.xEnd = p;
    } else if (c == 'L') {
      o.hasL = true;
      ++p;
      const BYTE n = Upper(at(p));
      // L at the end of the options, or before an X, gives "T]"; LB gives "PA"; another character
      // is put behind T as it was typed, so LC gives "TC". An X taken here does not set xEnd.
      if (n == 0 || n <= 32 || n == 'X' || n == '^') {
        o.lLetters = "T]";
        if (n == 'X') ++p;
      } else if (n == 'B') {
        o.lLetters = "PA";
        ++p;
      } else {
        o.lLetters = std::string("T") + static_cast<char>(at(p));
        ++p;
      }
    } else if (c == 'I') {
      o.inFlag = true;
      ++p;
    } else {
      ++p;  // other letters are stepped over
    }
  }
  o.end = p;
  return o;
}

// Expands a name into a field reference: the name with its field
// character and byte 28; a bracketed name with a blank is bracketed again.
std::string FieldReference(const std::string& name, BYTE fieldChar, bool bracketed) {
  std::string ref;
  if (bracketed && name.find(' ') != std::string::npos)
    ref = "[" + name + "]";
  else if (bracketed)
    ref = name;
  else
    ref = name + static_cast<char>(fieldChar);
  // The cut leaves room for byte 28, so even a name that is too long ends as an item should.
  if (ref.size() > kFieldReferenceCapacity - 1) ref.resize(kFieldReferenceCapacity - 1);
  return ref + static_cast<char>(kEnd);
}

// `b` must be an upper-case letter, since adding 32 gives its lower-case form.
bool LineStarts(const char* line, char a, char b) {
  return line[0] == a && (line[1] == b || line[1] == static_cast<char>(b + 32));
}

}  // namespace

std::size_t ReportCodeCapacity() {
  // The reserve is taken off only when the cache block is larger than it; otherwise the unsigned
  // subtraction would wrap, and the default capacity is used.
  return kRecordCacheBlockSize > kReportCodeReserve ? kRecordCacheBlockSize - kReportCodeReserve
                                                    : kQueryTextDefaultCapacity;
}

const std::string& LastReportCode() { return gLastCode; }

namespace {

// The sort pass: the template's sort keys and its group count.
struct SortPass {
  std::string text;  // "{SORT ... }" and byte 28, or empty
  int groups = 0;
  bool selectionHasSort = false;
};

// Reads the template through its own reader but into the shared TemplateLine, so it has to finish
// before the main pass reads its first line. It runs first because the main pass must know the
// number of group fields to give the first one its level.
SortPass RunSortPass(BYTE fieldChar) {
  SortPass pass;
  std::string keys;
  TemplateReader r = TemplateReaderAt(CurrentReportPos);
  ReadTemplateLine(r);  // the name
  while (ReadTemplateLine(r)) {
    const char* line = TemplateLine;
    const int length = TemplateLineLength;
    if (line[0] == '^' && line[1] == '.') break;
    int i = 0;
    while (i < length) {
      while (i < length && line[i] == ' ') ++i;
      const int start = i;
      while (i < length && line[i] != ' ') ++i;
      const std::string word(line + start, line + i);
      if (word.empty()) continue;
      const std::size_t open = word.find('[');
      if (open != std::string::npos && word.find(']', open) != std::string::npos) continue;
      const std::size_t fc = word.find(static_cast<char>(fieldChar));
      const std::size_t caret = word.find('^');
      // The same test as for a field in the main pass: a name must precede the field character,
      // and no caret may stand before it.
      if (fc == std::string::npos || fc == 0 || (caret != std::string::npos && caret < fc)) continue;
      FieldOptions o = ReadFieldOptions(line, length, start, start + static_cast<int>(fc));
      const std::string name = word.substr(0, fc + 1);
      if (o.group) ++pass.groups;
      if (o.sort || o.group) {
        // A group field becomes a sort key even without an S option. "City[G" alone gives "{SORT
        // City[}".
        std::string spec = o.sort ? FieldSpec(fieldChar, o.sortLetters) : FieldSpec(fieldChar, "");
        const bool holds = spec.size() > 1;
        keys += (holds ? spec : std::string()) + name + " ";
      }
      i = std::max(i, o.end);
    }
  }
  if (!keys.empty()) {
    keys.back() = '}';
    pass.text = "{SORT " + keys + static_cast<char>(kEnd);
    if (pass.text.size() > kTemplateSortCapacity) {
      // Keys that do not fit are left out, whole.
      std::string cut = pass.text.substr(0, kTemplateSortCapacity - 2);
      // Position 5 is the blank of "{SORT " itself, so only a blank behind it separates keys.
      const std::size_t blank = cut.rfind(' ');
      cut = blank != std::string::npos && blank > 5 ? cut.substr(0, blank) : cut;
      pass.text = cut + "}" + static_cast<char>(kEnd);
    }
  }
  return pass;
}

// The selection lines as stored, joined by byte 28.
std::string StoredSelection() {
  std::string joined;
  TemplateReader r = TemplateReaderAt(CurrentReportPos);
  char stored[kTemplateLineSize];
  bool inSelection = false;
  // The first stored line is the name and is passed over; without it there is no selection.
  if (!ReadStoredLine(r, stored, sizeof stored)) return joined;
  while (ReadStoredLine(r, stored, sizeof stored)) {
    if (!inSelection) {
      inSelection = stored[0] == '^' && stored[1] == '.';
      continue;
    }
    // The selection runs from the line after "^." to the first empty line.
    if (stored[0] == 0) break;
    if (!joined.empty()) joined += static_cast<char>(kEnd);
    joined += stored;
  }
  return joined;
}

// Runs a template's {MAR l r} so that the report margins follow it.
void ApplyMarginCommand(const std::string& command) {
  int left = 0, right = 0;
  // The numbers go into single header bytes, so a value outside 0 to 255, or fewer than two
  // numbers, leaves the margins as they are. The command itself is still written to the code by
  // the caller.
  if (std::sscanf(command.c_str() + 3, "%d %d", &left, &right) == 2 && left >= 0 && left <= 255 &&
      right >= 0 && right <= 255) {
    SetHeaderByte(39, static_cast<BYTE>(left));
    SetHeaderByte(40, static_cast<BYTE>(right));
  }
}

}  // namespace

// Compiles the template at CurrentReportPos into QueryText. A first scan finds "^B" and runs the
// command line behind "^."; the sort pass collects keys and counts groups; the main pass lays out
// the header and turns the body into items; the finish chooses detail or summary and stores the
// code. Without QueryText or a report nothing is done. After a failed prompt QueryText is empty
// and ReportRunApproved is 0.
void CompileReportTemplate() {
  Compiler c;
  c.capacity = ReportCodeCapacity();
  gLastCode.clear();
  if (!QueryText || CurrentReportPos == 0) return;

  // Preparation.
  ColumnsByBlanks = 0;
  SetHeaderByte(29, 0);
  // With a "^B" line the header runs up to it. Without one the header ends at the first line that
  // holds a field character or "[".
  bool bodyMark = false;
  {
    TemplateReader r = TemplateReaderAt(CurrentReportPos);
    ReadTemplateLine(r);
    while (ReadTemplateLine(r)) {
      if (LineStarts(TemplateLine, '^', 'B')) bodyMark = true;
      if (TemplateLine[0] == '^' && TemplateLine[1] == '.') {
        std::size_t n = 0;
        // Control characters are left out, and the text is cut to leave room for the closing zero.
        for (int i = 2; i < TemplateLineLength && n < kReportCommandTextSize - 1; ++i)
          if (static_cast<BYTE>(TemplateLine[i]) >= 32) ReportCommandText[n++] = TemplateLine[i];
        ReportCommandText[n] = 0;
        RunReportCommandLine();
        break;
      }
    }
  }
  c.fieldChar = FieldChar();
  LineMargins[0] = static_cast<BYTE>(std::clamp(gSettings.lineLeftMargin, 0, 255));
  LineMargins[1] = static_cast<BYTE>(std::clamp(gSettings.lineRightMargin, 0, 255));
  SetHeaderByte(39, 0);
  SetHeaderByte(40, static_cast<BYTE>(std::max(0, LineMargins[1] - LineMargins[0])));
  InitTextStyle(TRUE);
  if (HeaderByte(header_field::kVersion) + 256 * HeaderByte(header_field::kVersion + 1) < 200) {
    // Old files: the template is measured in Courier New.
    CurrentTextStyle.font = static_cast<BYTE>(FindFaceIndex("Courier New", FaceCount, 0));
  }
  SelectReportFont();
  const SortPass sort = RunSortPass(c.fieldChar);
  c.groupFields = sort.groups;
  c.groupLevelNext = sort.groups;
  // The first item is compared with the defaults and so writes just what differs from them.
  SavedTextStyle = DefaultTextStyle;
  c.lastLeft = HeaderByte(39);
  c.lastRight = HeaderByte(40);

  // Main pass.
  c.reader = TemplateReaderAt(CurrentReportPos);
  ReadTemplateLine(c.reader);  // the name
  bool inHeader = true;
  int headerLines = 0;
  bool bodyStarted = false;
  bool previousEmpty = false;
  bool previousEmitted = false;
  bool firstBodyLine = true;
  ProgramPromptError = 0;

  // The footer: the lines after the "^E" line into the page footer
  // table, laid out by the loader from the report's first record.
  auto layOutFooter = [&]() {
    // The main pass works on the current record, so the report's first record is fetched just for
    // the layout and the former one is fetched again afterwards.
    const DWORD saved = CurrentRecordPos();
    SetCurrentRecordPos(CurrentReportPos);
    FetchRecordDirect();
    LayoutFooterLines();
    SetCurrentRecordPos(saved);
    FetchRecordDirect();
  };

  // Runs once, at the first body line, or after the loop when the template is all header. It lays
  // out the header, collects the selection with its prompts, and opens the output part of the code
  // with "{".
  auto startBody = [&]() {
    bodyStarted = true;
    const DWORD saved = CurrentRecordPos();
    SetCurrentRecordPos(CurrentReportPos);
    FetchRecordDirect();
    if (headerLines > 0) LayoutHeaderLines(headerLines);
    SetCurrentRecordPos(saved);
    FetchRecordDirect();
    // The selection, with its run-time prompts answered.
    RecordCache.queryCapacity = std::min(c.capacity, RecordCache.block.size() - 8);
    ResetRecordCache();
    QueryText[0] = 0;
    const std::string selection = StoredSelection();
    if (!selection.empty()) {
      TemplateCollecting = FALSE;
      CollectProgramText(selection.c_str());
      AppendQueryText("\x1c");
    }
    // The assignment starts the code anew, so nothing appended while the header lines were
    // measured remains in it.
    c.code = QueryText;
    if (ProgramPromptError) {
      ReportRunApproved = 0;
      c.stopped = true;
      return;
    }
    // A sort command in the selection takes precedence over the template's sort options.
    if (!sort.text.empty() && c.code.find("{SOR") == std::string::npos) c.Append(sort.text);
    c.Append("{");
    InitTextStyle(FALSE);
  };

  bool ended = false;
  while (!ended && !c.stopped && ReadTemplateLine(c.reader)) {
    c.StartTemplateLine();
    char* line = TemplateLine;
    const int length = TemplateLineLength;
    if (line[0] == '^' && line[1] == '.') break;
    if (inHeader) {
      bool isHeader;
      if (bodyMark) {
        isHeader = !LineStarts(line, '^', 'B');
        if (!isHeader) {
          ++headerLines;  // the "^B" line is blanked and counted
          inHeader = false;
          c.GetColumnOfOffset(length);
          startBody();
          continue;
        }
      } else {
        // A "^F" code on the line changes the field character first.
        for (int k = 0; k + 2 < length; ++k)
          if (line[k] == '^' && Upper(static_cast<BYTE>(line[k + 1])) == 'F') {
            // Needed already here to judge whether the line is still header. The FIE code is
            // written later, when the token loop meets the same "^F".
            c.fieldChar = static_cast<BYTE>(line[k + 2]);
            break;
          }
        isHeader = std::memchr(line, c.fieldChar, static_cast<std::size_t>(length)) == nullptr &&
                   std::memchr(line, '[', static_cast<std::size_t>(length)) == nullptr;
      }
      if (isHeader) {
        ++headerLines;
        // The column is not wanted; the call is made for its effect, since it applies the format
        // entries of the whole line.
        c.GetColumnOfOffset(length);
        continue;
      }
      inHeader = false;
      startBody();
      if (c.stopped) break;
      // The body starts in the formats in force at its first line.
      c.StartTemplateLine();
    }
    if (!bodyStarted) startBody();
    if (c.stopped) break;

    // Row counting.
    if (!firstBodyLine && (previousEmpty || previousEmitted)) ++c.rowCounter;
    firstBodyLine = false;
    previousEmitted = false;
    c.groupLevel = 0;
    bool lineStarted = false;
    if (length == 0) {
      c.positionFlag = true;
      previousEmpty = true;
      continue;
    }
    previousEmpty = false;
    // New output lines start from the default style, so the first item of a line has to state its
    // differences afresh.
    SavedTextStyle = DefaultTextStyle;

    int i = 0;
    bool firstTokenOfLine = true;
    while (i < length && !c.stopped) {
      while (i < length && line[i] == ' ') ++i;
      if (i >= length) break;
      if (c.firstBodyToken) c.GetColumnOfOffset(i);
      const int tokenStart = i;
      const BYTE ch = static_cast<BYTE>(line[i]);

      // Caret codes.
      if (ch == '^' && i + 1 < length) {
        const BYTE code = Upper(static_cast<BYTE>(line[i + 1]));
        i += 2;
        // Each case goes on with the next token of the line and skips the item code below, so
        // `spaSet` and `glued` last until the next real item.
        switch (code) {
          case 'G': {
            int level = 1;
            if (i < length && line[i] >= '1' && line[i] <= '9') level = line[i++] - '0';
            SavedTextStyle = DefaultTextStyle;
            // With rowCounter 1 and lastRow 0 the first literal of the level writes "ROW 1 ".
            if (level != c.groupLevel) {
              c.lastRow = 0;
              c.rowCounter = 1;
            }
            c.groupLevel = level;
            int rest = i;
            while (rest < length && line[rest] == ' ') ++rest;
            if (rest >= length && i < static_cast<int>(kTemplateLineSize) - 2) {
              line[i] = ' ';
              line[i + 1] = static_cast<char>(0xA0);
              TemplateLineLength = length + 0;  // the measured length stays
              line[i + 2] = 0;
            }
            continue;
          }
          case 'R': {
            int n = 0;
            if (i < length && line[i] >= '1' && line[i] <= '9') n = line[i++] - '0';
            c.Append("NEXT ");
            c.rowCounter = n > 0 ? n - 1 : 0;
            // Makes emitRow write an absolute ROW of at least 1 in place of a relative step,
            // because NEXT breaks the row count. "^R3" sets the counter to 2.
            c.rowPending = true;
            c.positionFlag = true;
            continue;
          }
          case 'C': {
            SavedTextStyle = DefaultTextStyle;
            c.GetColumnOfOffset(tokenStart);
            c.EmitStyleCodes(true, DefaultTextStyle);
            // Measured after the style codes are written, since they belong to the caret's
            // position while JUS needs the column behind the code.
            const int column = c.GetColumnOfOffset(i);
            c.Append(Format("JUS %d TAL", column) + static_cast<char>(kEnd));
            c.hasCount = true;
            previousEmitted = true;
            continue;
          }
          case 'D': {
            const int column = c.GetColumnOfOffset(tokenStart);
            if (c.positionFlag && column != 0) c.Append(Format("COL %d ", column));
            c.EmitStyleCodes(false, SavedTextStyle);
            BYTE style = HeaderByte(header_field::kDateCode);
            if (style == 0) style = 'N';
            FormatTodayDate(static_cast<char>(style));
            // The date goes into the code as a quoted literal, so it is the date of the compile,
            // not of a later run of the same code.
            c.Append(std::string("\"") + DateText + "\"" + static_cast<char>(kEnd));
            SavedTextStyle = CurrentTextStyle;
            previousEmitted = true;
            continue;
          }
          case 'F':
            if (i < length) {
              c.fieldChar = static_cast<BYTE>(line[i++]);
              SetHeaderByte(154, c.fieldChar);
              c.Append(std::string("FIE ") + static_cast<char>(c.fieldChar) + " ");
            }
            continue;
          case '#':
            ColumnsByBlanks = 1;
            continue;
          case 'E':
            // Ends the main pass after this line; tokens that follow on the same line are still
            // compiled.
            ended = true;
            layOutFooter();
            continue;
          default:
            if (code == '0' || (code >= '2' && code <= '9')) {
              c.Append(std::string("SPA ") + static_cast<char>(code) + static_cast<char>(kEnd));
              c.positionFlag = false;
              c.spaSet = true;
            }
            continue;  // ^1 and the other codes emit nothing
        }
      }

      // Before any other token.
      if (!c.spaSet && c.glued) c.Append(std::string("SPA 0") + static_cast<char>(kEnd));
      c.spaSet = false;
      c.glued = false;

      // Brace commands.
      if (ch == '{') {
        const char* close = static_cast<const char*>(
            std::memchr(line + i, '}', static_cast<std::size_t>(length - i)));
        // Without a closing brace the rest of the line is the command.
        const int end = close ? static_cast<int>(close - line) : length;
        std::string command(line + i + 1, line + end);
        for (char& k : command)
          if (static_cast<BYTE>(k) < 32) k = ' ';
        if (command.size() >= 3 && Upper(command[0]) == 'M' && Upper(command[1]) == 'A' &&
            Upper(command[2]) == 'R')
          ApplyMarginCommand(command);
        c.Append(command + " ");
        // A command written by hand may produce the output itself, so it counts as a field and
        // prevents the message about a missing one.
        c.hasField = true;
        c.groupLevel = 0;
        i = close ? end + 1 : length;
        previousEmitted = true;
        c.afterWideField = false;
        lineStarted = true;
        firstTokenOfLine = false;
        if (i < length && line[i] != ' ') c.glued = true;
        continue;
      }

      // The word of the token.
      int wordEnd = i;
      while (wordEnd < length && line[wordEnd] != ' ') ++wordEnd;
      const std::string word(line + i, line + wordEnd);
      const std::size_t fcAt = word.find(static_cast<char>(c.fieldChar));
      const std::size_t caretAt = word.find('^');
      const std::size_t openAt = word.find('[');
      // A name that starts with [" and a second quote is a prompt. It counts as bracketed even
      // when the word holds no "]", because the text of the prompt may contain blanks.
      const bool bracketed = word[0] == '[' && (word.find(']') != std::string::npos ||
                                                (word.size() >= 3 && word[1] == '"' && word[2] == '"'));
      const bool isField = !bracketed && fcAt != std::string::npos && fcAt > 0 &&
                           (caretAt == std::string::npos || fcAt < caretAt);
      // In a group line everything except an unbracketed field with the T option is printed as
      // footer text.
      const bool groupLiteral = c.groupLevel > 0 && !(isField && ReadFieldOptions(line, length, i,
                                                                             i + static_cast<int>(fcAt))
                                                                .total);
      (void)openAt;

      // The row of the item.
      auto emitRow = [&]() {
        if (c.groupLevel > 0) return;
        // An item behind an X or + field on the same line gets "RR " and no row code of its own.
        // The later cases apply in turn: an absolute row for the body's first item, one after
        // "^R", and a relative step at the start of a line.
        if (c.afterWideField && !firstTokenOfLine) {
          c.Append("RR ");
        } else if (c.firstBodyToken) {
          if (c.rowCounter > 1) c.Append(Format("ROW%d ", c.rowCounter));
          c.lastRow = c.rowCounter;
        } else if (c.rowPending) {
          c.Append(Format("ROW %d ", std::max(1, c.rowCounter)));
          c.lastRow = c.rowCounter;
        } else if (firstTokenOfLine) {
          if (c.rowCounter - c.lastRow > 0 && c.positionFlag) {
            c.Append(Format("ROW+%d ", c.rowCounter - c.lastRow));
            c.lastRow = c.rowCounter;
          }
        }
        c.rowPending = false;
      };

      int itemEnd = wordEnd;
      bool wasLiteral = false;
      bool wideField = false;
      if (groupLiteral) {
        // A literal of a group line.
        if (c.rowCounter != c.lastRow) {
          c.Append(Format("ROW %d ", c.rowCounter));
          c.lastRow = c.rowCounter;
        }
        const int column = c.GetColumnOfOffset(i);
        c.EmitStyleCodes(true, DefaultTextStyle);
        SavedTextStyle = DefaultTextStyle;
        c.Append(Format2("COL %d FOOT %c ", column, '0' + c.groupLevel));
        int e = i;
        // Read after measuring up to `i`, so it names a format change behind the start of the
        // text. The literal ends there, at a caret or at two blanks in a row, so that columns set
        // apart by blanks become separate items.
        const int nextFormat = c.formats.NextColumn();
        while (e < length && line[e] != '^' && !(line[e] == ' ' && e + 1 < length && line[e + 1] == ' ') &&
               !(nextFormat > i && e >= nextFormat))
          ++e;
        std::string text(line + i, line + e);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        const char quote = text.find('"') != std::string::npos ? '\'' : '"';
        c.Append(std::string(1, quote) + text + quote + static_cast<char>(kEnd));
        itemEnd = i + static_cast<int>(text.size());
        wasLiteral = true;
      } else if (isField || bracketed) {
        c.hasField = true;
        emitRow();
        std::string name;
        int fcOffset;
        if (bracketed) {
          const bool prompted = word.size() >= 3 && word[1] == '"' && word[2] == '"';
          int close = i + 1;
          while (close < length && line[close] != ']') ++close;
          if (!prompted) close = i + static_cast<int>(word.find(']'));
          name.assign(line + i + 1, line + std::min(close, length));
          if (prompted) {
            // QueryText serves as scratch space: the answer is collected behind its present end,
            // copied out, and cut off again. The code built so far is held apart in `code`.
            const std::size_t before = strnlen(QueryText, QueryTextCapacity());
            TemplateCollecting = TRUE;
            CollectProgramText(name.c_str());
            TemplateCollecting = FALSE;
            name.assign(QueryText + before);
            QueryText[before] = 0;
            if (ProgramPromptError) {
              ReportRunApproved = 0;
              c.stopped = true;
              break;
            }
          }
          // The closing bracket stands where the field character would, so the options are read
          // from the character behind it.
          fcOffset = std::min(close, length - 1);
          wordEnd = std::min(close + 1, length);
        } else {
          name = word.substr(0, fcAt);
          fcOffset = i + static_cast<int>(fcAt);
        }
        FieldOptions o = bracketed ? FieldOptions{} : ReadFieldOptions(line, length, i, fcOffset);
        if (bracketed) {
          o = ReadFieldOptions(line, length, i, fcOffset);
        }
        itemEnd = std::max(o.end, fcOffset + 1);
        const std::string ref = FieldReference(name, c.fieldChar, bracketed);
        if (!c.firstField) c.Append("OPT ");
        c.firstField = false;
        const int column = c.GetColumnOfOffset(i);
        if (o.group) {
          c.hasGroup = true;
          // The style codes are written twice, first as changes since the last item and then,
          // behind the noted position, as differences from the defaults. A summary turns this
          // second set into group forms.
          c.EmitStyleCodes(false, SavedTextStyle);
          if (static_cast<int>(c.groupPositions.size()) < kMaxGroupPositions)
            c.groupPositions.push_back(c.code.size());
          c.EmitStyleCodes(false, DefaultTextStyle);
          if (c.positionFlag && column != 0) c.Append(Format("COL %d ", column));
          // With three group fields the codes are BRE 3, BRE 2 and BRE 1 in template order.
          c.Append(Format("BRE %d ", std::max(1, c.groupLevelNext)));
          if (c.groupLevelNext > 1) --c.groupLevelNext;
          const std::string spec = o.sort ? FieldSpec(c.fieldChar, o.sortLetters) : std::string();
          c.Append((spec.size() > 1 ? spec : std::string()) + ref);
        } else if (o.total) {
          c.hasTotal = true;
          c.EmitStyleCodes(false, SavedTextStyle);
          // The group style codes, measured at the option letters.
          c.GetColumnOfOffset(fcOffset + 1);
          c.EmitStyleCodes(true, DefaultTextStyle);
          const int endColumn = c.GetColumnOfOffset(itemEnd);
          // JUS takes the column at the end of the options, not the column where the name starts.
          c.Append(Format("JUS %d TOT ", endColumn) + ref);
        } else {
          c.hasPlain = true;
          if (!o.braceInstead) c.EmitStyleCodes(false, SavedTextStyle);
          if (column > 1 && c.positionFlag) c.Append(Format("COL %d ", column));
          if (o.braceInstead) {
            const char* close = static_cast<const char*>(std::memchr(
                line + fcOffset + 1, '}', static_cast<std::size_t>(length - fcOffset - 1)));
            const int end = close ? static_cast<int>(close - line) : length;
            std::string command(line + fcOffset + 2, line + end);
            c.Append(command + " " + ref);
            itemEnd = close ? end + 1 : length;
          } else {
            std::string context;
            // Builds the part between SHOW and the reference. "Name[+++" with field character "["
            // gives "SHOW :8[ Name[" and byte 28.
            if (o.plusWidth > 0 || o.hasL || o.inFlag) {
              context = ":";
              if (c.fieldChar != '[') context += '[';
              if (o.inFlag) context += 'I';
              if (o.plusWidth > 0) context += std::to_string(o.plusWidth) + "[";
              context += o.hasL ? o.lLetters + " " : std::string(" ");
            } else if (c.fieldChar != '[') {
              context = ":[ ";
            }
            if (o.xEnd > 0) {
              const int right = c.GetColumnOfOffset(o.xEnd);
              // The field is confined between its own column and the end of the X run. These
              // margins are noted as the last written, so later items compare the header margins
              // with them.
              c.Append(Format2("MAR %d %d ", column, right));
              c.lastLeft = column;
              c.lastRight = right;
            } else {
              c.EmitReportMarginsIfChanged();
            }
            c.Append("SHOW " + context + ref);
          }
          wideField = o.plusWidth > 0 || o.xEnd > 0;
        }
        if (o.punctuation) {
          c.Append(std::string("SPA 0") + static_cast<char>(kEnd));
          c.Append(std::string("\"") + o.punctuation + "\"" + static_cast<char>(kEnd));
        }
        SavedTextStyle = CurrentTextStyle;
      } else {
        // Literal text.
        emitRow();
        c.EmitReportMarginsIfChanged();
        const int column = c.GetColumnOfOffset(i);
        if (c.positionFlag && column != 0) c.Append(Format("COL %d ", column));
        c.EmitStyleCodes(false, SavedTextStyle);
        char quote = '"';
        bool apostropheSeen = false;
        const int nextFormat = c.formats.NextColumn();
        int e = i;
        bool stoppedEarly = false;
        while (e < length) {
          const char k = line[e];
          // Text is quoted with double quotes, or with apostrophes once it holds a double quote;
          // both kinds cannot stand in one literal. From 5" pipe's the first literal is 5" and the
          // next begins at pipe's.
          if ((nextFormat > i && e >= nextFormat) || k == '^' || k == static_cast<char>(c.fieldChar) ||
              (k == '"' && apostropheSeen) || (k == '\'' && quote == '\'')) {
            stoppedEarly = true;
            break;
          }
          if (k == '\'') apostropheSeen = true;
          if (k == '"') quote = '\'';
          ++e;
        }
        int textEnd = e;
        if (stoppedEarly) {
          // The word that touches the stop belongs to the next item.
          int b = e;
          while (b > i && line[b - 1] != ' ') --b;
          // In "Town: City[" the scan stops at the field character, goes back over "City", and
          // leaves "Town:" as the literal.
          if (b > i) {
            while (b > i && line[b - 1] == ' ') --b;
            textEnd = b;
          }
        }
        std::string text(line + i, line + textEnd);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (text.empty()) {
          // Nothing before the stop: the word is taken as text.
          textEnd = wordEnd;
          text.assign(line + i, line + wordEnd);
        }
        c.Append(std::string(1, quote) + text + quote + static_cast<char>(kEnd));
        SavedTextStyle = CurrentTextStyle;
        itemEnd = i + static_cast<int>(text.size());
        wasLiteral = true;
      }

      // The position flag for the next item.
      c.positionFlag = true;
      // Spacing decides how the next item is placed. Touching text gives SPA 0 and no COL, a
      // single blank gives no COL, and two or more blanks give a COL. After a wide field a single
      // blank still keeps the COL.
      if (itemEnd < length && line[itemEnd] != ' ') {
        c.positionFlag = false;
        c.glued = true;
      } else {
        int blanks = 0;
        while (itemEnd + blanks < length && line[itemEnd + blanks] == ' ') ++blanks;
        const bool lineEnds = itemEnd + blanks >= length;
        if (blanks == 1 && !lineEnds && !wideField) c.positionFlag = false;
        // A literal followed by blanks up to the line's end clears the flag, so the first item of
        // the next line gets neither ROW+ nor COL and continues the text. An empty line in between
        // sets the flag again.
        if (wasLiteral && blanks > 0 && lineEnds) c.positionFlag = false;
      }
      c.afterWideField = wideField;
      c.firstBodyToken = false;
      firstTokenOfLine = false;
      lineStarted = true;
      previousEmitted = true;
      // Moves on by at least one character, so the loop ends even when an item consumed nothing.
      i = std::max(itemEnd, tokenStart + 1);
    }
    (void)lineStarted;
    // Applies the formats behind the last item, so that the next line starts in the right style.
    if (!ended) c.GetColumnOfOffset(length);
  }

  // A template without body lines still needs its header laid out and its selection collected.
  if (!bodyStarted && !c.stopped) startBody();
  // A failed prompt drops the code and gives the query area its default size back. When the code
  // merely ran out of room and the run is still approved, the finish goes on with what fitted.
  if (c.stopped && !ReportRunApproved) {
    QueryText[0] = 0;
    RecordCache.queryCapacity = kQueryTextDefaultCapacity;
    ResetRecordCache();
    return;
  }

  // Finishing.
  c.EmitReportMarginsIfChanged();
  if (!c.hasField) {
    MessageBox(GetActiveWindow(), "Stellen Sie sicher, da\xDF das Feldtrennzeichen korrekt ist",
               "Kein Feld gefunden", MB_OK | MB_ICONHAND);
  }
  // Single records are printed when groups or totals stand beside plain fields, or when groups
  // come with neither a count nor a total. Totals alone, or groups with just a total, give a
  // summary.
  const bool detail = ((c.hasGroup || c.hasTotal) && c.hasPlain) ||
                      (c.hasGroup && !c.hasCount && !c.hasTotal);
  if (detail) {
    c.Append(" DET");
  } else {
    // A summary prints each group field in the style written at it.
    for (std::size_t start : c.groupPositions) {
      // The rewrite is confined to the style codes between the noted position and the field's BRE,
      // so "SIZ 12 " becomes "GSI 12 " there and nowhere else.
      const std::size_t bre = c.code.find("BRE ", start);
      const std::size_t stop = bre == std::string::npos ? c.code.size() : bre;
      static constexpr std::array<std::pair<const char*, const char*>, 4> kGroupForms{
          {{"STY ", "GST "}, {"SIZ ", "GSI "}, {"HUE ", "GHU "}, {"FON ", "GFO "}}};
      for (std::size_t p = start; p + 4 <= stop; ++p)
        for (const auto& [plain, group] : kGroupForms)
          if (c.code.compare(p, 4, plain) == 0 && (p == 0 || c.code[p - 1] != 'G'))
            c.code.replace(p, 4, group);
    }
  }

  // The code goes into QueryText, whose area grows to hold it.
  const std::size_t length = std::min(c.code.size(), c.capacity);
  // The area gets room for the code and its closing zero, but not less than the default, and stays
  // 8 bytes short of the cache block.
  RecordCache.queryCapacity = std::max<std::size_t>(
      kQueryTextDefaultCapacity, std::min(length + 1, RecordCache.block.size() - 8));
  ResetRecordCache();
  const std::size_t n = std::min(length, RecordCache.queryCapacity - 1);
  std::memcpy(QueryText, c.code.data(), n);
  QueryText[n] = 0;
  gLastCode.assign(QueryText, n);
  // Leaves the report's first record current, whichever record the passes ended on.
  SetCurrentRecordPos(CurrentReportPos);
  FetchRecordDirect();
  // The dialog is offered for code under 1000 characters, when the setting is on and the approval
  // is exactly 1. Its result becomes the new approval.
  if (n < 1000 && gSettings.requestDialog && ReportRunApproved == 1)
    ReportRunApproved = static_cast<WORD>(RunRequestDialog(FrameWindow));
}
