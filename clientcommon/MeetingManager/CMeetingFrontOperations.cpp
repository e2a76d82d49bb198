// The REST operations of CMeetingFrontManager. Each one is a row (authorisation,
// method, interface key, needs-token flag) and one call of BuildFrontTask with the
// suffix and body taken from its input and the parser of its reply record.
#include "clientcommon/MeetingManager/CMeetingFrontManager.h"
#include "clientcommon/MeetingManager/CMeetingMgrRequestProcess.h"
#include "clientcommon/MeetingManager/CMeetingMgrRespondProcess.h"
#include "clientcommon/MeetingManager/CRequestTaskImp.h"
#include "clientcommon/MeetingManager/MeetingMgrLog.h"
#include "clientcommon/WebRequest/jwutil.h"

namespace meetingmanager {

namespace {

constexpr const char* kFrontSource = "CMeetingFrontManager";

enum class FrontAuth { Basic, Bearer };

struct FrontOperation {
  const char* name;
  FrontAuth auth;
  uint32_t method;
  const char* key;
  bool needToken;
};

constexpr uint32_t kGet = webrequest::REQUEST_TYPE_GET;
constexpr uint32_t kPost = webrequest::REQUEST_TYPE_POST;
constexpr uint32_t kPut = webrequest::REQUEST_TYPE_PUT;
constexpr uint32_t kDelete = webrequest::REQUEST_TYPE_DELETE;
constexpr FrontAuth kBasic = FrontAuth::Basic;
constexpr FrontAuth kBearer = FrontAuth::Bearer;

// Accounts, users and rooms.
constexpr FrontOperation kQueryMobileCode{"QueryMobileCode", kBasic, kPost, "INTERFACE_QUERY_MOBILECODE", false};
constexpr FrontOperation kCheckMobileCode{"CheckMobileCode", kBasic, kPost, "INTERFACE_CHECK_MOBILECODE", false};
constexpr FrontOperation kCreateUser{"CreateUser", kBasic, kPost, "INTERFACE_CREATE_USER", false};
constexpr FrontOperation kCreateUserV2{"CreateUserV2", kBasic, kPost, "INTERFACE_CREATE_USER_V2", false};
constexpr FrontOperation kCheckMobileAvailable{"CheckMobileAvailable", kBasic, kGet, "INTERFACE_MOBLIE_AVAILABLE",
                                               false};
constexpr FrontOperation kCreateBindInfo{"CreateBindInfo", kBearer, kPost, "INTERFACE_CREATE_BINDINFO", false};
constexpr FrontOperation kRemoveBindInfo{"RemoveBindInfo", kBearer, kDelete, "INTERFACE_REMOVE_BINDINFO", false};
constexpr FrontOperation kQueryBindInfo{"QueryBindInfo", kBearer, kGet, "INTERFACE_QUERY_BINDINFO", false};
constexpr FrontOperation kQueryUserLevel{"QueryUserLevel", kBearer, kPost, "INTERFACE_QUERY_USERLEVEL", true};
constexpr FrontOperation kQueryUserFunction{"QueryUserFunction", kBearer, kGet, "INTERFACE_MEETING_FUNCTION", true};
constexpr FrontOperation kQueryRemindMessage{"QueryRemindMessage", kBearer, kPost, "INTERFACE_QUERY_REMINDMESSAGE",
                                             true};
constexpr FrontOperation kQueryUserInfo{"QueryUserInfo", kBearer, kGet, "INTERFACE_QUERY_USERINFO", true};
constexpr FrontOperation kEditUserInfo{"EditUserInfo", kBearer, kPut, "INTERFACE_EDIT_USERINFO", true};
constexpr FrontOperation kQueryScheduleList{"QueryScheduleList", kBearer, kPost, "INTERFACE_MEETING_SCHEDULE_PAGE",
                                            true};
constexpr FrontOperation kQueryAllMeetingRoom{"QueryAllMeetingRoom", kBearer, kPost, "INTERFACE_QUERY_ALLMEETINGROOM",
                                              true};
constexpr FrontOperation kQueryAllManagerMeetingRoom{"QueryAllManagerMeetingRoom", kBearer, kPost,
                                                     "INTERFACE_QUERY_ALLMANAGERMEEINGROOM", true};
constexpr FrontOperation kCreateMeetingRoom{"CreateMeetingRoom", kBearer, kPost, "INTERFACE_CREATE_MEETINGROOM", true};
constexpr FrontOperation kEditMeetingRoom{"EditMeetingRoom", kBearer, kPost, "INTERFACE_EDIT_MEETINGROOM", true};
constexpr FrontOperation kRemoveMeetingRoom{"RemoveMeetingRoom", kBearer, kPost, "INTERFACE_REMOVE_MEETINGROOM", true};
constexpr FrontOperation kQueryMeetingRoomInfo{"QueryMeetingRoomInfo", kBearer, kPost,
                                               "INTERFACE_QUERY_MEETINGROOMINFO", true};
constexpr FrontOperation kQueryMeetingRoomSampleInfo{"QueryMeetingRoomSampleInfo", kBasic, kPost,
                                                     "INTERFACE_QUERY_MEETINGROOMINFO_NEW", false};
constexpr FrontOperation kReportJoinMeeting{"ReportJoinMeeting", kBearer, kPost, "INTERFACE_JOIN_MEETING_RECORD", true};
constexpr FrontOperation kQueryJoinMeeting{"QueryJoinMeeting", kBearer, kGet, "INTERFACE_JOIN_MEETING_RECORD", true};
constexpr FrontOperation kDeleteJoinMeeting{"DeleteJoinMeeting", kBearer, kDelete, "INTERFACE_JOIN_MEETING_RECORD",
                                            true};
constexpr FrontOperation kQueryRegisterPaasAuthInfo{"QueryRegisterPaasAuthInfo", kBearer, kGet,
                                                    "INTERFACE_QUERY_REGISTER_PAAS_AUTH_INFO", true};
constexpr FrontOperation kQueryAnonymousPaasAuthInfo{"QueryAnonymousPaasAuthInfo", kBasic, kGet,
                                                     "INTERFACE_QUERY_ANONYMOUS_PAAS_AUTH_INFO", false};

// Meetings, groups, live rooms and record files.
constexpr FrontOperation kCreateInstantMeeting{"CreateInstantMeeting", kBearer, kPost, "INTERFACE_INSTANT_MEETING",
                                               true};
constexpr FrontOperation kQueryAllInstantMeeting{"QueryAllInstantMeeting", kBearer, kGet, "INTERFACE_INSTANT_MEETING",
                                                 true};
constexpr FrontOperation kAddInstantMeetingUser{"AddInstantMeetingUser", kBearer, kPost,
                                                "INTERFACE_ADD_INSTANT_MEETING_USER", true};
constexpr FrontOperation kQueryGroupUserList{"QueryGroupUserList", kBearer, kGet, "INTERFACE_GROUPS", true};
constexpr FrontOperation kQueryGroupInfo{"QueryGroupInfo", kBearer, kGet, "INTERFACE_GROUPS", true};
constexpr FrontOperation kQueryGroupUser{"QueryGroupUser", kBearer, kGet, "INTERFACE_GROUPS", true};
constexpr FrontOperation kCreateUserGroup{"CreateUserGroup", kBearer, kPost, "INTERFACE_GROUPS", true};
constexpr FrontOperation kRemoveUserGroup{"RemoveUserGroup", kBearer, kDelete, "INTERFACE_GROUPS", true};
constexpr FrontOperation kModifyUserGroup{"ModifyUserGroup", kBearer, kPut, "INTERFACE_GROUPS", true};
constexpr FrontOperation kAddGroupUser{"AddGroupUser", kBearer, kPost, "INTERFACE_GROUPS", true};
constexpr FrontOperation kRemoveGroupUser{"RemoveGroupUser", kBearer, kDelete, "INTERFACE_GROUPS", true};
constexpr FrontOperation kQueryCompanyUserList{"QueryCompanyUserList", kBearer, kPost, "INTERFACE_QUERY_COMPANY_USERS",
                                               true};
constexpr FrontOperation kQueryDeptInfo{"QueryDeptInfo", kBearer, kGet, "INTERFACE_QUERY_COMPANY_DEPARTMENTS", true};
constexpr FrontOperation kQueryDeptUser{"QueryDeptUser", kBearer, kGet, "INTERFACE_QUERY_DEPARTMENTS_USERS", true};
constexpr FrontOperation kQueryCompanyUser{"QueryCompanyUser", kBearer, kGet, "INTERFACE_QUERY_COMPANY_USERS", true};
constexpr FrontOperation kQueryLiveRoom{"QueryLiveRoom", kBearer, kGet, "INTERFACE_LIVE_ROOM", true};
constexpr FrontOperation kCreateLiveRoom{"CreateLiveRoom", kBearer, kPost, "INTERFACE_LIVE_ROOM", true};
constexpr FrontOperation kUpdateLiveRoom{"UpdateLiveRoom", kBearer, kPost, "INTERFACE_LIVE_ROOM", true};
constexpr FrontOperation kQueryLiveStatus{"QueryLiveStatus", kBearer, kGet, "INTERFACE_LIVE_ROOM", true};
constexpr FrontOperation kQueryLiveConfig{"QueryLiveConfig", kBearer, kGet, "INTERFACE_LIVE_ROOM", true};
constexpr FrontOperation kQueryLivePushUrl{"QueryLivePushUrl", kBearer, kGet, "INTERFACE_LIVE_ROOM", true};
constexpr FrontOperation kQueryLiveProduct{"QueryLiveProduct", kBearer, kGet, "INTERFACE_QUERY_LIVE_PRODUCT", true};
constexpr FrontOperation kQueryRecordFile{"QueryRecordFile", kBearer, kPost, "INTERFACE_RECORD_TASK_LIST", true};
constexpr FrontOperation kQueryRecordShareFile{"QueryRecordShareFile", kBearer, kPost,
                                               "INTERFACE_RECORD_SHARE_TASK_LIST", true};
constexpr FrontOperation kShareRecordFile{"ShareRecordFile", kBearer, kPost, "INTERFACE_RECORD_SHARE", true};
// A signed-in user's report waits for the token; the open one goes out without a login.
constexpr FrontOperation kReportProductLog{"ReportProductLog", kBearer, kPost, "INTERFACE_REPORT_PRODUCT_LOG", true};
constexpr FrontOperation kReportProductLogOpen{"ReportProductLog", kBasic, kPost, "INTERFACE_REPORT_PRODUCT_LOG_OPEN",
                                               false};

using Respond = CMeetingMgrRespondProcess;
template <class T>
using ParseMember = bool (Respond::*)(const std::string&, T*, RespondErrorInfo*);

RequestFunc SendFunctionOf(FrontAuth auth) {
  CMeetingMgrRequestProcess* process = &CMeetingMgrRequestProcess::GetInstance();
  if (auth == FrontAuth::Basic)
    return [process](uint32_t type, const std::string& key, const std::string& suffix, const std::string& body) {
      return process->SendBasicRequest(type, key, suffix, body);
    };
  return [process](uint32_t type, const std::string& key, const std::string& suffix, const std::string& body) {
    return process->SendBearerRequest(type, key, suffix, body);
  };
}

template <class Member>
struct ParsedRecord;
template <class T>
struct ParsedRecord<ParseMember<T>> {
  using type = T;
};

// The parser is a constant of the call, so the call is direct: through a member
// pointer held at run time, the compiler also reads the (absent) virtual table.
template <auto member>
ParseFunc<typename ParsedRecord<decltype(member)>::type> ParserOf() {
  using T = typename ParsedRecord<decltype(member)>::type;
  return [](const std::string& body, T* record, RespondErrorInfo* error) {
    return (Respond::Instance().*member)(body, record, error);
  };
}

ParseFunc<OnlineUserList> UserListParser(uint32_t kind) {
  return [kind](const std::string& body, OnlineUserList* record, RespondErrorInfo* error) {
    return Respond::Instance().ParseOnlineUserList(body, record, error, kind);
  };
}

// The task of one operation: send function, copies of suffix and body, parser,
// callback and flag; registered, and its id returned (0 when none could be made).
template <class T, class Callback>
uint32_t BuildFrontTask(const FrontOperation& operation, const std::string& suffix, const std::string& body,
                        const ParseFunc<T>& parse, const Callback& callback) {
  TaskCallback<T> wrapped;
  if (callback) wrapped = [callback](uint32_t taskId, T reply) { callback(taskId, reply); };
  IRequestTask* task = AllocRequestTask<T>(SendFunctionOf(operation.auth), operation.method, operation.key,
                                           suffix.c_str(), body.c_str(), parse, wrapped, operation.needToken);
  if (!task) {
    MgrLog(kFrontSource, "%s: no task could be made\n", operation.name);
    return 0;
  }
  const uint32_t taskId = task->GetTaskId();
  RequestTaskRegistry::GetInstance().PushBack(task);
  return taskId;
}

// A caller's text goes into the URL as it is, so it may not hold what a URL carries
// only encoded: it would end the path early ("#", space) or reach the server altered.
bool UrlTextAllowed(const FrontOperation& operation, const std::string& text) {
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7F || c == '#') {
      MgrLog(kFrontSource, "%s: the URL text holds the byte 0x%02X, which must be encoded: not sent\n",
             operation.name, unsigned(c));
      return false;
    }
  }
  return true;
}

