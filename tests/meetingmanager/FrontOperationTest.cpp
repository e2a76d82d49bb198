// Every REST operation of the front manager against the front-server stand-in: what
// reaches the server (method, path and query, authorisation, content type, body), the
// needs-token flag of its task, and the reply reaching its callback through the parser
// of its record. Then the holding, cancelling and refusing around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "clientcommon/MeetingManager/CMeetingFrontManager.h"
#include "clientcommon/MeetingManager/CMeetingMgrRequestProcess.h"
#include "clientcommon/MeetingManager/MeetingMgrLog.h"
#include "clientcommon/MeetingManager/MeetingMgrParam.h"
#include "clientcommon/WebRequest/jwutil.h"
#include "platform/main_loop.h"
#include "tests/support/FrontServerStandIn.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/TextLogRecorder.h"

namespace front_operation_test {

using meetingmanager::CMeetingFrontManager;
using meetingmanager::FrontCallback;
using meetingmanager::RequestParam;
using meetingmanager::RequestTaskRegistry;

// The limit, in milliseconds, for each wait in these tests. A reply that does not come makes the
// waiting assertion fail instead of leaving the test to hang.
constexpr uint32_t kOpWaitMs = 10000;
// The table expects this type for requests with no body too, apart from QueryJoinMeeting, and for
// the body "[]", which counts as a form, while "[3,-1]" and "{}" go as JSON.
const std::string kForm = "application/x-www-form-urlencoded";
const std::string kJson = "application/json";

// One line per record type, from fields only that record's parser fills.
std::string Envelope(const meetingmanager::RespondInfo& r) { return std::to_string(r.resCode) + " " + r.resMessage; }
// Each wide character is cut down to one char, so the result is right just for ASCII text. The
// names it is compared with, "G" and "Root", fit that.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
template <class V, class F>
std::string FirstOf(const V& items, F field) {
  // The empty case has to come first, because front() on an empty container is undefined. A parser
  // that filled no list then shows up as "-" in a readable mismatch.
  return items.empty() ? "-" : field(items.front());
}

// The overload is picked at compile time by the record type. Whatever Envelope accepts also fits
// this one, so a new record without an overload of its own would compile and be compared by result
// code and message alone. Add an overload with each new record.
std::string Summary(const meetingmanager::RespondInfo& r) { return Envelope(r); }
std::string Summary(const meetingmanager::ProductInfo& r) {
  return Envelope(r) + " product " + r.productName + " room " + std::to_string(r.roomId);
}
std::string Summary(const meetingmanager::MobileAvailable& r) { return Envelope(r) + " bound " + (r.hadBind ? "1" : "0"); }
std::string Summary(const meetingmanager::BindInfo& r) {
  return Envelope(r) + " binding " + FirstOf(r.items, [](const auto& i) { return i.bindingValue; });
}
std::string Summary(const meetingmanager::UserLevel& r) { return Envelope(r) + " level " + std::to_string(r.userLevel); }
std::string Summary(const meetingmanager::UserFunction& r) {
  return Envelope(r) + " function " + FirstOf(r.userFunction, [](const auto& f) { return f; });
}
std::string Summary(const meetingmanager::RemindMessage& r) { return Envelope(r) + " remind " + r.remindInfo; }
std::string Summary(const meetingmanager::UserInfo& r) { return Envelope(r) + " user " + r.userName; }
std::string Summary(const meetingmanager::ScheduleList& r) {
  return Envelope(r) + " recent days " + std::to_string(r.recentDays);
}
std::string Summary(const meetingmanager::RoomList& r) { return Envelope(r) + " rooms " + std::to_string(r.totalCount); }
std::string Summary(const meetingmanager::RoomDetailInfo& r) { return Envelope(r) + " detail " + r.regUserAttendURL; }
std::string Summary(const meetingmanager::RoomSampleInfo& r) { return Envelope(r) + " sample " + r.roomDesc; }
std::string Summary(const meetingmanager::JoinMeetingInfo& r) {
  return Envelope(r) + " joined " + FirstOf(r.items, [](const auto& i) { return i.joinValue; });
}
std::string Summary(const meetingmanager::PaasAuthInfo& r) { return Envelope(r) + " app " + r.appId; }
std::string Summary(const meetingmanager::InstantRoomDetailInfo& r) {
  return Envelope(r) + " instant " + r.meetingName + " " + std::to_string(r.roomId);
}
std::string Summary(const meetingmanager::InstantRoomList& r) {
  return Envelope(r) + " instant rooms " + std::to_string(r.roomList.size());
}
// The type is printed because several operations share the fixture online_user_list:
// QueryGroupUserList expects type 1, QueryGroupUser 2, QueryCompanyUserList 4 and QueryDeptUser 8.
// As the reply text is the same, the type shows which operation handled it.
std::string Summary(const meetingmanager::OnlineUserList& r) {
  return Envelope(r) + " users " +
         FirstOf(r.userList, [](const auto& u) { return std::to_string(u.userId) + " type " + std::to_string(u.type); });
}
std::string Summary(const meetingmanager::GroupList& r) {
  return Envelope(r) + " group " + FirstOf(r.groupList, [](const auto& g) { return Narrow(g.name); });
}
std::string Summary(const meetingmanager::DeptList& r) { return Envelope(r) + " root " + Narrow(r.root.depName); }
std::string Summary(const meetingmanager::PageUserList& r) {
  return Envelope(r) + " page of " + std::to_string(r.totalRowsAmount) + " users " +
         FirstOf(r.userList, [](const auto& u) { return std::to_string(u.userId) + " type " + std::to_string(u.type); });
}
std::string Summary(const meetingmanager::LiveRoomInfo& r) { return Envelope(r) + " live " + r.liveName; }
std::string Summary(const meetingmanager::LiveStatus& r) { return Envelope(r) + " live no " + r.liveNo; }
std::string Summary(const meetingmanager::LiveConfig& r) {
  return Envelope(r) + " width " + std::to_string(r.videoWidth);
}
std::string Summary(const meetingmanager::LivePushUrl& r) { return Envelope(r) + " push " + r.pushUrl; }
std::string Summary(const meetingmanager::LiveProductInfo& r) {
  return Envelope(r) + " live rooms " + std::to_string(r.roomCount);
}
std::string Summary(const meetingmanager::PageRecordFileList& r) {
  return Envelope(r) + " records " + std::to_string(r.rowCount) + " first " +
         FirstOf(r.recordFileInfoList, [](const auto& f) { return std::to_string(f.rescId); });
}

// Main thread only: the callbacks run there.
struct Replies {
  // An id that is absent has had no callback. Look an id up with count() before using operator[],
  // which would insert an empty entry and make the task look delivered. A second delivery for one
  // id would overwrite the first unnoticed.
  std::map<uint32_t, std::string> byTask;
  std::map<uint32_t, bool> hadErrorRecord;  // GetErrorInfo inside the callback
  // T cannot be deduced from the argument, so callers name the record type, and that type also
  // picks the Summary overload. The callback keeps plain pointers to this object and to the
  // manager, so both must outlive every task it is handed to.
  template <class T>
  FrontCallback<T> Into(CMeetingFrontManager* front) {
    return [this, front](uint32_t id, const T& reply) {
      byTask[id] = Summary(reply);
      // The lookup has to happen here, inside the callback: the record is gone once the callback
      // has returned, so a test that asked afterwards would find null in each case.
      hadErrorRecord[id] = front->GetErrorInfo(id) != nullptr;
    };
  }
};

// The URL text is joined directly to the key's URL, so it must bring its own separator: "/3" gives
// INTERFACE_REMOVE_BINDINFO/3, and "?code=4711" gives INTERFACE_CHECK_MOBILECODE?code=4711.
RequestParam Form(const std::string& form, const std::string& url = "") {
  RequestParam param;
  param.strFormParam = form;
  param.strUrlParam = url;
  return param;
}

using Call = std::function<uint32_t(CMeetingFrontManager&, Replies&)>;

struct OperationRow {
  const char* operation;
  // Starts the operation and returns its task id, where 0 means that no task was made. The reply
  // lands in the Replies object that is passed in.
  Call call;
  const char* key;
  // Some keys serve several operations, such as INTERFACE_GROUPS with GET, POST, PUT and DELETE,
  // so the key alone does not say which operation reached the server.
  const char* method;
  // Compared after its query pairs are sorted, so the order written here is free, but the path
  // must match exactly.
  const char* target;  // path and query after the key's URL ("/api/")
  const char* auth;    // "Basic" or "bearer"
  // Separate from auth: the three bind operations send a bearer header, yet their tasks do not
  // wait for a valid token.
  bool needsToken;
  std::string body;
  std::string contentType;
  const char* fixture;  // under tests/data/replies
  std::string reply;    // Summary of what the callback got
};

// Wraps an operation that takes nothing but its callback. T is given explicitly, since it chooses
// the callback type, while the member pointer's type is deduced. The pointer is captured by value
// because the row outlives this call.
template <class T, class Op>
Call Plain(Op op) {
  return [op](CMeetingFrontManager& f, Replies& r) { return (f.*op)(r.Into<T>(&f)); };
}
// The same for an operation with one argument before the callback. The argument is copied into the
// closure, so a row may pass a temporary such as Form("name=a") or a plain number such as -5, and
// it is still there when the row runs later.
template <class T, class Op, class In>
Call With(Op op, In input) {
  return [op, input](CMeetingFrontManager& f, Replies& r) { return (f.*op)(input, r.Into<T>(&f)); };
}

using F = CMeetingFrontManager;
namespace mm = meetingmanager;

// Turns a builder that fills an output parameter into an expression, so that its result can stand
// inside the table's initialiser. The builder runs at once, while the table is being made, and not
// when the row is run.
RequestParam Built(const std::function<void(RequestParam*)>& builder) {
  RequestParam param;
  builder(&param);
  return param;
}

// The rows are listed by authorisation, and the test picks them by their auth field, so a new row
// may stand anywhere in the list. A new row must also raise the row count that the test checks.
// Where operations share a key, each row still names its own fixture, because the route is set
// again for every row.
std::vector<OperationRow> OperationRows() {
  // The user id decides which way ReportProductLog goes. Left at 0, the report goes to
  // INTERFACE_REPORT_PRODUCT_LOG_OPEN with Basic and no token flag; the copy below with id 7 goes
  // to INTERFACE_REPORT_PRODUCT_LOG as a bearer request that waits for the token. The two bodies
  // differ only in userId=0 and userId=7.
  mm::ProductLogParam open;
  open.userName = "guest";
  mm::ProductLogParam signedIn = open;
  signedIn.userId = 7;
  // Built once and used both as the input and, through its form, as the expected body. The row
  // therefore checks that the form arrives as it was built, while the text the builder writes is
  // not spelled out. The target ends in "USERINFObob" because the name follows the key's URL with
  // no slash between.
  const RequestParam editUser = Built([](RequestParam* p) { mm::MakeEditUserInfoParam("bob", 1, "Bo", "t", "m", "e", "a", p); });
  const std::string editForm = editUser.strFormParam;
  return {
      // Basic: sent before any login.
      {"QueryMobileCode", With<mm::RespondInfo>(&F::QueryMobileCode, Built([](RequestParam* p) { mm::MakeQueryMobileCodeParam("123", p); })),
       "INTERFACE_QUERY_MOBILECODE", "POST", "INTERFACE_QUERY_MOBILECODE", "Basic", false, "mobile=123&sendType=login", kForm, "envelope_ok", "1 ok"},
      {"CheckMobileCode", With<mm::RespondInfo>(&F::CheckMobileCode, Form("mobile=123", "?code=4711")),
       "INTERFACE_CHECK_MOBILECODE", "POST", "INTERFACE_CHECK_MOBILECODE?code=4711", "Basic", false, "mobile=123", kForm, "envelope_ok", "1 ok"},
      {"CreateUser", With<mm::ProductInfo>(&F::CreateUser, Form("name=a")),
       "INTERFACE_CREATE_USER", "POST", "INTERFACE_CREATE_USER", "Basic", false, "name=a", kForm, "product_info", "1 ok product Pro room 77"},
      {"CreateUserV2", With<mm::ProductInfo>(&F::CreateUserV2, Form("name=b")),
       "INTERFACE_CREATE_USER_V2", "POST", "INTERFACE_CREATE_USER_V2", "Basic", false, "name=b", kForm, "product_info", "1 ok product Pro room 77"},
      {"CheckMobileAvailable",
       [](F& f, Replies& r) {
         RequestParam p;
         // With false as the second argument the query asks for type=login, as the expected target
         // "?type=login&mobile=123" shows.
         mm::MakeCheckMobileParam("123", false, &p);
         // This callback takes its record by value and passes it on to the one from Into, so the
         // summary and the error record lookup are the same as in the other rows. The captured
         // references are to the fixture's members, which are still there when the reply comes,
         // unlike the local parameter.
         return f.CheckMobileAvailable(p, [&r, &f](uint32_t id, mm::MobileAvailable reply) { r.Into<mm::MobileAvailable>(&f)(id, reply); });
       },
       "INTERFACE_MOBLIE_AVAILABLE", "GET", "INTERFACE_MOBLIE_AVAILABLE?type=login&mobile=123", "Basic", false, "", kForm, "envelope_ok", "1 ok bound 1"},
      {"QueryMeetingRoomSampleInfo", With<mm::RoomSampleInfo>(&F::QueryMeetingRoomSampleInfo, Built([](RequestParam* p) { mm::MakeRoomSampleInfoQuery(55, p); })),
       "INTERFACE_QUERY_MEETINGROOMINFO_NEW", "POST", "INTERFACE_QUERY_MEETINGROOMINFO_NEW", "Basic", false, "roomId=55", kForm, "room_sample_info", "1 ok sample D"},
      {"QueryAnonymousPaasAuthInfo", With<mm::PaasAuthInfo>(&F::QueryAnonymousPaasAuthInfo, mm::MakeAnonymousPaasAuthQuery(9)),
       "INTERFACE_QUERY_ANONYMOUS_PAAS_AUTH_INFO", "GET", "INTERFACE_QUERY_ANONYMOUS_PAAS_AUTH_INFO?userId=9", "Basic", false, "", kForm, "paas_auth_info", "1 ok app app"},
      {"ReportProductLog nId 0", With<mm::RespondInfo>(&F::ReportProductLog, Built([open](RequestParam* p) { mm::MakeProductLogBody(open, p); })),
       "INTERFACE_REPORT_PRODUCT_LOG_OPEN", "POST", "INTERFACE_REPORT_PRODUCT_LOG_OPEN", "Basic", false,
       "userName=guest&productName=&productVersion=&devId=&userId=0&displayName=&roomId=0&downloadUrl=&logName=&logType=0&createTime=", kForm, "envelope_ok", "1 ok"},
      // Bearer: sent after the login.
      {"CreateBindInfo", With<mm::RespondInfo>(&F::CreateBindInfo, Form("bindType=1", "/3")),
       "INTERFACE_CREATE_BINDINFO", "POST", "INTERFACE_CREATE_BINDINFO/3", "bearer", false, "bindType=1", kForm, "envelope_ok", "1 ok"},
      {"RemoveBindInfo", With<mm::RespondInfo>(&F::RemoveBindInfo, Form("bindType=2", "/3")),
       "INTERFACE_REMOVE_BINDINFO", "DELETE", "INTERFACE_REMOVE_BINDINFO/3", "bearer", false, "bindType=2", kForm, "envelope_ok", "1 ok"},
      {"QueryBindInfo", With<mm::BindInfo>(&F::QueryBindInfo, Form("", "?bindType=1")),
       "INTERFACE_QUERY_BINDINFO", "GET", "INTERFACE_QUERY_BINDINFO?bindType=1", "bearer", false, "", kForm, "bind_info", "1 ok binding v"},
      {"QueryUserLevel", Plain<mm::UserLevel>(&F::QueryUserLevel),
       "INTERFACE_QUERY_USERLEVEL", "POST", "INTERFACE_QUERY_USERLEVEL", "bearer", true, "", kForm, "user_level_text", "1 ok level 3"},
      {"QueryUserFunction", Plain<mm::UserFunction>(&F::QueryUserFunction),
       "INTERFACE_MEETING_FUNCTION", "GET", "INTERFACE_MEETING_FUNCTION", "bearer", true, "", kForm, "user_function", "1 ok function a"},
      {"QueryRemindMessage", Plain<mm::RemindMessage>(&F::QueryRemindMessage),
       "INTERFACE_QUERY_REMINDMESSAGE", "POST", "INTERFACE_QUERY_REMINDMESSAGE", "bearer", true, "", kForm, "remind_message", "1 ok remind renew"},
      {"QueryUserInfo", Plain<mm::UserInfo>(&F::QueryUserInfo),
       "INTERFACE_QUERY_USERINFO", "GET", "INTERFACE_QUERY_USERINFO", "bearer", true, "", kForm, "user_info", "1 ok user bob"},
      {"EditUserInfo", With<mm::RespondInfo>(&F::EditUserInfo, editUser),
       "INTERFACE_EDIT_USERINFO", "PUT", "INTERFACE_EDIT_USERINFObob", "bearer", true, editForm, kForm, "envelope_ok", "1 ok"},
      {"QueryScheduleList", With<mm::ScheduleList>(&F::QueryScheduleList, Built([](RequestParam* p) { mm::MakeScheduleListQuery("", 7, 1, 20, p); })),
       "INTERFACE_MEETING_SCHEDULE_PAGE", "POST", "INTERFACE_MEETING_SCHEDULE_PAGE", "bearer", true,
       R"({"roomName":"","recentDays":7,"currentPage":1,"pageSize":20})", kJson, "schedule_list", "1 ok recent days 7"},
      {"QueryAllMeetingRoom", With<mm::RoomList>(&F::QueryAllMeetingRoom, Built([](RequestParam* p) { mm::MakeRoomListQuery("r", 1, 20, p); })),
       "INTERFACE_QUERY_ALLMEETINGROOM", "POST", "INTERFACE_QUERY_ALLMEETINGROOM", "bearer", true,
       "roomName=r&curPage=1&pageSize=20&typeStatus=1", kForm, "room_list", "1 ok rooms 5"},
      {"QueryAllManagerMeetingRoom", With<mm::RoomList>(&F::QueryAllManagerMeetingRoom, Form("roomName=m")),
       "INTERFACE_QUERY_ALLMANAGERMEEINGROOM", "POST", "INTERFACE_QUERY_ALLMANAGERMEEINGROOM", "bearer", true, "roomName=m", kForm, "room_list", "1 ok rooms 5"},
      {"CreateMeetingRoom", With<mm::RoomDetailInfo>(&F::CreateMeetingRoom, Form("roomName=R")),
       "INTERFACE_CREATE_MEETINGROOM", "POST", "INTERFACE_CREATE_MEETINGROOM", "bearer", true, "roomName=R", kForm, "room_detail_info", "1 ok detail r"},
      {"EditMeetingRoom", With<mm::RoomDetailInfo>(&F::EditMeetingRoom, Form("roomId=3&roomName=S")),
       "INTERFACE_EDIT_MEETINGROOM", "POST", "INTERFACE_EDIT_MEETINGROOM", "bearer", true, "roomId=3&roomName=S", kForm, "room_detail_info", "1 ok detail r"},
      {"RemoveMeetingRoom", With<mm::RespondInfo>(&F::RemoveMeetingRoom, Form("roomId=3")),
       "INTERFACE_REMOVE_MEETINGROOM", "POST", "INTERFACE_REMOVE_MEETINGROOM", "bearer", true, "roomId=3", kForm, "envelope_ok", "1 ok"},
      {"QueryMeetingRoomInfo", With<mm::RoomDetailInfo>(&F::QueryMeetingRoomInfo, Form("roomId=4")),
       "INTERFACE_QUERY_MEETINGROOMINFO", "POST", "INTERFACE_QUERY_MEETINGROOMINFO", "bearer", true, "roomId=4", kForm, "room_detail_info", "1 ok detail r"},
      // The join history: one key, three methods.
      {"ReportJoinMeeting", With<mm::RespondInfo>(&F::ReportJoinMeeting, Built([](RequestParam* p) { mm::MakeReportJoinMeetingBody("v", p); })),
       "INTERFACE_JOIN_MEETING_RECORD", "POST", "INTERFACE_JOIN_MEETING_RECORD", "bearer", true, R"({"joinValue":"v"})", kJson, "envelope_ok", "1 ok"},
      {"QueryJoinMeeting", With<mm::JoinMeetingInfo>(&F::QueryJoinMeeting, Built([](RequestParam* p) { mm::MakeJoinHistoryQuery(20, p); })),
       "INTERFACE_JOIN_MEETING_RECORD", "GET", "INTERFACE_JOIN_MEETING_RECORD?size=20", "bearer", true, "", kJson, "join_meeting_info", "1 ok joined v"},
      {"DeleteJoinMeeting one", With<mm::RespondInfo>(&F::DeleteJoinMeeting, Built([](RequestParam* p) { mm::MakeJoinHistoryDeletePath(4, p); })),
       "INTERFACE_JOIN_MEETING_RECORD", "DELETE", "INTERFACE_JOIN_MEETING_RECORD/4", "bearer", true, "{}", kJson, "envelope_ok", "1 ok"},
      {"DeleteJoinMeeting all", With<mm::RespondInfo>(&F::DeleteJoinMeeting, Built([](RequestParam* p) { mm::MakeEmptyJsonBody(p); })),
       "INTERFACE_JOIN_MEETING_RECORD", "DELETE", "INTERFACE_JOIN_MEETING_RECORD", "bearer", true, "{}", kJson, "envelope_ok", "1 ok"},
      {"QueryRegisterPaasAuthInfo", Plain<mm::PaasAuthInfo>(&F::QueryRegisterPaasAuthInfo),
       "INTERFACE_QUERY_REGISTER_PAAS_AUTH_INFO", "GET", "INTERFACE_QUERY_REGISTER_PAAS_AUTH_INFO", "bearer", true, "", kForm, "paas_auth_info", "1 ok app app"},
      {"CreateInstantMeeting", With<mm::InstantRoomDetailInfo>(&F::CreateInstantMeeting, Built([](RequestParam* p) { mm::MakeCreateInstantMeetingBody("M", 0, {3}, 1, 2, "", "", p); })),
       "INTERFACE_INSTANT_MEETING", "POST", "INTERFACE_INSTANT_MEETING", "bearer", true,
       R"({"meetingName":"M","verifyMode":0,"userList":[3],"meetingTemplate":2,"meetingType":1})", kJson, "instant_room_detail", "1 ok instant M 5"},
      {"QueryAllInstantMeeting", With<mm::InstantRoomList>(&F::QueryAllInstantMeeting, mm::MakeInstantMeetingListQuery(1)),
       "INTERFACE_INSTANT_MEETING", "GET", "INTERFACE_INSTANT_MEETING?meetingType=1", "bearer", true, "", kForm, "instant_room_list_array", "1 ok instant rooms 2"},
      {"AddInstantMeetingUser", [](F& f, Replies& r) { return f.AddInstantMeetingUser(7, Built([](RequestParam* p) { mm::MakeAddInstantMeetingUserBody({}, p); }), r.Into<mm::RespondInfo>(&f)); },
       "INTERFACE_ADD_INSTANT_MEETING_USER", "POST", "INTERFACE_ADD_INSTANT_MEETING_USER/7/users", "bearer", true, "[]", kForm, "envelope_ok", "1 ok"},
      // The groups: one key.
      {"QueryGroupUserList", With<mm::OnlineUserList>(&F::QueryGroupUserList, std::string("?type=all")),
       "INTERFACE_GROUPS", "GET", "INTERFACE_GROUPS?type=all", "bearer", true, "", kForm, "online_user_list", "1 ok users 3 type 1"},
      {"QueryGroupInfo", With<mm::GroupList>(&F::QueryGroupInfo, mm::MakeGroupInfoQuery(2)),
       "INTERFACE_GROUPS", "GET", "INTERFACE_GROUPS?type=Group", "bearer", true, "", kForm, "group_list", "1 ok group G"},
      {"QueryGroupUser", With<mm::OnlineUserList>(&F::QueryGroupUser, mm::MakeGroupUserPath(12)),
       "INTERFACE_GROUPS", "GET", "INTERFACE_GROUPS/12/users", "bearer", true, "", kForm, "online_user_list", "1 ok users 3 type 2"},
      {"CreateUserGroup", With<mm::RespondInfo>(&F::CreateUserGroup, Built([](RequestParam* p) { mm::MakeCreateUserGroupBody("G", {3}, "1", p); })),
       "INTERFACE_GROUPS", "POST", "INTERFACE_GROUPS", "bearer", true, R"({"userIds":[3],"name":"G","type":"1"})", kJson, "envelope_ok", "1 ok"},
      {"RemoveUserGroup", With<mm::RespondInfo>(&F::RemoveUserGroup, -5),
       "INTERFACE_GROUPS", "DELETE", "INTERFACE_GROUPS/-5", "bearer", true, "", kForm, "envelope_ok", "1 ok"},
      {"ModifyUserGroup", With<mm::RespondInfo>(&F::ModifyUserGroup, Built([](RequestParam* p) { mm::MakeModifyUserGroupBody(12, "N", {}, p); })),
       "INTERFACE_GROUPS", "PUT", "INTERFACE_GROUPS/12", "bearer", true, R"({"name":"N"})", kJson, "envelope_ok", "1 ok"},
      {"AddGroupUser", With<mm::RespondInfo>(&F::AddGroupUser, Built([](RequestParam* p) { mm::MakeAddGroupUserBody(12, {}, p); })),
       "INTERFACE_GROUPS", "POST", "INTERFACE_GROUPS/12/users", "bearer", true, "", kForm, "envelope_ok", "1 ok"},
      {"RemoveGroupUser", With<mm::RespondInfo>(&F::RemoveGroupUser, Built([](RequestParam* p) { mm::MakeRemoveGroupUserBody(12, {3, -1}, p); })),
       "INTERFACE_GROUPS", "DELETE", "INTERFACE_GROUPS/12/users", "bearer", true, "[3,-1]", kJson, "envelope_ok", "1 ok"},
      {"QueryCompanyUserList", Plain<mm::OnlineUserList>(&F::QueryCompanyUserList),
       "INTERFACE_QUERY_COMPANY_USERS", "POST", "INTERFACE_QUERY_COMPANY_USERS", "bearer", true, "", kForm, "online_user_list", "1 ok users 3 type 4"},
      {"QueryDeptInfo", Plain<mm::DeptList>(&F::QueryDeptInfo),
       "INTERFACE_QUERY_COMPANY_DEPARTMENTS", "GET", "INTERFACE_QUERY_COMPANY_DEPARTMENTS", "bearer", true, "", kForm, "dept_list", "1 ok root Root"},
      {"QueryDeptUser", With<mm::OnlineUserList>(&F::QueryDeptUser, 8),
       "INTERFACE_QUERY_DEPARTMENTS_USERS", "GET", "INTERFACE_QUERY_DEPARTMENTS_USERS/8/users", "bearer", true, "", kForm, "online_user_list", "1 ok users 3 type 8"},
      {"QueryCompanyUser", With<mm::PageUserList>(&F::QueryCompanyUser, mm::MakeCompanyUserQuery(1, 50)),
       "INTERFACE_QUERY_COMPANY_USERS", "GET", "INTERFACE_QUERY_COMPANY_USERS?currentPage=1&pageSize=50", "bearer", true, "", kForm, "page_user_list",
       "1 ok page of 300 users 3 type 16"},
      // The live rooms: one key; QueryLiveRoom and QueryLiveStatus with one suffix reach one URL.
      {"QueryLiveRoom", With<mm::LiveRoomInfo>(&F::QueryLiveRoom, std::string("?liveRoomId=5")),
       "INTERFACE_LIVE_ROOM", "GET", "INTERFACE_LIVE_ROOM?liveRoomId=5", "bearer", true, "", kForm, "live_room_info", "1 ok live L"},
      {"CreateLiveRoom", With<mm::RespondInfo>(&F::CreateLiveRoom, std::string("?confRoomId=4")),
       "INTERFACE_LIVE_ROOM", "POST", "INTERFACE_LIVE_ROOM?confRoomId=4", "bearer", true, "", kForm, "envelope_ok", "1 ok"},
      {"UpdateLiveRoom", With<mm::RespondInfo>(&F::UpdateLiveRoom, std::string("/5?liveName=L%20M")),
       "INTERFACE_LIVE_ROOM", "POST", "INTERFACE_LIVE_ROOM/5?liveName=L%20M", "bearer", true, "", kForm, "envelope_ok", "1 ok"},
      {"QueryLiveStatus", With<mm::LiveStatus>(&F::QueryLiveStatus, std::string("?liveRoomId=5")),
       "INTERFACE_LIVE_ROOM", "GET", "INTERFACE_LIVE_ROOM?liveRoomId=5", "bearer", true, "", kForm, "live_status", "1 ok live no n"},
      {"QueryLiveConfig", With<mm::LiveConfig>(&F::QueryLiveConfig, std::string("/5/config")),
       "INTERFACE_LIVE_ROOM", "GET", "INTERFACE_LIVE_ROOM/5/config", "bearer", true, "", kForm, "live_config", "1 ok width 1280"},
      {"QueryLivePushUrl", With<mm::LivePushUrl>(&F::QueryLivePushUrl, std::string("/5/push")),
       "INTERFACE_LIVE_ROOM", "GET", "INTERFACE_LIVE_ROOM/5/push", "bearer", true, "", kForm, "live_push_url", "1 ok push rtmp://x/y"},
      {"QueryLiveProduct", Plain<mm::LiveProductInfo>(&F::QueryLiveProduct),
       "INTERFACE_QUERY_LIVE_PRODUCT", "GET", "INTERFACE_QUERY_LIVE_PRODUCT", "bearer", true, "", kForm, "live_product_info", "1 ok live rooms 3"},
      // Record files and the signed-in user's product log.
      {"QueryRecordFile", With<mm::PageRecordFileList>(&F::QueryRecordFile, Built([](RequestParam* p) { mm::MakeQueryRecordFileBody(1, 7, p); })),
       "INTERFACE_RECORD_TASK_LIST", "POST", "INTERFACE_RECORD_TASK_LIST", "bearer", true, R"({"page":1,"recordState":7})", kJson, "page_record_file_list",
       "1 ok records 42 first 7"},
      {"QueryRecordShareFile", With<mm::PageRecordFileList>(&F::QueryRecordShareFile, Built([](RequestParam* p) { mm::MakeQueryRecordFileBody(2, -1, p); })),
       "INTERFACE_RECORD_SHARE_TASK_LIST", "POST", "INTERFACE_RECORD_SHARE_TASK_LIST", "bearer", true, R"({"page":2})", kJson, "page_record_file_list",
       "1 ok records 42 first 7"},
      {"ShareRecordFile", With<mm::RespondInfo>(&F::ShareRecordFile, Built([](RequestParam* p) { mm::MakeShareRecordFileBody(5, {7}, {8}, p); })),
       "INTERFACE_RECORD_SHARE", "POST", "INTERFACE_RECORD_SHARE", "bearer", true, R"({"fromUserId":5,"rescIds":[7],"toUserIds":[8]})", kJson, "envelope_ok", "1 ok"},
      {"ReportProductLog nId 7", With<mm::RespondInfo>(&F::ReportProductLog, Built([signedIn](RequestParam* p) { mm::MakeProductLogBody(signedIn, p); })),
       "INTERFACE_REPORT_PRODUCT_LOG", "POST", "INTERFACE_REPORT_PRODUCT_LOG", "bearer", true,
       "userName=guest&productName=&productVersion=&devId=&userId=7&displayName=&roomId=0&downloadUrl=&logName=&logType=0&createTime=", kForm, "envelope_ok", "1 ok"},
  };
}

// The web request component sends a form as a dictionary, keys in order: a form or a
// query compares by its sorted pairs. JSON and other texts stay as they are.
std::string SortedForm(const std::string& text) {
  // JSON is compared byte for byte, so the order of its members counts. A text without "=" has no
  // pairs to sort and also comes back unchanged.
  if (text.empty() || text.front() == '{' || text.front() == '[' || text.find('=') == std::string::npos) return text;
  std::vector<std::string> pairs;
  size_t start = 0;
  // Cuts the text at each "&" and takes the last piece before leaving the loop. There amp is npos,
  // and substr clips the oversized length to the end of the text. For "b=2&a=1" the pieces are
  // "b=2" and "a=1", and the result is "a=1&b=2".
  for (size_t amp = text.find('&'); ; amp = text.find('&', start)) {
    pairs.push_back(text.substr(start, amp - start));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  // Whole pairs are sorted, not just keys, so "k=2&k=1" equals "k=1&k=2" and a repeated pair is
  // kept twice. Empty pieces sort to the front and add nothing to the result, so "a=1&" compares
  // equal to "a=1".
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const std::string& pair : pairs) out += (out.empty() ? "" : "&") + pair;
  return out;
}

// Only the part after the first "?" is put in order. "/api/X?type=login&mobile=123" becomes
// "/api/X?mobile=123&type=login", and both sides of a comparison go through here.
std::string SortedTarget(const std::string& target) {
  const size_t question = target.find('?');
  if (question == std::string::npos) return target;
  return target.substr(0, question + 1) + SortedForm(target.substr(question + 1));
}

// Gives the scheme, the text before the first space, in the case it was sent: the rows expect
// "Basic" with a capital and "bearer" without. A header with no space is returned whole, so a bare
// scheme with no credentials still compares.
std::string AuthKind(const testsupport::HttpRecordedRequest& request) {
  const std::string authorization = request.Header("Authorization");
  const size_t space = authorization.find(' ');
  return space == std::string::npos ? authorization : authorization.substr(0, space);
}

// gtest makes a new fixture for each test, so the server, the manager and the collected replies
// start fresh. The task registry, the request process and the token manager are singletons that
// live on between tests, which is why both SetUp and TearDown clear the account and TearDown waits
// for the registry to empty.
class FrontOperationTest : public ::testing::Test {
 protected:
  FrontOperationTest() : m_server(Options()) {}

