/*
 * Redraws an image into a new one of the given size, and moves a layer's anchor without moving the
 * view.
 */
#include "ui/foundation/widgets/ImageAdditions.h"

NSImageRef resizeImage(const NSImageRef& image, NSSize size) {
  if (!image) return nullptr;
  auto resized = NSImage::imageWithSize(size);
  if (!resized) return nullptr;
  cairo_t* cr = cairo_create(resized->surface());
  image->drawInRect(cr, NSMakeRect(0, 0, size.width, size.height), true);
  cairo_destroy(cr);
  cairo_surface_flush(resized->surface());
  return resized;
}

void kq_setAnchorPoint(NSImageView& view, NSPoint anchorPoint) {
  CALayer& layer = view.layer();
  layer.anchorPoint = anchorPoint;
  const NSRect f = view.frame();
  // A frame at (10, 20) of 100 x 40 with anchor (0.5, 0.5) gives position (60, 40), the frame's
  // centre.
  layer.position = {f.origin.x + anchorPoint.x * f.size.width, f.origin.y + anchorPoint.y * f.size.height};
}
