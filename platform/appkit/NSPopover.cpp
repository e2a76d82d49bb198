#include "platform/appkit/NSPopover.h"

void NSPopover::showRelativeToRect(NSRect rect, const std::shared_ptr<NSView>& view) {
  if (!m_controller || m_shown) return;
  auto content = m_controller->view();
  const NSSize size = content->frame().size;
  NSPoint at{0, 0};
  if (view) {
    const NSRect inWindow = view->convertRectToView(rect, nullptr);
    if (auto host = view->window()) {
      const NSRect onScreen = host->convertRectToScreen(inWindow);
      at = {onScreen.origin.x + (onScreen.size.width - size.width) / 2, onScreen.origin.y - size.height};
    }
  }
  if (!m_window) {
    m_window = std::make_shared<NSWindow>(NSRect{at, size});
    m_window->initPopoverWithContentRect({at, size});
  }
  m_window->setFrame({at, size});
  m_window->setContentView(content);
  m_shown = true;
  m_window->makeKeyAndOrderFront();
}

void NSPopover::close() {
  if (!m_shown) return;
  m_shown = false;
  m_window->orderOut();
  m_window->setContentView(nullptr);
}
