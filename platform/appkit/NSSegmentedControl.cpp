/*
 * Lays segments out side by side, draws them and turns a click into a selection and an action.
 * Drawing and hit testing both use rectForSegment, so what is clicked is what is seen. m_selected
 * is a valid index or -1 for none, and each setter here asks for a redraw after a change.
 */
#include "platform/appkit/NSSegmentedControl.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/TextSystem.h"

std::shared_ptr<NSSegmentedControl> NSSegmentedControl::make(NSRect frame) {
  return std::make_shared<NSSegmentedControl>(frame);
}

void NSSegmentedControl::setSegmentCount(long count) {
  // A negative count becomes zero. Segments that remain keep their labels and widths, and a
  // selection that was cut off is cleared.
  m_segments.resize(size_t(std::max(0L, count)));
  if (m_selected >= segmentCount()) m_selected = -1;
  setNeedsDisplay();
}

void NSSegmentedControl::setLabel(const std::string& label, long segment) {
  if (segment < 0 || segment >= segmentCount()) return;
  m_segments[size_t(segment)].label = label;
  setNeedsDisplay();
}

std::string NSSegmentedControl::labelForSegment(long segment) const {
  return segment >= 0 && segment < segmentCount() ? m_segments[size_t(segment)].label : "";
}

void NSSegmentedControl::setWidth(double width, long segment) {
  // Zero is accepted and makes the width automatic again; negative widths are ignored.
  if (segment < 0 || segment >= segmentCount() || width < 0) return;
  m_segments[size_t(segment)].width = width;
  setNeedsDisplay();
}

double NSSegmentedControl::widthForSegment(long segment) const {
  return segment >= 0 && segment < segmentCount() ? m_segments[size_t(segment)].width : 0;
}

void NSSegmentedControl::setSelectedSegment(long segment) {
  // An index out of range clears the selection. No action is sent from here, only from a click.
  m_selected = segment >= 0 && segment < segmentCount() ? segment : -1;
  setNeedsDisplay();
}

NSRect NSSegmentedControl::rectForSegment(long segment) const {
  if (segment < 0 || segment >= segmentCount()) return {};
  double fixed = 0;
  int automatic = 0;
  for (const auto& s : m_segments) s.width > 0 ? void(fixed += s.width) : void(++automatic);
  // Segments without a width share what the fixed ones leave: in 300 with widths 120, 0 and 0 each
  // gets 90, and the last starts at 210. Fixed widths that use up the space leave the others zero
  // wide.
  const double share = automatic ? std::max(0.0, bounds().size.width - fixed) / automatic : 0;
  double x = 0;
  for (long i = 0; i < segment; ++i) x += m_segments[size_t(i)].width > 0 ? m_segments[size_t(i)].width : share;
  const double w = m_segments[size_t(segment)].width > 0 ? m_segments[size_t(segment)].width : share;
  return NSMakeRect(x, 0, w, bounds().size.height);
}

void NSSegmentedControl::drawRect(cairo_t* cr, NSRect) {
  const auto font = NSFont::systemFontOfSize(NSFont::systemFontSize());
  for (long i = 0; i < segmentCount(); ++i) {
    const NSRect r = rectForDrawing(rectForSegment(i));
    const double shade = i == m_selected ? 0.78 : 0.96;
    cairo_set_source_rgb(cr, shade, shade, shade);
    // The half-unit inset centres the 1 wide outline on whole units, so it stays sharp at a scale
    // of one.
    cairo_rectangle(cr, r.origin.x + 0.5, r.origin.y + 0.5, r.size.width - 1, r.size.height - 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const auto text = NSString::from(m_segments[size_t(i)].label);
    const NSSize size = TextSystem::current().sizeOfText(*text, *font);
    TextSystem::current().drawText(cr, *text, *font, *NSColor::blackColor(),
                                   NSMakeRect(r.origin.x, r.origin.y + (r.size.height - size.height) / 2,
                                              r.size.width, size.height),
                                   NSTextAlignment::kCenter);
  }
}

void NSSegmentedControl::mouseDown(const NSEvent& event) {
  const NSPoint p = convertPointFromView(event.locationInWindow(), nullptr);
  for (long i = 0; i < segmentCount(); ++i) {
    if (!rectForSegment(i).contains(p)) continue;
    // Selected before the action is sent, so its receiver reads the new segment. A click on the
    // segment already selected sends the action again.
    setSelectedSegment(i);
    if (!m_action.empty()) NSApplication::shared()->sendAction(m_action, target(), shared_from_this());
    return;
  }
}
