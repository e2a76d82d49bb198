/*
 * Fills a context menu from text keys and routes clicks back to one block. setItmes makes one item
 * per key with the key's index as its tag, and Retitle looks up the titles from m_keys by that
 * same index. A click arrives by action name in performAction, goes on to menuItemAction and from
 * there to the block of the menu that holds the item.
 */
#include "ui/foundation/widgets/BLMenu.h"

#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQObjectAdditions.h"

std::shared_ptr<BLMenu> BLMenu::popUpWithItmes(const std::vector<std::string>& keys, const NSEvent& event,
                                               const std::shared_ptr<NSView>& view, TapMenuItemBlock block) {
  auto menu = make("Contextual Menu");
  menu->setTapMenuItemBlock(block);
  menu->setItmes(keys, std::move(block));
  NSMenu::popUpContextMenu(menu, event, view);
  return menu;
}

void BLMenu::setItmes(const std::vector<std::string>& keys, TapMenuItemBlock block) {
  m_block = std::move(block);
  setItmes(keys);
}

void BLMenu::setItmes(const std::vector<std::string>& keys) {
  setMinimumWidth(140);
  removeAllItems();
  m_keys = keys;
  auto self = std::static_pointer_cast<BLMenu>(shared_from_this());
  for (size_t i = 0; i < keys.size(); ++i) {
    auto item = BLMenuItem::make();
    item->setTarget(self);
    item->setAction("menuItemAction:");
    item->setTag(long(i));
    insertItem(item, long(i));
  }
  // The closure registered by the first call reads m_keys when it runs, so later calls need no
  // second registration and only set the new titles here.
  if (m_retitles) {
    Retitle();
    return;
  }
  // One language step for the menu, over the items it holds then: items a later call
  // removed leave nothing behind.
  m_retitles = true;
  std::weak_ptr<BLMenu> weak = self;
  kq_setupText(self, [weak](const NSNotification*) {
    if (auto menu = weak.lock()) menu->Retitle();
  });
}

void BLMenu::Retitle() {
  for (size_t i = 0; i < m_keys.size(); ++i) {
    auto item = itemAtIndex(long(i));
    if (!item) continue;
    auto text = KQCommonString::getCommonStringByKey(m_keys[i]);
    item->setTitle(text ? text->utf8() : "");
  }
}

void BLMenu::menuItemAction(const std::shared_ptr<NSMenuItem>& item) {
  if (!item) return;
  auto menu = std::dynamic_pointer_cast<BLMenu>(item->menu());
  // For keys "a" and "b", a click on the second item reports index 1 with its current title.
  // Without a block the click is dropped.
  if (menu && menu->m_block) menu->m_block(item->tag(), item, item->title());
}

bool BLMenu::performAction(const std::string& action, const Id& sender) {
  if (action != "menuItemAction:") return NSMenu::performAction(action, sender);
  menuItemAction(ns_cast<NSMenuItem>(sender));
  return true;
}
