#pragma once
// The participant questions the member panel and its rows ask of the room's user
// manager (the shared data container's), read anew for every question. Main thread only.
#include <cstdint>

class RoomUserInfoObj;
class UserMgrAdaptor;

namespace members {

// Null when there is no data container.
UserMgrAdaptor* userManager();
uint64_t localUserId();
bool isLocalUser(const RoomUserInfoObj& user);
// The record of the id; false when the manager does not know it (id 0 never names one).
bool readUser(uint64_t userId, RoomUserInfoObj* user);
// A video channel waits for its broadcast to be granted (state 1).
bool isVideoWaiting(const RoomUserInfoObj& user);
// The audio state: 0 off, 1 requested, 2 broadcast.
uint8_t audioState(const RoomUserInfoObj& user);

}  // namespace members
