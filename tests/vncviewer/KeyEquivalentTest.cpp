// Key equivalents, their display text, scenarios bound to a table of actions, switching
// with the front window, the preference pane's capture and restoring the shipped set.
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Sonvix/WVncMP/vncviewer/EventFilter.h"
#include "Sonvix/WVncMP/vncviewer/KeyEquivalent.h"
#include "Sonvix/WVncMP/vncviewer/KeyEquivalentManager.h"
#include "Sonvix/WVncMP/vncviewer/KeyEquivalentPrefsController.h"
#include "Sonvix/WVncMP/vncviewer/MenuActionTable.h"
#include "Sonvix/WVncMP/vncviewer/ViewerKeys.h"
#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/TempDir.h"
#include "tests/vncviewer/ViewerFakes.h"

namespace vncviewer {
namespace {

TEST(KeyEquivalentValue, EqualityAndHashFollowCharactersAndModifiers) {
  const KeyEquivalent q(u"q", kCommandMask);
  const struct {
    KeyEquivalent other;
    bool equal;
  } cases[] = {{KeyEquivalent(u"q", kCommandMask), true},
               {KeyEquivalent(u"Q", kCommandMask), false},
               {KeyEquivalent(u"q", kCommandMask | kShiftMask), false},
               {KeyEquivalent(u"", kCommandMask), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(q == c.other, c.equal) << c.other.description();
    if (c.equal) {
      EXPECT_EQ(q.hash(), c.other.hash());
    }
  }
  EXPECT_EQ(q.description(), "0x00100000 (q)");
}

TEST(KeyEquivalentValue, UserStringShowsModifierSignsThenTheKey) {
  const struct {
    KeyEquivalent key;
    std::string text;
    std::vector<int> glyphs;
  } cases[] = {
      {KeyEquivalent(u"n", kShiftMask | kCommandMask), "⇧⌘N", {}},
      {KeyEquivalent(u"N", kCommandMask), "⇧⌘N", {}},
      {KeyEquivalent(u"a", kControlMask), "⌃A", {}},
      {KeyEquivalent(u"x", kControlMask | kOptionMask | kCommandMask), "⌃⌥⌘X", {}},
      {KeyEquivalent(u"\xF704", 0), " ", {1173}},
      {KeyEquivalent(u"\xF712", 0), " ", {1187}},
      {KeyEquivalent(u" ", kCommandMask), "⌘␣", {}},
      {KeyEquivalent(u"\x1b\x7f\r", 0), "⎋⌦↩", {}},
      {KeyEquivalent(u"\xF700\xF72D", 0), "↑⇟", {}},
      {KeyEquivalent(u"\xF728", kCommandMask), "", {}},
      {KeyEquivalent(u"", kCommandMask), "", {}},
  };
  for (const auto& c : cases) {
    const auto shown = c.key.userString();
    EXPECT_EQ(shown.text, c.text) << c.key.description();
    EXPECT_EQ(shown.glyphs, c.glyphs) << c.key.description();
  }
}

TEST(KeyEquivalentCapture, TypedKeysBecomeKeyEquivalentsWithTheDeviceIndependentFlags) {
  using Pane = KeyEquivalentPrefsController;
  EXPECT_EQ(Pane::CaptureMenuKey({u"k", kCommandMask | kShiftMask | 0x0108}), KeyEquivalent(u"k", kCommandMask | kShiftMask));
  const struct {
    std::vector<Pane::TypedKey> keys;
    KeyEquivalent captured;
  } plain[] = {
      {{}, KeyEquivalent(u"", kCommandMask)},
      {{{u"x", 0x0100}}, KeyEquivalent(u"x", kCommandMask)},
      {{{u"a", kOptionMask}, {u"b", kControlMask}}, KeyEquivalent(u"ab", kCommandMask | kOptionMask | kControlMask)},
      {{{u"\x7f", 0}}, KeyEquivalent(u"\x7f", kCommandMask)},
  };
  for (const auto& c : plain) EXPECT_EQ(Pane::CapturePlainKeys(c.keys), c.captured) << c.captured.description();
}

class Scenarios : public ::testing::Test {
 protected:
  Scenarios() {
    quit = menu.add("Quit", u"q", kCommandMask, [this] { ++quits; });
    close = menu.add("Close", u"w", kCommandMask, [this] { ++closes; });
    full = menu.add("Toggle Fullscreen", u"", 0, [this] { ++fulls; });
    std::ofstream(shipped) << R"({
      "ConnectionWindowFrontmostScenario": [{"Characters": "f", "Modifiers": 1572864, "Title": "Toggle Fullscreen"}],
      "ConnectionFullscreenScenario": [{"Characters": "f", "Modifiers": 1572864, "Title": "Toggle Fullscreen"},
                                       {"Characters": "q", "Modifiers": 1048576, "Title": "Quit"}],
      "NonConnectionWindowFrontmostScenario": [{"Characters": "q", "Modifiers": 1048576, "Title": "Quit"},
                                               {"Characters": "w", "Modifiers": 1048576, "Title": "Close"},
                                               {"Characters": "x", "Title": "No Such Item"},
                                               {"Modifiers": 1048576, "Title": "Close"}]})";
    manager = std::make_unique<KeyEquivalentManager>(menu, defaults, shipped);
    manager->loadScenarios();
  }
  std::string Stored() { return jsonvalues::EncodeText(manager->propertyList().get()); }

