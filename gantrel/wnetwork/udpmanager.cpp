/*
 * Keeps a table of UDP sockets that callers reach by numeric id, and spreads those sockets over
 * work threads and, for paced sending, over a fixed set of send threads. CreateSock takes an id
 * and a pooled object, binds it, then publishes it in the table; later calls look the id up under
 * the table lock, and CloseSock or Stop detaches the socket from its threads before closing it.
 * The template part owns the table, ids, pools, sweep timer and counters, while CEventUdpManager
 * supplies the threads through the hooks AddSock, RemoveSock, CreateWorkThreads and
 * DestroyWorkThreads. Start must succeed before CreateSock yields an id.
 */
#include "gantrel/wnetwork/udpmanager.h"

#include <new>

#include "base/WClock.h"
#include "gantrel/wnetwork/globalconfig.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace WNET_NETWORK {

using ReadGuard = WBASELIB::WReadAutoLock;
using WriteGuard = WBASELIB::WWriteAutoLock;

template <typename SOCK>
CUdpManagerImp<SOCK>::CUdpManagerImp() {
  // Gives the pacer a bitrate from the outset while leaving pacing off, so sockets get no pacer
  // until SetPacedSend turns it on.
  SetPacedSend(false, kInitialBitrate);
}

template <typename SOCK>
uint32_t CUdpManagerImp<SOCK>::Start(WBASELIB::WMemoryAllocator* allocator, WBASELIB::WTimerManager* timers,
                                     uint32_t maxSocks) {
  if (!allocator || !timers || maxSocks == 0) return WNET_INVALID_ARG;
  // Starting a running manager closes its sockets first, so ids handed out earlier no longer lead
  // to them.
  if (m_bStarted) Stop();
  m_allocator = allocator;
  m_timers = timers;
  {
    WriteGuard guard(m_tableLock);
    m_table.reset(new (std::nothrow) SOCK*[maxSocks]());
    if (!m_table) return WNET_NO_MEMORY;
    m_maxSocks = maxSocks;
    m_openSocks = 0;
  }
  {
    WBASELIB::WAutoLock guard(&m_idLock);
    m_idTable.reset(new (std::nothrow) uint8_t[maxSocks]());
    if (!m_idTable) return WNET_NO_MEMORY;
    m_idCursor = 0;
  }
  // The table size must be set by now, because the number of work threads is derived from
  // m_maxSocks.
  const uint32_t result = CreateWorkThreads();
  if (result != WNET_OK) return result;
  m_packPool.SetAllocator(allocator);
  m_timerId = timers->AddTimer(this, kSweepIntervalMs);
  // Set last: CreateSock and Lookup refuse work until the tables, threads and pack allocator are
  // in place.
  m_bStarted = true;
  WNET_LOG(kNetLogInfo, "Start udp manager success.\n");
  return WNET_OK;
}

template <typename SOCK>
void CUdpManagerImp<SOCK>::Stop() {
  // Cleared before the wait below. CreateSock raises m_creating before it tests this flag, so a
  // create either sees the manager stopped and gives up, or is counted and waited for.
  m_bStarted = false;
  // A create binding outside the lock still holds a pooled object.
  while (m_creating.load() != 0) WBASELIB::WSleep(1);
  if (m_timerId != 0 && m_timers) m_timers->RemoveTimer(m_timerId);
  m_timerId = 0;
  {
    WriteGuard guard(m_tableLock);
    for (uint32_t i = 0; m_table && i < m_maxSocks; ++i) {
      SOCK* sock = m_table[i];
      if (!sock) continue;
      RemoveSock(sock);
      sock->Close();
      // The id is not given back one by one as in ReturnSock, since the whole id table is dropped
      // below.
      m_sockPool.Free(sock);
      m_table[i] = nullptr;
    }
    m_table.reset();
    m_openSocks = 0;
    m_maxSocks = 0;
  }
  WNET_LOG(kNetLogInfo, "CUdpManagerImp::Stop,freed sock.\n");
  {
    WBASELIB::WAutoLock guard(&m_idLock);
    m_idCursor = 0;
    m_idTable.reset();
  }
  WNET_LOG(kNetLogInfo, "CUdpManagerImp::Stop,freed sockid.\n");
  // Also stops the paced send threads, so none can reach a socket freed below.
  DestroyWorkThreads();
  WNET_LOG(kNetLogInfo, "CUdpManagerImp::Stop,internalstoped.\n");
  m_sockPool.FreeAll();
  WNET_LOG(kNetLogInfo, "CUdpManagerImp::Stop,cleared udp sock allocator.\n");
  // Freed after the sockets, which were given a pointer to this pool by Attach.
  m_packPool.FreeAll();
  WNET_LOG(kNetLogInfo, "CUdpManagerImp::Stop,cleared udp pack allocator.\n");
  m_packPool.SetAllocator(nullptr);
  m_timers = nullptr;
  m_allocator = nullptr;
}

