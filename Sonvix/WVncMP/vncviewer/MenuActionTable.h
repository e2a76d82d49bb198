#pragma once
// The menu items key equivalents bind to, without a menu: each has a title, the key
// equivalent it shows now (characters and modifier mask) and the action it runs.
// Threads: main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vncviewer {

struct MenuAction {
  std::string title;
  std::u16string keyEquivalent;
  uint32_t keyEquivalentModifierMask = 0;
  std::function<void()> action;
};

class MenuActionTable {
 public:
  // The item keeps its place; the pointer stays valid for the table's life.
  MenuAction* add(std::string title, std::u16string keyEquivalent, uint32_t modifiers, std::function<void()> action);
  // The first item of that title; null when none.
  MenuAction* itemWithTitle(const std::string& title) const;
  const std::vector<std::unique_ptr<MenuAction>>& items() const { return m_items; }

 private:
  std::vector<std::unique_ptr<MenuAction>> m_items;
};

}  // namespace vncviewer
