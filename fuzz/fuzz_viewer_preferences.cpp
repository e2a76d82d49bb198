// The viewer's stored preferences, which anything with the user's rights may have
// written: any defaults file is migrated, its profiles are filled in and decoded, and
// its key-equivalent scenarios are bound and shown, without a crash or an abort.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Sonvix/WVncMP/vncviewer/KeyEquivalent.h"
#include "Sonvix/WVncMP/vncviewer/MenuActionTable.h"
#include "Sonvix/WVncMP/vncviewer/PrefController.h"
#include "Sonvix/WVncMP/vncviewer/ProfileDataManager.h"
#include "Sonvix/WVncMP/vncviewer/ProfileManager.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

// Stores the input as a defaults file in a temporary folder made once per process, then loads it
// through the preference, profile and key-equivalent classes. The objects built on the defaults
// live in an inner block, so they are destroyed before the run loop is drained.
const std::string& Folder() {
  static const std::string folder = [] {
    // mkdtemp fills in the X's in place, so the template must be a writable array; if it fails,
    // /tmp itself is used.
    char name[] = "/tmp/fuzz_viewer_preferences.XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool virtualClock = NSRunLoop::useVirtualClock();
  (void)virtualClock;
  const std::string path = Folder() + "/defaults.json";
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    // Opening with "wb" has already emptied the previous input's file, so an empty input leaves an
    // empty file and fwrite never sees its pointer.
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  {
    NSUserDefaults defaults(path);
    vncviewer::PrefController prefs(defaults);
    auto profiles = std::make_shared<vncviewer::ProfileDataManager>(prefs);
    vncviewer::ProfileManager editor(profiles);
    for (const auto& name : editor.profileNames()) {
      auto profile = editor.profileNamed(name);
      for (unsigned i = 0; i < profile->numberOfEnabledEncodings(); ++i) profile->encodingAtIndex(i);
    }
    vncviewer::MenuActionTable menu;
    // This one entry is what makes items().front() valid below.
    menu.add("Quit", u"q", 0x100000, nullptr);
    if (auto scenarios = defaults.dictionaryForKey("KeyEquivalentScenarios")) {
      for (const auto& [name, list] : scenarios->entries()) {
        auto array = ns_cast<NSArray>(list);
        // The file decides the type of each entry, so a value that is not an array is skipped.
        if (!array) continue;
        vncviewer::KeyEquivalentScenario scenario(menu, *array);
        if (auto* bound = scenario.keyEquivalentForMenuItem(*menu.items().front())) bound->userString();
        scenario.makeActive(true);
        scenario.propertyList();
      }
    }
  }
  NSRunLoop::runUntilIdle();
  // Removes the ".bad" sibling so that it does not carry over into the next input; defaults.json
  // needs no removal because the next run overwrites it.
  std::remove((path + ".bad").c_str());
  return 0;
}
