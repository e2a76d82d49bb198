#pragma once
// A view the user drags inside its superview, kept within the superview's frame. While
// the pointer is over it the window is not movable by its background, so a drag moves
// the view and not the window; leaving it makes the window movable again.
// Main thread only.
#include <memory>

#include "platform/appkit/NSView.h"

class KQDraggableView : public NSView {
 public:
  static std::shared_ptr<KQDraggableView> make(NSRect frame = {}) { return std::make_shared<KQDraggableView>(frame); }
  using NSView::NSView;

  // Where the current press started, in this view's coordinates; (0, 0) between presses.
  NSPoint draggedPoint() const { return m_draggedPoint; }
  void setDraggedPoint(NSPoint point) { m_draggedPoint = point; }

  void updateTrackingAreas() override;
  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;
  void mouseDown(const NSEvent& event) override;
  void mouseUp(const NSEvent& event) override;
  void mouseMoved(const NSEvent&) override {}
  void mouseDragged(const NSEvent& event) override;

 private:
  NSPoint m_draggedPoint;
};
