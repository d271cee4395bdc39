// Drawing display lines (see line_draw.h).
#include "view/line_draw.h"

#include <algorithm>
#include <cstdlib>

#include "search/doc_history.h"
#include "view/colours_zoom.h"
#include "view/doc_paint.h"
#include "view/docwindow.h"
#include "view/font_cache.h"
#include "view/inline_objects.h"
#include "view/line_layout.h"
#include "view/line_walk.h"

// Paints display lines with GDI. DrawDisplayLine finds the top of a line, opens it and hands it to
// DrawDisplayLineAt, which cuts it at its search hits into stretches. DrawFormattedRun fills the
// rectangle of each stretch and lets WalkRange drive a DrawSink over its columns. The stretches
// are chained by x, so each is measured before the next one starts, and TabOriginX has to hold its
// page coordinate before it is measured or drawn.
BOOL CaretHiddenForBatch = FALSE;

namespace {

using render::FormatState;
using render::Piece;

// WalkRange calls this sink in column order: the font and colour calls change the state of dc_,
// and the next Text call prints with it. For a hit the colour calls do nothing, so the colours the
// caller selected stay in force.
class DrawSink {
 public:
  DrawSink(HDC dc, int x, int y, int baseline, int height, LineBuffer* b, bool highlighted, bool drawText)
      : dc_(dc), x_(x), y_(y), baseline_(baseline), height_(height), b_(b),
        highlighted_(highlighted), drawText_(drawText) {}

  void Font(const FormatState& s, int slot) {
    if (!highlighted_) SetTextColor(dc_, s.Link() ? LinkColour() : ColourOfIndex(s.colour));
    slot_ = slot;
    if (HFONT f = CachedFontSlot(slot).font) SelectObject(dc_, f);
    script_ = s.script;
  }
  void Colour(const FormatState& s) {
    if (!highlighted_) SetTextColor(dc_, ColourOfIndex(s.colour));
  }
  void Background(const FormatState& s) {
    if (!highlighted_) SetBkColor(dc_, ColourOfIndex(s.background));
  }
  void Picture(BYTE index, int px) { DrawPicture(dc_, index, x_ + px, y_); }
  void Object(BYTE index, int px, int width) {
    const int h = render::ObjectHeight(dc_, index);
    // An object stands on the bottom of the line, while a picture hangs from its top.
    RECT r{x_ + px, y_ + height_ - h, x_ + px + width, y_ + height_};
    // The object is drawn black on white with top alignment. The run's colours and the baseline
    // alignment must come back afterwards, because the following Text calls depend on both.
    COLORREF text = GetTextColor(dc_), back = GetBkColor(dc_);
    SetTextColor(dc_, RGB(0, 0, 0));
    SetBkColor(dc_, RGB(255, 255, 255));
    SetTextAlign(dc_, TA_TOP | TA_LEFT);
    DrawInlineObject(dc_, index, r);
    SetTextAlign(dc_, TA_BASELINE);
    SetTextColor(dc_, text);
    SetBkColor(dc_, back);
  }
  void Text(const FormatState&, int, const Piece& p) {
    if (!drawText_) return;
    const char* text = b_->text + p.from;
    const int textY = y_ + baseline_ + Offset();
    // With no run in the range there is nothing to paint around, so the text goes out in one call
    // without a rectangle of its own.
    if (p.alone) {
      result_ = ExtTextOut(dc_, x_, textY, 0, nullptr, text, static_cast<UINT>(p.count), nullptr);
      return;
    }
    // The opaque rectangle covers a tab's gap but starts behind the gap of a picture or object,
    // which would otherwise be erased just after it was drawn. With p.x 10, gap 30 and width 50 it
    // spans 10 to 60 for a tab and 40 to 60 after a picture.
    RECT r{x_ + p.x + (p.afterObject ? p.gap : 0), y_, x_ + p.x + p.width, y_ + height_};
    result_ = ExtTextOut(dc_, x_ + p.x + p.gap, textY, ETO_OPAQUE, &r, text,
                         static_cast<UINT>(p.count), nullptr);
  }
  BOOL Result() const { return result_; }

