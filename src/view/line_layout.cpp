// Line metrics and layout (see line_layout.h), and the parts of the line
// walk that measuring and drawing share (line_walk.h).
#include "view/line_layout.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "shell/frame.h"
#include "shell/logfile.h"
#include "shell/message_helpers.h"
#include "shell/settings.h"
#include "store/open_file.h"
#include "view/docwindow.h"
#include "view/format_runs.h"
#include "view/line_walk.h"

// Works out the size and position of display lines. Height and baseline both come from
// WalkLineMetrics, while widths come from WalkRange with a sink that ignores what it is told.
// Either walk may remove unusable runs through RepairRuns, which sets LineRunsRepaired, so a line
// opened for layout is closed with CloseLaidOutLine to keep the repair. Tab gaps depend on
// TabOriginX, which must hold the page coordinate of the range's first column before the range is
// measured. The counting functions add up line heights until the client area is full.
int TopStripHeight = 0;
int TabOriginX = 0;
BOOL LineRunsRepaired = FALSE;

namespace render {

namespace {

constexpr UINT kProductName = 8;
constexpr UINT kFormatErrorTitle = 23;
constexpr UINT kFormatErrorText = 24;
constexpr char kMissingObjectLog[] = "Falsche OLE Objekt Formatbezeichnung in Datei: ";

void LogMissingObject() {
  char line[kMessageTextSize + kDocFilePathSize];
  std::snprintf(line, sizeof line, "%s%s", kMissingObjectLog, DocFilePath);
  WriteLogLine(line);
}

// The warning of a format code the renderer does not know: a log line
// naming the code and the file, and (once per line) a box naming it.
void ReportUnknownCode(int code, bool showBox) {
  char title[64], text[160], filled[192];
  LoadText(kFormatErrorTitle, title, sizeof title);
  LoadText(kFormatErrorText, text, sizeof text);
  // The text carries a %d for the code; it is the program's own string.
  std::string_view t(text);
  std::size_t at = t.find("%d");
  // A text without the placeholder gets the code appended.
  if (at == std::string_view::npos) {
    std::snprintf(filled, sizeof filled, "%s %d", text, code);
  } else {
    // The loaded text is cut at %d and passed as an argument, never as the format, so other
    // percent signs in it print as they are. "Code %d found" with code 19 is joined from "Code ",
    // 19 and " found".
    std::snprintf(filled, sizeof filled, "%.*s%d%s", static_cast<int>(at), text, code,
                  text + at + 2);
  }
  char logLine[640];
  std::snprintf(logLine, sizeof logLine, "%s %s in der Datei %s", title, filled, DocFilePath);
  // Line breaks from the loaded texts become blanks, so the log entry stays on one line.
  for (char* p = logLine; *p; ++p)
    if (*p == '\n' || *p == '\r') *p = ' ';
  WriteLogLine(logLine);
  if (!showBox) return;
  char box[256], caption[32];
  std::snprintf(box, sizeof box, "%s\n%s", title, filled);
  LoadText(kProductName, caption, sizeof caption);
  MessageBox(FrameWindow, box, caption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

FormatState StateOfAttributes(const LineAttributes& a) {
  FormatState s;
  s.face = a.font;
  s.size = a.size;
  s.colour = a.colour;
  s.bold = a.bold;
  s.italic = a.italic;
  s.underline = a.underline;
  s.strikeOut = a.strikeOut;
  s.script = a.script;
  s.hyperlink = a.hyperlink;
  s.background = a.background;
  return s;
}

// These are the codes ApplyRun acts on. WalkRange calls ApplyRun only for them, so a new state
// code has to be added here, in ApplyRun and in IsKnownCode, or its runs are ignored or removed.
bool IsStateCode(BYTE code) {
  return (code >= 3 && code <= 5) || (code >= 10 && code <= 14) || code == 17 || code == 18;
}

bool IsKnownCode(BYTE code) { return (code >= 2 && code <= 14) || code == 17 || code == 18; }

// A run sets its value outright and stays in force until a later run of the same code; nothing is
// toggled.
RunEffect ApplyRun(FormatState& s, const FormatRun& run) {
  const BYTE v = run.value;
  switch (run.code) {
    case 3: s.face = v; return RunEffect::Font;
    case 4: s.colour = v; return RunEffect::Colour;
    case 5: s.size = v; return RunEffect::Font;
    case 10: s.bold = v; return RunEffect::Font;
    case 11: s.italic = v; return RunEffect::Font;
    case 12: s.underline = v; return RunEffect::Font;
    case 13: s.strikeOut = v; return RunEffect::Font;
    case 14: s.script = v; return RunEffect::Font;
    // A link counts as a font change because the font cache is asked with the link flag, and the
    // sink's Font call also picks the link colour.
    case 17: s.hyperlink = v; return RunEffect::Font;
    case 18: s.background = v; return RunEffect::Background;
    default: return RunEffect::None;
  }
}

int RunListLength(const LineBuffer* b) {
  // The list ends at the first code 0, or at kMaxRuns when the array is full and has no end entry.
  int n = 0;
  while (n < kMaxRuns && b->runs[n].code != 0) ++n;
  return n;
}

FormatState StateBefore(const LineBuffer* b, int from) {
  FormatState s = StateOfAttributes(b->attributes);
  const int n = RunListLength(b);
  // The loop stops at the first run not before `from`, so runs must be sorted by column. With runs
  // at 0, 4 and 7 and `from` 4 only the first is applied; WalkRange handles the one at 4 itself.
  for (int i = 0; i < n && b->runs[i].column < from; ++i) ApplyRun(s, b->runs[i]);
  return s;
}

void RepairRuns(LineBuffer* b, int from, bool unknownCodes) {
  bool removed = false, boxShown = false;
  // The length is taken once, and runs are only marked inside the loop; NormaliseFormatRuns tidies
  // the list after it, so the indexes stay valid meanwhile.
  const int n = RunListLength(b);
  for (int i = 0; i < n; ++i) {
    FormatRun& r = b->runs[i];
    if (r.code == kDeletedRunByte) continue;
    // Unknown codes before `from` are left for a walk that starts further left.
    if (unknownCodes && r.column >= from && !IsKnownCode(r.code)) {
      ReportUnknownCode(r.code, !boxShown);
      boxShown = true;
      MarkRunDeleted(b, i);
      removed = true;
    } else if (r.code == static_cast<BYTE>(FormatCode::OleObject) && !InlineObjectExists(r.value)) {
      LogMissingObject();
      MarkRunDeleted(b, i);
      // An object takes two runs, so the second half goes with the first.
      if (i + 1 < n && b->runs[i + 1].code == static_cast<BYTE>(FormatCode::PairSecond))
        MarkRunDeleted(b, i + 1);
      removed = true;
    }
  }
  if (!removed) return;
  NormaliseFormatRuns(b);
  LineRunsRepaired = TRUE;
}

int PictureWidth(HDC dc, BYTE index) {
  int w = 0, h = 0;
  if (!InlinePictureSize(index, &w, &h)) return 0;
  // The width goes through the same conversion as the height, so the picture keeps its
  // proportions.
  return std::abs(PointsToFontHeight(dc, w));
}

int PictureHeight(HDC dc, BYTE index) {
  int w = 0, h = 0;
  if (!InlinePictureSize(index, &w, &h)) return 0;
  return std::abs(PointsToFontHeight(dc, h));
}

int ObjectWidth(HDC dc, BYTE index) {
  RECT r{};
  if (!InlineObjectBounds(index, &r)) return 0;
  // The bounds are in screen pixels; going through points gives the object the same physical size
  // at another resolution, such as a printer's.
  return -PointsToPixelsX(dc, ScreenPixelsToPointsX(dc, r.right - r.left, 0));
}

int ObjectHeight(HDC dc, BYTE index) {
  RECT r{};
  if (!InlineObjectBounds(index, &r)) return 0;
  return std::abs(PointsToFontHeight(dc, ScreenPixelsToPointsY(dc, std::abs(r.bottom - r.top), 0)));
}

int TabGap(HDC dc, LineBuffer* b, int k, int cur) {
  // Default tabs stand every half inch; the minimum of 1 prevents a division by zero.
  const int h = std::max(1, LogPixelsX / 2);
  // The distance to the next multiple of h strictly beyond `cur`: with h 48, 100 gives 44 and 96
  // gives a full 48.
  const int beyondDefault = (cur / h + 1) * h - cur;
  if (b->tabCount == 0) return beyondDefault;
  int i = 0;
  double p = 0;
  // Finds the first stop at or beyond `cur`, which requires the stops to be in ascending order. A
  // position of 16 at 96 pixels per inch is pixel 96.
  for (; i < kMaxTabStops && b->tabs[i].type != 0; ++i) {
    p = b->tabs[i].position * LogPixelsX / 16.0;
    if (p >= cur) break;
  }
  // Running out of stops ends at an entry of type 0 or at the array's end, and both fall back to
  // the default tabs.
  if (i == kMaxTabStops || b->tabs[i].type < 2 || b->tabs[i].type > 5) return beyondDefault + 1;
  const int tp = static_cast<int>(p + 1);
  const int type = b->tabs[i].type;
  // With the stop at 96 and `cur` 40, tp is 97 and the gap 57.
  if (type == 2) return tp - cur;
  const int length = std::min<int>(b->textLength, kLineTextSize - 1);
  int end = k;
  // The text that is aligned on the stop reaches to the next tab character or, for type 5, to the
  // decimal character.
  while (end < length && b->text[end] != 9 &&
         !(type == 5 && b->text[end] == NumberFormat.decimalChar))
    ++end;
  // This does not come back to the same tab, because WalkRange computes a tab gap only at columns
  // past the start of its range.
  const int s = MeasureFormattedRun(dc, b, k, end);
  int gap = tp - cur + 1;
  // Type 3 centres the text on the stop, types 4 and 5 end it there. With a gap of 58, text 20
  // pixels wide leaves 48 or 38; text too wide for the room gets no gap and starts at once.
  if (type == 3) {
    const int half = std::max(s, 1) / 2;
    return half < gap ? gap - half : 0;
  }
  return s < gap ? gap - s : 0;
}

}  // namespace render

using namespace render;

BYTE GetLineLength(int index) {
  if (index < 0 || index > kLastLineIndex) return 0;
  SwapHandle h = LineRecordHandle(index);
  if (!h) return 0;
  const LineRecord* r = static_cast<const LineRecord*>(sLock(h));
  if (!r) return 0;
  // While a line is open its buffer holds the current length, and the record's own may be out of
  // date.
  BYTE length = (r->openCount && r->openBuffer) ? r->openBuffer->textLength : r->textLength;
  sUnlock(h);
  return length;
}

namespace {

struct MetricFlags {
  bool bold, underline, hyperlink;
};

// The flags of the font a line's metrics are taken from: italic,
// strike-out and script never count; bold, underline and a link anywhere
// in the line do.
MetricFlags MetricFlagsOf(const LineBuffer* b) {
  MetricFlags f{b->attributes.bold != 0, b->attributes.underline != 0, b->attributes.hyperlink != 0};
  const int n = RunListLength(b);
  for (int i = 0; i < n; ++i) {
    const FormatRun& r = b->runs[i];
    // Only switching on counts: a later run that ends bold does not take it back.
    if (r.code == 10 && r.value == 1) f.bold = true;
    if (r.code == 12 && r.value == 1) f.underline = true;
    if (r.code == 17 && r.value >= 1) f.hyperlink = true;
  }
  return f;
}

const FontCacheSlot& MetricFont(HDC dc, BYTE face, BYTE size, const MetricFlags& f) {
  // Italic, strike-out and script are passed as 0, so superscript or subscript text is measured as
  // full-size text.
  FontKey key{face, size, static_cast<BYTE>(f.bold), 0, static_cast<BYTE>(f.underline), 0, 0};
  return CachedFontSlot(CachedFormatFont(dc, key, f.hyperlink));
}

// A least height in pixels, not a factor: spacing 3 asks for 16 points, 4 for 24, and other values
// for nothing. Larger fonts are not affected.
int SpacingMinimum(HDC dc, BYTE spacing) {
  if (spacing == 3) return std::abs(PointsToFontHeight(dc, 16));
  if (spacing == 4) return std::abs(PointsToFontHeight(dc, 24));
  return 0;
}

}  // namespace

namespace {

// The walk the line metrics share: `font` is told of the metric font of
// the attributes and of every face or size run (the size never shrinks
// within a line), `object` of the pixel height of every picture and
// object.
template <typename OnFont, typename OnObject>
void WalkLineMetrics(HDC dc, LineBuffer* b, OnFont font, OnObject object) {
  // Missing objects must be gone before the runs are read. Unknown codes are passed over silently
  // here, so measuring a height brings up no warning.
  RepairRuns(b, 0, false);
  const MetricFlags flags = MetricFlagsOf(b);
  BYTE face = b->attributes.font, size = b->attributes.size;
  font(MetricFont(dc, face, size, flags));
  const int n = RunListLength(b);
  for (int i = 0; i < n; ++i) {
    const FormatRun& r = b->runs[i];
    if (r.code == 5 || r.code == 3) {
      // After sizes 10, 14 and 8 the metric font stays at 14, also for face runs that follow.
      if (r.code == 5) size = std::max(size, r.value);
      else face = r.value;
      font(MetricFont(dc, face, size, flags));
    } else if (r.code == 7) {
      object(PictureHeight(dc, r.value));
    } else if (r.code == 8) {
      object(ObjectHeight(dc, r.value));
    }
  }
}

}  // namespace

int GetLineHeight(HDC dc, LineBuffer* b) {
  if (!b) return 0;
  // The attribute size alone already gives a height, so a line without text is not flat.
  int h = std::abs(PointsToFontHeight(dc, b->attributes.size));
  h = std::max(h, SpacingMinimum(dc, b->attributes.spacing));
  WalkLineMetrics(
      dc, b, [&](const FontCacheSlot& s) { h = std::max<int>(h, s.lineHeight); },
      [&](int objectHeight) { h = std::max(h, objectHeight); });
  return h;
}

int GetLineBaseline(HDC dc, LineBuffer* b) {
  if (!b) return 0;
  int a = 0, d = 0, o = 0;
  bool objectSeen = false;
  const int spacingMin = SpacingMinimum(dc, b->attributes.spacing);
  WalkLineMetrics(
      dc, b,
      [&](const FontCacheSlot& s) {
        // Extra spacing goes above the text: a minimum of 32 with a descent of 5 puts the baseline
        // at 27 or lower.
        if (spacingMin) a = std::max(a, spacingMin - s.descent);
        a = std::max(a, s.ascent + s.externalLeading);
        d = std::max<int>(d, s.descent);
      },
      [&](int objectHeight) {
        objectSeen = true;
        o = std::max(o, objectHeight);
      });
  // Objects reach down to the bottom of the descent, not to the baseline, so one 60 pixels high
  // over a descent of 5 needs a baseline of at least 55.
  return objectSeen ? std::max(a, o - d) : a;
}

int SumCharWidths(HDC, int slot, const char* text, int count) {
  if (count <= 0 || !text) return 0;
  const FontCacheSlot& s = CachedFontSlot(slot);
  int sum = 0;
  // The cast keeps codes above 127 from becoming negative indexes where char is signed.
  for (int i = 0; i < count; ++i) sum += s.widths[static_cast<BYTE>(text[i])];
  return sum;
}

int MeasureFormattedRun(HDC dc, LineBuffer* b, int from, int to) {
  if (!b) return 0;
  from = std::clamp(from, 0, kLineTextSize - 1);
  to = std::clamp(to, 0, kLineTextSize - 1);
  MeasureSink sink;
  return WalkRange(dc, b, from, to, sink);
}

int GetLineStartX(HDC dc, LineBuffer* b, int textLength, int index) {
  if (!b) return 0;
  // A line begins a paragraph when the line before it does not end in a soft wrap.
  const bool firstLine = index == 0 || !(GetLineFlags(index - 1) & kLineSoftWrap);
  const int m = firstLine ? b->attributes.firstLineMargin : b->attributes.leftMargin;
  const int r = b->attributes.rightMargin;
  const double g = LogPixelsX / 16.0;
  // The start is not known yet, so the width is measured from a provisional origin; the real one
  // is stored at the end.
  TabOriginX = 1;
  const int w = MeasureFormattedRun(dc, b, 0, textLength);
  const double mg = m * g, rg = r * g;
  int x;
  switch (b->attributes.alignment) {
    case 2:
    case 6: x = static_cast<int>(mg - HorizontalOrigin); break;
    // Margins at pixels 96 and 672 and a width of 100 give 288 - 50 + 96 = 334 before scrolling.
    case 3: x = static_cast<int>((rg - mg) / 2 - (w / 2) + mg - HorizontalOrigin); break;
    case 4: x = static_cast<int>(rg - w - HorizontalOrigin); break;
    default: x = 0; break;
  }
  // A line wider than the room between its margins starts at the left margin, whatever its
  // alignment.
  if (w > rg - mg) x = static_cast<int>(mg - HorizontalOrigin);
  TabOriginX = x + HorizontalOrigin;
  return x;
}

int LineHeightOf(HDC dc, int index) {
  LineBuffer* b = LockLine(index);
  if (!b) return 0;
  int h = GetLineHeight(dc, b);
  CloseLaidOutLine(index);
  return h;
}

void CloseLaidOutLine(int index) {
  // The flag belongs to no particular line, so a line must be closed before another is laid out;
  // otherwise the wrong one is written back.
  if (LineRunsRepaired) {
    LineRunsRepaired = FALSE;
    BOOL discard = DiscardLineChanges;
    // DiscardLineChanges is cleared just for this call so that UnlockLine keeps the repair, then
    // put back for the caller.
    DiscardLineChanges = FALSE;
    UnlockLine(index);
    DiscardLineChanges = discard;
  } else {
    UnlockLineDiscard(index);
  }
}

namespace {

int CountUpwards(HDC dc, const RECT& client, int start, int stop) {
  if (LastLine < TopLine) return 0;
  const int room = client.bottom - client.top - TopStripHeight;
  int sum = 0, count = 0;
  for (int line = start; line > stop && line >= 0; --line) {
    const int h = LineHeightOf(dc, line);
    // A line that fits only in part is not counted: with room for 100 pixels and lines of 40 the
    // result is 2, and a first line higher than the room gives 0.
    if (sum + h > room) break;
    sum += h;
    ++count;
  }
  return count;
}

}  // namespace

int CountLinesThatFitInWindow(HDC dc, const RECT& client, int first) {
  if (LastLine < TopLine || LastLine < first) return 0;
  const int room = client.bottom - client.top - TopStripHeight;
  int sum = 0, count = 0;
  for (int line = std::max(first, 0); line <= LastLine; ++line) {
    const int h = LineHeightOf(dc, line);
    if (sum + h > room) break;
    sum += h;
    ++count;
  }
  return count;
}

int CountLinesThatFitAtEnd(HDC dc, const RECT& client, int stop) {
  return CountUpwards(dc, client, LastLine, stop);
}

int CountLinesThatFitAbove(HDC dc, const RECT& client, int stop) {
  return CountUpwards(dc, client, TopLine, stop);
}

int GetLineTop(HDC dc, int index) {
  if (index < TopLine || index > LastLine) return -1;
  int y = TopStripHeight;
  // Each line above is opened and measured anew, so the cost grows with the distance from TopLine.
  // A line that cannot be opened adds nothing.
  for (int line = TopLine; line < index; ++line) y += LineHeightOf(dc, line);
  return y;
}