// Hands out ids from 1 to m_maxSocks, with 0 meaning none left. The search goes on from where the
// last one ended, so a freed id is reused as late as possible: with 4 slots and ids 1, 2 and 3
// given out, closing 1 and creating again yields 4, and only the next create yields 1.
template <typename SOCK>
uint32_t CUdpManagerImp<SOCK>::AllocId() {
  WBASELIB::WAutoLock guard(&m_idLock);
  if (!m_idTable || m_maxSocks == 0) return 0;
  for (uint32_t step = 0; step < m_maxSocks; ++step) {
    const uint32_t index = m_idCursor;
    m_idCursor = (m_idCursor + 1) % m_maxSocks;
    if (m_idTable[index] == 0) {
      m_idTable[index] = 1;
      return index + 1;
    }
  }
  return 0;
}

template <typename SOCK>
void CUdpManagerImp<SOCK>::FreeId(uint32_t id) {
  WBASELIB::WAutoLock guard(&m_idLock);
  // Id 0 and ids past the table are ignored, as is a call after Stop has dropped the table.
  if (m_idTable && id >= 1 && id <= m_maxSocks) m_idTable[id - 1] = 0;
}

template <typename SOCK>
SOCK* CUdpManagerImp<SOCK>::AllocSock() {
  // Only a quick refusal: sockets still being bound are not in m_openSocks yet. The hard limit is
  // AllocId, which counts an id as taken from the moment it is reserved.
  if (m_openSocks.load() >= m_maxSocks) return nullptr;
  const uint32_t id = AllocId();
  if (id == 0) return nullptr;
  SOCK* sock = m_sockPool.Alloc();
  if (!sock) {
    FreeId(id);
    return nullptr;
  }
  sock->SetSockId(id);
  return sock;
}

// Undoes AllocSock. The id has to be read before the object goes back to the pool, where another
// create may pick it up and renumber it. A socket that was attached to threads must have gone
// through RemoveSock first.
template <typename SOCK>
void CUdpManagerImp<SOCK>::ReturnSock(SOCK* sock) {
  FreeId(sock->GetSockId());
  sock->Close();
  m_sockPool.Free(sock);
}

// The caller must hold m_tableLock, for reading at least, and keep it while using the socket,
// because CloseSock recycles the object under the write lock.
template <typename SOCK>
uint32_t CUdpManagerImp<SOCK>::Lookup(uint32_t id, SOCK** sock) {
  *sock = nullptr;
  if (!m_bStarted || !m_table) return WNET_FAILED;
  // One unsigned comparison covers both ends: id 0 wraps to 0xFFFFFFFF and is out of range, and
  // with 4 slots id 5 gives 4 and is refused too.
  if (id - 1 >= m_maxSocks) return WNET_OUT_OF_RANGE;
  *sock = m_table[id - 1];
  return *sock ? WNET_OK : WNET_FAILED;
}

template <typename SOCK>
SOCK* CUdpManagerImp<SOCK>::PeekSock(uint32_t id) {
  ReadGuard guard(m_tableLock);
  SOCK* sock;
  Lookup(id, &sock);
  return sock;
}

template <typename SOCK>
uint32_t CUdpManagerImp<SOCK>::CreateSock(uint32_t ip, uint16_t port, bool asyncSend, const WBASE_NOTIFY* notify,
                                          uint64_t userValue) {
  ++m_creating;
  // Lowers the count on every return path; a missed decrement would leave Stop waiting forever.
  struct Leave {
    std::atomic<uint32_t>& count;
    ~Leave() { --count; }
  } leave{m_creating};
  if (!m_bStarted) {
    WNET_LOG(kNetLogInfo, "Created udp sock failed,udp manager uninitialized.\n");
    return 0;
  }
  WNET_LOG(kNetLogInfo, "Starting create udp sock.\n");
  uint32_t id = 0;
  SOCK* sock = AllocSock();
  if (sock) {
    // Pacing is decided here, once per socket, so a later switch affects only sockets created
    // after it.
    sock->Attach(&m_packPool, m_bPaced ? &m_pacer : nullptr);
    // Binding happens before the table lock is taken, so calls on other sockets are not held up by
    // it. Nobody else can find the socket yet, as its id is not in the table.
    if (sock->Create(ip, port, asyncSend, notify, userValue) == WNET_OK) {
      WriteGuard guard(m_tableLock);
      if (m_table) {
        id = sock->GetSockId();
        ++m_openSocks;
        AddSock(sock);
        m_table[id - 1] = sock;
      }
    }
  }
  if (id == 0) {
    WNET_LOG(kNetLogInfo, "Created udp sock failed, bindip = %d, bindport = %d.\n", int(ip), int(port));
    if (sock) ReturnSock(sock);
  }
  WNET_LOG(kNetLogInfo, "Created udp sock %d, bindip = %d, bindport = %d.\n", int(id), int(ip), int(port));
  return id;
}

