#pragma once
// An audio data sink that keeps every packet and value handed to it, read safely while
// the device's threads still deliver; and a bounded wait for what those threads do.
#include <cstdint>
#include <mutex>
#include <vector>

#include "Sonvix/WAVDevice/IAudioEncSource.h"
#include "base/WClock.h"

namespace avdevicetest {

class PacketRecorder final : public IAudioDataSink {
 public:
  void OnAudioData(const uint8_t* data, uint32_t length, uint64_t value) override {
    std::lock_guard<std::mutex> hold(mutex);
    packets.emplace_back(data, data + length);
    values.push_back(value);
  }
  std::vector<std::vector<uint8_t>> Packets() {
    std::lock_guard<std::mutex> hold(mutex);
    return packets;
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(mutex);
    return packets.size();
  }
  // Every packet's bytes one after the other.
  std::vector<uint8_t> Joined() {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<uint8_t> out;
    for (const auto& p : packets) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  std::mutex mutex;
  std::vector<std::vector<uint8_t>> packets;
  std::vector<uint64_t> values;
};

// Polls pred every 5 ms for up to ms milliseconds.
template <class Pred>
bool WaitFor(Pred pred, int ms) {
  for (int i = 0; i < ms / 5; ++i) {
    if (pred()) return true;
    WBASELIB::WSleep(5);
  }
  return pred();
}

}  // namespace avdevicetest
