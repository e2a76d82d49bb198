#pragma once
// streammanager::AudioResample: converts 16-bit PCM in the live push's source format
// to 48000 Hz, stereo, 16 bits, over libswresample. A chunk is converted whole or not
// at all. One thread converts (the audio reader); Init runs before it starts.
#include <cstdint>

#include "Sonvix/waudiofilter/PcmFormat.h"

struct SwrContext;

namespace streammanager {

class AudioResample {
 public:
  static constexpr uint32_t kTargetRate = 48000;
  static constexpr uint32_t kTargetChannels = 2;
  static constexpr uint32_t kTargetBlockAlign = 4;
  // Room left for the rounding of the rate ratio.
  static constexpr uint32_t kRoundingFrames = 2;

  explicit AudioResample(const WAVEFORMATEX& source);
  virtual ~AudioResample();
  AudioResample(const AudioResample&) = delete;
  AudioResample& operator=(const AudioResample&) = delete;

  // False when the source is not 16-bit PCM of 1 to 8 channels at a usable rate.
  bool Init();
  // Converts n source bytes (whole sample frames) into dst, whose capacity is *dstLen;
  // *dstLen becomes the bytes produced. False, converting nothing, when the chunk is not
  // whole frames or its output might not fit.
  bool Convert(const uint8_t* src, uint32_t n, uint8_t* dst, uint32_t* dstLen);
  // The most source bytes whose output is sure to fit `capacity` bytes.
  uint32_t MaxSourceBytesFor(uint32_t capacity) const;
  const WAVEFORMATEX& SourceFormat() const { return m_source; }

 private:
  WAVEFORMATEX m_source{};
  SwrContext* m_swr = nullptr;
};

}  // namespace streammanager
