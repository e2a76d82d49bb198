/*
 * Turns presses on rows into delegate calls. The press point is converted from window to outline
 * coordinates and mapped to a row, which is reported from mouseDown for left and Control presses
 * and from menuForEvent for right presses.
 */
#include "ui/foundation/widgets/KQOutlineView.h"

#include "platform/appkit/NSWindow.h"

namespace {
NSPoint OutlineClickPoint(const NSView& list, const NSEvent& event) {
  return list.convertPointFromView(event.locationInWindow(), nullptr);
}
bool OutlineControlHeld(const NSEvent& event) { return event.modifierFlags() & NSEventModifierFlagControl; }
}  // namespace

void KQOutlineView::mouseDown(const NSEvent& event) {
  NSOutlineView::mouseDown(event);
  if (auto win = window()) win->makeFirstResponder(std::static_pointer_cast<NSResponder>(shared_from_this()));
  const NSPoint point = OutlineClickPoint(*this, event);
  const long row = rowAtPoint(point);
  if (row < 0) return;
  auto d = kqOutlineViewDelegate();
  if (!d) return;
  // Tested first because a Control press can also have the left-button type.
  if (OutlineControlHeld(event))
    d->menuWhenRClickedInRow(*this, row, point);
  else if (event.type() == NSEventType::kLeftMouseDown)
    d->outlineViewLeftClick(*this, row);
}

std::shared_ptr<NSMenu> KQOutlineView::menuForEvent(const NSEvent& event) {
  NSOutlineView::menuForEvent(event);
  const NSPoint point = OutlineClickPoint(*this, event);
  const long row = rowAtPoint(point);
  // The type test keeps a Control press, which mouseDown reports, from being reported twice.
  if (row != -1 && event.type() == NSEventType::kRightMouseDown)
    if (auto d = kqOutlineViewDelegate()) d->menuWhenRClickedInRow(*this, row, point);
  return nullptr;
}
