#pragma once
// CMeetingMgrRespondProcess: the parsers of the front server's replies, one per reply
// record. Each parser reads the body once: it checks the envelope (resCode 1 is
// success; otherwise the error items go into the task's error record) and, when the
// check passes, reads its record's members. A body that is not JSON, or not as the
// record expects, leaves resCode -1; every parser returns true, the outcome travels in
// the record. No state: any thread may call it.
#include <string>

#include "clientcommon/MeetingManager/MeetingMgrRecords.h"

namespace meetingmanager {

class CMeetingMgrRespondProcess {
 public:
  static CMeetingMgrRespondProcess& Instance();

  // The envelope check: true for resCode 1; otherwise reads "ErrorInfo" into `error`.
  bool CheckRespond(const std::string& body, RespondInfo* record, RespondErrorInfo* error);
  void ParseRespondInfo(const std::string& body, RespondInfo* record);
  void ParseErrorInfo(const std::string& body, RespondErrorInfo* error);

  // Token replies: all of "access_token", "token_type", "expires_in" (an integer) and
  // "refresh_token", else only refresh_token is emptied.
  void ParseTokenInfo(const std::string& body, RespondTokenInfo* record);
  // The login and the refresh: a token is stored as the account (when no logout came
  // since its request went out) and the token state becomes valid.
  bool ParseAccessUser(const std::string& body, bool* result, RespondErrorInfo* error);
  bool ParseRefreshToken(const std::string& body, RespondTokenInfo* record, RespondErrorInfo* error);
  // Called right after a token is stored (tests put a logout there).
  static void SetTokenStoredHookForTest(void (*hook)());

  bool ParseRespond(const std::string& body, RespondInfo* record, RespondErrorInfo* error);
  bool ParseProductInfo(const std::string& body, ProductInfo* record, RespondErrorInfo* error);
  bool ParseMobileAvailable(const std::string& body, MobileAvailable* record, RespondErrorInfo* error);
  bool ParseUserLevel(const std::string& body, UserLevel* record, RespondErrorInfo* error);
  bool ParseUserFunction(const std::string& body, UserFunction* record, RespondErrorInfo* error);
  bool ParseRemindMessage(const std::string& body, RemindMessage* record, RespondErrorInfo* error);
  bool ParseUserInfo(const std::string& body, UserInfo* record, RespondErrorInfo* error);
  bool ParseBindInfo(const std::string& body, BindInfo* record, RespondErrorInfo* error);
  bool ParsePaasAuthInfo(const std::string& body, PaasAuthInfo* record, RespondErrorInfo* error);
  bool ParseRoomList(const std::string& body, RoomList* record, RespondErrorInfo* error);
  bool ParseRoomSampleInfo(const std::string& body, RoomSampleInfo* record, RespondErrorInfo* error);
  bool ParseRoomDetailInfo(const std::string& body, RoomDetailInfo* record, RespondErrorInfo* error);
  bool ParseJoinMeetingInfo(const std::string& body, JoinMeetingInfo* record, RespondErrorInfo* error);

  bool ParseScheduleList(const std::string& body, ScheduleList* record, RespondErrorInfo* error);
  bool ParseInstantRoomDetailInfo(const std::string& body, InstantRoomDetailInfo* record, RespondErrorInfo* error);
  bool ParseInstantRoomList(const std::string& body, InstantRoomList* record, RespondErrorInfo* error);
  // kind: the list kind of the operation (OnlineUserListKind).
  bool ParseOnlineUserList(const std::string& body, OnlineUserList* record, RespondErrorInfo* error, uint32_t kind);
  bool ParsePageUserList(const std::string& body, PageUserList* record, RespondErrorInfo* error);
  bool ParseGroupList(const std::string& body, GroupList* record, RespondErrorInfo* error);
  bool ParseDeptList(const std::string& body, DeptList* record, RespondErrorInfo* error);
  bool ParseLiveRoomInfo(const std::string& body, LiveRoomInfo* record, RespondErrorInfo* error);
  bool ParseLiveStatus(const std::string& body, LiveStatus* record, RespondErrorInfo* error);
  bool ParseLiveConfig(const std::string& body, LiveConfig* record, RespondErrorInfo* error);
  bool ParseLivePushUrl(const std::string& body, LivePushUrl* record, RespondErrorInfo* error);
  bool ParseLiveProductInfo(const std::string& body, LiveProductInfo* record, RespondErrorInfo* error);
  bool ParsePageRecordFileList(const std::string& body, PageRecordFileList* record, RespondErrorInfo* error);
};

// The default exclusion groups of the terminal types, in table order.
struct TerminalGroup {
  const char* name;
  int32_t group;
};
extern const TerminalGroup kDefaultTerminalGroups[10];

// Department levels the tree reader takes in; deeper nodes are dropped (one log line).
constexpr int kMaxDeptDepth = 64;

}  // namespace meetingmanager
