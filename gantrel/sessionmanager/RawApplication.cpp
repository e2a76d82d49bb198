#include "gantrel/sessionmanager/RawApplication.h"

#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace {

uint8_t FoldCase(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : c; }

}  // namespace

RawApplication::RawApplication(IWNetwork* network, const RAW_APP_INFO& info, const WBASE_NOTIFY& notify)
    : m_pNetwork(network), m_info(info), m_notify(notify) {}

RawApplication::~RawApplication() {
  // The thread goes first so nothing is queued behind the clean-up.
  m_thread.Stop();
  WBASELIB::WAutoLock guard(&m_lock);
  for (WNET_EVENT* event : m_events) m_pNetwork->FreeTcpMsg(event->dwSockID, event);
  m_events.clear();
  // A connection left open would keep announcing its events to the stopped thread.
  for (uint32_t sock : m_sockets) {
    m_pNetwork->CloseTcpSock(sock);
    SESS_LOG(SESS_LOG_TRACE, "Raw application %d closed its connection,sock = %d.\n", int(m_id), int(sock));
  }
  m_sockets.clear();
}

bool RawApplication::Start() {
  if (!m_info.tcp) return true;
  return m_thread.Start(m_pNetwork, this) != 0;
}

bool RawApplication::Matches(const WNET_EVENT* event) const {
  const uint32_t n = m_info.prefixLength;
  if (!event->pData || event->dwDataLen <= n) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t want = m_info.prefix[i];
    const uint8_t got = event->pData[i];
    if (m_info.exact ? got != want : FoldCase(got) != FoldCase(want)) return false;
  }
  return true;
}

void RawApplication::TakeConnection(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag) {
  // The first event is queued before the socket's later events can reach this
  // application's own thread, so the owner sees them in order.
  const Notice notice = QueueTcpEvent(event);
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_sockets.insert(sock);
  }
  WBASE_NOTIFY threadNotify;
  m_thread.GetTcpNotify(&threadNotify);
  m_pNetwork->SetTcpSockNotify(sock, &threadNotify);
  m_pNetwork->SetTcpSockUserData(sock, m_id);
  *freeFlag = 0;
  NotifyOwner(notice);
}

WNET_EVENT* RawApplication::PopEvent() {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_events.empty()) return nullptr;
  WNET_EVENT* event = m_events.front();
  m_events.pop_front();
  // From its close event on, closing the connection is the owner's part.
  if (event->nEventType == WNET_EVENT_TCP_CLOSED) m_sockets.erase(event->dwSockID);
  if (m_paused && m_events.size() < kQueueLow) {
    m_thread.SetPause(0);
    m_paused = false;
    SESS_LOG(SESS_LOG_TRACE, "Raw application %d's event list is low,so resume working thread.\n", int(m_id));
  }
  return event;
}

uint32_t RawApplication::QueuedCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return uint32_t(m_events.size());
}

bool RawApplication::IsPaused() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_paused;
}

int32_t RawApplication::OnUdpRecvComplete(int32_t, WNET_EVENT* event, uint8_t* freeFlag) {
  // The type and socket are read before the owner can take and free the event.
  const Notice notice{event->nEventType, event->dwSockID};
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (m_events.size() >= kQueueFull) return 1;
    m_events.push_back(event);
  }
  *freeFlag = 0;
  NotifyOwner(notice);
  return 1;
}

int32_t RawApplication::OnTcpRecvComplete(int32_t, WNET_EVENT* event, uint8_t* freeFlag) {
  const Notice notice = QueueTcpEvent(event);
  *freeFlag = 0;
  NotifyOwner(notice);
  return 1;
}

RawApplication::Notice RawApplication::QueueTcpEvent(WNET_EVENT* event) {
  const Notice notice{event->nEventType, event->dwSockID};
  WBASELIB::WAutoLock guard(&m_lock);
  // A connection's events are never dropped: the thread stops taking more instead.
  if (m_events.size() >= kQueueFull && !m_paused) {
    m_paused = true;
    m_thread.SetPause(1);
    SESS_LOG(SESS_LOG_TRACE, "Raw application %d's event list is full,so pause working thread.\n", int(m_id));
  }
  m_events.push_back(event);
  return notice;
}

void RawApplication::NotifyOwner(Notice notice) {
  WBASELIB::WBaseNotifyDeliver(&m_notify, notice.type, notice.sock, 0);
}
