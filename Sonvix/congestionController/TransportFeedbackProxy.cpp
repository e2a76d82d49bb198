#include "Sonvix/congestionController/TransportFeedbackProxy.h"

#include <cstdlib>

#include "Sonvix/congestionController/CcLog.h"
#include "Sonvix/congestionController/TransportFeedback.h"

namespace bitrate_controller {

namespace {
// Arrival times at or above this overflow when taken in microseconds.
constexpr int64_t kMaxArrivalMs = 9223372036854776LL;
constexpr int64_t kFarAhead = 0x7FFF;
}  // namespace

void TransportFeedbackProxy::OnPacketArrival(uint16_t sequence, int64_t arrivalMs) {
  if (arrivalMs < 0 || arrivalMs >= kMaxArrivalMs) {
    CC_LOG(CC_LOG_ERROR, "Arrival time out of bounds:%lld ", static_cast<long long>(arrivalMs));
    return;
  }
  WBASELIB::WAutoLock lock(&m_lock);
  const int64_t s = m_unwrapper.Unwrap(sequence);
  // A recorder without a window takes its first packet whatever its number, so that
  // a receiver joining a running stream reports it too.
  if (m_windowStart != -1 && s > m_windowStart + kFarAhead) return;

  if (m_windowStart != -1 && std::llabs(s - m_windowStart) >= kResetDistance) {
    m_feedbackCount = 0;
    m_windowStart = -1;
    m_arrivals.clear();
  } else if (m_arrivals.lower_bound(m_windowStart) == m_arrivals.end()) {
    // Everything recorded was reported: drop what is old enough before a new report.
    for (auto it = m_arrivals.begin(); it != m_arrivals.end() && it->first < s && arrivalMs - it->second >= kBackWindowMs;) {
      it = m_arrivals.erase(it);
    }
  }

  // The window is kept in unwrapped numbers, as the map's keys are.
  if (m_windowStart == -1 || s < m_windowStart) m_windowStart = s;
  m_arrivals.emplace(s, arrivalMs);
}

bool TransportFeedbackProxy::BuildFeedbackPacket(uint8_t* buffer, uint32_t* position, uint32_t capacity) {
  WBASELIB::WAutoLock lock(&m_lock);
  auto it = m_arrivals.lower_bound(m_windowStart);
  if (it == m_arrivals.end()) return false;

  TransportFeedback feedback;
  feedback.SetBase(static_cast<uint16_t>(m_windowStart & 0xFFFF), it->second * 1000);
  feedback.SetFeedbackSequenceNumber(m_feedbackCount++);
  for (; it != m_arrivals.end(); ++it) {
    if (!feedback.AddReceivedPacket(static_cast<uint16_t>(it->first & 0xFFFF), it->second * 1000)) break;
    m_windowStart = it->first + 1;
  }
  return feedback.Serialize(buffer, position, capacity);
}

int64_t TransportFeedbackProxy::WindowStart() {
  WBASELIB::WAutoLock lock(&m_lock);
  return m_windowStart;
}

size_t TransportFeedbackProxy::RecordedCount() {
  WBASELIB::WAutoLock lock(&m_lock);
  return m_arrivals.size();
}

}  // namespace bitrate_controller
