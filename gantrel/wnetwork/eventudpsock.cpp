#include "gantrel/wnetwork/eventudpsock.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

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
  // One drain at a time: a second one (the sender's thread beside the work thread on a
  // socket drained where it is written) would send what lies behind a batch the first
  // one puts back, out of order.
  WBASELIB::WAutoLock drain(&m_drainLock);
  CUdpPacket* batch[kSendBatch];
  for (;;) {
    int count = 0;
    bool empty;
    {
      WBASELIB::WAutoLock guard(&m_sendLock);
      while (count < kSendBatch) {
        CUdpPacket* packet = TakeHead();
        if (!packet) break;
        batch[count++] = packet;
      }
      empty = m_sendHead == nullptr;
    }
    if (count == 0) return empty ? kDrainEmpty : kDrainPaced;
    int done = 0;
    while (done < count) {
      int refusal = kWriteNotNow;
      const int written = WritePackets(batch + done, count - done, &refusal);
      for (int i = 0; i < written; ++i) batch[done + i]->Release();
      done += written;
      if (written > 0) continue;  // the rest, if any, is offered again: its own error shows
      if (refusal == kWriteDropped) {
        if (PacedSender* pacer = m_pacer.load()) pacer->Restore(batch[done]->m_pBuffer->GetDataLen());
        batch[done]->Release();
        ++done;
        continue;
      }
      // Back at the head in their order, for the next drain.
      WBASELIB::WAutoLock guard(&m_sendLock);
      for (int i = count - 1; i >= done; --i) PutBack(batch[i]);
      return kDrainBlocked;
    }
    // Drained where it is written, every packet queued during the write has its sender
    // drain next, behind the drain lock: looking again would only find the queue empty.
    // A send thread or a pacer is told of new packets only now and then, so it looks.
    if (empty && !m_bAsyncSend && !m_pacer.load()) return kDrainEmpty;
  }
}

