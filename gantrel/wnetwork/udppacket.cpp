/*
 * Recycles outgoing packets: Alloc pairs a pooled packet with a buffer of the wanted size, and the
 * last Release gives both back.
 */
#include "gantrel/wnetwork/udppacket.h"

namespace WNET_NETWORK {

CUdpPacket::~CUdpPacket() {
  if (m_pBuffer) m_pBuffer->Release();
}

int CUdpPacket::Release() {
  int now;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    now = --m_refcount;
    // A pooled packet lives in its pool's block: it is never deleted, only reset.
    if (now == 0) m_refcount = 1;
  }
  // The count is already back at 1, which becomes the reference of whoever gets the packet from
  // the next Alloc.
  if (now != 0) return now;
  if (m_pBuffer) {
    m_pBuffer->Release();
    m_pBuffer = nullptr;
  }
  m_pNext = nullptr;
  // Comes last: once the packet is in the pool, another thread may take it.
  if (m_pOwner) m_pOwner->Free(this);
  return now;
}

uint32_t CUdpPackAllocator::SetAllocator(WBASELIB::WMemoryAllocator* allocator) {
  m_allocator = allocator;
  return 0;
}

CUdpPacket* CUdpPackAllocator::Alloc(uint32_t size) {
  if (!m_allocator) return nullptr;
  CUdpPacket* packet = m_packets.Alloc();
  if (!packet) return nullptr;
  packet->m_pOwner = this;
  packet->m_pNext = nullptr;
  WBASELIB::WBuffer* buffer = m_allocator->Alloc(size);
  if (!buffer) {
    // m_pOwner is set by now, so this puts the packet back in the pool.
    packet->Release();
    return nullptr;
  }
  if (packet->m_pBuffer) packet->m_pBuffer->Release();
  packet->m_pBuffer = buffer;  // the allocator's reference becomes the packet's
  buffer->SetDataLen(0);
  return packet;
}

uint32_t CUdpPackAllocator::FreeAll() {
  m_packets.FreeAll();
  return 0;
}

}  // namespace WNET_NETWORK
