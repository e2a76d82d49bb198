#pragma once
// A paced send thread: drains the send queues of the UDP sockets registered with it,
// each datagram asking the shared budget (PacedSender) first. Between rounds it sleeps
// until the budget allows the next datagram, or, with nothing queued, until a socket
// queues one (Wake); it never polls an idle queue.
//
// Threads: the UDP manager calls AddSock/RemoveSock (under its table lock); sockets
// call Wake from any thread; the thread itself drains. m_lock guards m_socks and is
// held for a whole drain round, so RemoveSock returns only when no drain of the socket
// is running. m_wakeMutex guards m_woken.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "base/WLock.h"
#include "base/WThread.h"

class PacedSender;

namespace WNET_NETWORK {

class CUdpSock;

class CEpolSendThread : public WBASELIB::WThread {
 public:
  // Longest sleep while the system would not take a datagram.
  static constexpr uint64_t kBlockedRetryUs = 1000;

  CEpolSendThread() = default;
  ~CEpolSendThread() override;

  void SetPacer(PacedSender* pacer) { m_pacer = pacer; }
  void AddSock(CUdpSock* sock);
  // Stops the thread when its last socket leaves.
  void RemoveSock(CUdpSock* sock);
  // A datagram was queued: drain now (or when the budget allows).
  void Wake();

  void SignalStop() override;
  int ThreadProcEx() override;

  size_t GetSockCount();

 private:
  // Sleeps at most waitUs (forever for UINT64_MAX) unless woken or stopped.
  void Sleep(uint64_t waitUs);

  WBASELIB::WLock m_lock;
  std::unordered_map<uint32_t, CUdpSock*> m_socks;
  PacedSender* m_pacer = nullptr;

  std::mutex m_wakeMutex;
  std::condition_variable m_wakeCond;
  bool m_woken = false;
};

}  // namespace WNET_NETWORK
