#pragma once
// Lets an interface object receive the audio device's raw frames: register the adaptor's
// sink as a capture or playout sink, set the receiver, and each frame reaches it on the
// engine's thread. The receiver must remove the sink from the device before the adaptor
// goes. Threads: main thread; the sink itself runs on the engine's threads.
#include <memory>

#include "ui/bridges/adaptors/IAudioDataSinkCppToOc.h"

class AudioDataSinkAdaptor {
 public:
  AudioDataSinkAdaptor() : m_sink(std::make_unique<IAudioDataSinkCppToOc>()) {}
  void setIAudioDataSinkAdaptor(std::weak_ptr<IAudioDataReceiver> receiver) { m_sink->setDelegate(std::move(receiver)); }
  IAudioDataSink* getAudioDataSinkPtr() const { return m_sink.get(); }
  IAudioDataSinkCppToOc* iAudioDataSinkCppToOc() const { return m_sink.get(); }

 private:
  std::unique_ptr<IAudioDataSinkCppToOc> m_sink;
};
