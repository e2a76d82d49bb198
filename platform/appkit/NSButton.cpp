/*
 * Draws a button and turns mouse and key input into an action. The look lives in the cell: the
 * button's setters pass values on to it and ask for a redraw, and drawRect hands over to it,
 * except for switch and radio types, which DrawSwitch paints. A mouse click, performClick and a
 * key equivalent all end in Clicked, which updates the state and then sends the action. m_tracking
 * links a mouse down to its up.
 */
#include "platform/appkit/NSButton.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/TextSystem.h"

NSImageRef NSButtonCell::shownImage() const {
  // The on state of a toggle comes before highlighting. Without an alternate image both cases fall
  // back to the plain one, which may be null; drawWithFrame then skips the image.
  if (m_alternateForState && m_alternateImage) return m_alternateImage;
  if (m_highlighted && (m_highlightsBy & NSContentsCellMask) && m_alternateImage) return m_alternateImage;
  return m_image;
}

void NSButtonCell::drawWithFrame(cairo_t* cr, NSRect frame, NSView& controlView) {
  drawBezelWithFrame(cr, frame, controlView);
  if (auto image = shownImage()) drawImage(cr, image, frame, controlView);
  if (!m_title.empty()) drawTitle(cr, m_title, frame, controlView);
}

void NSButtonCell::drawBezelWithFrame(cairo_t* cr, NSRect frame, NSView&) {
  if (!m_bordered) return;
  const double shade = m_highlighted ? 0.78 : 0.96;
  cairo_set_source_rgb(cr, shade, shade, shade);
  // The half-unit inset keeps the one-unit outline inside the frame: for a width of 100 from 0 the
  // path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
  cairo_rectangle(cr, frame.origin.x + 0.5, frame.origin.y + 0.5, frame.size.width - 1, frame.size.height - 1);
  // Keeps the path, as the stroke below outlines the same rectangle.
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void NSButtonCell::drawImage(cairo_t* cr, const NSImageRef& image, NSRect frame, NSView&) {
  if (m_imageScaling == NSImageScaling::kAxesIndependently) return image->drawInRect(cr, frame);
  // Centred, at its own size or smaller.
  const NSSize s = image->size();
  // The 1.0 stops enlargement. A 40 by 20 image in a 20 by 20 frame gets min(1, 0.5, 1) = 0.5, so
  // it is drawn 20 by 10, 5 below the top.
  const double scale = std::min({1.0, frame.size.width / s.width, frame.size.height / s.height});
  const double w = s.width * scale, h = s.height * scale;
  image->drawInRect(cr, NSMakeRect(frame.origin.x + (frame.size.width - w) / 2,
                                   frame.origin.y + (frame.size.height - h) / 2, w, h));
}

NSRect NSButtonCell::drawTitle(cairo_t* cr, const std::string& title, NSRect frame, NSView&) {
  const auto text = NSString::from(title);
  const auto font = m_font ? m_font : NSFont::systemFontOfSize(13);
  // A title colour that was set wins over the disabled grey too.
  const auto color = m_titleColor ? m_titleColor : (m_enabled ? NSColor::blackColor() : NSColor::colorWithRGBA(0.5, 0.5, 0.5, 1));
  const NSSize size = TextSystem::current().sizeOfText(*text, *font);
  const NSRect line = NSMakeRect(frame.origin.x, frame.origin.y + (frame.size.height - size.height) / 2,
                                 frame.size.width, size.height);
  TextSystem::current().drawText(cr, *text, *font, *color, line, NSTextAlignment::kCenter);
  // This is the full width of the frame at the height of the text, not the width of the glyphs.
  return line;
}

std::shared_ptr<NSButton> NSButton::make(NSRect frame) { return std::make_shared<NSButton>(frame); }

NSButton::NSButton(NSRect frame) : NSView(frame), m_cell(std::make_shared<NSButtonCell>()) {
  m_cell->setFont(NSFont::systemFontOfSize(13));
}

void NSButton::setCell(NSButtonCellRef cell) {
  // A null cell is ignored, so m_cell is never null; the forwarding methods use it unchecked.
  if (!cell) return;
  m_cell = std::move(cell);
  setNeedsDisplay();
}

void NSButton::setTitle(const std::string& title) {
  m_cell->setTitle(title);
  // Removes a colour left by setAttributedTitle, so a plain title goes back to the default
  // colours.
  m_cell->setTitleColor(nullptr);
  setNeedsDisplay();
}

void NSButton::setAttributedTitle(const std::string& title, NSColorRef color) {
  m_cell->setTitle(title);
  m_cell->setTitleColor(std::move(color));
  setNeedsDisplay();
}

void NSButton::setFont(NSFontRef font) {
  m_cell->setFont(std::move(font));
  setNeedsDisplay();
}

void NSButton::setImage(NSImageRef image) {
  m_cell->setImage(std::move(image));
  setNeedsDisplay();
}

void NSButton::setAlternateImage(NSImageRef image) {
  m_cell->setAlternateImage(std::move(image));
  setNeedsDisplay();
}

void NSButton::setImageScaling(NSImageScaling scaling) {
  m_cell->setImageScaling(scaling);
  setNeedsDisplay();
}

void NSButton::setEnabled(bool enabled) {
  m_cell->setEnabled(enabled);
  setNeedsDisplay();
}

void NSButton::setBordered(bool bordered) {
  m_cell->setBordered(bordered);
  setNeedsDisplay();
}

void NSButton::highlight(bool on) {
  // Only switching on is refused. Switching off still passes, so a highlight can be cleared after
  // the cell's mask has changed.
  if (on && m_cell->highlightsBy() == NSNoCellMask) return;
  if (m_cell->isHighlighted() == on) return;
  m_cell->setHighlighted(on);
  setNeedsDisplay();
}

bool NSButton::sendAction() {
  if (m_action.empty()) return false;
  // Holds the button alive while the action runs, even if the action drops the last other
  // reference. The button must already be owned by a shared_ptr, as one from make is. A target
  // that has been destroyed is passed as null.
  auto self = shared_from_this();
  return NSApplication::shared()->sendAction(m_action, target(), self);
}

void NSButton::setState(long state) {
  if (m_state == state) return;
  m_state = state;
  m_cell->setShowsAlternateForState(m_type == NSButtonType::kToggle && state == NSControlStateValueOn);
  setNeedsDisplay();
}

void NSButton::setButtonType(NSButtonType type) {
  m_type = type;
  // Worked out again here because setState returns early when the state is unchanged, and a button
  // that is already on may have just become a toggle.
  m_cell->setShowsAlternateForState(type == NSButtonType::kToggle && m_state == NSControlStateValueOn);
  // Going back to another type does not restore the border; that takes a setBordered call.
  if (type == NSButtonType::kSwitch || type == NSButtonType::kRadio) m_cell->setBordered(false);
  setNeedsDisplay();
}

void NSButton::Clicked() {
  if (m_type == NSButtonType::kSwitch) setState(m_state == NSControlStateValueOn ? NSControlStateValueOff : NSControlStateValueOn);
  // On a radio button that is already on this changes nothing, but the action below is still sent.
  if (m_type == NSButtonType::kRadio) setState(NSControlStateValueOn);
  sendAction();
}

void NSButton::performClick() {
  if (!isEnabled()) return;
  highlight(true);
  highlight(false);
  Clicked();
}

bool NSButton::performKeyEquivalent(const NSEvent& event) {
  // Other modifier flags, such as Caps Lock, are masked out and do not stop a match. Shift does
  // count: with an empty mask, Shift and the key together do not press the button.
  constexpr uint64_t kCompared = NSEventModifierFlagCommand | NSEventModifierFlagControl | NSEventModifierFlagOption |
                                 NSEventModifierFlagShift;
  if (m_keyEquivalent.empty() || !isEnabled() || isHidden()) return false;
  if (event.charactersIgnoringModifiers() != m_keyEquivalent || (event.modifierFlags() & kCompared) != m_keyMask)
    return false;
  performClick();
  return true;
}

void NSButton::drawRect(cairo_t* cr, NSRect) {
  if (m_type == NSButtonType::kSwitch || m_type == NSButtonType::kRadio) {
    DrawSwitch(cr);
    return;
  }
  m_cell->drawWithFrame(cr, rectForDrawing(bounds()), *this);
}

void NSButton::DrawSwitch(cairo_t* cr) {
  constexpr double kBox = 14, kGap = 4;
  const NSRect frame = rectForDrawing(bounds());
  const double top = frame.origin.y + (frame.size.height - kBox) / 2;
  const bool on = m_state == NSControlStateValueOn;
  const bool radio = m_type == NSButtonType::kRadio;
  if (on) cairo_set_source_rgb(cr, 0.16, 0.47, 0.95);
  else cairo_set_source_rgb(cr, 1, 1, 1);
  // An arc would join the path left open by what was drawn before.
  cairo_new_path(cr);
  if (radio) cairo_arc(cr, frame.origin.x + kBox / 2, top + kBox / 2, kBox / 2 - 0.5, 0, 2 * M_PI);
  else cairo_rectangle(cr, frame.origin.x + 0.5, top + 0.5, kBox - 1, kBox - 1);
  cairo_fill_preserve(cr);
  // When on, the outline has the colour of the fill; when off, it is grey around white.
  cairo_set_source_rgb(cr, on ? 0.16 : 0.6, on ? 0.47 : 0.6, on ? 0.95 : 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  if (on && radio) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    // The stroke above has emptied the path, so this arc starts clean.
    cairo_arc(cr, frame.origin.x + kBox / 2, top + kBox / 2, 3, 0, 2 * M_PI);
    cairo_fill(cr);
  } else if (on) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2);
    // The tick goes through (3, 7), (6, 10) and (11, 4) within the 14-unit box; y grows downwards,
    // so it dips and then rises.
    cairo_move_to(cr, frame.origin.x + 3, top + 7);
    cairo_line_to(cr, frame.origin.x + 6, top + 10);
    cairo_line_to(cr, frame.origin.x + 11, top + 4);
    cairo_stroke(cr);
  }
  if (title().empty()) return;
  const auto text = NSString::from(title());
  const auto font = m_cell->font() ? m_cell->font() : NSFont::systemFontOfSize(13);
  const auto color = isEnabled() ? NSColor::blackColor() : NSColor::colorWithRGBA(0.5, 0.5, 0.5, 1);
  const NSSize size = TextSystem::current().sizeOfText(*text, *font);
  const double left = frame.origin.x + kBox + kGap;
  // The box and gap take 18 units from the left; in a narrower frame the title's width stops at
  // zero and does not go negative.
  TextSystem::current().drawText(cr, *text, *font, *color,
                                 NSMakeRect(left, frame.origin.y + (frame.size.height - size.height) / 2,
                                            std::max(0.0, frame.size.width - kBox - kGap), size.height),
                                 NSTextAlignment::kLeft);
}

void NSButton::mouseDown(const NSEvent&) {
  if (!isEnabled()) return;
  // Set even if the cell refuses the highlight, so mouseUp goes by this flag and not by the look.
  m_tracking = true;
  highlight(true);
}

void NSButton::mouseUp(const NSEvent& event) {
  if (!m_tracking) return;
  m_tracking = false;
  highlight(false);
  // The null view means the point is in window coordinates. A release outside the bounds ends the
  // press without a click.
  if (bounds().contains(convertPointFromView(event.locationInWindow(), nullptr))) Clicked();
}
