#pragma once
// How everything that arrives for the conference core reaches the object doing the work
// now: the command reader's calls (IConfMsgReadCallback, one operation per command or
// part of one) and session and component events. Every operation has an empty body, so
// an implementer overrides what it handles. Slot order is the declaration order;
// "Reserved" operations keep their place and are called by nothing.
//
// Threads: called on the main thread only. Records are lent for the call; the callee
// copies what it keeps.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/wtypes.h"
#include "clientcommon/meetingcore/ConfRecords.h"

// Records of the room notices and user-to-user readers.
struct ChatMsgInfo;
struct ChatFontInfo;
struct OperateRightInfo;
struct AVMixAudioParam;
struct AVMixVideoParam;
struct AVMixOSDParam;
struct VideoPollingStateInfo;
struct VideoPollingInfo;
struct WndStateInfo;
class CVoteInfo;
struct VoteAnswer;
struct RemoteCameraParam;
struct RemoteAudioParam;
struct VideoParam;
struct RemoteVideoCapability;
struct VncViewParam;

// One user's interpretation channel (6641).
struct TranslateLanguageInfo {
  std::string strSrcCode;
  std::string strSrcDesc;
  std::string strDstCode;
  std::string strDstDesc;
};
using TranslateTable = std::unordered_map<uint32_t, TranslateLanguageInfo>;
using RoleList = std::vector<RoleInfo>;
using RolePermissionMap = std::map<std::string, RolePermissionInfo>;
// A user's AV devices (6608): video channels by media id.
using VideoChannelMap = std::map<uint32_t, VideoChannel>;

