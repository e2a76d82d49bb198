#pragma once
// The audio device's raw-data sink for the user interface: each frame goes to the
// receiver while it lives, on the audio engine's thread, without changing thread.
//
// Threads: OnAudioData on the engine's threads, any number at once; setDelegate on the
// main thread. Per frame: one atomic load of the weak receiver and one lock of it, no
// allocation and no lock a control thread holds. A receiver released meanwhile ends on
// the thread that drops its last reference.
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
  explicit IAudioDataSinkCppToOc(std::weak_ptr<IAudioDataReceiver> receiver = {}) : m_receiver(std::move(receiver)) {}
  IAudioDataSinkCppToOc(const IAudioDataSinkCppToOc&) = delete;
  IAudioDataSinkCppToOc& operator=(const IAudioDataSinkCppToOc&) = delete;
  ~IAudioDataSinkCppToOc() = default;

  void setDelegate(std::weak_ptr<IAudioDataReceiver> receiver) { m_receiver.store(std::move(receiver)); }

  // The receiver's answer; 0 when it is gone.
  int32_t Deliver(const uint8_t* data, uint32_t length, uint32_t userData);
  void OnAudioData(const uint8_t* data, uint32_t length, uint32_t userData) override { Deliver(data, length, userData); }

 private:
  std::atomic<std::weak_ptr<IAudioDataReceiver>> m_receiver;
};
