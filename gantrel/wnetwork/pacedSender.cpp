#include "gantrel/wnetwork/pacedSender.h"

#include <algorithm>
#include <cstdio>

#include "gantrel/wnetwork/wnetdefine.h"
#include "platform/clock.h"

namespace {
// Bounds the product of elapsed time and bit rate; any longer gap restarts the window.
constexpr uint64_t kMaxElapsedUs = 10'000'000;
// Allowance a refused datagram may still claim after its sender was held up.
constexpr uint64_t kMaxCatchUpUs = 100'000;
}  // namespace

void PacedSender::setBitrate(bool paced, uint32_t bitrate) {
  uint64_t interval;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_checkIntervalUs = kCheckIntervalUs;
    m_bitrate = bitrate;
    m_enabled = paced;
    interval = m_checkIntervalUs;
  }
  const unsigned long long rate = bitrate;
  const unsigned long long check = interval;
  printf("setBitrate bPacedCtr = %d,m_dwBitrate = %llu,m_dwCheckInterval = %llu\n", paced ? 1 : 0, rate, check);
  WNET_LOG(WNET_NETWORK::kNetLogInfo, "setBitrate bPacedCtr = %d,m_dwBitrate = %llu,m_dwCheckInterval = %llu\n",
           paced ? 1 : 0, rate, check);
}

uint64_t PacedSender::AllowanceLocked(uint64_t elapsedUs) const {
  return std::min(elapsedUs, kMaxElapsedUs) * m_bitrate / 8'000'000;
}

bool PacedSender::CanSend(uint32_t bytes) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!m_enabled) return true;
  const uint64_t now = platform::MonotonicUs();
  uint64_t elapsed = now - m_windowStartUs;
  if (elapsed >= m_checkIntervalUs) {
    // What went beyond the allowance is owed by the new window. What was not used of
    // it is kept up to one interval, or, when a datagram was waiting all along (the
    // sender was late, not idle), up to the catch-up bound.
    const uint64_t keptUs = m_waiting ? kMaxCatchUpUs : m_checkIntervalUs;
    m_charged = std::max(m_charged - int64_t(AllowanceLocked(elapsed)), -int64_t(AllowanceLocked(keptUs)));
    m_windowStartUs = now;
    elapsed = 0;
  }
  const bool allowed = int64_t(AllowanceLocked(elapsed)) >= m_charged;
  if (allowed) m_charged += bytes;
  m_waiting = !allowed;
  return allowed;
}

void PacedSender::Restore(uint32_t bytes) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_charged > int64_t(bytes)) m_charged -= bytes;
}

uint64_t PacedSender::WaitHintUs() {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!m_enabled) return 0;
  const uint64_t elapsed = platform::MonotonicUs() - m_windowStartUs;
  if (m_charged <= int64_t(AllowanceLocked(elapsed))) return 0;
  if (m_bitrate == 0) return m_checkIntervalUs;
  // The allowance grows linearly across window restarts, so the time is the same
  // whether or not a restart comes first.
  const uint64_t needed = (uint64_t(m_charged) * 8'000'000 + m_bitrate - 1) / m_bitrate;
  return needed > elapsed ? needed - elapsed : 0;
}

bool PacedSender::IsEnabled() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_enabled;
}

uint32_t PacedSender::GetBitrate() {
  WBASELIB::WAutoLock guard(&m_lock);
  return uint32_t(m_bitrate);
}

int64_t PacedSender::GetCharged() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_charged;
}
