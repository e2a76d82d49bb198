/*
 * Runs one thread that accepts TCP connections for a table of listen sockets and announces a
 * connection to its owner only after the connection has reported received data. AcceptAll hands a
 * new descriptor to the callback, which answers with a socket id, and keeps a record in m_pending.
 * The accepted socket then reports through OnManagerNotify into the thread's message queue, and
 * OnAcceptReady turns the record into an event in the listen slot's queue, where PopupMsg fetches
 * it. Connections that close early, time out or lose their listen socket are turned down with
 * OnAcceptResult(false). m_lock guards the slots and both maps, and is held during every callback
 * and owner notification.
 */
#include "gantrel/wnetwork/listenmanager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "base/WClock.h"
#include "base/ipaddr.h"
#include "gantrel/wnetwork/globalconfig.h"
#include "platform/clock.h"

namespace WNET_NETWORK {

namespace {
// Longest wait of the accept loop: bounds how late the time-out check sees a clock that
// moved (the test hook) while the thread waited. Messages and new slots wake it at once.
constexpr int kMaxWaitMs = 100;
// Ceiling for the wait while platform::ClockWaitSliceMs() is positive.
constexpr int kHookedWaitMs = 20;
}  // namespace

// AcceptAll copies this notify record into every accepted connection. nUserData carries the
// object, which the static callback needs to find its way back.
CListenManager::CListenManager() {
  m_managerNotify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  m_managerNotify.pCallback = &CListenManager::OnManagerNotify;
  m_managerNotify.nMessage = kAcceptMessage;
  m_managerNotify.nUserData = reinterpret_cast<uint64_t>(this);
}

CListenManager::~CListenManager() { Stop(); }

// Accepting sockets report here: the message goes to this thread's queue and the wait
// is cut short, so first data is announced without waiting for a time slice.
int CListenManager::OnManagerNotify(uint32_t message, uint64_t param1, uint64_t param2, uint32_t, uint64_t user,
                                    const WBASE_NOTIFY*) {
  auto* self = reinterpret_cast<CListenManager*>(user);
  if (!self) return 0;
  // param1 is the event type and param2 the socket id; the type travels in the pointer field and
  // HandleMessages casts it back. Posting comes before the signal so that the woken thread finds
  // the message.
  const int posted = self->PostMessage(message, reinterpret_cast<void*>(param1), param2);
  self->m_wake.Signal();
  return posted;
}

uint32_t CListenManager::Start(IListenCallback* callback) {
  if (!callback) return WNET_INVALID_ARG;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    // Set before the thread starts, because the thread's methods use the callback without a null
    // test.
    m_callback = callback;
    if (!m_slots) m_slots.reset(new (std::nothrow) ListenSlot[kSlotCount]);
    if (!m_slots) return WNET_NO_MEMORY;
  }
  return StartThread() != 0 ? WNET_OK : WNET_FAILED;
}

void CListenManager::Stop() {
  // The thread has to be gone before the slots are freed. m_lock is not held here: the thread
  // takes it on every pass, so waiting for it with the lock held could deadlock. The signal ends a
  // poll in progress.
  if (IsRunning()) {
    SignalStop();
    m_wake.Signal();
    StopThread();
  }
  WBASELIB::WAutoLock guard(&m_lock);
  if (!m_slots) return;
  for (uint32_t id = 1; id <= kSlotCount; ++id) {
    if (UsedSlot(id)) CloseListen(id);
  }
  m_slots.reset();
  // Turns down whatever pending records the slots closed above did not claim. After that, a second
  // Stop returns at the null slot table.
  for (const auto& [sockId, record] : m_pending) m_callback->OnAcceptResult(sockId, false);
  m_pending.clear();
  m_announced.clear();
}

// Ids start at 1 so that 0 can mean failure: id 1 is m_slots[0]. A descriptor of 0 or more marks a
// slot as in use. The caller holds m_lock for as long as it uses the pointer.
CListenManager::ListenSlot* CListenManager::UsedSlot(uint32_t listenId) {
  if (!m_slots || listenId < 1 || listenId > kSlotCount) return nullptr;
  ListenSlot* slot = &m_slots[listenId - 1];
  return slot->nSock >= 0 ? slot : nullptr;
}

