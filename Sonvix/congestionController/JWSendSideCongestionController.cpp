/*
 * Feedback passes through the adapter, which matches it with the send history, then through the
 * throughput tracker and the delay-based estimator, and an updated result goes on to the bitrate
 * controller. What the observer hears is read back from the bitrate controller, not taken from the
 * delay-based result. Each stage works on local copies once its lock is released, so the observer
 * is called with neither the estimator nor the report lock held.
 */
#include "Sonvix/congestionController/JWSendSideCongestionController.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace bitrate_controller {

namespace {
// The floor for the minimum given to the bitrate controller; the delay-based estimator gets the
// owner's value without it.
constexpr int32_t kLowestMinBitrate = 10000;
}  // namespace

JWSendSideCongestionController::JWSendSideCongestionController(JWNetworkChangedObserver* observer, void* /*unused*/)
    : m_observer(observer),
      m_bitrateController(std::make_unique<JWBitrateControllerImpl>(&m_clock)),
      m_ackedBitrate(std::make_unique<AckedBitrateTracker>()),
      m_adapter(&m_clock),
      m_delayBasedBwe(std::make_unique<JWDelayBasedBwe>()) {
  // Gives the estimator a minimum before the owner has set any bitrates.
  m_delayBasedBwe->SetMinBitrate(kDefaultMinBitrate);
}

void JWSendSideCongestionController::AddPacket(uint32_t ssrc, uint16_t sequence, size_t size,
                                               const PacedPacketInfo& probe) {
  m_adapter.AddPacket(ssrc, sequence, size, probe);
}

void JWSendSideCongestionController::OnTransportFeedback(const TransportFeedback& feedback) {
  m_adapter.OnTransportFeedback(feedback);
  std::vector<PacketFeedbackEntry> received = m_adapter.GetTransportFeedbackVector();
  // An arrival time of -1 marks a packet reported as not received. It has no place in delay or
  // throughput measurement; if nothing else remains, the estimator gets an empty vector and
  // returns no update.
  received.erase(std::remove_if(received.begin(), received.end(),
                                [](const PacketFeedbackEntry& p) { return p.arrivalTimeMs == -1; }),
                 received.end());
  // The estimator relies on arrival order and takes the last element as the latest arrival. Send
  // time, then sequence number, settle equal arrival times.
  std::sort(received.begin(), received.end(), [](const PacketFeedbackEntry& a, const PacketFeedbackEntry& b) {
    return std::tie(a.arrivalTimeMs, a.sendTimeMs, a.sequenceNumber) <
           std::tie(b.arrivalTimeMs, b.sendTimeMs, b.sequenceNumber);
  });
  JWDelayBasedBwe::Result result;
  {
    WBASELIB::WAutoLock lock(&m_estimatorLock);
    // The tracker goes first, so the throughput passed to the estimator on the next line already
    // includes this feedback.
    m_ackedBitrate->IncomingPacketFeedbackVector(received);
    result = m_delayBasedBwe->IncomingPacketFeedbackVector(received, m_ackedBitrate->Bitrate(),
                                                           m_clock.TimeInMilliseconds());
  }
  // Without an update the bitrate controller keeps the earlier result and the observer hears
  // nothing from this feedback.
  if (!result.updated) return;
  m_bitrateController->OnDelayBasedBweResult(result);
  MaybeTriggerOnNetworkChanged();
}

void JWSendSideCongestionController::ClearSendHistory() { m_adapter.ClearSendHistory(); }

void JWSendSideCongestionController::SetBweBitrates(int32_t minimum, int32_t start, int32_t maximum) {
  {
    WBASELIB::WAutoLock lock(&m_estimatorLock);
    // Repeating the current triple ends here, before it can disturb either estimator or notify the
    // observer.
    if (minimum == m_minBitrate && start == m_startBitrate && maximum == m_maxBitrate) return;
    m_minBitrate = minimum;
    m_startBitrate = start;
    m_maxBitrate = maximum;
  }
  // Both other values are lifted to the raised minimum, while 0 or less passes through as unset:
  // 5000, 0 and 8000 become 10000, 0 and 10000.
  const int32_t clampedMin = std::max(minimum, kLowestMinBitrate);
  const int32_t clampedMax = maximum > 0 ? std::max(clampedMin, maximum) : maximum;
  const int32_t clampedStart = start > 0 ? std::max(clampedMin, start) : start;
  // A negative start or maximum means none, as 0 does.
  m_bitrateController->SetBitrates(static_cast<uint32_t>(std::max(clampedStart, 0)),
                                   static_cast<uint32_t>(clampedMin),
                                   static_cast<uint32_t>(std::max(clampedMax, 0)));
  {
    WBASELIB::WAutoLock lock(&m_estimatorLock);
    // The delay-based estimate starts from the maximum, not the start bitrate, and
    // keeps the owner's minimum unclamped.
    if (clampedStart > 0) m_delayBasedBwe->SetStartBitrate(static_cast<uint32_t>(std::max(clampedMax, 0)));
    // A negative minimum would turn into a huge unsigned value, hence the floor of 0.
    m_delayBasedBwe->SetMinBitrate(static_cast<uint32_t>(std::max(minimum, 0)));
  }
  MaybeTriggerOnNetworkChanged();
}

bool JWSendSideCongestionController::AvailableBandwidth(uint32_t* bandwidth) {
  return m_bitrateController->AvailableBandwidth(bandwidth);
}

void JWSendSideCongestionController::OnRttUpdate(int64_t avgRttMs) {
  WBASELIB::WAutoLock lock(&m_estimatorLock);
  m_delayBasedBwe->OnRttUpdate(avgRttMs);
}

uint64_t JWSendSideCongestionController::GetOutstandingBytes() { return m_adapter.GetOutstandingBytes(); }

void JWSendSideCongestionController::SetFixedDelayBasedTarget(bool fixed) {
  WBASELIB::WAutoLock lock(&m_estimatorLock);
  m_delayBasedBwe->SetFixedDelayBasedTarget(fixed);
}

int JWSendSideCongestionController::DetectorState() {
  WBASELIB::WAutoLock lock(&m_estimatorLock);
  return m_delayBasedBwe->DetectorState();
}

// Safe to call after any input, since it compares with the last report and stays silent when
// nothing changed.
void JWSendSideCongestionController::MaybeTriggerOnNetworkChanged() {
  uint32_t bitrate = 0;
  uint8_t loss = 0;
  int64_t rtt = 0;
  m_bitrateController->GetNetworkParameters(&bitrate, &loss, &rtt);
  // Reported as the single-precision value it passed through.
  bitrate = static_cast<uint32_t>(static_cast<float>(bitrate));
  // Single precision holds 24 significant bits, so 16777217 becomes 16777216. Rounding before the
  // comparison keeps the stored value equal to the reported one.
  bool changed = false;
  {
    WBASELIB::WAutoLock lock(&m_reportLock);
    // While the bitrate is 0, a change of loss or round trip alone is not reported.
    changed = bitrate != m_lastReportedBitrate ||
              (bitrate > 0 && (loss != m_lastReportedLoss || rtt != m_lastReportedRtt));
    // Stored under the same lock as the comparison, so two threads cannot both report one change.
    m_lastReportedBitrate = bitrate;
    m_lastReportedLoss = loss;
    m_lastReportedRtt = rtt;
  }
  if (!changed) return;
  WBASELIB::WAutoLock lock(&m_controllerLock);
  if (m_observer != nullptr) m_observer->OnNetworkChanged(bitrate, bitrate, loss, static_cast<int32_t>(rtt));
}

}  // namespace bitrate_controller
