/*
 * Moves room, participant, media channel, group room and rights records into the interface's
 * objects and back, field by field. The participant conversions nest those for the audio channel
 * and the video channel manager, and the list conversions build one object per record with the
 * single-record functions. Numbers are assigned directly or through a cast that settles width and
 * sign, while texts go through TextToProperty and PropertyToText. Going back to a record, plain
 * fields are overwritten but room services and group members are added to what is there, which is
 * why the record has to be fresh.
 */
#include "ui/bridges/conversions/RoomUserConversions.h"

#include "ui/bridges/conversions/ConversionText.h"

bool RoomInfoToRoomInfoObj(const RoomInfo& room, RoomInfoObj* object) {
  if (!object) return false;
  object->dwRoomID = room.dwRoomID;
  object->dwRealRoomID = room.dwRealRoomID;
  object->wRoomAppID = room.wRoomAppID;
  object->dwRoomUserID = room.dwRoomUserID;
  // The record keeps the company id signed.
  object->dwCompanyID = uint64_t(int64_t(room.nCompanyID));
  object->dwMaxUserCount = room.dwMaxUserCount;
  object->dwCurUserCount = room.dwCurUserCount;
  TextToProperty(room.strRoomName, object->strRoomName);
  object->nVerifyMode = room.nVerifyMode;
  // The cast makes a signed byte: 1 stays 1, while 200 would become -56, which the uint8_t cast in
  // RoomInfoObjToRoomInfo turns back into 200.
  object->bIsTopNode = int8_t(room.bIsTopNode);
  // A room converted again must not list its services twice.
  if (!object->lsService) object->lsService = NSMutableArray::make();
  // An existing array is refilled in place instead of being exchanged, so code that already holds
  // it sees the new services.
  object->lsService->removeAllObjects();
  for (const RoomServiceEntry& service : room.lsService) {
    auto entry = std::make_shared<RoomServiceInfoObj>();
    TextToProperty(service.strSrvAddr, entry->strSrvAddr);
    TextToProperty(service.strSrvName, entry->strSrvName);
    object->lsService->addObject(std::move(entry));
  }
  TextToProperty(room.strRoomNodeID, object->strRoomNodeID);
  TextToProperty(room.strRoomSrvNodeID, object->strRoomSrvNodeID);
  TextToProperty(room.strToken, object->strToken);
  object->bRoomMode = room.bRoomMode;
  object->bRoomLock = room.bRoomLock;
  object->bEnableRecord = int8_t(room.bEnableRecord);
  object->bEnableChat = int8_t(room.bEnableChat);
  object->bEnableP2PChat = int8_t(room.bEnableP2PChat);
  object->bEnablePubChat = int8_t(room.bEnablePubChat);
  object->setChatCheckMode(room.bEnableChatCheck);
  object->bEnableSendFile = int8_t(room.bEnableSendFile);
  object->bEnableSaveWB = int8_t(room.bEnableSaveWB);
  object->bReservePresenterVideo = int8_t(room.bReservePresenterVideo);
  object->bEnableVoiceMotivation = room.bEnableVoiceMotivation;
  object->bUserRight = room.bUserRight;
  object->bEnableMultiLanguage = room.bEnableMultiLanguage;
  object->tStartTime = room.tmStartTime;
  return true;
}

