#pragma once
// Rooms, participants with their audio channel and video channels, group rooms,
// private-talk changes and operate rights between the core's records and the value
// objects. Record to object fills an existing object through its properties; object to
// record fills a record the caller made fresh. A nil object answers false and writes
// nothing. Texts cross by the text rule (an empty core text leaves the object's text);
// u32 ids widen to the object's u64 and come back as their low 32 bits. Record-to-object
// list conversions replace what the object's list held. Main thread only.
#include <cstdint>
#include <map>
#include <vector>

#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/IConfMainNotify.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"

// One member of a group room to be created: the record's map holds it as id -> right.
struct GroupRoomUser {
  uint32_t dwUserID = 0;
  uint8_t bUserRight = 0;
};

bool RoomInfoToRoomInfoObj(const RoomInfo& room, RoomInfoObj* object);
// The real room id, the chat-check state and the multi-language flag stay the record's.
bool RoomInfoObjToRoomInfo(const RoomInfoObj* object, RoomInfo& room);
// Empties the array, then one RoomInfoObj per record.
bool RoomInfoListToNSArray(const std::vector<RoomInfo>& rooms, NSMutableArray* array);

bool RoomUserInfoToRoomUserInfoObj(const RoomUserInfo& user, RoomUserInfoObj* object);
bool RoomUserInfoListToNSArray(const std::vector<RoomUserInfo>& users, NSMutableArray* array);
bool RoomUserInfoObjToRoomUserInfo(const RoomUserInfoObj* object, RoomUserInfo& user);

bool AudioChannelToAudioChannelObj(const AudioChannel& channel, AudioChannelObj* object);
bool AudioChannelObjToAudioChannel(const AudioChannelObj* object, AudioChannel& channel);
bool VideoChannelToVideoChannelObj(const VideoChannel& channel, VideoChannelObj* object);
bool VideoChannelObjToVideoChannel(const VideoChannelObj* object, VideoChannel& channel);

// Hands the adaptor a new manager with the record's virtual device and channels; the
// manager it held before is freed.
bool VideoChannelManagerToAdaptor(const CVideoChannelManager& manager, VideoChannelMgrAdaptor* adaptor);
// Replaces the record's device and channels by the adaptor's; an adaptor without a
// manager leaves the record as it was.
bool AdaptorToVideoChannelManager(const VideoChannelMgrAdaptor* adaptor, CVideoChannelManager& manager);
// Keys are the media ids as signed 32-bit numbers; the dictionary is not emptied.
bool VideoChannelMapToNSDictionary(const std::map<uint32_t, VideoChannel>& channels, NSMutableDictionary* dictionary);
// Empties the map; keys are cut to 32 bits; values that are no VideoChannelObj are skipped.
bool NSDictionaryToVideoChannelMap(const NSDictionary* dictionary, std::map<uint32_t, VideoChannel>& channels);

// The members go into mapUserRight; an id the map holds keeps its right.
bool GroupRoomInfoObjToGroupRoomInfo(const GroupRoomInfoObj* object, GroupRoomInfo& room);
// The room's fields and texts; mapUser becomes a new dictionary of its members with
// their rights (the participants and the creation rights together).
bool GroupRoomInfoToGroupRoomInfoObj(const GroupRoomInfo& room, GroupRoomInfoObj* object);
bool GroupRoomUserObjToGroupRoomUser(const GroupRoomUserObj* object, GroupRoomUser& user);

bool PrivatetalkInfoToPrivatetalkInfoObj(const PrivatetalkInfo& info, PrivatetalkInfoObj* object);

bool OperateRightsDataToOperateRightsDataObj(const OperateRightInfo& right, OperateRightsDataObj* object);
bool OperateRightsDataObjToOperateRightsData(const OperateRightsDataObj* object, OperateRightInfo& right);
