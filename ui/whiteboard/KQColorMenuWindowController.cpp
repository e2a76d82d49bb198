/*
 * Builds the colour view when the window loads and links its callback to the controller's own.
 */
#include "ui/whiteboard/KQColorMenuWindowController.h"

std::shared_ptr<KQColorMenuWindowController> KQColorMenuWindowController::make() {
  return std::make_shared<KQColorMenuWindowController>();
}

void KQColorMenuWindowController::setupUI() {
  auto content = window()->contentView();
  m_colorMenuView = KQColorMenuView::make(content->bounds());
  m_colorMenuView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  content->addSubview(m_colorMenuView);
  // Weak, because the controller owns the view and the view owns this callback; a strong capture
  // would keep both alive for good.
  std::weak_ptr<KQColorMenuWindowController> weak = std::static_pointer_cast<KQColorMenuWindowController>(shared_from_this());
  m_colorMenuView->colorMenuCallback = [weak](long colorID) {
    auto self = weak.lock();
    if (!self) return;
    self->closeMenu();
    if (self->colorMenuCallback) self->colorMenuCallback(static_cast<uint32_t>(colorID));
  };
}
