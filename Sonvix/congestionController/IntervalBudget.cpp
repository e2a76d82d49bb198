/*
 * Keeps one signed byte balance that stays within the limit derived from the current rate.
 * Multiplying kbit/s by ms gives bits, so dividing by 8 yields bytes.
 */
#include "Sonvix/congestionController/IntervalBudget.h"

#include <algorithm>

namespace bitrate_controller {

IntervalBudget::IntervalBudget(int targetRateKbps, bool canBuildUpUnderuse)
    : m_canBuildUpUnderuse(canBuildUpUnderuse) {
  SetTargetRateKbps(targetRateKbps);
}

void IntervalBudget::SetTargetRateKbps(int targetRateKbps) {
  m_targetRateKbps = targetRateKbps;
  m_maxBytesInBudget = static_cast<int32_t>(int64_t{targetRateKbps} * kWindowMs / 8);
  // Going from 800 to 400 kbit/s halves the limit from 50,000 to 25,000 bytes and trims the
  // balance to it.
  m_bytesRemaining = std::min(std::max(m_bytesRemaining, -m_maxBytesInBudget), m_maxBytesInBudget);
}

void IntervalBudget::IncreaseBudget(int64_t elapsedMs) {
  const int64_t bytes = int64_t{m_targetRateKbps} * elapsedMs / 8;
  // At 800 kbit/s, 10 ms adds 1,000 bytes: a debt of 300 leaves 700, while 300 unspent bytes
  // become 1,000, or 1,300 with build-up.
  if (m_bytesRemaining < 0 || m_canBuildUpUnderuse) {
    m_bytesRemaining = static_cast<int32_t>(std::min<int64_t>(m_bytesRemaining + bytes, m_maxBytesInBudget));
  } else {
    m_bytesRemaining = static_cast<int32_t>(std::min<int64_t>(bytes, m_maxBytesInBudget));
  }
}

void IntervalBudget::UseBudget(int64_t bytes) {
  m_bytesRemaining = static_cast<int32_t>(std::max<int64_t>(m_bytesRemaining - bytes, -m_maxBytesInBudget));
}

int32_t IntervalBudget::BytesRemaining() const { return std::max(m_bytesRemaining, 0); }

}  // namespace bitrate_controller