template <class T>
uint32_t BuildTextTask(const FrontOperation& operation, const std::string& text, const ParseFunc<T>& parse,
                       const FrontCallback<T>& callback) {
  if (!UrlTextAllowed(operation, text)) return 0;
  return BuildFrontTask<T>(operation, text, "", parse, callback);
}

// "/" and the id in signed decimal, then "/users" where the operation addresses them.
std::string IdPath(int32_t id, bool users) { return "/" + std::to_string(id) + (users ? "/users" : ""); }

}  // namespace

uint32_t CMeetingFrontManager::QueryMobileCode(const RequestParam& param, const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(kQueryMobileCode, "", param.strFormParam, ParserOf<&Respond::ParseRespond>(),
                                     callback);
}

uint32_t CMeetingFrontManager::CheckMobileCode(const RequestParam& param, const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(kCheckMobileCode, param.strUrlParam, param.strFormParam,
                                     ParserOf<&Respond::ParseRespond>(), callback);
}

uint32_t CMeetingFrontManager::CreateUser(const RequestParam& param, const FrontCallback<ProductInfo>& callback) {
  return BuildFrontTask<ProductInfo>(kCreateUser, "", param.strFormParam, ParserOf<&Respond::ParseProductInfo>(),
                                     callback);
}

uint32_t CMeetingFrontManager::CreateUserV2(const RequestParam& param, const FrontCallback<ProductInfo>& callback) {
  return BuildFrontTask<ProductInfo>(kCreateUserV2, "", param.strFormParam, ParserOf<&Respond::ParseProductInfo>(),
                                     callback);
}

