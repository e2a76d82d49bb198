/*
 * Puts one bandwidth estimation behind a lock: reports, ranges and delay-based results go in, and
 * the bitrate, loss and RTT come out. The clock is read while the lock is held, so updates reach
 * the estimation in the order of their times.
 */
#include "Sonvix/congestionController/JWBitrateControllerImpl.h"

#include <algorithm>

namespace bitrate_controller {

JWBitrateControllerImpl::JWBitrateControllerImpl(const JWTimeClock* clock) : m_clock(clock) {}

int32_t JWBitrateControllerImpl::OnQosState(const QosState* state) {
  WBASELIB::WAutoLock lock(&m_lock);
  const int64_t now = m_clock->TimeInMilliseconds();
  // Converts kbit/s to bit/s; the absent marker 0xFF00 thus becomes a cap of 65,280,000 bit/s.
  m_estimation.UpdateReceiverEstimate(now, state->remb * 1000);
  m_estimation.UpdateReceiverBlock(static_cast<uint8_t>(state->bfplr), state->rtt, now);
  return 1;
}

void JWBitrateControllerImpl::SetBitrates(uint32_t start, uint32_t minimum, uint32_t maximum) {
  WBASELIB::WAutoLock lock(&m_lock);
  m_estimation.SetBitrates(m_clock->TimeInMilliseconds(), start, minimum, maximum);
}

void JWBitrateControllerImpl::ResetBitrates(uint32_t start, uint32_t minimum, uint32_t maximum) {
  WBASELIB::WAutoLock lock(&m_lock);
  // The values last reported are kept, so the next GetNetworkParameters still compares against
  // those from before the reset.
  m_estimation = JWSendSideBandwidthEstimation();
  m_estimation.SetBitrates(m_clock->TimeInMilliseconds(), start, minimum, maximum);
}

void JWBitrateControllerImpl::OnDelayBasedBweResult(const JWDelayBasedBwe::Result& result) {
  if (!result.updated) return;
  WBASELIB::WAutoLock lock(&m_lock);
  const int64_t now = m_clock->TimeInMilliseconds();
  // The probe's target has to be set first, so that the delay-based update then acts on the
  // restarted bitrate.
  if (result.probe) m_estimation.SetSendBitrate(now, result.targetBitrateBps);
  m_estimation.UpdateDelayBasedEstimate(now, result);
}

bool JWBitrateControllerImpl::AvailableBandwidth(uint32_t* bandwidth) {
  WBASELIB::WAutoLock lock(&m_lock);
  uint32_t bitrate = 0;
  uint8_t loss = 0;
  int64_t rtt = 0;
  m_estimation.CurrentEstimate(&bitrate, &loss, &rtt);
  if (bitrate == 0) return false;
  *bandwidth = std::max(bitrate, m_estimation.GetMinBitrate());
  return true;
}

bool JWBitrateControllerImpl::GetNetworkParameters(uint32_t* bitrate, uint8_t* loss, int64_t* rtt) {
  WBASELIB::WAutoLock lock(&m_lock);
  m_estimation.CurrentEstimate(bitrate, loss, rtt);
  *bitrate = std::max(*bitrate, m_estimation.GetMinBitrate());
  // Compared after raising to the minimum, so movements of the estimate below that minimum do not
  // count as a change.
  const bool changed = *bitrate != m_lastBitrate || *loss != m_lastLoss || *rtt != m_lastRtt;
  m_lastBitrate = *bitrate;
  m_lastLoss = *loss;
  m_lastRtt = *rtt;
  return changed;
}

}  // namespace bitrate_controller
