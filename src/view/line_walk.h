// The walk over a column range of a display line that measuring and
// drawing share, so that what is measured is what is drawn. Internal to
// the renderer (line_layout.cpp, line_draw.cpp).
#pragma once

#include <algorithm>
#include <cstdlib>

#include "store/linestore.h"
#include "view/colours_zoom.h"
#include "view/font_cache.h"
#include "view/inline_objects.h"
#include "view/line_layout.h"

namespace render {

// The format in force at a point of a line.
struct FormatState {
  BYTE face = 0, size = 0, colour = 0, bold = 0, italic = 0, underline = 0;
  BYTE strikeOut = 0, script = 0, hyperlink = 0, background = 0;

  FontKey Key() const { return FontKey{face, size, bold, italic, underline, strikeOut, script}; }
  bool Link() const { return hyperlink != 0; }
};

FormatState StateOfAttributes(const LineAttributes& a);

enum class RunEffect { None, Font, Colour, Background };
// Applies a run of a state code (3, 4, 5, 10..14, 17, 18) to the state;
// other codes leave it and give None.
RunEffect ApplyRun(FormatState& state, const FormatRun& run);
bool IsStateCode(BYTE code);
bool IsKnownCode(BYTE code);

// The state at column `from`: the attributes, then every run before it.
FormatState StateBefore(const LineBuffer* b, int from);
// The number of runs before the list's end (at most 60).
int RunListLength(const LineBuffer* b);

// Removes from the line what layout cannot use, before it is walked: runs
// of unknown codes at or after `from` (logged, and shown in one warning
// box per line) and the pairs of OLE objects that are missing (logged).
// Sets LineRunsRepaired when it removed anything.
void RepairRuns(LineBuffer* b, int from, bool unknownCodes);

// The gap of the tab whose second half stands at column `k` when the
// page position reached is `cur`.
int TabGap(HDC dc, LineBuffer* b, int k, int cur);
// The pixel width and height of a picture or an object at the current
// resolution; 0 when it is missing.
int PictureWidth(HDC dc, BYTE index);
int PictureHeight(HDC dc, BYTE index);
int ObjectWidth(HDC dc, BYTE index);
int ObjectHeight(HDC dc, BYTE index);

// One piece of the walk: text columns [from, from + count) in the current
// font, starting at x (relative to the range's start) after `gap` pixels;
// `width` is gap plus the text's width.
struct Piece {
  int x;
  int gap;
  int from;
  int count;
  int width;
  bool first;        // the text before the first run
  bool afterObject;  // the gap is a picture's or an object's
  bool alone;        // no run lies in the range: the whole range at once
};

// The walk. The sink is told of font changes (Font(state, slot)), colour
// and background runs, pictures and objects with their x, and each piece.
// Returns the width of the range.
template <typename Sink>
int WalkRange(HDC dc, LineBuffer* b, int from, int to, Sink& sink) {
  RepairRuns(b, from, true);
  FormatState state = StateBefore(b, from);
  const int n = RunListLength(b);
  int first = 0;
  while (first < n && b->runs[first].column < from) ++first;
  int slot = CachedFormatFont(dc, state.Key(), state.Link());
  sink.Font(state, slot);
  const int textEnd = std::max(from, to);
  if (first == n || b->runs[first].column > to) {
    const int count = std::max(0, to - from);
    const int w = SumCharWidths(dc, slot, b->text + from, count);
    sink.Text(state, slot, Piece{0, 0, from, count, w, true, false, true});
    return w;
  }
  int x = 0;
  {
    const int count = std::max(0, b->runs[first].column - from);
    const int w = SumCharWidths(dc, slot, b->text + from, count);
    sink.Text(state, slot, Piece{0, 0, from, count, w, true, false, false});
    x = w;
  }
  int pendingPicture = -1, pendingObject = -1;
  for (int i = first; i < n; ++i) {
    const FormatRun& run = b->runs[i];
    const int k = run.column;
    const int next = (i + 1 < n && b->runs[i + 1].column <= to) ? b->runs[i + 1].column : to;
    int gap = 0;
    bool empty = false, afterObject = false;
    const BYTE code = run.code;
    if (IsStateCode(code)) {
      RunEffect effect = ApplyRun(state, run);
      if (effect == RunEffect::Font) {
        slot = CachedFormatFont(dc, state.Key(), state.Link());
        sink.Font(state, slot);
      } else if (effect == RunEffect::Colour) {
        sink.Colour(state);
      } else if (effect == RunEffect::Background) {
        sink.Background(state);
      }
    } else if (code == 6 || code == 7 || code == 8) {
      if (k <= to) {
        empty = true;
        if (code == 7) pendingPicture = run.value;
        if (code == 8) pendingObject = run.value;
      }
    } else if (code == 9 && from < k && k <= to) {
      if (run.value == 1) {
        gap = TabGap(dc, b, k, TabOriginX + x);
      } else if (run.value == 2 && pendingPicture >= 0) {
        gap = PictureWidth(dc, static_cast<BYTE>(pendingPicture));
        sink.Picture(static_cast<BYTE>(pendingPicture), x);
        afterObject = true;
      } else if (run.value == 3 && pendingObject >= 0) {
        gap = ObjectWidth(dc, static_cast<BYTE>(pendingObject));
        sink.Object(static_cast<BYTE>(pendingObject), x, gap);
        afterObject = true;
      }
    }
    if (empty || k > to) continue;
    const int count = std::clamp(next - k, 0, std::max(0, textEnd - k));
    const int w = gap + SumCharWidths(dc, slot, b->text + k, count);
    sink.Text(state, slot, Piece{x, gap, k, count, w, false, afterObject, false});
    x += w;
  }
  return x;
}

// A sink that only measures.
struct MeasureSink {
  void Font(const FormatState&, int) {}
  void Colour(const FormatState&) {}
  void Background(const FormatState&) {}
  void Picture(BYTE, int) {}
  void Object(BYTE, int, int) {}
  void Text(const FormatState&, int, const Piece&) {}
};

}  // namespace render
