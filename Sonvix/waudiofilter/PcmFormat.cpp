#include "Sonvix/waudiofilter/PcmFormat.h"

#include <cstring>

namespace audio_filter {

void MakePcmFormat(WAVEFORMATEX* format, uint32_t rate, uint16_t channels) {
  format->wFormatTag = 1;
  format->nChannels = channels;
  format->nSamplesPerSec = rate;
  format->wBitsPerSample = 16;
  format->cbSize = 0;
  format->nBlockAlign = uint16_t(2 * channels);
  format->nAvgBytesPerSec = uint32_t(format->nBlockAlign) * rate;
}

void NormalizePcmFormat(WAVEFORMATEX* format) {
  MakePcmFormat(format, format->nSamplesPerSec, format->nChannels);
}

uint32_t PcmBytesForMs(const WAVEFORMATEX& format, uint32_t ms) {
  return uint32_t(uint64_t(ms) * format.nAvgBytesPerSec / 1000);
}

}  // namespace audio_filter

namespace {

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

bool CheckWavHeader(const uint8_t* header) {
  if (!header) return false;
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0 ||
      std::memcmp(header + 12, "fmt ", 4) != 0 || std::memcmp(header + 36, "data", 4) != 0) {
    return false;
  }
  const uint16_t channels = ReadU16(header + 22);
  if (channels != 1 && channels != 2) return false;
  switch (ReadU32(header + 24)) {
    case 8000:
    case 16000:
    case 32000:
    case 44100:
    case 48000:
      break;
    default:
      return false;
  }
  if (ReadU16(header + 34) != 16) return false;
  return ReadU16(header + 20) == 1;
}
