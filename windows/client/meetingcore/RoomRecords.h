#pragma once
// The value records of one participant, of the audio/video rights requests and of the
// group rooms, as the meeting room holds and passes them. Plain values: a copy copies
// every member, strings and containers included. Used on the pump thread.
#include <cstdint>
#include <map>
#include <string>

namespace meetingcore {

struct AudioChannel {
  uint8_t bID = 0;
  uint8_t bState = 0;  // 2: broadcast or received
  uint8_t bHasAudio = 0;
  uint32_t dwCapDevIndex = 0;
  uint32_t dwOperation = 0;  // 1 add, 2 update, 3 remove
  uint32_t dwMainAudioSourceID = 0;
  std::map<uint8_t, uint32_t> mapAudioSource;  // media id -> source id
  std::wstring strName;
};

struct VideoChannel {
  uint8_t bID = 0;
  uint32_t dwRenderID = 0;
  uint8_t bState = 0;  // 2: broadcast
  uint8_t bHasVideo = 0;  // 1 once the user's device list names the channel
  uint8_t bLocalFlag = 0;  // kept locally; the server never sets it
  uint32_t dwOperation = 0;
  std::wstring strName;
  std::wstring strDescription;
  std::wstring strExtra;
};

using VideoChannelMap = std::map<uint32_t, VideoChannel>;

struct RoomUserDetail {
  uint8_t bSex = 0;
  std::wstring strDisplayName;
  std::wstring strTel;
  std::wstring strMobile;
  std::wstring strEMail;
  uint32_t dwSeatList = 1000;
};

struct PrivateTalkState {
  uint8_t bState = 0;  // 2: talking
  uint32_t dwOptUserID = 0;
  uint32_t dwDstUserID = 0;
};

struct MediaShareState {
  uint8_t bState = 0;
  uint8_t bResumed = 0;  // local only
  uint8_t bAudioShareID = 0;
  uint8_t bVideoShareID = 0;
};

struct VncState {
  uint8_t bState = 0;  // 2: sharing
  uint8_t bAudioID = 0;
};

struct RoomUserInfo {
  uint8_t bUserType = 0;
  uint8_t bUserLevel = 0;
  uint8_t bSpare = 0;
  uint32_t dwUserID = 0;
  uint32_t dwOperator = 0;
  int32_t nBuyServer = 0;
  int32_t nTerminalType = 0;
  uint8_t bUserState = 0;  // 0: online
  uint32_t dwLanCode = 0;
  std::wstring strLanguage;
  std::wstring strName;
  std::wstring strRole;
  std::wstring strUserIP;
  std::wstring strDeptID;
  std::wstring strUserNodeID;
  uint8_t bDataState = 0;        // 2: active
  uint8_t bDataSharerState = 0;  // 2: active
  uint8_t bCallRight = 0;
  uint8_t bAudioOutMute = 0;
  uint8_t bGroupState = 0;
  uint8_t bSuperManager = 0;
  uint8_t bManagerState = 0;
  uint8_t bSpeakerState = 0;
  uint8_t bRecordState = 0;
  PrivateTalkState privateTalk;
  MediaShareState mediaShare;
  VncState vnc;
  RoomUserDetail detail;
  AudioChannel audioChannel;
  VideoChannelMap mapVideoChannel;
  uint32_t dwSpare = 0;
  int32_t nDefVideoDevID = 0;
  uint32_t dwStateLanCode = 0;  // LanCode of the user-state command
};

struct ApplyAVRightInfo {
  uint32_t dwDstUserID = 0;
  uint32_t dwSrcUserID = 0;
  AudioChannel audioChannel;
  VideoChannelMap mapVideoChannel;
  uint32_t dwType = 0;
  uint32_t dwResult = 0;
};

struct GroupRoomInfo {
  uint32_t dwRoomID = 0;
  uint32_t dwCreator = 0;
  uint32_t dwSpare = 0;
  uint32_t dwDuration = 0;
  int32_t nMaxUserCount = -1;
  uint8_t bEnableJoin = 1;
  uint8_t bEnableLeave = 1;
  std::wstring strTheme;
  std::string strRoomSrvNodeID;
  std::string strSrvAddr;
  std::string strToken;
  std::map<uint32_t, uint8_t> mapUserRight;
};

}  // namespace meetingcore