template <typename SOCK>
uint32_t CUdpManagerImp<SOCK>::CloseSock(uint32_t id) {
  if (!m_bStarted) return WNET_FAILED;
  WriteGuard guard(m_tableLock);
  SOCK* sock;
  const uint32_t found = Lookup(id, &sock);
  if (found != WNET_OK) return found;
  RemoveSock(sock);
  // This frees the id while the slot still points at the socket. A concurrent create may reserve
  // that id at once, but it needs the write lock to fill the slot, so clearing the slot below
  // cannot wipe out its entry.
  ReturnSock(sock);
  m_table[id - 1] = nullptr;
  --m_openSocks;
  return WNET_OK;
}

template <typename SOCK>
WNET_EVENT* CUdpManagerImp<SOCK>::PopupMsg(uint32_t id, uint32_t wait) {
  // Under the read lock: a pop never meets the close of the socket, so the events of a
  // closed and reused socket object cannot reach the wrong owner.
  ReadGuard guard(m_tableLock);
  SOCK* sock;
  if (Lookup(id, &sock) != WNET_OK) return nullptr;
  WNET_EVENT* event = sock->PopMsg(wait);
  // Received traffic is counted when the owner pops the data, not when it arrives; other event
  // types are left out.
  if (event && event->nEventType == WNET_EVENT_UDP_RECV) {
    m_traffic.CountReceived(event->dwDataLen);
  }
  return event;
}

template <typename SOCK>
uint32_t CUdpManagerImp<SOCK>::SendData(uint32_t id, const void* data, uint32_t length, uint32_t ip,
                                        uint16_t port) {
  m_traffic.CountSent(length);
  // The read guard lets sends on different sockets run side by side; the calls below that change a
  // socket ask for the write guard instead.
  return WithSock<ReadGuard>(id, [&](SOCK* sock) -> uint32_t { return sock->SendData(static_cast<const uint8_t*>(data), length, ip, port); });
}

template <typename SOCK>
uint32_t CUdpManagerImp<SOCK>::SetSockUserData(uint32_t id, uint64_t value) {
  return WithSock<WriteGuard>(id, [&](SOCK* sock) -> uint32_t { return sock->SetUserData(value); });
}

template <typename SOCK>
uint32_t CUdpManagerImp<SOCK>::GetSockOpt(uint32_t id, int32_t option, void* value, int32_t* length) {
  return WithSock<ReadGuard>(id, [&](SOCK* sock) -> uint32_t { return sock->GetSockOpt(option, value, length); });
}

template <typename SOCK>
uint32_t CUdpManagerImp<SOCK>::SetSockOpt(uint32_t id, int32_t option, const void* value, int32_t* length) {
  return WithSock<WriteGuard>(id, [&](SOCK* sock) -> uint32_t { return sock->SetSockOpt(option, value, length); });
}

template <typename SOCK>
uint32_t CUdpManagerImp<SOCK>::LeaveGroup(uint32_t id, uint32_t groupIp) {
  return WithSock<WriteGuard>(id, [&](SOCK* sock) -> uint32_t { return sock->LeaveGroup(groupIp); });
}

template <typename SOCK>
uint32_t CUdpManagerImp<SOCK>::JoinGroup(uint32_t id, uint32_t groupIp) {
  return WithSock<WriteGuard>(id, [&](SOCK* sock) -> uint32_t { return sock->JoinGroup(groupIp); });
}

template <typename SOCK>
uint32_t CUdpManagerImp<SOCK>::SetSockNotify(uint32_t id, const WBASE_NOTIFY* notify) {
  return WithSock<WriteGuard>(id, [&](SOCK* sock) -> uint32_t { return sock->SetNotify(notify); });
}

template <typename SOCK>
uint32_t CUdpManagerImp<SOCK>::SetPacedSend(bool paced, uint32_t bitrate) {
  // A bitrate of 0 is refused only when pacing is turned on; switching it off accepts any value.
  if (paced && bitrate == 0) return WNET_INVALID_ARG;
  m_bPaced = paced;
  m_pacer.setBitrate(paced, bitrate);
  return WNET_OK;
}

template <typename SOCK>
uint32_t CUdpManagerImp<SOCK>::GetStatistics(uint32_t* packetsSent, uint32_t* packetsRecv, uint32_t* bytesSent,
                                             uint32_t* bytesRecv) {
  return m_traffic.Get(packetsSent, packetsRecv, bytesSent, bytesRecv);
}

