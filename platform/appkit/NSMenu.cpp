/*
 * Keeps menus and their items, matches key presses to items and runs pop-up menus. A pop-up is a
 * nested run loop in track(): a mouse monitor or a direct call leads to chooseItemAtIndex or
 * cancelTracking, which clears the outermost menu's m_tracking and so ends the loop, and only then
 * is the action sent. Open submenus are linked both ways with their parents, and trackingRoot
 * follows those links to the one menu that tracks. ShownMenu() is the shared record of the pop-up
 * on show, saved and put back by each track().
 */
#include "platform/appkit/NSMenu.h"

#include <cctype>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/PopUpMenuDrawing.h"
#include "platform/foundation/NSRunLoop.h"

namespace {
// The pop-up on show: its outermost menu, the window it shows over and where.
struct Shown {
  // Weak, so the record keeps neither the menu nor the window alive.
  std::weak_ptr<NSMenu> menu;
  std::weak_ptr<NSWindow> window;
  NSPoint location;
};
Shown& ShownMenu() {
  static Shown shown;
  return shown;
}

void RedrawShownWindow() {
  if (auto window = ShownMenu().window.lock()) window->setViewsNeedDisplay();
}

// The result is what sendAction reports, so false also covers an action that went out and was not
// taken.
bool SendItemAction(const NSMenuItemRef& item) {
  if (!item || item->action().empty() || item->isHidden() || !item->isEnabled()) return false;
  // No target: the key window's first responder and its chain, or nobody.
  return NSApplication::shared()->sendAction(item->action(), item->target(), item);
}

// What the menu bar draws changed: the key window draws its strip again.
void MenuChanged() { NSApplication::shared()->mainMenuChanged(); }

// The key as the item names it: a letter key ignores Shift and case.
std::string LowerKey(const std::string& key) {
  // The cast matters: tolower is undefined for negative char values.
  std::string lower = key;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Other modifier flags are dropped from both sides of the comparison and cannot prevent a match.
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
  // An item without a title takes the submenu's; one that has a title keeps it.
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

std::shared_ptr<NSMenuItem> NSMenuItem::separatorItem() {
  auto item = std::make_shared<NSMenuItem>();
  item->m_separator = true;
  // Being disabled is what makes choosing, key matching and sending pass over it.
  item->m_enabled = false;
  return item;
}

std::shared_ptr<NSMenu> NSMenu::make(const std::string& title) { return std::make_shared<NSMenu>(title); }

NSMenuItemRef NSMenu::itemAtIndex(long index) const {
  return index >= 0 && index < numberOfItems() ? m_items[size_t(index)] : nullptr;
}

void NSMenu::insertItem(const NSMenuItemRef& item, long index) {
  if (!item) return;
  // shared_from_this needs the menu to be owned by a shared_ptr, as make() provides.
  item->m_menu = std::static_pointer_cast<NSMenu>(shared_from_this());
  if (index < 0 || index > numberOfItems()) index = numberOfItems();
  m_items.insert(m_items.begin() + index, item);
  MenuChanged();
}

void NSMenu::removeAllItems() {
  // Items may outlive their place in the menu, so their link back is cleared first.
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

// Removes the first occurrence only, and returns at once because the indices have shifted.
void NSMenu::removeItem(const NSMenuItemRef& item) {
  for (long i = 0; i < numberOfItems(); ++i)
    if (m_items[size_t(i)] == item) return removeItemAtIndex(i);
}

// The -1 for no match is out of itemAtIndex's range and becomes nil.
NSMenuItemRef NSMenu::itemWithTag(long tag) const { return itemAtIndex(indexOfItemWithTag(tag)); }

long NSMenu::indexOfItemWithTag(long tag) const {
  for (long i = 0; i < numberOfItems(); ++i)
    if (m_items[size_t(i)]->tag() == tag) return i;
  return -1;
}

bool NSMenu::performActionForItemAtIndex(long index) { return SendItemAction(itemAtIndex(index)); }

bool NSMenu::performKeyEquivalent(const NSEvent& event) {
  const std::string key = LowerKey(event.charactersIgnoringModifiers());
  if (key.empty()) return false;
  const uint64_t flags = event.modifierFlags() & kKeyEquivalentFlags;
  // A copy: an action may change the menu.
  const auto items = m_items;
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    if (item->isHidden() || !item->isEnabled()) continue;
    // An item with a submenu stands only for what is inside it; its own key equivalent is not
    // tried. A hidden or disabled one was skipped above together with its whole submenu.
    if (auto sub = item->submenu()) {
      if (sub->performKeyEquivalent(event)) return true;
      continue;
    }
    if (item->keyEquivalent().empty() || LowerKey(item->keyEquivalent()) != key) continue;
    // Shift may be held without being named by the item. Command+Shift+S matches an item asking
    // for Command and one asking for Command+Shift, whichever comes first; plain Command+S does
    // not match the second.
    if ((item->keyEquivalentModifierMask() & kKeyEquivalentFlags) != (flags & ~uint64_t(NSEventModifierFlagShift)) &&
        (item->keyEquivalentModifierMask() & kKeyEquivalentFlags) != flags)
      continue;
    // A match uses up the key even when there is no action, or when no responder takes it below.
    if (item->action().empty()) return true;
    NSApplication::shared()->sendAction(item->action(), item->target(), item);
    return true;
  }
  return false;
}

std::shared_ptr<NSMenu> NSMenu::shownContextMenu() {
  // A menu whose tracking ended is closed, also before its pop-up call returns.
  auto menu = ShownMenu().menu.lock();
  return menu && menu->m_tracking ? menu : nullptr;
}

std::shared_ptr<NSWindow> NSMenu::shownContextMenuWindow() {
  return shownContextMenu() ? ShownMenu().window.lock() : nullptr;
}

NSPoint NSMenu::shownContextMenuLocation() { return ShownMenu().location; }

// Climbs from submenu to parent until it meets the menu whose m_tracking is set. Each step also
// checks that the parent still has this menu open, so a stale link gives nil.
std::shared_ptr<NSMenu> NSMenu::trackingRoot() {
  auto menu = std::static_pointer_cast<NSMenu>(shared_from_this());
  while (!menu->m_tracking) {
    auto from = menu->m_openedFrom.lock();
    if (!from || from->m_openSubmenu.lock() != menu) return nullptr;
    menu = from;
  }
  return menu;
}

// Cuts the links in both directions, all the way down the chain of open submenus.
void NSMenu::closeSubmenus() {
  auto sub = m_openSubmenu.lock();
  m_openSubmenu.reset();
  if (!sub) return;
  sub->m_openedFrom.reset();
  sub->closeSubmenus();
}

// Sends nothing itself: it records the choice on the outermost menu and stops its loop. An index
// out of range gives a nil item, which ends the pop-up with no choice.
void NSMenu::chooseItemAtIndex(long index) {
  auto root = trackingRoot();
  if (!root) return;
  auto item = itemAtIndex(index);
  if (item && item->hasSubmenu() && !item->isHidden() && item->isEnabled()) {
    // A menu has one open submenu at a time, so the former one goes before the new link is made.
    closeSubmenus();
    auto sub = item->submenu();
    m_openSubmenu = sub;
    sub->m_openedFrom = std::static_pointer_cast<NSMenu>(shared_from_this());
    RedrawShownWindow();
    return;
  }
  root->m_chosen = item;
  root->m_tracking = false;
  root->closeSubmenus();
}

void NSMenu::cancelTracking() {
  auto root = trackingRoot();
  if (!root) return;
  root->m_chosen.reset();
  root->m_tracking = false;
  root->closeSubmenus();
}

void NSMenu::popUpContextMenu(const std::shared_ptr<NSMenu>& menu, const NSEvent& event,
                              const std::shared_ptr<NSView>& view) {
  if (!menu) return;
  auto window = event.window();
  if (!window && view) window = view->window();
  menu->track(window, event.locationInWindow(), nullptr);
}

bool NSMenu::popUpMenuPositioningItem(const NSMenuItemRef& item, NSPoint location, const std::shared_ptr<NSView>& view) {
  std::shared_ptr<NSWindow> window;
  if (view) {
    window = view->window();
    location = view->convertPointToView(location, nullptr);
  } else if ((window = NSApplication::shared()->keyWindow())) {
    // Screen to window coordinates: (500, 400) with the window at (100, 150) becomes (400, 250).
    const NSPoint origin = window->frame().origin;
    location = NSPoint{location.x - origin.x, location.y - origin.y};
  }
  // An item of another menu is not highlighted.
  return track(window, location, item && item->menu().get() == this ? item : nullptr);
}

bool NSMenu::trackMouse(const NSEvent& event) {
  const bool up = event.type() == NSEventType::kLeftMouseUp;
  auto window = ShownMenu().window.lock();
  const NSPoint at = event.locationInWindow();
  // The row under the pointer, the topmost panel first (submenus lie over their parents).
  std::shared_ptr<NSMenu> menu;
  NSMenuItemRef item;
  bool inside = false;
  if (window && event.window() == window) {
    // Event locations count y upwards, the panels downwards: in a window 600 high, y 500 becomes
    // 100.
    const NSPoint p{at.x, window->frame().size.height - at.y};
    const auto panels = PopUpMenuDrawing::panels(*window);
    for (auto panel = panels.rbegin(); panel != panels.rend() && !inside; ++panel) {
      if (!panel->rect.contains(p)) continue;
      inside = true;
      for (const auto& row : panel->rows)
        if (row.rect.contains(p)) menu = panel->menu, item = row.item;
    }
  }
  if (up) {
    // Only the release of a press made on the menu: the one that opened it goes on.
    if (!m_pressedInside) return false;
    m_pressedInside = false;
  } else if (!inside) {
    // A press beside the menu closes it and goes no further.
    cancelTracking();
    return true;
  } else {
    m_pressedInside = true;
  }
  // The event is still taken, so a click on a separator, a disabled row or a panel's edge leaves
  // the menu open and does not reach the views beneath.
  if (!item || item->isSeparatorItem() || item->isHidden() || !item->isEnabled()) return true;
  long index = 0;
  while (menu->itemAtIndex(index) != item) ++index;
  // A press opens an item's submenu; a release chooses any other item.
  if (item->hasSubmenu() ? !up && menu->openSubmenu() != item->submenu() : up) menu->chooseItemAtIndex(index);
  return true;
}

bool NSMenu::track(const std::shared_ptr<NSWindow>& window, NSPoint location, const NSMenuItemRef& highlighted) {
  // Refuses a menu that is already on show, as the outermost one or as an open submenu.
  if (m_tracking || trackingRoot()) return false;
  // Work done in the nested loop may pop up another menu; putting this back at the end makes the
  // outer pop-up the one on show again.
  const Shown previous = ShownMenu();
  auto self = std::static_pointer_cast<NSMenu>(shared_from_this());
  ShownMenu() = {self, window, location};
  m_tracking = true;
  m_chosen.reset();
  m_highlighted = highlighted;
  RedrawShownWindow();
  m_pressedInside = false;
  std::weak_ptr<NSMenu> weak = self;
  Id monitor = NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown | NSEventMaskOtherMouseDown | NSEventMaskLeftMouseUp,
      [weak](const std::shared_ptr<NSEvent>& event) -> std::shared_ptr<NSEvent> {
        auto m = weak.lock();
        if (!m || !event) return event;
        // Returning nil from the monitor stops the event from being delivered.
        return m->trackMouse(*event) ? nullptr : event;
      });
  // Other main-thread work goes on meanwhile, which is how a posted chooseItemAtIndex gets to run.
  NSRunLoop::runNestedUntil([&] { return !m_tracking; }, NSApplication::kDistantFuture);
  m_tracking = false;
  NSEvent::removeMonitor(monitor);
  closeSubmenus();
  m_highlighted.reset();
  RedrawShownWindow();
  ShownMenu() = previous;
  // The state is cleared before the action goes out, since the action may pop up this same menu
  // again.
  const NSMenuItemRef chosen = std::move(m_chosen);
  m_chosen.reset();
  m_lastChosen.reset();
  // Checked again here because the item may have been hidden or disabled while the menu was open.
  if (!chosen || chosen->isSeparatorItem() || chosen->isHidden() || !chosen->isEnabled()) return false;
  // Set before sending, so that the action can already read lastChosenItem().
  m_lastChosen = chosen;
  SendItemAction(chosen);
  // True means an item was chosen, whether or not a responder took its action.
  return true;
}