bool RoomInfoObjToRoomInfo(const RoomInfoObj* object, RoomInfo& room) {
  if (!object) return false;
  room.dwRoomID = uint32_t(object->dwRoomID);
  room.wRoomAppID = object->wRoomAppID;
  room.dwRoomUserID = uint32_t(object->dwRoomUserID);
  // Undoes the sign extension of RoomInfoToRoomInfoObj: a company id of -1 was widened to
  // 0xFFFFFFFFFFFFFFFF, and its low 32 bits, read as signed, are -1 again.
  room.nCompanyID = int32_t(uint32_t(object->dwCompanyID));
  room.dwMaxUserCount = uint32_t(object->dwMaxUserCount);
  room.dwCurUserCount = uint32_t(object->dwCurUserCount);
  PropertyToText(object->strRoomName, room.strRoomName);
  room.nVerifyMode = object->nVerifyMode;
  room.bIsTopNode = uint8_t(object->bIsTopNode);
  // An object without a service list adds nothing and is no failure. Services are appended, so a
  // record that already listed some would keep them in front of these.
  if (object->lsService) {
    for (const Id& item : object->lsService->items()) {
      auto service = ns_cast<RoomServiceInfoObj>(item);
      if (!service) continue;
      RoomServiceEntry entry;
      PropertyToText(service->strSrvAddr, entry.strSrvAddr);
      PropertyToText(service->strSrvName, entry.strSrvName);
      room.lsService.push_back(std::move(entry));
    }
  }
  PropertyToText(object->strRoomNodeID, room.strRoomNodeID);
  PropertyToText(object->strRoomSrvNodeID, room.strRoomSrvNodeID);
  PropertyToText(object->strToken, room.strToken);
  room.bRoomMode = object->bRoomMode;
  room.bRoomLock = object->bRoomLock;
  room.bEnableRecord = uint8_t(object->bEnableRecord);
  room.bEnableChat = uint8_t(object->bEnableChat);
  room.bEnableP2PChat = uint8_t(object->bEnableP2PChat);
  room.bEnablePubChat = uint8_t(object->bEnablePubChat);
  room.bEnableSendFile = uint8_t(object->bEnableSendFile);
  room.bEnableSaveWB = uint8_t(object->bEnableSaveWB);
  room.bReservePresenterVideo = uint8_t(object->bReservePresenterVideo);
  room.bEnableVoiceMotivation = object->bEnableVoiceMotivation;
  room.bUserRight = object->bUserRight;
  room.tmStartTime = object->tStartTime;
  return true;
}

bool RoomInfoListToNSArray(const std::vector<RoomInfo>& rooms, NSMutableArray* array) {
  if (!array) return false;
  array->removeAllObjects();
  for (const RoomInfo& room : rooms) {
    // A fresh object for each room, so that the rule for empty texts cannot leave one room's name
    // or token standing in another's object.
    auto object = std::make_shared<RoomInfoObj>();
    if (RoomInfoToRoomInfoObj(room, object.get())) array->addObject(std::move(object));
  }
  return true;
}

bool AudioChannelToAudioChannelObj(const AudioChannel& channel, AudioChannelObj* object) {
  if (!object) return false;
  object->nCapDevIndex = channel.nCapDevIndex;
  object->nOperation = channel.nOperation;
  object->bID = channel.bID;
  object->bState = channel.bState;
  object->bHasAudio = channel.bHasAudio;
  // Read only: the interface samples the source's energy; the core alone assigns it.
  object->dwSourceID = channel.dwSourceID;
  TextToProperty(channel.strName, object->strName);
  return true;
}

// The source id is left out on purpose of the return path, so the record keeps the one it had. The
// other fields match those AudioChannelToAudioChannelObj writes.
bool AudioChannelObjToAudioChannel(const AudioChannelObj* object, AudioChannel& channel) {
  if (!object) return false;
  channel.nCapDevIndex = object->nCapDevIndex;
  channel.nOperation = object->nOperation;
  channel.bID = object->bID;
  channel.bState = object->bState;
  channel.bHasAudio = object->bHasAudio;
  PropertyToText(object->strName, channel.strName);
  return true;
}

bool VideoChannelToVideoChannelObj(const VideoChannel& channel, VideoChannelObj* object) {
  if (!object) return false;
  object->nCapDevIndex = channel.nCapDevIndex;
  object->nOperation = channel.nOperation;
  object->bID = channel.bID;
  object->bState = channel.bState;
  object->bHasVideo = channel.bHasVideo;
  object->bRecvVideo = channel.bRecvVideo;
  TextToProperty(channel.strName, object->strName);
  return true;
}

// Reads back the same fields VideoChannelToVideoChannelObj writes. A field added to one of the two
// has to be added to the other, or a change made in the interface is lost on the return.
bool VideoChannelObjToVideoChannel(const VideoChannelObj* object, VideoChannel& channel) {
  if (!object) return false;
  channel.nCapDevIndex = object->nCapDevIndex;
  channel.nOperation = object->nOperation;
  channel.bID = object->bID;
  channel.bState = object->bState;
  channel.bHasVideo = object->bHasVideo;
  channel.bRecvVideo = object->bRecvVideo;
  PropertyToText(object->strName, channel.strName);
  return true;
}

bool VideoChannelManagerToAdaptor(const CVideoChannelManager& manager, VideoChannelMgrAdaptor* adaptor) {
  if (!adaptor) return false;
  // The device and the channel map are set on a separate manager before the adaptor receives it,
  // so the adaptor is not handed a half-filled one. Any further state of the manager starts as its
  // constructor leaves it.
  auto copy = std::make_unique<CVideoChannelManager>();
  copy->m_nCurVirtualDev = manager.m_nCurVirtualDev;
  copy->m_mapChannel = manager.GetChannelMap();
  adaptor->setVideoChannelManager(std::move(copy));
  return true;
}

