/*
 * Turns the gateway connection's callbacks into meeting tunnel notifies and reconnection notifies.
 * InitModel registers this object as listener and has to come before JoinMeeting for results to
 * arrive; UninitModel removes it. JoinMeeting only starts the login, and OnLoginResult later
 * settles it. m_joinState tracks the meeting, while m_joining marks a join whose result is still
 * owed, so that a reconnection can answer it.
 */
#include "clientcommon/onlinemanager/GwConnectionImp.h"

#include <charconv>
#include <cstring>
#include <string>

#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "clientcommon/onlinemanager/OnlineLog.h"

namespace onlinemanager {

namespace {

// The user id of a text that begins with an ASCII digit, or 0; 0 also for a number
// past 32 bits, which cut short would name another user.
uint32_t GatewayUserId(const char* text) {
  // The digit test turns away signs and spaces. "123abc" gives 123, "4294967296" is out of range
  // and gives 0, and "0" itself counts as no user.
  if (!text || *text < '0' || *text > '9') return 0;
  uint32_t id = 0;
  return std::from_chars(text, text + std::strlen(text), id).ec == std::errc() ? id : 0;
}

}  // namespace

GwConnectionImp::GwConnectionImp(sonvix::IJwpConnection** connection, IReconnectionNotify* reconnection)
    : m_connection(connection), m_reconnection(reconnection) {}

bool GwConnectionImp::InitModel() {
  OnlineLog("%s()\n", "InitModel");
  // The connection member is read anew on each call; while it is null nothing is registered, yet
  // the result is still true.
  if (sonvix::IJwpConnection* connection = Connection()) {
    connection->AddListener(this);
    OnlineLog("GwConnectionImp Register jwp connection listen successed.\n");
  }
  return true;
}

bool GwConnectionImp::UninitModel() {
  OnlineLog("%s()\n", "UninitModel");
  if (sonvix::IJwpConnection* connection = Connection()) {
    connection->RemoveListener(this);
    OnlineLog("GwConnectionImp Unregister jwp connection listen successed.\n");
  }
  return true;
}

bool GwConnectionImp::JoinMeeting(const void* param) {
  OnlineLog("%s()\n", "JoinMeeting");
  sonvix::IJwpConnection* connection = Connection();
  if (!connection) {
    OnlineLog("GwConnectionImp::JoinMeeting m_jwp_connection = nullptr.\n");
    return false;
  }
  if (!param) {
    OnlineLog("GwConnectionImp::JoinMeeting param error.\n");
    return false;
  }
  // The type cannot be checked here: the caller must pass a GwJoinParam, not the bare GUID a
  // type-1 tunnel takes.
  const auto& join = *static_cast<const GwJoinParam*>(param);
  const std::string userId = std::to_string(join.userId);
  // Joining before the login is sent: its result may come on another thread before
  // LoginOldGw returns, and must find the join under way.
  m_joining.store(true);
  m_joinState.store(1);
  // The GUID goes over as the address of its raw bytes, not as text.
  const HRESULT hr = connection->LoginOldGw(reinterpret_cast<const char*>(&join.meetingGuid), userId.c_str(),
                                            join.checkCode, join.sessionAppId, join.serverAddr);
  if (FAILED(hr)) {
    // Both marks are taken back and no notify is sent; the false result is the caller's only sign.
    m_joining.store(false);
    m_joinState.store(0);
    OnlineLog("GwConnectionImp::JoinMeeting LoginOldGw failed.\n");
    return false;
  }
  return true;
}

bool GwConnectionImp::LeaveMeeting() {
  OnlineLog("%s()\n", "LeaveMeeting");
  sonvix::IJwpConnection* connection = Connection();
  if (!connection) {
    OnlineLog("GwConnectionImp::LeaveMeeting m_jwp_connection = nullptr.\n");
    return false;
  }
  // Set before Logout, so that a reconnection starting meanwhile finds no meeting and is answered
  // with 2.
  m_joinState.store(0);
  if (FAILED(connection->Logout())) {
    OnlineLog("GwConnectionImp::LeaveMeeting Logout failed.\n");
    return false;
  }
  m_joining.store(false);
  return true;
}

void GwConnectionImp::OnLoginResult(int32_t error, const char*, const char*, const char*) {
  OnlineLog("GwConnectionImp::OnJoinMeeting, errCode=%d.\n", error);
  m_joining.store(false);
  // The state changes before the notify, so a receiver that asks JoinState sees the outcome: 2 for
  // error 0, otherwise 0.
  m_joinState.store(error == 0 ? 2 : 0);
  m_notifies.Notify([error](IMeetingTunnelNotify* n) { n->OnJoinMeetingResult(error); });
}

void GwConnectionImp::OnLogoutResult(int32_t reason) {
  OnlineLog("GwConnectierrCodeonImp::OnLeaveMeeting, errCode=%d.\n", reason);
  m_joinState.store(0);
  m_notifies.Notify([reason](IMeetingTunnelNotify* n) { n->OnLeaveMeetingResult(reason); });
}

int32_t GwConnectionImp::OnReconnectStart() {
  // Exchange reads and clears in one step, so repeated reconnection starts report a pending join
  // as cut only once. The state stays 1, so the code below still goes on to OnReconnectStart.
  if (m_joining.exchange(false)) {
    OnlineLog("%s, join result notify\n", "OnReconnectStart");
    m_notifies.Notify([](IMeetingTunnelNotify* n) { n->OnJoinMeetingResult(kJoinCutByReconnect); });
  }
  if (m_joinState.load() == 0) return 2;
  int32_t joined = 2;
  // Only the change from 2 to 1 sends OnReadyReconnect. A further start in the same outage finds 1
  // and sends OnReconnectStart alone.
  if (m_joinState.compare_exchange_strong(joined, 1)) {
    OnlineLog("%s()\n", "OnReconnectStart");
    if (m_reconnection) m_reconnection->OnReadyReconnect(m_type);
  }
  if (m_reconnection) m_reconnection->OnReconnectStart(m_type);
  return 1;
}

void GwConnectionImp::OnReconnectSucess() {
  OnlineLog("%s()\n", "OnReconnectSucess");
  // Only the reconnection notify hears of this; tunnel receivers get no second join result.
  m_joinState.store(2);
  if (m_reconnection) m_reconnection->OnReconnectSucess(m_type);
}

void GwConnectionImp::OnConnectionError(int32_t error, const char* /*conflictGuid*/) {
  // The join state is left as it was, so after a failed attempt the next start still counts as
  // reconnecting.
  if (m_reconnection) m_reconnection->OnReconnectFail(m_type, error);
}

void GwConnectionImp::OnGroupUserJoined(const char* userId) {
  const uint32_t id = GatewayUserId(userId);
  if (id == 0) {
    OnlineLog("GwConnectionImp::OnGroupUserJoined param error.\n");
    return;
  }
  // Ids above 2147483647 arrive negative: 4294967295 comes as -1 and converts back to the same
  // unsigned id.
  m_notifies.Notify([id](IMeetingTunnelNotify* n) { n->OnMeetingUserJoined(int32_t(id)); });
}

void GwConnectionImp::OnGroupUserLeaved(const char* userId) {
  const uint32_t id = GatewayUserId(userId);
  // As for a join, text without a usable id is logged and reaches no receiver.
  if (id == 0) {
    OnlineLog("GwConnectionImp::OnGroupUserLeaved param error.\n");
    return;
  }
  m_notifies.Notify([id](IMeetingTunnelNotify* n) { n->OnMeetingUserLeaved(int32_t(id)); });
}

}  // namespace onlinemanager