  static testsupport::FrontStandInOptions Options() {
    testsupport::FrontStandInOptions options;
    options.users = {{"alice", "alice-password-1"}};
    return options;
  }

  // The server must be up before its configuration is written, and the file must exist before the
  // manager reads it in Init. A failed assertion here skips the test body, but gtest still runs
  // TearDown, which therefore has to cope with a component that was not created.
  void SetUp() override {
    ASSERT_TRUE(m_server.Started());
    meetingmanager::SetMeetingMgrLogForTest(&m_log);
    m_server.WriteConfig(m_dir / "meetingMgrCfg.xml");
    ASSERT_TRUE(testsupport::Framework());
    ASSERT_EQ(testsupport::Framework()->CreateComponent(webrequest::CLSID_WebRequest, webrequest::IID_IWebRequest,
                                                         nullptr, reinterpret_cast<void**>(&m_web)),
              S_OK);
    m_web->Init(nullptr);
    ASSERT_TRUE(m_front.Init(m_web, m_dir / "meetingMgrCfg.xml", 1033));
    m_front.ClearAccount();  // no login left from an earlier test
  }

  void TearDown() override {
    // Clearing the account first cancels the tasks that wait for a token and would otherwise stay
    // queued, as no login is coming any more.
    m_front.ClearAccount();
    // The remaining tasks must end while the web request component still works and m_replies still
    // exists, because their callbacks point into it. The result is not checked, so a task that
    // hangs costs at most the wait limit.
    Pump([&] { return RegistryIsEmpty(); });
    if (m_web) {
      m_web->Uninit();
      // The request process is a singleton and outlives this test. Its pointer is taken away
      // before the reference is released, so it is not left pointing at a component that may be
      // gone.
      meetingmanager::CMeetingMgrRequestProcess::GetInstance().SetWebRequest(nullptr);
      m_web->Release();
    }
    // The recorder is a member of the fixture and is destroyed with it, so the log must stop using
    // it here.
    meetingmanager::SetMeetingMgrLogForTest(nullptr);
  }

