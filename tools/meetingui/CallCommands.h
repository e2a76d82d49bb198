#pragma once
// meetingui --presence: signed in to presence at the access point of LINK as the
// numeric user, it shows the call windows of the invitations that come, as the home
// window does, and prints "call ring INVITER NAME" for each window that opens (NAME as
// the window shows it) and "call closed INVITE" for each that goes. Commands:
//   call accept      Accept in the newest call window: the invited room is entered
//                    through the start-up window, at the room server of --link, with
//                    join type 1
//   call refuse      Refuse in the newest call window
// ("call none" when no window is open). Live, each call window comes on the display
// ("call window INVITE 0xID"). Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class NSWindow;

namespace meetingui {

// Signs in to presence and watches for invitations; rooms are entered at roomLink as
// user. False when the presence service cannot be had.
bool InstallCallWindows(const std::string& presenceLink, uint32_t userId, const std::string& roomLink,
                        const std::string& user);
// Prints the windows that opened or closed since the last look.
void WatchCallWindows();
// The open call windows with their invitation ids, oldest first.
std::vector<std::pair<uint32_t, std::shared_ptr<NSWindow>>> CallWindows();
// True when the verb is "call" (it has then run).
bool CallCommand(const std::string& verb, const std::string& rest);
void UninstallCallWindows();

}  // namespace meetingui
