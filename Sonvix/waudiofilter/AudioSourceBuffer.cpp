#include "Sonvix/waudiofilter/AudioSourceBuffer.h"

#include "Sonvix/waudiofilter/AudioPacketHeader.h"

namespace audio_filter {

namespace {
// The buffers read only the fixed fields: a frame the source will refuse later must
// still be timed and dropped here.
AudioPacketHeader FrameHeader(CAudioBuffer* buffer) {
  AudioPacketHeader header;
  if (buffer) ReadAudioPacketHeaderFields(buffer->GetBuffer(), buffer->GetDataLen(), &header);
  return header;
}
}  // namespace

void AudioSourceBuffer::FreeBuffer(CAudioBuffer* buffer) {
  if (m_pool && buffer) m_pool->Free(buffer);
}

uint32_t AudioSourceBuffer::FrameDuration(CAudioBuffer* buffer) {
  if (!m_encoded) return m_fixedFrameMs;
  if (!buffer || buffer->GetDataLen() < kAudioPacketHeaderBytes) return 0;
  return AudioDurationOfCode(FrameHeader(buffer).durationCode);
}

uint32_t AudioSourceBuffer::FrameTimeStamp(CAudioBuffer* buffer) {
  return FrameHeader(buffer).timeStamp;
}

CAudioBuffer* AudioSourceBuffer::TakeRecord(const uint8_t* data, uint32_t length) {
  if (!m_pool) return nullptr;
  CAudioBuffer* record = m_pool->Alloc();
  if (!record) return nullptr;
  // Records are reused for any packet: one sized for the largest datagram at first use
  // never grows on the network thread afterwards.
  if (!record->Reserve(length > kRecordBytes ? length : kRecordBytes) || !record->SetData(data, length)) {
    m_pool->Free(record);
    return nullptr;
  }
  return record;
}

}  // namespace audio_filter
