#pragma once
// The client's writing end of the screen-record audio channel (ChannelLayout.h): 2000
// slots of up to 2048 bytes of mixed meeting audio, one semaphore count per chunk. A slot
// the recorder has not taken yet is never overwritten: the chunk is dropped instead.
// Written on the audio thread only; Open, Reset and Close from the thread that owns it.
#include <cstdint>

#include "platform/winport/NamedSemaphore.h"
#include "platform/winport/ShareMemoryStream.h"
#include "windows/common/mediachannel/DropCounter.h"

namespace meetingcore {

class ScreenRecordAudioWriter {
 public:
  // Makes (or opens) the semaphore and the 4,104,008-byte mapping of that port, after
  // removing names an earlier run left; objects already held are kept. Then the reset of
  // a recording start: count 0, the mapping zeroed (the semaphore is not drained).
  bool Start(uint32_t port);
  // One chunk of 1 to 2048 bytes; anything else is refused.
  void Write(const void* data, uint32_t length);
  void Close();

  bool IsOpen() const { return m_semaphore.IsOpen() && m_base != nullptr; }
  uint64_t DroppedChunks() const { return m_drops.total(); }

 private:
  winport::NamedSemaphore m_semaphore;
  winport::ShareMemoryStream m_stream;
  uint8_t* m_base = nullptr;
  uint32_t m_lastCount = 0;
  mediachannel::DropCounter m_drops{"screen-record audio channel"};
};

}  // namespace meetingcore
