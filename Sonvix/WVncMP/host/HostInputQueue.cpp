#include "Sonvix/WVncMP/host/HostInputQueue.h"

#include <new>

namespace vnchost {

bool HostInputQueue::Push(const uint8_t* data, uint32_t length) {
  if (!data || length == 0) return true;
  const bool fits = m_deliveries.empty() || (m_deliveries.size() < m_maxDeliveries && m_bytes + length <= m_maxBytes);
  if (fits) {
    try {
      m_deliveries.emplace_back(data, data + length);
      m_bytes += length;
      return true;
    } catch (const std::bad_alloc&) {
    }
  }
  ++m_droppedDeliveries;
  m_droppedBytes += length;
  return false;
}

void HostInputQueue::PopFront() {
  if (m_deliveries.empty()) return;
  m_bytes -= m_deliveries.front().size();
  m_deliveries.pop_front();
}

void HostInputQueue::Clear() {
  m_deliveries.clear();
  m_bytes = 0;
}

}  // namespace vnchost
