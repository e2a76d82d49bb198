#pragma once
// PaasOnlineImp: signs the user in to the online service over the online connection,
// keeps the login state (0 offline, 1 logging in or reconnecting, 2 online), decides on
// each reconnection with the strategy and reports all of it to its notifies. It embeds
// the type-1 meeting tunnel (JwpTunnel), which joins the meeting's group on the same
// connection, and owns the HTTP helper it lends the connection for its address query.
//
// Threads: Login, Relogin, Logout, the getters, InitModel and UninitModel run on the
// main thread; the connection calls the listener parts on its worker threads, where
// the notify passes run too. The login state and the join flag are atomics; m_lock
// guards the stored login record and the connect properties. TriggerNotify delivers on
// a thread this object owns, joined by UninitModel, so no notification runs after it.
// No notify is called with a lock held.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Sonvix/wmultiavmp/jwp_port/IJwpConnectionListener.h"
#include "clientcommon/onlinemanager/IMeetingTunnel.h"
#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "base/NotifyList.h"

class IUnknown;

namespace sonvix {
class IJwpConnection;
class IJwpOnline;
}  // namespace sonvix

namespace onlinemanager {

class HttpHelper;
class UserOnlineImp;

class PaasOnlineImp final : public IPaasOnline, public IReconnectionNotify, public sonvix::IJwpConnectionListener {
 public:
  // The type-1 tunnel: a group join on the online connection while signed in.
  class JwpTunnel final : public IMeetingTunnel, public sonvix::IJwpConnectionListener {
   public:
    void AddNotify(IMeetingTunnelNotify* notify) override { m_notifies.Add(notify); }
    void RemoveNotify(IMeetingTunnelNotify* notify) override { m_notifies.Remove(notify); }
    void ClearNotify() override { m_notifies.Clear(); }
    // A 16-byte GUID; the group id is its lower-case text without braces.
    bool JoinMeeting(const void* param) override;
    bool LeaveMeeting() override;
    bool InitModel() override { return true; }
    bool UninitModel() override { return true; }

    void OnLoginResult(int32_t, const char*, const char*, const char*) override {}
    void OnJoinGroupResult(int32_t error) override;
    void OnLeaveGroupResult(int32_t error) override;
    void OnLogoutResult(int32_t) override {}
    int32_t OnReconnectStart() override;
    void OnReconnectSucess() override;
    void OnConnectionError(int32_t error, const char* conflictGuid) override;
    void OnGroupUserJoined(const char* userId) override;
    void OnGroupUserLeaved(const char* userId) override;
    void OnGroupMediaInfo(const std::vector<WBASELIB::TStringBase<char>>&, const std::vector<sonvix::JwpMediaRecord>&,
                          int32_t) override {}

   private:
    friend class PaasOnlineImp;
    sonvix::IJwpConnection* Connection() const;
    // The owner while it is signed in, else null (logged as the caller says).
    PaasOnlineImp* SignedInOwner() const;
    void NotifyJoinResult(int32_t error);

    WBASELIB::NotifyList<IMeetingTunnelNotify> m_notifies;
    std::atomic<PaasOnlineImp*> m_owner{nullptr};
    std::atomic<bool> m_joinPending{false};
    const int32_t m_type = kTunnelPaas;
  };

  // connection: the address of the online manager's connection member.
  PaasOnlineImp(sonvix::IJwpConnection** connection, IUnknown* webRequest);
  ~PaasOnlineImp();
  PaasOnlineImp(const PaasOnlineImp&) = delete;
  PaasOnlineImp& operator=(const PaasOnlineImp&) = delete;

  // IPaasOnline
  void AddNotify(IPaasOnlineNotify* notify) override { m_notifies.Add(notify); }
  void RemoveNotify(IPaasOnlineNotify* notify) override { m_notifies.Remove(notify); }
  void ClearNotify() override { m_notifies.Clear(); }
  bool InitModel(void* componentFactory) override;
  bool UninitModel() override;
  bool Login(const PaasLoginParam& param, bool force) override;
  bool Relogin(bool force) override;
  bool Logout() override;
  bool GetConnectProperty(int32_t key, char* buffer, int32_t size, int32_t* needed) override;
  bool TriggerNotify() override;
  int32_t GetUserOnline(IUserOnline** out) override;
  int32_t GetMeetingTunnel(IMeetingTunnel** out) override;
  int32_t SetReconnectionStrategy(IReconnectionStrategy* strategy) override;

  // IReconnectionNotify: each call goes unchanged to every notify.
  void OnReadyReconnect(int32_t type) override;
  void OnReconnectStart(int32_t type) override;
  void OnReconnectSucess(int32_t type) override;
  void OnReconnectFail(int32_t type, int32_t error) override;

  // sonvix::IJwpConnectionListener
  void OnLoginResult(int32_t error, const char* conflictGuid, const char* conflictState,
                     const char* conflictExtendInfo) override;
  void OnJoinGroupResult(int32_t) override {}
  void OnLeaveGroupResult(int32_t) override {}
  void OnLogoutResult(int32_t reason) override;
  int32_t OnReconnectStart() override { return 1; }
  void OnReconnectSucess() override {}
  void OnConnectionError(int32_t, const char*) override {}
  void OnGroupUserJoined(const char*) override {}
  void OnGroupUserLeaved(const char*) override {}
  void OnGroupMediaInfo(const std::vector<WBASELIB::TStringBase<char>>&, const std::vector<sonvix::JwpMediaRecord>&,
                        int32_t) override {}

  int32_t LoginState() const { return m_loginState.load(); }
  bool HasHttpHelper() const { return m_http_helper != nullptr; }

 private:
  sonvix::IJwpConnection* Connection() const { return m_connection ? *m_connection : nullptr; }
  uint32_t StoredUserId();
  void SetProperty(int32_t key, const std::string& value);
  // The strategy refused or is missing: offline, and the failure reported.
  void StopReconnecting();
  void RunTriggers();
  void StopTriggers();

  WBASELIB::NotifyList<IPaasOnlineNotify> m_notifies;
  JwpTunnel m_tunnel;
  sonvix::IJwpConnection** const m_connection;
  sonvix::IJwpOnline* m_online = nullptr;  // main thread only
  std::atomic<int32_t> m_loginState{0};
  std::mutex m_lock;
  PaasLoginParam m_param;                        // guarded by m_lock
  std::map<int32_t, std::string> m_properties;  // guarded by m_lock
  std::string m_extendInfo;                     // main thread only
  std::atomic<IReconnectionStrategy*> m_strategy{nullptr};
  std::unique_ptr<HttpHelper> m_http_helper;
  // Made once the connection offers its business interface; main thread only, and
  // told the login on the connection's threads between InitModel and UninitModel.
  std::unique_ptr<UserOnlineImp> m_user_online;

  // TriggerNotify's thread and its requests.
  std::mutex m_triggerLock;
  std::condition_variable m_triggerWake;
  std::thread m_triggerThread;  // guarded by m_triggerLock
  int m_pendingTriggers = 0;    // guarded by m_triggerLock
  bool m_stopTriggers = false;  // guarded by m_triggerLock
};

}  // namespace onlinemanager
