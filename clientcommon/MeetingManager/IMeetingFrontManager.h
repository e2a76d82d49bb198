#pragma once
// IMeetingFrontManager: the client's one entry to the front server's REST API. Every
// operation copies its input into one request task, queues it and returns the task's
// id at once (0 when no task could be made); the request thread sends it, and the
// callback gets the parsed reply on the main thread. The error record of a task is read
// with GetErrorInfo from inside its callback.
//
// Threads: every operation, GetErrorInfo and CancelTask are called on the main thread.
#include <cstdint>
#include <functional>
#include <string>

#include "clientcommon/MeetingManager/MeetingMgrParam.h"
#include "clientcommon/MeetingManager/MeetingMgrRecords.h"

namespace meetingmanager {

class IRequestTask;

template <class T>
using FrontCallback = std::function<void(uint32_t taskId, const T& reply)>;

class IMeetingFrontManager {
 public:
  virtual ~IMeetingFrontManager() = default;

  // The task's error record while it is registered (inside its own callback), else null.
  virtual const RespondErrorInfo* GetErrorInfo(uint32_t taskId) = 0;
  // Cancels the task: its callback never runs. The task, or null for an unknown id.
  virtual IRequestTask* CancelTask(uint32_t taskId) = 0;

  // Accounts, users and rooms.
  virtual uint32_t QueryMobileCode(const RequestParam& param, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t CheckMobileCode(const RequestParam& param, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t CreateUser(const RequestParam& param, const FrontCallback<ProductInfo>& callback) = 0;
  virtual uint32_t CreateUserV2(const RequestParam& param, const FrontCallback<ProductInfo>& callback) = 0;
  virtual uint32_t CheckMobileAvailable(const RequestParam& param,
                                        const std::function<void(uint32_t, MobileAvailable)>& callback) = 0;
  // The login: the callback gets whether a token was stored.
  virtual uint32_t AccessUser(const RequestParam& param, const std::function<void(uint32_t, bool)>& callback) = 0;
  virtual uint32_t CreateBindInfo(const RequestParam& param, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t RemoveBindInfo(const RequestParam& param, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t QueryBindInfo(const RequestParam& param, const FrontCallback<BindInfo>& callback) = 0;
  virtual uint32_t QueryUserLevel(const FrontCallback<UserLevel>& callback) = 0;
  virtual uint32_t QueryUserFunction(const FrontCallback<UserFunction>& callback) = 0;
  virtual uint32_t QueryRemindMessage(const FrontCallback<RemindMessage>& callback) = 0;
  virtual uint32_t QueryUserInfo(const FrontCallback<UserInfo>& callback) = 0;
  // strUrlParam is the user name, sent percent-encoded as one path segment.
  virtual uint32_t EditUserInfo(const RequestParam& param, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t QueryScheduleList(const RequestParam& param, const FrontCallback<ScheduleList>& callback) = 0;
  virtual uint32_t QueryAllMeetingRoom(const RequestParam& param, const FrontCallback<RoomList>& callback) = 0;
  virtual uint32_t QueryAllManagerMeetingRoom(const RequestParam& param, const FrontCallback<RoomList>& callback) = 0;
  virtual uint32_t CreateMeetingRoom(const RequestParam& param, const FrontCallback<RoomDetailInfo>& callback) = 0;
  virtual uint32_t EditMeetingRoom(const RequestParam& param, const FrontCallback<RoomDetailInfo>& callback) = 0;
  virtual uint32_t RemoveMeetingRoom(const RequestParam& param, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t QueryMeetingRoomInfo(const RequestParam& param, const FrontCallback<RoomDetailInfo>& callback) = 0;
  virtual uint32_t QueryMeetingRoomSampleInfo(const RequestParam& param,
                                              const FrontCallback<RoomSampleInfo>& callback) = 0;
  virtual uint32_t ReportJoinMeeting(const RequestParam& param, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t QueryJoinMeeting(const RequestParam& param, const FrontCallback<JoinMeetingInfo>& callback) = 0;
  virtual uint32_t DeleteJoinMeeting(const RequestParam& param, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t QueryRegisterPaasAuthInfo(const FrontCallback<PaasAuthInfo>& callback) = 0;
  virtual uint32_t QueryAnonymousPaasAuthInfo(const std::string& query, const FrontCallback<PaasAuthInfo>& callback) = 0;

  // Meetings, groups, live rooms and record files. A text argument is a query or path
  // appended to the interface's URL; one holding a byte a URL cannot carry unencoded
  // (control, space, "#", above 0x7F) makes no task: encode values with
  // jwutil::UrlEncode.
  virtual uint32_t CreateInstantMeeting(const RequestParam& param,
                                        const FrontCallback<InstantRoomDetailInfo>& callback) = 0;
  virtual uint32_t QueryAllInstantMeeting(const std::string& query, const FrontCallback<InstantRoomList>& callback) = 0;
  virtual uint32_t AddInstantMeetingUser(int32_t meetingId, const RequestParam& param,
                                         const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t QueryGroupUserList(const std::string& query, const FrontCallback<OnlineUserList>& callback) = 0;
  virtual uint32_t QueryGroupInfo(const std::string& query, const FrontCallback<GroupList>& callback) = 0;
  virtual uint32_t QueryGroupUser(const std::string& path, const FrontCallback<OnlineUserList>& callback) = 0;
  virtual uint32_t CreateUserGroup(const RequestParam& param, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t RemoveUserGroup(int32_t groupId, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t ModifyUserGroup(const RequestParam& param, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t AddGroupUser(const RequestParam& param, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t RemoveGroupUser(const RequestParam& param, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t QueryCompanyUserList(const FrontCallback<OnlineUserList>& callback) = 0;
  virtual uint32_t QueryDeptInfo(const FrontCallback<DeptList>& callback) = 0;
  virtual uint32_t QueryDeptUser(int32_t deptId, const FrontCallback<OnlineUserList>& callback) = 0;
  virtual uint32_t QueryCompanyUser(const std::string& query, const FrontCallback<PageUserList>& callback) = 0;
  virtual uint32_t QueryLiveRoom(const std::string& text, const FrontCallback<LiveRoomInfo>& callback) = 0;
  virtual uint32_t CreateLiveRoom(const std::string& text, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t UpdateLiveRoom(const std::string& text, const FrontCallback<RespondInfo>& callback) = 0;
  virtual uint32_t QueryLiveStatus(const std::string& text, const FrontCallback<LiveStatus>& callback) = 0;
  virtual uint32_t QueryLiveConfig(const std::string& text, const FrontCallback<LiveConfig>& callback) = 0;
  virtual uint32_t QueryLivePushUrl(const std::string& text, const FrontCallback<LivePushUrl>& callback) = 0;
  virtual uint32_t QueryLiveProduct(const FrontCallback<LiveProductInfo>& callback) = 0;
  virtual uint32_t QueryRecordFile(const RequestParam& param, const FrontCallback<PageRecordFileList>& callback) = 0;
  virtual uint32_t QueryRecordShareFile(const RequestParam& param,
                                        const FrontCallback<PageRecordFileList>& callback) = 0;
  virtual uint32_t ShareRecordFile(const RequestParam& param, const FrontCallback<RespondInfo>& callback) = 0;
  // nId 0: the open report (Basic, sent without a login); else the user's, held for the token.
  virtual uint32_t ReportProductLog(const RequestParam& param, const FrontCallback<RespondInfo>& callback) = 0;
};

}  // namespace meetingmanager