uint32_t CMeetingFrontManager::CheckMobileAvailable(const RequestParam& param,
                                                    const std::function<void(uint32_t, MobileAvailable)>& callback) {
  return BuildFrontTask<MobileAvailable>(kCheckMobileAvailable, "", param.strFormParam,
                                         ParserOf<&Respond::ParseMobileAvailable>(), callback);
}

uint32_t CMeetingFrontManager::CreateBindInfo(const RequestParam& param, const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(kCreateBindInfo, param.strUrlParam, param.strFormParam,
                                     ParserOf<&Respond::ParseRespond>(), callback);
}

uint32_t CMeetingFrontManager::RemoveBindInfo(const RequestParam& param, const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(kRemoveBindInfo, param.strUrlParam, param.strFormParam,
                                     ParserOf<&Respond::ParseRespond>(), callback);
}

uint32_t CMeetingFrontManager::QueryBindInfo(const RequestParam& param, const FrontCallback<BindInfo>& callback) {
  return BuildFrontTask<BindInfo>(kQueryBindInfo, param.strUrlParam, param.strFormParam,
                                  ParserOf<&Respond::ParseBindInfo>(), callback);
}

uint32_t CMeetingFrontManager::QueryUserLevel(const FrontCallback<UserLevel>& callback) {
  return BuildFrontTask<UserLevel>(kQueryUserLevel, "", "", ParserOf<&Respond::ParseUserLevel>(), callback);
}

