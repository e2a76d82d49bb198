#include "platform/appkit/NSMenu.h"

#include <cctype>

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSRunLoop.h"

namespace {
std::weak_ptr<NSMenu>& ShownMenu() {
  static std::weak_ptr<NSMenu> shown;
  return shown;
}

// What the menu bar draws changed: the key window draws its strip again.
void MenuChanged() { NSApplication::shared()->mainMenuChanged(); }

// The key as the item names it: a letter key ignores Shift and case.
std::string LowerKey(const std::string& key) {
  std::string lower = key;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

constexpr uint64_t kKeyEquivalentFlags =
    NSEventModifierFlagCommand | NSEventModifierFlagControl | NSEventModifierFlagOption | NSEventModifierFlagShift;
}  // namespace

void NSMenuItem::setHidden(bool hidden) {
  if (m_hidden == hidden) return;
  m_hidden = hidden;
  MenuChanged();
}

void NSMenuItem::setSubmenu(const std::shared_ptr<NSMenu>& submenu) {
  m_submenu = submenu;
  if (m_submenu && m_title.empty()) m_title = m_submenu->title();
  MenuChanged();
}

void NSMenu::setTitle(const std::string& title) {
  m_title = title;
  MenuChanged();
}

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
  MenuChanged();
}

void NSMenu::removeAllItems() {
  for (const auto& item : m_items) item->m_menu.reset();
  m_items.clear();
  MenuChanged();
}

void NSMenu::removeItemAtIndex(long index) {
  if (index < 0 || index >= numberOfItems()) return;
  m_items[size_t(index)]->m_menu.reset();
  m_items.erase(m_items.begin() + index);
  MenuChanged();
}

void NSMenu::removeItem(const NSMenuItemRef& item) {
  for (long i = 0; i < numberOfItems(); ++i)
    if (m_items[size_t(i)] == item) return removeItemAtIndex(i);
}

NSMenuItemRef NSMenu::itemWithTag(long tag) const { return itemAtIndex(indexOfItemWithTag(tag)); }

long NSMenu::indexOfItemWithTag(long tag) const {
  for (long i = 0; i < numberOfItems(); ++i)
    if (m_items[size_t(i)]->tag() == tag) return i;
  return -1;
}

bool NSMenu::performActionForItemAtIndex(long index) {
  auto item = itemAtIndex(index);
  if (!item || item->action().empty() || item->isHidden() || !item->isEnabled()) return false;
  // No target: the key window's first responder and its chain, or nobody.
  return NSApplication::shared()->sendAction(item->action(), item->target(), item);
}

bool NSMenu::performKeyEquivalent(const NSEvent& event) {
  const std::string key = LowerKey(event.charactersIgnoringModifiers());
  if (key.empty()) return false;
  const uint64_t flags = event.modifierFlags() & kKeyEquivalentFlags;
  // A copy: an action may change the menu.
  const auto items = m_items;
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    if (item->isHidden() || !item->isEnabled()) continue;
    if (auto sub = item->submenu()) {
      if (sub->performKeyEquivalent(event)) return true;
      continue;
    }
    if (item->keyEquivalent().empty() || LowerKey(item->keyEquivalent()) != key) continue;
    if ((item->keyEquivalentModifierMask() & kKeyEquivalentFlags) != (flags & ~uint64_t(NSEventModifierFlagShift)) &&
        (item->keyEquivalentModifierMask() & kKeyEquivalentFlags) != flags)
      continue;
    if (item->action().empty()) return true;
    NSApplication::shared()->sendAction(item->action(), item->target(), item);
    return true;
  }
  return false;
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