  bool Pump(const std::function<bool()>& done, uint32_t ms = kOpWaitMs) {
    // The time is counted in rounds of nominally 10 ms and not read from a clock: the default of
    // 10000 allows 1000 rounds. The condition is checked once more after the loop, for a change in
    // the last round, and with ms at 0 that is the only check.
    for (uint32_t waited = 0; waited < ms; waited += 10)
      if (platform::ProcessMainLoop().PumpUntil(done, 10)) return true;
    return done();
  }

  bool Login() {
    RequestParam param;
    meetingmanager::MakeAccessTokenParam("alice", "alice-password-1", "password", &param);
    std::map<uint32_t, bool> result;
    const uint32_t id = m_front.AccessUser(param, [&](uint32_t task, bool ok) { result[task] = ok; });
    // An id of 0 means that no task was made and ends the expression without waiting. The result
    // is read only after the callback has stored it, so a refused login and a wait that ran out
    // both give false.
    return id && Pump([&] { return result.count(id) > 0; }) && result[id];
  }

  bool Delivered(uint32_t id) { return m_replies.byTask.count(id) > 0; }

  // The needs-token flag of a task still registered (its callback has not run).
  bool TaskNeedsToken(uint32_t id) {
    // The task pointer is used only while the registry's lock is held. An id that is no longer
    // registered gives false, the same answer as a task without the flag, so call this before the
    // main loop is pumped and the task can finish.
    RequestTaskRegistry& registry = RequestTaskRegistry::GetInstance();
    WBASELIB::WAutoLock guard(&registry.Lock());
    meetingmanager::IRequestTask* task = registry.FindByTaskId(id);
    return task && task->IsNeedToken();
  }

