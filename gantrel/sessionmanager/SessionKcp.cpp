// CWSession: The KCP channel inside stream and reliable sessions on KCP entries.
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

namespace {

// KCP channel parameters of every session.
constexpr int kKcpWindow = 128;
constexpr uint32_t kKcpMinRto = 30;

}  // namespace

int32_t CWSession::KcpTimeDiff(uint32_t a, uint32_t b) {
  const int64_t d = int64_t(a) - int64_t(b);
  if (d >= -999999 && d < 1000000) return int32_t(d);
  return a < b ? 1 : -1;
}

void CWSession::CreateKcp() {
  CRankedAutoLock kcp(&m_kcpLock);
  if (m_kcp) return;
  m_kcp = KcpControlBlock::Create(kKcpConv, this);
  if (!m_kcp) {
    SESS_LOG(SESS_LOG_TRACE, "Create kcp failed,sessionid = %d.\n", int(m_wLocalID));
    return;
  }
  m_kcp->SetOutput(&CWSession::KcpOutput);
  m_kcp->WindowSize(kKcpWindow, kKcpWindow);
  m_kcp->NoDelay(1, int(kKcpIntervalMs), 2, 1);
  m_kcp->SetMinRto(kKcpMinRto);
  m_kcp->SetFastResend(1);
  m_kcp->SetStreamMode(false);
  const uint32_t now = WBASELIB::WGetTickCount();
  m_kcp->Update(now);
  m_dwKcpNextUpdate = now;
  m_dwKcpLastUpdate = now;
  m_bHasKcp.store(true);
}

void CWSession::ReleaseKcp() {
  CRankedAutoLock kcp(&m_kcpLock);
  m_bHasKcp.store(false);
  m_kcp.reset();
  m_dwKcpNextUpdate = 0;
  m_dwKcpLastUpdate = 0;
}

int CWSession::KcpOutput(const char* data, int len, KcpControlBlock*, void* user) {
  if (len <= 0) return 0;
  return static_cast<CWSession*>(user)->OnKcpOutput(reinterpret_cast<const uint8_t*>(data), uint32_t(len));
}

int CWSession::OnKcpOutput(const uint8_t* data, uint32_t length) {
  // Runs inside a channel call, so m_lock and m_kcpLock are held.
  if (m_dwSockID != 0) SendDataPacket(data, length);
  return 0;
}

void CWSession::SetKcpNotify(const WBASE_NOTIFY* notify) {
  CRankedAutoLock guard(&m_lock);
  m_kcpNotify = notify ? *notify : WBASE_NOTIFY();
}

void CWSession::KcpUpdate() {
  if (!m_bHasKcp.load()) return;
  {
    CRankedAutoLock guard(&m_lock);
    CRankedAutoLock kcp(&m_kcpLock);
    if (!m_kcp) return;
    // Messages taken now reopen the window that this update then tells the peer.
    if (m_state == SESSION_STATE_CREATED && !m_bPreClose) TakeKcpMessages(m_dwSockID);
    KcpUpdateLocked(WBASELIB::WGetTickCount());
  }
}

uint32_t CWSession::GetLastKcpUpdate() {
  CRankedAutoLock guard(&m_lock);
  CRankedAutoLock kcp(&m_kcpLock);
  return m_dwKcpLastUpdate;
}

void CWSession::KcpUpdateLocked(uint32_t now) {
  if (KcpTimeDiff(m_dwKcpNextUpdate, now) > 0) return;
  m_dwKcpLastUpdate = now;
  m_kcp->Update(now);
  KcpCheck(now);
}

void CWSession::KcpCheck(uint32_t now) {
  // Check answers a time after an update's flush, so this repeats at most once more.
  for (int again = 0; again < 2; ++again) {
    m_dwKcpNextUpdate = m_kcp->Check(now);
    if (KcpTimeDiff(m_dwKcpNextUpdate, now) > 0) return;
    m_dwKcpLastUpdate = now;
    m_kcp->Update(now);
  }
}

HRESULT CWSession::SendKcp(const uint8_t* data, uint32_t length) {
  CRankedAutoLock kcp(&m_kcpLock);
  if (!m_kcp) return E_FAIL;
  const int result = m_kcp->Send(data, int(length));
  if (result < 0) {
    SESS_LOG(SESS_LOG_TRACE, "Kcp send failed,sessionid = %d,datalen = %d,result = %d.\n", int(m_wLocalID),
             int(length), result);
    return E_FAIL;
  }
  const uint32_t now = WBASELIB::WGetTickCount();
  m_dwLastDataWrite = now;
  if (now - m_dwKcpLastUpdate > kKcpIntervalMs &&
      !WBASELIB::WBaseNotifyDeliver(&m_kcpNotify, SESSION_EVENT_KCPFLUSH, m_wLocalID, 0))
    SESS_LOG(SESS_LOG_TRACE, "Failed to notify kcp flush,sessionid = %d.\n", int(m_wLocalID));
  return S_OK;
}

void CWSession::OnKcpInput(const WNET_EVENT& event, const uint8_t* payload, uint32_t length) {
  m_bRecvData = 1;
  {
    CRankedAutoLock kcp(&m_kcpLock);
    if (!m_kcp) return;
    m_kcp->Input(payload, length);
    CountReceived(event.dwDataLen);
    if (m_bVersion < 3) UpdateRecvTime();
    TakeKcpMessages(event.dwSockID);
  }
  CheckSendReady();
}

void CWSession::TakeKcpMessages(uint32_t sock) {
  // Each message gets a buffer of its own length, so none is too long to take (an empty
  // one included) and none holds back those behind it. Messages the owner has no room
  // for stay in the channel, whose shrinking window holds the peer back; the flush
  // thread takes them once the owner drained its queue.
  for (int size = m_kcp->PeekSize(); size >= 0; size = m_kcp->PeekSize()) {
    if (!m_pQueue || m_pQueue->GetCount() >= CSessionEventQueue::kPauseMark) break;
    WBufferRef message(AllocWBuffer(m_pConfig->m_pMemoryAllocator, std::max(uint32_t(size), 1u)));
    if (!message) {
      SESS_LOG(SESS_LOG_TRACE,
               "Process udp data packet failed,alloc real buffer failed,sessionid = %d,sock = %d,\t\t\t\t\t\t\t "
               "datalen = %d.\n",
               int(m_wLocalID), int(sock), size);
      break;
    }
    // The record first: a message taken out of the channel must have somewhere to go.
    SESSION_EVENT2* record = m_pConfig->AllocEvent();
    if (!record) {
      SESS_LOG(SESS_LOG_TRACE, "Process udp data packet failed,alloca event failed,sessionid = %d,sock = %d.\n",
               int(m_wLocalID), int(sock));
      break;
    }
    const int got = m_kcp->Recv(message->Buffer(), size);
    if (got < 0) {
      m_pConfig->FreeEvent(record);
      break;
    }
    message->SetDataLen(uint32_t(got));
    record->socket = sock;
    record->tcp = 0;
    record->sessionid = m_wLocalID;
    record->data = message->Buffer();
    record->length = uint32_t(got);
    record->buffer = message.release();
    record->userValue = m_userValue;
    record->userPointer = m_userPointer;
    record->type = SESSION_EVENT_DATA;
    PushEvent(record);
  }
}
