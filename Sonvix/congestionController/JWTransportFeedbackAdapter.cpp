/*
 * Each sent packet is recorded in a history, and each feedback is turned into records that join
 * the send data with an arrival time on the local clock. The receiver's clock is never used
 * directly: the first feedback is pinned to the local time, and later ones move that offset by the
 * difference of their base times. Only differences between arrival times therefore carry meaning.
 */
#include "Sonvix/congestionController/JWTransportFeedbackAdapter.h"

#include <cstdlib>

#include "Sonvix/congestionController/CcLog.h"

namespace bitrate_controller {

JWTransportFeedbackAdapter::JWTransportFeedbackAdapter(const JWTimeClock* clock) : m_history(clock), m_clock(clock) {}

void JWTransportFeedbackAdapter::AddPacket(uint32_t /*ssrc*/, uint16_t sequence, size_t size,
                                           const PacedPacketInfo& probe) {
  WBASELIB::WAutoLock lock(&m_lock);
  const int64_t now = m_clock->TimeInMilliseconds();
  PacketFeedbackEntry entry;
  entry.creationTimeMs = now;
  entry.sequenceNumber = sequence;
  entry.payloadSize = size;
  entry.localNetId = m_localNetId;
  entry.remoteNetId = m_remoteNetId;
  entry.probeClusterId = probe.probeClusterId;
  entry.probeClusterMinProbes = probe.probeClusterMinProbes;
  entry.probeClusterMinBytes = probe.probeClusterMinBytes;
  m_history.AddAndRemoveOld(entry);
  // The packet must be in the history before it can be marked as sent. Both steps use the same
  // time, so creation and sending coincide.
  m_history.OnSentPacket(sequence, now);
}

void JWTransportFeedbackAdapter::OnTransportFeedback(const TransportFeedback& feedback) {
  m_lastFeedback = BuildFeedbackVector(feedback);
}

void JWTransportFeedbackAdapter::ClearSendHistory() {
  WBASELIB::WAutoLock lock(&m_lock);
  m_history.Clear();
}

uint64_t JWTransportFeedbackAdapter::GetOutstandingBytes() {
  WBASELIB::WAutoLock lock(&m_lock);
  return m_history.GetOutstandingBytes(0, 0);
}

std::vector<PacketFeedbackEntry> JWTransportFeedbackAdapter::BuildFeedbackVector(const TransportFeedback& feedback) {
  const int64_t baseTimeUs = feedback.GetBaseTimeUs();
  const int64_t now = m_clock->TimeInMilliseconds();
  if (m_lastBaseTimeUs == -1) {
    m_currentOffsetMs = now;
  } else {
    // The base time wraps every 64 ms × 2^24: take the shorter way round.
    int64_t delta = baseTimeUs - m_lastBaseTimeUs;
    constexpr int64_t kWrap = TransportFeedback::kTimeWrapUs;
    // If the last base was 64000 below the wrap and the new one is 64000, the raw delta is 128000
    // minus the wrap; adding the wrap gives the true 128000 µs, or 128 ms.
    if (std::llabs(delta - kWrap) < std::llabs(delta)) {
      delta -= kWrap;
    } else if (std::llabs(delta + kWrap) < std::llabs(delta)) {
      delta += kWrap;
    }
    m_currentOffsetMs += delta / 1000;
  }
  // Stored even when the feedback turns out empty, because the offset has already moved by this
  // delta.
  m_lastBaseTimeUs = baseTimeUs;

  std::vector<PacketFeedbackEntry> records;
  if (feedback.GetStatusCount() == 0) {
    CC_LOG(CC_LOG_ERROR, "Empty transport feedback packet received.");
    return records;
  }
  records.reserve(feedback.GetStatusCount());
  int failedLookups = 0;
  // A failed lookup is counted but does not itself drop the record; the comparison of net ids
  // alone decides that.
  const auto lookUp = [&](uint16_t sequence, int64_t arrivalMs, bool remove) {
    PacketFeedbackEntry record;
    record.sequenceNumber = sequence;
    record.arrivalTimeMs = arrivalMs;
    if (!m_history.GetFeedback(&record, remove)) ++failedLookups;
    if (record.localNetId == m_localNetId && record.remoteNetId == m_remoteNetId) records.push_back(record);
  };
  {
    // One lock spans all lookups, so no packet is added and the history is not cleared halfway
    // through a feedback.
    WBASELIB::WAutoLock lock(&m_lock);
    uint16_t sequence = feedback.GetBaseSequence();
    int64_t offsetUs = 0;
    for (const TransportFeedback::ReceivedPacket& packet : feedback.GetReceivedPackets()) {
      // With base 10 and packets 10 and 13 received, 11 and 12 get the arrival time -1. They stay
      // in the history, so a later feedback can still report them as received.
      for (; sequence != packet.sequence; ++sequence) lookUp(sequence, -1, false);
      offsetUs += packet.deltaTicks * TransportFeedback::kDeltaTickUs;
      // The sum stays in microseconds and is divided afresh for each packet, so rounding does not
      // build up: three deltas of 500 µs give 0, 1 and 1 ms.
      lookUp(packet.sequence, m_currentOffsetMs + offsetUs / 1000, true);
      // The cast wraps 65535 to 0; the loop above relies on this to reach the next packet's
      // number.
      sequence = static_cast<uint16_t>(packet.sequence + 1);
    }
  }
  if (failedLookups > 0) {
    CC_LOG(CC_LOG_ERROR, "Failed to lookup send time for %d packet . Send time history too small?", failedLookups);
  }
  return records;
}

}  // namespace bitrate_controller