 private:
  // The vertical offset of super- and subscript text from the baseline.
  int Offset() const {
    const FontCacheSlot& s = CachedFontSlot(slot_);
    // Superscript is raised until its ascent touches the top of the line: baseline 20 and ascent
    // 12 give -8.
    if (script_ == 1) return -std::abs(baseline_ - s.ascent);
    // Subscript in a line at least as high as its font moves down by lineHeight - ascent: height
    // 26, lineHeight 14 and ascent 11 give 3.
    if (script_ == 2) return height_ - std::abs(height_ - s.lineHeight) - s.ascent;
    return 0;
  }

  HDC dc_;
  int x_, y_, baseline_, height_;
  LineBuffer* b_;
  bool highlighted_, drawText_;
  int slot_ = kFontCacheMiss;
  BYTE script_ = 0;
  BOOL result_ = TRUE;
};

// An opaque text output of no characters fills the rectangle with the current background colour,
// so that colour has to be set first.
void FillOpaque(HDC dc, const RECT& r) { ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr); }

void DrawRule(HDC dc, int style, int width, int x1, int x2, int y) {
  HPEN pen = CreatePen(style, width, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveTo(dc, x1, y);
  LineTo(dc, x2, y);
  // A pen must not be deleted while it is selected, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void PlainColours(HDC dc) {
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, WindowBackgroundColour());
}

}  // namespace

BOOL DrawFormattedRun(HDC dc, int x, int y, LineBuffer* b, int from, int to, const RECT* rect,
                      RunHighlight highlight) {
  if (!b) return FALSE;
  from = std::clamp(from, 0, kLineTextSize - 1);
  to = std::clamp(to, 0, kLineTextSize - 1);
  // Both values come from the whole line, not from the range, so stretches drawn separately share
  // one baseline.
  const int baseline = GetLineBaseline(dc, b);
  const int height = GetLineHeight(dc, b);
  b->lineHeight = static_cast<WORD>(height);
  const bool highlighted = highlight == RunHighlight::Hit;
  // Only the text colour is restored at the end; the background colour stays as the last run left
  // it.
  const COLORREF entryText = GetTextColor(dc);
  if (rect) {
    if (!highlighted) SetBkColor(dc, WindowBackgroundColour());
    FillOpaque(dc, *rect);
  }
  // The walk reports the font at its start but not the background already in force there, so both
  // colours are set here from the runs before `from`.
  const FormatState state = render::StateBefore(b, from);
  if (!highlighted) {
    SetTextColor(dc, ColourOfIndex(state.colour));
    SetBkColor(dc, ColourOfIndex(state.background));
  }
  // An empty range still has its rectangle filled, which clears an empty line, but prints no text.
  DrawSink sink(dc, x, y, baseline, height, b, highlighted, from < to);
  render::WalkRange(dc, b, from, to, sink);
  SetTextColor(dc, entryText);
  return sink.Result();
}

// Hits are numbered in the order of HitList, not by column.
int GetNthHitOnLine(int n, int line) {
  const int count = std::min<int>(HitList.count, kMaxSearchHits);
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    const SearchHit& h = HitList.hits[static_cast<std::size_t>(i)];
    if (h.line != line || h.length == 0) continue;
    if (++seen == n) return i;
  }
  return -1;
}

int CountHitsOnLine(int line) {
  const int count = std::min<int>(HitList.count, kMaxSearchHits);
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    const SearchHit& h = HitList.hits[static_cast<std::size_t>(i)];
    if (h.line == line && h.length != 0) ++seen;
  }
  return seen ? seen : -1;
}

