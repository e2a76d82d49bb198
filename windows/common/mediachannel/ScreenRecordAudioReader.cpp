#include "windows/common/mediachannel/ScreenRecordAudioReader.h"

#include <cstdio>
#include <cstring>

#include "windows/common/mediachannel/ChannelLog.h"

namespace mediachannel {

bool ScreenRecordAudioReader::Open(uint32_t port) {
  if (!m_semaphore.IsOpen()) {
    m_semaphore.KeepName(true);
    if (!m_semaphore.Open(RecordSemaphoreName(port))) {
      ChannelLog("ScreenRecord: semaphore failed: %s\n", m_semaphore.error().c_str());
    }
  }
  if (!m_shared) {
    winport::SharedMemoryPtr shared(new winport::SharedMemory);
    shared->KeepNames(true);
    const std::wstring name = RecordMappingName(port);
    if (shared->Create(name.c_str(), kRecordTotalSize) == 1 && shared->GetSize() == kRecordTotalSize) {
      m_base = static_cast<uint8_t*>(shared->GetView());
      m_shared = std::move(shared);
    } else {
      ChannelLog("ScreenRecord: mapping failed: %s\n",
                 shared->IsMapped() ? "the mapping there has another size" : shared->error().c_str());
    }
  }
  return IsOpen();
}

void ScreenRecordAudioReader::Close() {
  m_semaphore.Close();
  m_shared.reset();
  m_base = nullptr;
}

ScreenRecordAudioReader::Next ScreenRecordAudioReader::Take(int waitMs, uint8_t* buffer, uint32_t* length) {
  if (!IsOpen() || !m_semaphore.Wait(waitMs)) return Next::kNone;
  // Pairs with the writer's store of its count, which follows the slot's bytes.
  (void)HeaderWord(m_base, kCountOffset).load(std::memory_order_acquire);
  const uint32_t cursor = RingIndex(HeaderWord(m_base, kCursorOffset).load(std::memory_order_relaxed), kRecordSlotCount);
  const uint8_t* slot = m_base + 8 + kRecordSlotSize * cursor;
  uint32_t stored = 0;
  std::memcpy(&stored, slot, 4);
  Next next = Next::kChunk;
  if (stored > kRecordChunkMax) {
    char reason[80];
    std::snprintf(reason, sizeof reason, "slot %u skipped, length %u", cursor, stored);
    m_skips.Drop(0, reason);
    next = Next::kSkipped;
  } else {
    std::memcpy(buffer, slot + 4, stored);
    *length = stored;
  }
  HeaderWord(m_base, kCursorOffset).store(cursor + 1, std::memory_order_release);
  return next;
}

}  // namespace mediachannel
