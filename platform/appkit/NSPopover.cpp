/*
 * Places a controller's view in a reusable window next to an anchor rectangle and takes it out
 * again on close. A transient pop-over also installs a mouse-down monitor while shown, which calls
 * close; close and the destructor both remove it.
 */
#include "platform/appkit/NSPopover.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"

NSPopover::~NSPopover() {
  if (m_monitor) NSApplication::shared()->removeMonitor(m_monitor);
}

void NSPopover::showRelativeToRect(NSRect rect, const std::shared_ptr<NSView>& view, NSRectEdge edge) {
  if (!m_controller || m_shown) return;
  auto content = m_controller->view();
  const NSSize size = content->frame().size;
  NSPoint at{0, 0};
  // Without a view, or with one in no window, the content goes to the screen origin.
  if (view) {
    const NSRect inWindow = view->convertRectToView(rect, nullptr);
    if (auto host = view->window()) {
      const NSRect r = host->convertRectToScreen(inWindow);
      // For an anchor at (100, 200) sized 40 × 20 and content of 120 × 80, kMinY gives (60, 120)
      // and kMaxY (60, 220): wider content overhangs both sides equally.
      switch (edge) {
        case NSRectEdge::kMinY: at = {r.origin.x + (r.size.width - size.width) / 2, r.origin.y - size.height}; break;
        case NSRectEdge::kMaxY: at = {r.origin.x + (r.size.width - size.width) / 2, r.origin.y + r.size.height}; break;
        case NSRectEdge::kMinX: at = {r.origin.x - size.width, r.origin.y + (r.size.height - size.height) / 2}; break;
        case NSRectEdge::kMaxX: at = {r.origin.x + r.size.width, r.origin.y + (r.size.height - size.height) / 2}; break;
      }
    }
  }
  if (!m_window) {
    m_window = std::make_shared<NSWindow>(NSRect{at, size});
    m_window->initPopoverWithContentRect({at, size});
  }
  m_edge = edge;
  m_window->setFrame({at, size});
  m_window->setContentView(content);
  m_shown = true;
  m_window->makeKeyAndOrderFront();
  if (m_behavior == NSPopoverBehavior::kTransient) WatchOutsideClicks();
}

void NSPopover::WatchOutsideClicks() {
  if (m_monitor) return;
  // A weak reference, so that the monitor does not keep the pop-over alive and the destructor can
  // still run.
  std::weak_ptr<NSPopover> weak = std::static_pointer_cast<NSPopover>(shared_from_this());
  const uint64_t downs = NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown | NSEventMaskOtherMouseDown;
  m_monitor = NSEvent::addLocalMonitorForEventsMatchingMask(downs, [weak](const std::shared_ptr<NSEvent>& event) {
    auto self = weak.lock();
    if (self && self->m_shown && (!event || event->window() != self->m_window)) self->close();
    // The event is passed on even when it closed the pop-over, so the click still reaches what it
    // hit.
    return event;
  });
}

void NSPopover::close() {
  if (m_monitor) {
    NSApplication::shared()->removeMonitor(m_monitor);
    m_monitor = nullptr;
  }
  if (!m_shown) return;
  m_shown = false;
  m_window->orderOut();
  m_window->setContentView(nullptr);
}
