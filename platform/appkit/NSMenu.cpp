#include "platform/appkit/NSMenu.h"

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSRunLoop.h"

namespace {
std::weak_ptr<NSMenu>& ShownMenu() {
  static std::weak_ptr<NSMenu> shown;
  return shown;
}
}  // namespace

std::shared_ptr<NSMenuItem> NSMenuItem::make(const std::string& title, const std::string& action) {
  auto item = std::make_shared<NSMenuItem>();
  item->m_title = title;
  item->m_action = action;
  return item;
}

std::shared_ptr<NSMenu> NSMenu::make(const std::string& title) { return std::make_shared<NSMenu>(title); }

NSMenuItemRef NSMenu::itemAtIndex(long index) const {
  return index >= 0 && index < numberOfItems() ? m_items[size_t(index)] : nullptr;
}

void NSMenu::insertItem(const NSMenuItemRef& item, long index) {
  if (!item) return;
  item->m_menu = std::static_pointer_cast<NSMenu>(shared_from_this());
  if (index < 0 || index > numberOfItems()) index = numberOfItems();
  m_items.insert(m_items.begin() + index, item);
}

void NSMenu::removeAllItems() {
  for (const auto& item : m_items) item->m_menu.reset();
  m_items.clear();
}

void NSMenu::performActionForItemAtIndex(long index) {
  auto item = itemAtIndex(index);
  if (!item || item->action().empty()) return;
  NSApplication::shared()->sendAction(item->action(), item->target(), item);
}

std::shared_ptr<NSMenu> NSMenu::shownContextMenu() { return ShownMenu().lock(); }

void NSMenu::chooseItemAtIndex(long index) {
  if (!m_tracking) return;
  m_chosen = index;
  m_tracking = false;
}

void NSMenu::cancelTracking() {
  m_chosen = -1;
  m_tracking = false;
}

void NSMenu::popUpContextMenu(const std::shared_ptr<NSMenu>& menu, const NSEvent&, const std::shared_ptr<NSView>&) {
  if (!menu || menu->m_tracking) return;
  const auto previous = ShownMenu();
  ShownMenu() = menu;
  menu->m_tracking = true;
  menu->m_chosen = -1;
  // A press anywhere closes the menu and goes no further, as a click beside a menu does.
  std::weak_ptr<NSMenu> weak = menu;
  Id monitor = NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown | NSEventMaskOtherMouseDown,
      [weak](const std::shared_ptr<NSEvent>&) -> std::shared_ptr<NSEvent> {
        if (auto m = weak.lock()) m->cancelTracking();
        return nullptr;
      });
  NSRunLoop::runNestedUntil([&] { return !menu->m_tracking; }, NSApplication::kDistantFuture);
  menu->m_tracking = false;
  NSEvent::removeMonitor(monitor);
  ShownMenu() = previous;
  if (menu->m_chosen >= 0) menu->performActionForItemAtIndex(menu->m_chosen);
}
