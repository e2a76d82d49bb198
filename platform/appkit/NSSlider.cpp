#include "platform/appkit/NSSlider.h"

#include <algorithm>

#include <cairo.h>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"

namespace {
constexpr double kKnob = 12;
}  // namespace

void NSSlider::setMinValue(double value) {
  m_min = value;
  if (m_max < m_min) m_max = m_min;
  setDoubleValue(m_value);
}

void NSSlider::setMaxValue(double value) {
  m_max = value;
  if (m_min > m_max) m_min = m_max;
  setDoubleValue(m_value);
}

void NSSlider::setDoubleValue(double value) {
  // NaN falls to the minimum.
  m_value = value >= m_min ? std::min(value, m_max) : m_min;
  setNeedsDisplay();
}

void NSSlider::setEnabled(bool enabled) {
  m_enabled = enabled;
  setNeedsDisplay();
}

bool NSSlider::sendAction() {
  if (m_action.empty()) return false;
  auto self = shared_from_this();
  return NSApplication::shared()->sendAction(m_action, target(), self);
}

void NSSlider::MoveTo(const NSEvent& event) {
  const NSPoint at = convertPointFromView(event.locationInWindow(), nullptr);
  const double track = std::max(1.0, bounds().size.width - kKnob);
  const double fraction = std::clamp((at.x - kKnob / 2) / track, 0.0, 1.0);
  setDoubleValue(m_min + fraction * (m_max - m_min));
  sendAction();
}

void NSSlider::mouseDown(const NSEvent& event) {
  if (m_enabled) MoveTo(event);
}

void NSSlider::mouseDragged(const NSEvent& event) {
  if (m_enabled) MoveTo(event);
}

void NSSlider::drawRect(cairo_t* cr, NSRect) {
  const NSRect area = rectForDrawing(bounds());
  const double midY = area.origin.y + area.size.height / 2;
  const double span = m_max > m_min ? (m_value - m_min) / (m_max - m_min) : 0;
  const double knobX = area.origin.x + span * std::max(0.0, area.size.width - kKnob);
  const double shade = m_enabled ? 0.45 : 0.75;
  cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
  cairo_rectangle(cr, area.origin.x, midY - 1.5, area.size.width, 3);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, shade, shade, shade);
  cairo_rectangle(cr, area.origin.x, midY - 1.5, knobX - area.origin.x + kKnob / 2, 3);
  cairo_fill(cr);
  cairo_arc(cr, knobX + kKnob / 2, midY, kKnob / 2, 0, 6.283185307179586);
  cairo_fill(cr);
}
