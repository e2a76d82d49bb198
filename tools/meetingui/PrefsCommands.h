#pragma once
// meetingui's commands on the preferences window, opened the way of the meeting window's
// preferences command (the main menu's onSystemSet):
//   prefs [TAB]                  opens the window (or brings it to the front), selects TAB
//                                (meeting, audio, video, general) and prints its controls:
//                                "prefs video camera TAG resolution TAG fps V bitrate V lock 0|1
//                                mirror 0|1 preview MEDIA" for the video tab, "prefs TAB shown"
//                                for another; "prefs buttons M A V G" gives the tab buttons'
//                                heights first
//   prefs video camera N         chooses the camera item of tag N
//   prefs video resolution N     chooses the resolution item of tag N
//   prefs video fps V            moves the frame-rate slider to V
//   prefs video bitrate V        moves the bit-rate slider to V (kbit/s)
//   prefs close                  the window's close button
// Each video change prints the video tab's line again; live, meetingui then prints
// "prefs window 0xID". Main thread.
#include <memory>
#include <string>

class PreferencesWindowController;

namespace meetingui {

// True when the verb is "prefs" (it has then run).
bool PrefsCommand(const std::string& verb, const std::string& rest);
// The shown window, on TAB when one is named; opened first when `open` and none is
// shown. Null without a main menu.
std::shared_ptr<PreferencesWindowController> PreferencesWindow(const std::string& tab, bool open = true);

}  // namespace meetingui
