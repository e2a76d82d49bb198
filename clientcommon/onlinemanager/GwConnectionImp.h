#pragma once
// GwConnectionImp: the type-2 meeting tunnel. It logs in to the meeting gateway on the
// gateway connection and reports the join, the leave, the users of the meeting and
// the reconnections (to the PaaS online object's reconnection notify).
//
// Threads: JoinMeeting, LeaveMeeting, InitModel and UninitModel run on the main
// thread; the gateway connection calls the listener part on its worker threads. The
// join state and the joining flag are atomics; no lock is held across a notify.
#include <atomic>

#include "Sonvix/wmultiavmp/jwp_port/IJwpConnectionListener.h"
#include "clientcommon/onlinemanager/IMeetingTunnel.h"
#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "base/NotifyList.h"

namespace sonvix {
class IJwpConnection;
}

namespace onlinemanager {

class GwConnectionImp final : public IGwConnection, public sonvix::IJwpConnectionListener {
 public:
  // connection: the address of the online manager's gateway connection member.
  GwConnectionImp(sonvix::IJwpConnection** connection, IReconnectionNotify* reconnection);

  void AddNotify(IMeetingTunnelNotify* notify) override { m_notifies.Add(notify); }
  void RemoveNotify(IMeetingTunnelNotify* notify) override { m_notifies.Remove(notify); }
  void ClearNotify() override { m_notifies.Clear(); }
  // A GwJoinParam.
  bool JoinMeeting(const void* param) override;
  bool LeaveMeeting() override;
  bool InitModel() override;
  bool UninitModel() override;

  void OnLoginResult(int32_t error, const char*, const char*, const char*) override;
  void OnJoinGroupResult(int32_t) override {}
  void OnLeaveGroupResult(int32_t) override {}
  void OnLogoutResult(int32_t reason) override;
  int32_t OnReconnectStart() override;
  void OnReconnectSucess() override;
  void OnConnectionError(int32_t error, const char* conflictGuid) override;
  void OnGroupUserJoined(const char* userId) override;
  void OnGroupUserLeaved(const char* userId) override;
  void OnGroupMediaInfo(const std::vector<WBASELIB::TStringBase<char>>&, const std::vector<sonvix::JwpMediaRecord>&,
                        int32_t) override {}

  // 0 not joined, 1 joining or reconnecting, 2 joined.
  int32_t JoinState() const { return m_joinState.load(); }

 private:
  sonvix::IJwpConnection* Connection() const { return m_connection ? *m_connection : nullptr; }

  WBASELIB::NotifyList<IMeetingTunnelNotify> m_notifies;
  sonvix::IJwpConnection** const m_connection;
  IReconnectionNotify* const m_reconnection;  // not owned; may be null
  std::atomic<bool> m_joining{false};
  std::atomic<int32_t> m_joinState{0};
  const int32_t m_type = kTunnelGateway;
};

}  // namespace onlinemanager
