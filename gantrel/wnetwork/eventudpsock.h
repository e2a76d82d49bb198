#pragma once
// The UDP socket the manager pools: CUdpSock with the receive loop for a poll work
// thread and the three ways of draining the send queue: on the sender's (and the work)
// thread, on the socket's own send thread (asynchronous-send flag, no pacer), or on a
// paced send thread (created while pacing was on). Every drain takes what the queue
// (and the budget) holds, up to kSendBatch datagrams, and writes them in one sendmmsg.
//
// Threads and locks as in CUdpSock, and m_drainLock (outermost) around each drain; the
// WThread base is the socket's own send thread, running from Create to Close for an
// asynchronous socket without a pacer. m_bIdle and m_bBlocked are atomic: written by the
// send thread, read by senders and the work thread.
#include <atomic>

#include "base/WThread.h"
#include "gantrel/wnetwork/udpsock.h"

namespace WNET_NETWORK {

class CEventUdpSock : public CUdpSock, public WBASELIB::WThread {
 public:
  static constexpr uint32_t kMsgSend = 200;
  static constexpr uint32_t kMsgWaitMs = 50;

  CEventUdpSock() = default;
  ~CEventUdpSock() override;

  int32_t FlushSendQueue() override;
  void CheckRecv() override;
  void StopSendThread() override;
  void StartSendThread() override;
  int32_t InternalOnRead() override { return RecvData(); }
  int32_t InternalOnWrite() override { return TriggerSend(); }
  int32_t TriggerSend() override;
  // 0, or -1 when the socket broke (no receive buffer, or a harmful receive error).
  int32_t RecvData() override;

  int ThreadProcEx() override;

 protected:
  bool WaitsForWritable() override;

 private:
  // Queued datagrams taken and written per system call (sendmmsg).
  static constexpr int kSendBatch = 32;
  // Why the first datagram offered to WritePackets was not written.
  static constexpr int kWriteNotNow = 1;   // the system would not take it now
  static constexpr int kWriteDropped = 2;  // refused for good (counted and reported)
  // Writes the datagrams in order in one call; answers how many the system took (a
  // prefix). 0 when it took none, with the first one's fate in *refusal.
  int WritePackets(CUdpPacket* const* packets, int count, int* refusal);
  void CountFailure(int error, const CUdpPacket* packet, bool dropped);
  // Under m_recvLock: releases every unused receive buffer but one.
  void KeepOneRecvBuffer();

  uint32_t m_recvAhead = 1;  // buffers the next read prepares; guarded by m_recvLock
  WBASELIB::WLock m_drainLock;  // held by the one drain running; outside m_sendLock
  std::atomic<bool> m_bIdle{true};
  std::atomic<bool> m_bBlocked{false};
};

}  // namespace WNET_NETWORK
