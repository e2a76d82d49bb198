/*
 * Plain value types for replies, without methods or locks. Apart from the token and the error
 * record, a record that stands for a whole reply derives from RespondInfo, so its result code
 * travels with its data; the items inside lists do not, as one code covers the whole list. Members
 * own their contents, so copying a record copies its nested lists and texts too. Read resCode
 * before the data: a zero, false or empty field is also what a record starts with.
 */
#pragma once
// The reply records of the front server's REST API: the envelope every record starts
// with, the error record of a task, and one record per reply. Records start zeroed and
// empty; narrow texts keep the reply's UTF-8, wide texts hold it as 32-bit characters,
// cut at 255.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace meetingmanager {

// The default 0 is neither success nor the -1 of an unexpected reply, so a record nobody filled
// does not pass a test for 1.
struct RespondInfo {
  int32_t resCode = 0;  // 1 success, the server's code, or -1 for a reply not as expected
  std::string resMessage;
};

struct RespondErrorInfo {
  bool timeout = false;
  int32_t curlCode = 0;
  std::map<std::string, std::string> errInfo;
};

// The OAuth token reply, also the signed-in account. An empty refresh_token means the
// record holds no token.
struct RespondTokenInfo {
  std::string access_token;
  std::string token_type;
  int64_t expires_in = 0;  // seconds; kept, not used to schedule anything
  std::string refresh_token;
};

// Accounts and rooms.
struct ProductInfo : RespondInfo {
  std::string productName;
  int32_t roomId = 0;
};

struct MobileAvailable : RespondInfo {
  bool hadBind = false;
};

// A number here, while UserInfo::userLevel is a text. Assigning this number to that string
// compiles but stores a single character (65 would become "A"), so convert it explicitly.
struct UserLevel : RespondInfo {
  uint8_t userLevel = 0;
};

struct UserFunction : RespondInfo {
  std::vector<std::string> userFunction;
};

struct RemindMessage : RespondInfo {
  std::string remindInfo;
  std::string telephone;
};

struct UserInfo : RespondInfo {
  std::string userName, password, userLevel;
  int32_t userId = 0;
  std::string telephone, mobile, sex, email, displayName;
  int32_t companyId = 0;
  std::string address, depName;
};

struct BindInfoItem {
  int32_t id = 0;
  int32_t bindType = 0;
  std::string bindingValue;
  std::string thirdPartyToken;
};

struct BindInfo : RespondInfo {
  std::vector<BindInfoItem> items;
};

struct PaasAuthInfo : RespondInfo {
  std::string appId;
  std::string token;
  std::map<std::string, int32_t> terminalInfo;  // terminal-type name -> exclusion group
};

struct RoomListItem {
  int32_t roomId = 0;
  std::string nodeId, roomName;
  int32_t curUserCount = 0, maxUserCount = 0, userId = 0;
  std::string inviteCode;
};

struct RoomList : RespondInfo {
  std::vector<RoomListItem> roomList;
  int32_t totalCount = 0;
};

struct RoomSampleInfo : RespondInfo {
  int32_t roomId = 0, companyId = 0, meetingType = 0;
  std::string roomName, roomDesc;
};

struct RoomDetailInfo : RespondInfo {
  int32_t roomId = 0;
  std::string roomName;
  int32_t curUserCount = 0, maxUserCount = 0, userId = 0, verifyMode = 0, ifChairPwd = 0, ifRoomPwd = 0;
  std::string regUserAttendURL, nonRegUserAttendURL, userRight;
};

struct JoinMeetingItem {
  int32_t id = 0;
  std::string joinValue, roomName, joinTime;
};

struct JoinMeetingInfo : RespondInfo {
  std::vector<JoinMeetingItem> items;
};

// Lists, live rooms and recordings.
struct ScheduleItem {
  int32_t roomId = 0;
  std::string roomName;
  int64_t hopeStartTime = 0, hopeEndTime = 0;
  std::string inviteCode;
};

struct ScheduleList : RespondInfo {
  std::vector<ScheduleItem> scheduleList;
  int32_t recentDays = 0, pageSize = 0, totalRowsAmount = 0;
};

struct InstantRoomUser {
  int32_t userId = 0;
  std::wstring userName, displayName;
};

