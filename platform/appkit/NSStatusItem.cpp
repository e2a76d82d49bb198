#include "platform/appkit/NSStatusItem.h"

#include <algorithm>

#include "platform/appkit/NSApplication.h"

bool NSStatusItem::performClick() {
  if (action.empty()) return false;
  auto app = NSApplication::shared();
  if (!app) return false;
  return app->sendAction(action, target.lock(), shared_from_this());
}

NSStatusBar& NSStatusBar::systemStatusBar() {
  static NSStatusBar bar;
  return bar;
}

std::shared_ptr<NSStatusItem> NSStatusBar::statusItemWithLength(double length) {
  auto item = std::make_shared<NSStatusItem>();
  item->length = length;
  m_items.push_back(item);
  if (m_observer) m_observer(item);
  return item;
}

void NSStatusBar::removeStatusItem(const std::shared_ptr<NSStatusItem>& item) {
  m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
}

void NSStatusBar::setItemObserver(ItemObserver observer) {
  m_observer = std::move(observer);
  if (!m_observer) return;
  for (const auto& item : m_items) m_observer(item);
}
