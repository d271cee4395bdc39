// A region made of non-overlapping rectangles: the update regions of the
// window manager and the visible (clip) regions of window DCs. Unions,
// intersections and differences are exact; BoundingBox gives the
// rectangle that GetUpdateRect and rcPaint report.
#pragma once

#include <vector>

#include "wintypes.h"

namespace platform {

// Holds a region as a list of rectangles that never overlap and are never empty, with right and
// bottom edges exclusive. Union and Subtract both cut existing rectangles through SubtractOne,
// while Intersect clips them and Offset shifts them all alike, so the pieces stay disjoint. Area
// relies on this, since it simply adds up the pieces. Neighbouring pieces are not merged, so the
// same set of pixels can be held as different lists.
class RectRegion {
 public:
  RectRegion() = default;
  explicit RectRegion(const RECT& r) { Union(r); }

  bool IsEmpty() const { return rects_.empty(); }
  const std::vector<RECT>& Rects() const { return rects_; }
  void Clear() { rects_.clear(); }

  RECT BoundingBox() const {
    if (rects_.empty()) return RECT{0, 0, 0, 0};
    // Starting from the first rectangle rather than zeros keeps the origin out of the box when the
    // region lies away from it.
    RECT b = rects_[0];
    for (const RECT& r : rects_) {
      if (r.left < b.left) b.left = r.left;
      if (r.top < b.top) b.top = r.top;
      if (r.right > b.right) b.right = r.right;
      if (r.bottom > b.bottom) b.bottom = r.bottom;
    }
    return b;
  }

  void Union(const RECT& r) {
    if (Empty(r)) return;
    // Cutting r out first prevents double cover: {0,0,10,10} plus {5,0,15,10} becomes {0,0,5,10}
    // and {5,0,15,10}, with area 150.
    Subtract(r);
    rects_.push_back(r);
  }
  void Union(const RectRegion& other) {
    for (const RECT& r : other.rects_) Union(r);
  }

  void Subtract(const RECT& cut) {
    if (Empty(cut)) return;
    std::vector<RECT> out;
    out.reserve(rects_.size() + 4);
    for (const RECT& r : rects_) SubtractOne(r, cut, out);
    rects_.swap(out);
  }
  void Subtract(const RectRegion& other) {
    for (const RECT& r : other.rects_) Subtract(r);
  }

  void Intersect(const RECT& clip) {
    std::vector<RECT> out;
    for (const RECT& r : rects_) {
      RECT i{Max(r.left, clip.left), Max(r.top, clip.top), Min(r.right, clip.right),
             Min(r.bottom, clip.bottom)};
      if (!Empty(i)) out.push_back(i);
    }
    rects_.swap(out);
  }
  void Intersect(const RectRegion& other) {
    std::vector<RECT> out;
    for (const RECT& a : rects_)
      for (const RECT& b : other.rects_) {
        RECT i{Max(a.left, b.left), Max(a.top, b.top), Min(a.right, b.right),
               Min(a.bottom, b.bottom)};
        // Both lists are disjoint, so their pairwise overlaps are too and need no further cutting.
        if (!Empty(i)) out.push_back(i);
      }
    rects_.swap(out);
  }

  void Offset(int dx, int dy) {
    for (RECT& r : rects_) {
      r.left += dx;
      r.right += dx;
      r.top += dy;
      r.bottom += dy;
    }
  }

  bool Contains(int x, int y) const {
    for (const RECT& r : rects_)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  }

  long long Area() const {
    long long a = 0;
    for (const RECT& r : rects_) a += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    return a;
  }

  static bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

 private:
  static int Max(int a, int b) { return a > b ? a : b; }
  static int Min(int a, int b) { return a < b ? a : b; }

  static void SubtractOne(const RECT& r, const RECT& cut, std::vector<RECT>& out) {
    if (cut.left >= r.right || cut.right <= r.left || cut.top >= r.bottom || cut.bottom <= r.top) {
      out.push_back(r);
      return;
    }
    // The strips above and below take the full width; the side pieces span only the shared rows,
    // so no two overlap. {0,0,10,10} minus {3,3,6,6} gives areas 30, 40, 9 and 12, which total 91.
    if (cut.top > r.top) out.push_back(RECT{r.left, r.top, r.right, cut.top});
    if (cut.bottom < r.bottom) out.push_back(RECT{r.left, cut.bottom, r.right, r.bottom});
    int top = Max(r.top, cut.top);
    int bottom = Min(r.bottom, cut.bottom);
    if (cut.left > r.left) out.push_back(RECT{r.left, top, cut.left, bottom});
    if (cut.right < r.right) out.push_back(RECT{cut.right, top, r.right, bottom});
  }

  std::vector<RECT> rects_;
};

}  // namespace platform