uint32_t CMeetingFrontManager::QueryUserFunction(const FrontCallback<UserFunction>& callback) {
  return BuildFrontTask<UserFunction>(kQueryUserFunction, "", "", ParserOf<&Respond::ParseUserFunction>(), callback);
}

uint32_t CMeetingFrontManager::QueryRemindMessage(const FrontCallback<RemindMessage>& callback) {
  return BuildFrontTask<RemindMessage>(kQueryRemindMessage, "", "", ParserOf<&Respond::ParseRemindMessage>(), callback);
}

uint32_t CMeetingFrontManager::QueryUserInfo(const FrontCallback<UserInfo>& callback) {
  return BuildFrontTask<UserInfo>(kQueryUserInfo, "", "", ParserOf<&Respond::ParseUserInfo>(), callback);
}

uint32_t CMeetingFrontManager::EditUserInfo(const RequestParam& param, const FrontCallback<RespondInfo>& callback) {
  // The user name is one path segment: a "/", "?" or "#" in it must not reach another resource.
  return BuildFrontTask<RespondInfo>(kEditUserInfo, jwutil::UrlEncode(param.strUrlParam), param.strFormParam,
                                     ParserOf<&Respond::ParseRespond>(), callback);
}

uint32_t CMeetingFrontManager::QueryScheduleList(const RequestParam& param,
                                                 const FrontCallback<ScheduleList>& callback) {
  return BuildFrontTask<ScheduleList>(kQueryScheduleList, "", param.strJsonParam,
                                      ParserOf<&Respond::ParseScheduleList>(), callback);
}

