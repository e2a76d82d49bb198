#pragma once
// The viewers' deliveries of RFB input that wait for the display, in the order they came.
// The display takes input at its own speed (each wheel step is a click sent to it), so the
// host hands it a bounded share per turn and keeps the rest here. The queue holds at most
// maxBytes (one delivery larger than that only when it is alone): a viewer that sends
// faster than the display takes input loses its excess deliveries whole, counted, so the
// host's memory and the other session events (feedback, send-ready, bye) never wait on it.
// Threads: the host's worker only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace vnchost {

class HostInputQueue {
 public:
  HostInputQueue(size_t maxBytes, size_t maxDeliveries) : m_maxBytes(maxBytes), m_maxDeliveries(maxDeliveries) {}

  // Keeps a copy of the delivery; false (and counted) when it does not fit.
  bool Push(const uint8_t* data, uint32_t length);
  bool Empty() const { return m_deliveries.empty(); }
  // The oldest delivery; its bytes stay where they are until PopFront.
  const std::vector<uint8_t>& Front() const { return m_deliveries.front(); }
  void PopFront();
  void Clear();

  size_t Bytes() const { return m_bytes; }
  uint64_t DroppedDeliveries() const { return m_droppedDeliveries; }
  uint64_t DroppedBytes() const { return m_droppedBytes; }

 private:
  const size_t m_maxBytes;
  const size_t m_maxDeliveries;
  std::deque<std::vector<uint8_t>> m_deliveries;
  size_t m_bytes = 0;
  uint64_t m_droppedDeliveries = 0;
  uint64_t m_droppedBytes = 0;
};

}  // namespace vnchost
