/*
 * Keeps a selected menu item and the button's title in step. Every way of selecting, by index,
 * tag, title or a press, goes through selectItem, which checks the item against the current menu;
 * only a press also sends the action.
 */
#include "platform/appkit/NSPopUpButton.h"

NSMenuItemRef NSPopUpButton::selectedItem() const {
  auto item = m_selected.lock();
  if (!item || !m_menu) return nullptr;
  // The item may outlive its place in the menu, so being alive is not enough: it must still be
  // among the menu's items.
  for (const auto& held : m_menu->itemArray())
    if (held == item) return item;
  return nullptr;
}

long NSPopUpButton::indexOfSelectedItem() const {
  auto item = selectedItem();
  if (!item) return -1;
  const auto& items = m_menu->itemArray();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == item) return long(i);
  return -1;
}

void NSPopUpButton::selectItem(const NSMenuItemRef& item) {
  m_selected = item;
  // Stored first so that selectedItem can do the membership check; an item that fails it is
  // forgotten and the title emptied.
  auto shown = selectedItem();
  if (!shown) m_selected.reset();
  setTitle(shown ? shown->title() : std::string());
}

void NSPopUpButton::selectItemAtIndex(long index) { selectItem(m_menu ? m_menu->itemAtIndex(index) : nullptr); }

bool NSPopUpButton::selectItemWithTag(long tag) {
  auto item = m_menu ? m_menu->itemWithTag(tag) : nullptr;
  selectItem(item);
  return item != nullptr;
}

void NSPopUpButton::mouseDown(const NSEvent&) {
  if (!isEnabled() || !m_menu || m_menu->numberOfItems() == 0) return;
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  const NSRect box = bounds();
  const NSPoint topLeft{box.origin.x, isFlipped() ? box.origin.y : box.origin.y + box.size.height};
  // The menu may be changed by an action sent while it shows: it is held for the pop-up.
  const auto menu = m_menu;
  highlight(true);
  const bool chosen = menu->popUpMenuPositioningItem(selectedItem(), topLeft, self);
  highlight(false);
  // If the menu was replaced while open, the choice belongs to the old one and is dropped without
  // an action.
  if (!chosen || menu != m_menu) return;
  const auto item = menu->lastChosenItem();
  if (!item) return;
  selectItem(item);
  sendAction();
}

void NSPopUpButton::selectItemWithTitle(const std::string& text) { selectItem(itemWithTitle(text)); }

NSMenuItemRef NSPopUpButton::itemWithTitle(const std::string& text) const {
  if (!m_menu) return nullptr;
  for (const auto& item : m_menu->itemArray())
    if (item->title() == text) return item;
  return nullptr;
}