  static bool RegistryIsEmpty() {
    // Both counts are needed: a task that has been sent is no longer queued but may still owe a
    // callback. A task cancelled in flight also counts until its reply has come in and been
    // dropped.
    return RequestTaskRegistry::GetInstance().QueuedCount() == 0 &&
           RequestTaskRegistry::GetInstance().InFlightCount() == 0;
  }

  size_t RequestsTo(const std::string& path) {
    size_t n = 0;
    // Compares the whole path, so the caller includes "/api/" and a request with a suffix such as
    // "/3" after the key is not counted. Each match adds 1 and every other request 0.
    for (const auto& request : m_server.Rest().Requests()) n += request.path == path;
    return n;
  }

  void Route(const std::string& key, const std::string& fixture, int delayMs = 0) {
    // Every scripted reply is a 200 whose body is the fixture file. Setting a key again changes
    // its answer, which the rows with a shared key depend on: INTERFACE_GROUPS first answers with
    // online_user_list and then with group_list.
    m_server.OnRoute(key, {200, {}, testsupport::ReadFile(std::string(CORVA_TEST_DATA) + "/replies/" + fixture + ".json"),
                           delayMs});
  }

  // The assertions that stop do so only for this row, because they return from this function and
  // not from the test. The caller's loop goes on, and the trace names the operation in each
  // failure.
  void RunRow(const OperationRow& row) {
    SCOPED_TRACE(row.operation);
    Route(row.key, row.fixture);
    // The server keeps the requests of earlier rows, so the row is judged by the increase. Exactly
    // one more request means that the operation was sent once and was not repeated, and that the
    // last one recorded is this row's.
    const size_t before = m_server.Rest().Requests().size();
    const uint32_t id = row.call(m_front, m_replies);
    ASSERT_NE(id, 0u);
    // This must come before the pumping below: once the callback has run, the task is gone from
    // the registry and its flag can no longer be read.
    EXPECT_EQ(TaskNeedsToken(id), row.needsToken);
    ASSERT_TRUE(Pump([&] { return Delivered(id); }));
    const auto requests = m_server.Rest().Requests();
    ASSERT_EQ(requests.size(), before + 1);
    const auto& sent = requests.back();
    EXPECT_EQ(sent.method, row.method);
    EXPECT_EQ(SortedTarget(sent.target), SortedTarget(std::string("/api/") + row.target));
    EXPECT_EQ(AuthKind(sent), row.auth);
    EXPECT_EQ(sent.Header("Content-Type"), row.contentType);
    EXPECT_EQ(SortedForm(sent.body), SortedForm(row.body));
    EXPECT_EQ(m_replies.byTask[id], row.reply);
    // Here the error record is expected for a successful reply as well, so a caller cannot take
    // its presence as a sign of failure.
    EXPECT_TRUE(m_replies.hadErrorRecord[id]);
    EXPECT_EQ(m_front.GetErrorInfo(id), nullptr);  // gone once the callback returned
  }