uint32_t CMeetingFrontManager::QueryAllMeetingRoom(const RequestParam& param, const FrontCallback<RoomList>& callback) {
  return BuildFrontTask<RoomList>(kQueryAllMeetingRoom, "", param.strFormParam, ParserOf<&Respond::ParseRoomList>(),
                                  callback);
}

uint32_t CMeetingFrontManager::QueryAllManagerMeetingRoom(const RequestParam& param,
                                                          const FrontCallback<RoomList>& callback) {
  return BuildFrontTask<RoomList>(kQueryAllManagerMeetingRoom, "", param.strFormParam,
                                  ParserOf<&Respond::ParseRoomList>(), callback);
}

uint32_t CMeetingFrontManager::CreateMeetingRoom(const RequestParam& param,
                                                 const FrontCallback<RoomDetailInfo>& callback) {
  return BuildFrontTask<RoomDetailInfo>(kCreateMeetingRoom, "", param.strFormParam,
                                        ParserOf<&Respond::ParseRoomDetailInfo>(), callback);
}

uint32_t CMeetingFrontManager::EditMeetingRoom(const RequestParam& param,
                                               const FrontCallback<RoomDetailInfo>& callback) {
  return BuildFrontTask<RoomDetailInfo>(kEditMeetingRoom, "", param.strFormParam,
                                        ParserOf<&Respond::ParseRoomDetailInfo>(), callback);
}

uint32_t CMeetingFrontManager::RemoveMeetingRoom(const RequestParam& param,
                                                 const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(kRemoveMeetingRoom, "", param.strFormParam, ParserOf<&Respond::ParseRespond>(),
                                     callback);
}

uint32_t CMeetingFrontManager::QueryMeetingRoomInfo(const RequestParam& param,
                                                    const FrontCallback<RoomDetailInfo>& callback) {
  return BuildFrontTask<RoomDetailInfo>(kQueryMeetingRoomInfo, "", param.strFormParam,
                                        ParserOf<&Respond::ParseRoomDetailInfo>(), callback);
}

uint32_t CMeetingFrontManager::QueryMeetingRoomSampleInfo(const RequestParam& param,
                                                          const FrontCallback<RoomSampleInfo>& callback) {
  return BuildFrontTask<RoomSampleInfo>(kQueryMeetingRoomSampleInfo, "", param.strFormParam,
                                        ParserOf<&Respond::ParseRoomSampleInfo>(), callback);
}

uint32_t CMeetingFrontManager::ReportJoinMeeting(const RequestParam& param,
                                                 const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(kReportJoinMeeting, "", param.strJsonParam, ParserOf<&Respond::ParseRespond>(),
                                     callback);
}

uint32_t CMeetingFrontManager::QueryJoinMeeting(const RequestParam& param,
                                                const FrontCallback<JoinMeetingInfo>& callback) {
  return BuildFrontTask<JoinMeetingInfo>(kQueryJoinMeeting, param.strUrlParam, param.strJsonParam,
                                         ParserOf<&Respond::ParseJoinMeetingInfo>(), callback);
}

