/*
 * Writes frames into one shared-memory media channel and drops a frame rather than wait for the
 * reader. Open makes the semaphore and the mapping; Write then checks for a free descriptor and
 * free ring space before it stores anything. The write offset lives only in this object, while the
 * count and the reader's cursor are shared through the header.
 */
#include "windows/common/mediachannel/OutputStream.h"

#include <cstring>

#include "platform/winport/UserShm.h"
#include "windows/common/mediachannel/ChannelLayout.h"
#include "windows/common/mediachannel/ChannelLog.h"

namespace meetingcore {

namespace {
constexpr uint32_t kFail = 0x80004005;
}  // namespace

using namespace mediachannel;

uint32_t OutputStream::Open(uint8_t type, uint32_t port) {
  m_type = type;
  const std::wstring semaphoreName = SemaphoreName(type, port);
  const std::wstring mappingName = MappingName(type, port);
  // Each object is handled on its own, so a repeated Open after a partial failure makes only the
  // missing one.
  if (!m_semaphore.IsOpen()) {
    winport::UnlinkUserObject(semaphoreName);
    if (!m_semaphore.Open(semaphoreName)) {
      ChannelLog("OutputStream::Open: semaphore of channel %u failed: %s\n", type, m_semaphore.error().c_str());
    }
  }
  if (!m_shared) {
    m_dataSize = DataAreaSize(type);
    m_totalSize = kDataOffset + m_dataSize;
    winport::UnlinkUserObject(mappingName);
    winport::UnlinkUserObject(mappingName + L"Mutex");
    winport::SharedMemoryPtr shared(new winport::SharedMemory);
    if (shared->Create(mappingName.c_str(), m_totalSize) == 1) {
      m_base = static_cast<uint8_t*>(shared->GetView());
      m_shared = std::move(shared);
    } else {
      ChannelLog("OutputStream::Open: mapping of channel %u failed: %s\n", type, shared->error().c_str());
    }
  }
  return m_semaphore.IsOpen() && m_shared ? 0 : kFail;
}

bool OutputStream::RingHasRoom(uint32_t slot, uint32_t cursor, uint32_t place, uint32_t length) const {
  // Adding the ring size keeps the difference from going below zero: slot 2 and cursor 998 give 4
  // unread.
  const uint32_t unread = (slot + kDescriptorCount - cursor) % kDescriptorCount;
  if (unread == 0) return true;
  // Unread frames run in ring order from the oldest one's offset up to the write offset.
  const uint32_t oldest = LoadDescriptor(m_base, cursor).offset;
  // With the oldest data at 100 and the write offset at 900, a frame moved to the start fits only
  // up to 100 bytes. One placed at the write offset was already checked against the end by Write.
  if (oldest < m_writeOffset) {
    return place == m_writeOffset || length <= oldest;  // after the newest, or before the oldest
  }
  // Here the unread data wrap round the end, so a frame moved to the start would overwrite them.
  // Equal offsets mean a full ring, and the test then fails for any length.
  return place == m_writeOffset && uint64_t{place} + length <= oldest;  // in the gap between them
}

// Returns 0 for a dropped frame as well; drops show only in the log.
uint32_t OutputStream::Write(uint8_t typeByte, uint8_t mediaId, const void* data, uint32_t length, uint32_t userId,
                             uint32_t sizeWord) {
  if (!m_shared || m_base == nullptr || data == nullptr || length == 0) return 0;
  if (length > m_dataSize) {
    m_drops.Drop(m_type, "larger than the data area");
    return 0;
  }
  const uint32_t slot = RingIndex(HeaderWord(m_base, kCountOffset).load(std::memory_order_relaxed), kDescriptorCount);
  const uint32_t cursor =
      RingIndex(HeaderWord(m_base, kCursorOffset).load(std::memory_order_acquire), kDescriptorCount);
  // One descriptor always stays free, so a full ring never looks empty.
  if ((slot + 1) % kDescriptorCount == cursor) {
    m_drops.Drop(m_type, "every descriptor unread");
    return 0;
  }
  // A frame is never split across the end of the ring.
  const uint32_t place = uint64_t{m_writeOffset} + length > m_dataSize ? 0 : m_writeOffset;
  if (!RingHasRoom(slot, cursor, place, length)) {
    m_drops.Drop(m_type, "data ring full of unread frames");
    return 0;
  }
  StoreDescriptor(m_base, slot, Descriptor{typeByte, mediaId, userId, length, sizeWord, place});
  std::memcpy(m_base + kDataOffset + place, data, length);
  m_lastCount = slot + 1;
  // The release store comes after the descriptor and the data, so a reader that sees the count
  // sees the whole frame. After slot 999 it stores 1000, which RingIndex reads as 0.
  HeaderWord(m_base, kCountOffset).store(m_lastCount, std::memory_order_release);
  m_writeOffset = place + length;
  m_semaphore.Post();
  return 0;
}

void OutputStream::Reset() {
  m_lastCount = 0;
  // Clears the count and the cursor together, so the ring reads as empty. The semaphore must be
  // drained too, or the reader would take zeroed descriptors for frames.
  if (m_base != nullptr) std::memset(m_base, 0, m_totalSize);
  // Try-wait: a blocking wait would hang once no count is left.
  m_semaphore.Drain();
}

void OutputStream::Close() {
  m_semaphore.Close();
  m_shared.reset();
  // Pointed into the mapping just released; Write does nothing while it is null.
  m_base = nullptr;
}

}  // namespace meetingcore
