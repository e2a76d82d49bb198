#pragma once
// The TCP socket the managers pool: CTcpSock with the direct send, the queued send and
// the read done on a non-blocking descriptor for a poll work thread. Queued buffers leave
// in one gathered write. Threads and locks
// as in CTcpSock: sends on the caller's thread and flushes on the work thread meet under
// the send lock; reads run on the work thread under the receive lock.
#include "gantrel/wnetwork/tcpsock.h"

namespace WNET_NETWORK {

class CEventTcpSock : public CTcpSock {
 public:
  // Bytes written (a short count when the system would block), -1 on a write error.
  int32_t SendDirect(const uint8_t* data, uint32_t length) override;
  int32_t InternalOnRead() override { return RecvData(); }
  int32_t InternalOnWrite() override { return FlushSendQueue(); }
  // Bytes written from the queue by this call, -1 on a write error.
  int32_t FlushSendQueue() override;
  // 0, or -1 when the peer closed or the read failed.
  int32_t RecvData() override;
};

}  // namespace WNET_NETWORK
