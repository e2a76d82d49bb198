#pragma once
// The assistant's reading end of the screen-record audio channel (ChannelLayout.h): one
// semaphore count per written slot, the reader's cursor at offset 0. It opens the
// channel's objects (or makes them when the client is not there yet) and never removes
// their names. A slot whose length word is past the 2048 bytes a slot holds is passed
// over with a log line, never copied.
//
// One reading thread; Open and Close while that thread is not running.
#include <cstdint>

#include "platform/winport/NamedSemaphore.h"
#include "platform/winport/SharedMemory.h"
#include "windows/common/mediachannel/ChannelLayout.h"
#include "windows/common/mediachannel/DropCounter.h"

namespace mediachannel {

class ScreenRecordAudioReader {
 public:
  enum class Next { kChunk, kNone, kSkipped };

  ScreenRecordAudioReader() = default;
  ~ScreenRecordAudioReader() { Close(); }
  ScreenRecordAudioReader(const ScreenRecordAudioReader&) = delete;
  ScreenRecordAudioReader& operator=(const ScreenRecordAudioReader&) = delete;

  // Whether both the semaphore and the mapped view are held; objects held are kept.
  bool Open(uint32_t port);
  void Close();
  bool IsOpen() const { return m_semaphore.IsOpen() && m_base != nullptr; }

  // Waits up to waitMs for a count. kChunk: the slot's bytes (0 to 2048 of them) were
  // copied to `buffer`, which holds kRecordChunkMax bytes, and *length says how many.
  // The cursor moves past the slot in every case but kNone.
  Next Take(int waitMs, uint8_t* buffer, uint32_t* length);

  uint64_t SkippedSlots() const { return m_skips.total(); }

 private:
  winport::NamedSemaphore m_semaphore;
  winport::SharedMemoryPtr m_shared;
  uint8_t* m_base = nullptr;
  // A writer that keeps sending bad slots is logged at most once a second.
  DropCounter m_skips{"ScreenRecord: audio channel"};
};

}  // namespace mediachannel
