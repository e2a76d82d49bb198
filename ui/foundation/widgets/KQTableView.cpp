#include "ui/foundation/widgets/KQTableView.h"

#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSWindow.h"
#include "ui/foundation/support/ColorConversion.h"

namespace {
NSPoint ListPoint(const NSView& list, const NSEvent& event) {
  return list.convertPointFromView(event.locationInWindow(), nullptr);
}
bool ControlHeld(const NSEvent& event) { return event.modifierFlags() & NSEventModifierFlagControl; }
}  // namespace

void KQTableView::mouseDown(const NSEvent& event) {
  NSTableView::mouseDown(event);
  if (auto win = window()) win->makeFirstResponder(std::static_pointer_cast<NSResponder>(shared_from_this()));
  if (!ControlHeld(event)) return;
  const long row = rowAtPoint(ListPoint(*this, event));
  if (row == -1) return;
  if (auto d = kqTableViewDelegate()) d->menuWhenRClickedInRow(*this, row);
}

std::shared_ptr<NSMenu> KQTableView::menuForEvent(const NSEvent& event) {
  NSTableView::menuForEvent(event);
  const long row = rowAtPoint(ListPoint(*this, event));
  if (row != -1 && event.type() == NSEventType::kRightMouseDown)
    if (auto d = kqTableViewDelegate()) d->menuWhenRClickedInRow(*this, row);
  return nullptr;
}

void KQOutlineView::mouseDown(const NSEvent& event) {
  NSOutlineView::mouseDown(event);
  if (auto win = window()) win->makeFirstResponder(std::static_pointer_cast<NSResponder>(shared_from_this()));
  const NSPoint point = ListPoint(*this, event);
  const long row = rowAtPoint(point);
  if (row < 0) return;
  auto d = kqOutlineViewDelegate();
  if (!d) return;
  if (ControlHeld(event))
    d->menuWhenRClickedInRow(*this, row, point);
  else if (event.type() == NSEventType::kLeftMouseDown)
    d->outlineViewLeftClick(*this, row);
}

std::shared_ptr<NSMenu> KQOutlineView::menuForEvent(const NSEvent& event) {
  NSOutlineView::menuForEvent(event);
  const NSPoint point = ListPoint(*this, event);
  const long row = rowAtPoint(point);
  if (row != -1 && event.type() == NSEventType::kRightMouseDown)
    if (auto d = kqOutlineViewDelegate()) d->menuWhenRClickedInRow(*this, row, point);
  return nullptr;
}

void KQTableRowView::drawSelectionInRect(cairo_t* cr, NSRect) {
  if (selectionHighlightStyle() == NSTableViewSelectionHighlightStyle::kNone) return;
  const NSColorRef fill = m_color ? m_color : kq_rgbByHexString("f3f6fb");
  NSRectFillUsingOperation(cr, rectForDrawing(bounds()), *fill, NSCompositingOperation::kSourceOver);
}
