#pragma once
// What the conference core needs of the conference data container: the session
// manager, the objects the container owns for the core (the command writer, the
// session-event processors, the session message handler, the join stages, the state
// controller), the room state the routing reads, the login caches and sessions the
// login actions use, and the container's own event callback. The container registers
// itself with SetInstance; the core reaches it through GetInstance.
//
// Threads: the core calls it on the main thread; SetInstance happens before the core
// runs and is cleared after it stopped.
#include <cstdint>
#include <vector>

class ISessionManager2;
class IConfEventCallback;
class CConfMsgProcessor;
class ConfStateController;
class SessionEventProcessorMap;
class SessionMsgHandler;
class JoinStageStat;
struct ClientConfig;
struct LoginParam;
struct NetworkParam;
struct RoomInfo;

// The room's permission-name table (kept by the role-permission subsystem).
class RolePermissionEngine {
 public:
  // The index of the permission name in the table.
  virtual int32_t GetRolePermissionIndex(const char* name) = 0;
  virtual ~RolePermissionEngine() = default;
};

class IConfDataContainer {
 public:
  static IConfDataContainer* GetInstance();
  static void SetInstance(IConfDataContainer* container);

  virtual ISessionManager2* GetSessionManager() = 0;
  virtual CConfMsgProcessor* GetConfMsgProcessor() = 0;
  virtual SessionEventProcessorMap* GetSessionEventProcessorMap() = 0;
  virtual SessionMsgHandler* GetSessionMsgHandler() = 0;
  virtual JoinStageStat* GetJoinStageStat() = 0;
  virtual ConfStateController* GetConfStateController() = 0;
  // The state controller's current conference state type.
  virtual int32_t GetCurStateType() = 0;
  // The main room's session kept while the user is in a group room; 0 otherwise.
  virtual uint16_t GetMainRoomSessionID() = 0;
  virtual uint32_t GetLocalUserID() = 0;
  virtual void SetLocalUserID(uint32_t userId) = 0;
  virtual void SetLocalNodeID(const char* nodeId) = 0;
  // The container's own callback (permission changes reach the role engine through it).
  virtual IConfEventCallback* GetEventCallback() = 0;
  // Null until the role-permission subsystem is there.
  virtual RolePermissionEngine* GetRolePermissionEngine() { return nullptr; }

  // The client configuration (config.xml).
  virtual void GetClientConfig(ClientConfig* out) = 0;
  // The cached login information and network parameters.
  virtual void GetLoginInfoFromCache(LoginParam* out) = 0;
  virtual void SetLoginInfoToCache(const LoginParam& login) = 0;
  virtual void GetLoginNetworkParamFromCache(NetworkParam* out) = 0;
  // Caches the parameters and hands the proxy settings to the socket layer.
  virtual bool SetNetworkProxy(const NetworkParam& network) = 0;
  // Fills the login information's address link ("TCP:%s:%d;" entries); false when it
  // stays empty.
  virtual bool MakeLoginAddrLink(LoginParam* login, const NetworkParam& network) = 0;
  // How the user joins, sent in the room login.
  virtual int32_t GetJoinType() = 0;

  // The front-server (login) session: 0 when none.
  virtual uint16_t GetLoginSessionID() = 0;
  virtual void SetLoginSessionID(uint16_t sessionId) = 0;
  // Closes the login session if one is open and clears its id; the session manager's
  // answer, 0 when there was none.
  virtual int32_t CloseLoginSession() = 0;

  // The front server's room list: replaced, or appended to when it holds rooms.
  virtual void AddRoomListInfo(const std::vector<RoomInfo>& rooms) = 0;
  virtual void ClearRoomList() = 0;

 protected:
  ~IConfDataContainer() = default;
};
