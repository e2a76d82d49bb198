#include "ui/bridges/adaptors/IAudioDataSinkCppToOc.h"

#include <thread>

int32_t IAudioDataSinkCppToOc::Deliver(const uint8_t* data, uint32_t length, uint32_t userData) {
  std::shared_ptr<IAudioDataReceiver> receiver;
  for (;;) {
    const uint32_t index = m_current.load();
    Slot& slot = m_slots[index];
    slot.readers.fetch_add(1);
    if (m_current.load() != index) {  // switched meanwhile: the slot may be rewritten
      slot.readers.fetch_sub(1);
      continue;
    }
    receiver = slot.receiver.lock();
    slot.readers.fetch_sub(1);
    break;
  }
  return receiver ? receiver->onAudioData(data, length, userData) : 0;
}

void IAudioDataSinkCppToOc::setDelegate(std::weak_ptr<IAudioDataReceiver> receiver) {
  const uint32_t next = 1 - m_current.load();
  Slot& slot = m_slots[next];
  // Frames that counted themselves into the idle slot leave it at once.
  while (slot.readers.load() != 0) std::this_thread::yield();
  slot.receiver = std::move(receiver);
  m_current.store(next);
}
