#pragma once
// A segmented control as a model: segments with a label and a width (0: an equal share
// of what the fixed ones leave), one selected segment at most (select-one tracking), and
// a target and action sent when a click selects a segment. Drawn as a row of bordered
// boxes with centred labels, the selected one darker.
// Leaves out: images, menus, tool tips and enabled flags per segment, the other
// tracking modes, segment styles.
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSView.h"

class NSSegmentedControl : public NSView {
 public:
  static std::shared_ptr<NSSegmentedControl> make(NSRect frame = {});
  using NSView::NSView;

  long segmentCount() const { return long(m_segments.size()); }
  // Keeps the first segments; new ones come unlabelled and of automatic width.
  void setSegmentCount(long count);
  // Calls with a segment out of range do nothing (or answer "" and 0).
  void setLabel(const std::string& label, long segment);
  std::string labelForSegment(long segment) const;
  void setWidth(double width, long segment);
  double widthForSegment(long segment) const;
  // -1 when none is selected; an index out of range selects nothing.
  long selectedSegment() const { return m_selected; }
  void setSelectedSegment(long segment);
  bool isSelectedForSegment(long segment) const { return segment >= 0 && segment == m_selected; }
  // The segment's rectangle in this view's coordinates.
  NSRect rectForSegment(long segment) const;

  std::shared_ptr<NSResponder> target() const { return m_target.lock(); }
  void setTarget(const std::shared_ptr<NSResponder>& target) { m_target = target; }
  const std::string& action() const { return m_action; }
  void setAction(const std::string& action) { m_action = action; }

  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void mouseDown(const NSEvent& event) override;
  bool mouseDownCanMoveWindow() const override { return false; }

 private:
  struct Segment {
    std::string label;
    double width = 0;
  };
  std::vector<Segment> m_segments;
  long m_selected = -1;
  std::weak_ptr<NSResponder> m_target;
  std::string m_action;
};
