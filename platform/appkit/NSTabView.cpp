#include "platform/appkit/NSTabView.h"

void NSTabView::addTabViewItem(const std::shared_ptr<NSTabViewItem>& item) {
  if (!item) return;
  m_items.push_back(item);
  if (!m_selected) Show(item);
}

void NSTabView::selectTabViewItemWithIdentifier(const std::string& identifier) {
  for (const auto& item : m_items)
    if (item->identifier == identifier) return Show(item);
}

void NSTabView::setFrame(NSRect frame) {
  NSView::setFrame(frame);
  if (m_selected && m_selected->view) m_selected->view->setFrame(bounds());
}

void NSTabView::Show(const std::shared_ptr<NSTabViewItem>& item) {
  if (m_selected == item) return;
  if (m_selected && m_selected->view) m_selected->view->removeFromSuperview();
  m_selected = item;
  if (!item->view) return;
  item->view->setFrame(bounds());
  addSubview(item->view);
}
