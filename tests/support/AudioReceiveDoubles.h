#pragma once
// Stand-ins for what the receive-side audio sources report to or read from other
// subsystems: a counting A/V play-time clock, the reversed-data callback of a media receiver
// and the stall report sink of the media distribution reporter. Each is locked, so a
// source may call it from the playout thread while the test reads it.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/AVPlaySyncTime.h"
#include "Sonvix/waudiofilter/AVPlayInterfaces.h"

namespace testsupport {

// The real play-out clock, counting the times it is set.
class PlayTimeClock : public CAVPlaySyncTime {
 public:
  int32_t SetTime(uint32_t mediaTime) override;
  // Number of SetTime calls and the last media time set.
  uint32_t SetCount();
  uint32_t LastSet();

 private:
  std::mutex m_mutex;
  uint32_t m_lastSet = 0;
  uint32_t m_setCount = 0;
};

struct PlayDelayReport {
  uint32_t timeStamp = 0;
  uint32_t queueDelayMs = 0;
  uint32_t reserved = 0;
  uint32_t tick = 0;  // when it arrived
};

class ReversedDataRecorder : public IReversedDataCb {
 public:
  virtual ~ReversedDataRecorder() = default;
  int32_t OnReverseTimestamp(uint32_t timestamp, uint32_t bufferDelay, uint32_t value, uint32_t unused1,
                             uint32_t unused2) override;
  int32_t OnReverseKeyframeRequest() override { return 0; }
  std::vector<PlayDelayReport> Reports();

 private:
  std::mutex m_mutex;
  std::vector<PlayDelayReport> m_reports;
};

struct CartonStatsRecord {
  std::string key;
  uint8_t mediaKind = 0;
  uint32_t startTick = 0;
  uint32_t durationMs = 0;
  uint8_t flag = 0;
};

class CartonStatsRecorder : public ICartonStatsSink {
 public:
  virtual ~CartonStatsRecorder() = default;
  int32_t OnCartonStats(const char* key, uint8_t mediaKind, uint32_t startTick, uint32_t durationMs,
                        uint8_t flag) override;
  std::vector<CartonStatsRecord> Records();

 private:
  std::mutex m_mutex;
  std::vector<CartonStatsRecord> m_records;
};

}  // namespace testsupport