class IConfMsgReadCallback {
 public:
  virtual void OnFrontUserLoginRep(int32_t /*result*/, const FrontUserLoginInfo& /*info*/) {}
  virtual void OnFrontRoomListRep(int32_t /*result*/, const std::vector<RoomInfo>& /*rooms*/, bool /*isTopNode*/) {}
  virtual void OnFrontRoomLoginRep(int32_t /*result*/, const RoomInfo& /*room*/) {}
  virtual void OnFrontRoomLogoutRep() {}
  virtual void OnFrontUserLogoutRep() {}
  // Texts are null when their child is missing (the version is then empty).
  virtual void OnEntranceConfigRep(const char* /*platformType*/, const char* /*version*/,
                                   const char* /*configCenterAddr*/, const EntranceConfigInfo& /*info*/) {}
  virtual void OnSilentNotify() {}
  virtual void OnMeetingCharNotify(int32_t /*type*/, int32_t /*align*/, const char* /*content*/,
                                   int32_t /*rollTime*/, int32_t /*fontColor*/, int32_t /*fontSize*/) {}
  virtual void OnMeetingCharClose() {}
  virtual void OnLoginRep(int32_t /*result*/, const std::vector<DeptNodeInfo>& /*nodes*/,
                          const std::vector<DeptNodeInfo>& /*depts*/, const RoomInfo& /*room*/,
                          const RoomConfig& /*config*/, const RoomUserInfo& /*localUser*/,
                          const RoomAVSetting& /*avSetting*/, const RoomServiceInfo& /*services*/) {}
  virtual void OnRolePermissionRep(std::shared_ptr<RoleList> /*roles*/,
                                   std::shared_ptr<RolePermissionMap> /*permissions*/) {}
  virtual void OnRolePermissionNotify(const char* /*roleCode*/, const char* /*permission*/, bool /*state*/) {}
  virtual void OnUserPermissionNotify(uint32_t /*userId*/, const char* /*permission*/, int32_t /*value*/) {}
  virtual void OnReceiveLanguage(uint32_t /*srcUserId*/, uint32_t /*userId*/, const char* /*language*/) {}
  virtual void OnTranslateRep(std::shared_ptr<TranslateTable> /*table*/, bool /*end*/) {}
  virtual void OnHandleTranslateAudio(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnUpdateReceiveAudio() {}
  virtual void OnTranslateAudioState(uint32_t /*userId*/, uint8_t /*mediaId*/, uint8_t /*pause*/) {}
  virtual void OnDeptListRep(const std::vector<DeptNodeInfo>& /*depts*/, bool /*end*/) {}
  virtual void OnInitCompleteRep() {}
  virtual void OnUserEnter(const std::vector<RoomUserInfo>& /*users*/) {}
  virtual void OnUserLeave(uint32_t /*userId*/) {}
  virtual void OnUserKicked(uint32_t /*kickId*/, uint32_t /*userId*/) {}
  virtual void OnCloseRoom(int32_t /*reason*/) {}
  virtual void OnUserAVInfoState(uint32_t /*userId*/, bool /*hasAudio*/, bool /*hasVideo*/, bool /*hasDefVideo*/,
                                 const AudioChannel& /*audio*/, int32_t /*defVideoDevId*/,
                                 const VideoChannelMap& /*videos*/) {}
  virtual void OnUserAudioState(uint32_t /*userId*/, uint8_t /*mediaId*/, uint8_t /*state*/) {}
  virtual void OnUserDataState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnUserSharerState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnUserManagerState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnQueryOperateRights(int32_t /*result*/, const OperateRightInfo& /*right*/) {}
  virtual void OnUserVideoState(uint32_t /*userId*/, const VideoChannelMap& /*videos*/) {}
  virtual void OnUserVNCState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnUserVNCAudioState(uint32_t /*userId*/, uint8_t /*audioId*/) {}
  virtual void OnUserMediaShare(uint32_t /*srcUserId*/, uint32_t /*userId*/, uint8_t /*audioShareId*/,
                                uint8_t /*videoShareId*/, uint8_t /*state*/) {}
  virtual void OnUserAudioOutMute(uint32_t /*userId*/, uint8_t /*mute*/) {}
  virtual void OnUserPrivateTalkState(uint32_t /*optUserId*/, uint32_t /*userId*/, uint32_t /*dstUserId*/,
                                      uint8_t /*state*/) {}
  virtual void OnUserUpdateInfo(const RoomUserInfo& /*user*/) {}
  virtual void OnUserWBMarkState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnUserRecordState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnUserSpeakerState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnSetRoomMode(uint8_t /*mode*/) {}
  virtual void OnSetRoomLock(uint8_t /*lock*/) {}
  virtual void OnSetRoomRecord(uint8_t /*record*/) {}
  virtual void OnChatMsgCheck(int32_t /*serialNumber*/, uint32_t /*checkUserId*/, uint8_t /*result*/) {}
  virtual void OnWndState(const std::vector<WndStateInfo>& /*screens*/, uint8_t /*validFullMode*/,
                          uint8_t /*newForm*/) {}
  // font is null when the message carries none.
  virtual void OnChatMsg(const ChatMsgInfo& /*chat*/, const ChatFontInfo* /*font*/) {}
  virtual void OnVNCControlState(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, uint8_t /*state*/) {}
  virtual void OnControlCamera(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, uint8_t /*command*/, uint8_t /*id*/) {}
  virtual void OnAudioParamReq(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/) {}
  virtual void OnAudioParamRep(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, const RemoteAudioParam& /*param*/) {}
  virtual void OnSetAudioParam(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, const RemoteAudioParam& /*param*/) {}
  virtual void OnSetVVDev(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, int32_t /*device*/) {}
  virtual void OnVideoParamReq(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, uint32_t /*supportFlags*/) {}
  virtual void OnVideoParamRep(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/,
                               const RemoteVideoCapability& /*capability*/) {}
  virtual void OnSetVideoParam(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, uint8_t /*enableQos*/,
                               const VideoParam& /*param*/) {}
  virtual void OnCameraParamReq(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/) {}
  virtual void OnCameraParamRep(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/,
                                const std::vector<RemoteCameraParam>& /*params*/) {}
  virtual void OnSetCameraParam(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, const RemoteCameraParam& /*param*/) {}
  virtual void OnKnockUserNotify(uint32_t /*userId*/, const char* /*displayName*/, const char* /*nickName*/,
                                 int8_t /*online*/) {}
  virtual void OnKnockUserAllow(uint32_t /*userId*/, bool /*allow*/) {}
  virtual void OnSendFile(uint32_t /*srcUserId*/, const GUID& /*guid*/, const char* /*name*/, uint32_t /*size*/,
                          uint32_t /*checkCode*/, uint16_t /*srvAppId*/, const char* /*srvAddrLink*/) {}
  virtual void OnRecvFileState(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, const GUID& /*guid*/,
                               uint8_t /*state*/) {}
  virtual void OnGroupRoomName(const char* /*name*/) {}
  virtual void OnAVMixParamRep(const AVMixAudioParam& /*audio*/, const AVMixVideoParam& /*video*/) {}
  virtual void OnAVMixOSDParam(const AVMixOSDParam& /*osd*/) {}
  virtual void OnSysMsg(int32_t /*type*/, const char* /*text*/) {}
  virtual void OnStartQuickRollCall(uint32_t /*srcUserId*/, const GUID& /*guid*/, int32_t /*duration*/) {}
  virtual void OnStopQuickRollCall(uint32_t /*srcUserId*/, const GUID& /*guid*/) {}
  virtual void OnAckQuickRollCall(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, const GUID& /*guid*/) {}
  virtual void OnUserRight(uint32_t /*userId*/, uint8_t /*right*/) {}
  virtual void OnReqChairRightRet(uint8_t /*chairRight*/, int32_t /*result*/) {}
  virtual void OnRoomEnableChatMsgCheck(uint8_t /*enable*/) {}
  virtual void OnRoomEnableChat(uint8_t /*enable*/) {}
  virtual void OnRoomEnableP2PChat(uint8_t /*enable*/) {}
  virtual void OnRoomEnablePubChat(uint8_t /*enable*/) {}
  virtual void OnRoomEnableSendFile(uint8_t /*enable*/) {}
  virtual void OnRoomEnableSaveWB(uint8_t /*enable*/) {}
  virtual void OnRoomReservePresenterVideo(uint8_t /*enable*/) {}
  virtual void OnRoomEnableVoiceMotivation(uint8_t /*enable*/) {}
  virtual void OnUserEnableChat(uint32_t /*userId*/, uint8_t /*enable*/) {}
  virtual void OnVideoPollPreNotify(uint32_t /*srcUserId*/, uint32_t /*userId*/, uint8_t /*mediaId*/,
                                    int32_t /*remainTime*/) {}
  virtual void OnRoomEnableMultiDataSharer(uint8_t /*enable*/) {}
  virtual void OnStartVote(uint32_t /*srcUserId*/, const CVoteInfo& /*vote*/) {}
  virtual void OnStopVote(uint32_t /*srcUserId*/, uint32_t /*voteId*/) {}
  virtual void OnCloseVote(uint32_t /*srcUserId*/, uint32_t /*voteId*/) {}
  virtual void OnBrdVoteResult(uint32_t /*srcUserId*/, const CVoteInfo& /*vote*/) {}
  virtual void OnVoteResult(uint32_t /*srcUserId*/, uint32_t /*voteId*/, uint8_t /*giveUp*/,
                            const std::vector<VoteAnswer>& /*answers*/) {}
  virtual void OnGroupRoomInfo(const std::vector<GroupRoomInfo>& /*rooms*/) {}
  virtual void OnUserGroupState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnGroupRoomInvite(uint32_t /*srcUserId*/, const GroupRoomInfo& /*room*/, uint8_t /*right*/) {}
  virtual void OnUserEnterMainRoomRep(uint32_t /*srcUserId*/) {}
  virtual void OnCloseGroupRoom(const std::vector<uint32_t>& /*roomIds*/) {}
  virtual void OnUserCmd6748(uint32_t /*srcUserId*/) {}
  virtual void OnUserCmd6749(uint32_t /*srcUserId*/) {}
  virtual void Reserved94() {}
  virtual void OnGetWndStateReq(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/) {}
  virtual void Reserved96() {}
  virtual void Reserved97() {}
  virtual void Reserved98() {}
  virtual void Reserved99() {}
  virtual void Reserved100() {}
  virtual void OnTellWndState(const std::vector<WndStateInfo>& /*screens*/) {}
  virtual void Reserved102() {}
  virtual void Reserved103() {}
  virtual void Reserved104() {}
  virtual void Reserved105() {}
  virtual void Reserved106() {}
  virtual void Reserved107() {}
  virtual void Reserved108() {}
  virtual void Reserved109() {}
  virtual void OnRoomH323Video(uint8_t /*mode*/, uint8_t /*count*/) {}
  virtual void OnServerRecordNotify(uint32_t /*srcUserId*/, uint8_t /*status*/, uint8_t /*type*/,
                                    uint32_t /*startTime*/) {}
  virtual void OnServerRecordError(int32_t /*error*/) {}
  virtual void OnVideoPollingState(const VideoPollingStateInfo& /*state*/) {}
  virtual void OnVideoPollingNotify(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/) {}
  virtual void OnVideoPolling(const std::vector<VideoPollingInfo>& /*polls*/) {}
  virtual void OnRequestOperRightRep(int32_t /*result*/, const OperateRightInfo& /*right*/) {}
  virtual void Reserved117() {}
  virtual void OnRoomConfigRep(const char* /*inviteCode*/) {}
  virtual void OnEnableOnlineInvitation(uint32_t /*userId*/, uint8_t /*enable*/) {}

 protected:
  ~IConfMsgReadCallback() = default;
};

class IPicutreAttrib {
 public:
  virtual bool GetPicutreAttrib() = 0;

