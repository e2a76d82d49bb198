#include "gantrel/wnetwork/tcpmanager.h"

#include <new>

#include "base/WClock.h"
#include "gantrel/wnetwork/globalconfig.h"

namespace WNET_NETWORK {

using ReadGuard = WBASELIB::WReadAutoLock;
using WriteGuard = WBASELIB::WWriteAutoLock;

template <typename SOCK>
uint32_t CTcpManagerImp<SOCK>::Start(WMemoryAllocator* allocator, uint32_t maxSocks) {
  if (!allocator || maxSocks == 0) return WNET_INVALID_ARG;
  if (m_bStarted) Stop();
  {
    WriteGuard guard(m_tableLock);
    m_allocator = allocator;
    m_maxSocks = maxSocks;
    m_table.reset(new (std::nothrow) SOCK*[maxSocks]());
    if (!m_table) return WNET_NO_MEMORY;
    m_liveSocks = 0;
    const uint32_t result = CreateWorkThreads();
    if (result != WNET_OK) return result;
  }
  if (WBASELIB::WTimerManager* timer = CGlobalConfig::GetTimerManager()) m_timerId = timer->AddTimer(this, kSweepIntervalMs);
  m_bStarted = true;
  return WNET_OK;
}

template <typename SOCK>
void CTcpManagerImp<SOCK>::Stop() {
  m_bStarted = false;
  // A create connecting outside the lock still holds a pooled object.
  while (m_creating.load() != 0) WBASELIB::WSleep(1);
  if (m_timerId != 0) {
    if (WBASELIB::WTimerManager* timer = CGlobalConfig::GetTimerManager()) timer->RemoveTimer(m_timerId);
    m_timerId = 0;
  }
  {
    WriteGuard guard(m_tableLock);
    for (uint32_t i = 0; m_table && i < m_maxSocks; ++i) {
      SOCK* sock = m_table[i];
      if (!sock) continue;
      RemoveSock(sock);
      ReleaseToPool(sock);
      m_table[i] = nullptr;
    }
    m_table.reset();
    m_liveSocks = 0;
    m_nextId = kFirstId;
  }
  DestroyWorkThreads();
  {
    WriteGuard guard(m_tableLock);
    m_maxSocks = 0;
  }
  m_pool.FreeAll();
  m_allocator = nullptr;
}

template <typename SOCK>
SOCK* CTcpManagerImp<SOCK>::AllocSockLocked() {
  if (!m_table || uint32_t(m_liveSocks.load()) >= m_maxSocks) return nullptr;
  SOCK* sock = m_pool.Alloc();
  if (!sock) return nullptr;
  if (sock->GetSockId() == 0) {
    if (m_nextId - kFirstId >= m_maxSocks) {
      m_pool.Free(sock);
      return nullptr;
    }
    sock->SetSockId(m_nextId++);
  }
  return sock;
}

template <typename SOCK>
void CTcpManagerImp<SOCK>::ReleaseToPool(SOCK* sock) {
  sock->Reset();
  m_pool.Free(sock);
}

template <typename SOCK>
uint32_t CTcpManagerImp<SOCK>::Lookup(uint32_t id, SOCK** sock) {
  *sock = nullptr;
  if (!m_bStarted || !m_table) return WNET_FAILED;
  if (id - kFirstId >= m_maxSocks) return WNET_OUT_OF_RANGE;
  *sock = m_table[id - kFirstId];
  return *sock ? WNET_OK : WNET_FAILED;
}

template <typename SOCK>
uint32_t CTcpManagerImp<SOCK>::CreateSock(uint32_t ip, uint16_t port, int32_t timeout, const WBASE_NOTIFY* notify,
                                          uint64_t userValue) {
  // Stop waits for this call: the object it connects outside the lock is the pool's.
  ++m_creating;
  struct Leave {
    std::atomic<uint32_t>& count;
    ~Leave() { --count; }
  } leave{m_creating};
  if (!m_bStarted) return 0;
  SOCK* sock;
  {
    WriteGuard guard(m_tableLock);
    sock = AllocSockLocked();
  }
  if (!sock) return 0;
  const uint32_t id = sock->GetSockId();
  const std::string text = IPv4Text(ip);
  WNET_LOG(kNetLogInfo, "start to create connecting sock, ip : %s, port = %d,sock = %d.\n", text.c_str(), int(port),
           int(id));
  bool connectedNow = false;
  if (sock->Connect(ip, port, uint32_t(timeout), notify, userValue, &connectedNow) != WNET_OK) {
    WNET_LOG(kNetLogInfo, "failed to connect ip : %s, port = %d,sock = %d.\n", text.c_str(), int(port), int(id));
    WriteGuard guard(m_tableLock);
    ReleaseToPool(sock);
    return 0;
  }
  {
    WriteGuard guard(m_tableLock);
    if (!m_table || !m_bStarted) {  // stopping or stopped meanwhile
      ReleaseToPool(sock);
      return 0;
    }
    AddConnectingSock(sock);
    m_table[id - kFirstId] = sock;
    ++m_liveSocks;
    if (connectedNow && timeout == 0) sock->OnConnect();
    if (!sock->StartPendingHandshake()) {
      WNET_LOG(kNetLogInfo, "failed to connect ip : %s, port = %d,sock = %d.\n", text.c_str(), int(port), int(id));
      RemoveSock(sock);
      ReleaseToPool(sock);
      m_table[id - kFirstId] = nullptr;
      --m_liveSocks;
      return 0;
    }
  }
  WNET_LOG(kNetLogInfo, "finish to create connecting sock, ip : %s, port = %d,sock = %d.\n", text.c_str(), int(port),
           int(id));
  return id;
}

template <typename SOCK>
uint32_t CTcpManagerImp<SOCK>::OnAcceptSock(const AcceptedSock* record) {
  if (!record || !m_bStarted) return 0;
  WriteGuard guard(m_tableLock);
  SOCK* sock = AllocSockLocked();
  if (!sock) return 0;
  if (sock->Accept(record) != WNET_OK) {
    ReleaseToPool(sock);
    return 0;
  }
  AddAcceptedSock(sock);
  m_table[sock->GetSockId() - kFirstId] = sock;
  ++m_liveSocks;
  return sock->GetSockId();
}

template <typename SOCK>
void CTcpManagerImp<SOCK>::OnAcceptResult(uint32_t sockId, bool accepted) {
  if (!m_bStarted) return;
  if (!accepted) {
    CloseSock(sockId);
    return;
  }
  WriteGuard guard(m_tableLock);
  SOCK* sock;
  if (Lookup(sockId, &sock) == WNET_OK) sock->ConfirmAccept();
}

template <typename SOCK>
uint32_t CTcpManagerImp<SOCK>::CloseSock(uint32_t id) {
  uint32_t result;
  {
    WriteGuard guard(m_tableLock);
    SOCK* sock;
    result = Lookup(id, &sock);
    if (result == WNET_OUT_OF_RANGE || (result != WNET_OK && !m_bStarted)) return result;
    if (sock) {
      RemoveSock(sock);
      ReleaseToPool(sock);
      m_table[id - kFirstId] = nullptr;
      --m_liveSocks;
    }
  }
  WNET_LOG(kNetLogInfo, "close sock : %d.\n", int(id));
  return result;
}

template <typename SOCK>
WNET_EVENT* CTcpManagerImp<SOCK>::PopupMsg(uint32_t id, uint32_t wait) {
  // Under the read lock: a pop never meets the reset of a socket that is being closed,
  // so a closed and reused socket's events cannot reach the wrong owner.
  ReadGuard guard(m_tableLock);
  SOCK* sock;
  const uint32_t found = Lookup(id, &sock);
  if (found == WNET_FAILED && m_bStarted && m_table) {
    WNET_LOG(kNetLogInfo, "PopupMsg Failed,Not Found Sock %d.\n", int(id));
  }
  if (!sock) return nullptr;
  WNET_EVENT* event = sock->PopMsg(wait);
  if (event && event->nEventType == WNET_EVENT_TCP_RECV) {
    m_traffic.CountReceived(event->dwDataLen);
  }
  return event;
}

template <typename SOCK>
uint32_t CTcpManagerImp<SOCK>::SendData(uint32_t id, const void* data, uint32_t length, bool force) {
  m_traffic.CountSent(length);
  ReadGuard guard(m_tableLock);
  SOCK* sock;
  const uint32_t found = Lookup(id, &sock);
  if (found != WNET_OK) return found;
  return sock->SendData(static_cast<const uint8_t*>(data), length, force);
}

template <typename SOCK>
uint32_t CTcpManagerImp<SOCK>::PauseRecv(uint32_t id, uint8_t paused) {
  return WithSock<WriteGuard>(id, [&](SOCK* sock) -> uint32_t { return sock->SetRecvPause(paused != 0); });
}

template <typename SOCK>
uint32_t CTcpManagerImp<SOCK>::HoldSend(uint32_t id, uint8_t held) {
  return WithSock<ReadGuard>(id, [&](SOCK* sock) -> uint32_t { return sock->SetSendHold(held != 0); });
}

template <typename SOCK>
uint32_t CTcpManagerImp<SOCK>::SetSockUserData(uint32_t id, uint64_t value) {
  return WithSock<WriteGuard>(id, [&](SOCK* sock) -> uint32_t { return sock->SetUserValue(value); });
}

template <typename SOCK>
uint32_t CTcpManagerImp<SOCK>::GetSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length) {
  return WithSock<ReadGuard>(id, [&](SOCK* sock) -> uint32_t { return sock->GetSockOpt(option, value, length); });
}