uint32_t CListenManager::AddListen(uint32_t ip, uint16_t port, const WBASE_NOTIFY* owner) {
  if (port == 0 || !owner) return 0;
  WBASELIB::WAutoLock guard(&m_lock);
  if (!m_slots) return 0;
  const std::string text = IPv4Text(ip);
  WNET_LOG(kNetLogInfo, "AddListen,local ip = %s,port = %d.\n", text.c_str(), int(port));
  // Takes the lowest free slot. With indexes 0 and 1 in use and 2 free, the new listen id is 3.
  uint32_t index = 0;
  while (index < kSlotCount && m_slots[index].nSock >= 0) ++index;
  if (index == kSlotCount) return 0;

  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    WNET_LOG(kNetLogInfo, "AddListen Failed,local ip = %s,port = %d,socket failed,error = %d.\n", text.c_str(),
             int(port), errno);
    return 0;
  }
  const int on = 1;
  // Allows binding the port again while connections of an earlier listener still linger in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The address is already in network order; the port is in host order and needs htons.
  addr.sin_addr.s_addr = ip;
  addr.sin_port = htons(port);
  const char* failedStep = nullptr;
  // errno is saved right after the failing step, since later calls such as close may overwrite it.
  int error = 0;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    failedStep = "bind";
    error = errno;
  } else if (listen(fd, kBacklog) != 0) {
    failedStep = "listen";
    error = errno;
  } else if (WBASELIB::SetSocketNonBlocking(fd, true) != 1) {
    failedStep = "ioctlsocket";
    error = errno;
  }
  if (failedStep) {
    WNET_LOG(kNetLogInfo, "AddListen Failed,local ip = %s,port = %d,%s failed,error = %d.\n", text.c_str(), int(port),
             failedStep, error);
    close(fd);
    return 0;
  }

  ListenSlot& slot = m_slots[index];
  slot.nSock = fd;
  slot.dwIP = ip;
  slot.wPort = port;
  slot.notify = *owner;
  // CloseListen leaves the queue stopped, so a reused slot has to open it again.
  slot.queue.ClearStop();
  slot.dwAcceptTimeout = kDefaultAcceptTimeout;
  // The sweep interval only shrinks here, so it is never longer than the shortest time-out set so
  // far.
  m_checkInterval = std::min(m_checkInterval, kDefaultAcceptTimeout);
  WNET_LOG(kNetLogInfo, "AddListen Success,local ip = %s,port = %d,socket = %d.\n", text.c_str(), int(port), fd);
  // The thread may be in poll with a descriptor set that lacks this socket; waking it makes it
  // build a new one.
  m_wake.Signal();
  return index + 1;
}

uint32_t CListenManager::RemoveListen(uint32_t listenId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!UsedSlot(listenId)) return WNET_FAILED;
  CloseListen(listenId);
  return WNET_OK;
}

// The caller holds m_lock and has checked that the slot is in use. Everything that hangs on the
// listen socket goes with it: pending connections, announcements and events not yet fetched.
void CListenManager::CloseListen(uint32_t listenId) {
  ListenSlot& slot = m_slots[listenId - 1];
  // On Linux shutdown wakes a poll waiting on this descriptor, which close alone does not. The
  // accept thread then sees that the slot no longer holds the descriptor and skips it.
  shutdown(slot.nSock, SHUT_RDWR);
  close(slot.nSock);
  slot.nSock = -1;
  slot.dwIP = 0;
  slot.wPort = 0;
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    if (it->second.dwListenID != listenId) {
      ++it;
      continue;
    }
    m_callback->OnAcceptResult(it->first, false);
    it = m_pending.erase(it);
  }
  // Without its entry, a connection announced by this slot that closes later is reported through
  // OnAcceptResult instead of to the former owner.
  std::erase_if(m_announced, [listenId](const auto& entry) { return entry.second.dwListenID == listenId; });
  while (WNET_EVENT* event = slot.queue.PopMsg(0, nullptr)) {
    // The owner can no longer fetch this event and so would never learn the socket id; the
    // connection is turned down.
    if (event->nEventType == WNET_EVENT_TCP_ACCEPTED) m_callback->OnAcceptResult(event->dwSockID, false);
    CGlobalConfig::FreeEvent(event);
  }
  slot.queue.SetStop();
}

uint32_t CListenManager::SetSockNotify(uint32_t listenId, const WBASE_NOTIFY* notify) {
  WBASELIB::WAutoLock guard(&m_lock);
  ListenSlot* slot = UsedSlot(listenId);
  if (!slot || !notify) return WNET_FAILED;
  // Takes effect for the next notification of this slot. Records already pending keep the copy of
  // the old one in ownerNotify.
  slot->notify = *notify;
  return WNET_OK;
}

