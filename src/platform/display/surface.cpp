// Top-level window surfaces over cairo image surfaces (RGB24: 32-bit
// pixels whose top byte is unused).
#include "platform/display/surface.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::display {

namespace {
cairo_surface_t* NewWhiteSurface(int width, int height) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  if (data) {
    for (int y = 0; y < height; ++y) {
      // The stride counts bytes and may exceed width * 4, so the row address is computed on the
      // byte pointer before the cast.
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
      std::fill(row, row + width, 0x00FFFFFFu);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}
}  // namespace

// Sizes below 1 become 1, so 0 x -5 gives a 1 x 1 surface. The body uses the clamped members, not
// the parameters.
Surface::Surface(int width, int height) : width_(std::max(1, width)), height_(std::max(1, height)) {
  surface_ = NewWhiteSurface(width_, height_);
}

Surface::~Surface() {
  cairo_surface_destroy(surface_);
}

// Neither checks `y` nor flushes: callers keep `y` within 0 to height - 1, call Flush() before
// touching pixels and MarkDirty() after writing them. Resize() invalidates the pointer.
std::uint32_t* Surface::Row(int y) {
  unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  return reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
}

// Outside the surface the result is 0, the same value as a black pixel.
std::uint32_t Surface::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride)[x] &
         0x00FFFFFFu;
}

void Surface::SetPixel(int x, int y, std::uint32_t value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Flush();
  Row(y)[x] = value & 0x00FFFFFFu;
  MarkDirty();
}

void Surface::MarkDirty() {
  cairo_surface_mark_dirty(surface_);
}
void Surface::Flush() {
  cairo_surface_flush(surface_);
}

// Keeps the overlapping top-left part and leaves new area white: from 100 x 50 to 80 x 60, 80 x 50
// pixels are copied and ten white rows follow.
void Surface::Resize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == width_ && height == height_) return;
  cairo_surface_t* fresh = NewWhiteSurface(width, height);
  Flush();
  int w = std::min(width, width_);
  int h = std::min(height, height_);
  const unsigned char* src = cairo_image_surface_get_data(surface_);
  int srcStride = cairo_image_surface_get_stride(surface_);
  unsigned char* dst = cairo_image_surface_get_data(fresh);
  int dstStride = cairo_image_surface_get_stride(fresh);
  // Copied row by row, since the two strides can differ.
  for (int y = 0; y < h; ++y)
    std::memcpy(dst + static_cast<std::size_t>(y) * dstStride,
                src + static_cast<std::size_t>(y) * srcStride, static_cast<std::size_t>(w) * 4);
  cairo_surface_mark_dirty(fresh);
  cairo_surface_destroy(surface_);
  surface_ = fresh;
  width_ = width;
  height_ = height;
}

// Pixels moved out of the clipped rectangle are lost; the strip they uncover keeps its old
// contents.
void Surface::Scroll(int left, int top, int right, int bottom, int dx, int dy) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  if (right <= left || bottom <= top) return;
  // Source rectangle whose destination stays inside the scrolled rectangle.
  int sl = std::max(left, left - dx), sr = std::min(right, right - dx);
  // With top 0, bottom 10 and dy 3, st is 0 and sb is 7: rows 0 to 6 land on 3 to 9.
  int st = std::max(top, top - dy), sb = std::min(bottom, bottom - dy);
  if (sr <= sl || sb <= st) return;
  Flush();
  int w = sr - sl;
  // With dy 0, source and destination overlap within one row, which memcpy does not allow, so each
  // row passes through this buffer.
  std::vector<std::uint32_t> line(static_cast<std::size_t>(w));
  auto copyRow = [&](int y) {
    std::memcpy(line.data(), Row(y) + sl, static_cast<std::size_t>(w) * 4);
    std::memcpy(Row(y + dy) + sl + dx, line.data(), static_cast<std::size_t>(w) * 4);
  };
  // Moving down starts at the bottom; otherwise, with dy 2, row 0 would overwrite row 2 before it
  // was copied.
  if (dy > 0)
    for (int y = sb - 1; y >= st; --y) copyRow(y);
  else
    for (int y = st; y < sb; ++y) copyRow(y);
  MarkDirty();
}

bool Surface::WritePng(const std::string& utf8Path) {
  Flush();
  return cairo_surface_write_to_png(surface_, utf8Path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace platform::display