template <typename SOCK>
uint32_t CTcpManagerImp<SOCK>::SetSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length) {
  return WithSock<WriteGuard>(id, [&](SOCK* sock) -> uint32_t { return sock->SetSockOpt(option, value, length); });
}

template <typename SOCK>
uint32_t CTcpManagerImp<SOCK>::SetSockNotify(uint32_t id, const WBASE_NOTIFY* notify) {
  return WithSock<WriteGuard>(id, [&](SOCK* sock) -> uint32_t { return sock->SetNotify(notify); });
}

template <typename SOCK>
uint32_t CTcpManagerImp<SOCK>::GetStatistics(uint32_t* packetsSent, uint32_t* packetsRecv, uint32_t* bytesSent,
                                             uint32_t* bytesRecv) {
  return m_traffic.Get(packetsSent, packetsRecv, bytesSent, bytesRecv);
}

template <typename SOCK>
int CTcpManagerImp<SOCK>::OnTimer(uint32_t id) {
  if (id != m_timerId) return 0;
  WriteGuard guard(m_tableLock);
  for (uint32_t i = 0; m_table && i < m_maxSocks; ++i) {
    SOCK* sock = m_table[i];
    if (!sock) continue;
    const bool timedOut = sock->IsTimedOut();
    // A closed event that could not be queued is queued now, if there is room.
    if (!timedOut && !sock->IsCloseOwed()) continue;
    if (timedOut) WNET_LOG(kNetLogInfo, "sock timeout,sock = %d.\n", int(sock->GetSockId()));
    sock->OnClose();
  }
  return 0;
}

template class CTcpManagerImp<CEventTcpSock>;

}  // namespace WNET_NETWORK
