#include "gantrel/wnetwork/eventtcpsock.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>

#include "gantrel/wnetwork/globalconfig.h"

namespace WNET_NETWORK {

namespace {
// Queued buffers gathered into one write.
constexpr int kMaxGather = 64;

// A read fills the socket's own buffer, then this one of the work thread, so that one
// call takes as much as the pool's largest buffer holds: a busy stream costs a
// fraction of the reads and events, while every connection keeps only its own small
// buffer.
constexpr uint32_t kReadSpill = CGlobalConfig::kBufferMaxSize - CTcpSock::kRecvBufferSize;

uint8_t* ReadSpill() {
  thread_local std::unique_ptr<uint8_t[]> spill;
  if (!spill) spill.reset(new (std::nothrow) uint8_t[kReadSpill]);
  return spill.get();
}

// One write of the pieces: the count, 0 when the system would block, -1 on an error
// (errno kept).
ssize_t WriteSome(int fd, iovec* pieces, int count) {
  msghdr message{};
  message.msg_iov = pieces;
  message.msg_iovlen = size_t(count);
  for (;;) {
    const ssize_t n = sendmsg(fd, &message, MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}
}  // namespace

int32_t CEventTcpSock::SendDirect(const uint8_t* data, uint32_t length) {
  WBASELIB::WAutoLock guard(&m_sendLock);
  if (m_sendHead) return 0;
  const int fd = m_nSock.load();
  uint32_t written = 0;
  while (written < length && EventRoomForWrites()) {
    iovec piece{const_cast<uint8_t*>(data) + written, length - written};
    const ssize_t n = WriteSome(fd, &piece, 1);
    if (n < 0) return -1;
    if (n == 0) break;
    written += uint32_t(n);
  }
  if (written == length && m_bSendCompleteWanted) PostSendComplete();
  return int32_t(written);
}

int32_t CEventTcpSock::FlushSendQueue() {
  WBASELIB::WAutoLock guard(&m_sendLock);
  const int fd = m_nSock.load();
  // Summed in 64 bits: a long queue on a fast link may take more than 2 GiB in one call,
  // which 32 bits would turn into a failure.
  uint64_t total = 0;
  while (m_sendHead && EventRoomForWrites()) {
    iovec pieces[kMaxGather];
    int count = 0;
    uint64_t wanted = 0;
    for (WBuffer* b = m_sendHead; b && count < kMaxGather; b = b->m_pNext, ++count) {
      pieces[count].iov_base = b->GetBuffer() + b->GetOffset();
      pieces[count].iov_len = size_t(b->GetDataLen() - b->GetOffset());
      wanted += pieces[count].iov_len;
    }
    const ssize_t n = WriteSome(fd, pieces, count);
    if (n < 0) {
      WNET_LOG(kNetLogInfo, "sock send error,sock = %d,sockid = %d,error = %d.\n", fd, int(m_dwSockID), errno);
      return -1;
    }
    if (n == 0) break;
    total += uint64_t(n);
    for (uint64_t left = uint64_t(n); left > 0;) {
      WBuffer* head = m_sendHead;
      const uint64_t rest = head->GetDataLen() - head->GetOffset();
      if (left < rest) {
        head->SetOffset(head->GetOffset() + left);
        break;
      }
      head->SetOffset(head->GetDataLen());
      left -= rest;
      OnSendBufferDone();
    }
    if (uint64_t(n) < wanted) break;  // the system's buffer is full
  }
  return int32_t(std::min<uint64_t>(total, INT32_MAX));
}

int32_t CEventTcpSock::RecvData() {
  if (m_bRecvPaused) return 0;
  WBASELIB::WAutoLock guard(&m_recvLock);
  const int fd = m_nSock.load();
  while (m_recvBuffer) {
    // Leave the rest in the system until the owner makes room (see GetEvents).
    if (m_events.IsFull()) return 0;
    uint8_t* spill = ReadSpill();
    iovec pieces[2] = {{m_recvBuffer->GetBuffer(), kRecvBufferSize}, {spill, spill ? kReadSpill : 0}};
    const ssize_t n = readv(fd, pieces, spill ? 2 : 1);
    if (n > 0) {
      const uint32_t head = std::min(uint32_t(n), kRecvBufferSize);
      if (InternalOnRecvedData(m_recvBuffer->GetBuffer(), head, spill, uint32_t(n) - head) < 0) return -1;
      // A read that did not fill both left the system empty: wait for more.
      if (uint64_t(n) < uint64_t(kRecvBufferSize) + (spill ? kReadSpill : 0)) return 0;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    WNET_LOG(kNetLogInfo, "sock recv error,sock = %d,sockid = %d,error = %d.\n", fd, int(m_dwSockID),
             n == 0 ? 0 : errno);
    return -1;
  }
  return 0;
}

}  // namespace WNET_NETWORK
