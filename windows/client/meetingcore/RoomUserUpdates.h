#pragma once
// What the room and the main room of a group meeting do alike to stored user records:
// store entering users, copy the values a user-state notice names, clear a leaving
// user's live states. Callers run on the application pump's thread; the records change
// through the user manager, under its lock.
#include <cstdint>
#include <list>

#include "windows/client/meetingcore/RoomRecords.h"

namespace meetingcore {

class MeetingUserManager;
class RolePermissionEngine;

// Values of a user's live states.
constexpr uint8_t kUserStateOn = 2;
constexpr uint8_t kUserShareAudioId = 253;

bool IsTerminalUser(const RoomUserInfo& user);
VideoChannelMap OpenVideoChannels(const RoomUserInfo& user);
// Data, audio, a video channel, app share or private talk on, or a media share.
bool IsActiveUser(const RoomUserInfo& user);
// The user-state flags an entering user's live states stand for (0: none).
uint32_t EnteringUserFlags(const RoomUserInfo& user);

// What this client receives of a user lives only in its record here (the audio sources
// by media id, the render id of each video channel): a record the server sends again
// takes them over from the known one, so that a later stop still finds them.
void KeepReceivedMedia(const RoomUserInfo& known, RoomUserInfo* user);

// Strips the channels the roles deny, then updates or adds each user; a terminal user
// not yet known goes to the second table (never the local user). Active users are
// appended to active in order.
void StoreEnteringUsers(MeetingUserManager* users, RolePermissionEngine* roles, std::list<RoomUserInfo>& entering,
                        std::list<RoomUserInfo>* active);

// Copies into user the values of a user-state notice that the flags name: data, VNC
// and its audio id, media share (with the resumed mark), private talk, audio, the
// states of channels the user already has (into changed; lastChannel the last one),
// manager and group state, the detail, data sharer.
void CopyUserStateValues(uint32_t flags, const RoomUserInfo& in, RoomUserInfo* user, VideoChannelMap* changed,
                         int* lastChannel);

// The record of a user who left: data, data sharer, private talk, audio and open
// channels off, app share and media share cleared.
RoomUserInfo ClearedLeavingUser(const RoomUserInfo& user);

}  // namespace meetingcore
