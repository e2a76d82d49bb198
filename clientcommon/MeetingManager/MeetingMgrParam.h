#pragma once
// The request parameter builders: typed values in, the exact form, query or JSON text
// that the front server expects out. Forms are never cut, and every user-supplied value
// of a form is percent-encoded, so no value can add or reshape a parameter. Stateless,
// any thread.
#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace meetingmanager {

struct RequestParam {
  std::string strUrlParam;   // appended unchanged to the interface's URL
  std::string strFormParam;  // a form body
  std::string strJsonParam;  // a JSON body
  int32_t nId = 0;           // a group's id, or the reporting user's id
};

struct ProductLogParam {
  std::string userName;
  std::string productName;
  std::string productVersion;
  std::string devId;
  int32_t userId = 0;
  std::string displayName;
  int32_t roomId = 0;
  std::string downloadUrl;
  std::string logName;
  int32_t logType = 0;
  std::string createTime;
};

// RapidJSON's compact writer; empty text when it wrote nothing.
std::string JsonDocumentToString(const rapidjson::Document& document);

void MakeQueryMobileCodeParam(const std::string& mobile, RequestParam* param);
void MakeCheckMobileParam(const std::string& mobile, bool forRegister, RequestParam* param);
void MakeAccessTokenParam(const std::string& userName, const std::string& password, const std::string& grantType,
                          RequestParam* param);
void MakeRefreshTokenParam(const std::string& refreshToken, RequestParam* param);
void MakeEditUserInfoParam(const std::string& userName, int32_t sex, const std::string& nickName,
                           const std::string& telephone, const std::string& mobile, const std::string& email,
                           const std::string& address, RequestParam* param);
void MakeRoomListQuery(const std::string& roomName, int32_t page, int32_t pageSize, RequestParam* param);
void MakeRoomSampleInfoQuery(int32_t roomId, RequestParam* param);
std::string MakeAnonymousPaasAuthQuery(int32_t userId);
std::string MakeInstantMeetingListQuery(int32_t meetingType);
std::string MakeGroupInfoQuery(int32_t groupType);
std::string MakeGroupUserPath(int32_t groupId);
std::string MakeCompanyUserQuery(uint32_t page, uint32_t pageSize);
void MakeJoinHistoryQuery(int32_t count, RequestParam* param);
void MakeJoinHistoryDeletePath(int32_t entryId, RequestParam* param);
void MakeEmptyJsonBody(RequestParam* param);
void MakeProductLogBody(const ProductLogParam& log, RequestParam* param);

void MakeScheduleListQuery(const std::string& search, int32_t recentDays, int32_t page, int32_t pageSize,
                           RequestParam* param);
void MakeCreateInstantMeetingBody(const std::string& name, int32_t verifyMode, const std::vector<uint32_t>& userIds,
                                  int32_t meetingType, int32_t meetingTemplate, const std::string& password,
                                  const std::string& chairPassword, RequestParam* param);
void MakeAddInstantMeetingUserBody(const std::vector<uint32_t>& userIds, RequestParam* param);
void MakeCreateUserGroupBody(const std::string& name, const std::vector<uint32_t>& userIds, const std::string& type,
                             RequestParam* param);
void MakeModifyUserGroupBody(int32_t groupId, const std::string& name, const std::vector<uint32_t>& userIds,
                             RequestParam* param);
void MakeAddGroupUserBody(int32_t groupId, const std::vector<int32_t>& userIds, RequestParam* param);
void MakeRemoveGroupUserBody(int32_t groupId, const std::vector<int32_t>& userIds, RequestParam* param);
void MakeQueryRecordFileBody(int32_t page, int32_t recordState, RequestParam* param);
void MakeShareRecordFileBody(int32_t fromUserId, const std::vector<uint32_t>& fileIds,
                             const std::vector<uint32_t>& toUserIds, RequestParam* param);
void MakeReportJoinMeetingBody(const std::string& joinValue, RequestParam* param);

}  // namespace meetingmanager
