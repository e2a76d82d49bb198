/*
 * Connects one receiver with its congestion controller: the controller's estimates come back
 * through OnNetworkChanged and are kept as a kilobit limit, while ComputeR derives the repair
 * count from the receiver's own scale.
 */
#include "Sonvix/avqostransfer/ReceiverItem.h"

#include "Sonvix/avqostransfer/CFECAdjust.h"

namespace avqos_transfer {

namespace {
constexpr int32_t kReceiverMinBweBps = 30000;
// Start equals the maximum, so the estimate begins at its ceiling and can at first only fall.
constexpr int32_t kReceiverStartBweBps = 10000000;
constexpr int32_t kReceiverMaxBweBps = 10000000;
}  // namespace

ReceiverItem::ReceiverItem(int32_t channelId, int32_t sessionId, int32_t mediaType)
    : m_channelId(channelId), m_sessionId(sessionId), m_rscale(mediaType == CFECAdjust::kAudio ? 0.75 : 0.25) {
  // The controller keeps this object as its observer, so the item must not change its address
  // while the controller lives.
  m_controller = std::make_unique<bitrate_controller::JWSendSideCongestionController>(this, nullptr);
  m_controller->SetBweBitrates(kReceiverMinBweBps, kReceiverStartBweBps, kReceiverMaxBweBps);
}

ReceiverItem::~ReceiverItem() = default;

void ReceiverItem::OnNetworkChanged(uint32_t targetBitrateBps, uint32_t, uint8_t, int32_t) {
  // Whole kilobits, rounded down: 1234567 becomes 1234. The ceiling of 10000000 gives 10000, well
  // below the marker kNoRemb, 65280.
  m_remb.store(targetBitrateBps / 1000);
}

void ReceiverItem::ComputeR(int k) { m_r = CFECAdjust::RepairCount(k, m_rscale); }

void ReceiverItem::SetFeedbackInUse(bool inUse) {
  m_feedbackInUse = inUse;
  // Switching on only sets the flag; the REMB stays as it is until the controller reports again.
  if (inUse) return;
  m_remb.store(kNoRemb);
  m_controller->ClearSendHistory();
}

}  // namespace avqos_transfer
