#pragma once
// meetingui's commands on the audio tab of the preferences window, which they open on
// that tab when it is not shown:
//   audiopane                  "audiopane mic TAG speaker TAG volume V" (-1: none selected)
//   audiopane mic N|speaker N  chooses the list's item of tag N: "audiopane mic N TITLE",
//                              then "kit CALL" for each call the audio device got from it
//   audiopane volume V         moves the volume slider to V (0-100): "audiopane volume V"
// Main thread.
#include <string>

namespace testsupport {
class FakeComponents;
}

namespace meetingui {

// True when the verb is "audiopane" (it has then run). The kit's trace shows the audio
// device's calls.
bool AudioPaneCommand(const std::string& verb, const std::string& rest, testsupport::FakeComponents& kit);
// The window closes before the core its panes use goes.
void ReleaseAudioPane();

}  // namespace meetingui
