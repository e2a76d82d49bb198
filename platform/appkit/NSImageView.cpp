/*
 * Works out where the image goes from the view's current bounds, the image's size and the scaling
 * mode, afresh on each draw, so the setters only store their value and ask for a redraw.
 */
#include "platform/appkit/NSImageView.h"

#include <algorithm>

std::shared_ptr<NSImageView> NSImageView::make(NSRect frame) { return std::make_shared<NSImageView>(frame); }

void NSImageView::setImage(NSImageRef image) {
  m_image = std::move(image);
  setNeedsDisplay();
}

void NSImageView::setImageScaling(NSImageScaling scaling) {
  m_scaling = scaling;
  setNeedsDisplay();
}

NSRect NSImageView::imageRect() const {
  if (!m_image) return {};
  const NSRect b = bounds();
  if (m_scaling == NSImageScaling::kAxesIndependently) return b;
  const NSSize s = m_image->size();
  // Both sides are divisors below.
  if (s.width <= 0 || s.height <= 0) return {};
  // A 200 by 100 image in a 100 by 100 view: scaling down gives min(1, 0.5, 1) = 0.5, so 100 by
  // 50, 25 below the top; aspect fill gives max(0.5, 1) = 1, so 200 by 100 starting at x -50.
  const double scale = m_scaling == NSImageScaling::kAspectFill
                           ? std::max(b.size.width / s.width, b.size.height / s.height)
                           : std::min({1.0, b.size.width / s.width, b.size.height / s.height});
  const double w = s.width * scale, h = s.height * scale;
  return NSMakeRect(b.origin.x + (b.size.width - w) / 2, b.origin.y + (b.size.height - h) / 2, w, h);
}

void NSImageView::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSView::drawRect(cr, dirtyRect);
  if (!m_image) return;
  if (m_scaling != NSImageScaling::kAspectFill) return m_image->drawInRect(cr, rectForDrawing(imageRect()));
  // The covering picture overflows the view; the overflow is not drawn over its neighbours.
  const NSRect b = rectForDrawing(bounds());
  // The restore below lifts the clip again for whatever is drawn on cr next.
  cairo_save(cr);
  cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
  cairo_clip(cr);
  m_image->drawInRect(cr, rectForDrawing(imageRect()));
  cairo_restore(cr);
}
