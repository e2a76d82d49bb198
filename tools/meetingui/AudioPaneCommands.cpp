/*
 * Lets a typed command read and work the microphone list, speaker list and volume slider of the
 * preferences window, through the controls' own actions. AudioPaneCommand opens or finds the
 * window at the audio tab, then either prints the present choices or changes one control. After a
 * device choice it prints what the component kit recorded meanwhile, so the kit must be the one
 * the pane's core uses. ReleaseAudioPane closes the window at the end.
 */
#include "tools/meetingui/AudioPaneCommands.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "tests/support/FakeComponents.h"
#include "tools/common/PrintLine.h"
#include "tools/meetingui/PrefsCommands.h"
#include "ui/settings/PreferenceAudioViewController.h"
#include "ui/settings/PreferencesWindowController.h"

namespace meetingui {

namespace {

using tools::PrintLine;


long SelectedTag(const NSPopUpButton& popUp) {
  auto item = popUp.selectedItem();
  return item ? item->tag() : -1;
}

// A whole number 0..limit, or -1.
long Number(const std::string& text, long limit) {
  // The end pointer catches trailing text, so "12x" gives -1. An empty text would parse as 0,
  // hence its own test. A number too big for long is clamped by strtol and then fails the limit.
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0 || value > limit) return -1;
  return value;
}

}  // namespace

bool AudioPaneCommand(const std::string& verb, const std::string& rest, testsupport::FakeComponents& kit) {
  if (verb != "audiopane") return false;
  auto window = PreferencesWindow("audio");
  if (!window) return PrintLine("FAIL audiopane: no preferences window"), true;
  auto& pane = *window->audioVC;
  std::istringstream words(rest);
  std::string what, value;
  words >> what >> value;
  if (what.empty()) {
    PrintLine("audiopane mic %ld speaker %ld volume %d", SelectedTag(*pane.micPopBtn), SelectedTag(*pane.speakerPopBtn),
              pane.volumeSlider->intValue());
    return true;
  }
  if (what == "volume") {
    const long volume = Number(value, 100);
    if (volume < 0) return PrintLine("FAIL audiopane volume takes 0 to 100: %s", value.c_str()), true;
    // The value is set before the action is sent, so the action's handler reads the new volume.
    pane.volumeSlider->setIntegerValue(volume);
    pane.volumeSlider->sendAction();
    PrintLine("audiopane volume %d", pane.volumeSlider->intValue());
    return true;
  }
  if (what != "mic" && what != "speaker") return PrintLine("FAIL audiopane %s: unknown", what.c_str()), true;
  auto& popUp = what == "mic" ? *pane.micPopBtn : *pane.speakerPopBtn;
  const long tag = Number(value, 1L << 30);
  const long index = tag < 0 ? -1 : popUp.menu()->indexOfItemWithTag(tag);
  if (index < 0) return PrintLine("FAIL audiopane %s: no item %s", what.c_str(), value.c_str()), true;
  // The trace keeps growing, so its length is noted before the choice. If it held 40 calls and
  // holds 43 after, entries 40 to 42 are looked at, and those of the audio device are printed.
  const size_t before = kit.Trace().Calls().size();
  popUp.menu()->performActionForItemAtIndex(index);
  PrintLine("audiopane %s %ld %s", what.c_str(), tag, popUp.menu()->itemAtIndex(index)->title().c_str());
  const std::vector<std::string> calls = kit.Trace().Calls();
  for (size_t i = before; i < calls.size(); ++i)
    if (calls[i].rfind("AudioDevice.", 0) == 0) PrintLine("kit %s", calls[i].c_str());
  return true;
}

void ReleaseAudioPane() {
  if (auto window = PreferencesWindow("", false)) window->close();
}

}  // namespace meetingui