void DrawDisplayLineAt(HWND hwnd, HDC dc, int index, int y, LineBuffer* b) {
  const bool focus = hwnd && GetFocus() == hwnd;
  // A selection over several lines, or one whose anchor column lies past its extent, empties the
  // hit list for every line, not just this one.
  if (SelAnchorLine != SelExtentLine || SelAnchorColumn > SelExtentColumn) HitList.count = 0;
  RECT client{};
  GetClientRect(hwnd, &client);
  SetTextAlign(dc, TA_BASELINE);
  if (!b) return;
  const int height = GetLineHeight(dc, b);
  // CaretLineLength is used as the text length of this line, so it has to describe `b` at this
  // point.
  const int x0 = GetLineStartX(dc, b, CaretLineLength, index);
  // HideCaret calls add up, so the decision is kept in a variable to give exactly one matching
  // ShowCaret.
  const bool hideCaret = focus && !CaretHiddenForBatch;
  if (hideCaret) HideCaret(hwnd);

  const int hits = CountHitsOnLine(index);
  if (hits > 0 && HitList.count != 0) {
    auto startOf = [&](int n) {
      return HitList.hits[static_cast<std::size_t>(GetNthHitOnLine(n, index))].column & 0xFF;
    };
    auto draw = [&](int& x, int from, int to, RECT r, RunHighlight h) {
      TabOriginX = x + HorizontalOrigin;
      const int w = MeasureFormattedRun(dc, b, from, to);
      // A right edge of -1 stands for the end of the measured stretch.
      if (r.right < 0) r.right = x + w;
      DrawFormattedRun(dc, x, y, b, from, to, &r, h);
      x += w;
    };
    PlainColours(dc);
    int x = x0;
    int done = std::min<int>(startOf(1), CaretLineLength);
    // The text before the first hit clears the left margin too.
    draw(x, 0, done, RECT{0, y, -1, y + height}, RunHighlight::Normal);
    // A hit at column 5 of length 3 in a line of 12 gives the stretches 0 to 5, 5 to 8
    // highlighted, and 8 to 12.
    for (int n = 1; n <= hits; ++n) {
      const SearchHit& hit = HitList.hits[static_cast<std::size_t>(GetNthHitOnLine(n, index))];
      // Columns already drawn are not drawn again when hits overlap: after a hit over 2 to 6, one
      // over 4 to 8 draws only 6 to 8.
      const int start = std::max(done, hit.column & 0xFF);
      const int end = std::max(start, (hit.column + hit.length) & 0xFF);
      // DrawFormattedRun sets no colours for a hit, so they must be in the device context
      // beforehand.
      SetTextColor(dc, HighlightTextColour());
      SetBkColor(dc, HighlightBackColour());
      draw(x, start, end, RECT{x, y, -1, y + height}, RunHighlight::Hit);
      PlainColours(dc);
      const bool last = n == hits;
      const int next = std::max<int>(end, last ? CaretLineLength : startOf(n + 1));
      draw(x, end, next, RECT{x, y, last ? client.right - 1 : -1, y + height}, RunHighlight::Normal);
      done = next;
    }
    PlainColours(dc);
  } else {
    PlainColours(dc);
    TabOriginX = x0 + HorizontalOrigin;
    RECT r{0, y, client.right, y + height};
    DrawFormattedRun(dc, x0, y, b, 0, CaretLineLength, &r);
  }

  if (index == LastLine) DrawEndMark(dc, y + height);
  const BYTE flags = b->attributes.flags;
  const int ruleY = y + height - 1;
  // At most one rule is drawn; a hard page break wins over a page break, and that over a
  // horizontal rule.
  if (flags & kLineHardPageBreak)
    DrawRule(dc, PS_DASHDOTDOT, 1, client.left + 1, client.right, ruleY);
  else if (flags & kLinePageBreak)
    DrawRule(dc, PS_DOT, 1, client.left + 1, client.right, ruleY);
  else if (flags & kLineHorizontalRule)
    DrawRule(dc, PS_SOLID, 4, client.left + 1, client.right, ruleY);
  if (hideCaret) ShowCaret(hwnd);
}

void DrawEndMark(HDC dc, int lastLineBottom) {
  DrawRule(dc, PS_SOLID, 2, 1 - HorizontalOrigin, 20 - HorizontalOrigin, lastLineBottom + 2);
}

void DrawDisplayLine(HWND hwnd, HDC dc, int index) {
  // Computed before the line is opened, because GetLineTop opens and closes the lines above and
  // they share the one LineRunsRepaired flag.
  const int y = GetLineTop(dc, index);
  LineBuffer* b = LockLine(index);
  if (!b) return;
  DrawDisplayLineAt(hwnd, dc, index, y, b);
  CloseLaidOutLine(index);
}