  testsupport::TempDir dir;
  std::string shipped = dir / "KeyEquivalentScenarios.json";
  NSUserDefaults defaults{dir / "defaults.json"};
  MenuActionTable menu;
  MenuAction *quit, *close, *full;
  int quits = 0, closes = 0, fulls = 0;
  std::unique_ptr<KeyEquivalentManager> manager;
};

TEST_F(Scenarios, SwitchingMakesOnlyTheCurrentScenariosKeysLive) {
  ASSERT_EQ(manager->scenarioCount(), 3u);
  EXPECT_FALSE(manager->performEquivalentWithCharacters(u"q", kCommandMask));

  manager->setCurrentScenarioToName(std::string(KeyEquivalentManager::kConnectionWindowFrontmost));
  EXPECT_EQ(full->keyEquivalent, u"f");
  EXPECT_EQ(full->keyEquivalentModifierMask, kCommandMask | kOptionMask);
  // Items no live scenario touched keep what they were made with.
  EXPECT_EQ(quit->keyEquivalent, u"q");
  EXPECT_FALSE(manager->performEquivalentWithCharacters(u"q", kCommandMask));
  EXPECT_TRUE(manager->performEquivalentWithCharacters(u"f", kCommandMask | kOptionMask));
  EXPECT_EQ(fulls, 1);

  manager->setCurrentScenarioToName(std::string(KeyEquivalentManager::kNonConnectionWindowFrontmost));
  EXPECT_EQ(full->keyEquivalent, u"");
  EXPECT_TRUE(manager->performEquivalentWithCharacters(u"q", kCommandMask));
  EXPECT_EQ(quits, 1);
  // The full flags count: Caps Lock on is another key equivalent.
  EXPECT_FALSE(manager->performEquivalentWithCharacters(u"q", kCommandMask | kCapsLockMask));

  manager->setCurrentScenarioToName(std::nullopt);
  EXPECT_EQ(quit->keyEquivalent, u"");
  EXPECT_FALSE(manager->performEquivalentWithCharacters(u"q", kCommandMask));
}

TEST_F(Scenarios, SwitchingToTheCurrentScenarioDoesNothing) {
  const std::string name = KeyEquivalentManager::kConnectionWindowFrontmost;
  manager->setCurrentScenarioToName(name);
  full->keyEquivalent = u"z";
  manager->setCurrentScenarioToName(name);
  EXPECT_EQ(full->keyEquivalent, u"z");
}

TEST_F(Scenarios, TheFrontWindowChoosesTheScenario) {
  testing::RecordingView view;
  const struct {
    const char* step;
    std::function<void()> run;
    std::optional<std::string> scenario;
  } steps[] = {
      {"connection window", [&] { manager->windowDidBecomeKey(&view, false); }, KeyEquivalentManager::kConnectionWindowFrontmost},
      {"full screen", [&] { manager->windowDidBecomeKey(&view, true); }, KeyEquivalentManager::kConnectionFullscreen},
      {"another window", [&] { manager->windowDidBecomeKey(nullptr, false); }, KeyEquivalentManager::kNonConnectionWindowFrontmost},
      {"connection again", [&] { manager->rfbViewDidBecomeKey(&view, false); }, KeyEquivalentManager::kConnectionWindowFrontmost},
      {"a window closes, another is visible", [&] { manager->windowWillClose(1); }, KeyEquivalentManager::kConnectionWindowFrontmost},
      {"the last window closes", [&] { manager->windowWillClose(0); }, KeyEquivalentManager::kNonConnectionWindowFrontmost},
  };
  for (const auto& s : steps) {
    s.run();
    EXPECT_EQ(manager->currentScenarioName(), s.scenario) << s.step;
  }
  EXPECT_EQ(manager->keyRFBView(), &view);
}

TEST_F(Scenarios, CapturingSpaceRemovesTheBindingAndEditsAreStored) {
  manager->setCurrentScenarioToName(std::string(KeyEquivalentManager::kNonConnectionWindowFrontmost));
  KeyEquivalentPrefsController pane(*manager);
  pane.changeSelectedScenario(2);
  ASSERT_EQ(pane.rows().size(), 3u);
  EXPECT_EQ(pane.rows()[0].keyEquivalent.text, "⌘Q");

  pane.keyCaptured(0, KeyEquivalent(u" ", kCommandMask));
  EXPECT_EQ(pane.rows()[0].keyEquivalent.text, "");
  EXPECT_FALSE(manager->keyEquivalentsForScenarioName(KeyEquivalentManager::kNonConnectionWindowFrontmost)
                   ->keyEquivalentForMenuItem(*quit));
  EXPECT_FALSE(manager->performEquivalentWithCharacters(u"q", kCommandMask));
  ASSERT_TRUE(defaults.objectForKey("KeyEquivalentScenarios"));

  // A new key for an item without one, live at once in the pane's own scenario.
  pane.keyCaptured(2, KeyEquivalent(u"f", kCommandMask | kControlMask));
  EXPECT_EQ(pane.rows()[2].keyEquivalent.text, "⌃⌘F");
  EXPECT_EQ(full->keyEquivalent, u"f");
  EXPECT_TRUE(manager->performEquivalentWithCharacters(u"f", kCommandMask | kControlMask));

  // A fresh manager reads the edited set from the defaults.
  KeyEquivalentManager reread(menu, defaults, shipped);
  reread.loadScenarios();
  reread.setCurrentScenarioToName(std::string(KeyEquivalentManager::kNonConnectionWindowFrontmost));
  EXPECT_FALSE(reread.performEquivalentWithCharacters(u"q", kCommandMask));
  EXPECT_TRUE(reread.performEquivalentWithCharacters(u"f", kCommandMask | kControlMask));
}

TEST_F(Scenarios, RestoringDefaultsBringsBackTheShippedSetAndForgetsTheStoredOne) {
  const std::string shippedTable = Stored();
  KeyEquivalentPrefsController pane(*manager);
  pane.changeSelectedScenario(1);
  pane.keyCaptured(0, KeyEquivalent(u"z", kCommandMask));
  EXPECT_NE(Stored(), shippedTable);
  pane.restoreDefaults();
  EXPECT_EQ(Stored(), shippedTable);
  EXPECT_FALSE(defaults.objectForKey("KeyEquivalentScenarios"));
  EXPECT_EQ(pane.rows()[0].keyEquivalent.text, "⌘Q");
}

TEST_F(Scenarios, AMissingDefaultFileLeavesAnEmptyTable) {
  KeyEquivalentManager bare(menu, defaults, dir / "missing.json");
  bare.loadScenarios();
  EXPECT_EQ(bare.scenarioCount(), 0u);
  bare.setCurrentScenarioToName(std::string(KeyEquivalentManager::kNonConnectionWindowFrontmost));
  EXPECT_FALSE(bare.performEquivalentWithCharacters(u"q", kCommandMask));
}

TEST_F(Scenarios, TheShippedScenarioFileHoldsTheThreeScenarios) {
  const std::string path = KeyEquivalentManager::DefaultScenariosPath();
  ASSERT_FALSE(path.empty());
  KeyEquivalentManager real(menu, defaults, path);
  real.loadScenariosFromDefaults();
  for (const char* name : {KeyEquivalentManager::kConnectionWindowFrontmost, KeyEquivalentManager::kConnectionFullscreen,
                           KeyEquivalentManager::kNonConnectionWindowFrontmost}) {
    auto* scenario = real.keyEquivalentsForScenarioName(name);
    ASSERT_TRUE(scenario) << name;
    EXPECT_GT(scenario->count(), 0u) << name;
  }
}

TEST_F(Scenarios, AKeyTheMenuTakesNeverReachesTheServer) {
  manager->setCurrentScenarioToName(std::string(KeyEquivalentManager::kNonConnectionWindowFrontmost));
  testing::RecordingView view;
  {
    EventFilter filter(testing::ProfileWith({{"Button3EmulationScenario", NSNumber::numberWithInteger(0)}}),
                       manager.get());
    filter.setView(&view);
    ViewerEvent key;
    key.characters = key.charactersIgnoringModifiers = u"q";
    key.modifierFlags = kCommandMask;
    filter.keyDown(key);
    EXPECT_EQ(quits, 1);
    key.characters = key.charactersIgnoringModifiers = u"k";
    filter.keyDown(key);
  }
  EXPECT_EQ(testing::Describe(view.calls), testing::Describe({testing::Key(0x6B, true), testing::Key(0x6B, false)}));
}

}  // namespace
}  // namespace vncviewer
