#pragma once
// meetingui's share, menu and recording commands on the meeting window:
//   share desktop|whiteboard   the share menu's desktop or whiteboard cell
//   share file PATH            the document cell, then PATH chosen in the picker
//   share file                 live: the document cell opens the chooser (zenity) for the
//                              person; "share file PATH" once a file is chosen there,
//                              "share file: nothing chosen" when it is closed
//   more                       opens the more menu: "menu more TITLE|TITLE|..."
//   translate CODE             opens the translation menu and picks the language CODE
//   record start|pause|resume|stop
//                              the local recording, pause, resume and stop through the
//                              recording tool item's buttons; "record recording=0|1
//                              paused=0|1", and
//                              after a stop "record complete TEXT" (the completion window)
//   record open                the completion window's open button
//   sharemenu                  opens the share menu: "menu share TITLE|TITLE|..."
//   shown                      "shown record=0|1 cloud=0|1 chat=0|1": the completion
//                              windows and the chat pop-out on show
//   cloud                      the cloud recording item: "cloud status=N"
//   pngwin more|share|translation|record|cloud|chat NAME
//                              that window's picture as DIR/NAME.png
//   scale 200|150|100|75|50|25|auto
//                              picks that scale in the desktop-share tab's pop-up:
//                              "scale TAG enabled=0|1 view W H" (the viewer's surface)
// The share commands watch the strip: each tab a share opens or removes prints as the
// data-area commands print theirs ("tab added ID TYPE DATA USER", "tab removed ID",
// "tab selected ID"). The data area has no whiteboard controller here.
#include <string>

namespace testsupport {
class FakeAudioDevice;
}

namespace meetingui {

// The fake audio device plays the room's mix (silence) in 20 ms frames, those due since
// the last call: a local recording then has its sound track. Main thread.
void FeedPlaybackMix(testsupport::FakeAudioDevice* audio);

// True when the verb is one of these commands (it has then run).
bool ShareCommand(const std::string& verb, const std::string& rest, const std::string& pngDir);
// Tells the live chooser's answer once it has come. Main thread, as often as commands are read.
void WatchPicker();

}  // namespace meetingui
