#pragma once
// The key-equivalent preference pane without its window: the scenario chosen by the
// pop-up's tag (0 connection window, 1 full screen, 2 any other window), a row per menu
// item with the key it shows in that scenario, capturing a new key for a row (a single
// space, or nothing, removes the binding) and restoring the shipped scenarios. Every
// edit is stored at once; edits of the scenario live while the pane is in front
// ("NonConnectionWindowFrontmostScenario") show in the menu at once.
// Threads: main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Sonvix/WVncMP/vncviewer/KeyEquivalent.h"

namespace vncviewer {

class KeyEquivalentManager;

class KeyEquivalentPrefsController {
 public:
  struct Row {
    MenuAction* item = nullptr;
    KeyEquivalent::UserString keyEquivalent;
    std::shared_ptr<KeyEquivalentEntry> entry;
  };

  // A key typed into the pane's key field, as an event's characters ignoring modifiers
  // and its flags.
  struct TypedKey {
    std::u16string characters;
    uint32_t flags = 0;
  };
  // A key with Command or another menu modifier: its characters and modifier flags.
  static KeyEquivalent CaptureMenuKey(const TypedKey& key);
  // Plain keys: all their characters, their flags joined, Command always added.
  static KeyEquivalent CapturePlainKeys(const std::vector<TypedKey>& keys);

  explicit KeyEquivalentPrefsController(KeyEquivalentManager& manager);

  // Another tag is logged and selects nothing.
  void changeSelectedScenario(int tag);
  std::string selectedScenarioName() const;
  const std::vector<Row>& rows() const { return m_rows; }
  void keyCaptured(size_t row, const std::optional<KeyEquivalent>& captured);
  void restoreDefaults();

 private:
  void loadSelectedScenario();
  bool EditsLiveScenario() const;

  KeyEquivalentManager& m_manager;
  int m_tag = 0;
  std::vector<Row> m_rows;
};

}  // namespace vncviewer
