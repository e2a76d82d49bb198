/*
 * Translates participant data between room records and XML commands. Writers fill an element
 * supplied by the caller and return false, before touching it, when it is null or there is nothing
 * to send. Parsers build a typed session message and return null when the element or a required id
 * is missing. User lists are more lenient: they keep the users read before the first malformed
 * one. State and rights messages carry a mask saying which parts of the record count, and no state
 * is kept between calls.
 */
#include "windows/client/meetingcore/ParticipantProtocol.h"

#include "base/WXmlParser.h"
#include "windows/client/meetingcore/MeetingImplementUtil.h"
#include "windows/client/meetingcore/ProtocolFields.h"
#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {
namespace {

// The audio groups of a 6602 user: the last complete one before the first incomplete.
void ReadEnterAudio(TiXmlElement* user, AudioChannel* audio) {
  for (TiXmlElement* group = user->FirstChildElement("Audio"); group; group = group->NextSiblingElement("Audio")) {
    if (!FieldByteIf(group, "ID", &audio->bID)) {
      audio->bID = 0;
      return;
    }
    if (!FieldByteIf(group, "State", &audio->bState)) {
      audio->bState = 0;
      return;
    }
    audio->strName = XmlWide(group, "Name");
    // Set after both ID and State were read, so a user without a complete audio group never gets
    // the flag here. A missing name does not stop that, unlike for video.
    audio->bHasAudio = 1;
  }
}

void ReadEnterVideo(TiXmlElement* user, VideoChannelMap* channels) {
  // The first group without an ID, a non-empty name or a State ends the scan, and channels already
  // stored stay. With groups 1, 2, one without a name, and 4, the map holds 1 and 2. A repeated ID
  // replaces the earlier channel.
  for (TiXmlElement* group = user->FirstChildElement("Video"); group; group = group->NextSiblingElement("Video")) {
    VideoChannel channel;
    if (!FieldByteIf(group, "ID", &channel.bID) || !FieldWideIf(group, "Name", &channel.strName) || channel.strName.empty() ||
        !FieldByteIf(group, "State", &channel.bState))
      return;
    (*channels)[channel.bID] = std::move(channel);
  }
}

// One 6602 user; false when a required field or a usable private talk group is missing.
bool ReadEnteringUser(TiXmlElement* element, RoomUserInfo* user) {
  // These fields are mandatory. The checks stop at the first failure and may leave the record half
  // filled, so the caller must drop it on false, as ParseUserEnter does.
  if (!FieldU32If(element, "UserID", &user->dwUserID) || !FieldByteIf(element, "UserLevel", &user->bUserLevel) ||
      !FieldWideIf(element, "DisplayName", &user->detail.strDisplayName) || user->detail.strDisplayName.empty() ||
      !FieldByteIf(element, "DataState", &user->bDataState) || !FieldByteIf(element, "VNCState", &user->vnc.bState))
    return false;
  // From here on a missing field falls back to a default instead of rejecting the user; the
  // private talk group below is the exception.
  user->bRecordState = FieldByte(element, "RecordState", 0);
  user->bSpeakerState = FieldByte(element, "SpeakerState", 0);
  user->strName = XmlWide(element, "Name");
  user->vnc.bAudioID = FieldByte(element, "VNCAudioID", 0);
  user->strRole = XmlWide(element, "Role");
  user->bManagerState = FieldByte(element, "ManagerState", 0);
  user->bDataSharerState = FieldByte(element, "DataSharerState", 0);
  user->bGroupState = FieldByte(element, "GroupState", 0);
  user->bCallRight = FieldByte(element, "CallRight", 0);
  user->strUserNodeID = XmlWide(element, "UserNodeID");
  user->strDeptID = XmlWide(element, "DeptID");
  user->strUserIP = XmlWide(element, "UserIP");
  user->detail.strTel = XmlWide(element, "Tel");
  user->detail.strMobile = XmlWide(element, "Mobile");
  user->detail.strEMail = XmlWide(element, "EMail");
  user->detail.bSex = FieldByte(element, "Sex", 0);
  user->detail.dwSeatList = uint32_t(XmlInt(element, "SeatList", 1000));
  user->bSuperManager = FieldByte(element, "SuperManager", 0);
  user->nBuyServer = XmlInt(element, "BuyServer", 0);
  user->bUserType = FieldByte(element, "UserType", 0);
  user->dwLanCode = uint32_t(XmlInt(element, "LanCode", 0));
  user->strLanguage = XmlWide(element, "Language");
  ReadEnterAudio(element, &user->audioChannel);
  // -1 stands for no default device, in line with WriteUserAvInfo, which leaves out negative
  // values.
  user->nDefVideoDevID = XmlInt(element, "DefVideoDevID", -1);
  ReadEnterVideo(element, &user->mapVideoChannel);
  // The group may be absent, but once present it needs a target and a state. Without them the
  // whole user is refused, even though the audio and video were already read.
  if (TiXmlElement* talk = element->FirstChildElement("PrivateTalk")) {
    if (!FieldU32If(talk, "DstUserID", &user->privateTalk.dwDstUserID) || !FieldByteIf(talk, "State", &user->privateTalk.bState))
      return false;
    user->privateTalk.dwOptUserID = uint32_t(XmlInt(talk, "OptUserID", 0));
  }
  user->mediaShare.bState = FieldByte(element, "MediaShareState", 0);
  user->mediaShare.bAudioShareID = FieldByte(element, "AudioShareID", 0);
  user->mediaShare.bVideoShareID = FieldByte(element, "VideoShareID", 0);
  user->bAudioOutMute = FieldByte(element, "AudioOutMute", 0);
  // The default of 1 puts a user without a terminal type in the ordinary list of ParseUserEnter.
  user->nTerminalType = XmlInt(element, "TerminalType", 1);
  return true;
}

// Stricter than the entering user in one point: Name is required here as well as DisplayName.
// Audio, video and private talk are not read.
bool ReadOfflineUser(TiXmlElement* element, RoomUserInfo* user) {
  // VNCState must be present for the user to be accepted, but its value is not kept.
  uint8_t vncState = 0;
  if (!FieldU32If(element, "UserID", &user->dwUserID) || !FieldByteIf(element, "UserLevel", &user->bUserLevel) ||
      !FieldWideIf(element, "Name", &user->strName) || user->strName.empty() ||
      !FieldWideIf(element, "DisplayName", &user->detail.strDisplayName) || user->detail.strDisplayName.empty() ||
      !FieldByteIf(element, "DataState", &user->bDataState) || !FieldByteIf(element, "VNCState", &vncState))
    return false;
  user->strRole = XmlWide(element, "Role");
  user->bManagerState = FieldByte(element, "ManagerState", 0);
  user->bCallRight = FieldByte(element, "CallRight", 0);
  user->strUserNodeID = XmlWide(element, "UserNodeID");
  user->strDeptID = XmlWide(element, "DeptID");
  user->strUserIP = XmlWide(element, "UserIP");
  user->detail.strTel = XmlWide(element, "Tel");
  user->detail.strMobile = XmlWide(element, "Mobile");
  user->detail.strEMail = XmlWide(element, "EMail");
  user->detail.bSex = FieldByte(element, "Sex", 0);
  user->detail.dwSeatList = uint32_t(XmlInt(element, "SeatList", 1000));
  user->nBuyServer = XmlInt(element, "BuyServer", 0);
  // Set to a fixed value, not read from the element; an entering user takes it from UserType, with
  // 0 as the default.
  user->bUserType = 1;
  return true;
}

// Common body of the request (6542) and its answer (6543). Callers check the element and mask and
// set the command first. Channels are named by ID alone, without names or states.
void WriteAVRight(TiXmlElement* cmd, uint32_t mask, const ApplyAVRightInfo& info) {
  XmlAddU32(cmd, "SrcUserID", info.dwSrcUserID);
  XmlAddU32(cmd, "DstUserID", info.dwDstUserID);
  if (mask & kAVRightAudio) {
    TiXmlElement audio("Audio");
    WXmlParser_AddIntValue(&audio, "ID", info.audioChannel.bID);
    // InsertEndChild adds a copy of the element, so a group must be complete before this call;
    // later changes to the local would not reach the message.
    cmd->InsertEndChild(audio);
  }
  // The video bit with an empty map adds no Video element, so the other side cannot tell from the
  // message that video was meant.
  if (mask & kAVRightVideo)
    for (const auto& [key, channel] : info.mapVideoChannel) {
      TiXmlElement video("Video");
      WXmlParser_AddIntValue(&video, "ID", channel.bID);
      cmd->InsertEndChild(video);
    }
  XmlAddU32(cmd, "Type", info.dwType);
}

}  // namespace

