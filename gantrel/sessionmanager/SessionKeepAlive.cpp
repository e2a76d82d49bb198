// CWSession: Heartbeats, the session time-outs and the reconnect wait.
#include "gantrel/sessionmanager/Session.h"

#include <algorithm>
#include <cstring>

#include "base/WClock.h"
#include "gantrel/sessionmanager/GlobalConfig.h"
#include "gantrel/sessionmanager/SessionEventQueue.h"
#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

using WNET_NETWORK::IPv4Text;

void CWSession::StartHeartbeat() {
  m_bFastHeartbeat = 0;
  StartTimer(m_heartbeatTimer, 1, kHeartbeatMs);
  m_dwLastRecvTime = WBASELIB::WGetTickCount();
}

void CWSession::StopHeartbeat() {
  m_bFastHeartbeat = 0;
  if (m_heartbeatTimer) m_heartbeatTimer->Stop();
  if (m_replyTimer) m_replyTimer->Stop();
  m_bReplyTimerArmed = 0;
}

void CWSession::SendHeartbeat() {
  if (m_pConfig && m_dwSockID != 0) {
    const HRESULT hr =
        m_pConfig->m_msgWriter.WriteSessionHeartbeat(m_wPeerID, m_bVersion, m_dwSockID, m_bTcp, m_dwRemoteIP,
                                                     m_wRemotePort);
    if (FAILED(hr))
      SESS_LOG(SESS_LOG_TRACE, "WriteSessionHeartbeat failed,sessionid = %d,sock = %d,hr = %08x.\n",
               int(m_wLocalID), int(m_dwSockID), unsigned(hr));
  }
  if (!m_bReplyTimerArmed) {
    StartTimer(m_replyTimer, 0, kHeartbeatReplyMs);
    m_bReplyTimerArmed = 1;
  }
}

void CWSession::OnHeartbeatReplyTimer() {
  m_bReplyTimerArmed = 0;
  if (WBASELIB::WGetTickCount() - m_dwLastRecvTime > m_dwHeartbeatTimeout) {
    SESS_LOG(SESS_LOG_TRACE, "Heartbeat timeout, so disconnect session[%d].\n", int(m_wLocalID));
    Disconnect();
    return;
  }
  if (!m_bFastHeartbeat) {
    StartTimer(m_heartbeatTimer, 1, kFastHeartbeatMs);
    m_bFastHeartbeat = 1;
  }
}

void CWSession::UpdateRecvTime() {
  m_dwLastRecvTime = WBASELIB::WGetTickCount();
  if (m_bReplyTimerArmed) {
    if (m_replyTimer) m_replyTimer->Stop();
    m_bReplyTimerArmed = 0;
  }
  if (m_bFastHeartbeat) {
    StartTimer(m_heartbeatTimer, 1, kHeartbeatMs);
    m_bFastHeartbeat = 0;
  }
}

void CWSession::OnHeartbeat() {
  if (m_state != SESSION_STATE_CREATED || m_bVersion < 3) return;
  UpdateRecvTime();
  const HRESULT hr = m_pConfig->m_msgWriter.WriteSessionHeartbeatAck(m_wPeerID, m_bVersion, m_dwSockID, m_bTcp,
                                                                     m_dwRemoteIP, m_wRemotePort);
  if (FAILED(hr))
    SESS_LOG(SESS_LOG_TRACE, "WriteSessionHeartbeatAck failed,sessionid = %d,sock = %d,hr = %08x.\n",
             int(m_wLocalID), int(m_dwSockID), unsigned(hr));
}

void CWSession::OnHeartbeatAck() {
  if (m_state != SESSION_STATE_CREATED || m_bVersion < 3) return;
  UpdateRecvTime();
}

bool CWSession::CheckSessionTimeout() {
  SendAck();
  const uint32_t now = WBASELIB::WGetTickCount();
  if (m_bPreClose && (m_state == SESSION_STATE_CLOSED || m_dwAckBytes == 0 ||
                      now - m_dwPreCloseTime >= m_dwTimeout / 2)) {
    SendByeAndClose();
    // Out of the map after this answer: no further tick is wanted.
    if (m_housekeepTimer) m_housekeepTimer->Stop();
    SESS_LOG(SESS_LOG_TRACE,
             "CheckSessionTimeout, close applayerclosed session, sessionid = %d, session state = %d ackbuffer size = "
             "%d.\n",
             int(m_wLocalID), int(m_state), int(m_dwAckBytes));
    return false;
  }
  bool result = true;
  if (m_state == SESSION_STATE_WAITRECONNECT && now - m_dwDisconnectTime >= m_dwReconnectWait) {
    SESS_LOG(SESS_LOG_TRACE, "Session disconnect timeout,so close session,sessionid = %d.\n", int(m_wLocalID));
    OnSessionClosed();
    return false;
  }
  if (m_state == SESSION_STATE_CLOSED && !m_bClosedNotified) {
    OnSessionClosed();
    return false;
  }
  if (m_state == SESSION_STATE_CREATED) {
    CheckRecvRate(now);
    RetireHelpers();
    // Reliable sessions over KCP too: their window is the channel's unacknowledged bytes.
    if (m_bSessionType == SESSION_TYPE_RELIABLE && WindowBlocked() && now - m_dwLastDataWrite >= m_dwTimeout + 30000) {
      // The packets stay for the peer to acknowledge after a reconnection.
      SESS_LOG(SESS_LOG_TRACE, "ERROR:Session last recv ack timeout,so clear ack buffer,ack count = %d.\n",
               int(m_ackBuffer.size()));
      Disconnect();
    }
    if (m_bAccepted && !m_bRecvData && now - m_dwCreatedTime >= m_dwTimeout) {
      SESS_LOG(SESS_LOG_TRACE, "Session first recv timeout,so close session,sessionid = %d.\n", int(m_wLocalID));
      result = false;
      OnSessionClosed();
    }
  }
  return result;
}

void CWSession::ApplySessionTimeout(uint32_t timeoutMs) {
  m_dwTimeout = std::max(timeoutMs, kMinTimeoutMs);
  if (m_bSessionType != SESSION_TYPE_RELIABLE && m_bVersion >= 3)
    m_dwReconnectWait = std::max(m_dwTimeout / 3, 10000u);
  else
    m_dwReconnectWait = std::max(3 * m_dwTimeout, 10000u);
}

uint32_t CWSession::GetReconnectWait() {
  CRankedAutoLock guard(&m_lock);
  return m_dwReconnectWait;
}
