#pragma once
// The audio device's raw-data sink for the user interface: each frame goes to the
// receiver while it lives, on the audio engine's thread, without changing thread.
//
// Threads: OnAudioData on the engine's threads, any number at once; setDelegate on the
// main thread. The receiver is kept in two slots: setDelegate writes the slot no frame
// reads (waiting, on the main thread, for the frames still reading it) and then makes it
// the current one. A frame counts itself into the current slot, loads the index again
// (a slot that stopped being current is left and the frame starts over), copies the weak
// receiver and locks it: atomics only, no allocation, no lock a control thread holds. A
// receiver released meanwhile ends on the thread that drops its last reference.
#include <atomic>
#include <cstdint>
#include <memory>

#include "Sonvix/WAVDevice/IAudioDevice.h"

// What the sink delivers to (onAudioData:dataLen:userData:).
class IAudioDataReceiver {
 public:
  virtual ~IAudioDataReceiver() = default;
  virtual int32_t onAudioData(const uint8_t* data, uint32_t dataLen, uint32_t userData) = 0;
};

class IAudioDataSinkCppToOc final : public IAudioDataSink {
 public:
  explicit IAudioDataSinkCppToOc(std::weak_ptr<IAudioDataReceiver> receiver = {}) {
    m_slots[0].receiver = std::move(receiver);
  }
  IAudioDataSinkCppToOc(const IAudioDataSinkCppToOc&) = delete;
  IAudioDataSinkCppToOc& operator=(const IAudioDataSinkCppToOc&) = delete;
  ~IAudioDataSinkCppToOc() = default;

  // Main thread (one writer at a time).
  void setDelegate(std::weak_ptr<IAudioDataReceiver> receiver);

  // The receiver's answer; 0 when it is gone.
  int32_t Deliver(const uint8_t* data, uint32_t length, uint32_t userData);
  void OnAudioData(const uint8_t* data, uint32_t length, uint64_t userData) override {
    Deliver(data, length, uint32_t(userData));
  }

 private:
  struct Slot {
    std::weak_ptr<IAudioDataReceiver> receiver;  // written only while no frame reads it
    std::atomic<uint32_t> readers{0};
  };
  Slot m_slots[2];
  std::atomic<uint32_t> m_current{0};
};