namespace MeetingServerProtocol {

bool WriteReqOfflines(TiXmlElement* cmd) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6503);
  return true;
}

bool WriteKickUser(TiXmlElement* cmd, uint32_t userId) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6506);
  XmlAddU32(cmd, "UserID", userId);
  return true;
}

bool WriteUserAvInfo(TiXmlElement* cmd, uint32_t userId, const AudioChannel* audio, const VideoChannelMap* video,
                     int32_t defVideoDevId) {
  // With neither audio nor video and a negative device there is nothing to report. Device 0 is a
  // real value: it passes this test and is sent. A non-null but empty video map also passes and
  // adds no Video element.
  if (!cmd || (!audio && !video && defVideoDevId < 0)) return false;
  WXmlParser_SetCommand(cmd, 6508);
  XmlAddU32(cmd, "UserID", userId);
  if (audio) {
    TiXmlElement group("Audio");
    XmlAddU32(&group, "Operation", audio->dwOperation);
    WXmlParser_AddIntValue(&group, "ID", audio->bID);
    XmlAddWide(&group, "Name", audio->strName);
    cmd->InsertEndChild(group);
  }
  if (defVideoDevId >= 0) WXmlParser_AddIntValue(cmd, "DefVideoDevID", defVideoDevId);
  if (video)
    for (const auto& [key, channel] : *video) {
      TiXmlElement group("Video");
      XmlAddU32(&group, "Operation", channel.dwOperation);
      WXmlParser_AddIntValue(&group, "ID", channel.bID);
      XmlAddWide(&group, "Name", channel.strName);
      cmd->InsertEndChild(group);
    }
  return true;
}