int CEventUdpSock::WritePackets(CUdpPacket* const* packets, int count, int* refusal) {
  const int fd = m_nSock.load();
  mmsghdr messages[kSendBatch];
  iovec pieces[kSendBatch];
  sockaddr_in to[kSendBatch];
  std::memset(messages, 0, sizeof(mmsghdr) * size_t(count));
  for (int i = 0; i < count; ++i) {
    WBuffer* buffer = packets[i]->m_pBuffer;
    to[i] = sockaddr_in{};
    to[i].sin_family = AF_INET;
    to[i].sin_addr.s_addr = packets[i]->m_dwDestIP;
    to[i].sin_port = htons(packets[i]->m_wDestPort);
    pieces[i].iov_base = buffer->GetBuffer();
    pieces[i].iov_len = buffer->GetDataLen();
    messages[i].msg_hdr.msg_name = &to[i];
    messages[i].msg_hdr.msg_namelen = sizeof to[i];
    messages[i].msg_hdr.msg_iov = &pieces[i];
    messages[i].msg_hdr.msg_iovlen = 1;
  }
  int sent;
  do {
    // A lone datagram goes by sendto, which the system takes for less than one message
    // of sendmmsg.
    if (count == 1) {
      const ssize_t one = sendto(fd, pieces[0].iov_base, pieces[0].iov_len, MSG_NOSIGNAL | MSG_DONTWAIT,
                                 reinterpret_cast<const sockaddr*>(&to[0]), sizeof to[0]);
      sent = one < 0 ? -1 : 1;
    } else {
      sent = sendmmsg(fd, messages, unsigned(count), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
  } while (sent < 0 && errno == EINTR);
  if (sent > 0) return sent;
  const int error = sent < 0 ? errno : EAGAIN;
  if (error == EAGAIN || error == EWOULDBLOCK) {
    *refusal = kWriteNotNow;
    return 0;
  }
  // A destination the system refuses for good (unreachable, prohibited, a closed
  // descriptor) would hold every later datagram behind it: drop the datagram.
  const bool drop = !IsTransient(error);
  CountFailure(error, packets[0], drop);
  *refusal = drop ? kWriteDropped : kWriteNotNow;
  return 0;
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
    const uint32_t capacity = m_events.GetCapacity();
    uint32_t queued = m_events.GetCount();
    if (queued >= capacity) {
      m_bThrottled = true;
      queued = m_events.GetCount();
      if (queued >= capacity) return 0;
    }
    // No more than the event queue has room for (only this loop queues data events, and
    // the owner's pops only add room), nor many more than the last read brought.
    const uint32_t room = capacity - queued;
    uint32_t batch = std::min({room, kRecvBatch, m_recvAhead});
    for (uint32_t i = 0; i < batch; ++i) {
      if (m_recvBuffers[i]) continue;
      m_recvBuffers[i] = CGlobalConfig::AllocBuffer(kRecvBufferSize);
      if (m_recvBuffers[i]) continue;
      if (i == 0) {
        WNET_LOG(kNetLogInfo, "Alloc %d bytes from memory allocator failed!", int(kRecvBufferSize));
        return -1;
      }
      batch = i;  // read into the buffers there are
    }
    // One call takes every datagram waiting, up to the batch: a burst costs one system
    // call, and a wake-up for one datagram no second call that finds nothing.
    mmsghdr messages[kRecvBatch];
    iovec parts[kRecvBatch];
    sockaddr_in from[kRecvBatch];
    for (uint32_t i = 0; i < batch; ++i) {
      parts[i] = {m_recvBuffers[i]->GetBuffer(), m_recvBuffers[i]->GetBufSize()};
      from[i] = sockaddr_in{};
      messages[i] = mmsghdr{};
      messages[i].msg_hdr.msg_name = &from[i];
      messages[i].msg_hdr.msg_namelen = sizeof from[i];
      messages[i].msg_hdr.msg_iov = &parts[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    const int got = recvmmsg(fd, messages, batch, MSG_DONTWAIT, nullptr);
    if (got < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (IsHarmlessRecvError(error)) {
        KeepOneRecvBuffer();
        return 0;
      }
      WNET_LOG(kNetLogInfo, "Udp sock recv failed,sock = %d,error = %u,remoteip = %s,remoteport = %d.\n",
               int(m_dwSockID.load()), unsigned(error), IPv4Text(from[0].sin_addr.s_addr).c_str(),
               int(ntohs(from[0].sin_port)));
      KeepOneRecvBuffer();
      return -1;
    }
    for (int i = 0; i < got; ++i) {
      // Longer than any datagram of ours: what is left of it is not passed on as whole.
      // Its buffer serves the next read.
      if (messages[i].msg_hdr.msg_flags & MSG_TRUNC) continue;
      m_recvBuffers[i]->SetDataLen(messages[i].msg_len);
      OnRecvFrom(m_recvBuffers[i], from[i].sin_addr.s_addr, ntohs(from[i].sin_port));
    }
    const uint32_t read = uint32_t(got);
    if (read == batch) {
      m_recvAhead = std::min(2 * batch, kRecvBatch);
      continue;
    }
    // Fewer than asked for: the system had no more. One spare buffer waits for the next
    // datagram, as with single reads; the others go back to the pool.
    m_recvAhead = read + 1;
    KeepOneRecvBuffer();
    return 0;
  }
}

void CEventUdpSock::KeepOneRecvBuffer() {
  WBuffer** spare = nullptr;
  for (WBuffer*& buffer : m_recvBuffers) {
    if (!buffer) continue;
    if (!spare) {
      spare = &buffer;
      continue;
    }
    buffer->Release();
    buffer = nullptr;
  }
  if (spare && spare != &m_recvBuffers[0]) std::swap(*spare, m_recvBuffers[0]);
}

void CEventUdpSock::CheckRecv() {
  if (WBASELIB::WGetTickCount() - m_lastDataTime.load() >= kRecvCheckMs) RecvData();
}

}  // namespace WNET_NETWORK
