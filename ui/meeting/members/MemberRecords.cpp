/*
 * Gives the member views their access to user records, through the user manager held by the
 * conference data container. Lookups go through userManager, which yields null while there is no
 * container, and the other functions turn that into id 0 or false.
 */
#include "ui/meeting/members/MemberRecords.h"

#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/foundation/models/RoomUserObjects.h"

namespace members {

UserMgrAdaptor* userManager() {
  ConfDataContainerAdaptor* container = ConfDataContainerAdaptor::getInstance();
  return container ? container->userMgr.get() : nullptr;
}

uint64_t localUserId() {
  UserMgrAdaptor* users = userManager();
  return users ? users->getLocalUserID() : 0;
}

// Zero is excluded because localUserId returns 0 without a manager, and a record with no id would
// otherwise match it.
bool isLocalUser(const RoomUserInfoObj& user) { return user.dwUserID != 0 && user.dwUserID == localUserId(); }

// On false the record may already have been written to, so callers must not use it.
bool readUser(uint64_t userId, RoomUserInfoObj* user) {
  UserMgrAdaptor* users = userManager();
  // The core keys users by their low 32 bits: a larger id would read another user.
  return users && userId != 0 && users->getUser(userId, user) && user->dwUserID == userId;
}

bool isVideoWaiting(const RoomUserInfoObj& user) {
  auto map = user.vclMgr ? user.vclMgr->getChannelMap() : nullptr;
  if (!map) return false;
  for (const auto& entry : map->entries()) {
    auto channel = std::dynamic_pointer_cast<VideoChannelObj>(entry.second);
    if (channel && channel->bState == 1) return true;
  }
  return false;
}

// No audio channel reads the same as state 0.
uint8_t audioState(const RoomUserInfoObj& user) { return user.audioChannel ? user.audioChannel->bState : 0; }

}  // namespace members
