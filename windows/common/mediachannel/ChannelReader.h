#pragma once
// The assistant's reading end of one shared-memory media channel (ChannelLayout.h). It
// opens the channel's objects (or makes them when the client is not there yet) and never
// removes their names: objects it made itself are held after Close, and their names
// outlive the process, so they stay this account's between pushes and across a restart
// of the assistant (the client removes them when its link ends). Each semaphore count is one frame, taken in descriptor order; the
// frame's data are used in place and the cursor advances only once the caller is done
// with them, so the writer cannot reuse that part of the ring meanwhile. A descriptor
// that does not lie inside the data area is skipped with a log line.
//
// One reading thread; Open and Close while that thread is not running.
#include <cstdint>
#include <memory>

#include "platform/winport/NamedSemaphore.h"
#include "platform/winport/SharedMemory.h"
#include "windows/common/mediachannel/ChannelLayout.h"
#include "windows/common/mediachannel/DropCounter.h"

namespace mediachannel {

class ChannelReader {
 public:
  enum class Next { kFrame, kNone, kSkipped };

  ChannelReader() = default;
  ~ChannelReader() { Close(); }
  ChannelReader(const ChannelReader&) = delete;
  ChannelReader& operator=(const ChannelReader&) = delete;

  // Whether both the semaphore and the mapped view are held; objects held are kept.
  bool Open(uint8_t type, uint32_t port);
  void Close();
  bool IsOpen() const { return m_semaphore && m_semaphore->IsOpen() && m_base != nullptr; }

  // Waits up to waitMs for a count. kFrame: *descriptor and *data describe the frame,
  // which stays the caller's until Done. kSkipped: the descriptor was unsound and is
  // passed over.
  Next Take(int waitMs, Descriptor* descriptor, const uint8_t** data);
  // The frame from Take is no longer needed: the cursor moves past it.
  void Done();

  uint8_t* base() const { return m_base; }
  uint32_t dataSize() const { return m_dataSize; }

 private:
  void Advance(uint32_t cursor);

  uint8_t m_type = 0;
  std::unique_ptr<winport::NamedSemaphore> m_semaphore;
  winport::SharedMemoryPtr m_shared;
  uint8_t* m_base = nullptr;
  uint32_t m_dataSize = 0;
  uint32_t m_cursor = 0;
  // A writer that keeps sending bad descriptors is logged at most once a second.
  DropCounter m_skips{"InputStream: channel"};
};

// Gives up the objects closed readers made and still hold, removing their names: for a
// process whose link is gone, so no push will come on it any more.
void DropHeldChannelObjects();

// Whether a frame described so fits its channel's data area; encoded video (type byte 2)
// must also hold its 8-byte header and the extension bytes the header counts.
bool DescriptorIsSound(const Descriptor& descriptor, uint32_t dataSize, const uint8_t* data);

}  // namespace mediachannel
