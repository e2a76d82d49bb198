#pragma once
// Conversions between the front server's reply records and the web data models. Each
// record conversion fills an existing target in place (only list elements are made
// here) and answers false, changing nothing, for a nil target. Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clientcommon/MeetingManager/MeetingMgrParam.h"
#include "clientcommon/MeetingManager/MeetingMgrRecords.h"
#include "ui/app/models/ContactObjects.h"
#include "ui/app/models/DeptObjects.h"
#include "ui/app/models/InstantRoomObjects.h"
#include "ui/app/models/JoinMeetingObjects.h"
#include "ui/app/models/RecordFileObjects.h"
#include "ui/app/models/RoomObjects.h"
#include "ui/app/models/ScheduleObjects.h"
#include "ui/app/models/TagRespondInfoObj.h"
#include "ui/app/models/UserObjects.h"
#include "ui/bridges/conversions/StringBridging.h"

// An empty text leaves the target as it was.
bool StdStringToNSStringIfNotEmpty(std::string_view text, NSMutableString* target);
// Empties the array, then one number per value.
bool UIntVectorToNSArray(const std::vector<uint32_t>& values, NSMutableArray* array);
// Empties the array, then one new string per text (an empty text gives an empty string).
bool StdStringListToMutableArray(const std::vector<std::string>& texts, NSMutableArray* array);
// Appends each number's integer value; the vector is not emptied.
bool NSNumberArrayToIntVector(const NSArray* array, std::vector<int32_t>& values);
bool NSNumberArrayToIntVector(const NSArray* array, std::vector<uint32_t>& values);
// The whole text; an empty one empties the target.
bool WideStringToMutableString(const std::wstring& text, NSMutableString* target);

bool ConvertRespondInfo(const meetingmanager::RespondInfo& from, TagRespondInfoObj* to);
bool ConvertRespondErrorInfo(const meetingmanager::RespondErrorInfo& from, TagRespondErrorInfoObj* to);
bool ConvertUserInfo(const meetingmanager::UserInfo& from, TagUserInfoObj* to);
bool ConvertPaasAuthInfo(const meetingmanager::PaasAuthInfo& from, TagPaasAuthInfoObj* to);
bool ConvertRoomSampleInfo(const meetingmanager::RoomSampleInfo& from, TagRoomSampleInfoObj* to);
bool ConvertRoomList(const meetingmanager::RoomList& from, TagRoomListObj* to);
bool ConvertDeptList(const meetingmanager::DeptList& from, TagDeptListObj* to);
bool ConvertDeptNode(const meetingmanager::DeptNode& from, TagDeptNodeObj* to);
bool ConvertOnlineUserInfo(const meetingmanager::OnlineUserInfo& from, TagOnlineUserInfoObj* to);
bool ConvertOnlineUserList(const meetingmanager::OnlineUserList& from, TagOnlineUserListObj* to);
bool ConvertPageUserList(const meetingmanager::PageUserList& from, TagPageUserListObj* to);
bool ConvertGroupList(const meetingmanager::GroupList& from, TagGroupListObj* to);
bool ConvertInstantRoomInfo(const meetingmanager::InstantRoomItem& from, TagInstantRoomInfoObj* to);
bool ConvertInstantRoomDetailInfo(const meetingmanager::InstantRoomDetailInfo& from, TagInstantRoomDetailInfoObj* to);
bool ConvertInstantRoomList(const meetingmanager::InstantRoomList& from, TagInstantRoomListObj* to);
bool ConvertMobileAvailable(const meetingmanager::MobileAvailable& from, TagMobileAvailableObj* to);
bool ConvertUserFunction(const meetingmanager::UserFunction& from, TagUserFunctionObj* to);
bool ConvertScheduleList(const meetingmanager::ScheduleList& from, TagScheduleListObj* to);
bool ConvertPageRecordFileList(const meetingmanager::PageRecordFileList& from, TagPageRecordFileListObj* to);
bool ConvertJoinMeetingInfo(const meetingmanager::JoinMeetingInfo& from, TagJoinMeetingInfoObj* to);

// The product-log notice into the client's record; a nil text leaves its field empty.
bool ConvertProductLogParam(const TagProductLogParamObj* from, meetingmanager::ProductLogParam& to);