// Periodic sweep that calls OnClose on sockets found closed. They stay in the table, keeping their
// id, until the owner calls CloseSock, so a socket can be visited by more than one sweep.
template <typename SOCK>
int CUdpManagerImp<SOCK>::OnTimer(uint32_t id) {
  if (id != m_timerId) return 0;
  WriteGuard guard(m_tableLock);
  for (uint32_t i = 0; m_table && i < m_maxSocks; ++i) {
    SOCK* sock = m_table[i];
    if (sock && sock->IsClosed()) sock->OnClose();
  }
  return 0;
}

// The member templates are defined in this .cpp, so other sources can link only against the
// instantiation made here; a further socket type needs its own line.
template class CUdpManagerImp<CEventUdpSock>;

// Stop has to run here rather than in the base destructor, since it calls RemoveSock and
// DestroyWorkThreads, whose overrides are gone once this part of the object is destroyed.
CEventUdpManager::~CEventUdpManager() {
  Stop();
  m_pacedThreads.reset();
}

CSockWorkThread* CEventUdpManager::GetWorkThread(uint32_t index) {
  return index < m_workThreadCount ? &m_workThreads[index] : nullptr;
}

CEpolSendThread* CEventUdpManager::GetPacedThread(uint32_t index) {
  return m_pacedThreads && index < kPacedThreadCount ? &m_pacedThreads[index] : nullptr;
}

// Called under the table's write lock. The id alone fixes the place: the quotient of index and
// kSocksPerThread picks the work thread, the remainder its slot, so RemoveSock can find both again
// without a record.
void CEventUdpManager::AddSock(CEventUdpSock* sock) {
  const uint32_t index = sock->GetSockId() - 1;
  CSockWorkThread* thread = GetWorkThread(index / CSockWorkThread::kSocksPerThread);
  if (thread) {
    // Threads start with their first socket, so a large table that is mostly empty runs few of
    // them.
    if (!thread->IsRunning() && thread->StartWork() != 0) {
      WNET_LOG(kNetLogError, "ERROR:Start workthread failed, errno = %d.\n", 1);
    }
    sock->SetWaker(thread);
    thread->AttachSock(index % CSockWorkThread::kSocksPerThread, sock);
  }
  // The socket keeps the pacer it was created with; the thread goes with the pacer.
  if (sock->IsPaced()) {
    if (CEpolSendThread* paced = GetPacedThread(index % kPacedThreadCount)) {
      sock->SetPacedThread(paced);
      paced->AddSock(sock);
    }
  }
}

// Must run before Close and while the socket still has its id, from which the thread and slot are
// recomputed.
void CEventUdpManager::RemoveSock(CEventUdpSock* sock) {
  const uint32_t index = sock->GetSockId() - 1;
  if (CSockWorkThread* thread = GetWorkThread(index / CSockWorkThread::kSocksPerThread))
    thread->DetachSock(index % CSockWorkThread::kSocksPerThread, sock);
  // By the socket's own mark, whatever the pacing switch says now.
  if (CEpolSendThread* paced = sock->GetPacedThread()) {
    paced->RemoveSock(sock);
    sock->SetPacedThread(nullptr);
  }
  sock->SetWaker(nullptr);
}

uint32_t CEventUdpManager::CreateWorkThreads() {
  DestroyWorkThreads();
  // Rounds up, so a partly filled last thread is still counted: one socket more than two full
  // threads gives 3.
  const uint32_t count = (m_maxSocks + CSockWorkThread::kSocksPerThread - 1) / CSockWorkThread::kSocksPerThread;
  m_workThreads.reset(new (std::nothrow) CSockWorkThread[count]);
  if (!m_workThreads) return WNET_NO_MEMORY;
  m_workThreadCount = count;
  // The paced threads are made once and survive a Stop and Start; they are only stopped in
  // between. They all share the one pacer, so the bitrate is set in a single place.
  if (!m_pacedThreads) {
    m_pacedThreads.reset(new (std::nothrow) CEpolSendThread[kPacedThreadCount]);
    if (!m_pacedThreads) return WNET_NO_MEMORY;
    for (uint32_t i = 0; i < kPacedThreadCount; ++i) m_pacedThreads[i].SetPacer(&m_pacer);
  }
  return WNET_OK;
}

void CEventUdpManager::DestroyWorkThreads() {
  for (uint32_t i = 0; i < m_workThreadCount; ++i) m_workThreads[i].StopWork();
  m_workThreads.reset();
  m_workThreadCount = 0;
  for (uint32_t i = 0; m_pacedThreads && i < kPacedThreadCount; ++i) {
    if (m_pacedThreads[i].IsRunning()) m_pacedThreads[i].StopThread();
  }
}

std::unique_ptr<IUdpManager> CreateEventUdpManager() {
  return std::unique_ptr<IUdpManager>(new (std::nothrow) CEventUdpManager);
}

}  // namespace WNET_NETWORK
