#pragma once
// CMeetingFrontManager: the client's entry to the front server. Each REST operation
// builds one task the same way (send function by authorisation, suffix and body copied
// from the input, reply parser, callback, needs-token flag), registers it and returns
// its id; it sends nothing itself.
//
// Threads: called on the main thread; the callbacks run there too, from the main loop.
// It holds no mutable state after Init.
#include <cstdint>
#include <functional>
#include <string>

#include "clientcommon/MeetingManager/IMeetingFrontManager.h"
#include "clientcommon/MeetingManager/IRequestTask.h"
#include "clientcommon/MeetingManager/MeetingMgrParam.h"
#include "clientcommon/WebRequest/IWebRequest.h"

namespace meetingmanager {

class CMeetingFrontManager : public IMeetingFrontManager {
 public:
  CMeetingFrontManager() = default;
  ~CMeetingFrontManager() override = default;

  bool Init(webrequest::IWebRequest* web, const std::string& configPath, int32_t languageId);
  // Empties the account, sets the token state to none and cancels every token-bound
  // task; the others go on.
  void ClearAccount();
  const RespondErrorInfo* GetErrorInfo(uint32_t taskId) override;
  // Called on the main thread, where delivery runs, so a cancelled task's callback never
  // runs after it returns.
  IRequestTask* CancelTask(uint32_t taskId) override;

  // Accounts, users and rooms.
  uint32_t QueryMobileCode(const RequestParam& param, const FrontCallback<RespondInfo>& callback) override;
  uint32_t CheckMobileCode(const RequestParam& param, const FrontCallback<RespondInfo>& callback) override;
  uint32_t CreateUser(const RequestParam& param, const FrontCallback<ProductInfo>& callback) override;
  uint32_t CreateUserV2(const RequestParam& param, const FrontCallback<ProductInfo>& callback) override;
  uint32_t CheckMobileAvailable(const RequestParam& param,
                                const std::function<void(uint32_t, MobileAvailable)>& callback) override;
  uint32_t AccessUser(const RequestParam& param, const std::function<void(uint32_t, bool)>& callback) override;
  uint32_t CreateBindInfo(const RequestParam& param, const FrontCallback<RespondInfo>& callback) override;
  uint32_t RemoveBindInfo(const RequestParam& param, const FrontCallback<RespondInfo>& callback) override;
  uint32_t QueryBindInfo(const RequestParam& param, const FrontCallback<BindInfo>& callback) override;
  uint32_t QueryUserLevel(const FrontCallback<UserLevel>& callback) override;
  uint32_t QueryUserFunction(const FrontCallback<UserFunction>& callback) override;
  uint32_t QueryRemindMessage(const FrontCallback<RemindMessage>& callback) override;
  uint32_t QueryUserInfo(const FrontCallback<UserInfo>& callback) override;
  uint32_t EditUserInfo(const RequestParam& param, const FrontCallback<RespondInfo>& callback) override;
  uint32_t QueryScheduleList(const RequestParam& param, const FrontCallback<ScheduleList>& callback) override;
  uint32_t QueryAllMeetingRoom(const RequestParam& param, const FrontCallback<RoomList>& callback) override;
  uint32_t QueryAllManagerMeetingRoom(const RequestParam& param, const FrontCallback<RoomList>& callback) override;
  uint32_t CreateMeetingRoom(const RequestParam& param, const FrontCallback<RoomDetailInfo>& callback) override;
  uint32_t EditMeetingRoom(const RequestParam& param, const FrontCallback<RoomDetailInfo>& callback) override;
  uint32_t RemoveMeetingRoom(const RequestParam& param, const FrontCallback<RespondInfo>& callback) override;
  uint32_t QueryMeetingRoomInfo(const RequestParam& param, const FrontCallback<RoomDetailInfo>& callback) override;
  uint32_t QueryMeetingRoomSampleInfo(const RequestParam& param,
                                      const FrontCallback<RoomSampleInfo>& callback) override;
  uint32_t ReportJoinMeeting(const RequestParam& param, const FrontCallback<RespondInfo>& callback) override;
  uint32_t QueryJoinMeeting(const RequestParam& param, const FrontCallback<JoinMeetingInfo>& callback) override;
  uint32_t DeleteJoinMeeting(const RequestParam& param, const FrontCallback<RespondInfo>& callback) override;
  uint32_t QueryRegisterPaasAuthInfo(const FrontCallback<PaasAuthInfo>& callback) override;
  uint32_t QueryAnonymousPaasAuthInfo(const std::string& query, const FrontCallback<PaasAuthInfo>& callback) override;

  // Meetings, groups, live rooms and record files.
  uint32_t CreateInstantMeeting(const RequestParam& param,
                                const FrontCallback<InstantRoomDetailInfo>& callback) override;
  uint32_t QueryAllInstantMeeting(const std::string& query, const FrontCallback<InstantRoomList>& callback) override;
  uint32_t AddInstantMeetingUser(int32_t meetingId, const RequestParam& param,
                                 const FrontCallback<RespondInfo>& callback) override;
  uint32_t QueryGroupUserList(const std::string& query, const FrontCallback<OnlineUserList>& callback) override;
  uint32_t QueryGroupInfo(const std::string& query, const FrontCallback<GroupList>& callback) override;
  uint32_t QueryGroupUser(const std::string& path, const FrontCallback<OnlineUserList>& callback) override;
  uint32_t CreateUserGroup(const RequestParam& param, const FrontCallback<RespondInfo>& callback) override;
  uint32_t RemoveUserGroup(int32_t groupId, const FrontCallback<RespondInfo>& callback) override;
  uint32_t ModifyUserGroup(const RequestParam& param, const FrontCallback<RespondInfo>& callback) override;
  uint32_t AddGroupUser(const RequestParam& param, const FrontCallback<RespondInfo>& callback) override;
  uint32_t RemoveGroupUser(const RequestParam& param, const FrontCallback<RespondInfo>& callback) override;
  uint32_t QueryCompanyUserList(const FrontCallback<OnlineUserList>& callback) override;
  uint32_t QueryDeptInfo(const FrontCallback<DeptList>& callback) override;
  uint32_t QueryDeptUser(int32_t deptId, const FrontCallback<OnlineUserList>& callback) override;
  uint32_t QueryCompanyUser(const std::string& query, const FrontCallback<PageUserList>& callback) override;
  uint32_t QueryLiveRoom(const std::string& text, const FrontCallback<LiveRoomInfo>& callback) override;
  uint32_t CreateLiveRoom(const std::string& text, const FrontCallback<RespondInfo>& callback) override;
  uint32_t UpdateLiveRoom(const std::string& text, const FrontCallback<RespondInfo>& callback) override;
  uint32_t QueryLiveStatus(const std::string& text, const FrontCallback<LiveStatus>& callback) override;
  uint32_t QueryLiveConfig(const std::string& text, const FrontCallback<LiveConfig>& callback) override;
  uint32_t QueryLivePushUrl(const std::string& text, const FrontCallback<LivePushUrl>& callback) override;
  uint32_t QueryLiveProduct(const FrontCallback<LiveProductInfo>& callback) override;
  uint32_t QueryRecordFile(const RequestParam& param, const FrontCallback<PageRecordFileList>& callback) override;
  uint32_t QueryRecordShareFile(const RequestParam& param,
                                const FrontCallback<PageRecordFileList>& callback) override;
  uint32_t ShareRecordFile(const RequestParam& param, const FrontCallback<RespondInfo>& callback) override;
  uint32_t ReportProductLog(const RequestParam& param, const FrontCallback<RespondInfo>& callback) override;
};

}  // namespace meetingmanager
