/*
 * Turns relayed FEC units back into whole samples for one sink. WriteUnit configures the decoder
 * and feeds it item by item; the decoder answers through OnFecFrame, which passes audio straight
 * to the sink and sends other media through the unpacker, whose finished frames return through
 * OnUnpackedFrame. The object is the callback of both its own members, so it must stay at one
 * address.
 */
#include "Sonvix/avqostransfer/MediaSampleDecoder.h"

namespace avqos_transfer {

namespace {
constexpr int32_t kLocalAudioMedia = 1;
}

MediaSampleDecoder::MediaSampleDecoder(int32_t mediaType) : m_unpacker(this), m_mediaType(mediaType) {
  m_decoder.SetCallback(this);
  m_decoder.SetNackParam(true, 5);
  // Sound is played as it comes: a wait for the first group's repairs would stay as delay.
  m_decoder.SetFirstGroupWaits(mediaType != kLocalAudioMedia);
}

void MediaSampleDecoder::SetNackEnabled(bool enabled) { m_decoder.SetNackParam(enabled, 5); }

void MediaSampleDecoder::WriteUnit(uint8_t k, uint8_t r, const uint8_t* items, uint32_t count, uint32_t itemLength,
                                   uint32_t now) {
  if (m_sink == nullptr || items == nullptr) return;
  // Two bytes of an item do not count as frame payload, so 102-byte items configure the decoder
  // for 100. The cast comes before the subtraction to keep it signed. A refused setup drops the
  // whole unit.
  if (!m_decoder.SetFECParam(k, r, k, static_cast<int>(itemLength) - 2)) return;
  for (uint32_t i = 0; i < count; ++i) {
    // Items lie back to back, so the caller must supply count * itemLength bytes.
    m_decoder.Write(items + static_cast<size_t>(i) * itemLength, static_cast<int>(itemLength), now);
  }
}

// Both stages are cleared together; otherwise fragments of an old frame could be joined to new
// data.
void MediaSampleDecoder::Reset() {
  m_decoder.Reset();
  m_unpacker.Reset();
}

void MediaSampleDecoder::OnFecFrame(const uint8_t* data, int framelen, int, int) {
  if (m_sink == nullptr) return;
  // An audio frame is already a complete sample, so it skips reassembly and is always marked as a
  // key frame.
  if (m_mediaType == kLocalAudioMedia) {
    m_sink->OnUnpackedFrame(true, data, static_cast<uint32_t>(framelen));
    return;
  }
  m_unpacker.WriteFrame(data, static_cast<uint32_t>(framelen));
}

void MediaSampleDecoder::OnUnpackedFrame(bool keyFrame, const uint8_t* data, uint32_t length) {
  if (m_sink != nullptr) m_sink->OnUnpackedFrame(keyFrame, data, length);
}

}  // namespace avqos_transfer
