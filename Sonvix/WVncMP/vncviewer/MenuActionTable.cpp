/*
 * Owns the menu actions in the order they were added, each in its own allocation, so growth of the
 * vector does not move an action that others point to.
 */
#include "Sonvix/WVncMP/vncviewer/MenuActionTable.h"

namespace vncviewer {

MenuAction* MenuActionTable::add(std::string title, std::u16string keyEquivalent, uint32_t modifiers,
                                 std::function<void()> action) {
  m_items.push_back(std::make_unique<MenuAction>(
      MenuAction{std::move(title), std::move(keyEquivalent), modifiers, std::move(action)}));
  return m_items.back().get();
}

MenuAction* MenuActionTable::itemWithTitle(const std::string& title) const {
  for (const auto& item : m_items)
    if (item->title == title) return item.get();
  return nullptr;
}

}  // namespace vncviewer