bool AdaptorToVideoChannelManager(const VideoChannelMgrAdaptor* adaptor, CVideoChannelManager& manager) {
  if (!adaptor) return false;
  const CVideoChannelManager* held = adaptor->videoChannelManager();
  // False is reserved for a nil adaptor, so this case counts as done. A caller cannot tell from
  // the answer whether channels were copied.
  if (!held) return true;
  manager.m_nCurVirtualDev = held->m_nCurVirtualDev;
  manager.m_mapChannel = held->GetChannelMap();
  return true;
}

bool VideoChannelMapToNSDictionary(const std::map<uint32_t, VideoChannel>& channels, NSMutableDictionary* dictionary) {
  if (!dictionary) return false;
  for (const auto& [mediaId, channel] : channels) {
    auto object = std::make_shared<VideoChannelObj>();
    VideoChannelToVideoChannelObj(channel, object.get());
    // The signed cast decides the key: media id 4294967295 is stored under -1. A lookup for ids
    // from 2147483648 upwards has to use the same signed form, or it misses the entry.
    dictionary->setObject(std::move(object), NSNumber::numberWithInteger(int32_t(mediaId)));
  }
  return true;
}

bool NSDictionaryToVideoChannelMap(const NSDictionary* dictionary, std::map<uint32_t, VideoChannel>& channels) {
  if (!dictionary) return false;
  channels.clear();
  for (const auto& [key, value] : dictionary->entries()) {
    auto number = ns_cast<NSNumber>(key);
    auto object = ns_cast<VideoChannelObj>(value);
    // A key that is no number is skipped in the same way as a foreign value, and the remaining
    // entries are still converted.
    if (!number || !object) continue;
    VideoChannel channel;
    VideoChannelObjToVideoChannel(object.get(), channel);
    // The unsigned cast reverses the signed key, so -1 is media id 4294967295 again. Where two
    // keys share their low 32 bits, as 1 and 4294967297 do, the one visited later replaces the
    // earlier.
    channels[uint32_t(number->integerValue())] = std::move(channel);
  }
  return true;
}

bool RoomUserInfoToRoomUserInfoObj(const RoomUserInfo& user, RoomUserInfoObj* object) {
  if (!object) return false;
  object->dwUserID = user.dwUserID;
  object->nSeatList = user.nSeatList;
  object->dwPrivateTalkDstUserID = user.dwPrivateTalkDstUserID;
  object->TerminalType = user.TerminalType;
  object->bUserState = user.bUserState;
  object->bUserType = user.bUserType;
  object->bUserRight = user.bUserRight;
  object->bUserLevel = user.bUserLevel;
  object->bSex = user.bSex;
  object->bCallRight = user.bCallRight;
  object->bDataState = user.bDataState;
  object->bVNCState = user.bVNCState;
  object->bVNCAudioID = user.bVNCAudioID;
  object->bPrivateTalkState = user.bPrivateTalkState;
  object->bAudioShareID = user.bAudioShareID;
  object->bVideoShareID = user.bVideoShareID;
  object->bMediaShareState = user.bMediaShareState;
  object->bAudioOutMute = user.bAudioOutMute;
  object->bGroupState = user.bGroupState;
  object->bEnableChat = user.bEnableChat;
  object->bEnableOnlineInvitation = user.bEnableOnlineInvitation;
  object->bWBMarkState = user.bWBMarkState;
  object->bEnableWaterMark = user.bEnableWaterMark;
  // The nested objects are filled only where the participant object already has them; none is
  // created here, in contrast to the service list of a room. Without them the other fields are
  // still written and the answer stays true.
  if (object->vclMgr) VideoChannelManagerToAdaptor(user.vclMgr, object->vclMgr.get());
  if (object->audioChannel) AudioChannelToAudioChannelObj(user.audioChannel, object->audioChannel.get());
  object->nDefVideoDevID = user.nDefVideoDevID;
  object->bDataSharer = user.bDataSharer;
  object->bSuperManager = user.bSuperManager;
  object->bManager = user.bManager;
  // On a reused object an empty text in the record does not erase the old one: an object showing
  // the nickname Host keeps it when the new record has none. A caller that needs the text gone has
  // to clear it or start from a new object.
  TextToProperty(user.strUserIP, object->strUserIP);
  TextToProperty(user.strDeptID, object->strDeptID);
  TextToProperty(user.strNodeID, object->strNodeID);
  TextToProperty(user.strRole, object->strRole);
  TextToProperty(user.strLanguage, object->strLanguage);
  TextToProperty(user.strUserName, object->strUserName);
  TextToProperty(user.strNickName, object->strNickName);
  TextToProperty(user.strTel, object->strTel);
  TextToProperty(user.strMobile, object->strMobile);
  TextToProperty(user.strEMail, object->strEMail);
  return true;
}

