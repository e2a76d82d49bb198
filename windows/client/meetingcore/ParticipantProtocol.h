#pragma once
// The meeting server's commands about participants: users entering (6602), the offline
// list (6503/6603), leaving (6605), kicking (6506/6606), device lists (6508/6608), user
// state (6509/6609) and the applications for audio or video rights (6542, 6543 /
// 6642, 6643). Stateless; writers on the caller's thread, readers on the meeting
// session's pump.
#include <tinyxml.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "windows/client/meetingcore/RoomLoginRecords.h"
#include "windows/client/meetingcore/RoomRecords.h"
#include "windows/client/meetingcore/SessionMsg.h"

namespace meetingcore {

// User state bits of 6509 and 6609.
enum UserStateMask : uint32_t {
  kUserDataState = 0x1,
  kUserVncState = 0x2,
  kUserVncAudioID = 0x4,
  kUserMediaShare = 0x8,
  kUserAudioOutMute = 0x10,
  kUserPrivateTalk = 0x20,
  kUserAudio = 0x40,
  kUserVideo = 0x80,
  kUserManagerState = 0x100,
  kUserGroupState = 0x200,
  kUserInfo = 0x400,
  kUserDataSharerState = 0x2000,
  kUserLanCode = 0x4000,  // written, not read
  kUserRecordState = 0x8000,
  kUserSpeakerState = 0x10000,
};

// Audio/video right bits of 6542, 6543, 6642 and 6643.
enum AVRightMask : uint32_t { kAVRightAudio = 0x40, kAVRightVideo = 0x80 };

using UserPermissionMap = std::map<uint32_t, PermissionList>;
// Users of other terminals, users of terminals whose type ends in 6, permissions by user.
using UserEnterMsg = SessionMsgMultiData<std::list<RoomUserInfo>, std::list<RoomUserInfo>, UserPermissionMap>;
using OfflineUsersMsg = SessionMsgSingleData<std::list<RoomUserInfo>>;
using UserLeaveMsg = SessionMsgSingleData<uint32_t>;
using UserKickedMsg = SessionMsgMultiData<uint32_t, uint32_t>;  // kicking user, kicked user
// User, audio present, audio channel, video present, video channels, default video device.
using UserAVInfoMsg = SessionMsgMultiData<uint32_t, int32_t, AudioChannel, int32_t, VideoChannelMap, int32_t>;
using UserStateMsg = SessionMsgMultiData<uint32_t, RoomUserInfo>;  // mask, the fields it names
using ApplyAVRightMsg = SessionMsgMultiData<uint32_t, ApplyAVRightInfo>;

namespace MeetingServerProtocol {

bool WriteReqOfflines(TiXmlElement* cmd);
bool WriteKickUser(TiXmlElement* cmd, uint32_t userId);
// Audio and video are optional; a device below 0 is left out. False with none of them.
bool WriteUserAvInfo(TiXmlElement* cmd, uint32_t userId, const AudioChannel* audio, const VideoChannelMap* video,
                     int32_t defVideoDevId);
// False for an empty mask. Not printed when it carries the personal data (0x400).
bool WriteUserState(TiXmlElement* cmd, uint32_t mask, const RoomUserInfo& user);
// False for an empty mask.
bool WriteApplyAVRight(TiXmlElement* cmd, uint32_t mask, const ApplyAVRightInfo& info);
bool WriteAnswerApplyAVRight(TiXmlElement* cmd, uint32_t mask, const ApplyAVRightInfo& info);

std::shared_ptr<SessionMsg> ParseUserEnter(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseOfflineUsers(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseUserLeave(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseUserKicked(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseUserAVInfoState(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseUserState(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseApplyAVRight(TiXmlElement* cmd);

}  // namespace MeetingServerProtocol
}  // namespace meetingcore