// The mask decides what is written; fields whose bit is unset are left out whatever they hold. A
// new bit needs a matching branch in ParseUserState if it is to be read back there.
bool WriteUserState(TiXmlElement* cmd, uint32_t mask, const RoomUserInfo& user) {
  if (!cmd || mask == 0) return false;
  WXmlParser_SetCommand(cmd, 6509);
  XmlAddU32(cmd, "UserID", user.dwUserID);
  if (mask & kUserDataState) WXmlParser_AddIntValue(cmd, "DataState", user.bDataState);
  if (mask & kUserRecordState) WXmlParser_AddIntValue(cmd, "RecordState", user.bRecordState);
  if (mask & kUserSpeakerState) WXmlParser_AddIntValue(cmd, "SpeakerState", user.bSpeakerState);
  if (mask & kUserDataSharerState) WXmlParser_AddIntValue(cmd, "DataSharerState", user.bDataSharerState);
  // The state always travels with its audio ID, so the separate audio ID bit matters only when the
  // state bit is unset. This keeps VNCAudioID from being written twice when both bits are set.
  if (mask & kUserVncState) {
    WXmlParser_AddIntValue(cmd, "VNCState", user.vnc.bState);
    WXmlParser_AddIntValue(cmd, "VNCAudioID", user.vnc.bAudioID);
  } else if (mask & kUserVncAudioID) {
    WXmlParser_AddIntValue(cmd, "VNCAudioID", user.vnc.bAudioID);
  }
  if (mask & kUserMediaShare) {
    WXmlParser_AddIntValue(cmd, "MediaShareState", user.mediaShare.bState);
    WXmlParser_AddIntValue(cmd, "AudioShareID", user.mediaShare.bAudioShareID);
    WXmlParser_AddIntValue(cmd, "VideoShareID", user.mediaShare.bVideoShareID);
  }
  if (mask & kUserAudioOutMute) WXmlParser_AddIntValue(cmd, "AudioOutMute", user.bAudioOutMute);
  // Just the target and the state go out. ParseUserState accepts a private talk only if OptUserID
  // is there too, so the outgoing and incoming forms differ.
  if (mask & kUserPrivateTalk) {
    TiXmlElement talk("PrivateTalk");
    XmlAddU32(&talk, "DstUserID", user.privateTalk.dwDstUserID);
    WXmlParser_AddIntValue(&talk, "State", user.privateTalk.bState);
    cmd->InsertEndChild(talk);
  }
  if (mask & kUserAudio) {
    TiXmlElement audio("Audio");
    WXmlParser_AddIntValue(&audio, "ID", user.audioChannel.bID);
    WXmlParser_AddIntValue(&audio, "State", user.audioChannel.bState);
    cmd->InsertEndChild(audio);
  }
  // Each channel in the map is written, changed or not, so the caller limits the map to what it
  // wants to announce.
  if (mask & kUserVideo)
    for (const auto& [key, channel] : user.mapVideoChannel) {
      TiXmlElement video("Video");
      WXmlParser_AddIntValue(&video, "ID", channel.bID);
      WXmlParser_AddIntValue(&video, "State", channel.bState);
      cmd->InsertEndChild(video);
    }
  if (mask & kUserManagerState) WXmlParser_AddIntValue(cmd, "ManagerState", user.bManagerState);
  if (mask & kUserGroupState) WXmlParser_AddIntValue(cmd, "GroupState", user.bGroupState);
  if (mask & kUserInfo) {
    TiXmlElement info("Info");
    WXmlParser_AddIntValue(&info, "Sex", user.detail.bSex);
    XmlAddWide(&info, "DisplayName", user.detail.strDisplayName);
    XmlAddWide(&info, "Tel", user.detail.strTel);
    XmlAddWide(&info, "Mobile", user.detail.strMobile);
    XmlAddWide(&info, "EMail", user.detail.strEMail);
    XmlAddU32(&info, "SeatList", user.detail.dwSeatList);
    cmd->InsertEndChild(info);
  }
  // Taken from dwStateLanCode, a different field from the dwLanCode that ReadEnteringUser fills.
  if (mask & kUserLanCode) XmlAddU32(cmd, "LanCode", user.dwStateLanCode);
  // Personal data stays out of the log.
  if (!(mask & kUserInfo)) MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

bool WriteApplyAVRight(TiXmlElement* cmd, uint32_t mask, const ApplyAVRightInfo& info) {
  if (!cmd || mask == 0) return false;
  WXmlParser_SetCommand(cmd, 6542);
  WriteAVRight(cmd, mask, info);
  return true;
}

bool WriteAnswerApplyAVRight(TiXmlElement* cmd, uint32_t mask, const ApplyAVRightInfo& info) {
  if (!cmd || mask == 0) return false;
  WXmlParser_SetCommand(cmd, 6543);
  WriteAVRight(cmd, mask, info);
  // The answer differs from the request in its command number and this one extra field;
  // ParseApplyAVRight reads both forms and takes a missing Result as 0.
  XmlAddU32(cmd, "Result", info.dwResult);
  return true;
}

std::shared_ptr<SessionMsg> ParseUserEnter(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  auto msg = std::make_shared<UserEnterMsg>();
  // The names refer to the parts of msg->data, so filling them fills the message itself.
  auto& [users, sixes, permissions] = msg->data;
  for (TiXmlElement* element = cmd->FirstChildElement("User"); element; element = element->NextSiblingElement("User")) {
    RoomUserInfo user;
    // Ends the list at the first bad user but still returns the message. If the second of three
    // users is malformed, the first alone is delivered; if the first is, the lists are empty, not
    // null.
    if (!ReadEnteringUser(element, &user)) break;
    PermissionList granted;
    ReadStringListXml(element->FirstChildElement("UserPermission"), &granted);
    // A user without permissions gets no entry, so a lookup must cope with a missing key. This has
    // to come before the user is moved into a list. The last decimal digit of the terminal type
    // then picks the list: 6 and 16 go to sixes, 1 and 61 to users.
    if (!granted.empty()) permissions[user.dwUserID] = std::move(granted);
    (user.nTerminalType % 10 == 6 ? sixes : users).push_back(std::move(user));
  }
  return msg;
}

// A command without users gives an empty message; null is returned only for a null element.
std::shared_ptr<SessionMsg> ParseOfflineUsers(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  auto msg = std::make_shared<OfflineUsersMsg>();
  for (TiXmlElement* element = cmd->FirstChildElement("User"); element; element = element->NextSiblingElement("User")) {
    RoomUserInfo user;
    if (!ReadOfflineUser(element, &user)) break;
    msg->data.push_back(std::move(user));
  }
  return msg;
}

std::shared_ptr<SessionMsg> ParseUserLeave(TiXmlElement* cmd) {
  uint32_t user = 0;
  // An id of 0 is accepted here, while ParseUserState and ParseApplyAVRight refuse it.
  if (!cmd || !FieldU32If(cmd, "UserID", &user)) return nullptr;
  return std::make_shared<UserLeaveMsg>(user);
}

std::shared_ptr<SessionMsg> ParseUserKicked(TiXmlElement* cmd) {
  uint32_t kicker = 0, user = 0;
  // Both ids are required, and the kicker comes first in the message.
  if (!cmd || !FieldU32If(cmd, "KickID", &kicker) || !FieldU32If(cmd, "UserID", &user)) return nullptr;
  return std::make_shared<UserKickedMsg>(kicker, user);
}

std::shared_ptr<SessionMsg> ParseUserAVInfoState(TiXmlElement* cmd) {
  uint32_t userId = 0;
  if (!cmd || !FieldU32If(cmd, "UserID", &userId)) return nullptr;
  auto msg = std::make_shared<UserAVInfoMsg>();
  auto& [user, hasAudio, audio, hasVideo, videos, defVideoDev] = msg->data;
  user = userId;
  TiXmlElement* group = cmd->FirstChildElement("Audio");
  // An audio group counts only with an Operation. Without one, hasAudio is not set and the rest of
  // the command is still read.
  if (group && FieldU32If(group, "Operation", &audio.dwOperation)) {
    audio.bID = FieldByte(group, "ID", 0);
    audio.strName = XmlWide(group, "Name");
    audio.bState = 0;
    audio.bHasAudio = 1;
    hasAudio = 1;
  }
  defVideoDev = XmlInt(cmd, "DefVideoDevID", -1);
  for (group = cmd->FirstChildElement("Video"); group; group = group->NextSiblingElement("Video")) {
    VideoChannel channel;
    // A video group without an Operation is skipped and does not end the scan, unlike in
    // ReadEnterVideo: of groups 1, 2 without an Operation, and 3, channels 1 and 3 are kept.
    if (!FieldU32If(group, "Operation", &channel.dwOperation)) continue;
    // A missing ID becomes 0, so two such groups share one map entry and the later one wins.
    channel.bID = FieldByte(group, "ID", 0);
    channel.strName = XmlWide(group, "Name");
    channel.bHasVideo = 1;
    videos[channel.bID] = std::move(channel);
    hasVideo = 1;
  }
  return msg;
}

// Builds the mask from the fields that are present, so that a receiver can tell an absent field
// from one sent as 0 and update just what changed. A command holding nothing but a user id still
// yields a message.
std::shared_ptr<SessionMsg> ParseUserState(TiXmlElement* cmd) {
  uint32_t userId = 0;
  if (!cmd || !FieldU32If(cmd, "UserID", &userId) || userId == 0) return nullptr;
  auto msg = std::make_shared<UserStateMsg>();
  auto& [mask, user] = msg->data;
  user.dwUserID = userId;
  // A missing SrcUserID becomes 4294967295, the unsigned form of -1, which keeps it apart from an
  // operator id sent as 0.
  user.dwOperator = uint32_t(XmlInt(cmd, "SrcUserID", -1));
  if (FieldByteIf(cmd, "DataState", &user.bDataState)) mask |= kUserDataState;
  if (FieldByteIf(cmd, "DataSharerState", &user.bDataSharerState)) mask |= kUserDataSharerState;
  if (FieldByteIf(cmd, "RecordState", &user.bRecordState)) mask |= kUserRecordState;
  if (FieldByteIf(cmd, "SpeakerState", &user.bSpeakerState)) mask |= kUserSpeakerState;
  // When the state is present, its bit covers the audio ID too, with 0 if that is missing. The
  // separate bit is set only for an audio ID that comes alone, mirroring WriteUserState.
  if (FieldByteIf(cmd, "VNCState", &user.vnc.bState)) {
    user.vnc.bAudioID = FieldByte(cmd, "VNCAudioID", 0);
    mask |= kUserVncState;
  } else if (FieldByteIf(cmd, "VNCAudioID", &user.vnc.bAudioID)) {
    mask |= kUserVncAudioID;
  }
  // The three share fields are taken together or not at all; if one is missing, the other two are
  // ignored and the bit stays unset.
  if (FieldPresent(cmd, "MediaShareState") && FieldPresent(cmd, "AudioShareID") && FieldPresent(cmd, "VideoShareID")) {
    user.mediaShare.bState = FieldByte(cmd, "MediaShareState", 0);
    user.mediaShare.bAudioShareID = FieldByte(cmd, "AudioShareID", 0);
    user.mediaShare.bVideoShareID = FieldByte(cmd, "VideoShareID", 0);
    mask |= kUserMediaShare;
  }
  if (FieldByteIf(cmd, "AudioOutMute", &user.bAudioOutMute)) mask |= kUserAudioOutMute;
  if (TiXmlElement* talk = cmd->FirstChildElement("PrivateTalk")) {
    // An incomplete group is ignored here and the other fields survive, whereas ReadEnteringUser
    // refuses the user.
    if (FieldPresent(talk, "OptUserID") && FieldPresent(talk, "DstUserID") && FieldPresent(talk, "State")) {
      user.privateTalk.dwOptUserID = uint32_t(XmlInt(talk, "OptUserID", 0));
      user.privateTalk.dwDstUserID = uint32_t(XmlInt(talk, "DstUserID", 0));
      user.privateTalk.bState = FieldByte(talk, "State", 0);
      mask |= kUserPrivateTalk;
    }
  }
  if (TiXmlElement* audio = cmd->FirstChildElement("Audio")) {
    if (FieldPresent(audio, "ID") && FieldPresent(audio, "State")) {
      user.audioChannel.bID = FieldByte(audio, "ID", 0);
      user.audioChannel.bState = FieldByte(audio, "State", 0);
      mask |= kUserAudio;
    }
  }
  for (TiXmlElement* video = cmd->FirstChildElement("Video"); video; video = video->NextSiblingElement("Video")) {
    VideoChannel channel;
    // Missing values become 255 and the channel is still stored, so a single Video element, even
    // an empty one, is enough to set kUserVideo below.
    channel.bID = FieldByte(video, "ID", 255);
    channel.bState = FieldByte(video, "State", 255);
    user.mapVideoChannel[channel.bID] = std::move(channel);
  }
  if (!user.mapVideoChannel.empty()) mask |= kUserVideo;
  if (FieldByteIf(cmd, "ManagerState", &user.bManagerState)) mask |= kUserManagerState;
  if (FieldByteIf(cmd, "GroupState", &user.bGroupState)) mask |= kUserGroupState;
  // The presence of Info marks the whole detail block as received. If it holds only Tel, the sex
  // is still reported as 0 and the seat list as 1000, so a receiver applying the block overwrites
  // those too.
  if (TiXmlElement* info = cmd->FirstChildElement("Info")) {
    user.detail.bSex = FieldByte(info, "Sex", 0);
    user.detail.strDisplayName = XmlWide(info, "DisplayName");
    user.detail.strTel = XmlWide(info, "Tel");
    user.detail.strMobile = XmlWide(info, "Mobile");
    user.detail.strEMail = XmlWide(info, "EMail");
    user.detail.dwSeatList = uint32_t(XmlInt(info, "SeatList", 1000));
    mask |= kUserInfo;
  }
  return msg;
}

std::shared_ptr<SessionMsg> ParseApplyAVRight(TiXmlElement* cmd) {
  uint32_t dst = 0;
  // The target user is required and must not be 0; a missing source is tolerated and read as 0.
  if (!cmd || !FieldU32If(cmd, "DstUserID", &dst) || dst == 0) return nullptr;
  auto msg = std::make_shared<ApplyAVRightMsg>();
  auto& [mask, info] = msg->data;
  info.dwDstUserID = dst;
  info.dwSrcUserID = uint32_t(XmlInt(cmd, "SrcUserID", 0));
  if (TiXmlElement* audio = cmd->FirstChildElement("Audio")) {
    // The audio bit needs an ID, but a video group without one is stored under 255 and still sets
    // the video bit. With neither kind of group the mask gains no bit, yet the message is
    // returned.
    if (FieldByteIf(audio, "ID", &info.audioChannel.bID)) mask |= kAVRightAudio;
  }
  for (TiXmlElement* video = cmd->FirstChildElement("Video"); video; video = video->NextSiblingElement("Video")) {
    VideoChannel channel;
    channel.bID = FieldByte(video, "ID", 255);
    info.mapVideoChannel[channel.bID] = std::move(channel);
  }
  if (!info.mapVideoChannel.empty()) mask |= kAVRightVideo;
  info.dwType = uint32_t(XmlInt(cmd, "Type", 0));
  info.dwResult = uint32_t(XmlInt(cmd, "Result", 0));
  return msg;
}

}  // namespace MeetingServerProtocol
}  // namespace meetingcore
