#include "tests/support/AudioReceiveDoubles.h"

#include "base/WClock.h"

namespace testsupport {

int32_t PlayTimeClock::SetTime(uint32_t mediaTime) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastSet = mediaTime;
    ++m_setCount;
  }
  return CAVPlaySyncTime::SetTime(mediaTime);
}

uint32_t PlayTimeClock::SetCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_setCount;
}

uint32_t PlayTimeClock::LastSet() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lastSet;
}

int32_t ReversedDataRecorder::OnReverseTimestamp(uint32_t timestamp, uint32_t bufferDelay, uint32_t value,
                                                 uint32_t /*unused1*/, uint32_t /*unused2*/) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_reports.push_back({timestamp, bufferDelay, value, WBASELIB::WGetTickCount()});
  return 0;
}

std::vector<PlayDelayReport> ReversedDataRecorder::Reports() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_reports;
}

int32_t CartonStatsRecorder::OnCartonStats(const char* key, uint8_t mediaKind, uint32_t startTick,
                                           uint32_t durationMs, uint8_t flag) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_records.push_back({key ? key : "", mediaKind, startTick, durationMs, flag});
  return 0;
}

std::vector<CartonStatsRecord> CartonStatsRecorder::Records() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_records;
}

}  // namespace testsupport
