#pragma once
// The room records as JSON (for reading them back) and from JSON (for the writers).
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "windows/client/meetingcore/AVParamRecords.h"
#include "windows/client/meetingcore/ChatRecords.h"
#include "windows/client/meetingcore/LayoutRecords.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"
#include "windows/client/meetingcore/RolePermissionRecords.h"

namespace roomxml {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void ToJson(JsonWriter& w, const meetingcore::DeptNodeInfo& v);
void ToJson(JsonWriter& w, const meetingcore::RoomInfo& v);
void ToJson(JsonWriter& w, const meetingcore::RoomConfig& v);
void ToJson(JsonWriter& w, const meetingcore::RoomDefaultAVConfig& v);
void ToJson(JsonWriter& w, const meetingcore::RoomUserInfo& v);
void ToJson(JsonWriter& w, const meetingcore::PermissionList& v);
void ToJson(JsonWriter& w, const std::list<meetingcore::RoleInfo>& roles, const meetingcore::RolePermissionTable& t);
void ToJson(JsonWriter& w, const meetingcore::AudioParam& v);
void ToJson(JsonWriter& w, const meetingcore::VideoParam& v);
void ToJson(JsonWriter& w, const meetingcore::LayoutScreen& v);
void ToJson(JsonWriter& w, const meetingcore::MeetingLayoutInfo& v);

// Missing members keep the record's defaults. A member whose value does not fit its
// field (a number outside 32 bits, a text that is no UTF-8 string) is left at its
// default and reported by BadMember.
void FromJson(const rapidjson::Value& j, meetingcore::AudioParam* v);
void FromJson(const rapidjson::Value& j, meetingcore::VideoParam* v);
void FromJson(const rapidjson::Value& j, meetingcore::LayoutScreen* v);
void FromJson(const rapidjson::Value& j, meetingcore::MeetingLayoutInfo* v);
void FromJson(const rapidjson::Value& j, meetingcore::ChatMsgInfo* v);
// The first member FromJson could not take, or null.
const char* BadMember();

}  // namespace roomxml
