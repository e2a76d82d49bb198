#include "gantrel/wnetwork/pacedsenderthread.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "gantrel/wnetwork/pacedSender.h"
#include "gantrel/wnetwork/udpsock.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace WNET_NETWORK {

CEpolSendThread::~CEpolSendThread() { StopThread(); }

void CEpolSendThread::AddSock(CUdpSock* sock) {
  if (!sock) return;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_socks.emplace(sock->GetSockId(), sock);
  }
  if (!IsRunning()) StartThread();
  Wake();
}

void CEpolSendThread::RemoveSock(CUdpSock* sock) {
  if (!sock) return;
  m_lock.Lock();
  m_socks.erase(sock->GetSockId());
  const bool last = m_socks.empty();
  m_lock.UnLock();
  if (last && IsRunning()) StopThread();
}

size_t CEpolSendThread::GetSockCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_socks.size();
}

void CEpolSendThread::Wake() {
  {
    std::lock_guard<std::mutex> guard(m_wakeMutex);
    m_woken = true;
  }
  m_wakeCond.notify_one();
}

void CEpolSendThread::SignalStop() {
  WThread::SignalStop();
  Wake();
}

void CEpolSendThread::Sleep(uint64_t waitUs) {
  std::unique_lock<std::mutex> lock(m_wakeMutex);
  auto ready = [&] { return m_woken || IsStopSignalled(); };
  if (waitUs == std::numeric_limits<uint64_t>::max()) {
    m_wakeCond.wait(lock, ready);
  } else {
    m_wakeCond.wait_for(lock, std::chrono::microseconds(waitUs), ready);
  }
  m_woken = false;
}

int CEpolSendThread::ThreadProcEx() {
  while (!IsStopSignalled()) {
    bool paced = false;
    bool blocked = false;
    {
      WBASELIB::WAutoLock guard(&m_lock);
      for (auto& [id, sock] : m_socks) {
        const int32_t state = sock->FlushSendQueue();
        paced |= state == CUdpSock::kDrainPaced;
        blocked |= state == CUdpSock::kDrainBlocked;
      }
    }
    uint64_t waitUs = std::numeric_limits<uint64_t>::max();
    if (blocked) waitUs = kBlockedRetryUs;
    if (paced && m_pacer) {
      // At least a little, so a hint of 0 that the budget then refuses cannot spin.
      waitUs = std::min(waitUs, std::max<uint64_t>(m_pacer->WaitHintUs(), 20));
    }
    Sleep(waitUs);
  }
  WNET_LOG(kNetLogInfo, "epoll send thread quited.\n");
  return 0;
}

}  // namespace WNET_NETWORK
