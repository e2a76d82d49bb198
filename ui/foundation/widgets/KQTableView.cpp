/*
 * Routes two gestures to one delegate call: mouseDown handles the Control-click and menuForEvent
 * the right press. Both turn the window position into a row first and drop clicks that hit none.
 */
#include "ui/foundation/widgets/KQTableView.h"

#include "platform/appkit/NSWindow.h"

namespace {
NSPoint TableClickPoint(const NSView& list, const NSEvent& event) {
  return list.convertPointFromView(event.locationInWindow(), nullptr);
}
bool TableControlHeld(const NSEvent& event) { return event.modifierFlags() & NSEventModifierFlagControl; }
}  // namespace

void KQTableView::mouseDown(const NSEvent& event) {
  NSTableView::mouseDown(event);
  if (auto win = window()) win->makeFirstResponder(std::static_pointer_cast<NSResponder>(shared_from_this()));
  if (!TableControlHeld(event)) return;
  const long row = rowAtPoint(TableClickPoint(*this, event));
  if (row == -1) return;
  if (auto d = kqTableViewDelegate()) d->menuWhenRClickedInRow(*this, row);
}

std::shared_ptr<NSMenu> KQTableView::menuForEvent(const NSEvent& event) {
  NSTableView::menuForEvent(event);
  const long row = rowAtPoint(TableClickPoint(*this, event));
  // A Control-click is a left press that mouseDown already reports; the type test keeps it from
  // reaching the delegate twice.
  if (row != -1 && event.type() == NSEventType::kRightMouseDown)
    if (auto d = kqTableViewDelegate()) d->menuWhenRClickedInRow(*this, row);
  return nullptr;
}
