#include "clientcommon/MeetingManager/MeetingMgrParam.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "clientcommon/WebRequest/jwutil.h"

namespace meetingmanager {

namespace {

using jwutil::UrlEncode;

std::string Decimal(int32_t value) { return std::to_string(value); }
std::string Decimal(uint32_t value) { return std::to_string(value); }

void AddString(rapidjson::Document* document, const char* name, const std::string& value) {
  auto& a = document->GetAllocator();
  document->AddMember(rapidjson::Value(name, a), rapidjson::Value(value.c_str(), rapidjson::SizeType(value.size()), a),
                      a);
}

void AddInt(rapidjson::Document* document, const char* name, int32_t value) {
  auto& a = document->GetAllocator();
  document->AddMember(rapidjson::Value(name, a), rapidjson::Value(value), a);
}

void AddIds(rapidjson::Document* document, const char* name, const std::vector<uint32_t>& ids) {
  if (ids.empty()) return;
  auto& a = document->GetAllocator();
  rapidjson::Value array(rapidjson::kArrayType);
  for (uint32_t id : ids) array.PushBack(rapidjson::Value(id), a);
  document->AddMember(rapidjson::Value(name, a), array, a);
}

std::string PlainIdArray(const std::vector<int32_t>& ids) {
  if (ids.empty()) return {};
  std::string text = "[";
  for (size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + Decimal(ids[i]);
  return text + "]";
}

}  // namespace

std::string JsonDocumentToString(const rapidjson::Document& document) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  if (!document.Accept(writer)) return {};
  return std::string(buffer.GetString(), buffer.GetSize());
}

void MakeQueryMobileCodeParam(const std::string& mobile, RequestParam* param) {
  param->strFormParam = "mobile=" + UrlEncode(mobile) + "&sendType=login";
}

void MakeCheckMobileParam(const std::string& mobile, bool forRegister, RequestParam* param) {
  param->strFormParam = std::string(forRegister ? "type=register" : "type=login") + "&mobile=" + UrlEncode(mobile);
}

void MakeAccessTokenParam(const std::string& userName, const std::string& password, const std::string& grantType,
                          RequestParam* param) {
  param->strFormParam = "grant_type=" + grantType + "&username=" + UrlEncode(userName) +
                        "&password=" + UrlEncode(password);
}

void MakeRefreshTokenParam(const std::string& refreshToken, RequestParam* param) {
  // The server's token may hold any visible character: "+", "&" or "=" must reach it as written.
  param->strFormParam = "grant_type=refresh_token&refresh_token=" + UrlEncode(refreshToken);
}

void MakeEditUserInfoParam(const std::string& userName, int32_t sex, const std::string& nickName,
                           const std::string& telephone, const std::string& mobile, const std::string& email,
                           const std::string& address, RequestParam* param) {
  param->strUrlParam = userName;
  param->strFormParam = "sex=" + Decimal(sex) + "&tel=" + UrlEncode(telephone) + "&mobile=" + UrlEncode(mobile) +
                        "&email=" + UrlEncode(email) + "&nickName=" + UrlEncode(nickName) +
                        "&address=" + UrlEncode(address);
}

void MakeRoomListQuery(const std::string& roomName, int32_t page, int32_t pageSize, RequestParam* param) {
  param->strFormParam = "roomName=" + UrlEncode(roomName) + "&curPage=" + Decimal(page) +
                        "&pageSize=" + Decimal(pageSize) + "&typeStatus=1";
}

void MakeRoomSampleInfoQuery(int32_t roomId, RequestParam* param) { param->strFormParam = "roomId=" + Decimal(roomId); }

std::string MakeAnonymousPaasAuthQuery(int32_t userId) { return "?userId=" + Decimal(userId); }

std::string MakeInstantMeetingListQuery(int32_t meetingType) { return "?meetingType=" + Decimal(meetingType); }

std::string MakeGroupInfoQuery(int32_t groupType) {
  switch (groupType) {
    case 1:
      return "?type=Collection";
    case 2:
      return "?type=Group";
    case 3:
      return "?type=External";
    default:
      return {};
  }
}

std::string MakeGroupUserPath(int32_t groupId) { return "/" + Decimal(groupId) + "/users"; }

std::string MakeCompanyUserQuery(uint32_t page, uint32_t pageSize) {
  return "?currentPage=" + Decimal(page) + "&pageSize=" + Decimal(pageSize);
}

void MakeJoinHistoryQuery(int32_t count, RequestParam* param) {
  param->strUrlParam = "?size=" + Decimal(count);
  param->strJsonParam = "{}";
}

void MakeJoinHistoryDeletePath(int32_t entryId, RequestParam* param) {
  param->strUrlParam = "/" + Decimal(entryId);
  param->strJsonParam = "{}";
}

void MakeEmptyJsonBody(RequestParam* param) { param->strJsonParam = "{}"; }

void MakeProductLogBody(const ProductLogParam& log, RequestParam* param) {
  param->nId = log.userId;
  std::string& form = param->strFormParam;
  form = "userName=" + UrlEncode(log.userName);
  form += "&productName=" + UrlEncode(log.productName);
  form += "&productVersion=" + log.productVersion;
  form += "&devId=" + log.devId;
  form += "&userId=" + Decimal(log.userId);
  form += "&displayName=" + UrlEncode(log.displayName);
  form += "&roomId=" + Decimal(log.roomId);
  form += "&downloadUrl=" + UrlEncode(log.downloadUrl);
  form += "&logName=" + UrlEncode(log.logName);
  form += "&logType=" + Decimal(log.logType);
  form += "&createTime=" + UrlEncode(log.createTime);
}

void MakeScheduleListQuery(const std::string& search, int32_t recentDays, int32_t page, int32_t pageSize,
                           RequestParam* param) {
  rapidjson::Document document(rapidjson::kObjectType);
  AddString(&document, "roomName", search);
  AddInt(&document, "recentDays", recentDays);
  AddInt(&document, "currentPage", page);
  AddInt(&document, "pageSize", pageSize);
  param->strJsonParam = JsonDocumentToString(document);
}

void MakeCreateInstantMeetingBody(const std::string& name, int32_t verifyMode, const std::vector<uint32_t>& userIds,
                                  int32_t meetingType, int32_t meetingTemplate, const std::string& password,
                                  const std::string& chairPassword, RequestParam* param) {
  rapidjson::Document document(rapidjson::kObjectType);
  AddString(&document, "meetingName", name);
  AddInt(&document, "verifyMode", verifyMode);
  AddIds(&document, "userList", userIds);
  AddInt(&document, "meetingTemplate", meetingTemplate);
  AddInt(&document, "meetingType", meetingType);
  if (!password.empty()) AddString(&document, "password", password);
  if (!chairPassword.empty()) AddString(&document, "chairPassword", chairPassword);
  param->strJsonParam = JsonDocumentToString(document);
}

void MakeAddInstantMeetingUserBody(const std::vector<uint32_t>& userIds, RequestParam* param) {
  rapidjson::Document document(rapidjson::kArrayType);
  for (uint32_t id : userIds) document.PushBack(rapidjson::Value(id), document.GetAllocator());
  param->strJsonParam = JsonDocumentToString(document);
}

void MakeCreateUserGroupBody(const std::string& name, const std::vector<uint32_t>& userIds, const std::string& type,
                             RequestParam* param) {
  rapidjson::Document document(rapidjson::kObjectType);
  AddIds(&document, "userIds", userIds);
  if (!name.empty()) AddString(&document, "name", name);
  AddString(&document, "type", type);
  param->strJsonParam = JsonDocumentToString(document);
}

void MakeModifyUserGroupBody(int32_t groupId, const std::string& name, const std::vector<uint32_t>& userIds,
                             RequestParam* param) {
  param->nId = groupId;
  rapidjson::Document document(rapidjson::kObjectType);
  AddIds(&document, "userIds", userIds);
  if (!name.empty()) AddString(&document, "name", name);
  param->strJsonParam = JsonDocumentToString(document);
}

void MakeAddGroupUserBody(int32_t groupId, const std::vector<int32_t>& userIds, RequestParam* param) {
  param->nId = groupId;
  param->strJsonParam = PlainIdArray(userIds);
}

void MakeRemoveGroupUserBody(int32_t groupId, const std::vector<int32_t>& userIds, RequestParam* param) {
  param->nId = groupId;
  param->strJsonParam = PlainIdArray(userIds);
}

void MakeQueryRecordFileBody(int32_t page, int32_t recordState, RequestParam* param) {
  rapidjson::Document document(rapidjson::kObjectType);
  AddInt(&document, "page", page);
  if (recordState != -1) AddInt(&document, "recordState", recordState);
  param->strJsonParam = JsonDocumentToString(document);
}

void MakeShareRecordFileBody(int32_t fromUserId, const std::vector<uint32_t>& fileIds,
                             const std::vector<uint32_t>& toUserIds, RequestParam* param) {
  rapidjson::Document document(rapidjson::kObjectType);
  AddInt(&document, "fromUserId", fromUserId);
  AddIds(&document, "rescIds", fileIds);
  AddIds(&document, "toUserIds", toUserIds);
  param->strJsonParam = JsonDocumentToString(document);
}

void MakeReportJoinMeetingBody(const std::string& joinValue, RequestParam* param) {
  rapidjson::Document document(rapidjson::kObjectType);
  AddString(&document, "joinValue", joinValue);
  param->strJsonParam = JsonDocumentToString(document);
}

}  // namespace meetingmanager
