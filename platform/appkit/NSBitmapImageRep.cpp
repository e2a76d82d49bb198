/*
 * Draws a view into a cairo image surface, which the object owns until its destructor, and reads
 * the pixels back singly or as PNG.
 */
#include "platform/appkit/NSBitmapImageRep.h"

#include "platform/appkit/NSView.h"
#include "platform/appkit/Renderer.h"

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::make(int width, int height) {
  if (width < 1 || height < 1 || width > 32767 || height > 32767) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // cairo reports failure through an error surface, not a null pointer, so the status decides, and
  // that surface is still destroyed.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return std::make_shared<NSBitmapImageRep>(surface);
}

NSBitmapImageRep::~NSBitmapImageRep() { cairo_surface_destroy(m_surface); }

int NSBitmapImageRep::pixelsWide() const { return cairo_image_surface_get_width(m_surface); }
int NSBitmapImageRep::pixelsHigh() const { return cairo_image_surface_get_height(m_surface); }

void NSBitmapImageRep::renderViewBounds(NSView& view) {
  cairo_t* cr = cairo_create(m_surface);
  Renderer::drawViewBounds(view, cr);
  cairo_destroy(cr);
  // colorAt reads the surface memory directly, so pending drawing must reach it first.
  cairo_surface_flush(m_surface);
}

std::array<uint8_t, 4> NSBitmapImageRep::colorAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelsWide() || y >= pixelsHigh()) return {0, 0, 0, 0};
  // Rows lie a stride apart, which may be more than four bytes times the width.
  const unsigned char* row = cairo_image_surface_get_data(m_surface) + size_t(y) * cairo_image_surface_get_stride(m_surface);
  uint32_t argb;
  __builtin_memcpy(&argb, row + size_t(x) * 4, 4);
  const uint8_t a = argb >> 24;
  // Divides the alpha out, rounding to nearest: a stored 64 under alpha 128 gives (16320 + 64) /
  // 128 = 128. Alpha 0 gives 0 and avoids a division by zero.
  auto channel = [a](uint32_t c) { return uint8_t(a ? (c * 255 + a / 2) / a : 0); };
  return {channel((argb >> 16) & 0xff), channel((argb >> 8) & 0xff), channel(argb & 0xff), a};
}

std::vector<uint8_t> NSBitmapImageRep::representationPNG() const {
  std::vector<uint8_t> out;
  auto write = [](void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
  };
  // Bytes written before a failure are dropped, so a caller never gets half an image.
  if (cairo_surface_write_to_png_stream(m_surface, write, &out) != CAIRO_STATUS_SUCCESS) out.clear();
  return out;
}
