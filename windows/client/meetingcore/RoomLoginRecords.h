#pragma once
// The records of the room login reply (6601) and their readers: departments, the
// room's information and configuration, its default video setting, the local user and
// the user's permission overrides. Each reader fills the record it is given from one
// element (none: no effect, except where a default is stated). Pump thread.
#include <tinyxml.h>

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "windows/client/meetingcore/RoomRecords.h"

namespace meetingcore {

enum PermissionState : int32_t { kPermissionDeny = 0, kPermissionGrant = 1, kPermissionRemove = 2 };
using PermissionList = std::list<std::pair<std::wstring, PermissionState>>;

struct DeptNodeInfo {
  int32_t nNodeType = 0;  // 1 from the login reply, 2 from the department query
  std::wstring strNodeID;
  std::wstring strNodeName;
  std::wstring strParentNodeID;
};

struct RoomServiceEntry {
  std::string strAddress;
  std::wstring strName;
};

struct RoomInfo {
  uint32_t dwRealRoomID = 0;
  uint32_t dwRoomID = 0;
  uint32_t dwAppID = 0;
  uint32_t dwMaxUserCount = 0;
  uint32_t dwCurUserCount = 0;
  int32_t nRoomVerifyMode = 0;
  std::vector<RoomServiceEntry> lsService;
  uint8_t bTopNode = 0;
  std::string strRoomNodeID;
  std::string strRoomSrvNodeID;
  std::string strToken;
  uint8_t bUserRight = 0;
  uint32_t dwRoomUserID = 0;
  // Read from the login reply, in this order.
  int32_t nCompanyID = 0;
  std::wstring strRoomName;
  int64_t tmStartTime = 0;  // local seconds since 1970
  uint8_t bMode = 0;
  uint8_t bLock = 0;
  uint8_t bEnableChatMsgCheck = 0;
  uint8_t bEnableSendFile = 0;
  uint8_t bEnableVoiceMotivation = 0;
  uint8_t bEnableKeepVideo = 0;
  uint8_t bEnableAssistUser = 1;
  uint8_t bEnableMultiLanguage = 0;
  uint8_t bServerRecordStatus = 0;
  uint8_t bH323VideoMode = 0;
  uint8_t bEnableMultiDataSharer = 1;
  uint8_t bEnableForceOperateUserAV = 0;
  // Companions of the server recording state in the room-state notice.
  uint8_t bServerRecordType = 0;
  uint32_t dwRecordStartTime = 0;
  // Invite codes by kind, from the room configuration reply.
  std::map<std::wstring, std::wstring> mapInviteCode;
};

struct RoomConfig {
  uint8_t bEnableWB = 1;
  uint8_t bEnableWeb = 1;
  uint8_t bEnableApp = 1;
  uint8_t bEnableMedia = 1;
  uint8_t bEnableChat = 1;
  uint8_t bEnableFile = 1;
  uint8_t bEnableVote = 1;
  uint8_t bEnableAudio = 1;
  uint8_t bEnableVideo = 1;
  uint8_t bEnableMultiVideo = 0;
  uint8_t bEnableDualDisp = 0;
  uint8_t bEnableAVMix = 0;
  uint8_t bWndMode = 0;
  int32_t nAudioBrdCount = 16;
  int32_t nVideoBrdCount = 16;
  int32_t nVideoRcvCountChair = 16;
  int32_t nVideoRcvCountAttender = 16;
  int32_t nVideoWidth = 720;
  int32_t nVideoHeight = 576;
  int32_t nVideoBitrate = 1000;
  int32_t nVideoFrameRate = 30;
  int32_t nVideoBitrate2 = 1000;
  std::set<std::string> setLayout;
};

struct RoomDefaultAVConfig {
  uint8_t bUseSetting = 0;
  int32_t nVideoCodec = 0;
  int32_t nVideoEncoderMode = 0;
  int32_t nSpare1 = 0;
  int32_t nVideoQuality = 0;
  int32_t nVideoBitrate = 0;
  int32_t nSpare2 = 0;
  int32_t nSpare3 = 0;
  int32_t nVideoWidth = 0;
  int32_t nVideoHeight = 0;
};

void ParseDeptList(TiXmlElement* element, std::list<DeptNodeInfo>* list);
void ParseRoomInfo(TiXmlElement* element, RoomInfo* info, RoomConfig* config);
void ParseRoomConfig(TiXmlElement* element, RoomConfig* config);
void ParseVideoSetting(TiXmlElement* element, RoomDefaultAVConfig* config);
void ParseUserInfo(TiXmlElement* element, RoomUserInfo* user);
void ReadStringListXml(TiXmlElement* element, PermissionList* list);

// Width and height of a VideoSize code.
void VideoSizeOfCode(int32_t code, int32_t* width, int32_t* height);

}  // namespace meetingcore
