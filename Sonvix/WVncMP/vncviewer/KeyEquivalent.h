#pragma once
// A key equivalent (characters and modifier flags), the entry that binds it to a menu
// item, and a scenario: one set of such bindings that can be made live in the menu.
// Threads: main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSValue.h"

namespace vncviewer {

struct MenuAction;
class MenuActionTable;

class KeyEquivalent {
 public:
  KeyEquivalent(std::u16string characters, uint32_t modifiers)
      : m_characters(std::move(characters)), m_modifiers(modifiers) {}
  const std::u16string& characters() const { return m_characters; }
  uint32_t modifiers() const { return m_modifiers; }
  bool operator==(const KeyEquivalent& other) const = default;
  size_t hash() const;
  // "0x%0.8x (%@)" with the modifiers and the characters.
  std::string description() const;

  // How the key shows in a menu: modifier signs, then the upper-cased characters with
  // the special keys as their signs. A function key F1 to F15 shows as one space that
  // carries a glyph (character identifiers 1173 to 1187).
  struct UserString {
    std::string text;
    std::vector<int> glyphs;  // one per glyph-carrying space, in order
    bool operator==(const UserString&) const = default;
  };
  UserString userString() const;

 private:
  std::u16string m_characters;
  uint32_t m_modifiers;
};

class KeyEquivalentEntry {
 public:
  explicit KeyEquivalentEntry(MenuAction* item) : m_menuItem(item) {}
  // Binds the table's item of that title (none when the table has none).
  KeyEquivalentEntry(const MenuActionTable& table, const std::string& title);
  MenuAction* menuItem() const { return m_menuItem; }
  // Active: the item shows the key equivalent; inactive: it shows none.
  void makeActive(bool active, const KeyEquivalent& equivalent);
  bool isEqualToEntry(const KeyEquivalentEntry& other) const;
  std::string description() const;

 private:
  MenuAction* m_menuItem;  // not owned
};

class KeyEquivalentScenario {
 public:
  KeyEquivalentScenario() = default;
  // An array of {"Characters", "Modifiers", "Title"}; entries lacking characters or a
  // title are skipped.
  KeyEquivalentScenario(const MenuActionTable& table, const NSArray& propertyList);
  std::shared_ptr<NSMutableArray> propertyList() const;

  std::shared_ptr<KeyEquivalentEntry> entryForKeyEquivalent(const KeyEquivalent& equivalent) const;
  MenuAction* menuItemForKeyEquivalent(const KeyEquivalent& equivalent) const;
  void setEntry(std::shared_ptr<KeyEquivalentEntry> entry, const KeyEquivalent& equivalent);
  // The first key equivalent bound to an item of the same title.
  const KeyEquivalent* keyEquivalentForMenuItem(const MenuAction& item) const;
  void removeEntry(const KeyEquivalentEntry& entry);
  void makeActive(bool active);
  bool isActive() const { return m_isActive; }
  size_t count() const { return m_mapping.size(); }
  std::string description() const;

 private:
  std::vector<std::pair<KeyEquivalent, std::shared_ptr<KeyEquivalentEntry>>> m_mapping;
  bool m_isActive = false;
};

}  // namespace vncviewer
