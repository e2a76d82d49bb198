#include "platform/appkit/NSImage.h"

#include <cmath>

namespace {
bool SideFits(double side) { return std::isfinite(side) && side > 0 && side <= NSImage::kMaxSide; }
}  // namespace

std::shared_ptr<NSImage> NSImage::imageWithSize(NSSize size) {
  if (!SideFits(size.width) || !SideFits(size.height)) return nullptr;
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(size.width)), int(std::ceil(size.height)));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return std::make_shared<NSImage>(s, size);
}

std::shared_ptr<NSImage> NSImage::imageWithContentsOfFile(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  const NSSize size{double(cairo_image_surface_get_width(s)), double(cairo_image_surface_get_height(s))};
  return std::make_shared<NSImage>(s, size);
}

NSImage::~NSImage() { cairo_surface_destroy(m_surface); }

void NSImage::drawInRect(cairo_t* cr, NSRect rect, bool highQuality) const {
  const double w = cairo_image_surface_get_width(m_surface), h = cairo_image_surface_get_height(m_surface);
  if (rect.size.width <= 0 || rect.size.height <= 0 || w <= 0 || h <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  cairo_clip(cr);
  cairo_translate(cr, rect.origin.x, rect.origin.y);
  cairo_scale(cr, rect.size.width / w, rect.size.height / h);
  cairo_set_source_surface(cr, m_surface, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, highQuality ? CAIRO_FILTER_BEST : CAIRO_FILTER_BILINEAR);
  // Edges keep their own colour instead of fading into the transparent outside.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}