struct InstantRoomItem {
  std::string meetingName;
  int32_t roomId = 0, creatorId = 0, verifyMode = 0, maxUserCount = 0, meetingTemplate = 0;
  int32_t createTime = 0;
  std::string createTimeText, inviteCode;
  std::vector<InstantRoomUser> userInfos;
};

// Joins the envelope and the room fields by inheritance, so a single room is read with the same
// member names as a list entry, and code taking an InstantRoomItem& accepts it. Copying it into an
// InstantRoomItem drops the result code.
struct InstantRoomDetailInfo : RespondInfo, InstantRoomItem {};

struct InstantRoomList : RespondInfo {
  std::vector<InstantRoomItem> roomList;
  int32_t meetingType = 0;
};

// Kinds of user lists (OnlineUserInfo::type bits).
enum OnlineUserListKind : uint32_t {
  USER_LIST_GROUP_USERS = 1,
  USER_LIST_GROUP_MEMBERS = 2,
  USER_LIST_COMPANY_USERS = 4,
  USER_LIST_DEPT_USERS = 8,
  USER_LIST_COMPANY_PAGE = 16,
};

struct OnlineUserInfo {
  uint32_t userId = 0;
  int32_t deptId = 0, sortId = 0;
  std::wstring name, nickname, depName;
  uint32_t type = 0;
  int32_t status = 0;
};

struct OnlineUserList : RespondInfo {
  std::vector<OnlineUserInfo> userList;
};

struct PageUserList : RespondInfo {
  int32_t currentPage = 0, pageSize = 0, totalRowsAmount = 0;
  std::vector<OnlineUserInfo> userList;
};

struct GroupItem {
  int32_t id = 0;
  std::wstring name;
  // The default 0 is also the code for "Collection", so an entry whose type was never set reads as
  // one; unknown text needs the explicit -1.
  int32_t type = 0;  // 0 "Collection", 1 "Group", 2 "External", -1 any other text
  int32_t userNum = 0;
  std::vector<uint32_t> userList;
};

struct GroupList : RespondInfo {
  std::vector<GroupItem> groupList;
};

// A department holds its children by value, so copying or destroying a node walks its whole
// subtree recursively, and the stack use grows with the depth. parentDepId is an id, not a
// pointer, and so stays right when a node is copied or its vector reallocates.
struct DeptNode {
  int32_t depId = 0;
  std::wstring depName;
  int32_t parentDepId = 0;
  std::vector<DeptNode> subDepartments;
};

struct DeptList : RespondInfo {
  // Present in every record, even one never filled: it then has id 0, an empty name and no
  // children.
  DeptNode root;
};

struct LiveRoomInfo : RespondInfo {
  int32_t id = 0;
  std::string liveName;
  int32_t status = 0, verifyMode = 0, companyId = 0;
  std::string liveUri, anchorName, liveInfo;
  uint64_t startTime = 0, endTime = 0;
  int32_t confRoomId = 0;
  std::string confRoomName;
  int32_t depId = 0;
  std::string depName;
  bool isClientPush = false;
};

struct LiveStatus : RespondInfo {
  int32_t liveRoomId = 0, confRoomId = 0;
  std::string liveNo;
  int32_t pushStatus = 0;
  uint64_t activeTime = 0;
  bool hasData = false;
  bool isClientPush = false;
};

struct LiveLayoutConfig {
  int32_t direction = 0, layout = 0, position = 0;
};

struct LiveConfig : RespondInfo {
  int32_t videoCount = 0, videoQuality = 0, videoWidth = 0, videoHeight = 0;
  float videoKbps = 0;
  LiveLayoutConfig videoLayoutConfig, videoAndShareLayoutConfig;
};

struct LivePushUrl : RespondInfo {
  std::string pushUrl;
};

struct LiveProductInfo : RespondInfo {
  int32_t masterStatus = 0;
  uint64_t dataFlow = 0;
  int32_t roomCount = 0, clientRoomCount = 0;
  uint64_t duration = 0;
};

struct RecordFileInfo {
  uint32_t rescId = 0;
  int32_t roomId = 0;
  std::wstring roomName, rescTitle, rescPath, nickname, deptName, startTime, endTime, recordDuration;
  int32_t videoType = 0, taskState = 0, videoDuration = 0, recordUserType = 0, shareId = 0, owner = 0;
};

struct PageRecordFileList : RespondInfo {
  int32_t page = 0, pageSize = 0, rowCount = 0;
  std::vector<RecordFileInfo> recordFileInfoList;
};

}  // namespace meetingmanager