uint32_t CMeetingFrontManager::DeleteJoinMeeting(const RequestParam& param,
                                                 const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(kDeleteJoinMeeting, param.strUrlParam, param.strJsonParam,
                                     ParserOf<&Respond::ParseRespond>(), callback);
}

uint32_t CMeetingFrontManager::QueryRegisterPaasAuthInfo(const FrontCallback<PaasAuthInfo>& callback) {
  return BuildFrontTask<PaasAuthInfo>(kQueryRegisterPaasAuthInfo, "", "", ParserOf<&Respond::ParsePaasAuthInfo>(),
                                      callback);
}

uint32_t CMeetingFrontManager::QueryAnonymousPaasAuthInfo(const std::string& query,
                                                          const FrontCallback<PaasAuthInfo>& callback) {
  return BuildTextTask<PaasAuthInfo>(kQueryAnonymousPaasAuthInfo, query, ParserOf<&Respond::ParsePaasAuthInfo>(),
                                     callback);
}

uint32_t CMeetingFrontManager::CreateInstantMeeting(const RequestParam& param,
                                                    const FrontCallback<InstantRoomDetailInfo>& callback) {
  return BuildFrontTask<InstantRoomDetailInfo>(kCreateInstantMeeting, "", param.strJsonParam,
                                               ParserOf<&Respond::ParseInstantRoomDetailInfo>(), callback);
}

uint32_t CMeetingFrontManager::QueryAllInstantMeeting(const std::string& query,
                                                      const FrontCallback<InstantRoomList>& callback) {
  return BuildTextTask<InstantRoomList>(kQueryAllInstantMeeting, query, ParserOf<&Respond::ParseInstantRoomList>(),
                                        callback);
}

uint32_t CMeetingFrontManager::AddInstantMeetingUser(int32_t meetingId, const RequestParam& param,
                                                     const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(kAddInstantMeetingUser, IdPath(meetingId, true), param.strJsonParam,
                                     ParserOf<&Respond::ParseRespond>(), callback);
}

uint32_t CMeetingFrontManager::QueryGroupUserList(const std::string& query,
                                                  const FrontCallback<OnlineUserList>& callback) {
  return BuildTextTask<OnlineUserList>(kQueryGroupUserList, query, UserListParser(USER_LIST_GROUP_USERS), callback);
}

uint32_t CMeetingFrontManager::QueryGroupInfo(const std::string& query, const FrontCallback<GroupList>& callback) {
  return BuildTextTask<GroupList>(kQueryGroupInfo, query, ParserOf<&Respond::ParseGroupList>(), callback);
}

uint32_t CMeetingFrontManager::QueryGroupUser(const std::string& path, const FrontCallback<OnlineUserList>& callback) {
  return BuildTextTask<OnlineUserList>(kQueryGroupUser, path, UserListParser(USER_LIST_GROUP_MEMBERS), callback);
}

uint32_t CMeetingFrontManager::CreateUserGroup(const RequestParam& param, const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(kCreateUserGroup, "", param.strJsonParam, ParserOf<&Respond::ParseRespond>(),
                                     callback);
}

uint32_t CMeetingFrontManager::RemoveUserGroup(int32_t groupId, const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(kRemoveUserGroup, IdPath(groupId, false), "", ParserOf<&Respond::ParseRespond>(),
                                     callback);
}

uint32_t CMeetingFrontManager::ModifyUserGroup(const RequestParam& param, const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(kModifyUserGroup, IdPath(param.nId, false), param.strJsonParam,
                                     ParserOf<&Respond::ParseRespond>(), callback);
}

uint32_t CMeetingFrontManager::AddGroupUser(const RequestParam& param, const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(kAddGroupUser, IdPath(param.nId, true), param.strJsonParam,
                                     ParserOf<&Respond::ParseRespond>(), callback);
}

uint32_t CMeetingFrontManager::RemoveGroupUser(const RequestParam& param, const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(kRemoveGroupUser, IdPath(param.nId, true), param.strJsonParam,
                                     ParserOf<&Respond::ParseRespond>(), callback);
}

uint32_t CMeetingFrontManager::QueryCompanyUserList(const FrontCallback<OnlineUserList>& callback) {
  return BuildFrontTask<OnlineUserList>(kQueryCompanyUserList, "", "", UserListParser(USER_LIST_COMPANY_USERS),
                                        callback);
}

