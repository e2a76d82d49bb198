// The writer's room commands: participant states and devices (6509, 6508), room
// settings (6510), rights and permissions, mixing, group rooms, roll calls and call-out.
// All go on the writer's session save the closing of group rooms.
#include "base/WXmlParser.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"

using meetingcore::CoreLog;

namespace {

enum : uint32_t {
  kKnockUserAllow = 6504,
  kKickUser = 6506,
  kCloseRoom = 6507,
  kUserDevices = 6508,
  kUserState = 6509,
  kRoomSettings = 6510,
  kReqChairRight = 6511,
  kCmdSilent = 6514,
  kSysMsg = 6518,
  kAVMixParamReq = 6520,
  kSetAVMixParam = 6521,
  kAVMixOSDParam = 6522,
  kCreateGroupRoom = 6523,
  kInviteGroupRoomUser = 6524,
  kCloseGroupRoom = 6525,
  kUserEnterMainRoom = 6526,
  kGroupRoomName = 6527,
  kOperateRight = 6530,
  kSetRolePermission = 6532,
  kSetUserPermission = 6535,
  kReceiveLanguage = 6540,
  kMeetingCharClose = 6550,
  kStartVideoSnapshot = 6555,
  kStartRollcall = 6556,
  kRollcallFaceResult = 6558,
  kStopRollcall = 6559,
  kCallUserReq = 6741,
  kCallUserListReq = 6743,
  kCallUserAnswer = 6746,
};

TiXmlElement RoomCommand(uint32_t id) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, id);
  return cmd;
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

TiXmlElement* Group(TiXmlElement* parent, const char* name) {
  return parent->InsertEndChild(TiXmlElement(name))->ToElement();
}

void AddChannel(TiXmlElement* parent, const char* name, int32_t operation, uint8_t id, const std::string& text) {
  TiXmlElement* group = Group(parent, name);
  WXmlParser_AddIntValue(group, "Operation", operation);
  WXmlParser_AddIntValue(group, "ID", id);
  WXmlParser_AddStringValue(group, "Name", text.c_str());
}

void AddPermissions(TiXmlElement* cmd, const IConfMsgWriter::PermissionSet& grant,
                    const IConfMsgWriter::PermissionSet& withdraw) {
  for (const std::string& name : grant) WXmlParser_AddIntValue(cmd, name.c_str(), 1);
  for (const std::string& name : withdraw) WXmlParser_AddIntValue(cmd, name.c_str(), 0);
}

}  // namespace

void CConfMsgProcessor::SendUserState(uint32_t userId, const char* name, int32_t value) {
  TiXmlElement cmd = RoomCommand(kUserState);
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  WXmlParser_AddIntValue(&cmd, name, value);
  Send(&cmd, -1);
}

