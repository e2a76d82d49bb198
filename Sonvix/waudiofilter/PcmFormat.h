#pragma once
// The PCM format record of the audio engine and the helpers that keep it consistent.
// Plain functions: no state, no locks.
#include <cstdint>

#pragma pack(push, 1)
struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};
#pragma pack(pop)

namespace audio_filter {

// 16-bit PCM at rate and channels, every derived field filled in.
void MakePcmFormat(WAVEFORMATEX* format, uint32_t rate, uint16_t channels);
// Keeps channels and rate; rewrites everything else as MakePcmFormat does.
void NormalizePcmFormat(WAVEFORMATEX* format);
// Bytes of ms milliseconds of the format (integer).
uint32_t PcmBytesForMs(const WAVEFORMATEX& format, uint32_t ms);

}  // namespace audio_filter

// Size of the canonical PCM WAV header CheckWavHeader reads.
constexpr uint32_t kWavHeaderBytes = 44;

// True when the first 44 bytes of a file are a canonical WAV header of 16-bit PCM, mono
// or stereo, at 8, 16, 32, 44.1 or 48 kHz.
bool CheckWavHeader(const uint8_t* header);