  testsupport::FrontServerStandIn m_server;
  testsupport::TempDir m_dir;
  testsupport::TextLogRecorder m_log;
  // Null until SetUp has created the component. The fixture holds one reference, which TearDown
  // gives back.
  webrequest::IWebRequest* m_web = nullptr;
  CMeetingFrontManager m_front;
  // Declared last and so destroyed first, before the manager whose tasks write into it. That order
  // is harmless only because TearDown has already waited for the registry to empty.
  Replies m_replies;
};

TEST_F(FrontOperationTest, EveryOperationReachesItsUrlAndItsReplyItsCallback) {
  const std::vector<OperationRow> rows = OperationRows();
  // The 54 rows are 8 Basic and 46 bearer ones; the two operations listed twice are
  // ReportProductLog and DeleteJoinMeeting. The fixed number makes a row that was dropped or added
  // by accident show up.
  ASSERT_EQ(rows.size(), 54u);  // 52 operations besides AccessUser, two of them twice
  // The Basic rows run before the login, which shows that they need no token. The bearer rows come
  // after it, since most of their tasks would otherwise stay queued until the wait ran out.
  for (const OperationRow& row : rows)
    if (std::string(row.auth) == "Basic") RunRow(row);
  ASSERT_TRUE(Login());
  for (const OperationRow& row : rows)
    if (std::string(row.auth) != "Basic") RunRow(row);
}

TEST_F(FrontOperationTest, TokenBoundTasksWaitForTheLoginAndAClearedAccountNeverSendsThem) {
  Route("INTERFACE_QUERY_USERINFO", "user_info");
  Route("INTERFACE_REPORT_PRODUCT_LOG", "envelope_ok");
  Route("INTERFACE_QUERY_MEETINGROOMINFO_NEW", "room_sample_info");
  // Made and cleared before any login: never sent, never answered.
  const uint32_t cleared = m_front.QueryUserInfo(m_replies.Into<meetingmanager::UserInfo>(&m_front));
  // Cancels the task while it is still queued. The same query made right after it must still be
  // held and answered, so clearing the account affects the tasks that exist at that moment and not
  // later ones.
  m_front.ClearAccount();
  const uint32_t held = m_front.QueryUserInfo(m_replies.Into<meetingmanager::UserInfo>(&m_front));
  RequestParam report;
  // A nonzero id sends the report by the bearer route, where it waits for the token. With 0 it
  // would go out at once to INTERFACE_REPORT_PRODUCT_LOG_OPEN.
  report.nId = 7;
  report.strFormParam = "userName=u";
  const uint32_t heldReport = m_front.ReportProductLog(report, m_replies.Into<meetingmanager::RespondInfo>(&m_front));
  const uint32_t free = m_front.QueryMeetingRoomSampleInfo(Form("roomId=5"),
                                                           m_replies.Into<meetingmanager::RoomSampleInfo>(&m_front));
  // Each call takes one id, and clearing the account neither resets the counter nor uses up a
  // number.
  EXPECT_EQ(held, cleared + 1);  // consecutive ids
  EXPECT_EQ(free, heldReport + 1);
  // This task was queued last, behind two that wait for the token. Its reply arriving first shows
  // that held tasks do not block the ones after them.
  ASSERT_TRUE(Pump([&] { return Delivered(free); }));
  EXPECT_EQ(m_replies.byTask[free], "1 ok sample D");
  EXPECT_EQ(RequestsTo("/api/INTERFACE_QUERY_USERINFO"), 0u);
  EXPECT_EQ(RequestsTo("/api/INTERFACE_REPORT_PRODUCT_LOG"), 0u);

  ASSERT_TRUE(Login());
  // Waiting for the registry to empty as well lets anything still on its way finish first, so the
  // counts of one request each and the silence of the cleared task are checked at a settled point.
  ASSERT_TRUE(Pump([&] { return Delivered(held) && Delivered(heldReport) && RegistryIsEmpty(); }));
  EXPECT_EQ(m_replies.byTask[held], "1 ok user bob");
  EXPECT_EQ(RequestsTo("/api/INTERFACE_QUERY_USERINFO"), 1u);
  EXPECT_EQ(RequestsTo("/api/INTERFACE_REPORT_PRODUCT_LOG"), 1u);
  EXPECT_FALSE(Delivered(cleared));
}

TEST_F(FrontOperationTest, TheBindOperationsGoWithoutAValidToken) {
  // Only one of the three keys gets a scripted reply, as the test does not look at what the
  // replies say. It asks that all three requests go out without a login and that each callback
  // runs.
  Route("INTERFACE_CREATE_BINDINFO", "envelope_ok");
  const uint32_t ids[] = {
      m_front.CreateBindInfo(Form("bindType=1", "/3"), m_replies.Into<meetingmanager::RespondInfo>(&m_front)),
      m_front.RemoveBindInfo(Form("bindType=1", "/3"), m_replies.Into<meetingmanager::RespondInfo>(&m_front)),
      m_front.QueryBindInfo(Form("", "?bindType=1"), m_replies.Into<meetingmanager::BindInfo>(&m_front))};
  ASSERT_TRUE(Pump([&] { return Delivered(ids[0]) && Delivered(ids[1]) && Delivered(ids[2]); }));
  const auto requests = m_server.Rest().Requests();
  // Three tasks and three requests: none was held back for a token, and none was sent a second
  // time after its answer.
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) EXPECT_EQ(AuthKind(request), "bearer") << request.path;
  // Sending these requests must not start a login or a refresh as a side effect, so the token
  // state is still the one SetUp left.
  EXPECT_EQ(meetingmanager::CMeetingMgrTokenManager::GetInstance().GetTokenState(), meetingmanager::None);
}

