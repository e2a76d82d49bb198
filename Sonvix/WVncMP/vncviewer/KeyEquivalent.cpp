#include "Sonvix/WVncMP/vncviewer/KeyEquivalent.h"

#include <cstdio>
#include <functional>

#include "Sonvix/WVncMP/vncviewer/MenuActionTable.h"
#include "Sonvix/WVncMP/vncviewer/Profile.h"
#include "Sonvix/WVncMP/vncviewer/ViewerKeys.h"

namespace vncviewer {

namespace {

std::string Utf8(const std::u16string& text) { return NSString::fromUTF16(text)->utf8(); }

const char* SignFor(char16_t c) {
  switch (c) {
    case 3: return "⌅";
    case 8: return "⌫";
    case 9: return "⇥";
    case 13: return "↩";
    case 27: return "⎋";
    case 32: return "␣";
    case 127: return "⌦";
    case 0xF700: return "↑";
    case 0xF701: return "↓";
    case 0xF702: return "←";
    case 0xF703: return "→";
    case 0xF729: return "↖";
    case 0xF72B: return "↘";
    case 0xF72C: return "⇞";
    case 0xF72D: return "⇟";
    default: return nullptr;
  }
}

// Only an upper-case letter changes when the text is lowered.
bool HasUpperCaseLetter(const std::u16string& text) {
  return text != NSString::fromUTF16(text)->lowercaseString()->utf16();
}

}  // namespace

size_t KeyEquivalent::hash() const { return std::hash<std::u16string>()(m_characters) + m_modifiers; }

std::string KeyEquivalent::description() const {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "0x%08x", m_modifiers);
  return std::string(prefix) + " (" + Utf8(m_characters) + ")";
}

KeyEquivalent::UserString KeyEquivalent::userString() const {
  UserString shown;
  if (m_characters.empty()) return shown;
  if (HasUpperCaseLetter(m_characters) || (m_modifiers & kShiftMask)) shown.text += "⇧";
  if (m_modifiers & kControlMask) shown.text += "⌃";
  if (m_modifiers & kOptionMask) shown.text += "⌥";
  if (m_modifiers & kCommandMask) shown.text += "⌘";
  const std::u16string upper = NSString::fromUTF16(m_characters)->uppercaseString()->utf16();
  for (char16_t c : upper) {
    if (c == 0xF728) return UserString{};  // forward delete shows nothing
    if (c >= 0xF704 && c <= 0xF712) {
      shown.text += " ";
      shown.glyphs.push_back(int(c) - 0xF26F);
      continue;
    }
    if (const char* sign = SignFor(c)) {
      shown.text += sign;
      continue;
    }
    shown.text += Utf8(std::u16string(1, c));
  }
  return shown;
}

KeyEquivalentEntry::KeyEquivalentEntry(const MenuActionTable& table, const std::string& title)
    : m_menuItem(table.itemWithTitle(title)) {}

void KeyEquivalentEntry::makeActive(bool active, const KeyEquivalent& equivalent) {
  if (!m_menuItem) return;
  m_menuItem->keyEquivalent = active ? equivalent.characters() : std::u16string();
  m_menuItem->keyEquivalentModifierMask = active ? equivalent.modifiers() : 0;
}

bool KeyEquivalentEntry::isEqualToEntry(const KeyEquivalentEntry& other) const {
  if (this == &other) return true;
  const bool titled = m_menuItem && !m_menuItem->title.empty();
  const bool otherTitled = other.m_menuItem && !other.m_menuItem->title.empty();
  if (titled && otherTitled) return m_menuItem->title == other.m_menuItem->title;
  return !titled && !otherTitled;
}

std::string KeyEquivalentEntry::description() const { return m_menuItem ? m_menuItem->title : "undefined"; }

KeyEquivalentScenario::KeyEquivalentScenario(const MenuActionTable& table, const NSArray& propertyList) {
  for (const auto& item : propertyList.items()) {
    auto binding = ns_cast<NSDictionary>(item);
    if (!binding) continue;
    auto characters = ns_cast<NSString>(binding->objectForKey("Characters"));
    auto title = ns_cast<NSString>(binding->objectForKey("Title"));
    if (!characters || !title) continue;
    const KeyEquivalent equivalent(characters->utf16(), uint32_t(IntegerIn(*binding, "Modifiers")));
    setEntry(std::make_shared<KeyEquivalentEntry>(table, title->utf8()), equivalent);
  }
}

std::shared_ptr<NSMutableArray> KeyEquivalentScenario::propertyList() const {
  auto list = NSMutableArray::make();
  for (const auto& [equivalent, entry] : m_mapping) {
    auto binding = NSMutableDictionary::make();
    binding->setObject(NSString::fromUTF16(equivalent.characters()), NSString::from("Characters"));
    binding->setObject(NSNumber::numberWithInteger(equivalent.modifiers()), NSString::from("Modifiers"));
    binding->setObject(NSString::from(entry->menuItem() ? entry->menuItem()->title : std::string()),
                       NSString::from("Title"));
    list->addObject(binding);
  }
  return list;
}

std::shared_ptr<KeyEquivalentEntry> KeyEquivalentScenario::entryForKeyEquivalent(
    const KeyEquivalent& equivalent) const {
  for (const auto& [bound, entry] : m_mapping)
    if (bound == equivalent) return entry;
  return nullptr;
}

MenuAction* KeyEquivalentScenario::menuItemForKeyEquivalent(const KeyEquivalent& equivalent) const {
  auto entry = entryForKeyEquivalent(equivalent);
  return entry ? entry->menuItem() : nullptr;
}

void KeyEquivalentScenario::setEntry(std::shared_ptr<KeyEquivalentEntry> entry, const KeyEquivalent& equivalent) {
  if (!entry) return;
  for (auto& [bound, held] : m_mapping) {
    if (bound == equivalent) {
      held = std::move(entry);
      return;
    }
  }
  m_mapping.emplace_back(equivalent, std::move(entry));
}

const KeyEquivalent* KeyEquivalentScenario::keyEquivalentForMenuItem(const MenuAction& item) const {
  if (item.title.empty()) return nullptr;
  for (const auto& [equivalent, entry] : m_mapping) {
    const MenuAction* bound = entry->menuItem();
    if (bound && !bound->title.empty() && bound->title == item.title) return &equivalent;
  }
  return nullptr;
}

void KeyEquivalentScenario::removeEntry(const KeyEquivalentEntry& entry) {
  std::erase_if(m_mapping, [&](const auto& binding) { return binding.second->isEqualToEntry(entry); });
}

void KeyEquivalentScenario::makeActive(bool active) {
  if (active == m_isActive) return;
  m_isActive = active;
  for (const auto& [equivalent, entry] : m_mapping) entry->makeActive(active, equivalent);
}

std::string KeyEquivalentScenario::description() const {
  std::string text = "{";
  for (const auto& [equivalent, entry] : m_mapping) text += "\n  " + equivalent.description() + " = " + entry->description();
  return text + "\n}";
}

}  // namespace vncviewer