bool RoomUserInfoListToNSArray(const std::vector<RoomUserInfo>& users, NSMutableArray* array) {
  if (!array) return false;
  array->removeAllObjects();
  for (const RoomUserInfo& user : users) {
    // Starting from a new object also keeps the texts of a participant listed earlier from showing
    // through where this record's are empty.
    auto object = std::make_shared<RoomUserInfoObj>();
    if (RoomUserInfoToRoomUserInfoObj(user, object.get())) array->addObject(std::move(object));
  }
  return true;
}

bool RoomUserInfoObjToRoomUserInfo(const RoomUserInfoObj* object, RoomUserInfo& user) {
  if (!object) return false;
  user.dwUserID = uint32_t(object->dwUserID);
  user.nSeatList = object->nSeatList;
  user.dwPrivateTalkDstUserID = uint32_t(object->dwPrivateTalkDstUserID);
  user.TerminalType = object->TerminalType;
  user.bUserState = object->bUserState;
  user.bUserType = object->bUserType;
  user.bUserRight = object->bUserRight;
  user.bUserLevel = object->bUserLevel;
  user.bSex = object->bSex;
  user.bCallRight = object->bCallRight;
  user.bDataState = object->bDataState;
  user.bVNCState = object->bVNCState;
  user.bVNCAudioID = object->bVNCAudioID;
  user.bPrivateTalkState = object->bPrivateTalkState;
  user.bAudioShareID = object->bAudioShareID;
  user.bVideoShareID = object->bVideoShareID;
  user.bMediaShareState = object->bMediaShareState;
  user.bAudioOutMute = object->bAudioOutMute;
  user.bGroupState = object->bGroupState;
  user.bEnableChat = object->bEnableChat;
  user.bEnableOnlineInvitation = object->bEnableOnlineInvitation;
  user.bWBMarkState = object->bWBMarkState;
  user.bEnableWaterMark = object->bEnableWaterMark;
  // A missing nested object leaves the record's own channel data untouched, which in a fresh
  // record means its defaults. The same holds for an adaptor that has no manager yet.
  if (object->vclMgr) AdaptorToVideoChannelManager(object->vclMgr.get(), user.vclMgr);
  if (object->audioChannel) AudioChannelObjToAudioChannel(object->audioChannel.get(), user.audioChannel);
  user.nDefVideoDevID = object->nDefVideoDevID;
  user.bDataSharer = object->bDataSharer;
  user.bSuperManager = object->bSuperManager;
  user.bManager = object->bManager;
  PropertyToText(object->strUserIP, user.strUserIP);
  PropertyToText(object->strDeptID, user.strDeptID);
  PropertyToText(object->strNodeID, user.strNodeID);
  PropertyToText(object->strRole, user.strRole);
  PropertyToText(object->strLanguage, user.strLanguage);
  PropertyToText(object->strUserName, user.strUserName);
  PropertyToText(object->strNickName, user.strNickName);
  PropertyToText(object->strTel, user.strTel);
  PropertyToText(object->strMobile, user.strMobile);
  PropertyToText(object->strEMail, user.strEMail);
  return true;
}

// Used for each member of a group room below, where only the right is taken from the result and
// the id comes from the dictionary key.
bool GroupRoomUserObjToGroupRoomUser(const GroupRoomUserObj* object, GroupRoomUser& user) {
  if (!object) return false;
  user.dwUserID = uint32_t(object->dwUserID);
  user.bUserRight = object->bUserRight;
  return true;
}