void CConfMsgProcessor::SendRoomSetting(const char* name, int32_t value) {
  TiXmlElement cmd = RoomCommand(kRoomSettings);
  WXmlParser_AddIntValue(&cmd, name, value);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteSetRolePermission(const std::vector<std::string>& roleCodes, const PermissionSet& grant,
                                               const PermissionSet& withdraw) {
  if (roleCodes.empty() || (grant.empty() && withdraw.empty())) return;
  TiXmlElement cmd = RoomCommand(kSetRolePermission);
  for (const std::string& code : roleCodes) WXmlParser_AddStringValue(&cmd, "RoleCode", code.c_str());
  AddPermissions(&cmd, grant, withdraw);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteSetUserPermission(uint32_t userId, const PermissionSet& grant,
                                               const PermissionSet& withdraw) {
  if (userId == 0 || (grant.empty() && withdraw.empty())) return;
  TiXmlElement cmd = RoomCommand(kSetUserPermission);
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  AddPermissions(&cmd, grant, withdraw);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteReceiveLanguage(uint32_t userId, const char* language) {
  TiXmlElement cmd = RoomCommand(kReceiveLanguage);
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  WXmlParser_AddStringValue(&cmd, "Language", language);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteMeetingCharClose() {
  TiXmlElement cmd = RoomCommand(kMeetingCharClose);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteCmdSilent() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  TiXmlElement cmd = RoomCommand(kCmdSilent);
  WXmlParser_AddIntValue(&cmd, "SrcUserID", int(container ? container->GetLocalUserID() : 0));
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteKnockUserAllow(uint32_t userId, int8_t allow) {
  TiXmlElement cmd = RoomCommand(kKnockUserAllow);
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  WXmlParser_AddIntValue(&cmd, "Allow", allow);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteRequestOperRight(int8_t operation, uint8_t rightType) {
  TiXmlElement cmd = RoomCommand(kOperateRight);
  WXmlParser_AddIntValue(&cmd, "Operation", operation);
  WXmlParser_AddIntValue(&cmd, "RightType", rightType);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteQueryOperateRights(const OperateRightInfo& right) {
  TiXmlElement cmd = RoomCommand(kOperateRight);
  WXmlParser_AddIntValue(&cmd, "Operation", right.Operation);
  WXmlParser_AddIntValue(&cmd, "RightType", right.RightType);
  WXmlParser_AddIntValue(&cmd, "UserID", int(right.OccupiedUserID));
  WXmlParser_AddIntValue(&cmd, "RightIndex", right.RightIndex);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteSysMsg(uint32_t dstUserId, uint32_t sysMsgId) {
  TiXmlElement cmd = RoomCommand(kSysMsg);
  WXmlParser_AddIntValue(&cmd, "DstUserID", int(dstUserId));
  WXmlParser_AddIntValue(&cmd, "SysMsgID", int(sysMsgId));
  CoreLog("WriteSysMsg:%s\n", PrintForLog(&cmd).c_str());
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteRoomLock(uint8_t lock) { SendRoomSetting("Lock", lock); }
void CConfMsgProcessor::WriteRoomMode(uint8_t mode) { SendRoomSetting("Mode", mode); }
void CConfMsgProcessor::WriteRoomRecord(uint8_t enable) { SendRoomSetting("EnableRecord", enable); }
void CConfMsgProcessor::WriteRoomEnableChatMsgCheck(uint8_t enable) { SendRoomSetting("EnableChatMsgCheck", enable); }
void CConfMsgProcessor::WriteRoomEnableChat(uint8_t enable) { SendRoomSetting("EnableChat", enable); }
void CConfMsgProcessor::WriteRoomEnableP2PChat(uint8_t enable) { SendRoomSetting("EnableP2PChat", enable); }
void CConfMsgProcessor::WriteRoomEnablePubChat(uint8_t enable) { SendRoomSetting("EnablePubChat", enable); }
void CConfMsgProcessor::WriteRoomEnableSendFile(uint8_t enable) { SendRoomSetting("EnableSendFile", enable); }
void CConfMsgProcessor::WriteRoomEnableSaveWB(uint8_t enable) { SendRoomSetting("EnableSaveWB", enable); }
void CConfMsgProcessor::WriteRoomReservePresenterVideo(uint8_t enable) { SendRoomSetting("EnableKeepVideo", enable); }
void CConfMsgProcessor::WriteRoomEnableVoiceMotivation(uint8_t enable) {
  SendRoomSetting("EnableVoiceMotivation", enable);
}
void CConfMsgProcessor::WriteServerRecordStatus(int32_t status) { SendRoomSetting("ServerRecordStatus", status); }

void CConfMsgProcessor::WriteRoomH323Video(int32_t mode, int32_t count) {
  TiXmlElement cmd = RoomCommand(kRoomSettings);
  WXmlParser_AddIntValue(&cmd, "H323VideoMode", mode);
  WXmlParser_AddIntValue(&cmd, "H323VideoNum", count);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteUserDataState(uint32_t userId, uint8_t state) {
  SendUserState(userId, "DataState", state);
}
void CConfMsgProcessor::WriteUserDataSharerState(uint32_t userId, uint8_t state) {
  SendUserState(userId, "DataSharerState", state);
}
void CConfMsgProcessor::WriteUserManagerState(uint32_t userId, uint8_t state) {
  SendUserState(userId, "ManagerState", state);
}
void CConfMsgProcessor::WriteUserVNCState(uint32_t userId, uint8_t state) { SendUserState(userId, "VNCState", state); }
void CConfMsgProcessor::WriteUserAudioOutMute(uint32_t userId, uint8_t mute) {
  SendUserState(userId, "AudioOutMute", mute);
}
void CConfMsgProcessor::WriteUserWBMarkState(uint32_t userId, uint8_t state) {
  SendUserState(userId, "WBMarkState", state);
}
void CConfMsgProcessor::WriteUserRecordState(uint32_t userId, uint8_t state) {
  SendUserState(userId, "RecordState", state);
}
void CConfMsgProcessor::WriteUserSpeakerState(uint32_t userId, uint8_t state) {
  SendUserState(userId, "SpeakerState", state);
}
void CConfMsgProcessor::WriteUserEnableChat(uint32_t userId, uint8_t enable) {
  SendUserState(userId, "EnableChat", enable);
}
void CConfMsgProcessor::WriteUserGroupState(uint32_t userId, uint8_t state) {
  SendUserState(userId, "GroupState", state);
}

void CConfMsgProcessor::WriteUserMediaShareState(uint32_t userId, uint8_t audioShareId, uint8_t videoShareId,
                                                 uint8_t mediaShareState) {
  TiXmlElement cmd = RoomCommand(kUserState);
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  WXmlParser_AddIntValue(&cmd, "MediaShareState", mediaShareState);
  WXmlParser_AddIntValue(&cmd, "AudioShareID", audioShareId);
  WXmlParser_AddIntValue(&cmd, "VideoShareID", videoShareId);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteUserPrivateTalkState(uint32_t userId, uint32_t dstUserId, uint8_t state) {
  TiXmlElement cmd = RoomCommand(kUserState);
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  TiXmlElement* talk = Group(&cmd, "PrivateTalk");
  WXmlParser_AddIntValue(talk, "DstUserID", int(dstUserId));
  WXmlParser_AddIntValue(talk, "State", state);
  Send(&cmd, -1);
  CoreLog("<CConfMsgProcessor::WriteUserPrivateTalkState> dwUserID=%d, dwDstUserID=%d, bState=%d \r\n", int(userId),
          int(dstUserId), int(state));
}

void CConfMsgProcessor::WriteUserVideoState(uint32_t userId, uint8_t mediaId, uint8_t state) {
  TiXmlElement cmd = RoomCommand(kUserState);
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  TiXmlElement* video = Group(&cmd, "Video");
  WXmlParser_AddIntValue(video, "ID", mediaId);
  WXmlParser_AddIntValue(video, "State", state);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteUserAudioState(uint32_t userId, uint8_t mediaId, uint8_t state) {
  TiXmlElement cmd = RoomCommand(kUserState);
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  TiXmlElement* audio = Group(&cmd, "Audio");
  WXmlParser_AddIntValue(audio, "ID", mediaId);
  WXmlParser_AddIntValue(audio, "State", state);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteUserUpdateInfo(const RoomUserInfo& user) {
  TiXmlElement cmd = RoomCommand(kUserState);
  WXmlParser_AddIntValue(&cmd, "UserID", int(user.dwUserID));
  TiXmlElement* info = Group(&cmd, "Info");
  WXmlParser_AddIntValue(info, "Sex", user.bSex);
  WXmlParser_AddStringValue(info, "DisplayName", user.strNickName.c_str());
  WXmlParser_AddStringValue(info, "Tel", user.strTel.c_str());
  WXmlParser_AddStringValue(info, "Mobile", user.strMobile.c_str());
  WXmlParser_AddStringValue(info, "EMail", user.strEMail.c_str());
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteUserAudioInfo(uint32_t userId, const AudioChannel& audio) {
  TiXmlElement cmd = RoomCommand(kUserDevices);
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  AddChannel(&cmd, "Audio", audio.nOperation, audio.bID, audio.strName);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteUserVideoInfo(uint32_t userId, const VideoChannel& video) {
  TiXmlElement cmd = RoomCommand(kUserDevices);
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  AddChannel(&cmd, "Video", video.nOperation, video.bID, video.strName);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteUserVideoInfoWithDefault(uint32_t userId, const VideoChannel& video,
                                                      int32_t defVideoDevId) {
  TiXmlElement cmd = RoomCommand(kUserDevices);
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  AddChannel(&cmd, "Video", video.nOperation, video.bID, video.strName);
  WXmlParser_AddIntValue(&cmd, "DefVideoDevID", defVideoDevId);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteUserAvInfo(uint32_t userId, const AudioChannel& audio, int32_t defVideoDevId,
                                        const std::map<uint32_t, VideoChannel>& videos) {
  TiXmlElement cmd = RoomCommand(kUserDevices);
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  if (audio.bHasAudio) AddChannel(&cmd, "Audio", audio.nOperation, audio.bID, audio.strName);
  WXmlParser_AddIntValue(&cmd, "DefVideoDevID", defVideoDevId);
  for (const auto& [key, video] : videos) AddChannel(&cmd, "Video", video.nOperation, video.bID, video.strName);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteKickUser(uint32_t /*operatorId*/, uint32_t userId) {
  TiXmlElement cmd = RoomCommand(kKickUser);
  WXmlParser_AddIntValue(&cmd, "UserID", int(userId));
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteAVMixParamReq() {
  TiXmlElement cmd = RoomCommand(kAVMixParamReq);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteSetAVMixParam(int8_t useDefault, const AVMixAudioParam& audio,
                                           const AVMixVideoParam& video) {
  TiXmlElement cmd = RoomCommand(kSetAVMixParam);
  WXmlParser_AddIntValue(&cmd, "EnableDefault", useDefault);
  TiXmlElement* a = Group(&cmd, "Audio");
  WXmlParser_AddIntValue(a, "FecType", audio.FecType);
  WXmlParser_AddIntValue(a, "EncoderID", audio.EncoderID);
  TiXmlElement* v = Group(&cmd, "Video");
  WXmlParser_AddIntValue(v, "Width", video.Width);
  WXmlParser_AddIntValue(v, "Height", video.Height);
  WXmlParser_AddIntValue(v, "FrameRate", video.FrameRate);
  WXmlParser_AddIntValue(v, "EncoderID", video.EncoderID);
  WXmlParser_AddIntValue(v, "EncoderMode", video.EncoderMode);
  WXmlParser_AddIntValue(v, "Bitrate", video.Bitrate);
  WXmlParser_AddIntValue(v, "VBRQuality", video.VBRQuality);
  WXmlParser_AddIntValue(v, "KeyFrameInterval", video.KeyFrameInterval);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteAVMixOSDParam(const AVMixOSDParam& osd) {
  TiXmlElement cmd = RoomCommand(kAVMixOSDParam);
  for (const auto& [name, item] : {std::pair{"DateTime", osd.DateTime}, std::pair{"UserName", osd.UserName}}) {
    TiXmlElement* group = Group(&cmd, name);
    WXmlParser_AddIntValue(group, "Pos", item.Pos);
    WXmlParser_AddIntValue(group, "Size", item.Size);
    WXmlParser_AddIntValue(group, "Color", item.Color);
  }
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteCloseRoom(int32_t reason, const char* description) {
  TiXmlElement cmd = RoomCommand(kCloseRoom);
  WXmlParser_AddIntValue(&cmd, "Reason", reason);
  WXmlParser_AddStringValue(&cmd, "Description", OrEmpty(description));
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteReqChairRight(uint8_t chairRight, const char* chairPassword) {
  TiXmlElement cmd = RoomCommand(kReqChairRight);
  WXmlParser_AddIntValue(&cmd, "ChairRight", chairRight);
  WXmlParser_AddStringValue(&cmd, "ChairPwd", OrEmpty(chairPassword));
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteCreateGroupRoom(const std::vector<GroupRoomInfo>& rooms) {
  TiXmlElement cmd = RoomCommand(kCreateGroupRoom);
  for (const GroupRoomInfo& room : rooms) {
    TiXmlElement* info = Group(&cmd, "RoomInfo");
    WXmlParser_AddStringValue(info, "Theme", room.strTheme.c_str());
    WXmlParser_AddIntValue(info, "MaxUserCount", int(room.dwMaxUserCount));
    WXmlParser_AddIntValue(info, "EnableJoin", room.bEnableJoin);
    WXmlParser_AddIntValue(info, "EnableLeave", room.bEnableLeave);
    for (const auto& [id, right] : room.mapUserRight) {
      TiXmlElement* user = Group(info, "User");
      WXmlParser_AddIntValue(user, "ID", int(id));
      WXmlParser_AddIntValue(user, "Right", int(right));
    }
  }
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteInviteGroupRoomUser(uint32_t roomId, const std::map<uint32_t, uint32_t>& userRights) {
  TiXmlElement cmd = RoomCommand(kInviteGroupRoomUser);
  WXmlParser_AddIntValue(&cmd, "RoomID", int(roomId));
  for (const auto& [id, right] : userRights) {
    TiXmlElement* user = Group(&cmd, "User");
    WXmlParser_AddIntValue(user, "ID", int(id));
    WXmlParser_AddIntValue(user, "Right", int(right));
  }
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteUserEnterMainRoomReq(const std::vector<uint32_t>& userIds) {
  TiXmlElement cmd = RoomCommand(kUserEnterMainRoom);
  for (uint32_t id : userIds) WXmlParser_AddIntValue(&cmd, "UserID", int(id));
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteGroupRoomName(const char* name) {
  TiXmlElement cmd = RoomCommand(kGroupRoomName);
  WXmlParser_AddStringValue(&cmd, "Name", name);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteCloseGroupRoom(const std::vector<uint32_t>& roomIds, uint16_t sessionId) {
  TiXmlElement cmd = RoomCommand(kCloseGroupRoom);
  for (uint32_t id : roomIds) WXmlParser_AddIntValue(&cmd, "RoomID", int(id));
  WriteCmd(&cmd, sessionId, true);
}

void CConfMsgProcessor::WriteCallUserReq(const std::vector<CallUserInfo>& callees, int32_t callType) {
  if (callees.empty()) return;
  TiXmlElement cmd = RoomCommand(kCallUserReq);
  WXmlParser_AddIntValue(&cmd, "CallType", callType);
  for (const CallUserInfo& callee : callees) {
    TiXmlElement* info = Group(&cmd, "ReqCallInfo");
    WXmlParser_AddIntValue(info, "CalleeUserID", callee.bNotRoomUser ? 0 : int(callee.dwUserID));
    WXmlParser_AddStringValue(info, "CalleeNum", callee.strNumber.c_str());
    WXmlParser_AddStringValue(info, "CalleeNickName", callee.strNickName.c_str());
  }
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteCallUserListReq(const std::vector<CallUserInfo>& callees, int32_t callType) {
  if (callees.empty()) return;
  TiXmlElement cmd = RoomCommand(kCallUserListReq);
  WXmlParser_AddIntValue(&cmd, "CallType", callType);
  TiXmlElement* list = Group(&cmd, "ReqCallList");
  for (const CallUserInfo& callee : callees) WXmlParser_AddStringValue(list, "CalleeNum", callee.strNumber.c_str());
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteCallUserAnswer(uint32_t callerUserId, uint32_t roomId, int32_t callType) {
  TiXmlElement cmd = RoomCommand(kCallUserAnswer);
  WXmlParser_AddIntValue(&cmd, "CallType", callType);
  WXmlParser_AddIntValue(&cmd, "CallerUserID", int(callerUserId));
  WXmlParser_AddIntValue(&cmd, "RoomID", int(roomId));
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteStartVideoSnapshot(uint32_t srcUserId, uint32_t srcVideoId) {
  TiXmlElement cmd = RoomCommand(kStartVideoSnapshot);
  WXmlParser_AddIntValue(&cmd, "SrcUserID", int(srcUserId));
  WXmlParser_AddIntValue(&cmd, "SrcVideoID", int(srcVideoId));
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteStartRollcall(const char* title, int32_t countdown) {
  TiXmlElement cmd = RoomCommand(kStartRollcall);
  WXmlParser_AddStringValue(&cmd, "RollcallTitle", title);
  WXmlParser_AddIntValue(&cmd, "CountdownTime", countdown);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteRollcallFaceResult(int32_t rollcallId, int32_t faceId) {
  TiXmlElement cmd = RoomCommand(kRollcallFaceResult);
  WXmlParser_AddIntValue(&cmd, "RollcallID", rollcallId);
  WXmlParser_AddIntValue(&cmd, "FaceID", faceId);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteStopRollcall(int32_t rollcallId) {
  TiXmlElement cmd = RoomCommand(kStopRollcall);
  WXmlParser_AddIntValue(&cmd, "RollcallID", rollcallId);
  Send(&cmd, -1);
}
