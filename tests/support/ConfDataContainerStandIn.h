#pragma once
// Stands in for the conference data container until it is built: it owns the real
// command writer, session-event processor map, session message handler, join stages
// and state controller, holds the data the core reads as settable values (the kept
// main-room session, the local user and node ids, the client configuration, the cached
// login information and network parameters, the login session, the room list) and
// records the calls made on its own event callback and to SetNetworkProxy (which
// configures nothing here). Values the real container takes from config.xml (the
// application ids, client and terminal types) come from the test. It registers itself
// as the container while it lives, and sets the core's text logger from the
// framework's logger factory when given a framework.
//
// Threads: built, used and destroyed on the main thread (the thread that pumps the
// bus), like the container it stands for.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/ConfStateController.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "clientcommon/meetingcore/JoinStageStat.h"
#include "clientcommon/meetingcore/SessionEventProcessorMap.h"
#include "clientcommon/meetingcore/SessionMsgHandler.h"

class IUnknown;
class IWLog;

namespace testsupport {

struct PermissionCall {
  uint32_t userId;
  std::string permission;
  int32_t value;
};

class ConfDataContainerStandIn final : public IConfDataContainer {
 public:
  // framework: where the core's text logger comes from (null: no logger is set).
  // actions: where the state controller's states get their actions.
  explicit ConfDataContainerStandIn(IUnknown* framework = nullptr, MsgMgr* bus = MsgMgr::GetInstance(),
                                    ConfActionFactory actions = ConfActionFactory::Default());
  ~ConfDataContainerStandIn();
  ConfDataContainerStandIn(const ConfDataContainerStandIn&) = delete;
  ConfDataContainerStandIn& operator=(const ConfDataContainerStandIn&) = delete;

  // Binds the writer to the session manager, as the container does at start-up.
  bool Start(ISessionManager2* manager);

  // Through the controller (so 11 is ignored).
  void SetCurStateType(int32_t type) { m_controller.SetCurState(type); }
  void SetMainRoomSessionID(uint16_t id) { m_mainRoomSessionId = id; }
  std::vector<PermissionCall> PermissionCalls() const { return m_callback.calls; }
  ConfStateController& Controller() { return m_controller; }
  std::string LocalNodeID() const { return m_localNodeId; }
  void SetClientConfig(const ClientConfig& config) { m_config = config; }
  void SetJoinType(int32_t type) { m_login.nJoinType = type; }
  std::vector<RoomInfo> RoomList() const { return m_rooms; }
  // The parameters of every SetNetworkProxy call, in order.
  std::vector<NetworkParam> ProxyCalls() const { return m_proxyCalls; }

  ISessionManager2* GetSessionManager() override { return m_manager; }
  CConfMsgProcessor* GetConfMsgProcessor() override { return &m_writer; }
  SessionEventProcessorMap* GetSessionEventProcessorMap() override { return &m_processors; }
  SessionMsgHandler* GetSessionMsgHandler() override { return m_sessionHandler.get(); }
  JoinStageStat* GetJoinStageStat() override { return &m_joinStages; }
  ConfStateController* GetConfStateController() override { return &m_controller; }
  int32_t GetCurStateType() override { return m_controller.GetCurStateType(); }
  uint16_t GetMainRoomSessionID() override { return m_mainRoomSessionId; }
  uint32_t GetLocalUserID() override { return m_localUserId; }
  void SetLocalUserID(uint32_t id) override { m_localUserId = id; }
  void SetLocalNodeID(const char* id) override { m_localNodeId = id ? id : ""; }
  IConfEventCallback* GetEventCallback() override { return &m_callback; }
  RolePermissionEngine* GetRolePermissionEngine() override { return &m_permissionNames; }
  // The permission names asked for so far, in the order they were first asked.
  std::vector<std::string> PermissionNames() const { return m_permissionNames.names; }

  void GetClientConfig(ClientConfig* out) override { *out = m_config; }
  void GetLoginInfoFromCache(LoginParam* out) override { *out = m_login; }
  void SetLoginInfoToCache(const LoginParam& login) override { m_login = login; }
  void GetLoginNetworkParamFromCache(NetworkParam* out) override { *out = m_network; }
  bool SetNetworkProxy(const NetworkParam& network) override;
  // The link of the typed server, or of every default server of the client
  // configuration, each "TCP:host:port;" with the cached port (1089 unless set).
  bool MakeLoginAddrLink(LoginParam* login, const NetworkParam& network) override;
  int32_t GetJoinType() override { return m_login.nJoinType; }
  uint16_t GetLoginSessionID() override { return m_loginSessionId; }
  void SetLoginSessionID(uint16_t id) override { m_loginSessionId = id; }
  int32_t CloseLoginSession() override;
  void AddRoomListInfo(const std::vector<RoomInfo>& rooms) override;
  void ClearRoomList() override { m_rooms.clear(); }

 private:
  struct OwnCallback final : IConfEventCallback {
    void OnUserPermissionNotify(uint32_t userId, const char* permission, int32_t value) override {
      calls.push_back({userId, permission ? permission : "", value});
    }
    std::vector<PermissionCall> calls;
  };

  // Answers from a name table that appends the names it does not know.
  struct PermissionNameTable final : RolePermissionEngine {
    int32_t GetRolePermissionIndex(const char* name) override {
      const std::string key = name ? name : "";
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == key) return int32_t(i);
      names.push_back(key);
      return int32_t(names.size() - 1);
    }
    std::vector<std::string> names;
  };

  ISessionManager2* m_manager = nullptr;
  PermissionNameTable m_permissionNames;
  IWLog* m_log = nullptr;
  CConfMsgProcessor m_writer;
  SessionEventProcessorMap m_processors;
  std::unique_ptr<SessionMsgHandler> m_sessionHandler;
  JoinStageStat m_joinStages;
  OwnCallback m_callback;
  // After the processors, which its states' actions unbind from when they go.
  ConfStateController m_controller;
  uint16_t m_mainRoomSessionId = 0;
  uint16_t m_loginSessionId = 0;
  uint32_t m_localUserId = 0;
  std::string m_localNodeId;
  ClientConfig m_config;
  LoginParam m_login;
  NetworkParam m_network;
  std::vector<NetworkParam> m_proxyCalls;
  std::vector<RoomInfo> m_rooms;
};

}  // namespace testsupport
