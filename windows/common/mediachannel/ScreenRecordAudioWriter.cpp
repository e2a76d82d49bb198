#include "windows/common/mediachannel/ScreenRecordAudioWriter.h"

#include <cstring>

#include "platform/winport/UserShm.h"
#include "windows/common/mediachannel/ChannelLayout.h"
#include "windows/common/mediachannel/ChannelLog.h"

namespace meetingcore {

using namespace mediachannel;

bool ScreenRecordAudioWriter::Start(uint32_t port) {
  if (!m_semaphore.IsOpen()) {
    const std::wstring name = RecordSemaphoreName(port);
    winport::UnlinkUserObject(name);
    if (!m_semaphore.Open(name)) {
      ChannelLog("ScreenRecordAudioWriter: semaphore failed: %s\n", m_semaphore.error().c_str());
    }
  }
  if (m_base == nullptr) {
    const std::wstring name = RecordMappingName(port);
    winport::UnlinkUserObject(name);
    winport::UnlinkUserObject(name + L"Mutex");
    if (m_stream.Open(name.c_str(), kRecordTotalSize) == 1) {
      m_base = static_cast<uint8_t*>(m_stream.GetView());
    } else {
      ChannelLog("ScreenRecordAudioWriter: mapping failed: %s\n", m_stream.error().c_str());
    }
  }
  m_lastCount = 0;
  if (m_base != nullptr) std::memset(m_base, 0, kRecordTotalSize);
  return IsOpen();
}

void ScreenRecordAudioWriter::Write(const void* data, uint32_t length) {
  if (m_base == nullptr || data == nullptr || length == 0) return;
  if (length > kRecordChunkMax) {
    m_drops.Drop(0, "chunk over 2048 bytes");
    return;
  }
  const uint32_t slot = RingIndex(HeaderWord(m_base, kCountOffset).load(std::memory_order_relaxed), kRecordSlotCount);
  const uint32_t cursor =
      RingIndex(HeaderWord(m_base, kCursorOffset).load(std::memory_order_acquire), kRecordSlotCount);
  if ((slot + 1) % kRecordSlotCount == cursor) {
    m_drops.Drop(0, "every slot unread");
    return;
  }
  uint8_t* at = m_base + 8 + kRecordSlotSize * slot;
  std::memcpy(at, &length, 4);
  std::memcpy(at + 4, data, length);
  m_lastCount = slot + 1;
  HeaderWord(m_base, kCountOffset).store(m_lastCount, std::memory_order_release);
  m_semaphore.Post();
}

void ScreenRecordAudioWriter::Close() {
  m_semaphore.Close();
  m_stream.Close();
  m_base = nullptr;
}

}  // namespace meetingcore
