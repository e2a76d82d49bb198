/*
 * Works out how reports of users entering, changing and leaving alter the stored user records.
 * StoreEnteringUsers trims, merges and stores the newcomers and collects those with something
 * running. EnteringUserFlags describes a record in the mask bits by which CopyUserStateValues
 * copies single fields, and ClearedLeavingUser returns a switched-off copy. Only
 * StoreEnteringUsers touches the user manager; the others work on the records they are given.
 */
#include "windows/client/meetingcore/RoomUserUpdates.h"

#include "base/WLock.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/ParticipantProtocol.h"
#include "windows/client/meetingcore/RolePermissionEngine.h"

namespace meetingcore {

namespace {
constexpr uint32_t kAudioBroadcastRight = 2;
constexpr uint32_t kVideoBroadcastRight = 12;
}  // namespace

// Looks at the last decimal digit: 6, 16 and 26 are terminals, 60 is not.
bool IsTerminalUser(const RoomUserInfo& user) { return user.nTerminalType % 10 == 6; }

// Returns copies, so later changes to the user do not show in the result.
VideoChannelMap OpenVideoChannels(const RoomUserInfo& user) {
  VideoChannelMap open;
  for (const auto& [id, channel] : user.mapVideoChannel)
    if (channel.bState == kUserStateOn) open.emplace(id, channel);
  return open;
}

// Media share counts in any non-zero state, the others only when exactly on. bDataSharerState is
// not considered, although EnteringUserFlags reports it.
bool IsActiveUser(const RoomUserInfo& user) {
  return user.bDataState == kUserStateOn || user.audioChannel.bState == kUserStateOn ||
         !OpenVideoChannels(user).empty() || user.vnc.bState == kUserStateOn || user.mediaShare.bState != 0 ||
         user.privateTalk.bState == kUserStateOn;
}

uint32_t EnteringUserFlags(const RoomUserInfo& user) {
  uint32_t flags = 0;
  if (user.bDataState == kUserStateOn) flags |= kUserDataState;
  if (user.vnc.bState == kUserStateOn) flags |= kUserVncState;
  if (user.mediaShare.bState != 0) flags |= kUserMediaShare;
  if (user.privateTalk.bState == kUserStateOn) flags |= kUserPrivateTalk;
  if (user.audioChannel.bState == kUserStateOn) flags |= kUserAudio;
  if (!OpenVideoChannels(user).empty()) flags |= kUserVideo;
  if (user.bDataSharerState == kUserStateOn) flags |= kUserDataSharerState;
  return flags;
}

// Carries over audio sources and render ids from the stored record, which the new one would
// otherwise overwrite. Video channels are matched by id: new ones keep their own render id, and
// ones only the old record had are not brought back.
void KeepReceivedMedia(const RoomUserInfo& known, RoomUserInfo* user) {
  user->audioChannel.dwMainAudioSourceID = known.audioChannel.dwMainAudioSourceID;
  user->audioChannel.mapAudioSource = known.audioChannel.mapAudioSource;
  for (auto& [id, channel] : user->mapVideoChannel) {
    const auto kept = known.mapVideoChannel.find(id);
    if (kept != known.mapVideoChannel.end()) channel.dwRenderID = kept->second.dwRenderID;
  }
}

void StoreEnteringUsers(MeetingUserManager* users, RolePermissionEngine* roles, std::list<RoomUserInfo>& entering,
                        std::list<RoomUserInfo>* active) {
  if (!users) return;
  const uint32_t local = users->GetLocalUserID();
  for (RoomUserInfo& user : entering) {
    // Runs before storing, so the manager and the active list both get the trimmed record. Without
    // a role engine both rights count as refused.
    if (!roles || !roles->CheckUserPermissionByInfo(kAudioBroadcastRight, &user)) user.audioChannel.bHasAudio = 0;
    if (!roles || !roles->CheckUserPermissionByInfo(kVideoBroadcastRight, &user)) user.mapVideoChannel.clear();
    RoomUserInfo known;
    if (users->CopyUser(user.dwUserID, &known)) {
      KeepReceivedMedia(known, &user);
      users->UpdateUser(user);
    } else if (!IsTerminalUser(user)) {
      users->AddUser(user);
    } else if (user.dwUserID != local) {
      // The lock is held just for this insertion and released at the end of the branch. An unknown
      // terminal with the local user's id is not stored.
      WBASELIB::WAutoLock hold(users->GetLock());
      users->AddUserToSecondMap(user);
    }
    // Judged after trimming, so refused video does not make a user active. The list is appended
    // to, not cleared, and must not be null.
    if (IsActiveUser(user)) active->push_back(user);
  }
}

void CopyUserStateValues(uint32_t flags, const RoomUserInfo& in, RoomUserInfo* user, VideoChannelMap* changed,
                         int* lastChannel) {
  if (flags & kUserDataState) user->bDataState = in.bDataState;
  if (flags & kUserDataSharerState) user->bDataSharerState = in.bDataSharerState;
  if (flags & kUserVncState) user->vnc = in.vnc;
  // Comes after the whole-struct copy above so that it wins when both bits are set. Any non-zero
  // id becomes kUserShareAudioId.
  if (flags & kUserVncAudioID) user->vnc.bAudioID = in.vnc.bAudioID != 0 ? kUserShareAudioId : 0;
  if (flags & kUserMediaShare) {
    // Must be worked out before bState is overwritten below. Only a step from 1 to on counts; a
    // repeated on resets bResumed to 0.
    const bool resumed = user->mediaShare.bState == 1 && in.mediaShare.bState == kUserStateOn;
    user->mediaShare.bState = in.mediaShare.bState;
    user->mediaShare.bAudioShareID = in.mediaShare.bAudioShareID;
    user->mediaShare.bVideoShareID = in.mediaShare.bVideoShareID;
    user->mediaShare.bResumed = resumed ? 1 : 0;
  }
  if (flags & kUserPrivateTalk) user->privateTalk = in.privateTalk;
  if (flags & kUserAudio) user->audioChannel.bState = in.audioChannel.bState;
  if (flags & kUserVideo) {
    for (const auto& [id, channel] : in.mapVideoChannel) {
      auto stored = user->mapVideoChannel.find(id);
      // Channels the stored user does not have are ignored, not added.
      if (stored == user->mapVideoChannel.end()) continue;
      // Updated first, so that the copy put in changed has the new state. lastChannel ends as the
      // last matching id and is untouched when none matches, so the caller must preset it.
      stored->second.bState = channel.bState;
      (*changed)[id] = stored->second;
      *lastChannel = int(id);
    }
  }
  if (flags & kUserManagerState) user->bManagerState = in.bManagerState;
  if (flags & kUserGroupState) user->bGroupState = in.bGroupState;
  if (flags & kUserInfo) user->detail = in.detail;
}

// Works on a copy; the known record stays as it was. Manager state, group state and details are
// kept.
RoomUserInfo ClearedLeavingUser(const RoomUserInfo& known) {
  RoomUserInfo user = known;
  user.bDataState = 0;
  user.bDataSharerState = 0;
  user.privateTalk.bState = 0;
  user.audioChannel.bState = 0;
  for (auto& [id, channel] : user.mapVideoChannel)
    if (channel.bState == kUserStateOn) channel.bState = 0;
  // Resets the whole share record, ids included, where the states above lose only their state
  // value.
  if (user.vnc.bState != 0) user.vnc = VncState{};
  if (user.mediaShare.bState != 0) user.mediaShare = MediaShareState{};
  return user;
}

}  // namespace meetingcore
