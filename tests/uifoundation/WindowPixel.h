#pragma once
// A window's colour at one point, as the widget tests read their drawing back.
#include <cairo.h>

#include <cstdint>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"

namespace uitest {

// The RGB (alpha dropped) of window rendered now, at (x, y), y down.
inline uint32_t WindowPixel(NSWindow& window, int x, int y) {
  cairo_surface_t* s = Renderer::renderWindow(window);
  cairo_surface_flush(s);
  const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  cairo_surface_destroy(s);
  return pixel;
}

}  // namespace uitest
