#pragma once
// The client's writing end of one shared-memory media channel (ChannelLayout.h). Frames
// are copied once into the data ring and announced by one semaphore count each. The
// writer never overwrites what the reader has not taken: it reads the reader's cursor and
// drops a new frame while the descriptors or the ring are full of unread frames.
//
// One writer thread at a time (the media stream manager's frame lock or its audio
// thread); Open, Reset and Close from the thread that owns the channel.
#include <cstdint>
#include <string>

#include "platform/winport/NamedSemaphore.h"
#include "platform/winport/SharedMemory.h"
#include "windows/common/mediachannel/DropCounter.h"

namespace meetingcore {

class OutputStream {
 public:
  OutputStream() = default;
  ~OutputStream() { Close(); }
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // Makes (or opens) the semaphore and the mapping of the channel of that type and port,
  // after removing names an earlier run left. 0 when both are held, else 0x80004005.
  // Objects already held are reused.
  uint32_t Open(uint8_t type, uint32_t port);
  // Appends one frame; always 0. Dropped (and counted) while the reader is a ring
  // behind; refused when empty or larger than the data area.
  uint32_t Write(uint8_t typeByte, uint8_t mediaId, const void* data, uint32_t length, uint32_t userId,
                 uint32_t sizeWord);
  // Before a push starts: count 0, the whole mapping zeroed (the reader's cursor too),
  // the semaphore drained.
  void Reset();
  void Close();

  bool IsOpen() const { return m_semaphore.IsOpen() && m_base != nullptr; }
  uint64_t DroppedFrames() const { return m_drops.total(); }
  uint32_t WriteOffset() const { return m_writeOffset; }

 private:
  // Whether [place, place + length) is free of frames the reader has not taken.
  bool RingHasRoom(uint32_t slot, uint32_t cursor, uint32_t place, uint32_t length) const;

  uint8_t m_type = 0;
  winport::NamedSemaphore m_semaphore;
  winport::SharedMemoryPtr m_shared;
  uint8_t* m_base = nullptr;
  uint32_t m_lastCount = 0;
  uint32_t m_writeOffset = 0;
  uint32_t m_dataSize = 0;
  uint32_t m_totalSize = 0;
  mediachannel::DropCounter m_drops{"media channel"};
};

}  // namespace meetingcore