TEST_F(FrontOperationTest, ACancelledTaskInFlightHasItsReplyDropped) {
  ASSERT_TRUE(Login());
  // The 300 ms delay leaves a gap between the request reaching the server and its reply, and the
  // cancel has to fall into that gap.
  m_server.OnRoute("INTERFACE_QUERY_USERINFO", {200, {}, "{\"resCode\":1,\"resMessage\":\"late\"}", 300});
  const uint32_t id = m_front.QueryUserInfo(m_replies.Into<meetingmanager::UserInfo>(&m_front));
  // Waits until the server has the request, so the task is cancelled in flight and not while still
  // queued. The login before it does not count, because the token endpoint's requests are not in
  // this list.
  ASSERT_TRUE(m_server.Rest().WaitForRequests(1, kOpWaitMs));
  // A task that can still be cancelled gives a non-null result. The second call further down gives
  // null, since the id is no longer known by then.
  EXPECT_NE(m_front.CancelTask(id), nullptr);
  // The registry empties once the late reply has been handled. Running the loop until idle then
  // gives a callback posted by mistake its chance to show before the check.
  ASSERT_TRUE(Pump([&] { return RegistryIsEmpty(); }));
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_FALSE(Delivered(id));
  EXPECT_EQ(m_front.CancelTask(id), nullptr);
  EXPECT_EQ(m_front.GetErrorInfo(id), nullptr);
}

