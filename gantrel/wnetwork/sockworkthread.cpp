#include "gantrel/wnetwork/sockworkthread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/ipaddr.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace WNET_NETWORK {

namespace {
// Every change that makes a socket wait for more (a descriptor, queued data, reading
// resumed, room in its event queue) wakes the thread, and every round asks every socket
// afresh; this only bounds the cost of a change that was not announced, and lets an
// idle thread sleep.
constexpr int kBackstopWaitMs = 60000;

// Readiness the thread waits for. A paused socket (watch bit only) and a socket that
// asks for nothing are left out, so they cannot make poll return at once every round.
short WantedFor(uint32_t events) {
  short want = 0;
  if (events & (WSOCK_EVENT_READ | WSOCK_EVENT_ACCEPT)) want |= POLLIN;
  if (events & (WSOCK_EVENT_WRITE | WSOCK_EVENT_CONNECT)) want |= POLLOUT;
  return want;
}
}  // namespace

CWakeEvent::CWakeEvent() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CWakeEvent::~CWakeEvent() {
  if (m_fd >= 0) close(m_fd);
}

void CWakeEvent::Signal() {
  if (m_fd < 0 || m_pending.exchange(true)) return;
  const uint64_t one = 1;
  ssize_t rc;
  do {
    rc = write(m_fd, &one, sizeof one);
  } while (rc < 0 && errno == EINTR);
}

void CWakeEvent::Drain() {
  uint64_t count;
  while (m_fd >= 0 && read(m_fd, &count, sizeof count) > 0) {
  }
  // After the read: a Signal that found the mark still set is seen through this exchange,
  // and one after it writes again. Cleared before the read, a Signal in between would
  // have its write read here and leave the mark set with nothing to wake on.
  m_pending.exchange(false);
}

CSockWorkThread::CSockWorkThread() = default;

CSockWorkThread::~CSockWorkThread() { StopWork(); }

uint32_t CSockWorkThread::AttachSock(uint32_t slot, IWSock* sock) {
  if (!sock || slot >= kSocksPerThread) return WNET_INVALID_ARG;
  {
    WBASELIB::WAutoLock guard(&m_listLock);
    // A socket still waiting for its descriptor (a proxy handshake) makes that one
    // non-blocking itself when it comes.
    const int fd = sock->GetSocket();
    if (fd < 0 || WBASELIB::SetSocketNonBlocking(fd, true) == 1) m_socks.push_back(sock);
  }
  Wake();
  return 1;
}

uint32_t CSockWorkThread::DetachSock(uint32_t slot, IWSock* sock) {
  if (!sock || slot >= kSocksPerThread) return WNET_INVALID_ARG;
  {
    WBASELIB::WAutoLock guard(&m_listLock);
    RemoveLocked(sock);
  }
  Wake();  // stop waiting on its descriptor
  return 1;
}

void CSockWorkThread::RemoveLocked(IWSock* sock) { std::erase(m_socks, sock); }

uint32_t CSockWorkThread::StartWork() {
  if (StartThread() != 0) return 0;
  StopWork();
  return 1;
}

uint32_t CSockWorkThread::StopWork() {
  if (IsRunning()) {
    SignalStop();
    Wake();
    StopThread();
  }
  WBASELIB::WAutoLock guard(&m_listLock);
  m_socks.clear();
  return 0;
}

void CSockWorkThread::Wake() { m_wake.Signal(); }

size_t CSockWorkThread::GetSockCount() {
  WBASELIB::WAutoLock guard(&m_listLock);
  return m_socks.size();
}

int CSockWorkThread::ThreadProcEx() {
  const int tid = int(gettid());
  WNET_LOG(kNetLogInfo, "Sock work thread %d running.\n", tid);
  std::vector<pollfd> fds;
  std::vector<IWSock*> socks;
  while (!IsStopSignalled()) {
    fds.clear();
    socks.clear();
    fds.push_back(pollfd{m_wake.Fd(), POLLIN, 0});
    socks.push_back(nullptr);
    {
      WBASELIB::WAutoLock guard(&m_listLock);
      for (IWSock* sock : m_socks) {
        const int fd = sock->GetSocket();
        if (fd < 0) continue;
        const short want = WantedFor(sock->GetEvents());
        if (!want) continue;
        fds.push_back(pollfd{fd, want, 0});
        socks.push_back(sock);
      }
    }
    const int ready = poll(fds.data(), fds.size(), kBackstopWaitMs);
    if (IsStopSignalled()) break;
    if (ready <= 0) continue;
    if (fds[0].revents & POLLIN) m_wake.Drain();
    Dispatch(fds, socks);
  }
  WNET_LOG(kNetLogInfo, "Sock work thread %d exit.\n", tid);
  return 0;
}

void CSockWorkThread::Dispatch(const std::vector<pollfd>& fds, const std::vector<IWSock*>& socks) {
  WBASELIB::WAutoLock guard(&m_listLock);
  for (size_t i = 1; i < fds.size(); ++i) {
    const short revents = fds[i].revents;
    if (!revents || (revents & POLLNVAL)) continue;
    IWSock* sock = socks[i];
    // Removed (or removed and attached again with another descriptor) since the wait.
    if (std::find(m_socks.begin(), m_socks.end(), sock) == m_socks.end()) continue;
    if (sock->GetSocket() != fds[i].fd) continue;
    const uint32_t events = sock->GetEvents();
    const bool readable = (fds[i].events & POLLIN) && (revents & (POLLIN | POLLHUP | POLLERR));
    const bool writable = (fds[i].events & POLLOUT) && (revents & (POLLOUT | POLLHUP | POLLERR));
    bool failed = false;
    if (readable) {
      if ((events & WSOCK_EVENT_ACCEPT) && sock->OnAccept() < 0) failed = true;
      if ((events & WSOCK_EVENT_READ) && sock->OnRead() < 0) failed = true;
    }
    if (writable) {
      if (events & WSOCK_EVENT_CONNECT) {
        if (sock->OnConnect() < 0) failed = true;
      } else if ((events & WSOCK_EVENT_WRITE) && sock->OnWrite() < 0) {
        failed = true;
      }
    }
    if ((revents & POLLERR) && (events & WSOCK_EVENT_CONNECT)) failed = true;
    if (failed) {
      sock->OnClose();
      RemoveLocked(sock);
    }
  }
}

}  // namespace WNET_NETWORK
