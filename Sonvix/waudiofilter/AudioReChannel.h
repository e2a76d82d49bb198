#pragma once
// Mono/stereo converter of signed 16-bit interleaved PCM. Valid only when both channel
// counts are 1 or 2. Plain object, no state between calls.
#include <cstdint>

namespace audio_filter {

class AudioReChannel {
 public:
  AudioReChannel(uint8_t inputChannels, uint8_t outputChannels);
  virtual ~AudioReChannel() = default;

  bool IsValid() const { return m_valid; }
  // Converts srcBytes of src into dst; *dstBytes holds the capacity on entry and the
  // bytes written on return. Fails on a null pointer, an empty source, a converter that
  // is not valid or too small a destination.
  bool Process(const uint8_t* src, uint32_t srcBytes, uint8_t* dst, uint32_t* dstBytes) const;

 private:
  uint8_t m_inputChannels;
  uint8_t m_outputChannels;
  bool m_valid;
};

}  // namespace audio_filter
