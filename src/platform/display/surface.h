// The pixel surface of a top-level window: 32-bit pixels (0x00RRGGBB) in a
// cairo image surface, so that GDI can draw with cairo and with its own
// pixel loops on the same memory. Child windows draw into their top-level
// window's surface, clipped to where they are visible.
#pragma once

#include <cstdint>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace platform::display {

class Surface {
 public:
  // A surface of at least 1x1 pixels, filled with white.
  Surface(int width, int height);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Row `y` of the pixels; the caller must keep 0 <= y < Height().
  std::uint32_t* Row(int y);
  std::uint32_t Pixel(int x, int y) const;  // 0 outside the surface
  void SetPixel(int x, int y, std::uint32_t value);
  // Tells cairo that pixels were changed directly, or asks it to finish
  // its drawing before they are read.
  void MarkDirty();
  void Flush();
  // The cairo surface (a new reference is not taken).
  cairo_surface_t* Cairo() const { return surface_; }

  // Changes the size, keeping the pixels of the top-left corner; new
  // pixels are white.
  void Resize(int width, int height);
  // Copies the pixels of a rectangle by (dx, dy) within the surface.
  void Scroll(int left, int top, int right, int bottom, int dx, int dy);
  bool WritePng(const std::string& utf8Path);

 private:
  cairo_surface_t* surface_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace platform::display
