/*
 * Moves the view with the pointer: a press records the grabbed point, and drag events shift the
 * frame to keep that point under the pointer. Entry and exit events come from the tracking area
 * installed here. They switch the window's own background dragging off and on, so the two kinds of
 * drag do not compete.
 */
#include "ui/foundation/widgets/KQDraggableView.h"

#include "platform/appkit/NSWindow.h"

void KQDraggableView::updateTrackingAreas() {
  NSView::updateTrackingAreas();
  // Loops over a copy, so removing an area cannot disturb the iteration.
  for (const auto& area : std::vector(trackingAreas())) removeTrackingArea(area.get());
  addTrackingArea(std::make_shared<NSTrackingArea>(
      bounds(), NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved | NSTrackingActiveInKeyWindow | NSTrackingActiveAlways,
      std::static_pointer_cast<NSResponder>(shared_from_this()), nullptr));
}

void KQDraggableView::mouseEntered(const NSEvent& event) {
  NSView::mouseEntered(event);
  if (auto w = window(); w && w->isMovableByWindowBackground()) w->setMovableByWindowBackground(false);
}

void KQDraggableView::mouseExited(const NSEvent& event) {
  NSView::mouseExited(event);
  if (auto w = window(); w && !w->isMovableByWindowBackground()) w->setMovableByWindowBackground(true);
}

void KQDraggableView::mouseDown(const NSEvent& event) {
  m_draggedPoint = convertPointFromView(event.locationInWindow(), nullptr);
}

void KQDraggableView::mouseUp(const NSEvent&) { m_draggedPoint = {}; }

void KQDraggableView::mouseDragged(const NSEvent& event) {
  const NSPoint p = convertPointFromView(event.locationInWindow(), nullptr);
  const NSRect f = frame();
  // The point is measured in the moving view, so the difference is the shift since the last frame
  // change, not since the press. Grabbed at x = 10 and now at 15, the view moves by 5 and the
  // pointer reads 10 again.
  setFrame({{f.origin.x + p.x - m_draggedPoint.x, f.origin.y + p.y - m_draggedPoint.y}, f.size});
  auto parent = superview();
  // Without a superview the unclamped position stands.
  if (!parent) return;
  const NSRect g = frame();
  const NSRect s = parent->frame();
  double x = g.origin.x < 0 ? 0 : g.origin.x;
  double y = g.origin.y < 0 ? 0 : g.origin.y;
  // The far edges win over the near ones: a view wider than its superview ends left of 0.
  if (g.maxX() > s.maxX()) x = s.maxX() - g.size.width;
  if (g.maxY() > s.maxY()) y = s.maxY() - g.size.height;
  setFrame({{x, y}, g.size});
}
