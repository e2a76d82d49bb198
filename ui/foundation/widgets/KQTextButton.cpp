/*
 * Draws a button title in one of two colours, picked at each draw from the cell's highlight state,
 * inside the rectangle titleRectForFrame derives from the frame.
 */
#include "ui/foundation/widgets/KQTextButton.h"

#include <cmath>

#include "platform/appkit/TextSystem.h"

KQTextButtonCell::KQTextButtonCell()
    : m_normal(NSColor::whiteColor()), m_press(NSColor::colorWithRGBA(0.5, 0.5, 0.5, 1)) {}

NSRect KQTextButtonCell::titleRectForFrame(NSRect frame) {
  const double f = NSFont::systemFontSize();
  // A frame no taller than one system font size is used whole.
  if (frame.size.height <= f) return frame;
  const double lines = std::trunc(frame.size.height / f);
  return NSMakeRect(frame.origin.x, frame.origin.y + lines * f, frame.size.width, f);
}

NSRect KQTextButtonCell::drawTitle(cairo_t* cr, const std::string& title, NSRect frame, NSView&) {
  const NSRect rect = titleRectForFrame(frame);
  // No font of its own: an attributed title's default.
  const auto font = NSFont::fontWithName("Helvetica", 12);
  // Either colour may be set to null; the draw below then falls back to white.
  const NSColorRef& color = isHighlighted() ? m_press : m_normal;
  TextSystem::current().drawText(cr, *NSString::from(title), *font, color ? *color : *NSColor::whiteColor(), rect,
                                 NSTextAlignment::kCenter);
  return rect;
}
