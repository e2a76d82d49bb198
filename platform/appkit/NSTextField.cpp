#include "platform/appkit/NSTextField.h"

std::shared_ptr<NSTextField> NSTextField::make(NSRect frame) { return std::make_shared<NSTextField>(frame); }

NSTextField::NSTextField(NSRect frame)
    : NSView(frame),
      m_text(NSString::from("")),
      m_font(NSFont::systemFontOfSize(13)),
      m_textColor(NSColor::blackColor()),
      m_backgroundColor(NSColor::whiteColor()) {}

void NSTextField::setStringValue(const std::string& text) {
  m_text = NSString::from(text);
  setNeedsDisplay();
}

void NSTextField::setFont(NSFontRef font) {
  if (font) m_font = std::move(font);
  setNeedsDisplay();
}

void NSTextField::setTextColor(NSColorRef color) {
  if (color) m_textColor = std::move(color);
  setNeedsDisplay();
}

void NSTextField::setBackgroundColor(NSColorRef color) {
  m_backgroundColor = std::move(color);
  setNeedsDisplay();
}

void NSTextField::setAlignment(NSTextAlignment alignment) {
  m_alignment = alignment;
  setNeedsDisplay();
}

NSSize NSTextField::cellSize() const {
  const NSSize text = TextSystem::current().sizeOfText(*m_text, *m_font);
  return {text.width + 2 * kHorizontalInset, text.height};
}

void NSTextField::sizeToFit() { setFrameSize(cellSize()); }

void NSTextField::drawRect(cairo_t* cr, NSRect) {
  const NSRect area = rectForDrawing(bounds());
  if (m_drawsBackground && m_backgroundColor) {
    cairo_set_source_rgba(cr, m_backgroundColor->red, m_backgroundColor->green, m_backgroundColor->blue,
                          m_backgroundColor->alpha);
    cairo_rectangle(cr, area.origin.x, area.origin.y, area.size.width, area.size.height);
    cairo_fill(cr);
  }
  if (m_text->length() == 0) return;
  const NSRect textRect = NSMakeRect(area.origin.x + kHorizontalInset, area.origin.y,
                                     area.size.width - 2 * kHorizontalInset, area.size.height);
  TextSystem::current().drawText(cr, *m_text, *m_font, *m_textColor, textRect, m_alignment);
}
