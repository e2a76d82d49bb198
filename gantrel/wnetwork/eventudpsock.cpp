#include "gantrel/wnetwork/eventudpsock.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "base/WClock.h"
#include "gantrel/wnetwork/globalconfig.h"
#include "gantrel/wnetwork/pacedSender.h"
#include "gantrel/wnetwork/pacedsenderthread.h"

namespace WNET_NETWORK {

namespace {

// Errors after which the same datagram may go later: the system is short of room.
bool IsTransient(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS || error == ENOMEM;
}

// Receive errors that leave the socket usable.
bool IsHarmlessRecvError(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == ENETRESET || error == ECONNRESET ||
         error == EMSGSIZE || error == ECONNREFUSED;
}

}  // namespace

CEventUdpSock::~CEventUdpSock() {
  Close();
  StopThread();
}

void CEventUdpSock::StartSendThread() {
  if (!m_bAsyncSend || m_pacer.load()) return;
  m_bBlocked = false;
  m_bIdle = true;
  StartThread();
}

void CEventUdpSock::StopSendThread() {
  if (IsRunning()) StopThread();
}

bool CEventUdpSock::WaitsForWritable() {
  // A paced socket is drained on its budget's schedule, not on writability; an
  // asynchronous one only needs the work thread when its send thread was refused.
  if (m_pacer.load()) return false;
  if (m_bAsyncSend) return m_bBlocked.load();
  return m_queuedBytes.load() > 0;
}

int32_t CEventUdpSock::TriggerSend() {
  if (m_pacer.load()) {
    if (CEpolSendThread* thread = m_pacedThread.load()) thread->Wake();
    return 0;
  }
  if (m_bAsyncSend) {
    if (m_bBlocked || m_queuedPackets.load() <= 1 || m_bIdle) {
      m_bIdle = false;
      PostMessage(kMsgSend, nullptr, 0);
    }
    return 0;
  }
  if (FlushSendQueue() == kDrainBlocked) Wake();
  return 0;
}

int32_t CEventUdpSock::FlushSendQueue() {
  for (;;) {
    CUdpPacket* packet;
    bool empty;
    {
      WBASELIB::WAutoLock guard(&m_sendLock);
      packet = TakeHead();
      empty = m_sendHead == nullptr;
    }
    if (!packet) return empty ? kDrainEmpty : kDrainPaced;
    switch (WritePacket(packet)) {
      case 0:
        packet->Release();
        break;
      case 1: {
        WBASELIB::WAutoLock guard(&m_sendLock);
        PutBack(packet);
        return kDrainBlocked;
      }
      default:
        if (PacedSender* pacer = m_pacer.load()) pacer->Restore(packet->m_pBuffer->GetDataLen());
        packet->Release();
        break;
    }
  }
}

int CEventUdpSock::WritePacket(CUdpPacket* packet) {
  const int fd = m_nSock.load();
  WBuffer* buffer = packet->m_pBuffer;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = packet->m_dwDestIP;
  to.sin_port = htons(packet->m_wDestPort);
  ssize_t sent;
  do {
    sent = sendto(fd, buffer->GetBuffer(), buffer->GetDataLen(), MSG_NOSIGNAL | MSG_DONTWAIT,
                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
  } while (sent < 0 && errno == EINTR);
  if (sent >= 0) return 0;
  const int error = errno;
  if (error == EAGAIN || error == EWOULDBLOCK) return 1;
  // A destination the system refuses for good (unreachable, prohibited, a closed
  // descriptor) would hold every later datagram behind it: drop the datagram.
  const bool drop = !IsTransient(error);
  CountFailure(error, packet, drop);
  return drop ? 2 : 1;
}

void CEventUdpSock::CountFailure(int error, const CUdpPacket* packet, bool dropped) {
  if (dropped) ++m_dropped;
  WBASELIB::WAutoLock guard(&m_sendLock);
  ++m_sendFailures;
  const uint32_t now = WBASELIB::WGetTickCount();
  if (now - m_lastFailLog <= kLogIntervalMs && m_lastFailLog != 0) return;
  WNET_LOG(kNetLogInfo, "Udp sock send failed %d times,sock = %d,error = %u,remoteip = %s,remoteport = %d.\n",
           int(m_sendFailures), int(m_dwSockID.load()), unsigned(error), IPv4Text(packet->m_dwDestIP).c_str(),
           int(packet->m_wDestPort));
  m_sendFailures = 0;
  m_lastFailLog = now;
}

int CEventUdpSock::ThreadProcEx() {
  WBASE_MSG message;
  for (;;) {
    const int got = GetMessage(kMsgWaitMs, &message);
    if (got == 0) break;
    if (got != 1) continue;
    do {
      const int32_t state = FlushSendQueue();
      m_bBlocked = state == kDrainBlocked;
      // Let the work thread watch for writability, which posts here again.
      if (state == kDrainBlocked) Wake();
    } while (PeekMessage(&message) == 1);
    m_bIdle = true;
  }
  return 0;
}

int32_t CEventUdpSock::RecvData() {
  WBASELIB::WAutoLock guard(&m_recvLock);
  const int fd = m_nSock.load();
  for (;;) {
    // A shut-down descriptor reads as an endless run of empty datagrams.
    if (m_bClosed || m_bBroken || fd < 0) return 0;
    // Leave the rest in the system until the owner makes room (see GetEvents).
    if (m_events.IsFull()) {
      m_bThrottled = true;
      if (m_events.IsFull()) return 0;
    }
    if (!m_recvBuffer) {
      m_recvBuffer = CGlobalConfig::AllocBuffer(kRecvBufferSize);
      if (!m_recvBuffer) {
        WNET_LOG(kNetLogInfo, "Alloc %d bytes from memory allocator failed!", int(kRecvBufferSize));
        return -1;
      }
    }
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got = recvfrom(fd, m_recvBuffer->GetBuffer(), m_recvBuffer->GetBufSize(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (IsHarmlessRecvError(error)) return 0;
      WNET_LOG(kNetLogInfo, "Udp sock recv failed,sock = %d,error = %u,remoteip = %s,remoteport = %d.\n",
               int(m_dwSockID.load()), unsigned(error), IPv4Text(from.sin_addr.s_addr).c_str(),
               int(ntohs(from.sin_port)));
      return -1;
    }
    m_recvBuffer->SetDataLen(uint32_t(got));
    OnRecvFrom(from.sin_addr.s_addr, ntohs(from.sin_port));
  }
}

void CEventUdpSock::CheckRecv() {
  if (WBASELIB::WGetTickCount() - m_lastDataTime.load() >= kRecvCheckMs) RecvData();
}

}  // namespace WNET_NETWORK
