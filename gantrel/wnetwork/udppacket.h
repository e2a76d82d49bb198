#pragma once
// The UDP manager's packet pool. A CUdpPacket carries one outgoing datagram (a pooled
// WBuffer and its destination) while it waits in a socket's send queue; its last
// Release hands the buffer back and the packet back to the pool it came from.
//
// Threads: any sender takes packets (Alloc), the draining thread releases them. The
// element pool and each packet's count lock themselves; FreeAll only when no packet is
// in use (the manager's Stop, after every socket was closed).
#include <cstdint>

#include "base/WBaseObject.h"
#include "base/WElementAllocator.h"
#include "base/WMemoryAllocator.h"

namespace WNET_NETWORK {

class CUdpPackAllocator;

class CUdpPacket : public WBASELIB::WBaseObject {
 public:
  CUdpPacket() = default;
  ~CUdpPacket() override;

  // The count's last drop returns the packet to its pool; a packet is never deleted here.
  int Release() override;

  CUdpPacket* m_pNext = nullptr;  // link of a socket's send queue
  CUdpPackAllocator* m_pOwner = nullptr;
  WBASELIB::WBuffer* m_pBuffer = nullptr;  // the packet holds one reference
  uint32_t m_dwDestIP = 0;    // network byte order
  uint16_t m_wDestPort = 0;   // host byte order
};

class CUdpPackAllocator {
 public:
  static constexpr int kPoolGrowth = 100;

  CUdpPackAllocator() = default;
  virtual ~CUdpPackAllocator() = default;
  CUdpPackAllocator(const CUdpPackAllocator&) = delete;
  CUdpPackAllocator& operator=(const CUdpPackAllocator&) = delete;

  uint32_t SetAllocator(WBASELIB::WMemoryAllocator* allocator);
  // A packet whose buffer holds at least size bytes (data length 0), or null.
  CUdpPacket* Alloc(uint32_t size);
  uint32_t FreeAll();

  // Packets ever made (for inspection).
  int GetTotal() { return m_packets.GetTotal(); }

 private:
  friend class CUdpPacket;
  void Free(CUdpPacket* packet) { m_packets.Free(packet); }

  WBASELIB::WMemoryAllocator* m_allocator = nullptr;
  WBASELIB::WElementAllocator<CUdpPacket> m_packets{kPoolGrowth};
};

}  // namespace WNET_NETWORK