uint32_t CMeetingFrontManager::QueryDeptInfo(const FrontCallback<DeptList>& callback) {
  return BuildFrontTask<DeptList>(kQueryDeptInfo, "", "", ParserOf<&Respond::ParseDeptList>(), callback);
}

uint32_t CMeetingFrontManager::QueryDeptUser(int32_t deptId, const FrontCallback<OnlineUserList>& callback) {
  return BuildFrontTask<OnlineUserList>(kQueryDeptUser, IdPath(deptId, true), "", UserListParser(USER_LIST_DEPT_USERS),
                                        callback);
}

uint32_t CMeetingFrontManager::QueryCompanyUser(const std::string& query, const FrontCallback<PageUserList>& callback) {
  return BuildTextTask<PageUserList>(kQueryCompanyUser, query, ParserOf<&Respond::ParsePageUserList>(), callback);
}

uint32_t CMeetingFrontManager::QueryLiveRoom(const std::string& text, const FrontCallback<LiveRoomInfo>& callback) {
  return BuildTextTask<LiveRoomInfo>(kQueryLiveRoom, text, ParserOf<&Respond::ParseLiveRoomInfo>(), callback);
}

uint32_t CMeetingFrontManager::CreateLiveRoom(const std::string& text, const FrontCallback<RespondInfo>& callback) {
  return BuildTextTask<RespondInfo>(kCreateLiveRoom, text, ParserOf<&Respond::ParseRespond>(), callback);
}

uint32_t CMeetingFrontManager::UpdateLiveRoom(const std::string& text, const FrontCallback<RespondInfo>& callback) {
  return BuildTextTask<RespondInfo>(kUpdateLiveRoom, text, ParserOf<&Respond::ParseRespond>(), callback);
}

uint32_t CMeetingFrontManager::QueryLiveStatus(const std::string& text, const FrontCallback<LiveStatus>& callback) {
  return BuildTextTask<LiveStatus>(kQueryLiveStatus, text, ParserOf<&Respond::ParseLiveStatus>(), callback);
}

uint32_t CMeetingFrontManager::QueryLiveConfig(const std::string& text, const FrontCallback<LiveConfig>& callback) {
  return BuildTextTask<LiveConfig>(kQueryLiveConfig, text, ParserOf<&Respond::ParseLiveConfig>(), callback);
}

uint32_t CMeetingFrontManager::QueryLivePushUrl(const std::string& text, const FrontCallback<LivePushUrl>& callback) {
  return BuildTextTask<LivePushUrl>(kQueryLivePushUrl, text, ParserOf<&Respond::ParseLivePushUrl>(), callback);
}

uint32_t CMeetingFrontManager::QueryLiveProduct(const FrontCallback<LiveProductInfo>& callback) {
  return BuildFrontTask<LiveProductInfo>(kQueryLiveProduct, "", "", ParserOf<&Respond::ParseLiveProductInfo>(),
                                         callback);
}

uint32_t CMeetingFrontManager::QueryRecordFile(const RequestParam& param,
                                               const FrontCallback<PageRecordFileList>& callback) {
  return BuildFrontTask<PageRecordFileList>(kQueryRecordFile, "", param.strJsonParam,
                                            ParserOf<&Respond::ParsePageRecordFileList>(), callback);
}

uint32_t CMeetingFrontManager::QueryRecordShareFile(const RequestParam& param,
                                                    const FrontCallback<PageRecordFileList>& callback) {
  return BuildFrontTask<PageRecordFileList>(kQueryRecordShareFile, "", param.strJsonParam,
                                            ParserOf<&Respond::ParsePageRecordFileList>(), callback);
}

uint32_t CMeetingFrontManager::ShareRecordFile(const RequestParam& param, const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(kShareRecordFile, "", param.strJsonParam, ParserOf<&Respond::ParseRespond>(),
                                     callback);
}

uint32_t CMeetingFrontManager::ReportProductLog(const RequestParam& param, const FrontCallback<RespondInfo>& callback) {
  return BuildFrontTask<RespondInfo>(param.nId != 0 ? kReportProductLog : kReportProductLogOpen, "",
                                     param.strFormParam, ParserOf<&Respond::ParseRespond>(), callback);
}

}  // namespace meetingmanager