bool GroupRoomInfoObjToGroupRoomInfo(const GroupRoomInfoObj* object, GroupRoomInfo& room) {
  if (!object) return false;
  room.dwRoomID = uint32_t(object->dwRoomID);
  room.dwCreator = uint32_t(object->dwCreator);
  room.dwLocalTime = uint32_t(object->dwLocalTime);
  room.dwDuration = uint32_t(object->dwDuration);
  room.dwMaxUserCount = uint32_t(object->dwMaxUserCount);
  room.bEnableJoin = object->bEnableJoin;
  room.bEnableLeave = object->bEnableLeave;
  PropertyToText(object->strTheme, room.strTheme);
  PropertyToText(object->strRoomSrvNodeID, room.strRoomSrvNodeID);
  PropertyToText(object->strSrvAddr, room.strSrvAddr);
  PropertyToText(object->strToken, room.strToken);
  // Without a member dictionary the room is converted with no members added, and the call still
  // succeeds.
  if (object->mapUser) {
    for (const auto& [key, value] : object->mapUser->entries()) {
      auto number = ns_cast<NSNumber>(key);
      GroupRoomUser member;
      // A value of another class turns into null, which the member conversion answers with false,
      // so one bad entry is passed over without ending the loop.
      if (!number || !GroupRoomUserObjToGroupRoomUser(ns_cast<GroupRoomUserObj>(value).get(), member)) continue;
      // The key, not the member's own dwUserID, names the user. Since emplace does not overwrite,
      // of the keys 7 and 4294967303, which both cut down to 7, the one visited first sets the
      // right.
      room.mapUserRight.emplace(uint32_t(number->integerValue()), member.bUserRight);
    }
  }
  return true;
}

bool GroupRoomInfoToGroupRoomInfoObj(const GroupRoomInfo& room, GroupRoomInfoObj* object) {
  if (!object) return false;
  object->dwRoomID = room.dwRoomID;
  object->dwCreator = room.dwCreator;
  object->dwLocalTime = room.dwLocalTime;
  object->dwDuration = room.dwDuration;
  object->dwMaxUserCount = room.dwMaxUserCount;
  object->bEnableJoin = room.bEnableJoin;
  object->bEnableLeave = room.bEnableLeave;
  TextToProperty(room.strTheme, object->strTheme);
  TextToProperty(room.strRoomSrvNodeID, object->strRoomSrvNodeID);
  TextToProperty(room.strSrvAddr, object->strSrvAddr);
  TextToProperty(room.strToken, object->strToken);
  // Collects both sources by id first, so a user found in both gets a single entry in the
  // dictionary.
  std::map<uint32_t, uint8_t> members;
  for (const auto& [id, user] : room.mapUser) members[id] = user.bUserRight;
  // Runs after the participants because emplace keeps an existing id: a participant's own right
  // wins over the creation right. With participant 5 holding right 2 and creation rights 5 -> 1
  // and 9 -> 3, the result is 5 -> 2 and 9 -> 3.
  for (const auto& [id, right] : room.mapUserRight) members.emplace(id, uint8_t(right));
  // A new dictionary rather than a refilled one, so whoever still holds the former one keeps its
  // members unchanged.
  object->mapUser = NSMutableDictionary::make();
  for (const auto& [id, right] : members) {
    auto member = std::make_shared<GroupRoomUserObj>();
    member->dwUserID = id;
    member->bUserRight = right;
    // The id goes in without the signed cast that VideoChannelMapToNSDictionary applies.
    // GroupRoomInfoObjToGroupRoomInfo cuts the key to 32 unsigned bits and so finds the same id
    // again.
    object->mapUser->setObject(member, NSNumber::numberWithInteger(id));
  }
  return true;
}

// The ids and the state are copied as they come; whether the users are still in the room is not
// looked up here.
bool PrivatetalkInfoToPrivatetalkInfoObj(const PrivatetalkInfo& info, PrivatetalkInfoObj* object) {
  if (!object) return false;
  object->dwOptUserID = info.dwOptUserID;
  object->dwStateUserID = info.dwStateUserID;
  object->dwDstUserID = info.dwDstUserID;
  object->bPrivateTalkState = info.bPrivateTalkState;
  return true;
}

bool OperateRightsDataToOperateRightsDataObj(const OperateRightInfo& right, OperateRightsDataObj* object) {
  if (!object) return false;
  object->operate = right.Operation;
  object->rights = right.RightType;
  // The object holds the user id signed, so 4294967295 shows as -1; the cast in the reverse
  // conversion restores it. Code comparing this field with an unsigned id has to cast first.
  object->user = int32_t(right.OccupiedUserID);
  object->rights_index = right.RightIndex;
  return true;
}

// The two sides name their fields differently, so the pairing has to mirror the function above:
// operate with Operation, rights with RightType, user with OccupiedUserID and rights_index with
// RightIndex.
bool OperateRightsDataObjToOperateRightsData(const OperateRightsDataObj* object, OperateRightInfo& right) {
  if (!object) return false;
  right.Operation = object->operate;
  right.RightType = object->rights;
  right.OccupiedUserID = uint32_t(object->user);
  right.RightIndex = object->rights_index;
  return true;
}
