#pragma once
// A list of audio data sinks: entries in the order added, each sink once, each with the
// value it was added with. The producer delivers under the list's lock; the count may be
// read without it, so that a worker can skip an empty list cheaply.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Sonvix/WAVDevice/IAudioEncSource.h"
#include "base/WLock.h"

namespace av_device {

struct AudioSinkList {
  struct Entry {
    IAudioDataSink* sink;
    uint64_t value;
  };

  WBASELIB::WLock lock;
  std::vector<Entry> entries;  // guarded by lock
  std::atomic<uint32_t> count{0};

  // False when the sink is listed already (its value is kept).
  bool Add(IAudioDataSink* sink, uint64_t value);
  // False when the sink was not listed.
  bool Remove(IAudioDataSink* sink);
  // Hands the data to every sink, taking the lock.
  void Deliver(const uint8_t* data, uint32_t length);
  // The same, for a caller that holds the lock already.
  void DeliverHeld(const uint8_t* data, uint32_t length);
};

}  // namespace av_device
