#include "Sonvix/WVncMP/vncviewer/KeyEquivalentManager.h"

#include <fstream>
#include <iterator>

#include "Sonvix/WVncMP/vncviewer/MenuActionTable.h"
#include "Sonvix/WVncMP/vncviewer/ViewerSupport.h"
#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"

namespace vncviewer {

namespace {
constexpr const char* kDefaultsKey = "KeyEquivalentScenarios";
}  // namespace

std::string KeyEquivalentManager::DefaultScenariosPath() {
  auto bundle = NSBundle::mainBundle();
  return bundle ? bundle->pathForResource(kDefaultsKey, "json") : std::string();
}

KeyEquivalentManager::KeyEquivalentManager(MenuActionTable& menu, NSUserDefaults& defaults,
                                           std::string defaultScenariosPath)
    : m_menu(menu), m_defaults(defaults), m_defaultScenariosPath(std::move(defaultScenariosPath)) {}

void KeyEquivalentManager::loadScenarios() {
  loadScenariosFromPreferences();
  if (scenarioCount() == 0) loadScenariosFromDefaults();
}

void KeyEquivalentManager::loadScenariosFromPreferences() {
  if (auto stored = m_defaults.dictionaryForKey(kDefaultsKey)) takeScenariosFromPropertyList(*stored);
}

void KeyEquivalentManager::loadScenariosFromDefaults() {
  std::shared_ptr<NSDictionary> scenarios;
  std::ifstream in(m_defaultScenariosPath, std::ios::binary);
  if (in) {
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    scenarios = ns_cast<NSDictionary>(jsonvalues::DecodeText(text));
  }
  if (!scenarios) ViewerLog().error("KeyEquivalentManager: no default scenarios in \"%s\"", m_defaultScenariosPath.c_str());
  if (!m_scenarios) m_scenarios.emplace();
  if (scenarios) takeScenariosFromPropertyList(*scenarios);
}

void KeyEquivalentManager::takeScenariosFromPropertyList(const NSDictionary& scenarios) {
  if (!m_scenarios) m_scenarios.emplace();
  for (const auto& [key, value] : scenarios.entries()) {
    auto name = ns_cast<NSString>(key);
    auto list = ns_cast<NSArray>(value);
    if (!name || !list) continue;
    StoreScenario(name->utf8(), KeyEquivalentScenario(m_menu, *list));
  }
}

void KeyEquivalentManager::StoreScenario(const std::string& name, KeyEquivalentScenario scenario) {
  if (!m_scenarios) m_scenarios.emplace();
  m_scenarios->insert_or_assign(name, std::move(scenario));
  // A replaced scenario may be the current one: the pointer must not dangle.
  if (m_currentScenarioName == name) m_currentScenario = &m_scenarios->at(name);
}

std::shared_ptr<NSMutableDictionary> KeyEquivalentManager::propertyList() const {
  auto list = NSMutableDictionary::make();
  if (m_scenarios)
    for (const auto& [name, scenario] : *m_scenarios) list->setObject(scenario.propertyList(), NSString::from(name));
  return list;
}

void KeyEquivalentManager::makeScenariosPersistant() {
  m_defaults.setObject(propertyList(), kDefaultsKey);
  m_defaults.synchronize();
}

void KeyEquivalentManager::restoreDefaults() {
  m_defaults.removeObjectForKey(kDefaultsKey);
  m_defaults.synchronize();
  m_currentScenario = nullptr;
  m_scenarios.reset();
  loadScenarios();
  if (m_currentScenarioName && m_scenarios->count(*m_currentScenarioName))
    m_currentScenario = &m_scenarios->at(*m_currentScenarioName);
}

void KeyEquivalentManager::loadFromMainMenuIntoScenarioNamed(const std::string& name) {
  KeyEquivalentScenario scenario;
  for (const auto& item : m_menu.items())
    if (!item->keyEquivalent.empty())
      scenario.setEntry(std::make_shared<KeyEquivalentEntry>(item.get()),
                        KeyEquivalent(item->keyEquivalent, item->keyEquivalentModifierMask));
  StoreScenario(name, std::move(scenario));
}

void KeyEquivalentManager::makeAllScenariosInactive() {
  if (!m_scenarios) return;
  for (auto& [name, scenario] : *m_scenarios) scenario.makeActive(false);
}

void KeyEquivalentManager::setCurrentScenarioToName(const std::optional<std::string>& name) {
  if (name == m_currentScenarioName) return;
  m_currentScenario = name ? keyEquivalentsForScenarioName(*name) : nullptr;
  makeAllScenariosInactive();
  if (m_currentScenario) m_currentScenario->makeActive(true);
  m_currentScenarioName = name;
}

KeyEquivalentScenario* KeyEquivalentManager::keyEquivalentsForScenarioName(const std::string& name) {
  if (!m_scenarios) return nullptr;
  auto found = m_scenarios->find(name);
  return found == m_scenarios->end() ? nullptr : &found->second;
}

bool KeyEquivalentManager::performEquivalentWithCharacters(const std::u16string& characters, uint32_t modifiers) {
  if (!m_currentScenario) return false;
  MenuAction* item = m_currentScenario->menuItemForKeyEquivalent(KeyEquivalent(characters, modifiers));
  if (!item) return false;
  if (item->action) item->action();
  return true;
}

void KeyEquivalentManager::windowDidBecomeKey(ConnectionView* connectionView, bool fullscreen) {
  if (connectionView) {
    rfbViewDidBecomeKey(connectionView, fullscreen);
    return;
  }
  m_keyRFBView = nullptr;
  setCurrentScenarioToName(std::string(kNonConnectionWindowFrontmost));
}

void KeyEquivalentManager::rfbViewDidBecomeKey(ConnectionView* view, bool fullscreen) {
  m_keyRFBView = view;
  if (!view) return;
  setCurrentScenarioToName(std::string(fullscreen ? kConnectionFullscreen : kConnectionWindowFrontmost));
}

void KeyEquivalentManager::windowWillClose(size_t otherVisibleWindows) {
  if (otherVisibleWindows == 0) setCurrentScenarioToName(std::string(kNonConnectionWindowFrontmost));
}

}  // namespace vncviewer