TEST_F(FrontOperationTest, AUserNameReachesTheServerAsOnePathSegment) {
  ASSERT_TRUE(Login());
  Route("INTERFACE_EDIT_USERINFO", "envelope_ok");
  RequestParam param;
  // The name holds a space, "/", "?" and "#", which must arrive as %20, %2F, %3F and %23. Left as
  // they are, the slash would add a path segment, the question mark would begin a query and the
  // hash would begin a fragment, so a different user could be addressed.
  meetingmanager::MakeEditUserInfoParam("a b/c?d#e", 1, "n", "t", "m", "e", "a", &param);
  const uint32_t id = m_front.EditUserInfo(param, m_replies.Into<meetingmanager::RespondInfo>(&m_front));
  ASSERT_TRUE(Pump([&] { return Delivered(id); }));
  const auto requests = m_server.Rest().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/INTERFACE_EDIT_USERINFOa%20b%2Fc%3Fd%23e");
  EXPECT_EQ(requests[0].query, "");
}

TEST_F(FrontOperationTest, AUrlTextThatNeedsEncodingMakesNoTask) {
  ASSERT_TRUE(Login());
  using Text = std::function<uint32_t(const std::string&)>;
  auto& f = m_front;
  auto& r = m_replies;
  // The twelve operations that take their URL text as a plain string. Each name must be spelled as
  // the operation writes it to the log, because the check below searches for the name followed by
  // the message.
  const std::vector<std::pair<const char*, Text>> operations = {
      {"QueryAnonymousPaasAuthInfo", [&](const std::string& t) { return f.QueryAnonymousPaasAuthInfo(t, r.Into<mm::PaasAuthInfo>(&f)); }},
      {"QueryAllInstantMeeting", [&](const std::string& t) { return f.QueryAllInstantMeeting(t, r.Into<mm::InstantRoomList>(&f)); }},
      {"QueryGroupUserList", [&](const std::string& t) { return f.QueryGroupUserList(t, r.Into<mm::OnlineUserList>(&f)); }},
      {"QueryGroupInfo", [&](const std::string& t) { return f.QueryGroupInfo(t, r.Into<mm::GroupList>(&f)); }},
      {"QueryGroupUser", [&](const std::string& t) { return f.QueryGroupUser(t, r.Into<mm::OnlineUserList>(&f)); }},
      {"QueryCompanyUser", [&](const std::string& t) { return f.QueryCompanyUser(t, r.Into<mm::PageUserList>(&f)); }},
      {"QueryLiveRoom", [&](const std::string& t) { return f.QueryLiveRoom(t, r.Into<mm::LiveRoomInfo>(&f)); }},
      {"CreateLiveRoom", [&](const std::string& t) { return f.CreateLiveRoom(t, r.Into<mm::RespondInfo>(&f)); }},
      {"UpdateLiveRoom", [&](const std::string& t) { return f.UpdateLiveRoom(t, r.Into<mm::RespondInfo>(&f)); }},
      {"QueryLiveStatus", [&](const std::string& t) { return f.QueryLiveStatus(t, r.Into<mm::LiveStatus>(&f)); }},
      {"QueryLiveConfig", [&](const std::string& t) { return f.QueryLiveConfig(t, r.Into<mm::LiveConfig>(&f)); }},
      {"QueryLivePushUrl", [&](const std::string& t) { return f.QueryLivePushUrl(t, r.Into<mm::LivePushUrl>(&f)); }},
  };
  // Each text is paired with its first byte that cannot go into a URL unencoded. In "?a=1\r\nX: y"
  // that is the carriage return, 0x0D, ahead of the line feed and the space; a line break there
  // could add a header of its own to the request. For "é" it is 0xC3, the first of its two UTF-8
  // bytes.
  const std::vector<std::pair<std::string, const char*>> texts = {
      {"?name=a b", "0x20"}, {"/5#x", "0x23"}, {"?a=1\r\nX: y", "0x0D"}, {"?n=\xC3\xA9", "0xC3"}, {"/5\x7F", "0x7F"}};
  for (const auto& [name, call] : operations) {
    for (const auto& [text, byte] : texts) {
      // Emptied before each of the 60 calls, so the one matching line that is expected can only
      // come from the call just made.
      m_log.Clear();
      EXPECT_EQ(call(text), 0u) << name << " " << byte;
      EXPECT_EQ(m_log.CountContaining(std::string(name) + ": the URL text holds the byte " + byte), 1u) << name;
    }
  }
  EXPECT_TRUE(RegistryIsEmpty());
  // A short run of the main loop gives a request sent in spite of the returned 0 time to reach the
  // server before the count is taken.
  platform::ProcessMainLoop().PumpFor(50);
  EXPECT_EQ(m_server.Rest().Requests().size(), 0u);
  // An encoded value goes.
  Route("INTERFACE_LIVE_ROOM", "envelope_ok");
  // Just the value is encoded: encoding the whole text would also change its "/", "?" and "=". The
  // "%" signs this adds pass the check, so "a b#" arrives as a%20b%23 and is not encoded a second
  // time.
  const uint32_t id = f.UpdateLiveRoom("/5?liveName=" + jwutil::UrlEncode("a b#"), r.Into<mm::RespondInfo>(&f));
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(Pump([&] { return Delivered(id); }));
  EXPECT_EQ(m_server.Rest().Requests().back().target, "/api/INTERFACE_LIVE_ROOM/5?liveName=a%20b%23");
}

}  // namespace front_operation_test
