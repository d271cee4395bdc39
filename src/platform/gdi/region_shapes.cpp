// Regions of other shapes than rectangles: ellipses, polygons (alternate
// and winding fill) and rectangles with rounded corners. Each is built
// scan line by scan line as a list of rectangles, so that combining,
// hit-testing, filling and clipping treat them like any other region. A
// pixel belongs to a shape when its centre lies inside it, worked out in
// integers (doubled coordinates put the centres on whole numbers), so the
// result is exact and the same everywhere.
#include <algorithm>
#include <vector>

#include "layer_log.h"
#include "platform/gdi/gdi_objects.h"

namespace platform::gdi {

namespace {

// Coordinates are 16-bit in the Win16 API; larger ones are pinned there,
// which also keeps every product below in range.
constexpr int kMinCoord = -32768;
constexpr int kMaxCoord = 32767;

int Pin(int v) {
  return std::clamp(v, kMinCoord, kMaxCoord);
}

long long FloorDiv(long long a, long long b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
long long CeilDiv(long long a, long long b) {
  return -FloorDiv(-a, b);
}

long long ISqrt(long long v) {
  if (v <= 0) return 0;
  long long s = 0;
  for (long long bit = 1LL << 31; bit > 0; bit >>= 1)
    if ((s + bit) * (s + bit) <= v) s += bit;
  return s;
}

struct Span {
  int left;
  int right;
  bool operator==(const Span&) const = default;
};

// Collects the spans of consecutive rows and adds rows with the same spans
// as one band of rectangles.
class BandBuilder {
 public:
  void Row(int y, std::vector<Span> spans) {
    if (!rows_ || spans != spans_ || y != bottom_) Flush();
    if (!rows_) {
      top_ = y;
      spans_ = std::move(spans);
    }
    bottom_ = y + 1;
    rows_ = true;
  }
  RectRegion Finish() {
    Flush();
    return std::move(region_);
  }

 private:
  void Flush() {
    if (!rows_) return;
    for (const Span& s : spans_)
      if (s.right > s.left) region_.Union(RECT{s.left, top_, s.right, bottom_});
    rows_ = false;
  }
  bool rows_ = false;
  int top_ = 0;
  int bottom_ = 0;
  std::vector<Span> spans_;
  RectRegion region_;
};

// The columns [left, right) of row `row` (0 at the top) of the ellipse
// that fills a `width` x `height` box at the origin; empty when left >= right.
Span EllipseRow(int width, int height, int row) {
  long long w = width, h = height;
  long long y = 2LL * row + 1 - h;  // doubled distance of the centre from the middle
  if (y * y >= h * h) return Span{0, 0};
  // |x| may reach s, the largest whole number with x^2 h^2 <= w^2 (h^2 - y^2).
  __int128 limit = static_cast<__int128>(w * w) * (h * h - y * y) / (h * h);
  long long s = ISqrt(static_cast<long long>(limit));
  long long left = CeilDiv(w - 1 - s, 2);
  long long right = FloorDiv(w - 1 + s, 2) + 1;
  return Span{static_cast<int>(left), static_cast<int>(right)};
}

RectRegion EllipseRegion(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  BandBuilder bands;
  for (int y = top; y < bottom; ++y) {
    Span s = EllipseRow(right - left, bottom - top, y - top);
    bands.Row(y, {Span{left + s.left, left + s.right}});
  }
  return bands.Finish();
}

RectRegion RoundRectRegion(int left, int top, int right, int bottom, int cornerWidth,
                           int cornerHeight) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  int width = right - left, height = bottom - top;
  int w = std::min(std::abs(cornerWidth), width), h = std::min(std::abs(cornerHeight), height);
  BandBuilder bands;
  for (int k = 0; k < height; ++k) {
    int inset = 0;
    if (w > 0 && h > 0) {
      int row = k < h / 2 ? k : (k >= height - h / 2 ? h - (height - k) : -1);
      if (row >= 0) {
        Span s = EllipseRow(w, h, row);
        inset = s.right > s.left ? s.left : (w + 1) / 2;
      }
    }
    bands.Row(top + k, {Span{left + inset, right - inset}});
  }
  return bands.Finish();
}

struct Crossing {
  long long x;
  int direction;
};

RectRegion PolygonRegion(const POINT* points, int count, int fillMode) {
  BandBuilder bands;
  if (count < 3) return bands.Finish();
  std::vector<POINT> p(points, points + count);
  int minY = kMaxCoord, maxY = kMinCoord;
  for (POINT& q : p) {
    q.x = Pin(q.x);
    q.y = Pin(q.y);
    minY = std::min<int>(minY, q.y);
    maxY = std::max<int>(maxY, q.y);
  }
  std::vector<Crossing> crossings;
  for (int y = minY; y < maxY; ++y) {
    crossings.clear();
    long long yc = 2LL * y + 1;  // the doubled centre of the row: never on a vertex
    for (int i = 0; i < count; ++i) {
      POINT a = p[static_cast<std::size_t>(i)];
      POINT b = p[static_cast<std::size_t>((i + 1) % count)];
      if (a.y == b.y) continue;
      int direction = a.y < b.y ? 1 : -1;
      if (a.y > b.y) std::swap(a, b);
      if (yc < 2LL * a.y || yc > 2LL * b.y) continue;
      // The edge meets the row at x = n / d; the first pixel whose centre
      // lies right of it is ceil(x - 1/2).
      long long d = 2LL * (b.y - a.y);
      long long n = 2LL * a.x * (b.y - a.y) + static_cast<long long>(b.x - a.x) * (yc - 2LL * a.y);
      crossings.push_back(Crossing{CeilDiv(2 * n - d, 2 * d), direction});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    std::vector<Span> spans;
    if (fillMode == WINDING) {
      int winding = 0;
      long long start = 0;
      for (const Crossing& c : crossings) {
        if (winding == 0) start = c.x;
        winding += c.direction;
        if (winding == 0 && c.x > start)
          spans.push_back(Span{static_cast<int>(start), static_cast<int>(c.x)});
      }
    } else {
      for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
        if (crossings[i + 1].x > crossings[i].x)
          spans.push_back(
              Span{static_cast<int>(crossings[i].x), static_cast<int>(crossings[i + 1].x)});
    }
    bands.Row(y, std::move(spans));
  }
  return bands.Finish();
}

HRGN AddRegion(RectRegion region) {
  auto o = std::make_unique<Object>();
  o->kind = Kind::Region;
  o->region = std::move(region);
  return HRGN(AddObject(std::move(o)));
}

}  // namespace

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  return AddRegion(EllipseRegion(Pin(left), Pin(top), Pin(right), Pin(bottom)));
}

HRGN CreateEllipticRgnIndirect(LPCRECT rect) {
  if (!rect) return HRGN();
  return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int cornerWidth,
                        int cornerHeight) {
  return AddRegion(RoundRectRegion(Pin(left), Pin(top), Pin(right), Pin(bottom),
                                   std::clamp(cornerWidth, -65535, 65535),
                                   std::clamp(cornerHeight, -65535, 65535)));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (!points || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING)) {
    LayerLog("CreatePolygonRgn: no points or an unknown fill mode %d", fillMode);
    return HRGN();
  }
  return AddRegion(PolygonRegion(points, count, fillMode));
}
