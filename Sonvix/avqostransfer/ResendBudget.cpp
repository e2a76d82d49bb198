/*
 * Weighs bytes resent against an allowance made from bytes forwarded, both summed over the same
 * sliding second: 5000 forwarded allow 16384, 10000 allow 20000.
 */
#include "Sonvix/avqostransfer/ResendBudget.h"

#include <algorithm>

namespace avqos_transfer {

uint64_t ResendBudget::Room(uint32_t now) {
  const uint64_t allowance = std::max(kRateFactor * m_forwarded.Sum(now), kMinBytesPerSecond);
  const uint64_t resent = m_resent.Sum(now);
  return allowance > resent ? allowance - resent : 0;
}

bool ResendBudget::Take(uint32_t now, uint64_t bytes) {
  if (Room(now) < bytes) return false;
  Spent(now, bytes);
  return true;
}

}  // namespace avqos_transfer
