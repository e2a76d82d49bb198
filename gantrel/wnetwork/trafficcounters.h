#pragma once
// Packets and bytes a socket manager sent and received, counted by any thread and read
// without a lock (the values wrap as 32-bit counters).
#include <atomic>
#include <cstdint>

#include "gantrel/wnetwork/wnetdefine.h"

namespace WNET_NETWORK {

class TrafficCounters {
 public:
  void CountSent(uint32_t bytes) {
    ++m_packetsSent;
    m_bytesSent += bytes;
  }
  void CountReceived(uint32_t bytes) {
    ++m_packetsRecv;
    m_bytesRecv += bytes;
  }
  uint32_t Get(uint32_t* packetsSent, uint32_t* packetsRecv, uint32_t* bytesSent, uint32_t* bytesRecv) const {
    if (!packetsSent || !packetsRecv || !bytesSent || !bytesRecv) return WNET_FAILED;
    *packetsSent = m_packetsSent.load();
    *packetsRecv = m_packetsRecv.load();
    *bytesSent = m_bytesSent.load();
    *bytesRecv = m_bytesRecv.load();
    return WNET_OK;
  }

 private:
  std::atomic<uint32_t> m_packetsSent{0};
  std::atomic<uint32_t> m_packetsRecv{0};
  std::atomic<uint32_t> m_bytesSent{0};
  std::atomic<uint32_t> m_bytesRecv{0};
};

}  // namespace WNET_NETWORK