WNET_EVENT* CListenManager::PopupMsg(uint32_t listenId, uint32_t) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!m_slots || listenId < 1 || listenId > kSlotCount) return nullptr;
  ListenSlot& slot = m_slots[listenId - 1];
  // Has to be read before the pop, which itself makes the room. The accept thread leaves full
  // slots out of its poll set, so only the change from full to not full needs a wake-up.
  const bool wasFull = slot.queue.IsFull();
  WNET_EVENT* event = slot.queue.PopMsg(0, nullptr);
  // A full slot is not waited on; room in its queue lets accepting go on.
  if (event && wasFull) m_wake.Signal();
  return event;
}

uint32_t CListenManager::GetSockOpt(uint32_t listenId, uint32_t option, uint32_t* value, uint32_t* length) {
  WBASELIB::WAutoLock guard(&m_lock);
  ListenSlot* slot = UsedSlot(listenId);
  if (!slot || option != WNET_OPT_ACCEPT_TIMEOUT || !value || !length || *length != 4) return WNET_FAILED;
  *value = slot->dwAcceptTimeout;
  return WNET_OK;
}

uint32_t CListenManager::SetSockOpt(uint32_t listenId, uint32_t option, const uint32_t* value, uint32_t* length) {
  WBASELIB::WAutoLock guard(&m_lock);
  ListenSlot* slot = UsedSlot(listenId);
  if (!slot || option != WNET_OPT_ACCEPT_TIMEOUT || !value || !length || *length != 4) return WNET_FAILED;
  // Applies to connections accepted from now on; pending ones keep the time-out copied into their
  // record. A 2000 lowers a check interval of 5000 to 2000, and a later 8000 leaves it at 2000.
  slot->dwAcceptTimeout = *value;
  m_checkInterval = std::min(m_checkInterval, *value);
  m_wake.Signal();
  return WNET_OK;
}

size_t CListenManager::GetPendingCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_pending.size();
}

// Milliseconds until the next time-out sweep, capped. With an interval of 250, 200 elapsed gives
// 50, 20 elapsed gives 230 cut to 100, and 300 elapsed gives 0. Testing elapsed >= interval first
// keeps the unsigned subtraction from wrapping.
int CListenManager::NextWaitMs(uint32_t lastCheck) {
  uint32_t interval;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    interval = m_checkInterval;
  }
  const uint32_t elapsed = WBASELIB::WGetTickCount() - lastCheck;
  int wait = elapsed >= interval ? 0 : int(std::min<uint32_t>(interval - elapsed, kMaxWaitMs));
  if (platform::ClockWaitSliceMs() > 0) wait = std::min(wait, kHookedWaitMs);
  return wait;
}