 protected:
  ~IPicutreAttrib() = default;
};

class IConfEventCallback : public IConfMsgReadCallback, public IPicutreAttrib {
 public:
  bool GetPicutreAttrib() override { return true; }

  virtual void OnSessionReconnecting(uint16_t /*sessionId*/) {}
  virtual void OnSessionReconnected(uint16_t /*sessionId*/) {}
  virtual void OnSessionCreateFailed(uint16_t /*sessionId*/) {}
  virtual void OnSessionClosed(uint16_t /*sessionId*/) {}
  virtual void OnSessionCreated(uint16_t /*sessionId*/) {}
  virtual void OnBusMessage1128(uint64_t /*code*/) {}
  virtual void OnAVMPLoginResult(uint32_t /*result*/) {}
  virtual void OnBusMessage210(uint64_t /*code*/, uint64_t /*param*/) {}
  virtual void OnFileServerLoginResult(uint32_t /*result*/) {}
  virtual void OnJoinMeetingResult(uint32_t /*result*/) {}
  // The room file list's events; their records come with the file manager.
  virtual void OnAddFile(const void* /*item*/) {}
  virtual void OnDelFile(const void* /*item*/) {}
  virtual void OnAddDir(const void* /*item*/) {}
  virtual void OnDelDir(const void* /*item*/) {}
  virtual void OnRenameRep(const void* /*reply*/) {}
  virtual void OnMoveFileRep(const void* /*reply*/) {}
  virtual void OnUpdateResult(uint32_t /*result*/) {}
  virtual void OnBusMessage217(uint64_t /*code*/, uint64_t /*param*/) {}
  virtual void OnBusMessage218(uint64_t /*code*/, uint64_t /*param*/) {}
  virtual void OnBusMessage219(uint64_t /*code*/) {}
  virtual void OnVncViewRequest(uint32_t /*userId*/, const VncViewParam* /*param*/, uint16_t /*kind*/) {}
  virtual bool ReservedQuery141() { return true; }
  // The screen-share host's notify (bus message 206): code 1 logged in, 2 login failed,
  // 3 bye, 4 worker ended, 8 new video parameters (param1 frame rate, param2 quality).
  virtual void OnVncHostNotify(uint32_t /*code*/, uint64_t /*param1*/, uint64_t /*param2*/) {}
  virtual void Reserved143() {}
  virtual void Reserved144() {}
  virtual void Reserved145() {}
  virtual void Reserved146() {}

 protected:
  ~IConfEventCallback() = default;
};
