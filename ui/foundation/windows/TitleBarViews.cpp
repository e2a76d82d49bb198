#include "ui/foundation/windows/TitleBarViews.h"

#include <cmath>

#include "platform/appkit/TextSystem.h"
#include "ui/foundation/support/ColorConversion.h"

void kq_drawTitlebarText(cairo_t* cr, const std::string& title, NSRect rect) {
  if (title.empty()) return;
  const auto text = NSString::from(title);
  const auto font = NSFont::systemFontOfSize(13);
  const double t = TextSystem::current().sizeOfText(*text, *font).height;
  // Moved down by half of what the rectangle has over the line: centred when the whole
  // bar is drawn.
  const NSRect line = NSMakeRect(rect.origin.x, rect.origin.y + (rect.size.height - t) / 2, rect.size.width, t);
  TextSystem::current().drawText(cr, *text, *font, *kq_rgbByHexString("FFFEFE"), line, NSTextAlignment::kCenter);
}

NSRect kq_titlebarTextRect(const std::string& title, NSRect bounds) {
  if (title.empty()) return {};
  const NSSize size = TextSystem::current().sizeOfText(*NSString::from(title), *NSFont::systemFontOfSize(13));
  const double width = std::min(size.width, bounds.size.width);
  return NSMakeRect(bounds.origin.x + (bounds.size.width - width) / 2, bounds.origin.y + (bounds.size.height - size.height) / 2,
                    width, size.height);
}

void KQColorTitlebar::setBackgroundColor(NSColorRef color) {
  m_backgroundColor = std::move(color);
  setNeedsDisplay();
}

void KQColorTitlebar::setTitleText(const std::string& text) {
  m_titleText = text;
  setNeedsDisplay();
}

void KQColorTitlebar::drawRect(cairo_t* cr, NSRect dirtyRect) {
  const NSRect b = rectForDrawing(bounds());
  const double x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
  const double r = std::min({kCornerRadius, w / 2, h});
  if (m_backgroundColor)
    cairo_set_source_rgba(cr, m_backgroundColor->red, m_backgroundColor->green, m_backgroundColor->blue,
                          m_backgroundColor->alpha);
  // Rounded at the top, square at the bottom (cairo's y grows downwards).
  cairo_new_path(cr);
  cairo_move_to(cr, x, y + h);
  cairo_line_to(cr, x, y + r);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_line_to(cr, x + w - r, y);
  cairo_arc(cr, x + w - r, y + r, r, 3 * M_PI / 2, 2 * M_PI);
  cairo_line_to(cr, x + w, y + h);
  cairo_close_path(cr);
  cairo_fill(cr);
  kq_drawTitlebarText(cr, m_titleText, rectForDrawing(dirtyRect));
}

void KQImageTitlebar::setBackgroundImag(NSImageRef image) {
  m_backgroundImg = std::move(image);
  setNeedsDisplay();
}

void KQImageTitlebar::setTitleText(const std::string& text) {
  m_titleText = text;
  setNeedsDisplay();
}

void KQImageTitlebar::drawRect(cairo_t* cr, NSRect dirtyRect) {
  if (m_backgroundImg) m_backgroundImg->drawInRect(cr, rectForDrawing(bounds()));
  kq_drawTitlebarText(cr, m_titleText, rectForDrawing(dirtyRect));
}
