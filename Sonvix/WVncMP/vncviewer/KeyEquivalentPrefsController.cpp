/*
 * Turns typed keys into key equivalents and binds them to menu items within one of three
 * scenarios. The tag picks a scenario name, the manager looks the scenario up, and the rows are
 * rebuilt from the menu's items. An edit goes through a row into the scenario, is made persistent,
 * and then updates the row's text. Rows hold plain pointers to menu items, so the menu table must
 * outlive them.
 */
#include "Sonvix/WVncMP/vncviewer/KeyEquivalentPrefsController.h"

#include "Sonvix/WVncMP/vncviewer/KeyEquivalentManager.h"
#include "Sonvix/WVncMP/vncviewer/MenuActionTable.h"
#include "Sonvix/WVncMP/vncviewer/ViewerKeys.h"
#include "Sonvix/WVncMP/vncviewer/ViewerSupport.h"

namespace vncviewer {

KeyEquivalent KeyEquivalentPrefsController::CaptureMenuKey(const TypedKey& key) {
  return KeyEquivalent(key.characters, key.flags & kDeviceIndependentFlags);
}

// "a" and "b" typed in turn give the characters "ab" plus Command; an empty list gives no
// characters and Command alone.
KeyEquivalent KeyEquivalentPrefsController::CapturePlainKeys(const std::vector<TypedKey>& keys) {
  std::u16string characters;
  uint32_t flags = 0;
  for (const auto& key : keys) {
    characters += key.characters;
    flags |= key.flags;
  }
  return KeyEquivalent(characters, (flags & kDeviceIndependentFlags) | kCommandMask);
}

KeyEquivalentPrefsController::KeyEquivalentPrefsController(KeyEquivalentManager& manager) : m_manager(manager) {
  loadSelectedScenario();
}

std::string KeyEquivalentPrefsController::selectedScenarioName() const {
  switch (m_tag) {
    case 0: return KeyEquivalentManager::kConnectionWindowFrontmost;
    case 1: return KeyEquivalentManager::kConnectionFullscreen;
    case 2: return KeyEquivalentManager::kNonConnectionWindowFrontmost;
    default: ReportInconsistency("unsupported tag"); return {};
  }
}

void KeyEquivalentPrefsController::changeSelectedScenario(int tag) {
  m_tag = tag;
  loadSelectedScenario();
}

void KeyEquivalentPrefsController::loadSelectedScenario() {
  m_rows.clear();
  KeyEquivalentScenario* scenario = m_manager.keyEquivalentsForScenarioName(selectedScenarioName());
  for (const auto& item : m_manager.menu().items()) {
    Row row;
    row.item = item.get();
    // An unbound item still gets a row, with empty text and no entry, so a row's index stays equal
    // to its item's index in the menu.
    const KeyEquivalent* bound = scenario ? scenario->keyEquivalentForMenuItem(*item) : nullptr;
    if (bound) {
      row.keyEquivalent = bound->userString();
      row.entry = scenario->entryForKeyEquivalent(*bound);
    }
    m_rows.push_back(std::move(row));
  }
}

bool KeyEquivalentPrefsController::EditsLiveScenario() const {
  return selectedScenarioName() == KeyEquivalentManager::kNonConnectionWindowFrontmost;
}

void KeyEquivalentPrefsController::keyCaptured(size_t index, const std::optional<KeyEquivalent>& captured) {
  if (index >= m_rows.size()) return;
  Row& row = m_rows[index];
  KeyEquivalentScenario* scenario = m_manager.keyEquivalentsForScenarioName(selectedScenarioName());
  if (!scenario) return;
  std::optional<KeyEquivalent> equivalent = captured;
  // Only the characters are compared, so a space typed with modifiers clears the binding too.
  if (equivalent && equivalent->characters() == u" ") equivalent.reset();
  // The live scenario is deselected before it changes and selected again after saving, so the menu
  // takes up the finished edit.
  if (EditsLiveScenario()) m_manager.setCurrentScenarioToName(std::nullopt);
  // The old binding goes first, so the item does not keep two keys; the same entry object is then
  // bound to the new one.
  if (row.entry)
    scenario->removeEntry(*row.entry);
  else
    row.entry = std::make_shared<KeyEquivalentEntry>(row.item);
  if (equivalent) scenario->setEntry(row.entry, *equivalent);
  m_manager.makeScenariosPersistant();
  if (EditsLiveScenario()) m_manager.setCurrentScenarioToName(std::string(KeyEquivalentManager::kNonConnectionWindowFrontmost));
  row.keyEquivalent = equivalent ? equivalent->userString() : KeyEquivalent::UserString{};
}

void KeyEquivalentPrefsController::restoreDefaults() {
  if (EditsLiveScenario()) m_manager.setCurrentScenarioToName(std::nullopt);
  m_manager.restoreDefaults();
  // The rows still hold entries from before the restore and must be rebuilt.
  loadSelectedScenario();
  if (EditsLiveScenario()) m_manager.setCurrentScenarioToName(std::string(KeyEquivalentManager::kNonConnectionWindowFrontmost));
}

}  // namespace vncviewer
