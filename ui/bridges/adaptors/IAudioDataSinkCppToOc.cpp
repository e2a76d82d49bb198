#include "ui/bridges/adaptors/IAudioDataSinkCppToOc.h"

int32_t IAudioDataSinkCppToOc::Deliver(const uint8_t* data, uint32_t length, uint32_t userData) {
  std::shared_ptr<IAudioDataReceiver> receiver = m_receiver.load().lock();
  return receiver ? receiver->onAudioData(data, length, userData) : 0;
}
