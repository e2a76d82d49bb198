#pragma once
// Rooms, participants with their channels, group rooms, the in-meeting department tree
// and private-talk changes, each mirroring its core record under the core's field names.
// Every text property holds its own mutable string from construction on; numbers start
// at 0. Main thread only.
#include <cstdint>
#include <memory>

#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/foundation/models/ModelText.h"
#include "ui/foundation/models/ValueObject.h"

class RoomServiceInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(RoomServiceInfoObj)
  MutableText strSrvAddr = NewText();
  MutableText strSrvName = NewText();
};

class RoomInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(RoomInfoObj)
  // The core's chat-check mode: checking is on exactly at mode 2.
  void setChatCheckMode(uint8_t mode) { bEnableChatCheck = mode == 2; }

  uint64_t dwRoomID = 0;
  uint64_t dwRealRoomID = 0;
  uint16_t wRoomAppID = 0;
  uint64_t dwRoomUserID = 0;
  uint64_t dwCompanyID = 0;
  uint64_t dwMaxUserCount = 0;
  uint64_t dwCurUserCount = 0;
  MutableText strRoomName = NewText();
  int32_t nVerifyMode = 0;
  int8_t bIsTopNode = 0;
  std::shared_ptr<NSMutableArray> lsService = NSMutableArray::make();  // of RoomServiceInfoObj
  MutableText strRoomNodeID = NewText();
  MutableText strRoomSrvNodeID = NewText();
  MutableText strToken = NewText();
  uint8_t bRoomMode = 0;
  uint8_t bRoomLock = 0;
  int8_t bEnableRecord = 0;
  int8_t bEnableChat = 0;
  int8_t bEnableP2PChat = 0;
  int8_t bEnablePubChat = 0;
  int8_t bEnableChatCheck = 0;
  int8_t bEnableSendFile = 0;
  int8_t bEnableSaveWB = 0;
  int8_t bReservePresenterVideo = 0;
  int8_t bWaterMarkState = 0;
  uint8_t bUserSrvAVSetting = 0;
  uint8_t bUserRight = 0;
  int64_t tStartTime = 0;
  uint8_t bEnableVoiceMotivation = 0;
  uint8_t bEnableMultiLanguage = 0;
};

class AudioChannelObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(AudioChannelObj)
  int32_t nCapDevIndex = 0;
  int32_t nOperation = 0;
  uint8_t bID = 0;
  uint8_t bState = 0;
  uint8_t bHasAudio = 0;
  uint64_t dwSourceID = 0;
  MutableText strName = NewText();
};

class VideoChannelObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(VideoChannelObj)
  int32_t nCapDevIndex = 0;
  int32_t nOperation = 0;
  uint8_t bID = 0;
  uint8_t bState = 0;
  uint8_t bHasVideo = 0;
  uint8_t bRecvVideo = 0;
  MutableText strName = NewText();
};

class RoomUserInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(RoomUserInfoObj)
  // This participant is the signed-in user (UiServices::signedInUser); NO while no
  // user is signed in.
  bool isLocalUser() const;

  uint64_t dwUserID = 0;
  int32_t nSeatList = 0;
  uint64_t dwPrivateTalkDstUserID = 0;
  int32_t TerminalType = 0;
  uint8_t bUserState = 0;
  uint8_t bUserType = 0;
  uint8_t bUserRight = 0;  // 3: the chair
  uint8_t bUserLevel = 0;
  uint8_t bSex = 0;
  uint8_t bCallRight = 0;
  uint64_t dwBuyServer = 0;
  uint8_t bDataState = 0;  // 2: holds the data (presenter) role
  uint8_t bVNCState = 0;
  uint8_t bVNCAudioID = 0;
  uint8_t bPrivateTalkState = 0;
  uint8_t bAudioShareID = 0;
  uint8_t bVideoShareID = 0;
  uint8_t bMediaShareState = 0;
  uint8_t bAudioOutMute = 0;
  uint8_t bGroupState = 0;
  uint8_t bEnableChat = 0;
  uint8_t bWBMarkState = 0;
  uint8_t bEnableOnlineInvitation = 0;
  uint8_t bEnableWaterMark = 0;
  std::shared_ptr<VideoChannelMgrAdaptor> vclMgr = std::make_shared<VideoChannelMgrAdaptor>();
  std::shared_ptr<AudioChannelObj> audioChannel = std::make_shared<AudioChannelObj>();
  int32_t nDefVideoDevID = 0;
  MutableText strUserIP = NewText();
  MutableText strDeptID = NewText();
  MutableText strNodeID = NewText();
  MutableText strUserName = NewText();
  MutableText strNickName = NewText();
  MutableText strTel = NewText();
  MutableText strMobile = NewText();
  MutableText strEMail = NewText();
  uint8_t bSuperManager = 0;
  uint8_t bDataSharer = 0;
  uint8_t bManager = 0;
  MutableText strRole = NewText();
  MutableText strLanguage = NewText();
};

class GroupRoomUserObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(GroupRoomUserObj)
  uint64_t dwUserID = 0;
  uint8_t bUserRight = 0;
};

class GroupRoomInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(GroupRoomInfoObj)
  uint64_t dwRoomID = 0;
  uint64_t dwCreator = 0;
  uint64_t dwLocalTime = 0;
  uint64_t dwDuration = 0;
  uint64_t dwMaxUserCount = 0;
  uint8_t bEnableJoin = 0;
  uint8_t bEnableLeave = 0;
  MutableText strTheme = NewText();
  MutableText strRoomSrvNodeID = NewText();
  MutableText strSrvAddr = NewText();
  MutableText strToken = NewText();
  // User id (number) -> GroupRoomUserObj; nil until the caller supplies the dictionary.
  std::shared_ptr<NSMutableDictionary> mapUser;
};

class DeptNodeInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(DeptNodeInfoObj)
  int32_t nNodeType = 0;
  MutableText strNodeID = NewText();
  MutableText strNodeName = NewText();
  MutableText strParentID = NewText();
  int32_t nLevel = 0;
};

class PrivatetalkInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(PrivatetalkInfoObj)
  uint64_t dwOptUserID = 0;
  uint64_t dwStateUserID = 0;
  uint64_t dwDstUserID = 0;
  uint8_t bPrivateTalkState = 0;
};
