#pragma once
// An RGBA bitmap with its own storage that a view renders its bounds into, at one pixel
// per bounds point whatever the view's zoom, and that encodes itself as PNG.
// Threads: main thread only (it draws views).
#include <array>
#include <cairo.h>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/NSObject.h"

class NSView;

class NSBitmapImageRep final : public NSObject {
 public:
  // nil when a side is below 1 or above what cairo can hold.
  static std::shared_ptr<NSBitmapImageRep> make(int width, int height);
  explicit NSBitmapImageRep(cairo_surface_t* surface) : m_surface(surface) {}
  ~NSBitmapImageRep() override;
  NSBitmapImageRep(const NSBitmapImageRep&) = delete;
  NSBitmapImageRep& operator=(const NSBitmapImageRep&) = delete;

  int pixelsWide() const;
  int pixelsHigh() const;
  // The view's own drawing and its subviews over its bounds (displayRectIgnoringOpacity).
  void renderViewBounds(NSView& view);
  // Red, green, blue and alpha of a pixel, not premultiplied; zeros outside.
  std::array<uint8_t, 4> colorAt(int x, int y) const;
  // PNG bytes; empty when the encoding fails.
  std::vector<uint8_t> representationPNG() const;

 private:
  cairo_surface_t* m_surface;
};
