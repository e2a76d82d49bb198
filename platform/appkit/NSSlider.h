#pragma once
// A horizontal slider over a range of doubles: a press or drag moves the knob to the
// pointer and sends the action to the target (through the application, the slider as
// sender) after every move. Values are kept within the range.
// Leaves out: vertical and circular sliders, tick marks, the keyboard.
// Threads: main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSView.h"

class NSSlider : public NSView {
 public:
  static std::shared_ptr<NSSlider> make(NSRect frame = {}) { return std::make_shared<NSSlider>(frame); }
  using NSView::NSView;

  double minValue() const { return m_min; }
  double maxValue() const { return m_max; }
  void setMinValue(double value);
  void setMaxValue(double value);
  double doubleValue() const { return m_value; }
  void setDoubleValue(double value);
  // Truncated towards zero.
  int intValue() const { return int(m_value); }
  long integerValue() const { return long(m_value); }
  void setIntegerValue(long value) { setDoubleValue(double(value)); }
  bool isEnabled() const { return m_enabled; }
  void setEnabled(bool enabled);

  std::shared_ptr<NSResponder> target() const { return m_target.lock(); }
  void setTarget(const std::shared_ptr<NSResponder>& target) { m_target = target; }
  const std::string& action() const { return m_action; }
  void setAction(const std::string& action) { m_action = action; }
  bool sendAction();

  void mouseDown(const NSEvent& event) override;
  void mouseDragged(const NSEvent& event) override;
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  bool mouseDownCanMoveWindow() const override { return false; }

 private:
  void MoveTo(const NSEvent& event);

  double m_min = 0, m_max = 1, m_value = 0;
  bool m_enabled = true;
  std::weak_ptr<NSResponder> m_target;
  std::string m_action;
};
using NSSliderRef = std::shared_ptr<NSSlider>;
