#pragma once
// The action of state 5: takes the client from no session to inside the room. It opens
// the login session to the front server, logs the user in (30000) and into the room
// there (30004), closes that session, opens the main session to a room server named in
// the answer, logs into the room (6501), stores the room's data, starts the room's
// modules and the local devices, and reports one final result through its notify once
// every awaited module result and the room's role table have arrived. The mode bits
// (SS_*) choose which of the three stages run. The group and main room switches derive
// from it.
//
// Threads: main thread only; session events, replies and module results all come
// through the bus. The notify and the processor are not owned.
#include <cstdint>
#include <memory>

#include "clientcommon/meetingcore/CommonMsgHandler.h"
#include "clientcommon/meetingcore/ConfActionFactory.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"

class SessionEventProcessor;
class IConfDataContainer;

enum : uint32_t { SS_VERIFYUSER = 2, SS_VERIFYROOM = 4, SS_ENTERROOM = 8 };

class CStartupRoomAction : public IConfEventCallback, public IStartupRoomAction {
 public:
  // Notify step codes.
  enum : int32_t {
    kStateSessionRequested = 2,
    kStateRoomLogin = 3,
    kStateInitComplete = 4,
    kStateRoomLoggedIn = 5,
    kStateLocalAudio = 6,
    kStateLocalVideo = 7,
    kStateRoomInit = 8,
    kStateGroupSession = 9,
    kStateBackToMain = 10,
    kStateUserVerified = 11,
    kStateRoomVerified = 12,
  };
  // Results: a room module failed; the front server named no room server.
  static constexpr uint32_t kModuleFailed = 4098;
  static constexpr int32_t kNoServerList = 8454;
  static constexpr int32_t kNeedRoomPassword = 8457;
  // OnInitModuleFailed modules.
  enum : uint32_t { kModuleJoinMeeting = 0, kModuleAVMP = 1, kModuleFileServer = 2, kModuleOnline = 3 };

  CStartupRoomAction() = default;
  ~CStartupRoomAction() override;
  CStartupRoomAction(const CStartupRoomAction&) = delete;
  CStartupRoomAction& operator=(const CStartupRoomAction&) = delete;

  // Session events and replies.
  void OnFrontUserLoginRep(int32_t result, const FrontUserLoginInfo& info) override;
  void OnFrontRoomLoginRep(int32_t result, const RoomInfo& room) override;
  void OnLoginRep(int32_t result, const std::vector<DeptNodeInfo>& nodes, const std::vector<DeptNodeInfo>& depts,
                  const RoomInfo& room, const RoomConfig& config, const RoomUserInfo& localUser,
                  const RoomAVSetting& avSetting, const RoomServiceInfo& services) override;
  void OnRolePermissionRep(std::shared_ptr<RoleList> roles, std::shared_ptr<RolePermissionMap> permissions) override;
  void OnTranslateRep(std::shared_ptr<TranslateTable> table, bool end) override;
  void OnInitCompleteRep() override;
  void OnGroupRoomInvite(uint32_t srcUserId, const GroupRoomInfo& room, uint8_t right) override;
  // The room's present participants, sent with the room login's answer: kept in the
  // participant table for the meeting room's action, which reports them when it starts.
  void OnUserEnter(const std::vector<RoomUserInfo>& users) override;
  void OnSessionCreateFailed(uint16_t sessionId) override;
  void OnSessionClosed(uint16_t sessionId) override;
  void OnSessionCreated(uint16_t sessionId) override;
  void OnAVMPLoginResult(uint32_t result) override;
  void OnFileServerLoginResult(uint32_t result) override;
  void OnJoinMeetingResult(uint32_t result) override;

  // Leaves the room, then Done.
  bool Cancel() override;
  // Lets go of the component handler and the processor.
  bool Done() override;
  bool Excute() override;
  // Reports the final result once nothing is awaited any more.
  virtual bool OnInitCompleteNotifyServer();
  // The room login was refused.
  virtual void OnLoginFailed(int32_t result);

  bool Startup(uint32_t mode) override;
  void SetNotify(IStartupRoomNotify* notify) override { m_notify = notify; }
  void SetSessionEventProcessor(SessionEventProcessor* processor) override { m_processor = processor; }
  // Cancel, then no state is current.
  void ExitStartup();

  uint32_t GetStartupMode() const { return m_startupMode; }
  int32_t GetLoginModuleCount() const { return LoginModuleCount; }
  bool HasGroupRoomInvite() const { return m_groupInvite != 0; }
  uint32_t GetInvitedGroupRoomID() const { return m_invitedRoomId; }

 protected:
  bool CreateLoginSession();
  bool LoginFrontUser();
  bool LoginFrontRoom();
  bool CreateMainSession();
  bool LoginRoom();
  bool InitRoom();
  // The room login on the main session; the group room takes its short number from
  // the same field and neither clears the join flags.
  void SendRoomLogin(bool groupRoom);
  // Stores the room, services and participant lists of a room login reply and builds
  // the local participant; the caller merges the capability record.
  RoomUserInfo StoreRoomReply(const std::vector<DeptNodeInfo>& nodes, const std::vector<DeptNodeInfo>& depts,
                              const RoomInfo& room, const RoomUserInfo& replyUser, const RoomServiceInfo& services,
                              bool nameFromLogin);
  void InitLocalAudio(RoomUserInfo* user);
  // hasVideoFromDevice: the channel's has-video comes from applying the device
  // parameters (else it is 1).
  void AddLocalVideoChannels(RoomUserInfo* user, bool hasVideoFromDevice);
  void ReplaceComponentHandler();
  void ReleaseProcessor();
  // A session could not be made: ends the stage, leaves the room, tells the notify.
  virtual void SessionCreateFailed(int32_t stage);

  uint32_t m_startupMode = 0;
  uint8_t wasLogined = 0;
  uint8_t m_rolePermissionArrived = 0;
  // Set once the final result went out; a later role table must not report it again.
  uint8_t m_resultReported = 0;
  int32_t LoginModuleCount = 0;
  uint32_t m_avmpResult = 0;
  uint32_t m_fileServerResult = 0;
  uint32_t m_joinMeetingResult = 0;
  IStartupRoomNotify* m_notify = nullptr;  // not owned
  uint8_t m_groupInvite = 0;
  uint32_t m_invitedRoomId = 0;
  SessionEventProcessor* m_processor = nullptr;  // not owned
  std::unique_ptr<CommonMsgHandler> m_componentHandler;
  // Replaced at every login; a proxy lookup that comes back after the next one started,
  // or after this object is gone, finds its copy expired and does nothing.
  std::shared_ptr<int> m_lookup;
};
