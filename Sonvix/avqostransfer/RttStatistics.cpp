/*
 * Keeps timed samples in queues and trims them as new ones arrive. AddSample drops what left the
 * window, then blends the window's mean into the smoothed value; IsUnstable keeps a trend of its
 * own. AddBytes closes a slot when a packet arrives and queues its rate for GetBitrate. The text
 * conversions share no state with either class.
 */
#include "Sonvix/avqostransfer/RttStatistics.h"

#include <cstdio>
#include <cstdlib>

void RttStatistics::AddSample(uint64_t value, int64_t nowMs) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_last = value;
  m_samples.push_back({value, nowMs});
  while (!m_samples.empty() && nowMs - m_samples.front().time >= kWindowMs) m_samples.pop_front();
  const int64_t mean = MeanLocked();
  if (m_smoothed == -1) {
    m_smoothed = mean;
  } else {
    // The window's mean is blended in, not the new sample, and the fraction is cut off: a mean of
    // 100 on 55 gives 30 + 38.5, stored as 68.
    m_smoothed = static_cast<int64_t>(0.3f * static_cast<float>(mean) + 0.7f * static_cast<float>(m_smoothed));
  }
}

int64_t RttStatistics::MeanLocked() const {
  if (m_samples.empty()) return -1;
  uint64_t sum = 0;
  for (const Sample& sample : m_samples) sum += sample.value;
  return static_cast<int64_t>(sum / m_samples.size());
}

int64_t RttStatistics::GetMean() {
  WBASELIB::WAutoLock guard(&m_lock);
  return MeanLocked();
}

int64_t RttStatistics::GetSmoothed() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_smoothed;
}

uint64_t RttStatistics::GetLast() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_last;
}

bool RttStatistics::IsUnstable() {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_samples.size() < 2) return false;
  const uint64_t newest = m_samples.back().value;
  const int64_t d = static_cast<int64_t>(newest - m_samples[m_samples.size() - 2].value);
  // Each call moves the trend, so this is no plain read: from 0, a step of 100 gives 10, over the
  // limit of 8.
  m_trend = 0.1 * static_cast<double>(d) + 0.9 * m_trend;
  return (m_trend > 8.0 || newest > 500) && newest > 39;
}

void RttStatistics::Reset() {
  WBASELIB::WAutoLock guard(&m_lock);
  m_samples.clear();
  m_last = 0;
  m_smoothed = -1;
  m_trend = 0;
}

void SlotBitrateStatistics::StartSlot(uint32_t bytes) {
  m_bytes = bytes;
  m_count = 1;
}

void SlotBitrateStatistics::AddBytes(uint32_t nowMs, uint32_t bytes) {
  if (m_lastTime > nowMs) {
    m_bytes = 0;
    m_accumulated = 0;
    m_lastTime = 0;
    m_count = 0;
  } else if (m_lastTime != 0) {
    const uint32_t gap = nowMs - m_lastTime;
    m_accumulated += gap;
    if (gap > m_slotMs) {
      // A pause longer than a slot: the unfinished slot says nothing about the rate.
      m_accumulated %= m_slotMs;
      m_lastTime = nowMs;
      StartSlot(bytes);
      return;
    }
  }
  m_lastTime = nowMs;
  if (m_accumulated < m_slotMs) {
    m_bytes += bytes;
    ++m_count;
    return;
  }
  // The packet that ends a slot counts in the next one. Bits per millisecond are kbit/s: 3000
  // bytes in 150 ms give 160.
  const uint32_t kbps = static_cast<uint32_t>(uint64_t(m_bytes) * 8 / m_slotMs);
  {
    WBASELIB::WAutoLock guard(&m_queueLock);
    while (!m_rates.empty() && nowMs - m_rates.front().time >= 1001) m_rates.pop_front();
    m_rates.push_back(Rate{nowMs, kbps});
  }
  // The gap was at most one slot, so less than a slot is left: 170 of 150 carries 20 over.
  m_accumulated -= m_slotMs;
  StartSlot(bytes);
}

uint32_t SlotBitrateStatistics::GetBitrate() {
  WBASELIB::WAutoLock guard(&m_queueLock);
  if (m_rates.empty()) return 0;
  return m_rates.back().kbps * 1000;
}

namespace avqos_transfer {

// Keeps the low byte: "300" gives 44.
uint8_t StringToUInt8(const std::string& text) { return static_cast<uint8_t>(StringToUInt(text) & 0xFF); }

uint32_t StringToUInt(const std::string& text) {
  if (text.empty()) return 0;
  return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

std::string UIntToString(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%u", value);
  return text;
}

}  // namespace avqos_transfer
