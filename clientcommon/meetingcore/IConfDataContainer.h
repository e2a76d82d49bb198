#pragma once
// What the conference core needs of the conference data container: the session
// manager, the objects the container owns for the core (the command writer, the
// session-event processors, the session message handler, the join stages), the room
// state the routing reads, and the container's own event callback. The container
// registers itself with SetInstance; the core reaches it through GetInstance.
//
// Threads: the core calls it on the main thread; SetInstance happens before the core
// runs and is cleared after it stopped.
#include <cstdint>

class ISessionManager2;
class IConfEventCallback;
class CConfMsgProcessor;
class SessionEventProcessorMap;
class SessionMsgHandler;
class JoinStageStat;

class IConfDataContainer {
 public:
  static IConfDataContainer* GetInstance();
  static void SetInstance(IConfDataContainer* container);

  virtual ISessionManager2* GetSessionManager() = 0;
  virtual CConfMsgProcessor* GetConfMsgProcessor() = 0;
  virtual SessionEventProcessorMap* GetSessionEventProcessorMap() = 0;
  virtual SessionMsgHandler* GetSessionMsgHandler() = 0;
  virtual JoinStageStat* GetJoinStageStat() = 0;
  // The state controller's current conference state type.
  virtual int32_t GetCurStateType() = 0;
  // The main room's session kept while the user is in a group room; 0 otherwise.
  virtual uint16_t GetMainRoomSessionID() = 0;
  virtual uint32_t GetLocalUserID() = 0;
  // The container's own callback (permission changes reach the role engine through it).
  virtual IConfEventCallback* GetEventCallback() = 0;

 protected:
  ~IConfDataContainer() = default;
};
