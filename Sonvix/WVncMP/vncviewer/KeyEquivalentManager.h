#pragma once
// The live menu key equivalents by scenario: while a connection window is in front most
// keys must reach the remote computer, so the menu's equivalents follow the front window
// ("ConnectionWindowFrontmostScenario", "ConnectionFullscreenScenario",
// "NonConnectionWindowFrontmostScenario"). The scenarios are stored in the user defaults
// under "KeyEquivalentScenarios" (name -> array of {"Characters", "Modifiers", "Title"});
// the defaults ship as a JSON file of the same form. Key presses are offered here first.
// Threads: main thread.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Sonvix/WVncMP/vncviewer/KeyEquivalent.h"

class NSUserDefaults;

namespace vncviewer {

class ConnectionView;
class MenuActionTable;

class KeyEquivalentManager {
 public:
  static constexpr const char* kConnectionWindowFrontmost = "ConnectionWindowFrontmostScenario";
  static constexpr const char* kConnectionFullscreen = "ConnectionFullscreenScenario";
  static constexpr const char* kNonConnectionWindowFrontmost = "NonConnectionWindowFrontmostScenario";

  // The path of the project's default scenarios in the main bundle.
  static std::string DefaultScenariosPath();

  KeyEquivalentManager(MenuActionTable& menu, NSUserDefaults& defaults, std::string defaultScenariosPath);

  void loadScenarios();
  void loadScenariosFromPreferences();
  // The default file; an empty table when it is missing or unreadable (logged).
  void loadScenariosFromDefaults();
  void takeScenariosFromPropertyList(const NSDictionary& scenarios);
  std::shared_ptr<NSMutableDictionary> propertyList() const;
  void makeScenariosPersistant();
  void restoreDefaults();
  // A scenario of every item that shows a key equivalent now.
  void loadFromMainMenuIntoScenarioNamed(const std::string& name);

  // nullopt: no scenario, every item without a scenario's equivalents.
  void setCurrentScenarioToName(const std::optional<std::string>& name);
  const std::optional<std::string>& currentScenarioName() const { return m_currentScenarioName; }
  void makeAllScenariosInactive();
  KeyEquivalentScenario* keyEquivalentsForScenarioName(const std::string& name);
  size_t scenarioCount() const { return m_scenarios ? m_scenarios->size() : 0; }
  // Runs the bound item's action; false when the current scenario binds nothing to it.
  bool performEquivalentWithCharacters(const std::u16string& characters, uint32_t modifiers);

  void setView(ConnectionView* view) { m_keyRFBView = view; }
  ConnectionView* keyRFBView() const { return m_keyRFBView; }
  // A window became key; the connection view found in it, or null.
  void windowDidBecomeKey(ConnectionView* connectionView, bool fullscreen);
  void rfbViewDidBecomeKey(ConnectionView* view, bool fullscreen);
  // A window is about to close; the count of the other windows still visible.
  void windowWillClose(size_t otherVisibleWindows);

  MenuActionTable& menu() { return m_menu; }

 private:
  void StoreScenario(const std::string& name, KeyEquivalentScenario scenario);

  MenuActionTable& m_menu;
  NSUserDefaults& m_defaults;
  const std::string m_defaultScenariosPath;
  std::optional<std::map<std::string, KeyEquivalentScenario>> m_scenarios;
  std::optional<std::string> m_currentScenarioName;
  KeyEquivalentScenario* m_currentScenario = nullptr;
  ConnectionView* m_keyRFBView = nullptr;
};

}  // namespace vncviewer
