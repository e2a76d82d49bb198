#pragma once
// Stands in for the conference data container until it is built: it owns the real
// command writer, session-event processor map, session message handler and join
// stages, holds the data the core reads as settable values (the current state type,
// the kept main-room session, the local user id) and records the calls made on its own
// event callback. It registers itself as the container while it lives, and sets the
// core's text logger from the framework's logger factory when given a framework.
//
// Threads: built, used and destroyed on the main thread (the thread that pumps the
// bus), like the container it stands for.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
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
  explicit ConfDataContainerStandIn(IUnknown* framework = nullptr, MsgMgr* bus = MsgMgr::GetInstance());
  ~ConfDataContainerStandIn();
  ConfDataContainerStandIn(const ConfDataContainerStandIn&) = delete;
  ConfDataContainerStandIn& operator=(const ConfDataContainerStandIn&) = delete;

  // Binds the writer to the session manager, as the container does at start-up.
  bool Start(ISessionManager2* manager);

  void SetCurStateType(int32_t type) { m_stateType = type; }
  void SetMainRoomSessionID(uint16_t id) { m_mainRoomSessionId = id; }
  void SetLocalUserID(uint32_t id) { m_localUserId = id; }
  std::vector<PermissionCall> PermissionCalls() const { return m_callback.calls; }

  ISessionManager2* GetSessionManager() override { return m_manager; }
  CConfMsgProcessor* GetConfMsgProcessor() override { return &m_writer; }
  SessionEventProcessorMap* GetSessionEventProcessorMap() override { return &m_processors; }
  SessionMsgHandler* GetSessionMsgHandler() override { return m_sessionHandler.get(); }
  JoinStageStat* GetJoinStageStat() override { return &m_joinStages; }
  int32_t GetCurStateType() override { return m_stateType; }
  uint16_t GetMainRoomSessionID() override { return m_mainRoomSessionId; }
  uint32_t GetLocalUserID() override { return m_localUserId; }
  IConfEventCallback* GetEventCallback() override { return &m_callback; }

 private:
  struct OwnCallback final : IConfEventCallback {
    void OnUserPermissionNotify(uint32_t userId, const char* permission, int32_t value) override {
      calls.push_back({userId, permission ? permission : "", value});
    }
    std::vector<PermissionCall> calls;
  };

  ISessionManager2* m_manager = nullptr;
  IWLog* m_log = nullptr;
  CConfMsgProcessor m_writer;
  SessionEventProcessorMap m_processors;
  std::unique_ptr<SessionMsgHandler> m_sessionHandler;
  JoinStageStat m_joinStages;
  OwnCallback m_callback;
  int32_t m_stateType = 0;
  uint16_t m_mainRoomSessionId = 0;
  uint32_t m_localUserId = 0;
};

}  // namespace testsupport