int CListenManager::ThreadProcEx() {
  uint32_t lastCheck = WBASELIB::WGetTickCount();
  std::vector<pollfd> fds;
  std::vector<uint32_t> ids;
  while (!IsStopSignalled()) {
    // Entry 0 is the wake-up descriptor. ids runs parallel to fds, and its 0 there is a filler
    // that matches no listen id.
    fds.assign(1, pollfd{m_wake.Fd(), POLLIN, 0});
    ids.assign(1, 0);
    {
      // The lock covers only the building of the set. It is free during poll, so other threads can
      // add, remove and pop meanwhile.
      WBASELIB::WAutoLock guard(&m_lock);
      for (uint32_t id = 1; id <= kSlotCount; ++id) {
        ListenSlot* slot = UsedSlot(id);
        // A slot whose queue is full waits for its owner to drain it (PopupMsg wakes us).
        if (!slot || slot->queue.IsFull()) continue;
        fds.push_back(pollfd{slot->nSock, POLLIN, 0});
        ids.push_back(id);
      }
    }
    const int ready = poll(fds.data(), fds.size(), NextWaitMs(lastCheck));
    if (IsStopSignalled()) break;
    if (ready > 0) {
      if (fds[0].revents) m_wake.Drain();
      WBASELIB::WAutoLock guard(&m_lock);
      for (size_t i = 1; i < fds.size(); ++i) {
        // Errors and hang-ups go to AcceptAll as well; the accept call then fails and its result
        // decides whether the owner hears of it.
        if (!(fds[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
        ListenSlot* slot = UsedSlot(ids[i]);
        // The slot may have been closed, or closed and reused, while poll waited; results for a
        // descriptor it no longer holds are dropped.
        if (!slot || slot->nSock != fds[i].fd) continue;
        if (!AcceptAll(ids[i])) OnListenError(ids[i]);
      }
    }
    // Called without m_lock, since the handlers take it. Running on the accepting thread matters:
    // a message posted while OnAcceptSock is still busy is handled only after AcceptAll has stored
    // the pending record.
    HandleMessages();
    uint32_t interval;
    {
      // Read again because SetSockOpt or AddListen may have shortened the interval during the
      // wait.
      WBASELIB::WAutoLock guard(&m_lock);
      interval = m_checkInterval;
    }
    if (WBASELIB::WGetTickCount() - lastCheck >= interval) {
      CheckAcceptTimeout();
      lastCheck = WBASELIB::WGetTickCount();
    }
  }
  return 0;
}

void CListenManager::HandleMessages() {
  WBASE_MSG msg;
  // Empties the whole queue, as one drained wake-up can stand for several posted messages.
  while (PeekMessage(&msg)) {
    if (msg.type != kAcceptMessage) continue;
    const uint32_t type = uint32_t(reinterpret_cast<uintptr_t>(msg.data));
    const uint32_t sockId = uint32_t(msg.value);
    if (type == WNET_EVENT_TCP_RECV)
      OnAcceptReady(sockId);
    else if (type == WNET_EVENT_TCP_CLOSED)
      OnAcceptClosed(sockId);
  }
}

// Accepts until the system has no more, with m_lock held by the caller. False means that accept
// failed for another reason than having nothing to accept; a full queue counts as true.
bool CListenManager::AcceptAll(uint32_t listenId) {
  ListenSlot& slot = m_slots[listenId - 1];
  // Nothing is accepted, so connections wait in the system's backlog, and the owner is reminded to
  // drain its queue.
  if (slot.queue.IsFull()) {
    WNET_LOG(kNetLogInfo, "Accept MsgQueue IsFull().\n");
    WNET_Notify(listenId, WNET_EVENT_TCP_ACCEPTED, &slot.notify);
    return true;
  }
  // Filled once for the batch: connections taken in one call share the accept time, time-out and
  // notify records, and only the descriptor and remote address change in the loop.
  AcceptedSock record;
  record.ownerNotify = slot.notify;
  record.dwLocalIP = slot.dwIP;
  record.wLocalPort = slot.wPort;
  record.dwAcceptTime = WBASELIB::WGetTickCount();
  record.dwAcceptTimeout = slot.dwAcceptTimeout;
  record.managerNotify = m_managerNotify;
  record.dwListenID = listenId;
  for (;;) {
    sockaddr_in remote{};
    socklen_t len = sizeof remote;
    const int fd = accept4(slot.nSock, reinterpret_cast<sockaddr*>(&remote), &len, SOCK_CLOEXEC);
    if (fd < 0) {
      // An interrupted call is retried; would-block is the normal end of the loop.
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    record.nSock = fd;
    record.dwRemoteIP = remote.sin_addr.s_addr;
    record.wRemotePort = ntohs(remote.sin_port);
    const std::string text = IPv4Text(record.dwRemoteIP);
    const uint32_t sockId = m_callback->OnAcceptSock(&record);
    // With id 0 the descriptor was not taken over, so it is closed here and the loop goes on with
    // the next connection.
    if (sockId == 0) {
      WNET_LOG(kNetLogInfo, "CreateSock sock failed,remoteip = %s,remoteport = %d.\n", text.c_str(),
               int(record.wRemotePort));
      close(fd);
      continue;
    }
    const int on = 1;
    // Turns off Nagle's algorithm, so small writes are not held back waiting for acknowledgements.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    WNET_LOG(kNetLogInfo, "Start accept sock %d,remoteip = %s,remoteport = %d.\n", int(sockId), text.c_str(),
             int(record.wRemotePort));
    m_pending[sockId] = record;
    // Ids come back with their pooled sockets: an announcement left by an earlier
    // connection with this id must not stand in for the new one.
    m_announced.erase(sockId);
  }
}

// Queues a failure event carrying the listen id in dwSockID, then notifies the owner. With a full
// queue or no event to be had, the owner is not told.
void CListenManager::OnListenError(uint32_t listenId) {
  ListenSlot& slot = m_slots[listenId - 1];
  if (slot.queue.IsFull()) return;
  WNET_EVENT* event = CGlobalConfig::AllocEvent();
  if (!event) return;
  event->nEventType = WNET_EVENT_LISTEN_FAILED;
  event->dwSockID = listenId;
  event->dwLocalIP = slot.dwIP;
  event->wLocalPort = slot.wPort;
  // A refused push leaves the event with the caller, who has to free it.
  if (!slot.queue.PushMsg(event, nullptr)) {
    CGlobalConfig::FreeEvent(event);
    return;
  }
  WNET_Notify(listenId, WNET_EVENT_LISTEN_FAILED, &slot.notify);
}

void CListenManager::OnAcceptReady(uint32_t sockId) {
  WBASELIB::WAutoLock guard(&m_lock);
  auto it = m_pending.find(sockId);
  // The record can be gone before its message is handled, for example after a time-out or the
  // removal of the listen socket.
  if (it == m_pending.end()) {
    WNET_LOG(kNetLogInfo, "Not found accept sock %d.\n", int(sockId));
    return;
  }
  // Copied because the erase ends the life of the map entry, while its fields are still needed for
  // the event and the logs.
  const AcceptedSock record = it->second;
  m_pending.erase(it);
  const std::string text = IPv4Text(record.dwRemoteIP);
  ListenSlot* slot = UsedSlot(record.dwListenID);
  WNET_EVENT* event = slot ? CGlobalConfig::AllocEvent() : nullptr;
  if (!event) {
    // The listen socket is gone, or no event can be had to announce the connection.
    m_callback->OnAcceptResult(sockId, false);
    WNET_LOG(kNetLogInfo, "Accept sock %d failed,remoteip = %s,remoteport = %d.\n", int(sockId), text.c_str(),
             int(record.wRemotePort));
    return;
  }
  event->nEventType = WNET_EVENT_TCP_ACCEPTED;
  event->dwSockID = sockId;
  event->dwRemoteIP = record.dwRemoteIP;
  event->wRemotePort = record.wRemotePort;
  event->dwLocalIP = record.dwLocalIP;
  event->wLocalPort = record.wLocalPort;
  if (!slot->queue.PushMsg(event, nullptr)) {
    // Unannounced, its owner would never learn its id: the connection ends now.
    CGlobalConfig::FreeEvent(event);
    WNET_LOG(kNetLogInfo, "Accept MsgQueue IsFull().\n");
    m_callback->OnAcceptResult(sockId, false);
    WNET_LOG(kNetLogInfo, "Accept sock %d failed,remoteip = %s,remoteport = %d.\n", int(sockId), text.c_str(),
             int(record.wRemotePort));
    return;
  }
  // The event is queued before the notification, so an owner that reacts at once finds it. The
  // result is remembered for OnAcceptClosed, which tells the owner of a close only if this notice
  // went through.
  const bool announced = WNET_Notify(record.dwListenID, WNET_EVENT_TCP_ACCEPTED, &slot->notify);
  m_announced[sockId] = Announcement{announced, record.dwListenID};
  m_callback->OnAcceptResult(sockId, true);
  WNET_LOG(kNetLogInfo, "Accept sock %d successed,remoteip = %s,remoteport = %d.\n", int(sockId), text.c_str(),
           int(record.wRemotePort));
}

// An owner that was notified of the connection gets WNET_EVENT_TCP_CLOSED with the socket id, and
// OnAcceptResult is not called. A connection that was never announced, or whose notice failed, is
// turned down through OnAcceptResult(false).
void CListenManager::OnAcceptClosed(uint32_t sockId) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_pending.erase(sockId);
  auto it = m_announced.find(sockId);
  if (it != m_announced.end() && it->second.bAnnounced) {
    ListenSlot* slot = UsedSlot(it->second.dwListenID);
    if (slot && WNET_Notify(sockId, WNET_EVENT_TCP_CLOSED, &slot->notify)) m_announced.erase(it);
    return;
  }
  if (it != m_announced.end()) m_announced.erase(it);
  m_callback->OnAcceptResult(sockId, false);
}

void CListenManager::CheckAcceptTimeout() {
  WBASELIB::WAutoLock guard(&m_lock);
  const uint32_t now = WBASELIB::WGetTickCount();
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    const AcceptedSock& record = it->second;
    // The unsigned difference stays right when the tick count wraps: accepted at 0xFFFFFF00 and
    // checked at 0x100 gives 512 ms. With a time-out of 5000, an age of 4999 stays and 5000 is
    // dropped.
    if (now - record.dwAcceptTime < record.dwAcceptTimeout) {
      ++it;
      continue;
    }
    m_callback->OnAcceptResult(it->first, false);
    WNET_LOG(kNetLogInfo, "Accept item timeout,sock = %d,sockid = %d,destip = %s,destport = %d.\n", record.nSock,
             int(it->first), IPv4Text(record.dwRemoteIP).c_str(), int(record.wRemotePort));
    // Comes last because record refers into this entry and the log above still reads it.
    it = m_pending.erase(it);
  }
}

}  // namespace WNET_NETWORK
