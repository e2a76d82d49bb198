#pragma once
// The online-service login: the PaaS online object signs the user in over the online
// connection, keeps the online state and reports it and every reconnection to its
// notifies. Slot order is the declaration order.
#include <cstdint>
#include <string>

namespace onlinemanager {

class IMeetingTunnel;
class IUserOnline;

struct PaasLoginParam {
  uint32_t userId = 0;  // 0: no user
  uint32_t companyId = 0;
  bool isRegisterUser = false;
  std::string mutexTerminal;
  int32_t terminalType = 0;
  std::string deviceId;
  std::string appId;
  std::string token;
  // "http://" or "https://" (any letter case): the access point's address is asked over HTTP.
  std::string serverAddrLink;
};

// Each call carries the tunnel type (1 online, 2 gateway) first.
class IReconnectionNotify {
 public:
  virtual void OnReadyReconnect(int32_t type) = 0;
  virtual void OnReconnectStart(int32_t type) = 0;
  virtual void OnReconnectSucess(int32_t type) = 0;
  virtual void OnReconnectFail(int32_t type, int32_t error) = 0;

 protected:
  ~IReconnectionNotify() = default;
};

// Called on the access connection's threads (TriggerNotify: on the object's own thread).
class IPaasOnlineNotify : public IReconnectionNotify {
 public:
  virtual void OnOnline() = 0;
  virtual void OnOffline(int32_t reason) = 0;

 protected:
  ~IPaasOnlineNotify() = default;
};

class IReconnectionStrategy {
 public:
  virtual ~IReconnectionStrategy() = default;
  // 1 go on reconnecting, 2 stop; any other value withholds consent for now.
  virtual int32_t GetStrategy() = 0;
};

class IPaasOnline {
 public:
  virtual void AddNotify(IPaasOnlineNotify* notify) = 0;
  virtual void RemoveNotify(IPaasOnlineNotify* notify) = 0;
  virtual void ClearNotify() = 0;
  virtual bool InitModel(void* componentFactory) = 0;
  virtual bool UninitModel() = 0;
  virtual bool Login(const PaasLoginParam& param, bool force) = 0;
  virtual bool Relogin(bool force) = 0;
  virtual bool Logout() = 0;
  // Key 0 "true"/"false" online; 1 and 2 the custom state and the device id of the
  // device that took the login over. False with *needed = length + 1 when too small.
  virtual bool GetConnectProperty(int32_t key, char* buffer, int32_t size, int32_t* needed) = 0;
  virtual bool TriggerNotify() = 0;
  virtual int32_t GetUserOnline(IUserOnline** out) = 0;
  virtual int32_t GetMeetingTunnel(IMeetingTunnel** out) = 0;
  virtual int32_t SetReconnectionStrategy(IReconnectionStrategy* strategy) = 0;

 protected:
  ~IPaasOnline() = default;
};

}  // namespace onlinemanager
