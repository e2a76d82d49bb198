/*
 * Converts 16-bit PCM between mono and stereo, or copies it when the counts match. The constructor
 * judges the channel pair once, and Process refuses to write anything for a pair it rejected.
 */
#include "Sonvix/waudiofilter/AudioReChannel.h"

#include <cstring>

namespace audio_filter {

AudioReChannel::AudioReChannel(uint8_t inputChannels, uint8_t outputChannels)
    : m_inputChannels(inputChannels),
      m_outputChannels(outputChannels),
      m_valid(inputChannels >= 1 && inputChannels <= 2 && outputChannels >= 1 && outputChannels <= 2) {}

bool AudioReChannel::Process(const uint8_t* src, uint32_t srcBytes, uint8_t* dst, uint32_t* dstBytes) const {
  if (!src || !dst || !dstBytes || srcBytes == 0 || m_inputChannels == 0) return false;
  // An invalid pair has no output size; copying into a destination sized 0 would overrun it.
  if (!m_valid) return false;
  // The 64-bit product cannot overflow; 1920 stereo bytes to mono give 1920 * 1 / 2 = 960.
  const uint32_t outBytes = uint32_t(uint64_t(srcBytes) * m_outputChannels / m_inputChannels);
  if (outBytes > *dstBytes) return false;
  *dstBytes = outBytes;
  const uint32_t frames = srcBytes / (2u * m_inputChannels);
  if (m_inputChannels == 2 && m_outputChannels == 1) {
    for (uint32_t i = 0; i < frames; ++i) {
      int16_t pair[2];
      std::memcpy(pair, src + i * 4, 4);
      // Summed in 32 bits because 30000 + 30000 does not fit in 16; the average does again.
      const int16_t mixed = int16_t((int32_t(pair[0]) + int32_t(pair[1])) / 2);
      std::memcpy(dst + i * 2, &mixed, 2);
    }
  } else if (m_inputChannels == 1 && m_outputChannels == 2) {
    // Writes outrun reads here, so src and dst must not overlap.
    for (uint32_t i = 0; i < frames; ++i) {
      std::memcpy(dst + i * 4, src + i * 2, 2);
      std::memcpy(dst + i * 4 + 2, src + i * 2, 2);
    }
  } else {
    std::memmove(dst, src, srcBytes);
  }
  return true;
}

}  // namespace audio_filter
