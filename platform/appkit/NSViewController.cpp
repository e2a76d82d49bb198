#include "platform/appkit/NSViewController.h"

std::shared_ptr<NSView> NSViewController::view() {
  if (!m_view) {
    loadView();
    viewDidLoad();
  }
  return m_view;
}

void NSViewController::setView(const std::shared_ptr<NSView>& view) {
  m_view = view;
  if (view) view->setViewController(std::static_pointer_cast<NSViewController>(shared_from_this()));
}

void NSViewController::loadView() { setView(NSView::make()); }

std::shared_ptr<NSResponder> NSViewController::nextResponder() const {
  if (m_view)
    if (auto parent = m_view->superview()) return parent;
  return NSResponder::nextResponder();
}
